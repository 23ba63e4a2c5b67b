#pragma once

#include <QtGlobal>

#include <optional>

// The ping tick's decisions. The tick runs every 5 s while the link to the box is open.

// How often the box is polled while a remote user is linked: the preferences page's monitor option.
enum class MonitorOption
{
    Off,
    Every5Seconds,
    Every10Seconds,
};

// The connection part of a tick, taken while the service connection is up.
struct ConnectionTick
{
    bool poll = false;  // send "S" to the box
    bool blink = false; // grey dot now, keep-alive when the fade timer ends it
    qint64 pcount = 1;  // the counter for the next tick
};

// pcount runs 1..6: a 7 left by the last tick starts the cycle again. With a remote user linked the box is
// polled by the monitor option ("every 10 secs" on the even counts only); without one, the dot blinks and the
// keep-alive goes out on count 6, every 30 s.
ConnectionTick connectionTick(qint64 pcount, bool linked, MonitorOption monitor);

// The inactivity time-out: armed while switched on, with a remote command on record and a positive number of
// minutes; it fires once the current time (with its fraction) is past the last remote command plus the minutes,
// counted in whole seconds. A number of minutes too large to count never fires.
bool inactivityTimedOut(bool switchedOn, double minutes, qint64 lastRemote, double now);

// What the box watchdog does at a tick.
enum class WatchdogStep
{
    Quiet,
    AskStatus, // send "S" and look again at the next tick
    Report,    // the box is not answering
};

// A status request is given this long to be answered: a status line may take up to 2 s to arrive, and the tick
// that asks looks again 5 s later.
inline constexpr double StatusAnswerSeconds = 2.5;

// The box watchdog. A box that has not answered since the link opened is reported. Otherwise it looks only when a
// command went out more than 20 s after the box's last valid status line: level commands get no answer, so only
// a box that was asked for its status since that line, long enough ago, and did not answer is reported; one not
// asked is asked first. A link that cannot carry the question is reported at once. statusAskedAt is the time of
// the first "S" since the last valid status line, if any.
WatchdogStep boxWatchdog(qint64 lastRead, qint64 lastWrite, bool itsAlive, bool linkWorking,
                         std::optional<double> statusAskedAt, double now);
