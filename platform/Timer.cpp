/*
 * Each setter stores its value, then restarts the countdown if running or cancels it; elapse
 * ignores a stopped timer and switches a single-shot one off before Action.
 */
#include "platform/Timer.h"

void Timer::setPeriod(int milliseconds)
{
    mPeriod = milliseconds;
    reschedule();
}

void Timer::setMode(TimerMode mode)
{
    mMode = mode;
    reschedule();
}

void Timer::setEnabled(bool enabled)
{
    mEnabled = enabled;
    reschedule();
}

void Timer::elapse()
{
    if (!running())
        return;
    if (mMode == TimerMode::Single) {
        mMode = TimerMode::Off;
        cancel();
    }
    emit Action();
}

void Timer::reschedule()
{
    if (running())
        schedule(mPeriod, mMode == TimerMode::Multiple);
    else
        cancel();
}
