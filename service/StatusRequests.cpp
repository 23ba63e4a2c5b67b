#include "service/StatusRequests.h"

#include <optional>

namespace {

bool asksForStatus(const BoxReading& reading)
{
    return reading.statusRequest != BoxReading::StatusRequest::No;
}

} // namespace

void StatusRequests::written(QStringView command, double now)
{
    for (const BoxReading& reading : readBoxCommands(command)) {
        if (asksForStatus(reading) || !mSinceRequest.empty())
            mSinceRequest.push_back({reading, now});
    }
    if (static_cast<qsizetype>(mSinceRequest.size()) > MaxTrackedCommands)
        dropAnsweredOrLost(now, true);
}

void StatusRequests::discarded()
{
    for (Written& command : mSinceRequest) {
        command.reading.channelA.mayKeep = true;
        command.reading.channelB.mayKeep = true;
    }
}

BoxLevels StatusRequests::broughtForward(qint64 levelA, qint64 levelB, double now)
{
    dropAnsweredOrLost(now, false);
    mLastStatusAt = now;
    const BoxLevels reading{LevelRange::exactly(levelA), LevelRange::exactly(levelB)};
    if (mSinceRequest.empty())
        return reading;
    // Start from the reading at each open request in turn, and keep every level the box may reach from there.
    std::optional<BoxLevels> levels;
    for (const Written& command : mSinceRequest) {
        if (asksForStatus(command.reading))
            levels = levels ? levels->joinedWith(reading) : reading;
        levels->a = command.reading.channelA.appliedTo(levels->a);
        levels->b = command.reading.channelB.appliedTo(levels->b);
    }
    dropAnsweredOrLost(now, true);
    return *levels;
}

qsizetype StatusRequests::pendingRequests() const
{
    qsizetype count = 0;
    for (const Written& command : mSinceRequest)
        count += asksForStatus(command.reading) ? 1 : 0;
    return count;
}

// A request is taken as lost once two status lines in a row have come long after it: one late line alone may
// be its answer, read late because the program was held up (a computer asleep).
bool StatusRequests::isLost(double requestedAt, double now) const
{
    return now - requestedAt > AnswerTimeoutSeconds && mLastStatusAt - requestedAt > AnswerTimeoutSeconds;
}

// Drops the oldest open request when one was answered, and every request taken as lost; commands before the
// oldest open request are needed no more.
void StatusRequests::dropAnsweredOrLost(double now, bool oneAnswered)
{
    bool dropOne = oneAnswered;
    while (!mSinceRequest.empty()) {
        const Written& oldest = mSinceRequest.front();
        const bool request = asksForStatus(oldest.reading);
        if (request && !dropOne && !isLost(oldest.at, now))
            return;
        if (request)
            dropOne = false;
        mSinceRequest.pop_front();
        while (!mSinceRequest.empty() && !asksForStatus(mSinceRequest.front().reading))
            mSinceRequest.pop_front();
    }
}
