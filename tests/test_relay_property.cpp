#include "fixtures/RelayModelDriver.h"

#include <QElapsedTimer>
#include <QtTest>

// Random runs of the relay against every member of the box family, each on a model line, with the status lines
// of the box going through the real line gatherer and parser: whatever the remote user sends, the local user
// edits and the box does, a ticked channel never rises past its maximum and the ceiling never falls below the
// box's level.
namespace {

using namespace relaymodel;

constexpr quint64 Seed = 0x5EEDB0C5;

quint64 sequenceSeed(BoxKind kind, qint64 sequence)
{
    return Seed ^ (static_cast<quint64>(kind) << 40) ^ static_cast<quint64>(sequence) * 0x9E3779B97F4A7C15ULL;
}

} // namespace

class TestRelayProperty : public QObject
{
    Q_OBJECT

private slots:
    // The mixed box draws every trait, so its rarer combinations get more sequences. A box the program is known to
    // fail with is expected to fail, and passes the test only while it does. RELAY_SEQUENCES sets the count and
    // RELAY_FIRST_SEQUENCE the first, to run a box far past the usual seeds.
    void promisesHoldForEveryBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("sequences");
        for (int kind = 0; kind < BoxKindCount; ++kind) {
            const BoxKind box = static_cast<BoxKind>(kind);
            QTest::newRow(boxKindName(box)) << kind << (box == BoxKind::Mixed ? MixedSequences : SequencesPerBox);
        }
    }

    void promisesHoldForEveryBox()
    {
        QFETCH(int, kind);
        QFETCH(qint64, sequences);
        const BoxKind box = static_cast<BoxKind>(kind);
        const qint64 first = qEnvironmentVariableIntValue("RELAY_FIRST_SEQUENCE");
        if (qEnvironmentVariableIntValue("RELAY_SEQUENCES") > 0)
            sequences = qEnvironmentVariableIntValue("RELAY_SEQUENCES");
        RunCounts counts;
        QString failure;
        QElapsedTimer timer;
        timer.start();
        for (qint64 sequence = first; sequence < first + sequences && failure.isEmpty(); ++sequence) {
            RandomSource source(sequenceSeed(box, sequence));
            const int steps = 2 + static_cast<int>(source.below(40));
            failure = runSequence(source, box, steps, counts);
            if (failure.isEmpty())
                continue;
            failure = QStringLiteral("sequence %1: %2").arg(sequence).arg(failure);
            RandomSource again(sequenceSeed(box, sequence));
            QString trace;
            RunCounts ignored;
            runSequence(again, box, 2 + static_cast<int>(again.below(40)), ignored, true, &trace);
            qWarning("sequence %lld of the %s box:\n%s", static_cast<long long>(sequence), boxKindName(box),
                     qPrintable(trace));
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("%s box: sequences %lld to %lld, %lld remote commands, %lld refused, %lld ms", boxKindName(box),
              static_cast<long long>(first), static_cast<long long>(first + sequences - 1),
              static_cast<long long>(counts.commands), static_cast<long long>(counts.refusals),
              static_cast<long long>(timer.elapsed()));
        QVERIFY(counts.refusals > 0 && counts.refusals < counts.commands);
    }

    void raisesReachTheMaximum_data()
    {
        QTest::addColumn<double>("leastGap");
        QTest::addColumn<double>("mostGap");
        QTest::newRow("pressed every 0.3 s") << 0.3 << 0.3;
        QTest::newRow("pressed every 0.5 to 1.5 s") << 0.5 << 1.5;
        QTest::newRow("pressed every 3 s") << 3.0 << 3.0;
    }

    // A strict box, polled as the tick does while a remote user is linked, with channel A limited from a level
    // below its maximum, and a remote user who keeps sending "A+", also after a refusal: the box reaches the
    // maximum, and never more, within a bounded time, and stays there, in every run.
    void raisesReachTheMaximum()
    {
        QFETCH(double, leastGap);
        QFETCH(double, mostGap);
        constexpr qint64 Maximum = 50;
        constexpr double PollSeconds = 5.0;
        // Time for every press a run may need, and as long again for presses refused on the way.
        const double deadline = std::max(300.0, 2.0 * static_cast<double>(Maximum) * mostGap + 60.0);
        int stuck = 0;
        QString firstStuck;
        double slowest = 0.0;
        for (int run = 0; run < UsabilityRuns; ++run) {
            RandomSource source(Seed ^ 0xA5A5A5A5ULL ^ static_cast<quint64>(run) * 0x9E3779B97F4A7C15ULL);
            Rig rig(source, BoxTraits{});
            rig.toBox.adapterDelay = source.upTo(LongestAdapterDelay);
            const qint64 start = static_cast<qint64>(source.below(Maximum));
            rig.box.level[0] = start;
            RelayLimits limits;
            limits.limitA = true;
            limits.maxA = QString::number(Maximum);
            rig.editLimits(limits);
            rig.openLink();
            rig.advance(3.0);
            rig.serviceRead(";201");
            QVERIFY2(rig.linked, qPrintable(QStringLiteral("run %1 never linked").arg(run)));

            const double begin = rig.now;
            double nextPoll = begin + PollSeconds;
            double nextRaise = begin + leastGap + source.seconds(mostGap - leastGap);
            double reached = -1.0;
            // On past the maximum for as long again as it took, to see the box stay there.
            while (rig.now - begin < deadline && (reached < 0.0 || rig.now - begin < 2.0 * reached + 10.0)) {
                const double next = std::min(nextPoll, nextRaise);
                rig.advance(next - rig.now);
                if (next == nextPoll) {
                    rig.poll();
                    nextPoll += PollSeconds;
                } else {
                    rig.serviceRead("A+");
                    nextRaise = rig.now + leastGap + source.seconds(mostGap - leastGap);
                }
                QVERIFY2(!rig.failed(), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(rig.failure())));
                QVERIFY2(rig.box.level[0] <= Maximum,
                         qPrintable(QStringLiteral("run %1: the box went to %2").arg(run).arg(rig.box.level[0])));
                if (reached < 0.0 && rig.box.level[0] == Maximum)
                    reached = rig.now - begin;
            }
            if (reached < 0.0 || rig.box.level[0] != Maximum) {
                if (stuck++ == 0)
                    firstStuck = QStringLiteral("run %1 from %2 ended at %3 with the ceiling at %4")
                                     .arg(run)
                                     .arg(start)
                                     .arg(rig.box.level[0])
                                     .arg(rig.boxLine.ceiling(u'A'));
            }
            slowest = std::max(slowest, reached);
        }
        qInfo("%d runs, %d not at the maximum by %.0f s; the slowest reached it after %.1f s", UsabilityRuns, stuck,
              deadline, slowest);
        QVERIFY2(stuck == 0, qPrintable(firstStuck));
    }

private:
    static constexpr qint64 SequencesPerBox = 200'000;
    static constexpr qint64 MixedSequences = 600'000;
    static constexpr int UsabilityRuns = 1'000;
};

QTEST_GUILESS_MAIN(TestRelayProperty)
#include "test_relay_property.moc"
