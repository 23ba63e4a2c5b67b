// The yardstick of the relay benchmark, in a process of its own: a bare forwarder, a TLS socket whose reads are
// written to a serial port as they come, nothing else. Prints "ready" once the connection is up, and ends when
// its standard input does (DriverLines).
//
// Arguments: the service's port, the box's port name.
#include "DriverLines.h"
#include "fixtures/FakeService.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QSslSocket>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "relay_forwarder: needs the service's port and the box's port name\n");
        return 1;
    }
    QSerialPort port(QString::fromLocal8Bit(argv[2]));
    port.setBaudRate(QSerialPort::Baud9600);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "relay_forwarder: the serial port did not open\n");
        return 1;
    }
    QSslSocket socket;
    socket.setSslConfiguration(FakeService::clientConfiguration());
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        port.write(socket.readAll());
        port.flush();
        // As the program does: the pseudo-terminal's worker takes the bytes now, not once the loop has turned.
        QThread::yieldCurrentThread();
    });
    QObject::connect(&socket, &QSslSocket::encrypted, [] { DriverLines::answer("ready"); });
    socket.connectToHostEncrypted(FakeService::hostName(), static_cast<quint16>(QByteArray(argv[1]).toInt()));

    DriverLines orders([](const QByteArray&) {});
    return application.exec();
}
