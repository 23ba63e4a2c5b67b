#pragma once

#include <QObject>

enum class TimerMode
{
    Off = 0,
    Single = 1,
    Multiple = 2,
};

// A timer as the application's handlers use it. Setting a running mode starts a new countdown of one period;
// a single-shot timer turns itself off as it fires. Switching Enabled off stops the Action events without
// changing the mode; switching it on again starts a new countdown in that mode.
class Timer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setPeriod(int milliseconds);
    int period() const { return mPeriod; }
    void setMode(TimerMode mode);
    TimerMode mode() const { return mMode; }
    void setEnabled(bool enabled);
    bool enabled() const { return mEnabled; }
    // True while an Action event is to come.
    bool running() const { return mEnabled && mMode != TimerMode::Off; }

signals:
    void Action();

protected:
    // Starts a new countdown, replacing any running one.
    virtual void schedule(int milliseconds, bool repeating) = 0;
    virtual void cancel() = 0;
    // Called by the implementation when a countdown ends.
    void elapse();

private:
    void reschedule();

    int mPeriod = 1000;
    TimerMode mMode = TimerMode::Off;
    bool mEnabled = true;
};
