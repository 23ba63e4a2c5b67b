#include "platform/Platform.h"

#include "platform/QtSerialPort.h"
#include "platform/QtTimer.h"
#include "platform/QtTlsSocket.h"
#include "service/ServiceAddress.h"

#include <QCoreApplication>
#include <QSslSocket>

QSslConfiguration systemTlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return tls;
}

namespace {

// Loading the TLS backend and the system's certificates takes longer than building the whole window, and the
// connection is made only once the box has answered: the real socket is made at the first Connect.
class TlsSocketOnDemand : public TlsSocket
{
public:
    explicit TlsSocketOnDemand(const std::optional<QSslConfiguration>& configuration) : mConfiguration(configuration) {}

    void setAddress(const QString& host) override
    {
        mAddress = host;
        if (mSocket)
            mSocket->setAddress(host);
    }
    QString Address() const override { return mAddress; }
    void setPort(int port) override
    {
        mPort = port;
        if (mSocket)
            mSocket->setPort(port);
    }
    int Port() const override { return mPort; }
    void Connect() override
    {
        if (!mSocket)
            makeSocket();
        mSocket->Connect();
    }
    void Write(const QByteArray& bytes) override
    {
        if (mSocket)
            mSocket->Write(bytes);
    }
    void Flush() override
    {
        if (mSocket)
            mSocket->Flush();
    }
    QByteArray ReadAll() override { return mSocket ? mSocket->ReadAll() : QByteArray(); }
    void Close() override
    {
        if (mSocket)
            mSocket->Close();
    }
    int LastErrorCode() const override { return mSocket ? mSocket->LastErrorCode() : -1; }

private:
    void makeSocket()
    {
        mSocket = std::make_unique<QtTlsSocket>(mConfiguration ? *mConfiguration : systemTlsConfiguration());
        mSocket->setAddress(mAddress);
        mSocket->setPort(mPort);
        connect(mSocket.get(), &TlsSocket::Connected, this, &TlsSocket::Connected);
        connect(mSocket.get(), &TlsSocket::DataAvailable, this, &TlsSocket::DataAvailable);
        connect(mSocket.get(), &TlsSocket::Error, this, &TlsSocket::Error);
    }

    std::optional<QSslConfiguration> mConfiguration;
    std::unique_ptr<QtTlsSocket> mSocket;
    QString mAddress;
    int mPort = 0;
};

} // namespace

Platform systemPlatform()
{
    Platform platform;
    platform.newSerialPort = [] { return std::make_unique<QtSerialPort>(); };
    platform.newTlsSocket = [](const std::optional<QSslConfiguration>& configuration) {
        return std::make_unique<TlsSocketOnDemand>(configuration);
    };
    platform.newTimer = [] { return std::make_unique<QtTimer>(); };
    platform.ports = std::make_shared<SystemPortList>();
    platform.messageBoxes = std::make_shared<ModalMessageBoxes>();
    platform.clock = std::make_shared<SystemClock>();
    platform.service = {QString::fromLatin1(ServiceHost), ServicePort, std::nullopt};
    platform.picturesFolder = QCoreApplication::applicationDirPath();
    return platform;
}
