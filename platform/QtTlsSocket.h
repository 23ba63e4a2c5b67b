#pragma once

#include "platform/TlsSocket.h"

#include <QSslConfiguration>
#include <QSslSocket>

class QtTlsSocket : public TlsSocket
{
    Q_OBJECT
public:
    explicit QtTlsSocket(const QSslConfiguration& configuration, QObject* parent = nullptr);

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
    void onErrorOccurred(QAbstractSocket::SocketError error);

    QSslSocket mSocket;
    QString mAddress;
    int mPort = 0;
    int mLastError = -1;
    bool mClosing = false;
};
