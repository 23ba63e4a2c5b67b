#pragma once

#include "device/LineArrival.h"
#include "service/CommandShape.h"
#include "service/LineBacklog.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <deque>
#include <limits>
#include <optional>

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
    // A status line that sets a ceiling down came after this long with nothing at all from the box...
    static constexpr double SilenceBeforeSeconds = 0.3;
    // ... and arrived whole within this time.
    static constexpr double LongestArrivalSeconds = 0.25;
    // An "S" written after this long without any other write asks a box that has nothing else to do.
    static constexpr double ProbeSilenceSeconds = 3.0;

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
    // A valid status line, handled now.
    void statusRead(qint64 levelA, qint64 levelB, double now, const LineArrival& arrival);

    // The ceiling of channel 'A' or 'B'.
    qint64 ceiling(char16_t letter) const { return channel(letter).ceiling; }
    // A valid status line came since the link was opened: the box on it is known to answer.
    bool heard() const { return mHeard; }
    // Its answers came late: status lines only raise the ceilings until the link is opened again.
    bool answersLate() const { return mAnswersLate; }
    double secondsBusy(double now) const { return mBacklog.secondsBusy(now); }
    bool mayStillBeSending(double now) const { return mBacklog.mayStillBeSending(now); }
    // An outputs-off command was written since the line was last idle: a discard may have thrown it away.
    bool outputsOffMayBeQueued(double now) const { return mOutputsOffWritten && mayStillBeSending(now); }

private:
    // A raise whose next line has not been written yet.
    static constexpr double NoLineAfter = std::numeric_limits<double>::infinity();

    struct Channel
    {
        explicit Channel(char16_t channelLetter) : letter(channelLetter) {}

        char16_t letter;
        qint64 ceiling = Unknown;
        bool awaitingStatus = true;
        // The level the program's own commands leave the box at, from the last exact level or outputs off on: a
        // status line never sets the ceiling below it.
        qint64 written = Unknown;
        // The highest the ceiling has been since the line was last idle.
        qint64 peak = Unknown;
        // For each "A+" written, the time by which the box has read the line after it: a box may act on a line
        // only when the next one arrives.
        std::deque<double> raisesFollowed;

        void apply(const CommandShape& shape);
        void lineFollows(double readBy);
        void statusRead(qint64 level, double firstByteAt, bool quiet);
    };

    // The oldest "S" written after a silence that no status line has followed yet, and the time by which the box
    // has read it or the line after it.
    struct Probe
    {
        double writtenAt;
        double readBy;
        bool followed = false;
    };

    // A line the box reads by the given time: the line after a command, or a command of its own.
    void lineWritten(bool statusRequest, double readBy);
    // Whether the box has read every command but "S", and the line after the last of them, more than the raise
    // window before now.
    bool quietFor(double now) const;
    // Whether the line began after a silence from the box and arrived whole soon after: not the tail of a jam of
    // answers, nor one the box let out slowly.
    static bool cameAfterSilence(const LineArrival& arrival);
    // Whether the first status line after a probe came more than the raise window after the box read the probe,
    // or the line after it: such a box may answer with a level it no longer holds.
    bool answeredLate(const LineArrival& arrival) const;

    const Channel& channel(char16_t letter) const { return letter == u'A' ? mA : mB; }

    Channel mA = Channel(u'A');
    Channel mB = Channel(u'B');
    LineBacklog mBacklog;
    bool mOutputsOffWritten = false;
    bool mHeard = false;
    bool mAnswersLate = false;
    std::optional<Probe> mProbe;
    double mLastWrite = -std::numeric_limits<double>::infinity();
    // A box may act on a line only when the next one arrives: after a command other than "S", the line after it
    // must reach the box too before it is quiet.
    bool mAwaitingNextLine = false;
    double mQuietSince = -std::numeric_limits<double>::infinity();
};
