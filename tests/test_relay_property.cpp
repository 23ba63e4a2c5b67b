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
    void promisesHoldForEveryBox_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind = 0; kind < BoxKindCount; ++kind)
            QTest::newRow(boxKindName(static_cast<BoxKind>(kind))) << kind;
    }

    void promisesHoldForEveryBox()
    {
        QFETCH(int, kind);
        const BoxKind box = static_cast<BoxKind>(kind);
        const qint64 sequences = qEnvironmentVariableIntValue("RELAY_SEQUENCES") > 0
                                     ? qEnvironmentVariableIntValue("RELAY_SEQUENCES")
                                     : SequencesPerBox;
        RunCounts counts;
        QElapsedTimer timer;
        timer.start();
        for (qint64 sequence = 0; sequence < sequences; ++sequence) {
            RandomSource source(sequenceSeed(box, sequence));
            const int steps = 2 + static_cast<int>(source.below(40));
            const QString failure = runSequence(source, box, steps, counts);
            if (failure.isEmpty())
                continue;
            RandomSource again(sequenceSeed(box, sequence));
            QString trace;
            RunCounts ignored;
            runSequence(again, box, 2 + static_cast<int>(again.below(40)), ignored, true, &trace);
            qWarning("sequence %lld of the %s box:\n%s", static_cast<long long>(sequence), boxKindName(box),
                     qPrintable(trace));
            QFAIL(qPrintable(failure));
        }
        qInfo("%s box: %lld sequences, %lld remote commands, %lld refused, %lld ms", boxKindName(box),
              static_cast<long long>(sequences), static_cast<long long>(counts.commands),
              static_cast<long long>(counts.refusals), static_cast<long long>(timer.elapsed()));
        QVERIFY(counts.refusals > 0 && counts.refusals < counts.commands);
    }

    // A strict box, polled as the tick does while a remote user is linked, with channel A limited from a level
    // below its maximum, and a remote user who sends "A+" every 0.5 to 1.5 s and tries again after a refusal: the
    // box reaches the maximum, and never more, within a bounded time, in every run.
    void raisesReachTheMaximum()
    {
        constexpr qint64 Maximum = 50;
        constexpr double PollSeconds = 5.0;
        constexpr double Deadline = 300.0;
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
            double nextRaise = begin + 0.5 + source.seconds(1.0);
            double reached = -1.0;
            // On past the maximum for as long again as it took, to see the box stay there.
            while (rig.now - begin < Deadline && (reached < 0.0 || rig.now - begin < 2.0 * reached + 10.0)) {
                const double next = std::min(nextPoll, nextRaise);
                rig.advance(next - rig.now);
                if (next == nextPoll) {
                    rig.poll();
                    nextPoll += PollSeconds;
                } else {
                    rig.serviceRead("A+");
                    nextRaise = rig.now + 0.5 + source.seconds(1.0);
                }
                QVERIFY2(!rig.failed(), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(rig.failure())));
                QVERIFY2(rig.box.level[0] <= Maximum,
                         qPrintable(QStringLiteral("run %1: the box went to %2").arg(run).arg(rig.box.level[0])));
                if (reached < 0.0 && rig.box.level[0] == Maximum)
                    reached = rig.now - begin;
            }
            if (reached < 0.0) {
                if (stuck++ == 0)
                    firstStuck = QStringLiteral("run %1 from %2 stuck at %3 with the ceiling at %4")
                                     .arg(run)
                                     .arg(start)
                                     .arg(rig.box.level[0])
                                     .arg(rig.boxLine.ceiling(u'A'));
            }
            slowest = std::max(slowest, reached);
        }
        qInfo("%d runs, %d stuck below the maximum; the slowest reached it after %.1f s", UsabilityRuns, stuck,
              slowest);
        QVERIFY2(stuck == 0, qPrintable(firstStuck));
    }

private:
    static constexpr qint64 SequencesPerBox = 200'000;
    static constexpr int UsabilityRuns = 1'000;
};

QTEST_GUILESS_MAIN(TestRelayProperty)
#include "test_relay_property.moc"
