#pragma once

#include <QtGlobal>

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

// The box watchdog: the box has not answered since the link opened, or a command went out more than 20 s after
// its last valid status line.
bool boxNotResponding(qint64 lastRead, qint64 lastWrite, bool itsAlive);
