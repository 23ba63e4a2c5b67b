#include "service/Relay.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString BlockedByPreferences = QStringLiteral("Remote command blocked by preferences: ");
const QString BlockedTooLong = QStringLiteral("Remote command blocked, longer than 256 characters: ");
const QString BlockedLineBusy = QStringLiteral("Remote command blocked, the line to the Korbo is busy: ");
const QString BlockedNotPlain = QStringLiteral("Remote command blocked, not plain text: ");
const QString BlockedNotLinked = QStringLiteral("Remote command blocked, no remote user is linked: ");

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isPrintable(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

// Commands are judged once they are known to be printable ASCII, so letters fold by ASCII alone.
char16_t upper(QChar c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c.unicode() - (u'a' - u'A')) : c.unicode();
}

QStringView withoutTrailingLineEnds(QStringView command)
{
    while (!command.isEmpty() && isLineEnd(command.back()))
        command.chop(1);
    return command;
}

QStringView withoutLeadingBlanks(QStringView command)
{
    while (!command.isEmpty() && command.front() == u' ')
        command = command.mid(1);
    return command;
}

// A command as the log shows it: anything but printable ASCII as "?".
QString shown(QStringView command)
{
    QString text = command.trimmed().toString();
    std::replace_if(
        text.begin(), text.end(), [](QChar c) { return !isPrintable(c); }, QChar(u'?'));
    return text;
}

// Whether the command and its CR fit on the line without leaving more than a second of output queued.
bool roomFor(const QString& toBox, const BoxLine& line, double now)
{
    return line.secondsBusy(now) + static_cast<double>(toBox.size() + 1) / LineBacklog::BytesPerSecond <=
           LongestLineBacklogSeconds;
}

RelayDecision refuse(const QString& why, QStringView command, bool askStatus = false)
{
    return {RelayDecision::Kind::Refuse, {}, why + shown(command), askStatus};
}

// The one form a command naming a limited channel may take: its letter, then digits or "+".
struct LevelCommand
{
    bool raise = false;
    qint64 level = 0;
};

std::optional<LevelCommand> levelCommand(QStringView body, char16_t letter)
{
    if (body.size() < 2 || upper(body[0]) != letter)
        return std::nullopt;
    const QStringView rest = body.mid(1);
    if (rest == u"+")
        return LevelCommand{true, 0};
    if (!std::all_of(rest.begin(), rest.end(), isDigit))
        return std::nullopt;
    return LevelCommand{false, digitsValue(rest)};
}

// The text written for a limited channel's command, or nothing when it is refused. A raise passes only while
// the ceiling leaves room for it; a level above the maximum becomes the maximum; a level that would raise a
// channel already at or above its maximum is refused. Without a maximum that reads as a number, only a level
// below the known ceiling passes.
std::optional<QString> limitedCommand(QStringView body, char16_t letter, const QString& maxText, qint64 ceiling)
{
    const std::optional<LevelCommand> command = levelCommand(body, letter);
    if (!command)
        return std::nullopt;
    const QString channel(QChar{letter});
    const std::optional<double> maximum = plainMaximum(maxText);
    if (!maximum) {
        if (command->raise || ceiling == BoxLine::Unknown || command->level >= ceiling)
            return std::nullopt;
        return channel + QString::number(command->level);
    }
    if (command->raise) {
        if (ceiling == BoxLine::Unknown || static_cast<double>(ceiling) + 1 > *maximum)
            return std::nullopt;
        return channel + u'+';
    }
    if (command->level > ceiling && static_cast<double>(ceiling) >= *maximum)
        return std::nullopt;
    const qint64 highest = static_cast<qint64>(std::min(std::floor(*maximum), 9.0e18));
    return channel + QString::number(std::min(command->level, highest));
}

} // namespace

std::optional<double> plainMaximum(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() || (point >= 0 && fraction.isEmpty()) || !std::all_of(whole.begin(), whole.end(), isDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return std::nullopt;
    // A whole number, the usual maximum, is read without the general conversion.
    if (point < 0 && whole.size() <= 15)
        return static_cast<double>(digitsValue(whole));
    return text.toDouble();
}

QStringList remoteCommandsIn(const QString& message)
{
    const qsizetype contentEnd = withoutTrailingLineEnds(message).size();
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

// Allow what is known, refuse the rest: a command that names a limited channel is written in the one form the
// program knows every box to read alike, or not at all.
RelayDecision judgeRemoteCommand(const QString& command, const RelayLimits& limits, const BoxLine& line, bool linked,
                                 double now)
{
    if (!linked)
        return refuse(BlockedNotLinked, command);
    if (command.size() > LongestRemoteCommand)
        return refuse(BlockedTooLong, command.trimmed().left(LongestRemoteCommand) + QStringLiteral("..."));
    const QStringView content = withoutTrailingLineEnds(command);
    const bool roomToAsk = roomFor(QStringLiteral("S"), line, now);
    if (!std::all_of(content.begin(), content.end(), isPrintable))
        return refuse(BlockedNotPlain, command, roomToAsk);
    const QStringView body = withoutLeadingBlanks(content);
    if (body.size() == 1 && upper(body[0]) == u'K')
        return {RelayDecision::Kind::OutputsOff, QStringLiteral("K"), {}, false};
    // A box may apply a command that names no channel to either: none passes while a level is limited.
    if ((limits.limitA || limits.limitB) && namesNoChannel(body))
        return refuse(BlockedByPreferences, command, roomToAsk);

    const char16_t first = body.isEmpty() ? u'\0' : upper(body[0]);
    bool pass = !(first == u'M' && limits.blockProgram) && !((first == u'L' || first == u'H') && limits.blockPower);
    QString toBox = command;
    const struct
    {
        char16_t letter;
        bool limited;
        const QString& maxText;
    } channels[] = {{u'A', limits.limitA, limits.maxA}, {u'B', limits.limitB, limits.maxB}};
    for (const auto& channel : channels) {
        if (!pass || !channel.limited || !holdsLetter(body, channel.letter))
            continue;
        const std::optional<QString> limited =
            limitedCommand(body, channel.letter, channel.maxText, line.ceiling(channel.letter));
        pass = limited.has_value();
        toBox = limited.value_or(QString());
    }
    if (!pass)
        return refuse(BlockedByPreferences, command, roomToAsk);
    if (!roomFor(toBox, line, now))
        return refuse(BlockedLineBusy, command);
    return {RelayDecision::Kind::Send, toBox, {}, false};
}
