/*
 * Works out, as ranges of levels, what a box may have done to channels A and B after reading some
 * written text. readBoxCommands cuts the text at CRs and line ends, and readOneCommand turns each
 * piece into a BoxReading that holds one ChannelEffect per channel. afterWriting then applies
 * those effects in order through ChannelEffect::appliedTo, which joins every possible outcome into
 * one LevelRange. An uncertain form keeps the old level as one possible outcome, and any level
 * above 32767 widens down to 0 to cover wrapping.
 */
#include "service/BoxReading.h"

#include <QList>

#include <algorithm>

namespace {

// A box with 16-bit arithmetic may wrap a larger number round to any smaller level.
constexpr qint64 LargestSafeNumber = 32767;

// Expects b not to be negative; the sum stops at Highest, so Highest - 1 plus 5 gives Highest.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > LevelRange::Highest - b ? LevelRange::Highest : a + b;
}

// Matches the upper-case letter or its ASCII lower-case form, so both 'K' and 'k' match.
bool isLetter(QChar c, char16_t upper)
{
    return c == QChar(upper) || c == QChar(char16_t(upper - u'A' + u'a'));
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

ChannelEffect setTo(qint64 level, bool certain)
{
    ChannelEffect effect;
    effect.mayKeep = !certain;
    // Any level above LargestSafeNumber covers everything from 0 up, since a 16-bit box may have
    // wrapped it: 40000 gives 0..40000.
    effect.maySetTo = level > LargestSafeNumber ? LevelRange{0, level} : LevelRange::exactly(level);
    return effect;
}

ChannelEffect raiseBy(LevelRange amounts, bool certain)
{
    ChannelEffect effect;
    effect.mayKeep = !certain;
    effect.mayRaiseBy = amounts;
    return effect;
}

// A command of the channel's letter that is neither a raise nor a level: it may lower the level, so nothing
// below it can be counted on.
ChannelEffect mayLower()
{
    ChannelEffect effect;
    // mayKeep stays true, so appliedTo joins the old levels with 0: 10..20 becomes 0..20.
    effect.maySetTo = LevelRange::exactly(0);
    return effect;
}

// One command without line ends; certainWhenExact: a strict box reads it the same way when it is exact.
BoxReading readOneCommand(QStringView command, bool certainWhenExact)
{
    BoxReading reading;
    const QStringView judged = withoutLeadingBlanks(command);
    if (judged.isEmpty())
        return reading;
    // False when blanks were skipped, which makes the command uncertain.
    const bool noBlanks = judged.size() == command.size();
    // Only the bare upper-case letter with nothing else is certain: "K" is, while "k" or " K" may
    // also leave both channels as they were.
    const auto exactly = [&](char16_t form) { return certainWhenExact && command.size() == 1 && command[0] == form; };

    if (isLetter(judged[0], u'K')) {
        const bool certain = exactly(u'K');
        reading.channelA = setTo(0, certain);
        reading.channelB = setTo(0, certain);
        return reading;
    }
    if (isLetter(judged[0], u'S')) {
        reading.statusRequest = exactly(u'S') ? BoxReading::StatusRequest::Surely : BoxReading::StatusRequest::Maybe;
        return reading;
    }
    const bool channelA = isLetter(judged[0], u'A');
    // Any other first letter leaves the default reading, which keeps both channels as they are.
    if (!channelA && !isLetter(judged[0], u'B'))
        return reading;
    ChannelEffect& channel = channelA ? reading.channelA : reading.channelB;
    const QChar letter = channelA ? u'A' : u'B';
    const QStringView rest = judged.mid(1);
    const bool upperCase = judged[0] == letter;

    if (rest.startsWith(u'+')) {
        // A bare "+" counts as a raise of one. "A+5" raises by 1..5 and "A+0" by 0..1, because a
        // box may read the digits or ignore them.
        const qint64 number = leadingDigitsValue(rest.mid(1)).value_or(1);
        const bool exact = rest.size() == 1 && upperCase && noBlanks && certainWhenExact;
        channel = raiseBy({std::min<qint64>(1, number), std::max<qint64>(1, number)}, exact);
        return reading;
    }
    if (const std::optional<qint64> level = leadingDigitsValue(rest)) {
        // "A40x" still gives level 40, but the trailing text makes it uncertain, so the old level
        // stays possible too.
        const bool onlyDigits = std::all_of(rest.begin(), rest.end(), isDigit);
        channel = setTo(*level, onlyDigits && upperCase && noBlanks && certainWhenExact);
        return reading;
    }
    channel = mayLower();
    return reading;
}

} // namespace

LevelRange LevelRange::joinedWith(const LevelRange& other) const
{
    return {std::min(low, other.low), std::max(high, other.high)};
}

LevelRange ChannelEffect::appliedTo(const LevelRange& levels) const
{
    // Each possible outcome widens result; with no outcome at all (mayKeep false and nothing to
    // set or raise), the levels come back unchanged.
    std::optional<LevelRange> result;
    const auto join = [&result](LevelRange outcome) { result = result ? result->joinedWith(outcome) : outcome; };
    if (mayKeep)
        join(levels);
    if (maySetTo)
        join(*maySetTo);
    if (mayRaiseBy) {
        const qint64 high = saturatingAdd(levels.high, mayRaiseBy->high);
        // Once the highest result passes LargestSafeNumber, the low end falls to 0 to allow for
        // wrapping. So 32760..32767 raised by 1 gives 0..32768, while 10..20 raised by 1..5 gives
        // 11..25.
        join({high > LargestSafeNumber ? 0 : saturatingAdd(levels.low, mayRaiseBy->low), high});
    }
    return result.value_or(levels);
}

bool ChannelEffect::mayRaiseAbove(double maximum, const LevelRange& levels) const
{
    // A level set is worst from the lowest level; a raise is worst from the highest.
    if (maySetTo && static_cast<double>(maySetTo->high) > std::max(maximum, static_cast<double>(levels.low)))
        return true;
    return mayRaiseBy && mayRaiseBy->high > 0 &&
           static_cast<double>(saturatingAdd(levels.high, mayRaiseBy->high)) > maximum;
}

bool isLeadingBlank(QChar c)
{
    // Code points up to 0x20 cover the control characters and the space; 0x7F and Unicode spaces
    // are skipped as well.
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c.isSpace();
}

QStringView withoutLeadingBlanks(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isLeadingBlank(text[start]))
        ++start;
    return text.mid(start);
}

std::optional<qint64> leadingDigitsValue(QStringView text)
{
    if (text.isEmpty() || !isDigit(text[0]))
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < text.size() && isDigit(text[i]); ++i) {
        const qint64 digit = text[i].unicode() - u'0';
        // The check comes before the multiplication, so value * 10 + digit cannot overflow; once
        // over the limit, the value stays at Highest.
        value = value > (LevelRange::Highest - digit) / 10 ? LevelRange::Highest : value * 10 + digit;
    }
    return value;
}

QVarLengthArray<BoxReading, 2> readBoxCommands(QStringView written)
{
    // The box ends a command at each CR. A line end inside a command may end it or may spoil it.
    QVarLengthArray<BoxReading, 2> readings;
    // Text with no line end at all is read strictly, as one command.
    if (!written.contains(u'\r') && !written.contains(u'\n')) {
        readings.append(readOneCommand(written, true));
        return readings;
    }
    // A trailing CR leaves an empty last piece, which readOneCommand reads as changing nothing:
    // "A5\r" gives a reading for "A5" and an empty one.
    for (QStringView command : written.split(u'\r')) {
        if (!command.contains(u'\n')) {
            readings.append(readOneCommand(command, true));
            continue;
        }
        // Each line of a piece that holds an LF is read as uncertain, because the line end may end
        // the command or spoil it.
        for (QStringView line : command.split(u'\n'))
            readings.append(readOneCommand(line, false));
    }
    return readings;
}

BoxLevels afterWriting(BoxLevels levels, QStringView written)
{
    // Order matters: each reading starts from the ranges the reading before it left.
    for (const BoxReading& reading : readBoxCommands(written)) {
        levels.a = reading.channelA.appliedTo(levels.a);
        levels.b = reading.channelB.appliedTo(levels.b);
    }
    return levels;
}
