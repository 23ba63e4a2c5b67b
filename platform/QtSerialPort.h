#pragma once

#include "platform/SerialPort.h"

#include <QSerialPort>

class QtSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);

    void setPortName(const QString& name) override;
    QString portName() const override;
    bool Open() override;
    void Close() override;
    bool isOpen() const override;
    bool Write(const QByteArray& bytes) override;
    void Flush() override;
    void DiscardOutput() override;
    void WaitForBytesWritten(int msecs) override;
    QByteArray ReadAll() override;
    int LastErrorCode() const override;
    bool isWorking() const override;

private:
    void onErrorOccurred(QSerialPort::SerialPortError error);

    QSerialPort mPort;
    QString mName;
    int mLastError = QSerialPort::NoError;
    bool mOpening = false;
    // Open as far as the application knows; the device itself is let go after a failure of the line.
    bool mOpen = false;
    bool mFailedSinceOpen = false;
};
