/*
 * Tests the pure protocol logic behind the window: statusSteps turns one framed message, plus
 * whether a user is linked and a preformatted time, into an ordered list of StatusStep actions.
 * describe renders each step as one short line, so a whole list compares as a QStringList and
 * order is checked along with content. connectionKeyOf, lostConnectionSteps and keyRequest are
 * tested the same way.
 */
#include "service/StatusTable.h"

#include <QtTest>

// The service's status messages and what each makes the window do, step by step.
class TestStatusTable : public QObject
{
    Q_OBJECT

private:
    // One line per step kind; the box style is printed as its integer so plain and warning boxes
    // differ.
    static QString describe(const StatusStep& step)
    {
        using Kind = StatusStep::Kind;
        // Only used by the kinds that carry an on/off flag.
        const QString on = step.flag ? QStringLiteral("on") : QStringLiteral("off");
        switch (step.kind) {
        case Kind::EndRemoteSession:
            return QStringLiteral("outputs off");
        case Kind::LogReceived:
            return QStringLiteral("log <SERVER ") + step.text;
        case Kind::LogStatus:
            return QStringLiteral("log STATUS ") + step.text;
        case Kind::LogError:
            return QStringLiteral("log ERROR ") + step.text;
        case Kind::SetLinked:
            return QStringLiteral("linked ") + on;
        case Kind::EnableStopButton:
            return QStringLiteral("OFF enabled ") + on;
        case Kind::ShowStopButton:
            return QStringLiteral("OFF visible ") + on;
        case Kind::StampLastRead:
            return QStringLiteral("lastRead now");
        case Kind::RequestBoxStatus:
            return QStringLiteral("box S");
        case Kind::SetStatusDot:
            return QStringLiteral("dot ") + step.text;
        case Kind::SetServerInfo:
            return QStringLiteral("serverinfo ") + step.text;
        case Kind::SetConnectionKey:
            return QStringLiteral("key ") + step.text;
        case Kind::SetInfoLabel:
            return QStringLiteral("infoLabel ") + step.text;
        case Kind::SendToService:
            return QStringLiteral("send ") + step.text + QStringLiteral(" logged ") + step.logText;
        case Kind::CloseConnection:
            return QStringLiteral("close");
        case Kind::SetServerConnected:
            return QStringLiteral("serverconnected ") + on;
        case Kind::ShowMessageBox:
            return QStringLiteral("box%1 ").arg(int(step.style)) + step.text;
        }
        // Any kind value the switch does not list shows as "?" and fails the comparison.
        return QStringLiteral("?");
    }
    static QStringList describe(const QList<StatusStep>& steps)
    {
        QStringList lines;
        for (const StatusStep& step : steps)
            lines << describe(step);
        return lines;
    }

private slots:
    void eachCodeHasItsEffectsInOrder_data()
    {
        const QString keyText = QStringLiteral("infoLabel Share the connection key below to allow someone to control "
                                               "your Korbo. Click on the key to copy it to the clipboard.");
        // The step sends the full request but logs only ";getkey".
        const QString getkey = QStringLiteral("send ;getkey:Vornik Connect build 38 logged ;getkey");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QStringList>("steps");

        // The time comes preformatted from the context built in the test function, so the table
        // formats nothing.
        QTest::newRow("200 tells the time the connection was confirmed")
            << ";200\n"
            << false
            << QStringList{"log <SERVER ;200", "serverinfo Server connection ok at 12/12/26 15:00", "dot amber"};
        const QStringList link{
            "log <SERVER ;201", "linked on", "OFF enabled on", "OFF visible on",
            "lastRead now",     "box S",     "dot green",      "serverinfo Remote control established"};
        const QStringList unlink400{"log <SERVER ;400",
                                    "linked off",
                                    "OFF enabled off",
                                    "OFF visible off",
                                    "serverinfo Waiting for a new connection",
                                    "dot amber",
                                    "box0 Remote user has been disconnected"};
        const QStringList serverError{"log <SERVER ;500",
                                      "linked off",
                                      "OFF enabled off",
                                      "close",
                                      "serverconnected off",
                                      "dot red",
                                      "log STATUS Server connection closed",
                                      "box48 Server reported a serious error"};
        // A code that ends or replaces a linked user's session switches the outputs off before anything else.
        const QStringList outputsOff{"outputs off"};

        QTest::newRow("201 links a remote user and asks the box for its status") << ";201\n" << false << link;
        QTest::newRow("201 while linked replaces the user: the outputs off first") << ";201\n"
                                                                                   << true << outputsOff + link;
        QTest::newRow("202 while linked ends the link, the outputs off first")
            << ";202\n"
            << true << outputsOff + QStringList{"log <SERVER ;202",
                                                "linked off",
                                                "OFF enabled off",
                                                "OFF visible off",
                                                "serverinfo Waiting for a new connection",
                                                "dot amber"};
        QTest::newRow("202 with nobody linked only waits")
            << ";202\n"
            << false << QStringList{"log <SERVER ;202", "serverinfo Waiting for a new connection", "dot amber"};
        QTest::newRow("203 shows the key and says it waits")
            << ";203:ABCDEFGHIJKLMNOPQ\n"
            << false
            << QStringList{"log <SERVER ;203:ABCDEFGHIJKLMNOPQ", "key ABCDEFGHIJKLMNOPQ", keyText,
                           "send ;wait=ABCDEFGHIJKLMNOPQ logged ;wait=ABCDEFGHIJKLMNOPQ"};
        // ";210 message : " is 15 characters, so the shown text starts at index 15.
        QTest::newRow("210 shows the service's text from its 16th character")
            << ";210 message : Back at noon" << false
            << QStringList{"log <SERVER ;210 message : Back at noon", "box0 Server message: Back at noon"};
        // Exactly 15 characters leaves nothing to show.
        QTest::newRow("210 of 15 characters shows nothing after the colon")
            << ";210 0123456789" << false << QStringList{"log <SERVER ;210 0123456789", "box0 Server message: "};
        QTest::newRow("300 waits for a first connection")
            << ";300" << false << QStringList{"log <SERVER ;300", "serverinfo Waiting for a connection"};
        // The box is the last step, after the state changes, so the window is already consistent
        // while it is open.
        QTest::newRow("400 unlinks, and its box comes after every other effect") << ";400\n"
                                                                                 << true << outputsOff + unlink400;
        QTest::newRow("400 acts even with nobody linked") << ";400" << false << unlink400;
        QTest::newRow("401 clears the key and asks for a new one")
            << ";401\n"
            << true << QStringList{"log <SERVER ;401", "key ", getkey};
        QTest::newRow("402 does the same and says so")
            << ";402\n"
            << false << QStringList{"log <SERVER ;402", "key ", getkey, "serverinfo Getting a new key"};
        QTest::newRow("500 closes the connection before its warning") << ";500\n" << true << outputsOff + serverError;
        QTest::newRow("500 with nobody linked switches nothing off") << ";500\n" << false << serverError;
        QTest::newRow("an unknown code is only logged") << ";999 what" << true << QStringList{"log <SERVER ;999 what"};
        QTest::newRow("a two-character code matches nothing") << ";20" << false << QStringList{"log <SERVER ;20"};
        QTest::newRow("a lone semicolon is only logged") << ";" << false << QStringList{"log <SERVER ;"};
        // Only the first line decides the steps; the log keeps the whole read, both lines
        // included.
        QTest::newRow("only the first status of a read counts")
            << ";202\n;203:ABCDEFGHIJKLMNOPQ\n"
            << false
            << QStringList{"log <SERVER ;202\n;203:ABCDEFGHIJKLMNOPQ", "serverinfo Waiting for a new connection",
                           "dot amber"};
        // Only the first three characters after the semicolon count, so ";3000" acts as 300.
        QTest::newRow("text after the code does not matter")
            << ";3000 please wait\n"
            << false << QStringList{"log <SERVER ;3000 please wait", "serverinfo Waiting for a connection"};
    }
    void eachCodeHasItsEffectsInOrder()
    {
        QFETCH(QString, message);
        QFETCH(bool, linked);
        QFETCH(QStringList, steps);
        // The context is the linked flag and the text used for the time.
        QCOMPARE(describe(statusSteps(message, {linked, QStringLiteral("12/12/26 15:00")})), steps);
    }

    void theKeyIsTheLast17CharactersBeforeAnyTrailingBlank_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        // The message is 22 characters, so the last 17 drop the leading X.
        QTest::newRow("without line end") << ";203:XABCDEFGHIJKLMNOPQ"
                                          << "ABCDEFGHIJKLMNOPQ";
        QTest::newRow("with CR LF made LF") << ";203:ABCDEFGHIJKLMNOPQ\n"
                                            << "ABCDEFGHIJKLMNOPQ";
        QTest::newRow("with several line ends and blanks") << ";203:ABCDEFGHIJKLMNOPQ \n\n\t"
                                                           << "ABCDEFGHIJKLMNOPQ";
        // Shorter than 17 after trimming, so the whole trimmed message comes back.
        QTest::newRow("shorter than 17 gives the whole message") << ";203:KEY\n"
                                                                 << ";203:KEY";
        // ";203" plus 17 Ks is 21 characters; the last 17 are exactly the Ks.
        QTest::newRow("a key of 17 after a short code") << ";203" + QString(17, 'K') << QString(17, 'K');
    }
    void theKeyIsTheLast17CharactersBeforeAnyTrailingBlank()
    {
        QFETCH(QString, message);
        QFETCH(QString, key);
        QCOMPARE(connectionKeyOf(message), key);
    }

    void aLostConnectionEndsLike500WithoutItsBox()
    {
        const QStringList steps{
            "log ERROR Network error 13", "linked off", "OFF enabled off", "close", "serverconnected off", "dot red",
            "serverinfo Network error 13"};
        // The same ending as 500 without its status log and box, with the error shown in
        // serverinfo; a linked user adds the outputs-off step first.
        QCOMPARE(describe(lostConnectionSteps(13, false)), steps);
        QCOMPARE(describe(lostConnectionSteps(13, true)), QStringList{"outputs off"} + steps);
    }

    void theKeyRequestCarriesTheBuildNumber()
    {
        QCOMPARE(keyRequest(), QStringLiteral(";getkey:Vornik Connect build 38"));
    }
};

QTEST_APPLESS_MAIN(TestStatusTable)
#include "test_status_table.moc"
