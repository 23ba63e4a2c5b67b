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
bool startsWith(QStringView judged, QLatin1StringView prefix)
{
    return judged.startsWith(prefix, Qt::CaseInsensitive);
}

struct Channel
{
    QLatin1StringView letter;
    QLatin1StringView raise;
    bool limited;
    const QString& maxText;
    LevelRange levels;
};

struct Judgement
{
    bool pass = true;
    QString toBox;
};

// The level request the message makes, if any: the number of the first "A" or "B" followed by digits.
std::optional<qint64> requestedLevel(QStringView judged)
{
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
    const QStringView judged = withoutLeadingBlanks(judgement.toBox);
    if (!level || !startsWith(judged, channel.letter) || !channel.limited || *level <= channel.levels.low)
        return;
    const double maximum = Val(channel.maxText);
    if (static_cast<double>(channel.levels.high) >= maximum)
        judgement.pass = false;
    else if (static_cast<double>(*level) >= maximum)
        judgement.toBox = channel.letter + channel.maxText;
}

// Whatever the rules above let through, a limited channel must not end above its maximum, nor above the level
// it had, however the box reads the command.
bool staysWithinLimits(const QString& toBox, const RelayLimits& limits, BoxLevels levels)
{
    const double maxA = Val(limits.maxA);
    const double maxB = Val(limits.maxB);
    for (const BoxReading& reading : readBoxCommands(toBox)) {
        if ((limits.limitA && reading.channelA.mayRaiseAbove(maxA, levels.a)) ||
            (limits.limitB && reading.channelB.mayRaiseAbove(maxB, levels.b)))
            return false;
        levels.a = reading.channelA.appliedTo(levels.a);
        levels.b = reading.channelB.appliedTo(levels.b);
    }
    return true;
}

Judgement judge(const QString& command, const RelayLimits& limits, const BoxLine& line)
{
    const Channel a{QLatin1StringView("A"), QLatin1StringView("A+"), limits.limitA, limits.maxA, line.levels.a};
    const Channel b{QLatin1StringView("B"), QLatin1StringView("B+"), limits.limitB, limits.maxB, line.levels.b};
    const QStringView judged = withoutLeadingBlanks(command);

    Judgement judgement{true, command};
    if (startsWith(judged, QLatin1StringView("M")) && limits.blockProgram)
        judgement.pass = false;
    if ((startsWith(judged, QLatin1StringView("L")) || startsWith(judged, QLatin1StringView("H"))) && limits.blockPower)
        judgement.pass = false;
    for (const Channel& channel : {a, b}) {
        if (startsWith(judged, channel.raise) && channel.limited &&
            static_cast<double>(channel.levels.high) >= Val(channel.maxText))
            judgement.pass = false;
    }

    const std::optional<qint64> level = requestedLevel(judged);
    limitLevelRequest(a, level, judgement);
    limitLevelRequest(b, level, judgement);

    judgement.pass = judgement.pass && staysWithinLimits(judgement.toBox, limits, line.levels);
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
    QList<RelayAction> actions;
    for (const QString& command : remoteCommandsIn(message)) {
        actions.append({RelayAction::Kind::StampTimes, {}});
        const QString trimmed = command.trimmed();
        if (lengthWithoutLineEnds(command) > LongestRemoteCommand) {
            refuse(actions, BlockedTooLong, trimmed.left(LongestRemoteCommand) + QStringLiteral("..."));
            continue;
        }
        // An outputs-off command never waits: the output still queued is thrown away before it.
        if (startsWith(withoutLeadingBlanks(command), QLatin1StringView("K"))) {
            actions.append({RelayAction::Kind::SendOutputsOff, command});
            line.written(line.discardedFor(command, now), now);
            continue;
        }
        if (line.backlog.secondsBusy(now) > LongestLineBacklogSeconds) {
            refuse(actions, BlockedLineBusy, trimmed);
            continue;
        }
        const Judgement judgement = judge(command, limits, line);
        if (judgement.pass) {
            actions.append({RelayAction::Kind::SendToBox, judgement.toBox});
            line.written(judgement.toBox, now);
            continue;
        }
        actions.append({RelayAction::Kind::LogBlocked, BlockedByPreferences + trimmed});
        actions.append({RelayAction::Kind::SendToBox, QStringLiteral("S")});
        actions.append({RelayAction::Kind::SendBlockedReply, {}});
        line.written(QStringLiteral("S"), now);
    }
    return actions;
}
