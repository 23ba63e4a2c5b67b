#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A serial line as the application uses it: chosen by name, opened at the box's fixed line settings
// (9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR off), written in whole command lines
// and read in whatever pieces arrive.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setPortName(const QString& name) = 0;
    virtual QString portName() const = 0;

    // True when the port opened; a failed open raises no Error event.
    virtual bool Open() = 0;
    // Harmless on a closed port.
    virtual void Close() = 0;
    virtual bool isOpen() const = 0;

    // Queues the bytes; Flush sends what is queued at once. Both do nothing on a closed port. Write answers
    // whether the port took every byte.
    virtual bool Write(const QByteArray& bytes) = 0;
    virtual void Flush() = 0;
    // Throws away every byte written and not yet sent, as far as the system still holds them. Does nothing on
    // a closed port.
    virtual void DiscardOutput() = 0;
    // Waits until the bytes written have left the port, or the time is up; returns at once on a closed port.
    virtual void WaitForBytesWritten(int msecs) = 0;
    // Every byte received and not yet read.
    virtual QByteArray ReadAll() = 0;
    // The code of the last error; only ever shown to the user.
    virtual int LastErrorCode() const = 0;

    // True while the port is open, still holds its device and has raised no Error since it opened: a link worth
    // keeping. A port that cannot tell a failed line from a working one counts every open line as working.
    virtual bool isWorking() const { return isOpen(); }

signals:
    void DataAvailable();
    // A failure while the port is open (the port vanished, a read or write failed); the port stays open.
    void Error();
};
