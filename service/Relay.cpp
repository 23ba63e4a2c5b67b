#include "service/Relay.h"

#include "platform/Val.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString BlockedByPreferences = QStringLiteral("Remote command blocked by preferences: ");
const QString BlockedTooLong = QStringLiteral("Remote command blocked, longer than 256 characters: ");
const QString BlockedLineBusy = QStringLiteral("Remote command blocked, the line to the Korbo is busy: ");

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Letters are compared without regard to case, so "a99" is judged like "A99".
bool startsWith(QStringView judged, char16_t letter)
{
    return !judged.isEmpty() && judged[0].toUpper() == letter;
}

// A channel's limit as the preferences page shows it, its maximum read once, and where the box may stand.
struct Channel
{
    char16_t letter;
    bool limited;
    const QString& maxText;
    double maximum;
    LevelRange levels;

    Channel(char16_t letter, bool limited, const QString& maxText, LevelRange levels)
        : letter(letter), limited(limited), maxText(maxText), maximum(limited ? Val(maxText) : 0.0), levels(levels)
    {
    }
    bool isFirstOf(QStringView judged) const { return startsWith(judged, letter); }
    bool isRaiseIn(QStringView judged) const { return isFirstOf(judged) && judged.mid(1).startsWith(u'+'); }
    bool isAtMaximum() const { return static_cast<double>(levels.high) >= maximum; }
};

struct Judgement
{
    bool pass = true;
    QString toBox;
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The level request the message makes, if any: the number of the first "A" or "B" followed by digits.
std::optional<qint64> requestedLevel(QStringView judged)
{
    // The usual form, a letter right before its digits, is the pattern's first match: found without running it.
    if (judged.size() > 1 && isDigit(judged[1])) {
        qsizetype end = 2;
        while (end < judged.size() && isDigit(judged[end]))
            ++end;
        return truncateToInteger(Val(judged.mid(1, end - 1)));
    }
    static const QRegularExpression levelPattern(QStringLiteral("[AB](\\d+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = levelPattern.match(judged);
    if (!match.hasMatch())
        return std::nullopt;
    return truncateToInteger(Val(match.capturedView(1)));
}

// A raise of a channel at or above its maximum is refused; a level request that raises a channel to or beyond
// its maximum is rewritten to the maximum. The box may be anywhere in its range of levels: a request is a
// raise unless it stays within the lowest of them, and the channel is at its maximum if the highest may be.
void limitLevelRequest(const Channel& channel, std::optional<qint64> level, Judgement& judgement)
{
    if (!level || !channel.isFirstOf(withoutLeadingBlanks(judgement.toBox)) || !channel.limited ||
        *level <= channel.levels.low)
        return;
    if (channel.isAtMaximum())
        judgement.pass = false;
    else if (static_cast<double>(*level) >= channel.maximum)
        judgement.toBox = QChar(channel.letter) + channel.maxText;
}

// Whatever the rules above let through, a limited channel must not end above its maximum, nor above the level
// it had, however the box reads the command.
bool staysWithinLimits(const QString& toBox, const Channel& a, const Channel& b)
{
    BoxLevels levels{a.levels, b.levels};
    for (const BoxReading& reading : readBoxCommands(toBox)) {
        if ((a.limited && reading.channelA.mayRaiseAbove(a.maximum, levels.a)) ||
            (b.limited && reading.channelB.mayRaiseAbove(b.maximum, levels.b)))
            return false;
        levels.a = reading.channelA.appliedTo(levels.a);
        levels.b = reading.channelB.appliedTo(levels.b);
    }
    return true;
}

Judgement judge(const QString& command, const RelayLimits& limits, const BoxLine& line)
{
    const Channel a(u'A', limits.limitA, limits.maxA, line.levels.a);
    const Channel b(u'B', limits.limitB, limits.maxB, line.levels.b);
    const QStringView judged = withoutLeadingBlanks(command);
    const QChar first = judged.isEmpty() ? QChar() : judged[0].toUpper();

    Judgement judgement{true, command};
    if (first == u'M' && limits.blockProgram)
        judgement.pass = false;
    if ((first == u'L' || first == u'H') && limits.blockPower)
        judgement.pass = false;
    for (const Channel& channel : {a, b}) {
        if (channel.isRaiseIn(judged) && channel.limited && channel.isAtMaximum())
            judgement.pass = false;
    }

    // Only a request of a limited channel's own letter is limited: the pattern need not be searched otherwise.
    if ((a.limited && a.isFirstOf(judged)) || (b.limited && b.isFirstOf(judged))) {
        const std::optional<qint64> level = requestedLevel(judged);
        limitLevelRequest(a, level, judgement);
        limitLevelRequest(b, level, judgement);
    }

    judgement.pass = judgement.pass && staysWithinLimits(judgement.toBox, a, b);
    return judgement;
}

qsizetype lengthWithoutLineEnds(const QString& command)
{
    qsizetype length = command.size();
    while (length > 0 && isLineEnd(command[length - 1]))
        --length;
    return length;
}

void refuse(QList<RelayAction>& actions, const QString& why, const QString& command)
{
    actions.append({RelayAction::Kind::LogBlocked, why + command});
    actions.append({RelayAction::Kind::SendBlockedReply, {}});
}

} // namespace

QStringList remoteCommandsIn(const QString& message)
{
    const qsizetype contentEnd = lengthWithoutLineEnds(message);
    if (std::none_of(message.cbegin(), message.cbegin() + contentEnd, isLineEnd))
        return {message};
    QStringList commands;
    for (QStringView line : QStringView(message).split(u'\n')) {
        for (QStringView part : line.split(u'\r')) {
            if (!part.isEmpty())
                commands.append(part.toString());
        }
    }
    return commands;
}

QList<RelayAction> planRelay(const QString& message, const RelayLimits& limits, BoxLine line, double now)
{
    const QStringList commands = remoteCommandsIn(message);
    QList<RelayAction> actions;
    actions.reserve(2 * commands.size());
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QString& command = commands[i];
        // The line is brought up to date only for a command still to be judged: the window keeps its own.
        const bool more = i + 1 < commands.size();
        actions.append({RelayAction::Kind::StampTimes, {}});
        if (lengthWithoutLineEnds(command) > LongestRemoteCommand) {
            refuse(actions, BlockedTooLong, command.trimmed().left(LongestRemoteCommand) + QStringLiteral("..."));
            continue;
        }
        // An outputs-off command never waits: the output still queued is thrown away before it.
        if (startsWith(withoutLeadingBlanks(command), u'K')) {
            actions.append({RelayAction::Kind::SendOutputsOff, command});
            if (more)
                line.written(line.discardedFor(command, now), now);
            continue;
        }
        if (line.backlog.secondsBusy(now) > LongestLineBacklogSeconds) {
            refuse(actions, BlockedLineBusy, command.trimmed());
            continue;
        }
        const Judgement judgement = judge(command, limits, line);
        if (judgement.pass) {
            actions.append({RelayAction::Kind::SendToBox, judgement.toBox});
            if (more)
                line.written(judgement.toBox, now);
            continue;
        }
        actions.append({RelayAction::Kind::LogBlocked, BlockedByPreferences + command.trimmed()});
        actions.append({RelayAction::Kind::SendToBox, QStringLiteral("S")});
        actions.append({RelayAction::Kind::SendBlockedReply, {}});
        if (more)
            line.written(QStringLiteral("S"), now);
    }
    return actions;
}
