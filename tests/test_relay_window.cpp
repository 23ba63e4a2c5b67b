#include "app/LogTags.h"
#include "fixtures/FakeBox.h"
#include "fixtures/FakeService.h"
#include "fixtures/LogReader.h"
#include "fixtures/WindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The relay as the window carries it out: remote commands reach a fake box on a real pseudo-terminal, refusals
// reach a fake service over real TLS.
class TestRelayWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeBox> mBox;
    std::unique_ptr<FakeService> mService;
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;
    FakeClock* mClock = nullptr;

    // A status line with the box's levels (the line carries each level times 2).
    static QByteArray statusLine(int levelA, int levelB)
    {
        return QByteArray("500:") + QByteArray::number(levelA * 2) + ':' + QByteArray::number(levelB * 2) +
               ":0:0:0:0:0:2.107\n";
    }

    // The box answers "S" with these levels from now on; asks it and waits for the answer to be read.
    void boxReports(int levelA, int levelB)
    {
        mBox->setStatusLine(statusLine(levelA, levelB));
        const int read = loggedMessages(*mWindow, LogTag::SerialIn).size();
        mWindow->sendRudiCommand(QStringLiteral("S"));
        QTRY_COMPARE(loggedMessages(*mWindow, LogTag::SerialIn).size(), read + 1);
    }

    // The program sets channel A's level, and the box has read it.
    void writeLevelA(int level)
    {
        const QByteArray command = "A" + QByteArray::number(level);
        mWindow->sendRudiCommand(QString::fromLatin1(command));
        QTRY_COMPARE(lastCommand(), command);
        mClock->advance(60);
    }

    void limitChannelA(const QString& maximum)
    {
        mWindow->limitA()->setChecked(true);
        mWindow->maxA()->setText(maximum);
    }

    // Relays the message and waits until the box has the given number of new command lines.
    QList<QByteArray> relay(const QString& message, int commands)
    {
        mBox->clearReceived();
        mWindow->relayRemoteCommand(message);
        [&] { QTRY_COMPARE(mBox->commandCount(), commands); }();
        return mBox->commands();
    }

    QByteArray lastCommand() const { return mBox->commands().value(mBox->commandCount() - 1); }

    int blockedReplies() const { return static_cast<int>(mService->lines().count(QByteArray(";701:command blocked"))); }

private slots:
    void init()
    {
        mBox = std::make_unique<FakeBox>();
        QVERIFY(mBox->isValid());
        mService = std::make_unique<FakeService>();
        QVERIFY(mService->isListening());
        mFixture = std::make_unique<WindowFixture>(QStringList{mBox->portName()});
        mFixture->test.platform.service.host = FakeService::hostName();
        mFixture->test.platform.service.port = mService->port();
        mFixture->test.platform.service.tls = FakeService::clientConfiguration();
        mClock = mFixture->test.clock.get();
        mWindow = &mFixture->rebuild();
        mWindow->_showLog_Action();

        // The link opens and the box's first status line opens the service connection.
        mWindow->vornikserial()->setPortName(mBox->portName());
        QVERIFY(mWindow->vornikserial()->Open());
        boxReports(30, 0);
        QTRY_VERIFY(mService->hasClient());
        mWindow->linked = true; // a remote user is in control
        mClock->advance(60);    // the line to the box is idle
    }
    void cleanup()
    {
        mFixture.reset();
        mService.reset();
        mBox.reset();
    }

    void theBoxReceivesWhatTheLimitsAllow_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("replies");
        QTest::newRow("below the maximum: unchanged") << 30 << "A40" << QByteArray("A40\r") << 0;
        QTest::newRow("past the maximum: rewritten") << 30 << "A70" << QByteArray("A50\r") << 0;
        QTest::newRow("limited channel: written without its line end") << 30 << "A40\n" << QByteArray("A40\r") << 0;
        QTest::newRow("other channel: the line end stays before the CR") << 30 << "B40\n" << QByteArray("B40\n\r") << 0;
        QTest::newRow("lower case and a blank: rewritten") << 30 << " a99" << QByteArray("A50\r") << 0;
        QTest::newRow("at the maximum: a raise is refused, the box is asked for status")
            << 50 << "A+" << QByteArray("S\r") << 1;
        QTest::newRow("another form of the letter is refused") << 30 << "A 40" << QByteArray("S\r") << 1;
        QTest::newRow("two lines: each on its own") << 30 << "A40\nA99" << QByteArray("A40\rA50\r") << 0;
        QTest::newRow("two lines: one refused") << 50 << "A+\nA40" << QByteArray("S\rA40\r") << 1;
    }
    void theBoxReceivesWhatTheLimitsAllow()
    {
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QByteArray, received);
        QFETCH(int, replies);
        limitChannelA(QStringLiteral("50"));
        writeLevelA(level);
        mBox->clearReceived();

        mWindow->relayRemoteCommand(message);
        QTRY_COMPARE(mBox->received(), received);
        QTRY_COMPARE(blockedReplies(), replies);
    }

    void aRefusalIsLoggedAndAnsweredOnTheService()
    {
        mWindow->blockProgram()->setChecked(true);
        mClock->advance(5);
        mWindow->relayRemoteCommand(QStringLiteral("M3\n"));
        QTRY_COMPARE(blockedReplies(), 1);
        QTRY_COMPARE(lastCommand(), QByteArray("S"));
        QCOMPARE(loggedMessages(*mWindow, LogTag::Status).last(),
                 QStringLiteral("Remote command blocked by preferences: M3"));
        QCOMPARE(loggedMessages(*mWindow, LogTag::ServerOut).last(), QStringLiteral(";701:command blocked"));
    }

    void theLimitsAreReadLiveFromThePreferencesPage()
    {
        writeLevelA(40);
        QCOMPARE(relay(QStringLiteral("A90"), 1).last(), QByteArray("A90"));
        mClock->advance(60);
        limitChannelA(QStringLiteral("45"));
        QCOMPARE(relay(QStringLiteral("A90"), 1).last(), QByteArray("A45"));
        mClock->advance(60);
        mWindow->maxA()->setText(QStringLiteral("42.5"));
        QCOMPARE(relay(QStringLiteral("A40"), 1).last(), QByteArray("A40"));
        QCOMPARE(relay(QStringLiteral("A90"), 1).last(), QByteArray("A42"));
    }

    // The relay stamps both times itself, also for a command that puts nothing on the line.
    void everyRemoteCommandIsStamped()
    {
        mClock->advance(100);
        mBox->clearReceived();
        mWindow->relayRemoteCommand(QString(300, QLatin1Char('Z')));
        QTRY_COMPARE(blockedReplies(), 1);
        QCOMPARE(mBox->received(), QByteArray());
        QCOMPARE(mWindow->lastRemote, mClock->timeStamp());
        QCOMPARE(mWindow->lastWrite, mClock->timeStamp());
    }

    // The ceiling follows what the program wrote; a status line can only raise it, unless the line was quiet.
    void theCeilingFollowsWhatWasWritten()
    {
        limitChannelA(QStringLiteral("50"));
        boxReports(48, 0);
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"S"}); // refused: the box may be at 50
        QTRY_COMPARE(blockedReplies(), 1);

        mClock->advance(60);
        boxReports(48, 0); // from a line quiet for long: believed, lower too
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});
        boxReports(40, 0); // soon after a raise: believed only for raising
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"S"});
        QCOMPARE(relay(QStringLiteral("A45"), 1), QList<QByteArray>{"A45"});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});

        mClock->advance(60);
        boxReports(60, 0); // a level set on the box itself
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A55"), 1), QList<QByteArray>{"A50"});
    }

    // Two answers in one read: the second is dropped unread, but its level still raises the ceiling.
    void aSecondStatusLineInOneReadStillRaisesTheCeiling()
    {
        limitChannelA(QStringLiteral("50"));
        writeLevelA(10);
        const int read = loggedMessages(*mWindow, LogTag::SerialIn).size();
        mBox->send(statusLine(10, 0) + statusLine(50, 0));
        QTRY_COMPARE(loggedMessages(*mWindow, LogTag::SerialIn).size(), read + 1);
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"S"});
    }

    // The backlog is timed on the monotonic clock, so the wall clock set forward or back changes nothing.
    void outputsOffThrowsAwayWhatIsStillQueued_data()
    {
        QTest::addColumn<double>("wallClockStep");
        QTest::newRow("wall clock as it was") << 0.0;
        QTest::newRow("wall clock set forward") << 10.0;
        QTest::newRow("wall clock set back") << -10.0;
    }
    void outputsOffThrowsAwayWhatIsStillQueued()
    {
        QFETCH(double, wallClockStep);
        // Written without a turn of the event loop: the box has read none of it when OFF is pressed.
        mBox->clearReceived();
        const QString command(1000, QLatin1Char('Z'));
        for (int i = 0; i < 8; ++i)
            mWindow->sendRudiCommand(command);
        mClock->stepWallClock(wallClockStep);
        mWindow->stopButton()->setEnabled(true);
        mWindow->stopButton()->click();
        QTRY_COMPARE(lastCommand(), QByteArray("K"));
        QVERIFY2(mBox->received().size() < 8 * 1001, "the queued output was not thrown away");
        QVERIFY(mBox->received().endsWith("\rK\r")); // a CR ends whatever command the discard cut short
        QCOMPARE(loggedMessages(*mWindow, LogTag::SerialOut).last(), QStringLiteral("K"));
        QCOMPARE(blockedReplies(), 0); // nothing for the service
    }

    void outputsOffOnAnIdleLineIsJustK()
    {
        mBox->clearReceived();
        mWindow->sendOutputsOff();
        QTRY_COMPARE(mBox->received(), QByteArray("K\r"));
    }

    // A limit made tighter while output is queued throws that output away; a "K" among it is written again.
    void aTightenedLimitThrowsQueuedOutputAway_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("withOutputsOff");
        QTest::newRow("limit ticked") << "limitA" << false;
        QTest::newRow("maximum changed") << "maxA" << false;
        QTest::newRow("program block ticked") << "blockProgram" << false;
        QTest::newRow("power block ticked, a K queued") << "blockPower" << true;
    }
    void aTightenedLimitThrowsQueuedOutputAway()
    {
        QFETCH(QString, edit);
        QFETCH(bool, withOutputsOff);
        // More output than the terminal takes at once, so that the rest waits in the port; the line is taken to
        // have carried nearly all of it by the time the remote commands come.
        mBox->clearReceived();
        for (int i = 0; i < 8; ++i)
            mWindow->sendRudiCommand(QString(1000, QLatin1Char('Z')));
        mClock->advance(8.3);
        if (withOutputsOff)
            mWindow->sendRudiCommand(QStringLiteral("K"));
        mWindow->relayRemoteCommand(QStringLiteral("A90"));
        QCOMPARE(loggedMessages(*mWindow, LogTag::SerialOut).last(), QStringLiteral("A90"));
        if (edit == QLatin1String("maxA"))
            mWindow->maxA()->setText(QStringLiteral("40"));
        else
            mWindow->findChild<QCheckBox*>(edit)->setChecked(true);

        QTRY_COMPARE(lastCommand(), QByteArray("S"));
        QVERIFY2(!mBox->commands().contains("A90"), mBox->received().right(40).constData());
        QVERIFY(mBox->received().endsWith(withOutputsOff ? "\rK\rS\r" : "\rS\r"));
    }

    void anIdleLineIsLeftAloneWhenALimitIsTightened()
    {
        mBox->clearReceived();
        limitChannelA(QStringLiteral("40"));
        QTest::qWait(50);
        QCOMPARE(mBox->received(), QByteArray());
    }

    // More than a second of output queued for the box: further remote commands are refused, without "S".
    void aBusyLineRefusesRemoteCommands()
    {
        QString message;
        for (int i = 0; i < 400; ++i)
            message += QStringLiteral("Z1234\n");
        mBox->clearReceived();
        mWindow->relayRemoteCommand(message);
        // Six bytes each with the CR: 160 fill one second; the rest are refused.
        QTRY_COMPARE(blockedReplies(), 400 - 160);
        QTRY_COMPARE(mBox->commandCount(), 160);
        QVERIFY(!mBox->commands().contains("S"));
        QCOMPARE(loggedMessages(*mWindow, LogTag::Status).last(),
                 QStringLiteral("Remote command blocked, the line to the Korbo is busy: Z1234"));

        // Outputs off is never refused for it, and a CR ends whatever command the discard cut short.
        QCOMPARE(relay(QStringLiteral("K"), 2), (QList<QByteArray>{"", "K"}));

        // Once the line has had time to empty, commands pass again.
        mClock->advance(2);
        QCOMPARE(relay(QStringLiteral("Z1"), 1), QList<QByteArray>{"Z1"});
    }

    void aCommandLongerThan256CharactersIsRefused()
    {
        mBox->clearReceived();
        mWindow->relayRemoteCommand(QString(256, QLatin1Char('Z')) + QLatin1Char('\n'));
        QTRY_COMPARE(blockedReplies(), 1);
        QCOMPARE(mBox->received(), QByteArray());
        QCOMPARE(relay(QString(256, QLatin1Char('Z')), 1).last(), QByteArray(256, 'Z'));
    }
};

QTEST_MAIN(TestRelayWindow)
#include "test_relay_window.moc"
