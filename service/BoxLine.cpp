#include "service/BoxLine.h"

#include <QList>

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > BoxLine::Unknown - b ? BoxLine::Unknown : a + b;
}

// The command as the program writes a level of one channel: the letter, then digits without leading zeros.
bool isCanonicalLevel(QStringView command, char16_t letter)
{
    const QStringView digits = command.mid(1);
    return command.size() >= 2 && command[0] == letter && std::all_of(digits.begin(), digits.end(), isDigit) &&
           (digits[0] != u'0' || digits.size() == 1);
}

} // namespace

bool holdsLetter(QStringView command, char16_t letter)
{
    const char16_t lower = letter - u'A' + u'a';
    return std::any_of(command.begin(), command.end(), [=](QChar c) { return c == letter || c == lower; });
}

qint64 digitsValue(QStringView digits)
{
    qint64 value = 0;
    for (QChar c : digits) {
        const qint64 digit = c.unicode() - u'0';
        value = value > (BoxLine::Unknown - digit) / 10 ? BoxLine::Unknown : value * 10 + digit;
    }
    return value;
}

// Only the exact forms the program writes move the ceiling down: a box may ignore, or read otherwise, any other
// form, so any other command that names the channel leaves nothing known.
void BoxLine::Channel::apply(QStringView command, double readBy)
{
    if (command == u"K") {
        ceiling = 0;
        awaitingStatus = false;
    } else if (command.size() == 2 && command[0] == letter && command[1] == u'+') {
        ceiling = saturatingAdd(ceiling, 1);
        raisesRead.push_back(readBy);
    } else if (isCanonicalLevel(command, letter)) {
        ceiling = digitsValue(command.mid(1));
        awaitingStatus = false;
    } else if (holdsLetter(command, letter)) {
        ceiling = Unknown;
        awaitingStatus = false;
    }
    peak = std::max(peak, ceiling);
}

// The answer may have been composed before the box read raises it has applied by now.
void BoxLine::Channel::statusRead(qint64 level, double now)
{
    while (!raisesRead.empty() && raisesRead.front() < now - RaiseWindowSeconds)
        raisesRead.pop_front();
    const qint64 reached = saturatingAdd(std::max<qint64>(level, 0), static_cast<qint64>(raisesRead.size()));
    ceiling = awaitingStatus ? reached : std::max(ceiling, reached);
    awaitingStatus = false;
    peak = std::max(peak, ceiling);
}

void BoxLine::opened()
{
    *this = BoxLine();
}

void BoxLine::written(QStringView text, double now)
{
    if (!mBacklog.mayStillBeSending(now)) {
        mA.peak = mA.ceiling;
        mB.peak = mB.ceiling;
        mOutputsOffWritten = false;
    }
    mBacklog.wrote(text.size() + 1, now);
    for (QStringView command : text.split(u'\r')) {
        mA.apply(command, mBacklog.sentBy());
        mB.apply(command, mBacklog.sentBy());
        mOutputsOffWritten = mOutputsOffWritten || command == u"K";
    }
}

QString BoxLine::discarded(double now)
{
    const bool mayBeCut = mBacklog.mayStillBeSending(now);
    mBacklog.discarded(now);
    if (!mayBeCut)
        return {};
    mA.ceiling = mA.peak;
    mB.ceiling = mB.peak;
    return QStringLiteral("\r");
}

void BoxLine::statusRead(qint64 levelA, qint64 levelB, double now)
{
    mA.statusRead(levelA, now);
    mB.statusRead(levelB, now);
}
