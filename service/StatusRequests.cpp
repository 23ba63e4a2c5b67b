/*
 * Keeps one deque holding every command written since the oldest unanswered status request.
 * written() adds to it. broughtForward() replays it over a status line's levels and then drops the
 * answered request. discarded() sets mayKeep on both channels of each kept command.
 */
#include "service/StatusRequests.h"

#include <optional>

namespace {

bool asksForStatus(const BoxReading& reading)
{
    return reading.statusRequest != BoxReading::StatusRequest::No;
}

} // namespace

void StatusRequests::written(QStringView command)
{
    for (const BoxReading& reading : readBoxCommands(command)) {
        // Commands written while no request is open are not kept, so a non-empty queue starts with
        // a request.
        if (asksForStatus(reading) || !mSinceRequest.empty())
            mSinceRequest.push_back(reading);
    }
    while (static_cast<qsizetype>(mSinceRequest.size()) > MaxTrackedCommands)
        dropOldestRequest();
}

void StatusRequests::discarded()
{
    for (BoxReading& reading : mSinceRequest) {
        reading.channelA.mayKeep = true;
        reading.channelB.mayKeep = true;
    }
}

BoxLevels StatusRequests::broughtForward(qint64 levelA, qint64 levelB)
{
    const BoxLevels reading{LevelRange::exactly(levelA), LevelRange::exactly(levelB)};
    if (mSinceRequest.empty())
        return reading;
    // Start from the reading at each open request in turn, and keep every level the box may reach from there.
    std::optional<BoxLevels> levels;
    for (const BoxReading& command : mSinceRequest) {
        // Each request starts the range afresh from the reading, or widens it, so the result
        // covers whichever request the line answers. The front is a request, so levels is set
        // before first use.
        if (asksForStatus(command))
            levels = levels ? levels->joinedWith(reading) : reading;
        levels->a = command.channelA.appliedTo(levels->a);
        levels->b = command.channelB.appliedTo(levels->b);
    }
    dropOldestRequest();
    return *levels;
}

qsizetype StatusRequests::pendingRequests() const
{
    qsizetype count = 0;
    for (const BoxReading& command : mSinceRequest)
        count += asksForStatus(command) ? 1 : 0;
    return count;
}

// Commands written before the oldest open request are needed no more.
void StatusRequests::dropOldestRequest()
{
    if (!mSinceRequest.empty())
        mSinceRequest.pop_front();
    while (!mSinceRequest.empty() && !asksForStatus(mSinceRequest.front()))
        mSinceRequest.pop_front();
}
