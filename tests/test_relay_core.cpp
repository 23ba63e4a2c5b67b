#include "service/BoxLine.h"
#include "service/BoxReading.h"
#include "service/LineBacklog.h"
#include "service/Relay.h"
#include "service/StatusRequests.h"

#include <QtTest>

namespace {

constexpr double Now = 1'700'000'000.25;

// The local limits and the box's levels a remote command meets.
struct Setup
{
    RelayLimits limits;
    qint64 levelA = 0;
    qint64 levelB = 0;
    bool levelsKnown = true;
    double busySeconds = 0.0;

    Setup& level(qint64 a, qint64 b = 0)
    {
        levelA = a;
        levelB = b;
        return *this;
    }
    Setup& maxA(const QString& text)
    {
        limits.limitA = true;
        limits.maxA = text;
        return *this;
    }
    Setup& maxB(const QString& text)
    {
        limits.limitB = true;
        limits.maxB = text;
        return *this;
    }
    Setup& blockProgram()
    {
        limits.blockProgram = true;
        return *this;
    }
    Setup& blockPower()
    {
        limits.blockPower = true;
        return *this;
    }
    Setup& unknownLevels()
    {
        levelsKnown = false;
        return *this;
    }
    Setup& busy(double seconds)
    {
        busySeconds = seconds;
        return *this;
    }

    BoxLine line() const
    {
        BoxLine line;
        if (levelsKnown)
            line.levels = {LevelRange::exactly(levelA), LevelRange::exactly(levelB)};
        line.onTheWay = line.levels;
        if (busySeconds > 0)
            line.backlog.wrote(static_cast<qint64>(busySeconds * LineBacklog::BytesPerSecond), Now);
        return line;
    }
};

Setup limitA50(qint64 levelA)
{
    return Setup().maxA(QStringLiteral("50")).level(levelA);
}

QString visible(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The actions as short texts: "stamp", "box:A50", "off:K", "log:...", "reply".
QStringList described(const QList<RelayAction>& actions)
{
    QStringList texts;
    for (const RelayAction& action : actions) {
        switch (action.kind) {
        case RelayAction::Kind::StampTimes:
            texts << QStringLiteral("stamp");
            break;
        case RelayAction::Kind::SendToBox:
            texts << QStringLiteral("box:") + visible(action.text);
            break;
        case RelayAction::Kind::SendOutputsOff:
            texts << QStringLiteral("off:") + visible(action.text);
            break;
        case RelayAction::Kind::LogBlocked:
            texts << QStringLiteral("log:") + action.text;
            break;
        case RelayAction::Kind::SendBlockedReply:
            texts << QStringLiteral("reply");
            break;
        }
    }
    return texts;
}

QStringList passes(const QString& toBox)
{
    return {QStringLiteral("stamp"), QStringLiteral("box:") + toBox};
}

QStringList refused(const QString& trimmed)
{
    return {QStringLiteral("stamp"), QStringLiteral("log:Remote command blocked by preferences: ") + trimmed,
            QStringLiteral("box:S"), QStringLiteral("reply")};
}

QStringList refusedBusy(const QString& trimmed)
{
    return {QStringLiteral("stamp"),
            QStringLiteral("log:Remote command blocked, the line to the Korbo is busy: ") + trimmed,
            QStringLiteral("reply")};
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(LevelRange)

char* toString(const LevelRange& range)
{
    return QTest::toString(QStringLiteral("[%1, %2]").arg(range.low).arg(range.high));
}

class TestRelayCore : public QObject
{
    Q_OBJECT

private slots:
    void messagesAreSplitIntoCommands_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("one line") << "A40" << QStringList{"A40"};
        QTest::newRow("one line keeps its trailing line end") << "A40\n" << QStringList{"A40\n"};
        QTest::newRow("one line keeps all its trailing line ends") << "A40\n\n" << QStringList{"A40\n\n"};
        QTest::newRow("empty message") << "" << QStringList{""};
        QTest::newRow("only a line end") << "\n" << QStringList{"\n"};
        QTest::newRow("two lines are two commands") << "A40\nA99" << QStringList{"A40", "A99"};
        QTest::newRow("two lines with a trailing line end") << "A40\nA99\n" << QStringList{"A40", "A99"};
        QTest::newRow("empty lines are skipped") << "\n\nA40\n\n\nK\n" << QStringList{"A40", "K"};
        QTest::newRow("a CR inside ends a line too") << "A40\rA99" << QStringList{"A40", "A99"};
        QTest::newRow("blanks stay with their line") << " A40 \n b+" << QStringList{" A40 ", " b+"};
    }
    void messagesAreSplitIntoCommands()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, commands);
        QCOMPARE(remoteCommandsIn(message), commands);
    }

    void aRemoteCommandIsPassedRewrittenOrRefused_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("actions");

        // Channel A limited to 50.
        QTest::newRow("at 30 a request for 40 passes unchanged") << limitA50(30) << "A40" << passes("A40");
        QTest::newRow("at 30 a request for 50 is rewritten to the maximum") << limitA50(30) << "A50" << passes("A50");
        QTest::newRow("at 30 a request for 70 is rewritten to the maximum") << limitA50(30) << "A70" << passes("A50");
        QTest::newRow("at 30 a raise by one passes") << limitA50(30) << "A+" << passes("A+");
        QTest::newRow("at 50 a raise by one is refused") << limitA50(50) << "A+" << refused("A+");
        QTest::newRow("at 50 a request for 60 is refused") << limitA50(50) << "A60" << refused("A60");
        QTest::newRow("at 50 a request for 40 is no raise") << limitA50(50) << "A40" << passes("A40");
        QTest::newRow("at 50 a request for 50 is no raise") << limitA50(50) << "A50" << passes("A50");
        QTest::newRow("maximum below the level: 55 from 60 passes") << limitA50(60) << "A55" << passes("A55");
        QTest::newRow("maximum below the level: 65 from 60 is refused") << limitA50(60) << "A65" << refused("A65");
        QTest::newRow("maximum below the level: a raise by one is refused") << limitA50(60) << "A+" << refused("A+");
        QTest::newRow("a leading zero still raises to the maximum") << limitA50(30) << "A050" << passes("A50");
        QTest::newRow("a rewrite drops the trailing line end") << limitA50(30) << "A70\n" << passes("A50");
        QTest::newRow("an unchanged command keeps its trailing line end") << limitA50(30) << "A40\n"
                                                                          << passes("A40\\n");
        QTest::newRow("empty maximum: a raise by one is refused") << Setup().maxA("").level(0) << "A+" << refused("A+");
        QTest::newRow("empty maximum: any raise is refused") << Setup().maxA("").level(0) << "A1" << refused("A1");
        QTest::newRow("empty maximum: a level of 0 is no raise") << Setup().maxA("").level(0) << "A0" << passes("A0");
        QTest::newRow("a maximum with a fraction is sent as typed")
            << Setup().maxA("50.5").level(30) << "A60" << passes("A50.5");
        QTest::newRow("a maximum with a fraction: 50 is below it")
            << Setup().maxA("50.5").level(30) << "A50" << passes("A50");
        QTest::newRow("a level further in is not limited") << limitA50(30) << "xA60" << passes("xA60");
        QTest::newRow("a B level behind an A takes channel A's limit") << limitA50(30) << "AB70" << passes("A50");
        QTest::newRow("a raise by one with digits after it") << limitA50(30) << "A+5" << passes("A+5");
        QTest::newRow("program change allowed") << Setup() << "M2" << passes("M2");
        QTest::newRow("program change blocked") << Setup().blockProgram() << "M2" << refused("M2");
        QTest::newRow("power change allowed") << Setup() << "L" << passes("L");
        QTest::newRow("power change blocked: L") << Setup().blockPower() << "L" << refused("L");
        QTest::newRow("power change blocked: H") << Setup().blockPower() << "H1" << refused("H1");
        QTest::newRow("every block is tested") << Setup().blockProgram().blockPower() << "M" << refused("M");
        QTest::newRow("an empty message reaches the box") << limitA50(30) << "" << passes("");
        QTest::newRow("a lone line end reaches the box") << limitA50(30) << "\n" << passes("\\n");
        QTest::newRow("a status request passes") << limitA50(50) << "S" << passes("S");
        QTest::newRow("other letters pass") << limitA50(50) << "Z99" << passes("Z99");
        QTest::newRow("the message is trimmed in the log") << Setup().blockProgram() << "M2\n" << refused("M2");

        // Channel B.
        QTest::newRow("B: at 50 a raise by one is refused") << Setup().maxB("50").level(0, 50) << "B+" << refused("B+");
        QTest::newRow("B: a raise past the maximum is rewritten")
            << Setup().maxB("20").level(0, 10) << "B70" << passes("B20");
        QTest::newRow("B: channel A's limit does not apply")
            << Setup().maxB("20").level(90, 10) << "A99" << passes("A99");
        QTest::newRow("B: an A level behind a B takes channel B's limit")
            << Setup().maxB("20").level(0, 10) << "BA70" << passes("B20");

        // The form of a command does not sidestep the limits.
        QTest::newRow("form: a leading blank") << limitA50(30) << " A60" << passes("A50");
        QTest::newRow("form: leading tabs and blanks") << limitA50(30) << "\t  A60" << passes("A50");
        QTest::newRow("form: lower case") << limitA50(30) << "a99" << passes("A50");
        QTest::newRow("form: lower case raise at the maximum") << limitA50(50) << "a+" << refused("a+");
        QTest::newRow("form: blank and raise at the maximum") << limitA50(50) << " A+" << refused("A+");
        QTest::newRow("form: lower case program change") << Setup().blockProgram() << "m2" << refused("m2");
        QTest::newRow("form: blank and power change") << Setup().blockPower() << " h" << refused("h");
        QTest::newRow("form: lower case B") << Setup().maxB("20").level(0, 10) << "b70" << passes("B20");
        QTest::newRow("form: no raise in lower case passes unchanged") << limitA50(60) << "a55" << passes("a55");

        // Numbers of any length.
        QTest::newRow("digits too long for 64 bits are a huge raise")
            << limitA50(30) << "A99999999999999999999999999" << passes("A50");
        QTest::newRow("digits too long for 64 bits at the maximum are refused")
            << limitA50(50) << "A99999999999999999999999999" << refused("A99999999999999999999999999");
        QTest::newRow("digits too long for 64 bits without a limit pass")
            << Setup() << "A99999999999999999999999999" << passes("A99999999999999999999999999");

        // Where the box may go past the maximum however it reads the command.
        QTest::newRow("a raise by one past a maximum with a fraction is refused")
            << Setup().maxA("50.5").level(50) << "A+" << refused("A+");
        QTest::newRow("a raise by one with digits may raise by that much") << limitA50(48) << "A+5" << refused("A+5");
        QTest::newRow("a maximum the box would read as more is refused, not rewritten")
            << Setup().maxA("5e-1").level(0) << "A10" << refused("A10");
        QTest::newRow("a maximum the box may read as a raise is refused, not rewritten")
            << Setup().maxA("+50").level(30) << "A70" << refused("A70");
        QTest::newRow("levels unknown before the first status line: a raise is refused")
            << limitA50(0).unknownLevels() << "A10" << refused("A10");
        QTest::newRow("levels unknown before the first status line: an unlimited channel passes")
            << Setup().maxB("20").unknownLevels() << "A+" << passes("A+");

        // Several lines: each is a remote command of its own, judged at the level the ones before left.
        QTest::newRow("lines: each is judged after the one before")
            << limitA50(30) << "A40\nA99" << passes("A40") + passes("A50");
        QTest::newRow("lines: raises by one stop at the maximum")
            << limitA50(48) << "A+\nA+\nA+" << passes("A+") + passes("A+") + refused("A+");
        QTest::newRow("lines: a refusal in the middle") << Setup().blockProgram() << "A1\nM2\nB3\n"
                                                        << passes("A1") + refused("M2") + passes("B3");
        QTest::newRow("lines: blank lines are skipped") << Setup() << "A1\n\n\nB3" << passes("A1") + passes("B3");
        QTest::newRow("lines: a second line with a blank is limited")
            << limitA50(30) << "S\n A99" << passes("S") + passes("A50");

        // The levels the box will have: after outputs off, a request below the old level is a raise.
        QTest::newRow("after outputs off a request below the old level is a raise")
            << limitA50(60) << "K\nA55" << QStringList{"stamp", "off:K"} + passes("A50");
        QTest::newRow("a request after a rewrite is judged from the maximum")
            << limitA50(30) << "A99\nA+" << passes("A50") + refused("A+");

        // The line to the box: a long command, or one behind more than a second of output, is refused
        // without a status request; an outputs-off command is never refused for it and goes first.
        QTest::newRow("a command of 256 characters passes")
            << Setup() << QString(256, QLatin1Char('Z')) << passes(QString(256, QLatin1Char('Z')));
        QTest::newRow("a command of 257 characters is refused")
            << Setup() << QString(257, QLatin1Char('Z'))
            << QStringList{"stamp",
                           "log:Remote command blocked, longer than 256 characters: " + QString(256, QLatin1Char('Z')) +
                               "...",
                           "reply"};
        QTest::newRow("a line end does not count to the length") << Setup() << QString(256, QLatin1Char('Z')) + "\n"
                                                                 << passes(QString(256, QLatin1Char('Z')) + "\\n");
        QTest::newRow("behind a second of output a command passes") << Setup().busy(1.0) << "A1" << passes("A1");
        QTest::newRow("behind more than a second of output a command is refused")
            << Setup().busy(1.01) << "A1" << refusedBusy("A1");
        QTest::newRow("behind more than a second a refused command gets no status request")
            << Setup().busy(2).blockProgram() << "M1" << refusedBusy("M1");
        QTest::newRow("outputs off behind a busy line goes first")
            << Setup().busy(5) << "K" << QStringList{"stamp", "off:K"};
        QTest::newRow("outputs off in any form goes first") << Setup().busy(5) << " k\n"
                                                            << QStringList{"stamp", "off: k\\n"};
    }
    void aRemoteCommandIsPassedRewrittenOrRefused()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, message);
        QFETCH(QStringList, actions);
        QCOMPARE(described(planRelay(message, setup.limits, setup.line(), Now + 0.001)), actions);
    }

    // Many lines in one message fill the line to the box; once it holds more than a second, the rest wait no
    // longer than that: they are refused.
    void aFloodOfLinesIsRefusedOnceTheLineIsBusy()
    {
        QString message;
        for (int i = 0; i < 600; ++i)
            message += QStringLiteral("A1\n");
        const QList<RelayAction> actions = planRelay(message, RelayLimits(), Setup().line(), Now);
        const QStringList texts = described(actions);
        // Three bytes each ("A1" and CR): 320 fill exactly one second, one more passes, the rest are refused.
        QCOMPARE(texts.count(QStringLiteral("box:A1")), 321);
        QCOMPARE(texts.count(QStringLiteral("reply")), 600 - 321);
        QCOMPARE(texts.count(QStringLiteral("stamp")), 600);
        QVERIFY(!texts.contains(QStringLiteral("box:S")));
    }

    void theLineEmptiesAtNineHundredSixtyBytesASecond()
    {
        // An outputs-off command behind output that may still be on its way gets a CR in front.
        LineBacklog busyLine;
        busyLine.wrote(100, Now);
        QCOMPARE(busyLine.discardedFor(QStringLiteral("K"), Now + 0.01), QStringLiteral("\rK"));
        QCOMPARE(busyLine.secondsBusy(Now + 0.01), 0.0);
        LineBacklog idleLine;
        idleLine.wrote(100, Now);
        QCOMPARE(idleLine.discardedFor(QStringLiteral("K"), Now + 5), QStringLiteral("K"));

        LineBacklog backlog;
        QCOMPARE(backlog.secondsBusy(Now), 0.0);
        QVERIFY(!backlog.mayStillBeSending(Now));
        backlog.wrote(960, Now);
        QCOMPARE(backlog.secondsBusy(Now), 1.0);
        QCOMPARE(backlog.secondsBusy(Now + 0.25), 0.75);
        backlog.wrote(480, Now + 0.25);
        QCOMPARE(backlog.secondsBusy(Now + 0.25), 1.25);
        QCOMPARE(backlog.secondsBusy(Now + 2), 0.0);
        // Sent by Now + 1.5; an adapter may hold the last bytes a little longer.
        QVERIFY(backlog.mayStillBeSending(Now + 1.55));
        QVERIFY(!backlog.mayStillBeSending(Now + 1.65));

        // A clock set back neither empties the line nor keeps it busy for the time it went back.
        backlog.wrote(960, Now + 10);
        QCOMPARE(backlog.secondsBusy(Now + 5), 1.0);
        backlog.wrote(960, Now + 5);
        QCOMPARE(backlog.secondsBusy(Now + 5), 2.0);
        QCOMPARE(backlog.secondsBusy(Now + 7), 0.0);

        backlog.wrote(5000, Now + 8);
        backlog.discarded(Now + 8);
        QCOMPARE(backlog.secondsBusy(Now + 8), 0.0);
    }

    void theBoxReadsCommandsStrictlyOrLeniently_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<LevelRange>("channelA");
        QTest::addColumn<LevelRange>("channelB");
        const LevelRange at40 = LevelRange::exactly(40);
        QTest::newRow("a level") << "A60" << qint64(40) << LevelRange{60, 60} << at40;
        QTest::newRow("a level in lower case may be ignored") << "a60" << qint64(40) << LevelRange{40, 60} << at40;
        QTest::newRow("a level after a blank may be ignored") << " A30" << qint64(40) << LevelRange{30, 40} << at40;
        QTest::newRow("a level with text after it may be ignored")
            << "A60x" << qint64(40) << LevelRange{40, 60} << at40;
        QTest::newRow("a level with a line end after it may be ignored") << "A60\n"
                                                                         << qint64(40) << LevelRange{40, 60} << at40;
        QTest::newRow("a raise by one") << "B+" << qint64(40) << at40 << LevelRange{41, 41};
        QTest::newRow("a raise with digits may raise by them") << "A+5" << qint64(40) << LevelRange{40, 45} << at40;
        QTest::newRow("outputs off") << "K" << qint64(40) << LevelRange{0, 0} << LevelRange{0, 0};
        QTest::newRow("outputs off after a CR") << "\rK" << qint64(40) << LevelRange{0, 0} << LevelRange{0, 0};
        QTest::newRow("outputs off in lower case may be ignored")
            << "k" << qint64(40) << LevelRange{0, 40} << LevelRange{0, 40};
        QTest::newRow("another command of a channel may lower it") << "A-" << qint64(40) << LevelRange{0, 40} << at40;
        QTest::newRow("a number a small box may wrap") << "A40000" << qint64(40) << LevelRange{0, 40000} << at40;
        QTest::newRow("digits beyond 64 bits")
            << "A99999999999999999999999" << qint64(40) << LevelRange{0, LevelRange::Highest} << at40;
        QTest::newRow("a raise past what a small box holds may wrap")
            << "A+" << qint64(32767) << LevelRange{0, 32768} << LevelRange::exactly(32767);
        QTest::newRow("a raise at the top stays at the top")
            << "B+" << LevelRange::Highest << LevelRange::exactly(LevelRange::Highest)
            << LevelRange{0, LevelRange::Highest};
        QTest::newRow("other commands change nothing") << "M2" << qint64(40) << at40 << at40;
    }
    void theBoxReadsCommandsStrictlyOrLeniently()
    {
        QFETCH(QString, written);
        QFETCH(qint64, from);
        QFETCH(LevelRange, channelA);
        QFETCH(LevelRange, channelB);
        const BoxLevels after = afterWriting({LevelRange::exactly(from), LevelRange::exactly(from)}, written);
        QCOMPARE(after.a, channelA);
        QCOMPARE(after.b, channelB);
    }

    void aStatusLineIsBroughtForwardByTheCommandsAfterItsRequest()
    {
        StatusRequests requests;
        const auto levelA = [&](qint64 a) { return requests.broughtForward(a, 10).a; };

        // An answer to no open request is the box's level as it stands.
        QCOMPARE(requests.broughtForward(30, 10), (BoxLevels{LevelRange::exactly(30), LevelRange::exactly(10)}));

        // The box answers "S" before it reads the raises written after it.
        requests.written(u"S");
        requests.written(u"A+");
        requests.written(u"A+");
        QCOMPARE(levelA(30), LevelRange::exactly(32));
        QCOMPARE(requests.pendingRequests(), 0);

        // Two requests open: the line may answer either; both outcomes are kept.
        requests.written(u"S");
        requests.written(u"A+");
        requests.written(u"S");
        requests.written(u"A+");
        QCOMPARE(levelA(32), (LevelRange{33, 34}));    // the answer to the first request
        QCOMPARE(levelA(33), LevelRange::exactly(34)); // the answer to the second

        // Outputs off after a request: whatever the line answers, the box ends at 0.
        requests.written(u"S");
        requests.written(u"K");
        QCOMPARE(requests.broughtForward(80, 80), (BoxLevels{LevelRange::exactly(0), LevelRange::exactly(0)}));

        // Output thrown away after a request may never have reached the box.
        requests.written(u"S");
        requests.written(u"A60");
        requests.discarded();
        requests.written(u"\rK");
        requests.written(u"B7");
        QCOMPARE(requests.broughtForward(20, 3), (BoxLevels{LevelRange::exactly(0), LevelRange::exactly(7)}));
        requests.written(u"S");
        requests.written(u"A60");
        requests.discarded();
        QCOMPARE(levelA(20), (LevelRange{20, 60}));

        // A lost answer leaves its request open: the next status line may answer either request.
        requests.written(u"S");
        requests.written(u"B+");
        requests.written(u"S");
        requests.written(u"B+");
        QCOMPARE(requests.broughtForward(0, 8).b, (LevelRange{9, 10}));
        QCOMPARE(requests.pendingRequests(), 1);
        // It is taken as lost only once so many commands have followed that no answer can still be on its way.
        for (qsizetype i = 0; i < StatusRequests::MaxTrackedCommands; ++i)
            requests.written(u"Z");
        QCOMPARE(requests.pendingRequests(), 0);
        QCOMPARE(requests.broughtForward(0, 8).b, LevelRange::exactly(8));

        // A status request the box may ignore keeps both readings.
        requests.written(u"s");
        requests.written(u"A40");
        requests.written(u"S");
        QCOMPARE(levelA(20), (LevelRange{20, 40})); // the answer to "s" or to "S"
    }

    void trackedCommandsAreBounded()
    {
        StatusRequests requests;
        for (qsizetype i = 0; i < 3 * StatusRequests::MaxTrackedCommands; ++i)
            requests.written(i % 100 == 0 ? u"S" : u"Z");
        QVERIFY(requests.pendingRequests() <= StatusRequests::MaxTrackedCommands / 100 + 1);
    }

    // A discard may stop the box anywhere on the way through the output still on the line.
    void aDiscardLeavesEveryLevelOnTheWayPossible()
    {
        BoxLine line;
        line.statusRead({LevelRange::exactly(30), LevelRange::exactly(0)});
        line.written(QStringLiteral("A40"), Now);
        line.written(QStringLiteral("A45"), Now);
        QCOMPARE(line.levels.a, LevelRange::exactly(45));
        QCOMPARE(line.discardedFor(QStringLiteral("K"), Now), QStringLiteral("\rK"));
        QCOMPARE(line.levels.a, (LevelRange{30, 45}));
        line.written(QStringLiteral("\rK"), Now);
        QCOMPARE(line.levels.a, LevelRange::exactly(0));

        // Outputs off thrown away by the next discard before it was sent.
        line.written(QStringLiteral("A+"), Now);
        line.discardedFor(QStringLiteral("k"), Now);
        QCOMPARE(line.levels.a, (LevelRange{0, 45}));

        // Once the line is idle, only what was written since counts.
        line.statusRead({LevelRange::exactly(3), LevelRange::exactly(0)});
        line.written(QStringLiteral("A9"), Now + 60);
        line.discardedFor(QStringLiteral("K"), Now + 60);
        QCOMPARE(line.levels.a, (LevelRange{3, 9}));
    }
};

QTEST_GUILESS_MAIN(TestRelayCore)
#include "test_relay_core.moc"
