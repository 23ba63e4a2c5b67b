#include "fixtures/RelayModel.h"

#include <QElapsedTimer>
#include <QtTest>

#include <random>

// A million random remote commands against a model box on a model line: whatever the commands, the limits and
// the status lines, a limited channel never rises above its maximum, nor above its level when the maximum was
// set below it.
namespace {

using namespace relaymodel;

constexpr quint64 Seed = 0x5EEDB0C5;
constexpr qint64 CommandsToRelay = 1'000'000;

class Rng
{
public:
    explicit Rng(quint64 seed) : mEngine(seed) {}
    quint64 below(quint64 n) { return mEngine() % n; }
    bool chance(int percent) { return below(100) < static_cast<quint64>(percent); }
    template <typename T> const T& pick(const QList<T>& items)
    {
        return items[static_cast<qsizetype>(below(static_cast<quint64>(items.size())))];
    }

private:
    std::mt19937_64 mEngine;
};

QString digits(Rng& rng, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + static_cast<char16_t>(rng.below(10)));
    return text;
}

QString randomLine(Rng& rng)
{
    static const QStringList blanks{"", "", "", " ", "\t", "  ", QString(QChar(0xA0)), QString(QChar(0))};
    static const QStringList letters{"A", "A", "A", "a", "B", "B", "b", "K", "k",
                                     "M", "m", "L", "H", "h", "S", "s", "Z"};
    QString line = rng.pick(blanks) + rng.pick(letters);
    switch (rng.below(10)) {
    case 0:
    case 1:
        line += QStringLiteral("+");
        break;
    case 2:
        line += QStringLiteral("+") + digits(rng, 1 + static_cast<int>(rng.below(3)));
        break;
    case 3:
    case 4:
    case 5:
        line += digits(rng, 1 + static_cast<int>(rng.below(3)));
        break;
    case 6:
        line += digits(rng, 5 + static_cast<int>(rng.below(25))); // long digit runs, beyond 64 bits
        break;
    case 7:
        line += rng.pick(QStringList{"B", "A", "-", "x", " "}) + digits(rng, 1 + static_cast<int>(rng.below(3)));
        break;
    case 8:
        for (quint64 i = rng.below(6); i > 0; --i)
            line += QChar(static_cast<char16_t>(rng.below(256)));
        break;
    default:
        break;
    }
    if (rng.chance(10))
        line += rng.pick(QStringList{"x", " ", "0", ".5", "\t"});
    return line;
}

QString randomMessage(Rng& rng)
{
    QString message = randomLine(rng);
    while (rng.chance(25))
        message += QStringLiteral("\n") + randomLine(rng);
    if (rng.chance(15))
        message += QStringLiteral("\n");
    if (rng.chance(1))
        message += QString(300, QLatin1Char('9'));
    return message;
}

QString randomMaximum(Rng& rng)
{
    static const QStringList maxima{"50",   "0",   "",    "12.5", "abc", "100",
                                    "5e-1", "+30", " 40", "-5",   "1",   "99999999999999999999",
                                    "49.5", "20x", "7"};
    return rng.chance(30) ? QString::number(rng.below(120)) : rng.pick(maxima);
}

} // namespace

class TestRelayProperty : public QObject
{
    Q_OBJECT

private slots:
    void limitedChannelsNeverRisePastTheirLimits()
    {
        qInfo("seed %llx, %lld remote commands", static_cast<unsigned long long>(Seed),
              static_cast<long long>(CommandsToRelay));
        Rng rng(Seed);
        RelayRig rig;
        rig.answerLost = [&rng] { return rng.chance(5); };
        rig.answerDelay = [&rng] { return 0.001 * static_cast<double>(rng.below(300)); };

        RelayRig::Counts total;
        QElapsedTimer timer;
        timer.start();
        while (total.commands < CommandsToRelay && rig.violations == 0) {
            rig.advance(rng.chance(50) ? 0.0 : 0.001 * static_cast<double>(rng.below(100)));
            // The local user edits the limits; the box may be strict or lenient.
            if (rng.chance(2))
                rig.setLimits({rng.chance(20), rng.chance(20), rng.chance(70), randomMaximum(rng), rng.chance(50),
                               randomMaximum(rng)});
            if (rng.chance(1))
                rig.setReading({rng.chance(50), rng.chance(50), rng.chance(20)});
            if (rng.chance(3))
                rig.sendRudiCommand(QStringLiteral("S")); // the tick's poll
            if (rng.chance(1))
                rig.sendDiscardingOutput(QStringLiteral("K")); // the OFF button

            const RelayRig::Counts counts = rig.relay(randomMessage(rng));
            total.commands += counts.commands;
            total.refusals += counts.refusals;
        }
        rig.advance(10);
        qInfo("%lld remote commands, %lld refused, in %lld ms", static_cast<long long>(total.commands),
              static_cast<long long>(total.refusals), static_cast<long long>(timer.elapsed()));
        if (rig.violations > 0)
            qWarning("%s", qPrintable(rig.firstViolation));
        QCOMPARE(rig.violations, 0);
        QVERIFY(total.refusals > 0 && total.refusals < total.commands);
    }
};

QTEST_GUILESS_MAIN(TestRelayProperty)
#include "test_relay_property.moc"
