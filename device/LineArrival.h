#pragma once

// How a status line reached the program, from the times (seconds on the monotonic clock) of the reads that
// brought it.
struct LineArrival
{
    // The read that brought its first byte.
    double firstByteAt = 0.0;
    // The read that brought its LF: when it had arrived whole.
    double lastByteAt = 0.0;
    // Seconds in which nothing at all came from the box before its first byte; none when bytes came just before
    // it in the same read.
    double silenceBefore = 0.0;
    // Its LF waited in the receive buffer before the read being handled, or other status lines came with it.
    bool heldUp = true;
};
