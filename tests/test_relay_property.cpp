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

private:
    static constexpr qint64 SequencesPerBox = 250'000;
};

QTEST_GUILESS_MAIN(TestRelayProperty)
#include "test_relay_property.moc"
