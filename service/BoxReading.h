#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QtGlobal>

#include <limits>
#include <optional>

// The levels a channel may have: every level from low to high is possible.
struct LevelRange
{
    static constexpr qint64 Highest = std::numeric_limits<qint64>::max();

    qint64 low = 0;
    qint64 high = 0;

    static LevelRange exactly(qint64 level) { return {level, level}; }
    // Nothing known: the box may be at any level.
    static LevelRange unknown() { return {0, Highest}; }
    LevelRange joinedWith(const LevelRange& other) const;
    bool operator==(const LevelRange&) const = default;
};

// What one command may do to one channel. A command the box surely reads one way has one outcome; a command
// whose reading is uncertain (lower case, leading blanks, text after it, a line end inside) may also leave
// the channel as it was.
struct ChannelEffect
{
    bool mayKeep = true;
    std::optional<LevelRange> maySetTo;   // may set the level to any level in this range
    std::optional<LevelRange> mayRaiseBy; // may add any amount in this range

    LevelRange appliedTo(const LevelRange& levels) const;
    // True when, from some level in the range, the channel may end above both the maximum and that level.
    bool mayRaiseAbove(double maximum, const LevelRange& levels) const;
    bool changesNothing() const { return mayKeep && !maySetTo && !mayRaiseBy; }
};

// The box's possible reading of one command.
struct BoxReading
{
    enum class StatusRequest
    {
        No,
        Maybe,
        Surely,
    };

    ChannelEffect channelA;
    ChannelEffect channelB;
    StatusRequest statusRequest = StatusRequest::No;
};

// Reads text as written to the box, before its last CR, into the commands the box may see, in order. A strict
// box takes only "K", "S", "A+", "B+" and a letter with digits ("A40") exactly, each ended by CR; a lenient one
// also takes lower case, leading blanks, text after the command, and each line of a command that holds line
// ends. The readings cover both. "A+" followed by digits may raise by one or by that number; a number too large
// for a small box may wrap round to any smaller level.
QVarLengthArray<BoxReading, 2> readBoxCommands(QStringView written);

// The levels of both channels.
struct BoxLevels
{
    LevelRange a = LevelRange::unknown();
    LevelRange b = LevelRange::unknown();

    BoxLevels joinedWith(const BoxLevels& other) const { return {a.joinedWith(other.a), b.joinedWith(other.b)}; }
    bool operator==(const BoxLevels&) const = default;
};

// The levels the box may have once it has read what was written to it as well.
BoxLevels afterWriting(BoxLevels levels, QStringView written);

// Characters a lenient box may skip in front of a command: blanks and control characters.
bool isLeadingBlank(QChar c);
QStringView withoutLeadingBlanks(QStringView text);

// The digits at the start of the text as a level, saturating at LevelRange::Highest; nullopt without digits.
std::optional<qint64> leadingDigitsValue(QStringView text);
