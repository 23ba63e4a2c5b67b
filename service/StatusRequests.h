#pragma once

#include "service/BoxReading.h"

#include <QString>

#include <deque>

// The status requests the box has not answered yet, with every command written after the oldest of them. The
// box answers "S" before it reads what was written after it, so a status line is brought forward by those
// commands: the levels it reports are where the box stood, not where it will stand.
class StatusRequests
{
public:
    // A request is taken as lost once this many commands have been written after it: the line carries little
    // more than a second of output, so an answer comes long before, unless none comes. Counting commands
    // rather than time, a program held up (a computer asleep) takes no answer it has yet to read as lost.
    static constexpr qsizetype MaxTrackedCommands = 2048;

    // A command written to the box (the text before its CR).
    void written(QStringView command);
    // The output not yet sent was thrown away: any command written so far may never reach the box.
    void discarded();
    // The levels the box will have, given a valid status line's levels. The line answers one of the open
    // requests, most likely the oldest: every choice is kept.
    BoxLevels broughtForward(qint64 levelA, qint64 levelB);

    // A valid status line arrived but was not read (a second line in one read): it answered a request all the same.
    void answeredUnread() { dropOldestRequest(); }

    qsizetype pendingRequests() const;

private:
    using Written = BoxReading;

    void dropOldestRequest();

    std::deque<Written> mSinceRequest;
};
