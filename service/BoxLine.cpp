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

bool namesNoChannel(QStringView command)
{
    const auto first = std::find_if(command.begin(), command.end(), [](QChar c) { return c != u' '; });
    if (first == command.end())
        return true;
    const char16_t c = first->unicode();
    return !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
}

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
    } else if (holdsLetter(command, letter) || namesNoChannel(command)) {
        ceiling = Unknown;
        awaitingStatus = false;
    }
    peak = std::max(peak, ceiling);
}

// An answer from a quiet line tells the level as it is. Any other answer may have been composed before the box
// read raises it has applied by now, so it only raises the ceiling.
void BoxLine::Channel::statusRead(qint64 level, double now, bool quiet)
{
    while (!raisesRead.empty() && (quiet || raisesRead.front() < now - RaiseWindowSeconds))
        raisesRead.pop_front();
    const qint64 reached = saturatingAdd(std::max<qint64>(level, 0), static_cast<qint64>(raisesRead.size()));
    ceiling = awaitingStatus || quiet ? reached : std::max(ceiling, reached);
    awaitingStatus = false;
    peak = std::max(peak, ceiling);
}

void BoxLine::opened()
{
    *this = BoxLine();
}

void BoxLine::written(QStringView cutShortEnd, QStringView text, double now)
{
    if (!mBacklog.mayStillBeSending(now)) {
        mA.peak = mA.ceiling;
        mB.peak = mB.ceiling;
        mOutputsOffWritten = false;
    }
    mBacklog.wrote(cutShortEnd.size() + text.size() + 1, now);
    const double readBy = mBacklog.sentBy();
    // The cut-short end names nothing, but it is a line the box reads.
    if (!cutShortEnd.isEmpty())
        lineWritten(QStringView(), readBy);
    for (QStringView command : text.split(u'\r')) {
        mA.apply(command, readBy);
        mB.apply(command, readBy);
        mOutputsOffWritten = mOutputsOffWritten || command == u"K";
        lineWritten(command, readBy);
    }
}

void BoxLine::lineWritten(QStringView command, double readBy)
{
    if (mAwaitingNextLine)
        mQuietSince = readBy;
    mAwaitingNextLine = command != u"S";
}

bool BoxLine::quietFor(double now) const
{
    const double since = now - RaiseWindowSeconds;
    return !mAwaitingNextLine && mQuietSince < since && mLastStatus < since;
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

void BoxLine::statusRead(qint64 levelA, qint64 levelB, double now, StatusArrival arrival)
{
    const bool quiet = arrival == StatusArrival::Alone && quietFor(now);
    mLastStatus = now;
    mA.statusRead(levelA, now, quiet);
    mB.statusRead(levelB, now, quiet);
}
