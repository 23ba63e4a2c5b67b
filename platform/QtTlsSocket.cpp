#include "platform/QtTlsSocket.h"

QtTlsSocket::QtTlsSocket(const QSslConfiguration& configuration, QObject* parent) : TlsSocket(parent)
{
    mSocket.setSslConfiguration(configuration);
    connect(&mSocket, &QSslSocket::encrypted, this, &TlsSocket::Connected);
    connect(&mSocket, &QSslSocket::readyRead, this, &TlsSocket::DataAvailable);
    connect(&mSocket, &QSslSocket::errorOccurred, this, &QtTlsSocket::onErrorOccurred);
}

void QtTlsSocket::setAddress(const QString& host)
{
    mAddress = host;
}

QString QtTlsSocket::Address() const
{
    return mAddress;
}

void QtTlsSocket::setPort(int port)
{
    mPort = port;
}

int QtTlsSocket::Port() const
{
    return mPort;
}

void QtTlsSocket::Connect()
{
    if (mSocket.state() != QAbstractSocket::UnconnectedState)
        mSocket.abort();
    mClosing = false;
    mLastError = -1;
    mSocket.connectToHostEncrypted(mAddress, static_cast<quint16>(mPort));
}

void QtTlsSocket::Write(const QByteArray& bytes)
{
    if (mSocket.state() == QAbstractSocket::ConnectedState)
        mSocket.write(bytes);
}

void QtTlsSocket::Flush()
{
    if (mSocket.state() == QAbstractSocket::ConnectedState)
        mSocket.flush();
}

QByteArray QtTlsSocket::ReadAll()
{
    return mSocket.isOpen() ? mSocket.readAll() : QByteArray();
}

void QtTlsSocket::Close()
{
    if (mSocket.state() == QAbstractSocket::UnconnectedState)
        return;
    mClosing = true;
    mSocket.disconnectFromHost();
}

int QtTlsSocket::LastErrorCode() const
{
    return mLastError;
}

void QtTlsSocket::onErrorOccurred(QAbstractSocket::SocketError error)
{
    // Once we have asked to close, the peer's goodbye is not a failure.
    if (mClosing && error == QAbstractSocket::RemoteHostClosedError)
        return;
    // A peer that closes properly is reported twice, for its TLS close alert and for the end of the TCP stream:
    // one failure of a connection is one Error event.
    if (error == mLastError)
        return;
    mLastError = error;
    emit Error();
}
