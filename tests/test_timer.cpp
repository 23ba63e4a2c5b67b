#include "fixtures/FakePlatform.h"
#include "platform/QtTimer.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The timer rules, once with the timer the test fires by hand and once with the real one. The real one is never
// judged by the clock: "nothing happens" means nothing happened while an unrelated timer ticked many times over.
class TestTimer : public QObject
{
    Q_OBJECT

private slots:
    void manualFireFollowsModeAndEnabled_data();
    void manualFireFollowsModeAndEnabled();
    void manualEnablingResumesInTheSameMode_data();
    void manualEnablingResumesInTheSameMode();
    void manualRunningModeSetAgainStartsNewCountdown();

    void realSingleShotFiresOnceThenIsOff();
    void realRepeatingFiresAgainAndAgain();
    void realRepeatingFiresWhileItsHandlerWaitsInAModalLoop();
    void realEnabledStopsAndResumesInTheSameMode_data();
    void realEnabledStopsAndResumesInTheSameMode();
    void realRunningModeSetAgainStartsNewCountdown();
    void realCountdownEndedBeforeTheTimerWasSetAgainFiresNothing();
    void realModeOffNeverFires_data();
    void realModeOffNeverFires();

private:
    // Lets the event loop run until a 10 ms reference timer has ticked count times.
    void letTicksPass(int count);
};

void TestTimer::letTicksPass(int count)
{
    QTimer ticker;
    int ticked = 0;
    connect(&ticker, &QTimer::timeout, this, [&ticked] { ++ticked; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticked >= count, 20000);
}

void TestTimer::manualFireFollowsModeAndEnabled_data()
{
    QTest::addColumn<TimerMode>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("firesFirst");
    QTest::addColumn<TimerMode>("modeAfter");
    QTest::addColumn<bool>("firesAgain");

    QTest::newRow("single shot fires once, then is off")
        << TimerMode::Single << true << true << TimerMode::Off << false;
    QTest::newRow("repeating fires again and again")
        << TimerMode::Multiple << true << true << TimerMode::Multiple << true;
    QTest::newRow("off never fires") << TimerMode::Off << true << false << TimerMode::Off << false;
    QTest::newRow("disabled single shot waits in its mode")
        << TimerMode::Single << false << false << TimerMode::Single << false;
    QTest::newRow("disabled repeating waits in its mode")
        << TimerMode::Multiple << false << false << TimerMode::Multiple << false;
}

void TestTimer::manualFireFollowsModeAndEnabled()
{
    QFETCH(TimerMode, mode);
    QFETCH(bool, enabled);
    QFETCH(bool, firesFirst);
    QFETCH(TimerMode, modeAfter);
    QFETCH(bool, firesAgain);
    ManualTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setPeriod(200);
    timer.setEnabled(enabled);
    timer.setMode(mode);

    QCOMPARE(timer.fire(), firesFirst);
    QCOMPARE(timer.mode(), modeAfter);
    QCOMPARE(timer.fire(), firesAgain);
    QCOMPARE(action.count(), int(firesFirst) + int(firesAgain));
    QCOMPARE(timer.enabled(), enabled);
}

void TestTimer::manualEnablingResumesInTheSameMode_data()
{
    QTest::addColumn<TimerMode>("mode");
    QTest::addColumn<TimerMode>("modeAfterFiring");

    QTest::newRow("single shot") << TimerMode::Single << TimerMode::Off;
    QTest::newRow("repeating") << TimerMode::Multiple << TimerMode::Multiple;
}

void TestTimer::manualEnablingResumesInTheSameMode()
{
    QFETCH(TimerMode, mode);
    QFETCH(TimerMode, modeAfterFiring);
    ManualTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setMode(mode);

    timer.setEnabled(false);
    QVERIFY(!timer.running());
    QVERIFY(!timer.fire());
    QCOMPARE(timer.mode(), mode);

    timer.setEnabled(true);
    QVERIFY(timer.running());
    QVERIFY(timer.fire());
    QCOMPARE(action.count(), 1);
    QCOMPARE(timer.mode(), modeAfterFiring);
}

void TestTimer::manualRunningModeSetAgainStartsNewCountdown()
{
    ManualTimer timer;
    timer.setPeriod(5000);
    QCOMPARE(timer.scheduledCount(), 0); // off: no countdown

    timer.setMode(TimerMode::Single);
    QCOMPARE(timer.scheduledCount(), 1);
    timer.setMode(TimerMode::Single);
    QCOMPARE(timer.scheduledCount(), 2);
    timer.setMode(TimerMode::Multiple);
    QCOMPARE(timer.scheduledCount(), 3);

    // Disabled, a mode is remembered but nothing counts down until the timer is enabled again.
    timer.setEnabled(false);
    timer.setMode(TimerMode::Single);
    QCOMPARE(timer.scheduledCount(), 3);
    timer.setEnabled(true);
    QCOMPARE(timer.scheduledCount(), 4);
    QVERIFY(timer.fire());
    QCOMPARE(timer.mode(), TimerMode::Off);
}

void TestTimer::realSingleShotFiresOnceThenIsOff()
{
    QtTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setPeriod(20);
    timer.setMode(TimerMode::Single);

    QTRY_COMPARE(action.count(), 1);
    QCOMPARE(timer.mode(), TimerMode::Off);
    QVERIFY(!timer.running());
    letTicksPass(10);
    QCOMPARE(action.count(), 1);
}

void TestTimer::realRepeatingFiresAgainAndAgain()
{
    QtTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setPeriod(20);
    timer.setMode(TimerMode::Multiple);

    QTRY_VERIFY(action.count() >= 3);
    QCOMPARE(timer.mode(), TimerMode::Multiple);
    QVERIFY(timer.running());
}

// A handler that shows a modal box waits in a nested event loop; the timer goes on firing meanwhile.
void TestTimer::realRepeatingFiresWhileItsHandlerWaitsInAModalLoop()
{
    QtTimer timer;
    int depth = 0;
    int nested = 0;
    bool waited = false;
    connect(&timer, &Timer::Action, this, [&] {
        if (depth > 0) {
            ++nested;
            return;
        }
        if (waited)
            return;
        waited = true;
        ++depth;
        QEventLoop modal;
        QTimer::singleShot(2000, &modal, &QEventLoop::quit);
        QTimer done;
        connect(&done, &QTimer::timeout, &modal, [&] {
            if (nested >= 3)
                modal.quit();
        });
        done.start(5);
        modal.exec();
        --depth;
    });
    timer.setPeriod(20);
    timer.setMode(TimerMode::Multiple);

    QTRY_VERIFY(waited && depth == 0);
    QVERIFY(nested >= 3);
}

void TestTimer::realEnabledStopsAndResumesInTheSameMode_data()
{
    QTest::addColumn<TimerMode>("mode");

    QTest::newRow("single shot") << TimerMode::Single;
    QTest::newRow("repeating") << TimerMode::Multiple;
}

void TestTimer::realEnabledStopsAndResumesInTheSameMode()
{
    QFETCH(TimerMode, mode);
    QtTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setPeriod(20);
    timer.setMode(mode);
    timer.setEnabled(false);

    letTicksPass(10);
    QCOMPARE(action.count(), 0);
    QCOMPARE(timer.mode(), mode);

    timer.setEnabled(true);
    if (mode == TimerMode::Single) {
        QTRY_COMPARE(action.count(), 1);
        letTicksPass(10);
        QCOMPARE(action.count(), 1);
        QCOMPARE(timer.mode(), TimerMode::Off);
        return;
    }
    QTRY_VERIFY(action.count() >= 3);

    // Stopped in the middle of a run, it stays silent, and comes back repeating.
    timer.setEnabled(false);
    const int stoppedAt = static_cast<int>(action.count());
    letTicksPass(10);
    QCOMPARE(action.count(), stoppedAt);
    timer.setEnabled(true);
    QTRY_VERIFY(action.count() >= stoppedAt + 3);
    QCOMPARE(timer.mode(), TimerMode::Multiple);
}

void TestTimer::realRunningModeSetAgainStartsNewCountdown()
{
    QtTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setPeriod(400);
    timer.setMode(TimerMode::Single);

    // Set again at every tick of a 20 ms timer, a 400 ms single shot never gets to the end of its countdown,
    // however long that goes on (here: 30 ticks, more than the period).
    QTimer restarter;
    int restarts = 0;
    connect(&restarter, &QTimer::timeout, this, [&] {
        timer.setMode(TimerMode::Single);
        ++restarts;
    });
    restarter.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(restarts >= 30, 20000);
    restarter.stop();
    QCOMPARE(action.count(), 0);

    // Left alone, it fires.
    QTRY_COMPARE(action.count(), 1);
    QCOMPARE(timer.mode(), TimerMode::Off);
}

// The end of a countdown reaches the timer through the event queue. A handler may set the timer again while that
// end still waits there (Retry in a message box, just as the next tick was due): the countdown it ended is over.
void TestTimer::realCountdownEndedBeforeTheTimerWasSetAgainFiresNothing()
{
    // Sets the timer again, to a period far off, just before the first queued call reaches it.
    struct SetAgainFirst : QObject
    {
        Timer* timer = nullptr;
        bool done = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MetaCall && !done) {
                done = true;
                timer->setPeriod(60000);
            }
            return false;
        }
    };
    QtTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    SetAgainFirst setAgain;
    setAgain.timer = &timer;
    timer.installEventFilter(&setAgain);
    timer.setPeriod(20);
    timer.setMode(TimerMode::Multiple);

    QTRY_VERIFY(setAgain.done);
    letTicksPass(10);
    QCOMPARE(action.count(), 0);
    QVERIFY(timer.running());
}

void TestTimer::realModeOffNeverFires_data()
{
    QTest::addColumn<TimerMode>("modeBefore");
    QTest::addColumn<bool>("toggleEnabled");

    QTest::newRow("never switched on") << TimerMode::Off << false;
    QTest::newRow("off, enabled switched off and on") << TimerMode::Off << true;
    QTest::newRow("single shot switched off before it fires") << TimerMode::Single << false;
    QTest::newRow("repeating switched off after firing") << TimerMode::Multiple << false;
}

void TestTimer::realModeOffNeverFires()
{
    QFETCH(TimerMode, modeBefore);
    QFETCH(bool, toggleEnabled);
    QtTimer timer;
    QSignalSpy action(&timer, &Timer::Action);
    timer.setPeriod(20);
    timer.setMode(modeBefore);
    if (modeBefore == TimerMode::Multiple)
        QTRY_VERIFY(action.count() >= 2);

    timer.setMode(TimerMode::Off);
    if (toggleEnabled) {
        timer.setEnabled(false);
        timer.setEnabled(true);
    }
    const int switchedOffAt = static_cast<int>(action.count());

    letTicksPass(10);
    QCOMPARE(action.count(), switchedOffAt);
    QCOMPARE(timer.mode(), TimerMode::Off);
}

QTEST_MAIN(TestTimer)
#include "test_timer.moc"
