/*
 * Checks the two steps that turn socket bytes into a status: frameServiceRead makes one string of
 * a whole read, and isStatusMessage with statusCodeOf classifies it. The rows fix the rules: every
 * line end becomes LF, text before the first semicolon goes, each byte becomes one Latin-1
 * character, and NUL bytes survive.
 */
#include "service/ServiceMessage.h"

#include <QtTest>

class TestServiceMessage : public QObject
{
    Q_OBJECT

private slots:
    void aReadBecomesOneMessage_data()
    {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QString>("message");
        QTest::newRow("status message as sent")
            << QByteArray(";203:ABCDEFGHIJKLMNOPQ\r\n") << QStringLiteral(";203:ABCDEFGHIJKLMNOPQ\n");
        QTest::newRow("every kind of line end becomes LF")
            << QByteArray("A40\r\nA41\rA42\nA43\n\r") << QStringLiteral("A40\nA41\nA42\nA43\n\n");
        // Worked: "A40\r\r\nA41\r\r" gives CR, then CR LF, then CR, CR, so four LFs in all.
        QTest::newRow("a CR before CR LF is a line end of its own")
            << QByteArray("A40\r\r\nA41\r\r") << QStringLiteral("A40\n\nA41\n\n");
        QTest::newRow("text before the first semicolon is dropped")
            << QByteArray("A40\r\n;202\r\n;203:KEY\r\n") << QStringLiteral(";202\n;203:KEY\n");
        // With no semicolon nothing is dropped, and the blanks around the command are kept.
        QTest::newRow("a remote command stays whole") << QByteArray(" a99 ") << QStringLiteral(" a99 ");
        QTest::newRow("empty read") << QByteArray() << QString();
        QTest::newRow("bytes above 127 are one character each")
            << QByteArray("A\xe9\xff") << QString::fromLatin1("A\xe9\xff");
        // The size 4 keeps the bytes after NUL, and splitting the literal stops "\0" and "0" from
        // reading as one escape.
        QTest::newRow("a NUL byte is kept") << QByteArray("A4\0"
                                                          "0",
                                                          4)
                                            << QString::fromLatin1("A4\0"
                                                                   "0",
                                                                   4);
    }
    void aReadBecomesOneMessage()
    {
        QFETCH(QByteArray, read);
        QFETCH(QString, message);
        QCOMPARE(frameServiceRead(read), message);
    }

    void statusMessagesAndTheirCodes_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isStatus");
        QTest::addColumn<QString>("code");
        // The code is what follows the semicolon, up to three characters: ";210:hello" gives
        // "210", ";20" gives "20".
        QTest::newRow("three-digit code with text") << ";210:hello" << true << "210";
        QTest::newRow("code alone") << ";500" << true << "500";
        QTest::newRow("two characters only") << ";20" << true << "20";
        QTest::newRow("semicolon alone") << ";" << true << "";
        QTest::newRow("remote command") << "A40" << false << "A40";
    }
    void statusMessagesAndTheirCodes()
    {
        QFETCH(QString, message);
        QFETCH(bool, isStatus);
        QFETCH(QString, code);
        QCOMPARE(isStatusMessage(message), isStatus);
        // The code column is only checked for status messages.
        if (isStatus)
            QCOMPARE(statusCodeOf(message), code);
    }
};

QTEST_APPLESS_MAIN(TestServiceMessage)
#include "test_service_message.moc"
