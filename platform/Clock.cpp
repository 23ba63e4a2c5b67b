/*
 * Reads the duration clock in seconds with a fraction: the millisecond tick count on Windows,
 * elsewhere seconds plus nanoseconds.
 */
#include "platform/Clock.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

double SystemClock::now() const
{
#ifdef Q_OS_WIN
    return static_cast<double>(GetTickCount64()) / 1000.0;
#else
    timespec reading{};
    clock_gettime(DurationClockId, &reading);
    return static_cast<double>(reading.tv_sec) + static_cast<double>(reading.tv_nsec) / 1e9;
#endif
}
