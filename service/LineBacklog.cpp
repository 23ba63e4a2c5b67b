/*
 * Estimates how many bytes the line still carries by draining the count from the last write at
 * BytesPerSecond. wrote and discarded set that count and its time, and the queries read from them.
 */
#include "service/LineBacklog.h"

#include <algorithm>

namespace {

// An adapter holds bytes a little while before it sends them.
constexpr double AdapterDelaySeconds = 0.1;

} // namespace

double LineBacklog::elapsed(double now) const
{
    return std::max(0.0, now - mLastWrite);
}

double LineBacklog::queuedBytes(double now) const
{
    // For example, 96 bytes written 0.05 s ago leave 48.
    return std::max(0.0, mQueuedBytes - elapsed(now) * BytesPerSecond);
}

void LineBacklog::wrote(qint64 bytes, double now)
{
    mQueuedBytes = queuedBytes(now) + static_cast<double>(std::max<qint64>(bytes, 0));
    mLastWrite = now;
}

void LineBacklog::discarded(double now)
{
    mQueuedBytes = 0.0;
    mLastWrite = now;
}

double LineBacklog::secondsBusy(double now) const
{
    return queuedBytes(now) / BytesPerSecond;
}

bool LineBacklog::mayStillBeSending(double now) const
{
    // Uses the amount at the last write, so 96 bytes count as in flight until 0.2 s after that
    // write.
    return elapsed(now) < mQueuedBytes / BytesPerSecond + AdapterDelaySeconds;
}
