#include "app/LogTags.h"
#include "fixtures/PortLink.h"
#include "fixtures/ServiceRoad.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The 5 s tick, fired by hand with the clock moved by hand, against a fake box and a fake service.
class TestPingTick : public QObject
{
    Q_OBJECT

private:
    static constexpr const char* WatchdogText =
        "No response from the Korbo. Please check the connection then click Retry, or click Cancel to disconnect";
    static constexpr const char* TimeoutText =
        "Outputs turned off. No commands were received by the end of the timeout period";

    std::unique_ptr<ServiceRoad> mRoad;
    VornikBridge* mWindow = nullptr;
    ScriptedMessageBoxes* mBoxes = nullptr;
    FakeClock* mClock = nullptr;

    bool tick() { return manual(mWindow->ping())->fire(); }
    int commandsSent() { return static_cast<int>(mRoad->logged(LogTag::SerialOut).size()); }
    QStringList keepAlives()
    {
        return mRoad->logged(LogTag::ServerOut).filter(QRegularExpression(QStringLiteral("^;ping=")));
    }
    // Waits until the box has read every command the window sent it.
    bool everyCommandDelivered()
    {
        return QTest::qWaitFor([&] { return mRoad->box.commandCount() == commandsSent(); });
    }
    // Waits until the box's answer to every status request has been read.
    bool everyRequestAnswered()
    {
        return QTest::qWaitFor([&] {
            return mRoad->logged(LogTag::SerialIn).size() ==
                   mRoad->logged(LogTag::SerialOut).count(QStringLiteral("S"));
        });
    }
    void switchTimeoutOn(const QString& minutes)
    {
        mWindow->slaveTimeout()->setChecked(true);
        mWindow->timeoutMinutes()->setText(minutes);
    }

private slots:
    void init()
    {
        mRoad = std::make_unique<ServiceRoad>();
        QVERIFY(mRoad->isValid());
        mWindow = &mRoad->window();
        mBoxes = mRoad->fixture.test.messageBoxes.get();
        mClock = mRoad->fixture.test.clock.get();
    }
    void cleanup() { mRoad.reset(); }

    void everySixthTickBlinksAndKeepsTheConnectionAlive()
    {
        QVERIFY(mRoad->showKey());
        QCOMPARE(mWindow->pcount, 1);
        for (int count = 1; count <= 5; ++count) {
            QVERIFY(tick());
            QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
            QVERIFY(!mWindow->fadetimer()->running());
        }
        QVERIFY(tick());
        QCOMPARE(mRoad->dot(), QStringLiteral("grey"));
        QCOMPARE(mWindow->fadetimer()->mode(), TimerMode::Single);
        QVERIFY(manual(mWindow->fadetimer())->fire());
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
        QTRY_COMPARE(mRoad->service.lines().last(), QByteArray(";ping=ABCDEFGHIJKLMNOPQ"));
        QCOMPARE(keepAlives(), QStringList({";ping=ABCDEFGHIJKLMNOPQ"}));
        QVERIFY(!mWindow->fadetimer()->running());

        // The seventh tick starts the next cycle.
        QCOMPARE(mWindow->pcount, 7);
        QVERIFY(tick());
        QCOMPARE(mWindow->pcount, 2);
        QCOMPARE(mRoad->dot(), QStringLiteral("amber"));
        QCOMPARE(commandsSent(), 1); // Connect's "S" only: no polling with nobody linked
        QVERIFY(mBoxes->shown.isEmpty());
    }

    void withoutAKeyTheKeepAliveCarriesNone()
    {
        QVERIFY(mRoad->bringUpService());
        mWindow->pcount = 6;
        QVERIFY(tick());
        QVERIFY(manual(mWindow->fadetimer())->fire());
        QTRY_COMPARE(mRoad->service.lines().last(), QByteArray(";ping="));
    }

    void pollingFollowsTheMonitorOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("polls");
        QTest::newRow("every 5 secs polls on every tick") << 1 << 6;
        QTest::newRow("every 10 secs polls on every other tick") << 2 << 3;
        QTest::newRow("off never polls") << 0 << 0;
    }
    void pollingFollowsTheMonitorOption()
    {
        QFETCH(int, option);
        QFETCH(int, polls);
        QVERIFY(mRoad->linkRemoteUser());
        // Read from the page at each tick, before any Save.
        mWindow->monitor10(option)->setChecked(true);
        const int before = commandsSent();
        for (int count = 0; count < 6; ++count)
            QVERIFY(tick());
        QCOMPARE(commandsSent() - before, polls);
        QCOMPARE(mRoad->dot(), QStringLiteral("green"));
        QVERIFY(!mWindow->fadetimer()->running());
        QVERIFY(keepAlives().isEmpty());
    }

    // With no service connection the tick skips its connection part but keeps running and keeps guarding.
    void theTickGuardsTheBoxWithoutAServiceConnection()
    {
        mRoad->box.setStatusLine({}); // the box never answers
        QVERIFY(mRoad->pressConnect());
        mWindow->monitor10(1)->setChecked(true);
        mBoxes->answerNext(MsgBoxAnswer::Retry);
        QVERIFY(tick());
        QCOMPARE(mBoxes->texts(), QStringList({WatchdogText}));
        QCOMPARE(mBoxes->shown.last().style, MsgBoxStyle::WarningRetryCancel);
        QCOMPARE(mRoad->logged(LogTag::Serial).last(), QStringLiteral("Timeout - Korbo not responding"));
        QCOMPARE(mWindow->pcount, 1);
        QVERIFY(mWindow->ping()->running());
        QTRY_COMPARE(mRoad->box.commands(), QList<QByteArray>({"S", "S"}));

        // Every tick asks again until the box answers.
        mBoxes->answerNext(MsgBoxAnswer::Retry);
        QVERIFY(tick());
        QCOMPARE(mBoxes->shown.size(), 2);
        QCOMPARE(mWindow->pcount, 1);
        QVERIFY(mWindow->ping()->running());
    }

    void theTimeOutStillActsAfterTheServiceIsLost()
    {
        QVERIFY(mRoad->linkRemoteUser());
        switchTimeoutOn(QStringLiteral("1"));
        mWindow->lastRemote = mClock->timeStamp();
        QVERIFY(mRoad->sendStatus(";500\r\n"));
        QTRY_COMPARE(mBoxes->texts(), QStringList({"Server reported a serious error"}));
        QVERIFY(mWindow->ping()->running());
        QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("K")); // the session's end switched them off

        mClock->advance(61);
        const int before = mRoad->box.commandCount();
        QVERIFY(tick());
        QCOMPARE(mBoxes->texts().last(), QString::fromLatin1(TimeoutText));
        QTRY_COMPARE(mRoad->box.commandCount(), before + 1);
        QCOMPARE(mRoad->box.commands().last(), QByteArray("K"));
        QVERIFY(mWindow->ping()->running());
    }

    void theTimeOutTurnsTheOutputsOffOnce()
    {
        QVERIFY(mRoad->linkRemoteUser());
        mWindow->monitor10(0)->setChecked(true); // no polling, so the watchdog stays quiet across the long wait
        switchTimeoutOn(QStringLiteral("0.5"));
        mWindow->lastRemote = mClock->timeStamp();
        mClock->advance(29.75); // exactly 30 s after the whole second of the last remote command
        QVERIFY(tick());
        QVERIFY(mBoxes->shown.isEmpty());

        mClock->advance(0.01);
        bool tickRanWhileOpen = false;
        mBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown&) {
            tickRanWhileOpen = mWindow->ping()->running();
            mClock->advance(100); // the user takes a while
        };
        QVERIFY(tick());
        QVERIFY(tickRanWhileOpen);
        QCOMPARE(mBoxes->texts(), QStringList({TimeoutText}));
        QCOMPARE(mBoxes->shown.last().style, MsgBoxStyle::Plain);
        QCOMPARE(mRoad->logged(LogTag::Status).last(), QStringLiteral("Timeout - no remote commands received"));
        QCOMPARE(mRoad->logged(LogTag::SerialOut).last(), QStringLiteral("K"));
        QCOMPARE(mWindow->lastRemote, 0);
        QCOMPARE(mWindow->lastWrite, mClock->timeStamp());
        QCOMPARE(mWindow->lastRead, mClock->timeStamp());
        QVERIFY(mWindow->ping()->running());
        QVERIFY(mWindow->linked); // the remote user stays linked

        mClock->advance(600);
        mBoxes->whileOpen = nullptr;
        QVERIFY(tick());
        QCOMPARE(mBoxes->shown.size(), 1);
    }

    // The local user is away while the time-out's box is open: a remote user who sends a level and falls silent
    // again is timed out again, without a second box, and polling goes on.
    void theTimeOutWatchesWhileItsBoxIsOpen()
    {
        QVERIFY(mRoad->linkRemoteUser());
        mWindow->monitor10(1)->setChecked(true);
        switchTimeoutOn(QStringLiteral("1"));
        mWindow->lastRemote = mClock->timeStamp();
        mClock->advance(61);
        int outputsOff = 0;
        mBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown&) {
            QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("K"));
            mRoad->service.send("A40");
            QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("A40"));
            mClock->advance(30);
            QVERIFY(tick());
            QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("S")); // polled
            mClock->advance(31);
            QVERIFY(tick());
            QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("K"));
            outputsOff = static_cast<int>(mRoad->box.commands().count(QByteArray("K")));
        };
        QVERIFY(tick());
        QCOMPARE(mBoxes->texts(), QStringList({TimeoutText}));
        QCOMPARE(mRoad->logged(LogTag::Status).count(QStringLiteral("Timeout - no remote commands received")), 2);
        QVERIFY(outputsOff >= 2);
        QCOMPARE(mWindow->lastRemote, 0);
        QVERIFY(mWindow->ping()->running());
    }

    // Durations run on the monotonic clock: the wall clock set forward or back neither brings the time-out on
    // nor puts it off.
    void theTimeOutIgnoresAStepOfTheWallClock_data()
    {
        QTest::addColumn<double>("wallClockStep");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("set back, the minute over") << -3600.0 << 61.0 << true;
        QTest::newRow("set forward, the minute not over") << 3600.0 << 30.0 << false;
    }
    void theTimeOutIgnoresAStepOfTheWallClock()
    {
        QFETCH(double, wallClockStep);
        QFETCH(double, seconds);
        QFETCH(bool, timesOut);
        QVERIFY(mRoad->linkRemoteUser());
        switchTimeoutOn(QStringLiteral("1"));
        mWindow->lastRemote = mClock->timeStamp();
        mClock->stepWallClock(wallClockStep);
        mClock->advance(seconds);
        mWindow->lastRead = mClock->timeStamp(); // the box has answered lately
        QVERIFY(tick());
        QCOMPARE(mBoxes->texts(), timesOut ? QStringList({TimeoutText}) : QStringList());
    }

    void theTimeOutIsNotArmedWithoutItsSettings_data()
    {
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("switched off") << false << "1";
        QTest::newRow("empty") << true << "";
        QTest::newRow("zero") << true << "0";
        QTest::newRow("negative") << true << "-5";
        QTest::newRow("not a number") << true << "soon";
    }
    void theTimeOutIsNotArmedWithoutItsSettings()
    {
        QFETCH(bool, switchedOn);
        QFETCH(QString, minutes);
        QVERIFY(mRoad->linkRemoteUser());
        mWindow->slaveTimeout()->setChecked(switchedOn);
        mWindow->timeoutMinutes()->setText(minutes);
        mWindow->lastRemote = mClock->timeStamp();
        mClock->advance(3600);
        mWindow->lastRead = mClock->timeStamp(); // the box has answered lately
        QVERIFY(tick());
        QVERIFY(mBoxes->shown.isEmpty());
        QVERIFY(mWindow->lastRemote != 0);
    }

    void aBoxThatStopsAnsweringIsNoticed()
    {
        QVERIFY(mRoad->showKey());
        mRoad->box.setStatusLine({});
        mClock->advance(21);
        mWindow->sendRudiCommand(QStringLiteral("S"));
        mClock->advance(5); // a tick's time to answer
        // While the box is open the tick goes on, but shows no second box.
        mBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown&) {
            mClock->advance(30);
            QVERIFY(tick());
        };
        mBoxes->answerNext(MsgBoxAnswer::Retry);
        const int before = commandsSent();
        QVERIFY(tick());
        mBoxes->whileOpen = nullptr;
        QCOMPARE(mBoxes->texts(), QStringList({WatchdogText}));
        QVERIFY(mWindow->ping()->running());
        QCOMPARE(commandsSent(), before + 1);

        // Cancel disconnects.
        mBoxes->answerNext(MsgBoxAnswer::Cancel);
        QVERIFY(tick());
        QCOMPARE(mBoxes->shown.size(), 2);
        QVERIFY(!mWindow->ping()->running());
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
        QTRY_COMPARE(mRoad->service.lines().last(), QByteArray(";quit"));
        QVERIFY(!mWindow->vornikserial()->isOpen());
    }

    // Level commands get no answer, so with monitor "Off" a remote user's levels alone would look like a box that
    // has gone quiet: the watchdog asks the box itself, and reports it only when that question goes unanswered.
    void remoteLevelsWithoutPollingRaiseNoFalseAlarm_data()
    {
        QTest::addColumn<bool>("boxAnswers");
        QTest::addColumn<int>("reportedAtStep"); // 0: never
        QTest::newRow("a live box is asked and answers") << true << 0;
        QTest::newRow("a dead box is reported a tick after it was asked") << false << 6;
    }
    void remoteLevelsWithoutPollingRaiseNoFalseAlarm()
    {
        QFETCH(bool, boxAnswers);
        QFETCH(int, reportedAtStep);
        QVERIFY(mRoad->linkRemoteUser());
        mWindow->monitor10(0)->setChecked(true);
        QVERIFY(everyRequestAnswered());
        if (!boxAnswers)
            mRoad->box.setStatusLine({});
        mBoxes->answerNext(MsgBoxAnswer::Retry);

        int reportedAt = 0;
        for (int step = 1; step <= 10 && reportedAt == 0; ++step) {
            mClock->advance(5);
            const int sent = commandsSent();
            mRoad->service.send("A10");
            QTRY_COMPARE(commandsSent(), sent + 1);
            QVERIFY(everyCommandDelivered());
            QVERIFY(tick());
            QVERIFY(everyCommandDelivered());
            if (boxAnswers)
                QVERIFY(everyRequestAnswered());
            if (!mBoxes->shown.isEmpty())
                reportedAt = step;
        }
        QCOMPARE(reportedAt, reportedAtStep);
        QCOMPARE(mBoxes->texts(), reportedAtStep ? QStringList({WatchdogText}) : QStringList());
        QVERIFY(mRoad->box.commands().count("S") > 2); // Connect's, the join's, and the watchdog's
    }

    // A time-out while the watchdog's box is open switches the outputs off at once and is told once that box has
    // closed, whatever its answer.
    void aTimeOutUnderTheWatchdogsBoxIsToldWhenItCloses_data()
    {
        QTest::addColumn<MsgBoxAnswer>("answer");
        QTest::newRow("Retry") << MsgBoxAnswer::Retry;
        QTest::newRow("Cancel") << MsgBoxAnswer::Cancel;
    }
    void aTimeOutUnderTheWatchdogsBoxIsToldWhenItCloses()
    {
        QFETCH(MsgBoxAnswer, answer);
        QVERIFY(mRoad->linkRemoteUser());
        switchTimeoutOn(QStringLiteral("1"));
        mWindow->lastRemote = mClock->timeStamp();
        mWindow->itsAlive = false; // the watchdog reports at the next tick
        bool toldWhileOpen = false;
        mBoxes->whileOpen = [&](const ScriptedMessageBoxes::Shown& shown) {
            if (shown.text != QLatin1String(WatchdogText))
                return;
            mClock->advance(61);
            QVERIFY(tick());
            QTRY_COMPARE(mRoad->box.commands().last(), QByteArray("K"));
            toldWhileOpen = mBoxes->shown.size() > 1;
        };
        mBoxes->answerNext(answer);
        QVERIFY(tick());
        QVERIFY(!toldWhileOpen);
        QCOMPARE(mBoxes->texts(), QStringList({WatchdogText, TimeoutText}));
        QCOMPARE(mBoxes->shown.last().style, MsgBoxStyle::Plain);

        mBoxes->whileOpen = nullptr;
        mClock->advance(5);
        tick();
        QCOMPARE(mBoxes->texts().count(TimeoutText), 1);
    }

    // The cable is pulled and plugged back in under the same name while connected: Retry opens the link again,
    // and the box's next status line arrives.
    void retryReopensALinkWhoseBoxWentAway()
    {
        PortLink link;
        QVERIFY(link.pointTo(mRoad->box));
        mRoad->fixture.test.ports->names = {link.name()};
        mWindow = &mRoad->rebuild();
        QVERIFY(mRoad->showKey());
        mRoad->box.vanish();
        QTRY_COMPARE(mRoad->logged(LogTag::Serial).size(), 1);
        QCOMPARE(mWindow->lastRead, 0);

        FakeBox pluggedBack;
        pluggedBack.setStatusLine("500:40:30:0:0:0:0:0:2.107\n");
        QVERIFY(link.pointTo(pluggedBack));
        mBoxes->answerNext(MsgBoxAnswer::Retry);
        QVERIFY(tick());
        QCOMPARE(mBoxes->texts(), QStringList({WatchdogText}));
        QTRY_COMPARE(pluggedBack.commands(), QList<QByteArray>({"S"}));
        QTRY_COMPARE(mRoad->logged(LogTag::SerialIn).last(), QStringLiteral("500:40:30:0:0:0:0:0:2.107"));
        QCOMPARE(mWindow->lastRead, mClock->timeStamp());
        QVERIFY(mWindow->serverconnected);

        // The box answers again, so the next tick asks nothing.
        QVERIFY(tick());
        QCOMPARE(mBoxes->shown.size(), 1);
    }

    // A device under the box's name that has not answered since Retry opened it gets no remote command: it may
    // not be the box the limits were set for, and the ceilings of the old link tell nothing of it.
    void aReopenedLinkTakesNoRemoteCommandBeforeItsBoxAnswers()
    {
        PortLink link;
        QVERIFY(link.pointTo(mRoad->box));
        mRoad->fixture.test.ports->names = {link.name()};
        mWindow = &mRoad->rebuild();
        QVERIFY(mRoad->showKey());
        mWindow->linked = true;
        mRoad->box.vanish();
        QTRY_COMPARE(mRoad->logged(LogTag::Serial).size(), 1);

        FakeBox silent;
        QVERIFY(link.pointTo(silent));
        mBoxes->answerNext(MsgBoxAnswer::Retry);
        QVERIFY(tick());
        QTRY_VERIFY(silent.commands().contains("S"));
        mWindow->relayRemoteCommand(QStringLiteral("A33"));
        QTRY_VERIFY(mRoad->service.lines().contains(";701:command blocked"));
        QVERIFY(!silent.commands().contains("A33"));
    }

    // A blink overtaken by the end of the connection, or by a remote user who joins, leaves the dot as they
    // set it and sends no keep-alive.
    void aBlinkOvertakenByEventsLeavesTheDotAlone_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("dot");
        QTest::newRow("the service fails") << QByteArray(";500\r\n") << "red";
        QTest::newRow("a remote user joins") << QByteArray(";201\r\n") << "green";
    }
    void aBlinkOvertakenByEventsLeavesTheDotAlone()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, dot);
        QVERIFY(mRoad->showKey());
        mWindow->pcount = 6;
        QVERIFY(tick());
        QCOMPARE(mRoad->dot(), QStringLiteral("grey"));
        QVERIFY(mRoad->sendStatus(status));
        QVERIFY(manual(mWindow->fadetimer())->fire());
        QCOMPARE(mRoad->dot(), dot);
        QVERIFY(keepAlives().isEmpty());
    }

    void aResetStopsTheTick()
    {
        QVERIFY(mRoad->showKey());
        mWindow->resetState();
        QVERIFY(!tick());
    }
};

QTEST_MAIN(TestPingTick)
#include "test_ping_tick.moc"
