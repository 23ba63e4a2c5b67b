// The yardstick for the idle benchmark: the least a Qt Widgets program does to wait for a remote user as the
// program does. A verified TLS connection to the service that asks for a key once; a 5 s timer; every sixth tick
// a button's dot turned grey, and 200 ms later amber again with the keep-alive line written. Arguments: the
// service's port and its certificate authority (a PEM file).
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

QIcon dot(QColor colour)
{
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(14, 8, 26, 26));
    painter.end();
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    if (argc < 3)
        return 2;
    const QColor amber(0xDE, 0x7D, 0x04);
    const QColor grey(0x9E, 0x9F, 0xA3);

    QPushButton button(QStringLiteral("Disconnect"));
    button.setIcon(dot(amber));
    button.setIconSize(QSize(40, 40));
    button.show();

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[2])));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    QSslSocket socket;
    socket.setSslConfiguration(tls);
    QByteArray key;
    auto send = [&socket](const QByteArray& line) {
        socket.write(line + '\r');
        socket.flush();
    };
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { send(";getkey:yardstick"); });
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        const QByteArray read = socket.readAll();
        if (read.startsWith(";203:")) {
            key = read.mid(5).trimmed();
            send(";wait=" + key);
        }
    });

    QTimer tick;
    tick.setInterval(5000);
    int count = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++count % 6 != 0)
            return;
        button.setIcon(dot(grey));
        QTimer::singleShot(200, [&] {
            button.setIcon(dot(amber));
            send(";ping=" + key);
        });
    });
    socket.connectToHostEncrypted(QStringLiteral("localhost"), QByteArray(argv[1]).toUShort());
    tick.start();
    return QApplication::exec();
}
