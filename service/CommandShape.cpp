/*
 * Sorts a command line into one of the Kind forms and notes whether it is written exactly as the
 * program writes it. commandShape trims leading spaces and trailing line ends and folds an ASCII
 * lower-case first letter to upper case. kindOf then picks the kind from that letter and the rest,
 * and digitsValue gives a level's value.
 */
#include "service/CommandShape.h"

#include <algorithm>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

CommandShape::Kind kindOf(char16_t letter, QStringView rest)
{
    using Kind = CommandShape::Kind;
    switch (letter) {
    case u'S':
        return rest.isEmpty() ? Kind::Status : Kind::Other;
    case u'K':
        return rest.isEmpty() ? Kind::OutputsOff : Kind::Other;
    case u'M':
        // "M" needs at least one digit, while "L" and "H" also pass bare because allDigits is true
        // on empty text.
        return !rest.isEmpty() && allDigits(rest) ? Kind::Program : Kind::Other;
    case u'L':
    case u'H':
        return allDigits(rest) ? Kind::Power : Kind::Other;
    case u'A':
    case u'B':
        if (rest == u"+")
            return Kind::Raise;
        if (rest == u"-")
            return Kind::Lower;
        return !rest.isEmpty() && allDigits(rest) ? Kind::Level : Kind::Other;
    default:
        return Kind::Other;
    }
}

} // namespace

qint64 digitsValue(QStringView digits)
{
    constexpr qint64 Highest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (QChar c : digits) {
        const qint64 digit = c.unicode() - u'0';
        // The check comes before the multiplication, so the value stops at Highest instead of
        // overflowing; the text is taken to hold ASCII digits only.
        value = value > (Highest - digit) / 10 ? Highest : value * 10 + digit;
    }
    return value;
}

CommandShape commandShape(QStringView command)
{
    QStringView body = command;
    // Only ' ' is skipped here, not tabs or other blanks.
    while (!body.isEmpty() && body.front() == u' ')
        body = body.mid(1);
    while (!body.isEmpty() && isLineEnd(body.back()))
        body.chop(1);
    CommandShape shape;
    if (body.isEmpty())
        return shape;
    const char16_t first = body.front().unicode();
    shape.lowerCase = first >= u'a' && first <= u'z';
    const char16_t letter = shape.lowerCase ? static_cast<char16_t>(first - (u'a' - u'A')) : first;
    const QStringView rest = body.mid(1);
    shape.kind = kindOf(letter, rest);
    if (shape.namesChannel())
        shape.letter = letter;
    if (shape.kind == CommandShape::Kind::Level)
        shape.level = digitsValue(rest);
    const bool leadingZero = shape.kind == CommandShape::Kind::Level && rest.size() > 1 && rest.front() == u'0';
    // Any trimmed space or line end makes the command non-canonical, so "A5\r" is not canonical.
    // "A0" is canonical, while "A05" is not.
    shape.canonical =
        shape.kind != CommandShape::Kind::Other && body.size() == command.size() && !shape.lowerCase && !leadingZero;
    return shape;
}
