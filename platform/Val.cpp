/*
 * Reads the number at the start of a text as significant digits and a point position, shared by
 * Val and truncatedThousandths so both accept the same text. Val writes the digits back out with
 * an exponent and leaves rounding to std::from_chars; truncatedThousandths shifts the point three
 * places and builds the integer digit by digit, saturating at the qint64 range.
 */
#include "platform/Val.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// A decimal number as written: value = ±0.digits × 10^pointPosition.
struct DecimalNumber
{
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero or when there is no number
    // Example: "12.5" gives digits "125" and pointPosition 2, and "0.05" gives "5" and -1.
    qint64 pointPosition = 0;
};

// Exponents beyond this give infinity or zero whatever the digits; capping keeps the arithmetic in range.
constexpr qint64 ExponentCap = qint64(1) << 50;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

DecimalNumber readDecimal(QStringView text)
{
    DecimalNumber number;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    if (at < size && (text[at] == u'+' || text[at] == u'-'))
        number.negative = text[at++] == u'-';

    qint64 integerDigits = 0;
    bool anyDigit = false;
    auto takeDigits = [&](bool beforePoint) {
        for (; at < size && isDigit(text[at]); ++at) {
            anyDigit = true;
            const char digit = char(text[at].unicode());
            if (number.digits.empty() && digit == '0') {
                // A leading zero only shifts the point.
                if (!beforePoint)
                    --number.pointPosition;
                continue;
            }
            number.digits.push_back(digit);
            // Only kept digits count toward the integer part, so "007" gives digits "7" and
            // pointPosition 1.
            if (beforePoint)
                ++integerDigits;
        }
    };
    takeDigits(true);
    // A point belongs to the number when a digit stands on either side of it ("5.", ".5").
    if (at < size && text[at] == u'.' && (anyDigit || (at + 1 < size && isDigit(text[at + 1])))) {
        ++at;
        takeDigits(false);
    }
    // No digit before the exponent, as in "-." or "e5", means no number.
    if (!anyDigit)
        return {};
    number.pointPosition += integerDigits;

    if (at < size && (text[at] == u'e' || text[at] == u'E')) {
        qsizetype exponentAt = at + 1;
        bool negativeExponent = false;
        if (exponentAt < size && (text[exponentAt] == u'+' || text[exponentAt] == u'-'))
            negativeExponent = text[exponentAt++] == u'-';
        if (exponentAt < size && isDigit(text[exponentAt])) {
            qint64 exponent = 0;
            for (; exponentAt < size && isDigit(text[exponentAt]); ++exponentAt)
                exponent = std::min(exponent * 10 + (text[exponentAt].unicode() - u'0'), ExponentCap);
            number.pointPosition += negativeExponent ? -exponent : exponent;
        }
    }
    if (number.digits.empty())
        return {};
    return number;
}

} // namespace

double Val(QStringView text)
{
    const DecimalNumber number = readDecimal(text);
    if (number.digits.empty())
        return 0.0;
    const double sign = number.negative ? -1.0 : 1.0;
    // The largest double is below 10^309 and the smallest above 10^-325.
    if (number.pointPosition > 310)
        return sign * std::numeric_limits<double>::infinity();
    if (number.pointPosition < -330)
        return sign * 0.0;

    // Example: digits "125" with pointPosition 2 become "125e-1", which from_chars reads as 12.5.
    const qint64 exponent = number.pointPosition - qint64(number.digits.size());
    const std::string plain = number.digits + 'e' + std::to_string(exponent);
    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    Q_UNUSED(end);
    // On out of range from_chars leaves value untouched, so the point's side picks infinity or
    // zero.
    if (error == std::errc::result_out_of_range)
        value = number.pointPosition > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return sign * value;
}

qint64 truncateToInteger(double value)
{
    // Casting a double outside the qint64 range is undefined behaviour, so both ends are caught
    // first.
    constexpr double twoToThe63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    if (value >= twoToThe63)
        return std::numeric_limits<qint64>::max();
    if (value <= -twoToThe63)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

qint64 truncatedThousandths(QStringView text)
{
    const DecimalNumber number = readDecimal(text);
    // Times 1000 moves the point three places: "2.107" has pointPosition 1, so four integer digits
    // give 2107.
    const qint64 integerDigits = number.pointPosition + 3;
    if (number.digits.empty() || integerDigits <= 0)
        return 0;

    // A negative result may reach 2^63, the size of qint64's minimum.
    const quint64 limit = number.negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 magnitude = 0;
    for (qint64 i = 0; i < integerDigits; ++i) {
        // Past the kept digits, zeros fill in: "5" has pointPosition 1 and gives 5, 0, 0, 0 or
        // 5000.
        const int digit = i < qint64(number.digits.size()) ? number.digits[size_t(i)] - '0' : 0;
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become qint64's minimum.
    return number.negative ? qint64(0 - magnitude) : qint64(magnitude);
}
