/*
 * Tests parseStatusLine, which accepts only a colon-separated line of exactly nine fields and
 * returns an optional reading. Field one picks the battery picture, fields two and three give
 * levels A and B halved toward zero, and the ninth is kept as the firmware text and decides
 * whether relative levels are supported. lineWith builds such lines with zeros in fields four to
 * eight so each test varies one field.
 */
#include "device/StatusLine.h"

#include <QTest>

#include <limits>

// Needed so BatteryPicture can be a QTest data column.
Q_DECLARE_METATYPE(BatteryPicture)

class TestStatusLine : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFieldsOfANineFieldLine();
    void refusesLinesWithoutNineFields_data();
    void refusesLinesWithoutNineFields();
    void halvesTheLevelsTowardZero_data();
    void halvesTheLevelsTowardZero();
    void choosesTheBatteryPicture_data();
    void choosesTheBatteryPicture();
    void checksTheFirmwareForRelativeLevels_data();
    void checksTheFirmwareForRelativeLevels();
};

namespace {

// Always nine fields, so any refusal comes from the field under test.
QString lineWith(const QString& battery, const QString& levelA, const QString& levelB, const QString& firmware)
{
    return QStringList{battery, levelA, levelB, "0", "0", "0", "0", "0", firmware}.join(u':');
}

} // namespace

void TestStatusLine::readsTheFieldsOfANineFieldLine()
{
    // Worked: 100/2 is 50, 99/2 is 49.5 cut to 49, 600 falls in 536–640, and 2.107 is the lowest
    // firmware that supports relative levels.
    const auto reading = parseStatusLine("600:100:99:1:2:3:4:5:2.107");
    QVERIFY(reading);
    QCOMPARE(reading->levelA, qint64(50));
    QCOMPARE(reading->levelB, qint64(49));
    QCOMPARE(reading->firmware, QString("2.107"));
    QCOMPARE(reading->battery, BatteryPicture::ThreeQuarters);
    QVERIFY(reading->relativeLevels);
}

void TestStatusLine::refusesLinesWithoutNineFields_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("eight fields") << "700:100:99:1:2:3:4:2.107";
    QTest::newRow("ten fields") << "700:100:99:1:2:3:4:5:6:2.107";
    QTest::newRow("empty line") << "";
    QTest::newRow("no separator") << "700";
    // The trailing colon makes an empty tenth field, so the line is refused.
    QTest::newRow("ten fields, the last empty") << "700:100:99:1:2:3:4:5:2.107:";
}

void TestStatusLine::refusesLinesWithoutNineFields()
{
    QFETCH(QString, line);
    QVERIFY(!parseStatusLine(line));
}

void TestStatusLine::halvesTheLevelsTowardZero_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("level");

    QTest::newRow("100 gives 50") << "100" << qint64(50);
    QTest::newRow("99 gives 49") << "99" << qint64(49);
    QTest::newRow("1 gives 0") << "1" << qint64(0);
    QTest::newRow("-3 gives -1") << "-3" << qint64(-1);
    // 3.9 halves to 1.95, which is cut to 1; -3 halves to -1.5, cut to -1.
    QTest::newRow("fraction halved then cut") << "3.9" << qint64(1);
    QTest::newRow("not a number gives 0") << "x" << qint64(0);
    QTest::newRow("empty gives 0") << "" << qint64(0);
    // Values past the qint64 range clamp to its limits instead of wrapping.
    QTest::newRow("beyond any integer saturates") << "1e400" << std::numeric_limits<qint64>::max();
    QTest::newRow("below any integer saturates") << "-1e30" << std::numeric_limits<qint64>::min();
}

void TestStatusLine::halvesTheLevelsTowardZero()
{
    QFETCH(QString, field);
    QFETCH(qint64, level);

    // Each value is tried on A and then on B, with the other level zero.
    const auto onA = parseStatusLine(lineWith("700", field, "0", "2.107"));
    QVERIFY(onA);
    QCOMPARE(onA->levelA, level);
    QCOMPARE(onA->levelB, qint64(0));

    const auto onB = parseStatusLine(lineWith("700", "0", field, "2.107"));
    QVERIFY(onB);
    QCOMPARE(onB->levelB, level);
    QCOMPARE(onB->levelA, qint64(0));
}

void TestStatusLine::choosesTheBatteryPicture_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<BatteryPicture>("picture");

    // Boundaries: up to 366 low, 367–429 quarter, 430–535 half, 536–640 three quarters, 641 and
    // above full.
    QTest::newRow("300 is below empty: low") << "300" << BatteryPicture::Low;
    QTest::newRow("366: low") << "366" << BatteryPicture::Low;
    QTest::newRow("367: quarter") << "367" << BatteryPicture::Quarter;
    QTest::newRow("429: quarter") << "429" << BatteryPicture::Quarter;
    QTest::newRow("430: half") << "430" << BatteryPicture::Half;
    QTest::newRow("535: half") << "535" << BatteryPicture::Half;
    QTest::newRow("536: three quarters") << "536" << BatteryPicture::ThreeQuarters;
    QTest::newRow("640: three quarters") << "640" << BatteryPicture::ThreeQuarters;
    QTest::newRow("641: full") << "641" << BatteryPicture::Full;
    QTest::newRow("742 is full charge") << "742" << BatteryPicture::Full;
    // A field that is not a number counts as low.
    QTest::newRow("not a number: low") << "full" << BatteryPicture::Low;
    QTest::newRow("huge: full") << "1e400" << BatteryPicture::Full;
    QTest::newRow("hugely negative: low") << "-1e400" << BatteryPicture::Low;
}

void TestStatusLine::choosesTheBatteryPicture()
{
    QFETCH(QString, field);
    QFETCH(BatteryPicture, picture);

    const auto reading = parseStatusLine(lineWith(field, "0", "0", "2.107"));
    QVERIFY(reading);
    QCOMPARE(reading->battery, picture);
}

void TestStatusLine::checksTheFirmwareForRelativeLevels_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("supports");

    // Compared as a decimal number: 2.2 and 3 exceed 2.107, while 2.1069 and 2.1 fall below it.
    QTest::newRow("2.107 supports") << "2.107" << true;
    QTest::newRow("3 supports") << "3" << true;
    QTest::newRow("2.2 supports") << "2.2" << true;
    QTest::newRow("2.106 does not") << "2.106" << false;
    QTest::newRow("2.1069 does not") << "2.1069" << false;
    QTest::newRow("2.1 does not") << "2.1" << false;
    QTest::newRow("not a number does not") << "unknown" << false;
    QTest::newRow("empty does not") << "" << false;
    QTest::newRow("trailing text is ignored") << "2.107b" << true;
}

void TestStatusLine::checksTheFirmwareForRelativeLevels()
{
    QFETCH(QString, field);
    QFETCH(bool, supports);

    const auto reading = parseStatusLine(lineWith("700", "0", "0", field));
    QVERIFY(reading);
    QCOMPARE(reading->relativeLevels, supports);
    // The firmware text is kept as given, even when it is not a number.
    QCOMPARE(reading->firmware, field);
}

QTEST_APPLESS_MAIN(TestStatusLine)
#include "test_status_line.moc"
