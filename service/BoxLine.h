#pragma once

#include "service/LineBacklog.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <deque>
#include <limits>

// How a valid status line reached the program.
enum class StatusArrival
{
    // Its LF came in the read being handled, and no other status line came with it.
    Alone,
    // It waited in the receive buffer, or came with other lines.
    HeldUp,
};

// What the program knows of the line to the box: the output it may still be carrying, and for each channel a
// ceiling, the highest level the box may hold. The ceiling follows what the program wrote, which it knows for
// certain, and not what the box reported, which may be stale or forged: a status line can only raise it, unless
// the line has been quiet so long that the box cannot have composed it before acting on anything written.
class BoxLine
{
public:
    // A ceiling this high means nothing is known: the box may hold any level.
    static constexpr qint64 Unknown = std::numeric_limits<qint64>::max();
    // A status line may arrive 2 s after the box composed it, and its own bytes and those of lines before it on
    // the way back take a little longer: it may not count a raise the box read within this time before it arrived.
    static constexpr double RaiseWindowSeconds = 2.5;

    // The link to the box was opened: nothing is queued, and nothing known until its first status line or a level
    // written.
    void opened();
    // Text handed to the port, without the CR that follows it; each CR inside ends a command of its own. The
    // cut-short end, a CR written first, only ends a command that a discard cut short.
    void written(QStringView cutShortEnd, QStringView text, double now);
    void written(QStringView text, double now) { written({}, text, now); }
    // The output not yet sent was thrown away. Part of it may have reached the box, so each ceiling goes back to
    // the highest it has been since the line was last idle. The text to put in front of the next command: a CR
    // when a command may have been cut short, so that its remnant ends on its own.
    QString discarded(double now);
    // A valid status line arrived.
    void statusRead(qint64 levelA, qint64 levelB, double now, StatusArrival arrival);

    // The ceiling of channel 'A' or 'B'.
    qint64 ceiling(char16_t letter) const { return channel(letter).ceiling; }
    double secondsBusy(double now) const { return mBacklog.secondsBusy(now); }
    bool mayStillBeSending(double now) const { return mBacklog.mayStillBeSending(now); }
    // An outputs-off command was written since the line was last idle: a discard may have thrown it away.
    bool outputsOffMayBeQueued(double now) const { return mOutputsOffWritten && mayStillBeSending(now); }

private:
    struct Channel
    {
        explicit Channel(char16_t channelLetter) : letter(channelLetter) {}

        char16_t letter;
        qint64 ceiling = Unknown;
        bool awaitingStatus = true;
        // The highest the ceiling has been since the line was last idle.
        qint64 peak = Unknown;
        // For each "A+" written, the time by which the box has read it.
        std::deque<double> raisesRead;

        void apply(QStringView command, double readBy);
        void statusRead(qint64 level, double now, bool quiet);
    };

    // A line the box reads by the given time: the line after a command, or a command of its own.
    void lineWritten(QStringView command, double readBy);
    // Whether the box has read every command but "S", and the line after the last of them, more than the raise
    // window ago, and no other status line arrived within it.
    bool quietFor(double now) const;

    const Channel& channel(char16_t letter) const { return letter == u'A' ? mA : mB; }

    Channel mA = Channel(u'A');
    Channel mB = Channel(u'B');
    LineBacklog mBacklog;
    bool mOutputsOffWritten = false;
    // A box may act on a line only when the next one arrives: after a command other than "S", the line after it
    // must reach the box too before it is quiet.
    bool mAwaitingNextLine = false;
    double mQuietSince = -std::numeric_limits<double>::infinity();
    double mLastStatus = -std::numeric_limits<double>::infinity();
};

// Whether a command names no channel: after leading blanks it holds nothing before its line ends, or its first
// character is not an ASCII letter ("90", "+", "-5"). A box may apply such a command to any channel.
bool namesNoChannel(QStringView command);
// Whether a channel's letter ('A' or 'B') occurs in the command, in either case.
bool holdsLetter(QStringView command, char16_t letter);
// The value of a run of ASCII digits, saturating at BoxLine::Unknown.
qint64 digitsValue(QStringView digits);
