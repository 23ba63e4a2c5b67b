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
        mClock->advance(60); // the line to the box is idle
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
        QTest::newRow("rewritten: the line end is dropped") << 30 << "A70\n" << QByteArray("A50\r") << 0;
        QTest::newRow("unchanged: the line end stays before the CR") << 30 << "A40\n" << QByteArray("A40\n\r") << 0;
        QTest::newRow("lower case and a blank: rewritten") << 30 << " a99" << QByteArray("A50\r") << 0;
        QTest::newRow("at the maximum: a raise is refused, the box is asked for status")
            << 50 << "A+" << QByteArray("S\r") << 1;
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
        boxReports(level, 0);
        mBox->setStatusLine({});
        mBox->clearReceived();

        mWindow->relayRemoteCommand(message);
        QTRY_COMPARE(mBox->received(), received);
        QTRY_COMPARE(blockedReplies(), replies);
    }

    // levelA is a plain field: a level assigned to it counts like one the box reported.
    void anAssignedLevelIsTakenAsTheBoxsReading_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("30: a request for 40 passes") << 30 << "A40" << QByteArray("A40\r");
        QTest::newRow("30: a request for 70 is rewritten") << 30 << "A70" << QByteArray("A50\r");
        QTest::newRow("50: a request for 50 is no raise") << 50 << "A50" << QByteArray("A50\r");
        QTest::newRow("60: a request for 55 is no raise") << 60 << "A55" << QByteArray("A55\r");
        QTest::newRow("60: a request for 65 is refused") << 60 << "A65" << QByteArray("S\r");
    }
    void anAssignedLevelIsTakenAsTheBoxsReading()
    {
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QByteArray, received);
        limitChannelA(QStringLiteral("50"));
        boxReports(0, 0);
        mBox->setStatusLine({});
        mBox->clearReceived();

        mWindow->levelA = level;
        mWindow->relayRemoteCommand(message);
        QTRY_COMPARE(mBox->received(), received);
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

        // The time stamps are set although only "S" reached the box.
        const qint64 now = mClock->timeStamp();
        QCOMPARE(mWindow->lastRemote, now);
        QCOMPARE(mWindow->lastWrite, now);
    }

    void theLimitsAreReadLiveFromThePreferencesPage()
    {
        boxReports(40, 0);
        QCOMPARE(relay(QStringLiteral("A90"), 1).last(), QByteArray("A90"));
        boxReports(40, 0);
        limitChannelA(QStringLiteral("45"));
        QCOMPARE(relay(QStringLiteral("A90"), 1).last(), QByteArray("A45"));
        boxReports(40, 0);
        mWindow->maxA()->setText(QStringLiteral("42.5"));
        QCOMPARE(relay(QStringLiteral("A90"), 1).last(), QByteArray("A42.5"));
    }

    void everyRemoteCommandIsStamped()
    {
        mClock->advance(100);
        const qint64 before = mWindow->lastWrite;
        mWindow->relayRemoteCommand(QString());
        QTRY_COMPARE(mBox->received().right(1), QByteArray("\r"));
        QCOMPARE(mWindow->lastRemote, mClock->timeStamp());
        QCOMPARE(mWindow->lastWrite, mClock->timeStamp());
        QVERIFY(mWindow->lastWrite > before);
    }

    // Between status lines the relay judges against the levels its own commands leave the box at.
    void theLevelsFollowTheCommandsBetweenStatusLines()
    {
        limitChannelA(QStringLiteral("50"));
        boxReports(48, 0);
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"S"}); // refused: the box will be at 50
        QTRY_COMPARE(blockedReplies(), 1);

        // A status line sets them from the box's own reading.
        boxReports(40, 0);
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"});

        // After outputs off, a request below the old level is a raise from 0.
        boxReports(60, 0);
        mWindow->stopButton()->setEnabled(true);
        mWindow->stopButton()->click();
        QTRY_COMPARE(lastCommand(), QByteArray("K"));
        QCOMPARE(relay(QStringLiteral("A55"), 1), QList<QByteArray>{"A50"});
    }

    // A status line answers the request before the commands written after it: they still count.
    void aStatusLineIsBroughtForwardByLaterCommands()
    {
        limitChannelA(QStringLiteral("50"));
        boxReports(48, 0);
        mBox->setStatusLine(statusLine(48, 0));
        mBox->clearReceived();
        const int read = loggedMessages(*mWindow, LogTag::SerialIn).size();
        mWindow->sendRudiCommand(QStringLiteral("S"));
        mWindow->relayRemoteCommand(QStringLiteral("A+\nA+"));
        QTRY_COMPARE(loggedMessages(*mWindow, LogTag::SerialIn).size(), read + 1); // says 48
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"S"});
    }

    // Two answers in one read: the second is dropped unread, but it answered a request all the same, so the
    // next status line is not taken for its answer.
    void aSecondStatusLineInOneReadStillAnswersARequest()
    {
        limitChannelA(QStringLiteral("50"));
        boxReports(48, 0);
        mBox->setStatusLine({});
        mWindow->sendRudiCommand(QStringLiteral("S"));
        mWindow->sendRudiCommand(QStringLiteral("S"));
        const int read = loggedMessages(*mWindow, LogTag::SerialIn).size();
        mBox->send(statusLine(48, 0) + statusLine(48, 0));
        QTRY_COMPARE(loggedMessages(*mWindow, LogTag::SerialIn).size(), read + 1);

        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"}); // the box goes to 49
        boxReports(49, 0);
        mBox->setStatusLine({});
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"A+"}); // from 49 to 50: allowed
        QCOMPARE(relay(QStringLiteral("A+"), 1), QList<QByteArray>{"S"});
    }

    void outputsOffThrowsAwayWhatIsStillQueued()
    {
        // Written without a turn of the event loop: the box has read none of it when OFF is pressed.
        mBox->clearReceived();
        const QString command(1000, QLatin1Char('Z'));
        for (int i = 0; i < 8; ++i)
            mWindow->sendRudiCommand(command);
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

    // More than a second of output queued for the box: further remote commands are refused, without "S".
    void aBusyLineRefusesRemoteCommands()
    {
        QString message;
        for (int i = 0; i < 400; ++i)
            message += QStringLiteral("Z1234\n");
        mBox->clearReceived();
        mWindow->relayRemoteCommand(message);
        // Six bytes each: 160 fill one second, one more goes; the rest are refused.
        QTRY_COMPARE(blockedReplies(), 400 - 161);
        QTRY_COMPARE(mBox->commandCount(), 161);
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
        mWindow->relayRemoteCommand(QString(257, QLatin1Char('Z')));
        QTRY_COMPARE(blockedReplies(), 1);
        QCOMPARE(mBox->received(), QByteArray());
        QCOMPARE(relay(QString(256, QLatin1Char('Z')), 1).last(), QByteArray(256, 'Z'));
    }
};

QTEST_MAIN(TestRelayWindow)
#include "test_relay_window.moc"
