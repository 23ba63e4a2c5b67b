#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <cmath>

class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 UTC, with a fraction.
    virtual double now() const = 0;

    // Whole seconds since 1970: the current time truncated.
    qint64 timeStamp() const { return static_cast<qint64>(std::trunc(now())); }
    QDateTime localDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(now() * 1000.0)));
    }
};

class SystemClock : public Clock
{
public:
    double now() const override { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
};
