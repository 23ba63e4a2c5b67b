/*
 * Table-driven checks of the ping tick's three decisions, each called with plain values and no
 * window or clock. connectionTick turns the tick count, the linked flag and the monitor option
 * into whether to poll, whether to blink and the next count. inactivityTimedOut decides whether
 * the remote time-out has run out, and boxWatchdog chooses between staying quiet, asking the box
 * for its status and reporting it.
 */
#include "service/PingTickCore.h"

#include <QtTest>

#include <limits>

// These types travel through QTest columns and QFETCH, which need them registered as metatypes.
Q_DECLARE_METATYPE(MonitorOption)
Q_DECLARE_METATYPE(WatchdogStep)
Q_DECLARE_METATYPE(std::optional<double>)

// The ping tick's decisions: the six-tick cycle, polling, the keep-alive blink, the time-out and the watchdog.
class TestPingTickCore : public QObject
{
    Q_OBJECT

    static constexpr double WatchdogNow = 1021.5;

private slots:
    // The rows set the cycle: the count goes up by one and a 7 becomes 2, so counts run 1 to 6 and
    // then 2 to 6 again. Only a linked user is polled, on every tick for Every5Seconds and on even
    // counts for Every10Seconds; the blink comes only at count 6 with nobody linked.
    void theConnectionPartFollowsTheCycle_data()
    {
        QTest::addColumn<qint64>("pcount");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<MonitorOption>("monitor");
        QTest::addColumn<bool>("poll");
        QTest::addColumn<bool>("blink");
        QTest::addColumn<qint64>("next");

        QTest::newRow("waiting, count 1: nothing to see")
            << 1LL << false << MonitorOption::Every5Seconds << false << false << 2LL;
        QTest::newRow("waiting, count 5: nothing to see")
            << 5LL << false << MonitorOption::Every5Seconds << false << false << 6LL;
        QTest::newRow("waiting, count 6: blink") << 6LL << false << MonitorOption::Off << false << true << 7LL;
        QTest::newRow("a 7 starts the cycle again") << 7LL << false << MonitorOption::Off << false << false << 2LL;
        QTest::newRow("no polling with nobody linked")
            << 2LL << false << MonitorOption::Every5Seconds << false << false << 3LL;
        QTest::newRow("linked, every 5 secs, odd count")
            << 3LL << true << MonitorOption::Every5Seconds << true << false << 4LL;
        QTest::newRow("linked, every 5 secs, count 6: no blink")
            << 6LL << true << MonitorOption::Every5Seconds << true << false << 7LL;
        QTest::newRow("linked, every 10 secs, odd count")
            << 1LL << true << MonitorOption::Every10Seconds << false << false << 2LL;
        QTest::newRow("linked, every 10 secs, even count")
            << 4LL << true << MonitorOption::Every10Seconds << true << false << 5LL;
        // Count 7 stands for 1 here, so it is odd: no poll, and the next count is 2.
        QTest::newRow("linked, every 10 secs, 7 counts as 1")
            << 7LL << true << MonitorOption::Every10Seconds << false << false << 2LL;
        QTest::newRow("linked, monitor off") << 2LL << true << MonitorOption::Off << false << false << 3LL;
    }
    void theConnectionPartFollowsTheCycle()
    {
        QFETCH(qint64, pcount);
        QFETCH(bool, linked);
        QFETCH(MonitorOption, monitor);
        QFETCH(bool, poll);
        QFETCH(bool, blink);
        QFETCH(qint64, next);
        const ConnectionTick tick = connectionTick(pcount, linked, monitor);
        QCOMPARE(tick.poll, poll);
        QCOMPARE(tick.blink, blink);
        QCOMPARE(tick.pcount, next);
    }

    // The time-out fires only when more than minutes times 60 seconds have passed since
    // lastRemote; a switch turned off, a lastRemote of 0 or minutes that are not positive keep it
    // quiet. Example: 2 minutes gives 120 s, so 120.0 after t stays quiet and 120.25 fires.
    void theInactivityTimeOut_data()
    {
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<qint64>("lastRemote");
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("fired");
        const qint64 t = 1'700'000'000;

        QTest::newRow("just past the limit") << true << 2.0 << t << t + 120.25 << true;
        QTest::newRow("exactly at the limit") << true << 2.0 << t << t + 120.0 << false;
        QTest::newRow("before the limit") << true << 2.0 << t << t + 119.9 << false;
        QTest::newRow("switched off") << false << 2.0 << t << t + 1e6 << false;
        QTest::newRow("no remote command on record") << true << 2.0 << 0LL << t + 1e6 << false;
        QTest::newRow("zero minutes") << true << 0.0 << t << t + 1e6 << false;
        QTest::newRow("negative minutes") << true << -3.0 << t << t + 1e6 << false;
        QTest::newRow("half a minute is 30 s") << true << 0.5 << t << t + 30.5 << true;
        // 0.0199 minutes is 1.194 s; with the fraction dropped the limit is 1 s, and 1.5 s past t
        // is over it.
        QTest::newRow("a fraction of a second is dropped") << true << 0.0199 << t << t + 1.5 << true;
        QTest::newRow("minutes too many to count never fire") << true << 1e300 << t << 1e30 << false;
        QTest::newRow("infinite minutes never fire")
            << true << std::numeric_limits<double>::infinity() << t << 1e30 << false;
        QTest::newRow("not a number never fires")
            << true << std::numeric_limits<double>::quiet_NaN() << t << 1e30 << false;
    }
    void theInactivityTimeOut()
    {
        QFETCH(bool, switchedOn);
        QFETCH(double, minutes);
        QFETCH(qint64, lastRemote);
        QFETCH(double, now);
        QFETCH(bool, fired);
        QCOMPARE(inactivityTimedOut(switchedOn, minutes, lastRemote, now), fired);
    }

    // With now at 1021.5, a gap of more than 20 s between lastRead and lastWrite means the box has
    // gone quiet: with no status request sent the step is AskStatus, and with one sent at least
    // StatusAnswerSeconds ago it is Report. A link that cannot carry the request is reported at
    // once when there is such a gap, and an itsAlive of false is reported even with no gap.
    void theBoxWatchdog_data()
    {
        QTest::addColumn<qint64>("lastRead");
        QTest::addColumn<qint64>("lastWrite");
        QTest::addColumn<bool>("itsAlive");
        QTest::addColumn<bool>("linkWorking");
        QTest::addColumn<std::optional<double>>("statusAskedAt");
        QTest::addColumn<WatchdogStep>("step");
        const std::optional<double> never;
        const std::optional<double> longAgo = 1005.0;

        QTest::newRow("answered recently") << 1000LL << 1015LL << true << true << longAgo << WatchdogStep::Quiet;
        QTest::newRow("20 s without answer is still fine")
            << 1000LL << 1020LL << true << true << longAgo << WatchdogStep::Quiet;
        QTest::newRow("21 s without answer to a status request")
            << 1000LL << 1021LL << true << true << longAgo << WatchdogStep::Report;
        QTest::newRow("21 s of commands that get no answer: the box is asked")
            << 1000LL << 1021LL << true << true << never << WatchdogStep::AskStatus;
        QTest::newRow("asked a moment ago: looked at again next tick")
            << 1000LL << 1021LL << true << true << std::optional<double>(WatchdogNow - 0.1) << WatchdogStep::Quiet;
        // Asked exactly StatusAnswerSeconds ago already counts as long enough, so that bound is
        // inclusive.
        QTest::newRow("asked just long enough ago")
            << 1000LL << 1021LL << true << true << std::optional<double>(WatchdogNow - StatusAnswerSeconds)
            << WatchdogStep::Report;
        QTest::newRow("a link that cannot carry the question")
            << 1000LL << 1021LL << true << false << never << WatchdogStep::Report;
        QTest::newRow("a link down, but the box answered lately")
            << 1000LL << 1015LL << true << false << never << WatchdogStep::Quiet;
        QTest::newRow("no answer since the link opened")
            << 1000LL << 1000LL << false << true << never << WatchdogStep::Report;
        QTest::newRow("after a serial error") << 0LL << 1000LL << true << false << never << WatchdogStep::Report;
    }
    void theBoxWatchdog()
    {
        QFETCH(qint64, lastRead);
        QFETCH(qint64, lastWrite);
        QFETCH(bool, itsAlive);
        QFETCH(bool, linkWorking);
        QFETCH(std::optional<double>, statusAskedAt);
        QFETCH(WatchdogStep, step);
        QCOMPARE(boxWatchdog(lastRead, lastWrite, itsAlive, linkWorking, statusAskedAt, WatchdogNow), step);
    }
};

// QTEST_APPLESS_MAIN runs the tests without an application object, since these functions take only
// plain values.
QTEST_APPLESS_MAIN(TestPingTickCore)
#include "test_ping_tick_core.moc"
