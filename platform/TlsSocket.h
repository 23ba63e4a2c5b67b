#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The client end of the TLS connection to the service. Connect returns at once; the outcome arrives as the
// Connected or the Error event. The server's certificate and host name are always verified: a failed
// verification is an Error like any other.
class TlsSocket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setAddress(const QString& host) = 0;
    virtual QString Address() const = 0;
    virtual void setPort(int port) = 0;
    virtual int Port() const = 0;

    virtual void Connect() = 0;
    // Queues the bytes; Flush sends what is queued at once. Both are harmless on a socket that is not up.
    virtual void Write(const QByteArray& bytes) = 0;
    virtual void Flush() = 0;
    virtual QByteArray ReadAll() = 0;
    // Sends what is still queued, then ends the connection. A connection still being made is given up: neither
    // Connected nor Error follows. Harmless on a closed socket.
    virtual void Close() = 0;
    virtual int LastErrorCode() const = 0;

signals:
    void Connected();
    void DataAvailable();
    void Error();
};
