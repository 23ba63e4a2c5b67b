/*
 * Decides what the 5 s ping tick does from counters, flags and times passed in. No function keeps
 * state: the bridge's tick carries out the results and stores the returned counter.
 */
#include "service/PingTickCore.h"

#include "platform/Val.h"

#include <limits>

ConnectionTick connectionTick(qint64 pcount, bool linked, MonitorOption monitor)
{
    // Count 6 with no user linked blinks and returns 7, which becomes 1 here.
    if (pcount == 7)
        pcount = 1;
    ConnectionTick tick;
    const bool oddCount = pcount % 2 != 0;
    tick.poll = linked && monitor != MonitorOption::Off && !(monitor == MonitorOption::Every10Seconds && oddCount);
    tick.blink = !linked && pcount == 6;
    tick.pcount = pcount + 1;
    return tick;
}

bool inactivityTimedOut(bool switchedOn, double minutes, qint64 lastRemote, double now)
{
    if (!switchedOn || lastRemote <= 0 || !(minutes > 0))
        return false;
    const qint64 seconds = truncateToInteger(minutes * 60);
    // E.g. 1.5 minutes is 90 s past a command at 1000. This check keeps that sum from overflowing.
    if (seconds > std::numeric_limits<qint64>::max() - lastRemote)
        return false;
    return now > static_cast<double>(seconds + lastRemote);
}

WatchdogStep boxWatchdog(qint64 lastRead, qint64 lastWrite, bool itsAlive, bool linkWorking,
                         std::optional<double> statusAskedAt, double now)
{
    if (!itsAlive)
        return WatchdogStep::Report;
    // With lastRead 100, any lastWrite up to 120 stays quiet.
    if (lastRead + 20 >= lastWrite)
        return WatchdogStep::Quiet;
    if (!linkWorking || (statusAskedAt && now - *statusAskedAt >= StatusAnswerSeconds))
        return WatchdogStep::Report;
    return statusAskedAt ? WatchdogStep::Quiet : WatchdogStep::AskStatus;
}
