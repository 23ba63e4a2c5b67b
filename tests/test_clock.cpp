#include "platform/Clock.h"

#include <QtTest>

#include <time.h>

// Durations run on a clock that no one sets and that counts a suspended machine; dates come from the wall clock.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void durationsRunOnTheBootClock()
    {
        // A machine never suspended cannot tell the boot clock from the monotonic one by their readings.
        QCOMPARE(DurationClockId, CLOCK_BOOTTIME);
        timespec boot{};
        clock_gettime(CLOCK_BOOTTIME, &boot);
        const double expected = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
        SystemClock clock;
        QVERIFY(qAbs(clock.now() - expected) < 1.0);
        QCOMPARE(clock.timeStamp(), static_cast<qint64>(clock.now()));
    }

    void datesComeFromTheWallClock()
    {
        SystemClock clock;
        QVERIFY(qAbs(clock.wallTime() - static_cast<double>(QDateTime::currentSecsSinceEpoch())) < 2.0);
        QVERIFY(qAbs(clock.localDateTime().secsTo(QDateTime::currentDateTime())) < 2);
    }
};

QTEST_APPLESS_MAIN(TestClock)
#include "test_clock.moc"
