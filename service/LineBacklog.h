#pragma once

#include <QtGlobal>

// How much earlier output the line to the box may still be carrying. The line runs at 9600 baud with 8 data bits,
// no parity and 1 stop bit: ten bits a byte, 960 bytes a second. The estimate comes from what was written and
// when, because a port's own output queue does not count what the operating system or a USB adapter holds.
class LineBacklog
{
public:
    static constexpr double BytesPerSecond = 960.0;

    // Bytes handed to the port at the given time (seconds on the monotonic clock).
    void wrote(qint64 bytes, double now);
    // The output not yet sent was thrown away.
    void discarded(double now);

    // Seconds the line stays busy with what was written so far.
    double secondsBusy(double now) const;
    // The time by which everything written so far has reached the box, an adapter's delay included.
    double sentBy() const;
    // True while earlier output may still be on its way, with a margin for an adapter's own delay: a command
    // written now could then follow one that a discard cut short.
    bool mayStillBeSending(double now) const;

private:
    // Seconds since the last write, never less than none.
    double elapsed(double now) const;
    double queuedBytes(double now) const;

    double mQueuedBytes = 0.0; // at the last write
    double mLastWrite = 0.0;
};
