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
    // A request not answered within this time is taken as lost, once a second status line confirms it.
    static constexpr double AnswerTimeoutSeconds = 10.0;
    // At most this many commands are kept; beyond them the oldest request is taken as lost.
    static constexpr qsizetype MaxTrackedCommands = 8192;

    // A command written to the box (the text before its CR) at the given time.
    void written(QStringView command, double now);
    // The output not yet sent was thrown away: any command written so far may never reach the box.
    void discarded();
    // The levels the box will have, given a valid status line's levels that arrived at the given time. The
    // line answers one of the open requests, most likely the oldest: every choice is kept.
    BoxLevels broughtForward(qint64 levelA, qint64 levelB, double now);

    qsizetype pendingRequests() const;

private:
    struct Written
    {
        BoxReading reading;
        double at = 0.0;
    };

    bool isLost(double requestedAt, double now) const;
    void dropAnsweredOrLost(double now, bool oneAnswered);

    std::deque<Written> mSinceRequest;
    double mLastStatusAt = 0.0;
};
