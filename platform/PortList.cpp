#include "platform/PortList.h"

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
    return inNaturalOrder(names);
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The digits from the start of text, without leading zeros; text is moved past them.
QStringView takeNumber(QStringView& text)
{
    qsizetype end = 0;
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    QStringView number = text.first(end);
    text = text.sliced(end);
    while (number.size() > 1 && number.front() == u'0')
        number = number.sliced(1);
    return number;
}

// Runs of digits compare by their value, everything else character by character. The system's collation is
// not used: in the C locale it knows no numbers.
int naturalCompare(QStringView a, QStringView b)
{
    while (!a.isEmpty() && !b.isEmpty()) {
        if (isAsciiDigit(a.front()) && isAsciiDigit(b.front())) {
            const QStringView numberA = takeNumber(a);
            const QStringView numberB = takeNumber(b);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB))
                return order;
        } else {
            if (a.front() != b.front())
                return a.front() < b.front() ? -1 : 1;
            a = a.sliced(1);
            b = b.sliced(1);
        }
    }
    return a.isEmpty() && b.isEmpty() ? 0 : a.isEmpty() ? -1 : 1;
}

} // namespace

QStringList inNaturalOrder(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = naturalCompare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}
