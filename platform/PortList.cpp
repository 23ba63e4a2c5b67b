#include "platform/PortList.h"

#include <QCoreApplication>
#include <QSerialPortInfo>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <QFile>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

int SystemPortList::count() const
{
    return static_cast<int>(currentNames().size());
}

QString SystemPortList::name(int index) const
{
    const QStringList names = currentNames();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// Sorted so that an index means the same port from one call to the next, with COM2 before COM10. Asking the
// system takes milliseconds, so one answer serves until the event loop runs again: the handler that asks (or
// the start-up, before the loop runs) sees one list however often it looks.
QStringList SystemPortList::currentNames()
{
    static QStringList answer;
    static bool answered = false;
    if (answered)
        return answer;
    answer = askTheSystem();
    if (QCoreApplication::instance()) {
        answered = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { answered = false; }, Qt::QueuedConnection);
    }
    return answer;
}

QStringList SystemPortList::askTheSystem()
{
    return systemSerialPortNames();
}

namespace {

#ifdef Q_OS_LINUX
// Whether the kernel knows of a UART in the slot of that device.
bool holdsUart(const QString& deviceName)
{
    const int fd =
        ::open(QFile::encodeName(QStringLiteral("/dev/") + deviceName).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool holds = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return holds;
}

// The prefix followed by a number and nothing else.
bool isNumbered(const QByteArray& name, const QByteArray& prefix)
{
    return name.startsWith(prefix) && name.size() > prefix.size() &&
           std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The virtual consoles tty0 to tty63, the console itself and the pseudo-terminal master are never ports; there
// are dozens of them, so they are passed over by name.
bool isVirtualConsole(const QByteArray& name)
{
    return name == "tty" || name == "console" || name == "ptmx" || isNumbered(name, "tty");
}

// The kernel lists every legacy UART slot (ttyS and a number) whether or not a UART sits in it. Its driver link
// cannot tell it apart: serial8250 on older kernels, the serial-base layer's "port" since.
bool isLegacyUartSlot(const QByteArray& name)
{
    return isNumbered(name, "ttyS");
}

bool exists(const QByteArray& path)
{
    return ::access(path.constData(), F_OK) == 0;
}

// The name of the driver behind a terminal's device, from the device's "driver" link.
QByteArray driverOf(const QByteArray& device)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink((device + "/driver").constData(), target, sizeof target);
    if (length <= 0)
        return {};
    const QByteArray path(target, length);
    return path.mid(path.lastIndexOf('/') + 1);
}

#endif

} // namespace

#ifdef Q_OS_LINUX
// QSerialPortInfo goes through udev and reads every property of every terminal (virtual consoles included),
// which takes milliseconds at each start; a serial port is a terminal on a device, or one of the few kinds of
// serial line that the kernel makes up itself (Bluetooth RFCOMM, USB gadget serial, the tty0tty null modem).
QStringList linuxSerialPortNames(const QByteArray& ttyClassFolder, const std::function<bool(const QString&)>& holdsUart)
{
    QStringList names;
    DIR* terminals = ::opendir(ttyClassFolder.constData());
    if (!terminals)
        return names;
    while (const dirent* entry = ::readdir(terminals)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || isVirtualConsole(name))
            continue;
        const QByteArray device = ttyClassFolder + '/' + name + "/device";
        if (!exists(device)) {
            if (name.startsWith("rfcomm") || name.startsWith("ttyGS") || name.startsWith("tnt"))
                names << QString::fromLocal8Bit(name);
            continue;
        }
        if ((isLegacyUartSlot(name) || driverOf(device) == "serial8250") && !holdsUart(QString::fromLocal8Bit(name)))
            continue;
        names << QString::fromLocal8Bit(name);
    }
    ::closedir(terminals);
    return names;
}
#endif

QStringList systemSerialPortNames()
{
    QStringList names;
#ifdef Q_OS_LINUX
    names = linuxSerialPortNames("/sys/class/tty", holdsUart);
#else
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
#endif
    return inNaturalOrder(names);
}

bool portNameLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros do not count; a longer number is the larger one.
            while (i < endA - 1 && a[i] == u'0')
                ++i;
            while (j < endB - 1 && b[j] == u'0')
                ++j;
            const QStringView numberA = QStringView(a).sliced(i, endA - i);
            const QStringView numberB = QStringView(b).sliced(j, endB - j);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

QStringList inNaturalOrder(QStringList names)
{
    std::sort(names.begin(), names.end(), portNameLess);
    return names;
}
