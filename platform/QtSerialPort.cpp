#include "platform/QtSerialPort.h"

#include <QDeadlineTimer>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent)
{
    connect(&mPort, &QSerialPort::readyRead, this, &SerialPort::DataAvailable);
    connect(&mPort, &QSerialPort::errorOccurred, this, &QtSerialPort::onErrorOccurred);
}

void QtSerialPort::setPortName(const QString& name)
{
    mName = name;
    mPort.setPortName(name);
}

// The name as given, not as Qt shortens it: "/dev/pts/3" stays "/dev/pts/3".
QString QtSerialPort::portName() const
{
    return mName;
}

bool QtSerialPort::Open()
{
    if (mPort.isOpen())
        mPort.close();
    mPort.setBaudRate(QSerialPort::Baud9600);
    mPort.setDataBits(QSerialPort::Data8);
    mPort.setParity(QSerialPort::NoParity);
    mPort.setStopBits(QSerialPort::OneStop);
    mPort.setFlowControl(QSerialPort::NoFlowControl);

    // Errors while opening are answered by the result, not by the Error event. A pseudo-terminal cannot
    // drive DTR at all; the line is then simply not driven, which is what "DTR off" asks for.
    mOpening = true;
    const bool opened = mPort.open(QIODevice::ReadWrite);
    if (opened)
        mPort.setDataTerminalReady(false);
    mPort.clearError();
    mOpening = false;
    mOpen = opened;
    mFailedSinceOpen = false;
    return opened;
}

void QtSerialPort::Close()
{
    mOpen = false;
    if (mPort.isOpen())
        mPort.close();
    mPort.clearError();
}

bool QtSerialPort::isOpen() const
{
    return mOpen;
}

bool QtSerialPort::Write(const QByteArray& bytes)
{
    return mPort.isOpen() && mPort.write(bytes) == bytes.size();
}

void QtSerialPort::Flush()
{
    if (mPort.isOpen())
        mPort.flush();
}

void QtSerialPort::DiscardOutput()
{
    if (mPort.isOpen())
        mPort.clear(QSerialPort::Output);
}

void QtSerialPort::WaitForBytesWritten(int msecs)
{
    if (!mPort.isOpen())
        return;
    QDeadlineTimer deadline(msecs);
    if (mPort.bytesToWrite() > 0)
        mPort.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
#ifdef Q_OS_UNIX
    // Bytes the system still holds for the line are on their way too; wait for them as well where it can tell.
    int queued = 0;
    while (!deadline.hasExpired() && ::ioctl(mPort.handle(), TIOCOUTQ, &queued) == 0 && queued > 0)
        QThread::msleep(1);
#endif
}

QByteArray QtSerialPort::ReadAll()
{
    return mPort.isOpen() ? mPort.readAll() : QByteArray();
}

int QtSerialPort::LastErrorCode() const
{
    return mLastError;
}

bool QtSerialPort::isWorking() const
{
    return mOpen && mPort.isOpen() && !mFailedSinceOpen;
}

void QtSerialPort::onErrorOccurred(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || mOpening)
        return;
    mLastError = error;
    mFailedSinceOpen = true;
    mPort.clearError();
    // A line that has gone (a pulled cable, a hung-up terminal) stays readable or writable for ever, and
    // QSerialPort reports the failure again at every turn of the event loop. Let the device go: the port stays
    // open for the application until it closes it, and reads and writes do nothing meanwhile.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError) {
        if (mPort.isOpen())
            mPort.close();
        mPort.clearError();
    }
    emit Error();
}
