/*
 * Checks the port scan's two pure helpers. hexBytes writes bytes as upper-case two-digit hex
 * separated by single blanks. judgeScanAnswer says whether a buffer holds a finished reply and
 * whether that reply comes from a box. No widgets are involved, so QTEST_APPLESS_MAIN runs without
 * an application object.
 */
#include "device/PortScan.h"

#include <QTest>

class TestPortScanCore : public QObject
{
    Q_OBJECT

private slots:
    void writesBytesInHex_data();
    void writesBytesInHex();
    void judgesTheAnswer_data();
    void judgesTheAnswer();
    void judgesAnAnswerInTwoPiecesOnce();
};

void TestPortScanCore::writesBytesInHex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("hex");

    QTest::newRow("status request and line end") << QByteArray("S\r\n") << "53 0D 0A";
    // Bytes above 0x7F are written by their byte value, even though char may be signed.
    QTest::newRow("letters are upper case") << QByteArray("\xab\xcd\xef") << "AB CD EF";
    // The explicit length keeps the zero byte, which would otherwise end the literal.
    QTest::newRow("zero and top byte") << QByteArray("\x00\xff", 2) << "00 FF";
    QTest::newRow("one byte has no blank") << QByteArray(":") << "3A";
    QTest::newRow("nothing gives nothing") << QByteArray() << "";
}

void TestPortScanCore::writesBytesInHex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, hex);
    QCOMPARE(hexBytes(bytes), hex);
}

void TestPortScanCore::judgesTheAnswer_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("isBox");

    // The rows fit a rule that counts colons over the whole buffer once an LF has arrived. Eight
    // colons make nine parts and a box, even across two lines or with every part empty. Echo's
    // extra colon gives ten parts. A lone LF has no colons and is one part.
    QTest::newRow("nine parts with CR LF") << QByteArray("600:1:2:3:4:5:6:7:2.107\r\n") << true << true;
    QTest::newRow("nine parts with LF") << QByteArray("600:1:2:3:4:5:6:7:2.107\n") << true << true;
    QTest::newRow("ten parts") << QByteArray("600:1:2:3:4:5:6:7:8:2.107\r\n") << true << false;
    QTest::newRow("eight parts") << QByteArray("600:1:2:3:4:5:6:2.107\r\n") << true << false;
    QTest::newRow("nine empty parts") << QByteArray("::::::::\n") << true << true;
    QTest::newRow("nine parts counted over two lines") << QByteArray("600:1:2:3:\r\n4:5:6:7:2.107\r\n") << true << true;
    QTest::newRow("an earlier line spoils a good one")
        << QByteArray("echo:S\r\n600:1:2:3:4:5:6:7:2.107\r\n") << true << false;
    // CR without LF is not yet complete, and an incomplete buffer is never a box.
    QTest::newRow("nine parts but no LF yet") << QByteArray("600:1:2:3:4:5:6:7:2.107\r") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("a lone LF") << QByteArray("\n") << true << false;
}

void TestPortScanCore::judgesTheAnswer()
{
    QFETCH(QByteArray, buffer);
    QFETCH(bool, complete);
    QFETCH(bool, isBox);

    const ScanAnswer answer = judgeScanAnswer(buffer);
    QCOMPARE(answer.complete, complete);
    QCOMPARE(answer.isBox, isBox);
}

void TestPortScanCore::judgesAnAnswerInTwoPiecesOnce()
{
    QByteArray buffer = "600:1:2:3:";
    QVERIFY(!judgeScanAnswer(buffer).complete);
    buffer += "4:5:6:7:2.107\r\n";
    const ScanAnswer answer = judgeScanAnswer(buffer);
    QVERIFY(answer.complete);
    QVERIFY(answer.isBox);
    // The buffer is 25 bytes, and 3 × 25 − 1 gives 74 characters: two digits per byte plus a blank
    // between each pair.
    QCOMPARE(hexBytes(buffer).right(5), QString("0D 0A"));
    QCOMPARE(hexBytes(buffer).size(), buffer.size() * 3 - 1);
}

QTEST_APPLESS_MAIN(TestPortScanCore)
#include "test_port_scan_core.moc"
