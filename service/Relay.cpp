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
const QString BlockedNotHeard =
    QStringLiteral("Remote command blocked, the Korbo has not answered since the link opened: ");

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

// The text written for a limited channel's level or raise, or nothing when it is refused. A raise passes only
// while the ceiling leaves room for it; a level above the maximum becomes the maximum; a level that would raise a
// channel already at or above its maximum is refused; a lowering by one is refused, for a box with 8-bit levels
// wraps it round from 0. Without a maximum that reads as a number, only a level below the known ceiling passes.
std::optional<QString> limitedCommand(const CommandShape& shape, const QString& maxText, qint64 ceiling)
{
    if (shape.kind == CommandShape::Kind::Lower)
        return std::nullopt;
    const bool raise = shape.kind == CommandShape::Kind::Raise;
    const QString channel(QChar{shape.letter});
    const std::optional<double> maximum = plainMaximum(maxText);
    if (!maximum) {
        if (raise || ceiling == BoxLine::Unknown || shape.level >= ceiling)
            return std::nullopt;
        return channel + QString::number(shape.level);
    }
    if (raise) {
        if (ceiling == BoxLine::Unknown || static_cast<double>(ceiling) + 1 > *maximum)
            return std::nullopt;
        return channel + u'+';
    }
    if (shape.level > ceiling && static_cast<double>(ceiling) >= *maximum)
        return std::nullopt;
    const qint64 highest = static_cast<qint64>(std::min(std::floor(*maximum), 9.0e18));
    return channel + QString::number(std::min(shape.level, highest));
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

// Allow what is known, refuse the rest: while a level is limited, a command passes only in a shape that every box
// reads alike, and one that names a limited channel only in the one form the program writes.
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
    const CommandShape shape = commandShape(content);
    if (shape.kind == CommandShape::Kind::OutputsOff)
        return {RelayDecision::Kind::OutputsOff, QStringLiteral("K"), {}, false};
    // A device that has not answered since the link opened may not be the box the limits were set for.
    if (!line.heard())
        return refuse(BlockedNotHeard, command);

    const QStringView body = withoutLeadingBlanks(content);
    const char16_t first = body.isEmpty() ? u'\0' : upper(body[0]);
    bool pass = !(first == u'M' && limits.blockProgram) && !((first == u'L' || first == u'H') && limits.blockPower);
    QString toBox = command;
    const bool limitedChannel = shape.namesChannel() && (shape.letter == u'A' ? limits.limitA : limits.limitB);
    if (pass && limitedChannel) {
        const QString& maxText = shape.letter == u'A' ? limits.maxA : limits.maxB;
        const std::optional<QString> limited = limitedCommand(shape, maxText, line.ceiling(shape.letter));
        pass = limited.has_value();
        toBox = limited.value_or(QString());
    } else if (limits.limitA || limits.limitB) {
        // A lower-case letter may be skipped by a box that knows only the upper case, and the rest read alone.
        pass = pass && shape.kind != CommandShape::Kind::Other && !shape.lowerCase;
    }
    if (!pass)
        return refuse(BlockedByPreferences, command, roomToAsk);
    if (!roomFor(toBox, line, now))
        return refuse(BlockedLineBusy, command);
    return {RelayDecision::Kind::Send, toBox, {}, false};
}
