#include "platform/QtTlsSocket.h"

#include "platform/Platform.h"

QtTlsSocket::QtTlsSocket(const std::optional<QSslConfiguration>& configuration, QObject* parent)
    : TlsSocket(parent), mConfiguration(configuration)
{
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

// The socket's signals are this object's events directly: a read reaches the window with no object between.
void QtTlsSocket::makeSocket()
{
    mSocket = std::make_unique<QSslSocket>();
    mSocket->setSslConfiguration(mConfiguration ? *mConfiguration : systemTlsConfiguration());
    connect(mSocket.get(), &QSslSocket::encrypted, this, &TlsSocket::Connected);
    connect(mSocket.get(), &QSslSocket::readyRead, this, &TlsSocket::DataAvailable);
    connect(mSocket.get(), &QSslSocket::errorOccurred, this, &QtTlsSocket::onErrorOccurred);
}

bool QtTlsSocket::isConnected() const
{
    return mSocket && mSocket->state() == QAbstractSocket::ConnectedState;
}

void QtTlsSocket::Connect()
{
    if (!mSocket)
        makeSocket();
    if (mSocket->state() != QAbstractSocket::UnconnectedState)
        mSocket->abort();
    mClosing = false;
    mLastError = -1;
    mSocket->connectToHostEncrypted(mAddress, static_cast<quint16>(mPort));
}

void QtTlsSocket::Write(const QByteArray& bytes)
{
    if (isConnected())
        mSocket->write(bytes);
}

void QtTlsSocket::Flush()
{
    if (isConnected())
        mSocket->flush();
}

QByteArray QtTlsSocket::ReadAll()
{
    return mSocket && mSocket->isOpen() ? mSocket->readAll() : QByteArray();
}

void QtTlsSocket::Close()
{
    if (!mSocket || mSocket->state() == QAbstractSocket::UnconnectedState)
        return;
    mClosing = true;
    // A connection still being made has nothing of ours to deliver; dropped at once, it raises no event later.
    if (!mSocket->isEncrypted()) {
        mSocket->abort();
        return;
    }
    mSocket->disconnectFromHost();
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
