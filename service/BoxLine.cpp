#include "service/BoxLine.h"

#include <QList>

#include <algorithm>

namespace {

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > BoxLine::Unknown - b ? BoxLine::Unknown : a + b;
}

} // namespace

// Only the exact forms the program writes move the ceiling: a box may ignore, or read otherwise, any other form of
// a command for the channel, and may apply a form it does not know to either channel.
void BoxLine::Channel::apply(const CommandShape& shape)
{
    using Kind = CommandShape::Kind;
    const bool ours = shape.letter == letter;
    if (shape.kind == Kind::Other || shape.lowerCase || (ours && (!shape.canonical || shape.kind == Kind::Lower))) {
        ceiling = written = Unknown;
        awaitingStatus = false;
    } else if (shape.kind == Kind::OutputsOff && shape.canonical) {
        ceiling = written = 0;
        awaitingStatus = false;
    } else if (ours && shape.kind == Kind::Raise) {
        ceiling = saturatingAdd(ceiling, 1);
        written = saturatingAdd(written, 1);
        raisesFollowed.push_back(NoLineAfter);
    } else if (ours && shape.kind == Kind::Level) {
        ceiling = written = shape.level;
        awaitingStatus = false;
    }
    peak = std::max(peak, ceiling);
}

void BoxLine::Channel::lineFollows(double readBy)
{
    for (double& followed : raisesFollowed)
        followed = std::min(followed, readBy);
}

// An answer from a quiet line tells the level as it is, but no lower than the program's own commands have left
// the box: a box that answers later than it seems may report a level it has left. Any other answer may have been
// composed before the box applied raises it has applied by now, so it only raises the ceiling: a raise counts
// until the box has read the line after it a raise window before the answer began to arrive.
void BoxLine::Channel::statusRead(qint64 level, double firstByteAt, bool quiet)
{
    while (!raisesFollowed.empty() && (quiet || raisesFollowed.front() < firstByteAt - RaiseWindowSeconds))
        raisesFollowed.pop_front();
    const qint64 reached = saturatingAdd(std::max<qint64>(level, 0), static_cast<qint64>(raisesFollowed.size()));
    if (awaitingStatus)
        ceiling = written = reached;
    else if (quiet)
        ceiling = std::max(reached, written);
    else
        ceiling = std::max(ceiling, reached);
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
    const bool probe = cutShortEnd.isEmpty() && text == u"S" && mLastWrite <= now - ProbeSilenceSeconds;
    mLastWrite = now;
    mBacklog.wrote(cutShortEnd.size() + text.size() + 1, now);
    const double readBy = mBacklog.sentBy();
    // The cut-short end names nothing, but it is a line the box reads.
    if (!cutShortEnd.isEmpty())
        lineWritten(false, readBy);
    for (QStringView command : text.split(u'\r')) {
        lineWritten(command == u"S", readBy);
        const CommandShape shape = commandShape(command);
        mA.apply(shape);
        mB.apply(shape);
        mOutputsOffWritten = mOutputsOffWritten || command == u"K";
    }
    // A probe still waiting for its answer stays the one checked: a line that comes now may be that answer.
    if (probe && !mProbe)
        mProbe = Probe{now, readBy};
}

void BoxLine::lineWritten(bool statusRequest, double readBy)
{
    mA.lineFollows(readBy);
    mB.lineFollows(readBy);
    if (mProbe && !mProbe->followed) {
        mProbe->readBy = readBy;
        mProbe->followed = true;
    }
    if (mAwaitingNextLine)
        mQuietSince = readBy;
    mAwaitingNextLine = !statusRequest;
}

bool BoxLine::quietFor(double now) const
{
    return !mAwaitingNextLine && mQuietSince < now - RaiseWindowSeconds;
}

bool BoxLine::cameAfterSilence(const LineArrival& arrival)
{
    return arrival.silenceBefore >= SilenceBeforeSeconds &&
           arrival.lastByteAt - arrival.firstByteAt <= LongestArrivalSeconds;
}

bool BoxLine::answeredLate(const LineArrival& arrival) const
{
    return mProbe && arrival.lastByteAt >= mProbe->writtenAt &&
           arrival.lastByteAt > mProbe->readBy + RaiseWindowSeconds;
}

QString BoxLine::discarded(double now)
{
    const bool mayBeCut = mBacklog.mayStillBeSending(now);
    mBacklog.discarded(now);
    if (!mayBeCut)
        return {};
    mA.ceiling = mA.written = mA.peak;
    mB.ceiling = mB.written = mB.peak;
    return QStringLiteral("\r");
}

void BoxLine::statusRead(qint64 levelA, qint64 levelB, double now, const LineArrival& arrival)
{
    mAnswersLate = mAnswersLate || answeredLate(arrival);
    if (mProbe && arrival.lastByteAt >= mProbe->writtenAt)
        mProbe.reset();
    mHeard = true;
    const bool quiet = !arrival.heldUp && cameAfterSilence(arrival) && quietFor(now) && !mAnswersLate;
    mA.statusRead(levelA, arrival.firstByteAt, quiet);
    mB.statusRead(levelB, arrival.firstByteAt, quiet);
}
