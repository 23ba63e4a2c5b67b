#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <cmath>

#ifndef Q_OS_WIN
#include <time.h>

// The clock durations are measured on: unlike CLOCK_MONOTONIC, it goes on counting while the machine is suspended,
// so a time-out that ran out during a sleep has run out on waking.
inline constexpr clockid_t DurationClockId = CLOCK_BOOTTIME;
#endif

// Two clocks: durations (the line's backlog, the time-outs, the watchdog) are measured on one that never steps
// and keeps counting while the machine sleeps; the wall clock only dates what the user reads.
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds, with a fraction, on the monotonic clock.
    virtual double now() const = 0;
    // Seconds since 1970-01-01 UTC, with a fraction: may be set forward or back at any moment.
    virtual double wallTime() const = 0;

    // Whole seconds on the monotonic clock: the window's time stamps.
    qint64 timeStamp() const { return static_cast<qint64>(std::trunc(now())); }
    QDateTime localDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(wallTime() * 1000.0)));
    }
};

// Linux: DurationClockId; Windows: GetTickCount64. Both count the time the machine was suspended.
class SystemClock : public Clock
{
public:
    double now() const override;
    double wallTime() const override { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
};
