#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The serial ports present on the system, numbered from 0. Asked anew at every use: ports come and go.
class PortList
{
public:
    virtual ~PortList() = default;
    virtual int count() const = 0;
    // The port's system name, or an empty text for an index that is no longer present.
    virtual QString name(int index) const = 0;
};

class SystemPortList : public PortList
{
public:
    int count() const override;
    QString name(int index) const override;

private:
    static QStringList currentNames();
    static QStringList askTheSystem();
};

// The names of the system's serial ports, asked anew, sorted by portNameLess.
QStringList systemSerialPortNames();

#ifdef Q_OS_LINUX
// The serial ports among the terminals of a folder laid out as /sys/class/tty is, unsorted. A legacy UART slot
// is a port only when holdsUart, given its device name, says that a UART sits in it.
QStringList linuxSerialPortNames(const QByteArray& ttyClassFolder,
                                 const std::function<bool(const QString&)>& holdsUart);
#endif

// Port names in order, their numbers compared as numbers: COM2 before COM10, ttyUSB9 before ttyUSB10.
bool portNameLess(const QString& a, const QString& b);
// The names sorted by portNameLess.
QStringList inNaturalOrder(QStringList names);
