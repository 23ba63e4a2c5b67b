#pragma once

// A serial port and a TLS socket for the main window that record everything the window sends through them and
// hand it the reads its driver chooses: the driver sets the next read, then raises DataAvailable, and the
// window's own handler takes it with ReadAll. Header-only, so that a fuzz target needs nothing of Qt Test.

#include "platform/SerialPort.h"
#include "platform/TlsSocket.h"

#include <QByteArray>

#include <utility>
#include <vector>

// What the window did to the port, in order.
struct PortEvent
{
    enum class Kind
    {
        Write,
        Discard,
    };
    Kind kind;
    QByteArray bytes;
};

class RecordingSerialPort : public SerialPort
{
public:
    void setPortName(const QString& name) override { mName = name; }
    QString portName() const override { return mName; }
    bool Open() override
    {
        mOpen = true;
        return true;
    }
    void Close() override { mOpen = false; }
    bool isOpen() const override { return mOpen; }

    // A closed port takes nothing, so only what reached an open port is recorded.
    bool Write(const QByteArray& bytes) override
    {
        if (mOpen)
            events.push_back({PortEvent::Kind::Write, bytes});
        return mOpen;
    }
    void Flush() override {}
    void DiscardOutput() override
    {
        if (mOpen)
            events.push_back({PortEvent::Kind::Discard, {}});
    }
    void WaitForBytesWritten(int) override {}
    QByteArray ReadAll() override { return std::exchange(nextRead, QByteArray()); }
    int LastErrorCode() const override { return 0; }

    // Hands the bytes to the window as one read, as an open port does.
    void deliver(const QByteArray& bytes)
    {
        if (!mOpen)
            return;
        nextRead = bytes;
        emit DataAvailable();
    }

    std::vector<PortEvent> events;
    QByteArray nextRead;

private:
    QString mName;
    bool mOpen = false;
};

class RecordingTlsSocket : public TlsSocket
{
public:
    void setAddress(const QString& host) override { mHost = host; }
    QString Address() const override { return mHost; }
    void setPort(int port) override { mPort = port; }
    int Port() const override { return mPort; }

    // The connection comes up only when the driver says so (connectIfAsked), as a real one does later.
    void Connect() override { mConnectAsked = true; }
    void Write(const QByteArray& bytes) override
    {
        if (mUp)
            written += bytes;
    }
    void Flush() override {}
    QByteArray ReadAll() override { return std::exchange(nextRead, QByteArray()); }
    void Close() override
    {
        mUp = false;
        mConnectAsked = false;
    }
    int LastErrorCode() const override { return mErrorCode; }

    bool isUp() const { return mUp; }
    // Raises Connected when the window has asked for a connection since the last one, or Error when that one
    // was to fail.
    void connectIfAsked()
    {
        if (!std::exchange(mConnectAsked, false))
            return;
        if (std::exchange(mFailNext, false)) {
            emit Error();
            return;
        }
        mUp = true;
        emit Connected();
    }
    // The connection that is up breaks; with none up, the next the window asks for fails. Error either way,
    // with this code.
    void fail(int code)
    {
        mErrorCode = code;
        if (!mUp) {
            mFailNext = true;
            return;
        }
        mUp = false;
        emit Error();
    }
    // Hands the bytes to the window as one read, while the connection is up.
    void deliver(const QByteArray& bytes)
    {
        if (!mUp)
            return;
        nextRead = bytes;
        emit DataAvailable();
    }

    QByteArray written;
    QByteArray nextRead;

private:
    QString mHost;
    int mPort = 0;
    bool mConnectAsked = false;
    bool mUp = false;
    bool mFailNext = false;
    int mErrorCode = 0;
};
