#include "app/LogTags.h"
#include "fixtures/LogReader.h"
#include "fixtures/RecordingSerialPort.h"
#include "fixtures/ServiceRoad.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// A remote user's session as the service opens and ends it over real TLS, with a fake box on a real
// pseudo-terminal: remote commands reach the box only while a user is linked, and every end of the session
// switches the outputs off before anything else happens.
class TestRemoteSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServiceRoad> mRoad;

    VornikBridge& window() { return mRoad->window(); }
    int blockedReplies() const
    {
        return static_cast<int>(mRoad->service.lines().count(QByteArray(";701:command blocked")));
    }
    // A remote command, and the box has read it.
    void remoteCommandReachesTheBox(const QByteArray& command)
    {
        mRoad->service.send(command);
        QTRY_COMPARE(mRoad->box.commands().value(mRoad->box.commandCount() - 1), command);
    }
    void remoteCommandIsRefused(const QByteArray& command)
    {
        const int replies = blockedReplies();
        mRoad->box.clearReceived();
        mRoad->service.send(command);
        QTRY_COMPARE(blockedReplies(), replies + 1);
        QCOMPARE(mRoad->box.received(), QByteArray()); // no status request either
        QCOMPARE(mRoad->logged(LogTag::Status).last(),
                 QStringLiteral("Remote command blocked, no remote user is linked: ") + QString::fromLatin1(command));
    }

private slots:
    void init()
    {
        mRoad = std::make_unique<ServiceRoad>();
        QVERIFY(mRoad->isValid());
    }
    void cleanup() { mRoad.reset(); }

    void remoteCommandsReachTheBoxOnlyWhileAUserIsLinked()
    {
        QVERIFY(mRoad->showKey());
        remoteCommandIsRefused("A10");
        QCOMPARE(window().lastRemote, 0); // a command from nobody arms no time-out

        QVERIFY(mRoad->linkRemoteUser());
        remoteCommandReachesTheBox("A10");

        // The local user ends remote control: the outputs go off, and what the service still delivers is refused.
        window().connectButton()->click();
        QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("K"));
        remoteCommandIsRefused("A20");

        // A new user may link again.
        QVERIFY(mRoad->sendStatus(";201\r\n"));
        remoteCommandReachesTheBox("A20");
    }

    void everyEndOfASessionSwitchesTheOutputsOffFirst_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("showsABox");
        QTest::addColumn<bool>("closesTheLink");
        QTest::newRow("the user leaves (202)") << "202" << false << false;
        QTest::newRow("the user is disconnected (400)") << "400" << true << false;
        QTest::newRow("the service fails (500)") << "500" << true << false;
        QTest::newRow("another user links (201)") << "201" << false << false;
        QTest::newRow("the connection breaks") << "drop" << false << false;
        // The watchdog's own message comes first: the session ends with its Cancel.
        QTest::newRow("Cancel in the box watchdog") << "watchdog" << false << true;
        QTest::newRow("the program quits") << "quit" << false << true;
    }
    void everyEndOfASessionSwitchesTheOutputsOffFirst()
    {
        QFETCH(QString, end);
        QFETCH(bool, showsABox);
        QFETCH(bool, closesTheLink);
        auto portRecord = std::make_shared<QStringList>();
        mRoad->fixture.test.platform.newSerialPort = [portRecord] {
            return std::make_unique<RecordingSerialPort>(portRecord);
        };
        mRoad->rebuild();
        QVERIFY(mRoad->linkRemoteUser());
        remoteCommandReachesTheBox("A30");
        mRoad->fixture.test.clock->advance(60); // the line to the box is idle
        QString writtenWhenTheBoxOpened;
        mRoad->fixture.test.messageBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown&) {
            writtenWhenTheBoxOpened = mRoad->logged(LogTag::SerialOut).last();
        };
        const QStringList logBefore = loggedMessages(window());

        if (end == QLatin1String("drop")) {
            mRoad->service.dropClient();
        } else if (end == QLatin1String("watchdog")) {
            window().monitor10(0)->setChecked(true); // no status request of the tick comes first
            mRoad->fixture.test.messageBoxes->answerNext(MsgBoxAnswer::Cancel);
            window().itsAlive = false; // as if the box had not answered since the link opened
            QVERIFY(manual(window().ping())->fire());
        } else if (end == QLatin1String("quit")) {
            window().close();
        } else {
            mRoad->service.send(";" + end.toLatin1() + "\r\n");
        }

        const QList<QByteArray> before = mRoad->box.commands();
        QTRY_VERIFY(mRoad->box.commandCount() > before.indexOf("A30") + 1);
        QCOMPARE(mRoad->box.commands().at(before.indexOf("A30") + 1), QByteArray("K"));
        if (end != QLatin1String("quit")) {
            QStringList logged = loggedMessages(window()).mid(logBefore.size());
            if (end == QLatin1String("watchdog"))
                QCOMPARE(logged.takeFirst(), LogTag::Serial + QStringLiteral("|Timeout - Korbo not responding"));
            QVERIFY(!logged.isEmpty());
            QCOMPARE(logged.first(), LogTag::SerialOut + QStringLiteral("|K"));
        }
        if (showsABox)
            QCOMPARE(writtenWhenTheBoxOpened, QStringLiteral("K"));
        // A close may throw away what the system still holds for the line: "K" is given its time to leave first.
        if (closesTheLink)
            QCOMPARE(portRecord->mid(portRecord->lastIndexOf("write K\r")),
                     QStringList({"write K\r", "wait", "close"}));
    }

    // The service's message stays open while the user reads it; what the service sends meanwhile is handled at
    // once, in the order it comes, and a box it brings opens when the first has closed.
    void theServiceIsHeardWhileItsMessageIsOpen_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads"); // each sent once the one before has reached the box
        QTest::addColumn<QList<QByteArray>>("toBox");
        QTest::addColumn<QStringList>("boxesAfter");
        const QList<QByteArray> off{"K"};
        QTest::newRow("the user leaves (202)") << QList<QByteArray>{";202\r\n"} << off << QStringList();
        QTest::newRow("the user is disconnected (400)")
            << QList<QByteArray>{";400\r\n"} << off << QStringList{"Remote user has been disconnected"};
        QTest::newRow("the service fails (500)")
            << QList<QByteArray>{";500\r\n"} << off << QStringList{"Server reported a serious error"};
        QTest::newRow("the connection breaks") << QList<QByteArray>{"drop"} << off << QStringList();
        QTest::newRow("a remote command past the maximum")
            << QList<QByteArray>{"A70\r\n"} << QList<QByteArray>{"A50"} << QStringList();
        QTest::newRow("a remote command, then the user leaves")
            << QList<QByteArray>{"A70\r\n", ";202\r\n"} << QList<QByteArray>{"A50", "K"} << QStringList();
    }
    void theServiceIsHeardWhileItsMessageIsOpen()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, toBox);
        QFETCH(QStringList, boxesAfter);
        window().limitA()->setChecked(true);
        window().maxA()->setText("50");
        QVERIFY(mRoad->linkRemoteUser());
        const int before = mRoad->box.commandCount();
        int open = 0;
        int mostOpen = 0;
        std::optional<QList<QByteArray>> toBoxWhileOpen;
        mRoad->fixture.test.messageBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown& box) {
            mostOpen = std::max(mostOpen, ++open);
            if (box.text.startsWith("Server message: ")) {
                for (const QByteArray& read : reads) {
                    mRoad->fixture.test.clock->advance(0.3);
                    const int count = mRoad->box.commandCount();
                    if (read == "drop")
                        mRoad->service.dropClient();
                    else
                        mRoad->service.send(read);
                    QTRY_VERIFY(mRoad->box.commandCount() > count);
                }
                toBoxWhileOpen = mRoad->box.commands().mid(before);
            }
            --open;
        };
        QVERIFY(mRoad->sendStatus(";210 message : closing soon\r\n"));
        QTRY_VERIFY(toBoxWhileOpen);
        QCOMPARE(*toBoxWhileOpen, toBox);
        QTRY_COMPARE(mRoad->fixture.test.messageBoxes->texts(),
                     QStringList{"Server message: closing soon\n"} + boxesAfter);
        QCOMPARE(mostOpen, 1);
    }
};

QTEST_MAIN(TestRemoteSession)
#include "test_remote_session.moc"
