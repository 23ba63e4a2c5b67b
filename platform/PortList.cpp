#include "platform/PortList.h"

#include <QCollator>
#include <QSerialPortInfo>

#include <algorithm>

int SystemPortList::count() const
{
    return static_cast<int>(currentNames().size());
}

QString SystemPortList::name(int index) const
{
    const QStringList names = currentNames();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

// Sorted so that an index means the same port from one call to the next, with COM2 before COM10.
QStringList SystemPortList::currentNames()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    return names;
}
