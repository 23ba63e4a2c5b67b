/*
 * Tests the number reading in Val.h with data rows that are compared exactly. Val reads the number
 * at the start of a text: it skips blanks and tabs, takes a sign, digits, a point and an exponent
 * that has digits. It gives 0 when no number is there, infinity when the value is too large for a
 * double and 0 when it is too small. truncateToInteger cuts a double toward zero and clamps it to
 * the qint64 range, with NaN giving 0. truncatedThousandths reads a text as a whole number of
 * thousandths, cut toward zero from the decimal digits.
 */
#include "platform/Val.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// QCOMPARE on doubles is fuzzy and takes anything near zero for zero; these readings must be exact.
void verifyExactly(double actual, double expected)
{
    // Seventeen significant digits are enough to tell any two doubles apart, so a failure shows
    // the exact value that was read.
    QVERIFY2(actual == expected, qPrintable(QString::number(actual, 'g', 17)));
}

} // namespace

class TestVal : public QObject
{
    Q_OBJECT

private slots:
    void readsTheNumberAtTheStart_data();
    void readsTheNumberAtTheStart();
    void readsHugeAndTinyNumbersWithoutFailing_data();
    void readsHugeAndTinyNumbersWithoutFailing();
    void truncatesTowardZeroWithinRange_data();
    void truncatesTowardZeroWithinRange();
    void truncatesThousandthsOnTheDecimalDigits_data();
    void truncatesThousandthsOnTheDecimalDigits();
};

void TestVal::readsTheNumberAtTheStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("whole number") << "742" << 742.0;
    QTest::newRow("decimal fraction") << "2.107" << 2.107;
    QTest::newRow("fraction without integer part") << ".5" << 0.5;
    QTest::newRow("negative") << "-12.5" << -12.5;
    QTest::newRow("explicit plus") << "+7" << 7.0;
    QTest::newRow("leading blanks and tabs skipped") << " \t 42" << 42.0;
    QTest::newRow("text after the number ignored") << "99abc" << 99.0;
    QTest::newRow("line end after the number ignored") << "100\r\n" << 100.0;
    QTest::newRow("second point ends the number") << "1.2.3" << 1.2;
    QTest::newRow("point without digits after it") << "5." << 5.0;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
    QTest::newRow("exponent after a bare point") << "1.e3" << 1000.0;
    // There are no digits on either side of the point, so there is no mantissa and the exponent is
    // never read.
    QTest::newRow("bare point without digits is no number") << ".e3" << 0.0;
    QTest::newRow("capital exponent with sign") << "25E-1" << 2.5;
    QTest::newRow("e without digit is not an exponent") << "5e" << 5.0;
    // The reader has to step back past both the e and the sign and keep 5.
    QTest::newRow("e and sign without digit is not an exponent") << "5e+x" << 5.0;
    QTest::newRow("leading zeros") << "000120" << 120.0;
    QTest::newRow("zeros after the point") << "0.005" << 0.005;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("exponent without mantissa") << "e5" << 0.0;
    QTest::newRow("other white space is not skipped") << "\n5" << 0.0;
    QTest::newRow("blank between sign and digits") << "- 5" << 0.0;
    QTest::newRow("non-ASCII digits are not digits") << QString::fromUtf8("\u0663") << 0.0;
    QTest::newRow("infinity spelled out is no number") << "inf" << 0.0;
    QTest::newRow("nan spelled out is no number") << "nan" << 0.0;
    // Only the leading 0 is read; reading stops at the x.
    QTest::newRow("hexadecimal is read up to the x") << "0x1F" << 0.0;
}

void TestVal::readsTheNumberAtTheStart()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    verifyExactly(Val(text), expected);
}

void TestVal::readsHugeAndTinyNumbersWithoutFailing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("beyond the double range") << "1e400" << infinity;
    QTest::newRow("negative beyond the double range") << "-1e400" << -infinity;
    // Four hundred nines is close to 10^400, beyond the largest double (about 1.8e308).
    QTest::newRow("400 digits") << QString(400, u'9') << infinity;
    QTest::newRow("exponent too long for any integer") << "1e99999999999999999999999" << infinity;
    QTest::newRow("below the smallest double") << "1e-400" << 0.0;
    QTest::newRow("negative exponent too long for any integer") << "7e-99999999999999999999999" << 0.0;
    QTest::newRow("largest double") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::newRow("smallest subnormal double")
        << "4.9406564584124654e-324" << std::numeric_limits<double>::denorm_min();
    QTest::newRow("many zeros after the point, offset by the exponent")
        << "0." + QString(1000, u'0') + "25e1001" << 2.5;
    // A 1 with 1000 zeros alone is far beyond the double range; together with e-1000 it is exactly
    // 1.
    QTest::newRow("many digits, offset by the exponent") << "1" + QString(1000, u'0') + "e-1000" << 1.0;
}

void TestVal::readsHugeAndTinyNumbersWithoutFailing()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    verifyExactly(Val(text), expected);
}

void TestVal::truncatesTowardZeroWithinRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");

    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 least = std::numeric_limits<qint64>::min();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("positive fraction cut") << 49.5 << qint64(49);
    QTest::newRow("negative fraction cut toward zero") << -49.5 << qint64(-49);
    QTest::newRow("just below one") << 0.9999999 << qint64(0);
    // This is 2^63, one more than the largest qint64.
    QTest::newRow("two to the 63 saturates") << 9223372036854775808.0 << most;
    QTest::newRow("largest double saturates") << std::numeric_limits<double>::max() << most;
    QTest::newRow("infinity saturates") << infinity << most;
    // -2^63 is exactly the least qint64, so it is in range and is not clamped.
    QTest::newRow("minus two to the 63 is the least integer") << -9223372036854775808.0 << least;
    QTest::newRow("minus infinity saturates") << -infinity << least;
    QTest::newRow("not a number gives zero") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    // Just below 2^63, doubles are spaced 1024 apart, so this value is 2^63 - 1024 =
    // 9223372036854774784 and must convert exactly.
    QTest::newRow("largest double below two to the 63")
        << std::nextafter(9223372036854775808.0, 0.0) << qint64(9223372036854774784);
}

void TestVal::truncatesTowardZeroWithinRange()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(truncateToInteger(value), expected);
}

void TestVal::truncatesThousandthsOnTheDecimalDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("three decimals") << "2.107" << qint64(2107);
    // The double nearest 1.001 lies just under it, so cutting its binary value after multiplying
    // by 1000 could give 1000.
    QTest::newRow("three decimals that fall short in binary") << "1.001" << qint64(1001);
    QTest::newRow("whole number") << "3" << qint64(3000);
    QTest::newRow("fourth decimal cut") << "2.1069" << qint64(2106);
    // The double nearest this text is 2.107, but its decimal digits give 2106.
    QTest::newRow("digits past the double's precision still cut") << "2.10699999999999999999" << qint64(2106);
    QTest::newRow("one decimal") << "2.1" << qint64(2100);
    QTest::newRow("negative cut toward zero") << "-2.1079" << qint64(-2107);
    QTest::newRow("below one thousandth") << "0.0009" << qint64(0);
    QTest::newRow("exponent") << "2107e-3" << qint64(2107);
    QTest::newRow("text after the number") << "2.107 beta" << qint64(2107);
    QTest::newRow("no number") << "v2.107" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    // 9223372036854775807 thousandths is exactly the largest qint64, a value no double can hold.
    QTest::newRow("largest integer exactly") << "9223372036854775.807" << std::numeric_limits<qint64>::max();
    // One thousandth more than fits clamps to the largest qint64.
    QTest::newRow("past the largest integer") << "9223372036854775.808" << std::numeric_limits<qint64>::max();
    QTest::newRow("least integer exactly") << "-9223372036854775.808" << std::numeric_limits<qint64>::min();
    QTest::newRow("huge exponent") << "1e99999999999999999999" << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative") << "-1e400" << std::numeric_limits<qint64>::min();
}

void TestVal::truncatesThousandthsOnTheDecimalDigits()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(truncatedThousandths(text), expected);
}

QTEST_APPLESS_MAIN(TestVal)
#include "test_val.moc"
