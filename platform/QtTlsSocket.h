#pragma once

#include "platform/TlsSocket.h"

#include <QSslConfiguration>
#include <QSslSocket>

#include <memory>
#include <optional>

// Loading the TLS backend and the system's certificates takes longer than building the whole window, and the
// connection is made only once the box has answered: the QSslSocket is made at the first Connect. Without a
// configuration the system's certificate authorities serve.
class QtTlsSocket : public TlsSocket
{
    Q_OBJECT
public:
    explicit QtTlsSocket(const std::optional<QSslConfiguration>& configuration, QObject* parent = nullptr);

    void setAddress(const QString& host) override;
    QString Address() const override;
    void setPort(int port) override;
    int Port() const override;
    void Connect() override;
    void Write(const QByteArray& bytes) override;
    void Flush() override;
    QByteArray ReadAll() override;
    void Close() override;
    int LastErrorCode() const override;

private:
    void makeSocket();
    bool isConnected() const;
    void onErrorOccurred(QAbstractSocket::SocketError error);

    std::optional<QSslConfiguration> mConfiguration;
    std::unique_ptr<QSslSocket> mSocket;
    QString mAddress;
    int mPort = 0;
    int mLastError = -1;
    bool mClosing = false;
};
