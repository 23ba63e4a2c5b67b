/*
 * Drives a BoxRoad through a fixture that records every write to the box and every refusal as
 * strings, on a simulated clock, and compares those records, and the channel A ceiling kept by its
 * BoxLine, against expected values. Most tests are data driven: a row pairs a setup Script, a
 * function run on the fixture, with a remote message and the events it should cause, and the
 * runner clears the setup's events before sending the message. Other tests call remoteCommandsIn,
 * plainMaximum, BoxLine and LineBacklog directly. Together they cover splitting messages into
 * commands, parsing maxima, rewriting or refusing commands, and the timing model for bytes still
 * on their way to the box.
 */
#include "service/BoxLine.h"
#include "service/BoxRoad.h"
#include "service/LineBacklog.h"
#include "service/Relay.h"

#include <QtTest>

#include <functional>

namespace {

// Origin of the simulated clock in seconds. Every time in these tests is an offset from it, so no
// result depends on the real clock.
constexpr double Start = 1'700'000'000.25;

// Takes its argument by value, so the replacements change only the copy. Turning CR and LF into
// the two-character texts \r and \n lets expected events be written readably: a discard's "\rK" is
// recorded as box:\rK.
QString visible(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The road to the box with ends that record what it writes and what it refuses, as "box:<text>" (CRs shown as
// \r) and "refused:<log text>".
struct Road : BoxRoad::Ends
{
    // Preferences passed to every relay call. Rows set them directly, before or after the first
    // status line, to build each case.
    RelayLimits limits;
    // Built with this fixture as its Ends, so BoxRoad calls back into the overrides below. It must
    // be declared after limits and before line, because line binds to it during construction.
    BoxRoad road{*this};
    // Bound once to the road's BoxLine and read by the tests to check ceilings. It stays valid as
    // long as the fixture does.
    const BoxLine& line = road.line();
    // Simulated time passed to every road call. Only wait() moves it forward.
    double now = Start;
    // Passed to relay as whether a remote user is linked. The rows expect every command, even
    // outputs off, to be refused while it is false.
    bool linked = true;
    // Records in call order. Expected lists compare the whole sequence, so order matters.
    QStringList events;
    // False while the port takes nothing, as a link that has gone down.
    bool portTakesWrites = true;

    // Records the attempt before answering, so a write the port rejects still shows in events. The
    // return value lets aCommandThePortDidNotTakeIsNotCounted make the port reject writes.
    bool writeToBox(const QString& command) override
    {
        events << QStringLiteral("box:") + visible(command);
        return portTakesWrites;
    }
    // Does nothing. A discard is seen only through what the road writes next, such as "\rS".
    void discardOutput() override {}
    // The log text has a fixed prefix per reason, followed by the command as shown, which helpers
    // such as refused() and notPlain() rebuild.
    void refused(const QString& logText) override { events << QStringLiteral("refused:") + logText; }
    // Records nothing, so no expected list has an entry for a blocked reply.
    void replyBlocked() override {}

    // A local send that skips the remote checks. Tests use it to put commands on the line and move
    // BoxLine's ceiling without any judging.
    void write(const QString& text) { road.send(text, now); }
    // Sends the message through relay, which splits it into commands and judges each against the
    // limits, the link state and the line's load.
    void remote(const QString& message) { road.relay(message, limits, linked, now); }
    // A status line that arrived whole in one read, alone, now.
    void status(qint64 levelA, qint64 levelB = 0) { arrived(levelA, levelB, now, false); }
    // One that waited in the receive buffer or came with other lines.
    void heldUpStatus(qint64 levelA) { arrived(levelA, 0, now, true); }
    // One whose first byte came at the given time, its LF now.
    void arrived(qint64 levelA, qint64 levelB, double firstByteAt, bool heldUp)
    {
        // Passes, in order, the time of the first byte, the time of the LF, the silence before the
        // first byte counted from the previous arrival, and the held-up flag. For the first line,
        // lastArrival is minus infinity, so that silence is infinite.
        road.statusRead(levelA, levelB, now, {firstByteAt, now, firstByteAt - lastArrival, heldUp});
        // Measures the next line's silence from this LF, the same way noise() does for other
        // bytes.
        lastArrival = now;
    }
    // Bytes that are no status line came from the box now.
    void noise() { lastArrival = now; }
    // Starts at minus infinity so the first line of a test always counts as following a silence.
    double lastArrival = -std::numeric_limits<double>::infinity();
    // The local user makes a limit tighter on the preferences page.
    void tighten(const std::function<void(RelayLimits&)>& edit)
    {
        // Changes the limits before the road is told. The rows then expect a discard followed by
        // "\rS", or "\rK" when outputs off was cut off.
        edit(limits);
        // Takes only the time, so the road sees the new limits through this fixture's limits when
        // relay is next called.
        road.limitsTightened(now);
    }
    // The only way time passes, so a test is fully determined by its waits.
    void wait(double seconds) { now += seconds; }
    // The events since the last call.
    QStringList take() { return std::exchange(events, {}); }
};

using Script = std::function<void(Road&)>;

// Channel A limited to the maximum, and the box's first status line reporting A at the level.
Script limitA(const QString& maximum, qint64 level)
{
    // Sets the limit, then reports the box's first status line and waits 10 s, so the next remote
    // command is judged against a settled ceiling equal to the level. For example, limitA("50",
    // 30) sets the ceiling to 30 with a maximum of 50.
    return [=](Road& road) {
        road.limits.limitA = true;
        road.limits.maxA = maximum;
        road.status(level);
        road.wait(10);
    };
}

// Same as limitA for channel B: the level goes in the status line's second argument and A reports
// 0.
Script limitB(const QString& maximum, qint64 level)
{
    return [=](Road& road) {
        road.limits.limitB = true;
        road.limits.maxB = maximum;
        road.status(0, level);
        road.wait(10);
    };
}

// Only a first status line, so the box counts as having answered and the commands are not refused
// with the notHeard text.
Script noLimits()
{
    return [](Road& road) { road.status(0); };
}

// Reports a first status line after setting the blocks, so refusals come from the preferences and
// not from the unanswered-box rule.
Script blocks(bool program, bool power)
{
    return [=](Road& road) {
        road.limits.blockProgram = program;
        road.limits.blockPower = power;
        road.status(0);
    };
}

// Shared prefix of refusals caused by limits or blocks. The command follows it trimmed, as the
// refused() rows show.
const QString ByPreferences = QStringLiteral("refused:Remote command blocked by preferences: ");

// One write to the box and nothing else. toBox is in visible() form, so a kept LF is written as
// \n.
QStringList passes(const QString& toBox)
{
    return {QStringLiteral("box:") + toBox};
}

// A refusal by the preferences, followed by a status request "S" to the box.
QStringList refused(const QString& shown)
{
    return {ByPreferences + shown, QStringLiteral("box:S")};
}

// Bytes outside printable ASCII. As with refused(), an "S" follows, and each such byte shows as ?.
QStringList notPlain(const QString& shown)
{
    return {QStringLiteral("refused:Remote command blocked, not plain text: ") + shown, QStringLiteral("box:S")};
}

// The box has not answered since the link opened. Unlike the other refusals, no "S" follows.
QStringList notHeard(const QString& shown)
{
    return {QStringLiteral("refused:Remote command blocked, the Korbo has not answered since the link opened: ") +
            shown};
}

// Outputs off always reaches the box as a bare "K", with case, blanks and line ends dropped.
QStringList outputsOff()
{
    return {QStringLiteral("box:K")};
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TestRelayCore : public QObject
{
    Q_OBJECT

private slots:
    // A message with one line is one command kept whole, line ends included. A message with more
    // lines is split at every CR or LF, and empty lines are dropped.
    void messagesAreSplitIntoCommands_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("one line") << "A40" << QStringList{"A40"};
        QTest::newRow("one line keeps its trailing line end") << "A40\n" << QStringList{"A40\n"};
        QTest::newRow("one line keeps all its trailing line ends") << "A40\n\n" << QStringList{"A40\n\n"};
        // An empty message still yields one empty command, which is why an empty remote message
        // reaches the box in a later row.
        QTest::newRow("empty message") << "" << QStringList{""};
        QTest::newRow("only a line end") << "\n" << QStringList{"\n"};
        QTest::newRow("two lines are two commands") << "A40\nA99" << QStringList{"A40", "A99"};
        // Contrast with the one-line rows: once a message has two lines, trailing line ends are no
        // longer kept.
        QTest::newRow("two lines with a trailing line end") << "A40\nA99\n" << QStringList{"A40", "A99"};
        QTest::newRow("empty lines are skipped") << "\n\nA40\n\n\nK\n" << QStringList{"A40", "K"};
        QTest::newRow("a CR inside ends a line too") << "A40\rA99" << QStringList{"A40", "A99"};
        // Splitting never trims. Blanks are judged later, by the limits.
        QTest::newRow("blanks stay with their line") << " A40 \n b+" << QStringList{" A40 ", " b+"};
    }
    void messagesAreSplitIntoCommands()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, commands);
        // Compares the split directly, without any fixture, limits or clock.
        QCOMPARE(remoteCommandsIn(message), commands);
    }

    // Each row gives a setup, a remote message and the full event list. Unless noted, the maximum
    // is 50 and the number in a row name is the level the first status line reported.
    void aRemoteCommandIsPassedRewrittenOrRefused_data()
    {
        QTest::addColumn<Script>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("events");
        const QString fifty = QStringLiteral("50");

        // 40 is at most 50, so the command is written unchanged.
        QTest::newRow("at 30 a request for 40 passes") << limitA(fifty, 30) << "A40" << passes("A40");
        QTest::newRow("at 30 a request for 50 is the maximum") << limitA(fifty, 30) << "A50" << passes("A50");
        // A request above the maximum is not refused. It is written as the maximum: 70 becomes
        // A50.
        QTest::newRow("at 30 a request for 70 is rewritten") << limitA(fifty, 30) << "A70" << passes("A50");
        QTest::newRow("at 30 a raise by one passes") << limitA(fifty, 30) << "A+" << passes("A+");
        // 49 + 1 = 50, which does not pass the maximum, so the raise passes.
        QTest::newRow("at 49 a raise by one passes") << limitA(fifty, 49) << "A+" << passes("A+");
        // 50 + 1 = 51 would pass the maximum. A raise cannot be lowered, so it is refused, and the
        // refusal is followed by "S".
        QTest::newRow("at 50 a raise by one is refused") << limitA(fifty, 50) << "A+" << refused("A+");
        QTest::newRow("at 50 a request for 60 is refused") << limitA(fifty, 50) << "A60" << refused("A60");
        // A lowering passes even when the level is already at the maximum.
        QTest::newRow("at 50 a request for 40 passes") << limitA(fifty, 50) << "A40" << passes("A40");
        // At level 60, a request for 55 is not above the current level, so it is capped to 50
        // rather than refused.
        QTest::newRow("above the maximum: no raise above it passes as it is")
            << limitA(fifty, 60) << "A55" << passes("A50");
        // 65 is above both the maximum and the current level 60. Capping would still lower the
        // level, but the row expects a refusal because the request is a raise.
        QTest::newRow("above the maximum: a raise is refused") << limitA(fifty, 60) << "A65" << refused("A65");
        QTest::newRow("above the maximum: a raise by one is refused") << limitA(fifty, 60) << "A+" << refused("A+");
        // Rewritten commands carry the number without leading zeros: 007 is written as 7.
        QTest::newRow("leading zeros are dropped") << limitA(fifty, 30) << "A007" << passes("A7");
        QTest::newRow("a lone zero stays") << limitA(fifty, 30) << "A000" << passes("A0");
        QTest::newRow("a leading zero still raises to the maximum") << limitA(fifty, 30) << "A050" << passes("A50");
        QTest::newRow("the line end is dropped") << limitA(fifty, 30) << "A40\n" << passes("A40");
        // Blanks are dropped and the letter is written in upper case. 99 is above 50, so it
        // becomes A50.
        QTest::newRow("lower case and blanks are written plainly") << limitA(fifty, 30) << "  a99" << passes("A50");
        QTest::newRow("a raise in lower case") << limitA(fifty, 30) << " a+" << passes("A+");
        // Thirty nines do not fit in 64 bits, and the request is treated as above any maximum, so
        // it becomes A50.
        QTest::newRow("digits beyond 64 bits are the maximum")
            << limitA(fifty, 30) << "A" + QString(30, '9') << passes("A50");
        // No status line has arrived, so even a raise to within the maximum is refused with the
        // notHeard text.
        QTest::newRow("before any status line a raise is refused") << Script([](Road& road) {
            road.limits.limitA = true;
            road.limits.maxA = QStringLiteral("50");
        }) << "A+" << notHeard("A+");
        QTest::newRow("before any status line a level is refused") << Script([](Road& road) {
            road.limits.limitA = true;
            road.limits.maxA = QStringLiteral("50");
        }) << "A90" << notHeard("A90");
        // Outputs off is the one command that passes before the box has answered.
        QTest::newRow("before any status line outputs off passes")
            << Script([](Road& road) { road.limits.limitA = true; }) << "K" << outputsOff();
        // The odd form "A 10" was written before the limit was set, which leaves the ceiling
        // unknown. A level request is then capped to the maximum.
        QTest::newRow("an unknown ceiling: a level is capped") << Script([](Road& road) {
            road.status(10);
            road.write(QStringLiteral("A 10"));
            road.wait(10);
            road.limits.limitA = true;
            road.limits.maxA = QStringLiteral("50");
        }) << "A90" << passes("A50");
        // With the ceiling unknown, a raise cannot be bounded, so it is refused.
        QTest::newRow("an unknown ceiling: a raise is refused") << Script([](Road& road) {
            road.status(10);
            road.write(QStringLiteral("A 10"));
            road.wait(10);
            road.limits.limitA = true;
            road.limits.maxA = QStringLiteral("50");
        }) << "A+" << refused("A+");
        // A link opened again may reach another device under the port's name: nothing but outputs off reaches it
        // before it has answered.
        for (const char* command : {"A20", "S", "M1", "b+"}) {
            // After road.opened(), even "S" and a lowering are refused until a new status line
            // arrives.
            QTest::addRow("a link opened again: \"%s\" is refused until the box answers", command)
                << Script([](Road& road) {
                       limitA(QStringLiteral("50"), 30)(road);
                       road.road.opened();
                   })
                << QString::fromLatin1(command) << notHeard(QString::fromLatin1(command));
        }
        // Outputs off passes straight after the link opens.
        QTest::newRow("a link opened again: outputs off passes") << Script([](Road& road) {
            limitA(QStringLiteral("50"), 30)(road);
            road.road.opened();
        }) << "K" << outputsOff();
        // The first status line after opening sets the ceiling to 20, so A40 passes as it is.
        QTest::newRow("a link opened again: its first status line lets commands pass") << Script([](Road& road) {
            limitA(QStringLiteral("50"), 30)(road);
            road.road.opened();
            road.status(20);
        }) << "A40" << passes("A40");

        // A maximum that is not a plain decimal number lets a channel only go down.
        for (const char* maximum : {"", "5e-1", "+50", "50abc", "50.", "0x32", "5 0"}) {
            // None of these maxima is a plain decimal number. Holding the level 30 is refused as
            // well as raising it, so the channel can only go down.
            QTest::addRow("maximum \"%s\": the level it holds is refused", maximum)
                << limitA(QString::fromLatin1(maximum), 30) << "A30" << refused("A30");
            QTest::addRow("maximum \"%s\": a raise is refused", maximum)
                << limitA(QString::fromLatin1(maximum), 30) << "A+" << refused("A+");
            // " a029" is a lowering from 30 to 29 and is rewritten plainly as A29.
            QTest::addRow("maximum \"%s\": a lowering passes", maximum)
                << limitA(QString::fromLatin1(maximum), 30) << " a029" << passes("A29");
        }
        // With no status line yet, even A0 is refused with the notHeard text, though the maximum
        // is empty.
        QTest::newRow("maximum of no number: nothing passes before any status line")
            << Script([](Road& road) { road.limits.limitA = true; }) << "A0" << notHeard("A0");
        // Blanks and tabs around the maximum are ignored, so 70 is capped to 50.
        QTest::newRow("blanks around the maximum: a request past it is rewritten")
            << limitA(" 50\t", 30) << "A70" << passes("A50");
        QTest::newRow("blanks around the maximum: a raise at it is refused")
            << limitA("50 ", 50) << "A+" << refused("A+");
        // The maximum 50.5: at level 49 a raise gives 50 ≤ 50.5 and passes, and at 50 a raise
        // gives 51 > 50.5 and is refused.
        QTest::newRow("a fraction: a raise to below it passes") << limitA("50.5", 49) << "A+" << passes("A+");
        QTest::newRow("a fraction: a raise past it is refused") << limitA("50.5", 50) << "A+" << refused("A+");
        // A request past a fractional maximum is written as its whole part: 70 becomes A50.
        QTest::newRow("a fraction: a request past it is truncated") << limitA("50.5", 30) << "A70" << passes("A50");
        QTest::newRow("a fraction: a request below it passes") << limitA("50.5", 30) << "A50" << passes("A50");

        // Any other form that holds a limited channel's letter is refused: boxes read them differently.
        for (const char* form : {"A 90", "A+ 30", "A-5", "A-", "A9e1", "A0x5A", "AB70", "xA90", "A+5", "A4 ", "Aa",
                                 "a 9", "BA9", "K A90", "MA"})
            QTest::addRow("form \"%s\" is refused", form)
                << limitA(fifty, 10) << QString::fromLatin1(form) << refused(QString::fromLatin1(form).trimmed());
        // Bytes outside printable ASCII are refused on every channel: a box may drop them or strip bit 7.
        QTest::newRow("a tab") << noLimits() << "A\t90" << notPlain("A?90");
        // A NUL in the middle is refused, and the log shows it as ?.
        QTest::newRow("a NUL") << noLimits() << QStringLiteral("A9") + QChar(0) + QStringLiteral("0")
                               << notPlain("A9?0");
        // Characters with bit 7 set are refused even when nothing is limited.
        QTest::newRow("bit 7 set") << noLimits() << QStringLiteral("A") + QChar(0xB9) + QChar(0xB0) << notPlain("A??");
        QTest::newRow("a letter with bit 7 set")
            << noLimits() << QString(QChar(0xC1)) + QStringLiteral("90") << notPlain("?90");
        QTest::newRow("a DEL") << noLimits() << QStringLiteral("Z") + QChar(0x7F) << notPlain("Z?");

        // With no limit, odd forms pass byte for byte, the line end included.
        QTest::newRow("without a limit any form passes unchanged") << noLimits() << "A 90\n" << passes("A 90\\n");
        // While a level is limited, a command that names no channel is refused: a box may apply it to either.
        for (const char* form : {"90", "+", "-5", "  7", "*", "?A", "", "\n", "   \n"})
            QTest::addRow("no channel named: \"%s\" is refused", form)
                << limitA(fifty, 10) << QString::fromLatin1(form) << refused(QString::fromLatin1(form).trimmed());
        // While a level is limited only the shapes every box reads alike pass, in upper case: a box that selects a
        // channel by its letter and splits a line at blanks or commas, one that skips what begins no command, and
        // one with a letter for both channels read these as levels.
        for (const char* form :
             {"S 90", "S,+", "K 90", "M1 90", "X90", "C90", "M", "L5x", "-", "m1", "s", "h", "b90", "b+", "B9 0"})
            QTest::addRow("unknown shape: \"%s\" is refused", form)
                << limitA(fifty, 10) << QString::fromLatin1(form) << refused(QString::fromLatin1(form).trimmed());
        // Known shapes pass exactly as sent, blanks and line end included, unlike rewritten
        // levels.
        for (const char* form : {"S", " S\n", "M12", "L", "H20", "B90", "B+", "B-", "B0"})
            QTest::addRow("known shape: \"%s\" passes", form)
                << limitA(fifty, 10) << QString::fromLatin1(form)
                << passes(QString::fromLatin1(form).replace(QLatin1Char('\n'), QLatin1String("\\n")));
        // Limiting either channel is enough to refuse a command of unknown shape.
        QTest::newRow("unknown shape: refused while only B is limited") << limitB(fifty, 10) << "C90" << refused("C90");
        for (const char* form : {"C90", "m90", "S 90", "b+"})
            QTest::addRow("without a limit: \"%s\" passes", form)
                << noLimits() << QString::fromLatin1(form) << passes(QString::fromLatin1(form));
        QTest::newRow("no channel named: refused while only B is limited")
            << limitB(fifty, 10) << "90" << refused("90");
        QTest::newRow("no channel named: passes without a limit") << noLimits() << "90" << passes("90");
        // With only B limited, A90 passes unchanged.
        QTest::newRow("the other channel's limit does not apply") << limitB(fifty, 10) << "A90" << passes("A90");
        QTest::newRow("B: a raise at the maximum is refused") << limitB(fifty, 50) << "B+" << refused("B+");
        QTest::newRow("B: a request past the maximum is rewritten") << limitB(fifty, 10) << "b70" << passes("B50");
        // A form that names the limited channel B and then A is refused.
        QTest::newRow("B: a form naming A too is refused") << limitB(fifty, 10) << "B70A" << refused("B70A");

        // Program changes pass unless blockProgram is set.
        QTest::newRow("program change allowed") << noLimits() << "M2" << passes("M2");
        QTest::newRow("program change blocked") << blocks(true, false) << " m2\n" << refused("m2");
        // blockPower refuses both L and H forms. The log shows the command trimmed, in the case it
        // was sent.
        QTest::newRow("power change blocked: L") << blocks(false, true) << "L" << refused("L");
        QTest::newRow("power change blocked: H") << blocks(false, true) << " h1" << refused("h1");

        // K passes even at a limited channel.
        QTest::newRow("outputs off") << limitA(fifty, 10) << "K" << outputsOff();
        QTest::newRow("outputs off in lower case with blanks and a line end") << limitA(fifty, 10) << "  k\n"
                                                                              << outputsOff();
        QTest::newRow("a status request passes") << limitA(fifty, 50) << "S" << passes("S");
        // The empty command from remoteCommandsIn is written as an empty write.
        QTest::newRow("an empty message reaches the box") << noLimits() << "" << passes("");
        QTest::newRow("a lone line end reaches the box") << noLimits() << "\n" << passes("\\n");

        // 256 characters is the longest command that passes.
        QTest::newRow("256 characters pass") << noLimits() << QString(256, 'Z') << passes(QString(256, 'Z'));
        // The log shows the first 256 characters followed by "...", and no "S" follows this
        // refusal.
        QTest::newRow("257 characters are refused")
            << noLimits() << QString(257, 'Z')
            << QStringList{"refused:Remote command blocked, longer than 256 characters: " + QString(256, 'Z') + "..."};
        // A trailing LF makes 257 characters, so the length check counts it.
        QTest::newRow("line ends count to the length")
            << noLimits() << QString(256, 'Z') + "\n"
            << QStringList{"refused:Remote command blocked, longer than 256 characters: " + QString(256, 'Z') + "..."};
        // Each line of the message gets its own refusal, and no "S" is sent.
        QTest::newRow("with nobody linked nothing reaches the box")
            << Script([](Road& road) { road.linked = false; }) << "S\nA10"
            << QStringList{"refused:Remote command blocked, no remote user is linked: S",
                           "refused:Remote command blocked, no remote user is linked: A10"};
        QTest::newRow("with nobody linked not even outputs off")
            << Script([](Road& road) { road.linked = false; }) << "K"
            << QStringList{"refused:Remote command blocked, no remote user is linked: K"};

        // At 48: the first raise makes 49, the second 50, and the third would make 51, so it is
        // refused. Each line is judged on the ceiling left by the line before it.
        QTest::newRow("lines: each is judged after the one before")
            << limitA(fifty, 48) << "A+\nA+\nA+" << passes("A+") + passes("A+") + refused("A+");
        // A refusal in the middle does not stop the lines after it.
        QTest::newRow("lines: a refusal in the middle") << blocks(true, false) << "A1\nM2\nB3\n"
                                                        << passes("A1") + refused("M2") + passes("B3");
    }
    // Runs one row: fresh fixture, setup, cleared events, one remote message, then a comparison of
    // every event.
    void aRemoteCommandIsPassedRewrittenOrRefused()
    {
        QFETCH(Script, setup);
        QFETCH(QString, message);
        QFETCH(QStringList, events);
        Road road;
        setup(road);
        // Drops writes that the setup made itself, so expected lists hold only the message's own
        // effects.
        road.take();
        road.remote(message);
        QCOMPARE(road.events, events);
    }

    // Ways a remote user could take channel A (limited to 50) past its maximum on boxes that read commands or
    // report levels otherwise than the strict box; each scenario ends in what the box is sent.
    void attacksOnTheLimitsFail_data()
    {
        // Each row is a scenario run on a fresh fixture, the events it should leave, and channel
        // A's ceiling afterwards.
        QTest::addColumn<Script>("attack");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("ceiling");
        // Expected refusal for the scenario that sends 2100 line ends: no command text comes
        // before the dots.
        const QString tooLong = QStringLiteral("refused:Remote command blocked, longer than 256 characters: ...");
        // Like limitA with the maximum 50, but it also clears events, so each expected list starts
        // with the scenario's own commands.
        const auto limitedAt = [](qint64 level) {
            return [=](Road& road) {
                road.limits.limitA = true;
                road.limits.maxA = QStringLiteral("50");
                road.status(level);
                road.wait(10);
                road.take();
            };
        };

        QTest::newRow("a flood of line ends makes a stale answer look fresh") << Script([=](Road& road) {
            limitedAt(40)(road);
            road.remote(QStringLiteral("S\nA50"));
            road.remote(QString(2100, QLatin1Char('\n')));
            road.wait(3);
            road.status(40); // the answer to "S", read after "A50"
            road.remote(QStringLiteral("A+"));
        }) << passes("S") + passes("A50") + QStringList{tooLong} + refused("A+")
                                                                              << qint64(50);
        // The text that looks like a status line names no channel, so it is refused. The status
        // line that follows reports 90, and A80 is then capped to A50.
        QTest::newRow("a status line forged through a box that echoes") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("0:180:0:0:0:0:0:0:1")); // names no channel
            road.status(90);                                    // an echo all the same
            road.remote(QStringLiteral("A80"));
        }) << refused("0:180:0:0:0:0:0:0:1") + passes("A50") << qint64(50);
        // From 45, five raises reach 50 and all pass. The answer 0.5 s later reports 50, and A55
        // is still written as A50, leaving the ceiling at 50.
        QTest::newRow("an answer composed after the raises that followed its request") << Script([=](Road& road) {
            limitedAt(45)(road);
            road.remote(QStringLiteral("S\nA+\nA+\nA+\nA+\nA+"));
            road.wait(0.5);
            road.status(50);
            road.remote(QStringLiteral("A55"));
        }) << passes("S") + passes("A+") + passes("A+") + passes("A+") + passes("A+") + passes("A+") + passes("A50")
                                                                                       << qint64(50);
        // All five forms are refused, so nothing reaches the box and the ceiling stays 10.
        QTest::newRow("number forms a lenient box reads as more") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("A 90\nA+ 30\nA-5\nA9e1\nA0x5A"));
        }) << refused("A 90") + refused("A+ 30") + refused("A-5") + refused("A9e1") + refused("A0x5A")
                                                                  << qint64(10);
        // At 60, the box may hold 0 after M1, so A55 is not trusted as a lowering and is capped to
        // A50.
        QTest::newRow("no raise from a level the box no longer holds") << Script([=](Road& road) {
            limitedAt(60)(road);
            road.remote(QStringLiteral("M1")); // zeroes the outputs on some boxes
            road.remote(QStringLiteral("A55"));
        }) << passes("M1") + passes("A50") << qint64(50);
        // Three 256-character commands and A90 go out while nothing is limited. Tightening
        // discards them, and the road writes "\rS". Since the discard may stop among commands of
        // unknown shape, the ceiling is unknown and the raise is refused.
        QTest::newRow("a limit set while a level is still on the line")
            << Script([](Road& road) {
                   road.status(10);
                   road.wait(10);
                   road.take();
                   for (int i = 0; i < 3; ++i)
                       road.remote(QString(256, QLatin1Char('Z')));
                   road.remote(QStringLiteral("A90"));
                   road.tighten([](RelayLimits& limits) {
                       limits.limitA = true;
                       limits.maxA = QStringLiteral("50");
                   });
                   road.remote(QStringLiteral("A+"));
               })
            // Commands of unknown shapes leave nothing known, and the discard may stop anywhere among them.
            << passes(QString(256, 'Z')) + passes(QString(256, 'Z')) + passes(QString(256, 'Z')) + passes("A90") +
                   passes("\\rS") + refused("A+")
            << BoxLine::Unknown;

        QTest::newRow("a letter with bit 7 set") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QString(QChar(0xC1)) + QChar(0xB9) + QChar(0xB0));
        }) << notPlain("???") << qint64(10);
        // "K\n" is written as a bare "K", so a box that reads only exact commands still sees
        // outputs off. A10 then sets the ceiling to 10.
        QTest::newRow("outputs off with a line end reaches a strict box exactly") << Script([=](Road& road) {
            limitedAt(50)(road);
            road.remote(QStringLiteral("K\n"));
            road.remote(QStringLiteral(" A10"));
        }) << passes("K") + passes("A10") << qint64(10);
        // The discard may stop after A+ landed and before A10, so the ceiling goes to 41, the
        // highest since the line was idle, rather than staying at 10.
        QTest::newRow("a discarded lowering after a raise has landed") << Script([=](Road& road) {
            limitedAt(40)(road);
            road.remote(QStringLiteral("A+\nA10"));
            road.tighten([](RelayLimits& limits) { limits.maxA = QStringLiteral("45"); });
        }) << passes("A+") + passes("A10") + passes("\\rS") << qint64(41);
        // The K was still on the line when the limits were tightened, so after the discard it is
        // written again as "\rK", followed by "S". The ceiling is 0.
        QTest::newRow("a discarded outputs off is written again") << Script([=](Road& road) {
            limitedAt(40)(road);
            road.remote(QStringLiteral("K"));
            road.tighten([](RelayLimits& limits) { limits.blockPower = true; });
        }) << passes("K") + passes("\\rK") + passes("S") << qint64(0);
        // The K was read 10 s before, so the discard repeats only "\rS". The highest value since
        // the line went idle is the 10 from A10.
        QTest::newRow("an outputs off the box read long ago is not written again") << Script([=](Road& road) {
            limitedAt(40)(road);
            road.remote(QStringLiteral("K"));
            road.wait(10);
            road.remote(QStringLiteral("A10"));
            road.tighten([](RelayLimits& limits) { limits.blockPower = true; });
        }) << passes("K") + passes("A10") + passes("\\rS") << qint64(10);
        // "A 90" passed while nothing was limited and left the ceiling unknown. A later status
        // line of 10 does not make it known again, so the raise is refused.
        QTest::newRow("an odd form while the channel was not limited") << Script([](Road& road) {
            road.status(10);
            road.wait(10);
            road.take();
            road.remote(QStringLiteral("A 90"));
            road.wait(10);
            road.tighten([](RelayLimits& limits) {
                limits.limitA = true;
                limits.maxA = QStringLiteral("50");
            });
            road.status(10);
            road.remote(QStringLiteral("A+"));
        }) << passes("A 90") + refused("A+") << BoxLine::Unknown;
        // The status line of 49 may predate the queued A+, so the ceiling is 49 + 1 = 50 and the
        // second raise is refused.
        QTest::newRow("a hand on the box answered before a queued raise lands") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("A20"));
            road.wait(10);
            road.remote(QStringLiteral("A+"));
            road.status(49); // set by hand, reported before the raise is read
            road.remote(QStringLiteral("A+"));
        }) << passes("A20") + passes("A+") + refused("A+") << qint64(50);
        // After K the level is 0, and "A-" is refused. The ceiling stays 0.
        QTest::newRow("a lowering an 8-bit box wraps round") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("K\nA-"));
        }) << passes("K") + refused("A-") << qint64(0);
        // A bare number or a bare "+" names no channel and is refused, though A was the last
        // channel named.
        QTest::newRow("a bare number for the channel a box selected by its letter") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("A10\n90\n+"));
        }) << passes("A10") + refused("90") + refused("+") << qint64(10);
        // Each empty command is refused with an empty shown text. The ceiling stays at 50 from A49
        // and A+.
        QTest::newRow("empty lines to a box that repeats its last command") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("A49"));
            road.remote(QStringLiteral("A+"));
            road.remote(QString());
            road.remote(QStringLiteral("\n"));
        }) << passes("A49") + passes("A+") + refused("") + refused("") << qint64(50);
        // A bare number written while nothing was limited makes the ceiling unknown, so once a
        // limit is set the raise is refused.
        QTest::newRow("a bare number while nothing was limited") << Script([](Road& road) {
            road.status(10);
            road.wait(10);
            road.take();
            road.remote(QStringLiteral("A10"));
            road.remote(QStringLiteral("90"));
            road.wait(10);
            road.tighten([](RelayLimits& limits) {
                limits.limitA = true;
                limits.maxA = QStringLiteral("50");
            });
            road.remote(QStringLiteral("A+"));
        }) << passes("A10") + passes("90") + refused("A+") << BoxLine::Unknown;
        // The status line of 49 may come before the box has acted on the held raise, so the
        // ceiling is 50 and the next raise is refused.
        QTest::newRow("a box acting on the next line reports on its own after a held raise") << Script([=](Road& road) {
            limitedAt(49)(road);
            road.remote(QStringLiteral("A+")); // held until the next line arrives
            road.wait(10);
            road.status(49); // reported on its own, the raise not yet applied
            road.remote(QStringLiteral("A+"));
        }) << passes("A+") + refused("A+") << qint64(50);
        // Six answers of 10 arrive close together after A50 was written. Any of them may have been
        // composed earlier, so none lowers the ceiling from 50, and the raise is refused.
        QTest::newRow("a jam of status answers back to back, composed before a level arrived")
            << Script([=](Road& road) {
                   limitedAt(10)(road);
                   road.remote(QStringLiteral("S\nS\nA50\nS"));
                   road.wait(2.5);
                   for (int answer = 0; answer < 6; ++answer) {
                       road.wait(0.1);
                       road.status(10);
                   }
                   road.remote(QStringLiteral("A+"));
               })
            << passes("S") + passes("S") + passes("A50") + passes("S") + refused("A+") << qint64(50);
        // The first answer arrives 3.2 s after its probe, which marks the box as late. After that
        // even a timely quiet answer does not lower the ceiling from 50. Only opened() followed by
        // a status line sets it back to 40.
        QTest::newRow("a box whose answers come 3 s late lowers no ceiling until the link opens again")
            << Script([=](Road& road) {
                   limitedAt(40)(road);
                   road.write(QStringLiteral("S")); // a probe, after 10 s without a write
                   road.wait(0.5);
                   road.remote(QStringLiteral("A50\nS"));
                   road.wait(2.7);
                   road.status(40); // the answer to the probe, composed as the box read it
                   road.remote(QStringLiteral("A+"));
                   road.wait(10);
                   road.write(QStringLiteral("S"));
                   road.wait(0.5);
                   road.status(40); // answered in time, but the box has answered late once
                   road.wait(10);
                   road.status(40);
                   road.remote(QStringLiteral("A+"));
                   road.road.opened();
                   road.status(40);
               })
            << passes("S") + passes("A50") + passes("S") + refused("A+") + passes("S") + refused("A+") << qint64(40);
        // A held-up status line may have waited behind other bytes since before A50 landed, so it
        // does not lower the ceiling.
        QTest::newRow("a stale status line left in the receive buffer behind a noise byte") << Script([=](Road& road) {
            limitedAt(10)(road);
            road.remote(QStringLiteral("A50\nS"));
            road.wait(10);
            road.heldUpStatus(10); // its LF came long ago; a later read ended the noise
            road.remote(QStringLiteral("A+"));
        }) << passes("A50") + passes("S") + refused("A+") << qint64(50);
        // At 47, two raises give 49. The answer 0.5 s later counts them again, making 51, so the
        // third raise is refused. A quiet answer 3 s later lowers the ceiling to 49, and one raise
        // to 50 passes before the next is refused.
        QTest::newRow("a raise refused near the maximum passes once the line is quiet") << Script([=](Road& road) {
            limitedAt(47)(road);
            road.remote(QStringLiteral("A+"));
            road.wait(1);
            road.remote(QStringLiteral("A+"));
            road.wait(0.5);
            road.status(49); // holds both raises, but may not: the ceiling goes to 51
            road.remote(QStringLiteral("A+"));
            road.wait(3);
            road.status(49); // the answer to the refusal's "S", from a quiet line
            road.remote(QStringLiteral("A+"));
            road.remote(QStringLiteral("A+"));
        }) << passes("A+") + passes("A+") + refused("A+") + passes("A+") + refused("A+") << qint64(50);
        // Ticking blockProgram while M1 is queued discards it, and the road writes "\rS". The
        // ceiling stays 10.
        QTest::newRow("a program change still queued when the block is ticked") << Script([](Road& road) {
            road.status(10);
            road.wait(10);
            road.take();
            road.remote(QStringLiteral("M1"));
            road.tighten([](RelayLimits& limits) { limits.blockProgram = true; });
        }) << passes("M1") + passes("\\rS") << qint64(10);
    }
    // Checks both the events and channel A's ceiling, so a scenario cannot pass by sending the
    // right commands while the ceiling drifts.
    void attacksOnTheLimitsFail()
    {
        QFETCH(Script, attack);
        QFETCH(QStringList, events);
        QFETCH(qint64, ceiling);
        Road road;
        attack(road);
        QCOMPARE(road.events, events);
        QCOMPARE(road.line.ceiling(u'A'), ceiling);
    }

    // The busy check counts each command's own bytes with its CR.
    void aFloodOfLinesIsRefusedOnceTheLineIsBusy()
    {
        // The first status line lets commands pass. No limit is set, so only the line's load can
        // refuse them.
        Road road;
        road.status(0);
        // 600 commands of three bytes each, "A1" and its CR.
        road.remote(QStringLiteral("A1\n").repeated(600));
        // Three bytes each ("A1" and CR): 320 fill exactly one second, the rest are refused.
        QCOMPARE(road.events.count(QStringLiteral("box:A1")), 320);
        // The 280 commands past one second of line time are refused as busy.
        QCOMPARE(road.events.count(QStringLiteral("refused:Remote command blocked, the line to the Korbo is busy: A1")),
                 600 - 320);
        // A refusal by the limits asks for no status while the line has no room for it.
        road.take();
        // A block refusal while the line is full sends no "S", so the only event is the refusal.
        road.limits.blockProgram = true;
        road.remote(QStringLiteral("M1"));
        QCOMPARE(road.take(), QStringList{ByPreferences + QStringLiteral("M1")});
        // With 0.8 s still queued, a command of 0.21 s is refused.
        road.wait(0.2);
        // After 0.2 s, 0.8 s is still queued. 200 characters plus a CR is 201 bytes, about 0.21 s
        // at 960 bytes a second, and the total passes one second.
        road.remote(QString(200, 'Z'));
        const QStringList events = road.take();
        QCOMPARE(events.size(), 1);
        QVERIFY(events.first().startsWith(QStringLiteral("refused:")));
        // Outputs off still reaches the busy line, written after a CR.
        road.remote(QStringLiteral("K"));
        QCOMPARE(road.take().last(), QStringLiteral("box:\\rK"));
    }

    // Only digits are accepted, with an optional fraction that has digits on both sides of its
    // point, and with blanks around the number ignored. Signs, exponents, inner blanks, commas,
    // hex and non-ASCII digits give no value.
    void aMaximumIsAPlainDecimalNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("digits") << "50" << 50.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("a fraction") << "50.25" << 50.25;
        QTest::newRow("leading zeros") << "007" << 7.0;
        QTest::newRow("blanks around it") << " \t5 " << 5.0;
        for (const char* text : {"", " ", ".5", "5.", "+5", "-5", "5e1", "5 5", "5,5", "0x5", "5.5.5", "٥"})
            QTest::addRow("\"%s\" is none", text) << QString::fromUtf8(text) << -1.0;
    }
    void aMaximumIsAPlainDecimalNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // value_or(-1.0) turns the missing value into -1, which the rows use for "none".
        QCOMPARE(plainMaximum(text).value_or(-1.0), value);
    }

    // Each row runs a script and checks channel A's ceiling. unknown is BoxLine::Unknown.
    void theCeilingFollowsWhatWasWritten_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<qint64>("ceiling");
        const qint64 unknown = BoxLine::Unknown;
        // Writes through the local path, so the ceiling follows the text exactly, with no
        // rewriting.
        const auto written = [](const QString& text) { return [=](Road& road) { road.write(text); }; };
        // Copies the initializer list into a vector, because the list's array would not outlive
        // the expression that built it. The 10 s wait after each step makes each later status line
        // follow a quiet line.
        const auto then = [](std::initializer_list<Script> steps) {
            return Script([steps = std::vector<Script>(steps)](Road& road) {
                for (const Script& step : steps) {
                    step(road);
                    road.wait(10);
                }
            });
        };
        const auto status = [](qint64 level) { return [=](Road& road) { road.status(level); }; };

        // With no status line and no write, the ceiling is unknown.
        QTest::newRow("nothing known before the first status line") << then({}) << unknown;
        QTest::newRow("the first status line sets it") << then({status(40)}) << qint64(40);
        // The box at 40, then "A+" and an answer 1 s later that may not hold the raise yet: the ceiling counts the
        // raise twice (42), though the program's own commands leave the box at 41.
        const auto countedTwice = [](Road& road) {
            // The first status line sets the ceiling to 40.
            road.status(40);
            road.wait(10);
            road.write(QStringLiteral("A+"));
            road.write(QStringLiteral("S"));
            road.wait(1);
            // One second after A+ and S, the answer 41 may have been composed before the raise, so
            // the raise is counted again: 41 + 1 = 42.
            road.status(41);
            road.wait(10);
        };
        const auto afterCountedTwice = [=](const Script& step) {
            return Script([=](Road& road) {
                countedTwice(road);
                step(road);
            });
        };
        QTest::newRow("a raise is counted twice") << afterCountedTwice([](Road&) {}) << qint64(42);
        // A status line after 10 s of quiet reports 41, which takes back the second count.
        QTest::newRow("a quiet status line takes back a raise counted twice")
            << afterCountedTwice(status(41)) << qint64(41);
        // A quiet report of 30 cannot take the ceiling below 41, the level that the program's own
        // A+ left on top of 40.
        QTest::newRow("a quiet status line lowers it no further than the program's commands leave the box")
            << afterCountedTwice(status(30)) << qint64(41);
        // Nothing was written after the first status line, so a quiet report of 30 leaves the
        // ceiling at 40.
        QTest::newRow("a quiet status line after the first lowers it no further")
            << then({status(40), status(30)}) << qint64(40);
        // A45 then A+ make 46. The answer 1 s later reports 46 and may predate the raise, giving
        // 47. A quiet report of 46 after 10 s then lowers it to 46.
        QTest::newRow("a quiet status line after a level's next line lowers it") << Script([](Road& road) {
            road.status(40);
            road.wait(10);
            road.write(QStringLiteral("A45"));
            road.write(QStringLiteral("A+"));
            road.write(QStringLiteral("S"));
            road.wait(1);
            road.status(46); // the answer, too soon after the level to lower it: 47
            road.wait(10);
            road.status(46);
        }) << qint64(46);
        // A status line flagged as held up never lowers the ceiling, so it stays 42.
        QTest::newRow("a status line held up in the receive buffer cannot lower it")
            << afterCountedTwice([](Road& road) { road.heldUpStatus(41); }) << qint64(42);
        QTest::newRow("a status line that follows other bytes closely cannot lower it")
            << afterCountedTwice([](Road& road) {
                   // Other bytes arrive 0.29 s before the status line, which is too close for the
                   // line to count as following a silence.
                   road.noise();
                   road.wait(0.29);
                   road.status(41);
               })
            << qint64(42);
        QTest::newRow("a status line after a silence lowers it, though another came 2 s before")
            << afterCountedTwice([](Road& road) {
                   // The held-up line cannot lower the ceiling, but the line that follows 2 s of
                   // silence can, bringing it to 41.
                   road.heldUpStatus(41);
                   road.wait(2);
                   road.status(41);
               })
            << qint64(41);
        // The first byte came 0.26 s before the LF, so the line took too long to arrive to lower
        // the ceiling.
        QTest::newRow("a status line that took over 0.25 s to arrive cannot lower it")
            << afterCountedTwice([](Road& road) { road.arrived(41, 0, road.now - 0.26, false); }) << qint64(42);
        QTest::newRow("a status line soon after a command was read cannot lower it")
            << afterCountedTwice([](Road& road) {
                   // M1 was read by the box 2 s before, which is too recent for the answer to
                   // lower the ceiling.
                   road.write(QStringLiteral("M1"));
                   road.write(QStringLiteral("S"));
                   road.wait(2);
                   road.status(41);
               })
            << qint64(42);
        QTest::newRow("a status line before the line after a command cannot lower it")
            << afterCountedTwice([](Road& road) {
                   // Nothing follows M1 on the line, and a box may act on a line only when the
                   // next one arrives, so even after 10 s the ceiling stays 42.
                   road.write(QStringLiteral("M1"));
                   road.wait(10);
                   road.status(41);
               })
            << qint64(42);
        QTest::newRow("a box that answered a probe late cannot lower it")
            << Script([=](Road& road) {
                   road.status(40);
                   road.wait(10);
                   // The probe's answer comes 3 s later. That marks the box as late, so the quiet
                   // status line at the end cannot lower the ceiling from 42.
                   road.write(QStringLiteral("S")); // a probe
                   road.wait(3);
                   road.status(40); // composed as the box read the probe, 2.9 s before
                   road.wait(10);
                   countedTwice(road);
                   road.status(41);
               })
            << qint64(42);
        QTest::newRow("a probe's late answer that comes after a later probe")
            << Script([=](Road& road) {
                   road.status(40);
                   road.wait(10);
                   road.write(QStringLiteral("S")); // a probe
                   road.wait(0.5);
                   // The line after the probe reaches the box 0.5 s after it.
                   road.write(QStringLiteral("M1")); // the line after it
                   road.wait(3);
                   road.write(QStringLiteral("S")); // another probe
                   road.wait(0.05);
                   // This answer arrives just after a second probe, yet it still marks the box as
                   // late, since it came 3 s after M1 reached the box.
                   road.status(40); // the first probe's answer, 2.9 s after the box read the line after it
                   road.wait(10);
                   countedTwice(road);
                   road.status(41);
               })
            << qint64(42);
        // A later status line may raise the ceiling: 40 becomes 60.
        QTest::newRow("a later status line raises it") << then({status(40), status(60)}) << qint64(60);
        // A plainly written level replaces the ceiling, even when that lowers it from 40 to 10.
        QTest::newRow("a level written sets it") << then({status(40), written("A10")}) << qint64(10);
        // A status line of 5 does not undo the level 10 that was written before it.
        QTest::newRow("a level written before the first status line")
            << then({written("A10"), status(5)}) << qint64(10);
        // A raise adds one to a known ceiling: 10 becomes 11.
        QTest::newRow("a raise adds one") << then({written("A10"), written("A+")}) << qint64(11);
        QTest::newRow("outputs off zeroes it") << then({status(40), written("K")}) << qint64(0);
        // A CR before K still counts as outputs off, as the discard's repeated "\rK" needs.
        QTest::newRow("outputs off after a CR") << then({status(40), written("\rK")}) << qint64(0);
        // A command for the other channel leaves A's ceiling at 40.
        QTest::newRow("the other channel leaves it") << then({status(40), written("B10")}) << qint64(40);
        for (const char* form : {"B+", "B-", "B090", "M1", "L", "H20", " S\n"})
            QTest::addRow("\"%s\" leaves it", form) << then({status(40), written(form)}) << qint64(40);
        QTest::newRow("other commands leave it") << then({status(40), written("M1"), written("S")}) << qint64(40);
        // Any written form other than the plain ones makes the ceiling unknown. That includes
        // lower case, leading zeros, blanks, line ends and bare numbers, which the remote path
        // rewrites away before they are written.
        for (const char* form : {"A 10", "a10", "A010", "A10\n", "A-",   "A+5", " A10", "K A10", "xa", "90",  "+",
                                 " -5",  "",    " ",    "\n",    "S 90", "C90", "X90",  "m1",    "s",  "b10", "-"})
            QTest::addRow("\"%s\" leaves nothing known", form) << then({status(40), written(form)}) << unknown;
        // A status line cannot recover an unknown ceiling. Only a plain level or outputs off sets
        // it again.
        QTest::newRow("a status line does not make an unknown ceiling known")
            << then({status(40), written("A 10"), status(10)}) << unknown;
        // Thirty nines written plainly make the ceiling unknown, whereas the remote path caps such
        // a request to the maximum.
        QTest::newRow("digits beyond 64 bits") << then({written("A" + QString(30, '9'))}) << unknown;
        // Adding one to an unknown ceiling leaves it unknown.
        QTest::newRow("a raise on an unknown ceiling") << then({written("A+")}) << unknown;
        // The S after the first raise reached the box 3 s before the status line, more than 2.5 s,
        // so that raise is not counted again. The second raise has no line after it, so it is: 45
        // + 1 = 46.
        QTest::newRow("a status line counts each raise until 2.5 s after the box read the line after it")
            << Script([](Road& road) {
                   road.write(QStringLiteral("A20"));
                   road.write(QStringLiteral("A+"));
                   road.write(QStringLiteral("S"));
                   road.wait(1.5);
                   road.write(QStringLiteral("A+"));
                   road.wait(1.5); // the line after the first raise reached the box more than 2.5 s ago
                   road.status(45);
               })
            << qint64(46);
        // A box may act on a line only when the next one arrives.
        QTest::newRow("a probe answered soon after the line that followed it: the box is not late")
            << Script([=](Road& road) {
                   // The first status line sets the ceiling to 40.
                   road.status(40);
                   road.wait(10);
                   road.write(QStringLiteral("S")); // a probe
                   road.wait(2);
                   // A box that acts on a line only when the next one arrives answers the first
                   // probe once this second S arrives.
                   road.write(QStringLiteral("S")); // a box that acts on the next line answers the probe now
                   road.wait(2);
                   // The answer comes 2 s after the second S, so it is not counted as late, and
                   // the quiet status line at the end lowers the ceiling to 41.
                   road.status(40);
                   road.wait(10);
                   countedTwice(road);
                   road.status(41);
               })
            << qint64(41);
        // A+ is written before any status line. The first status line sets the ceiling to 20, and
        // the raise is counted on top of it, making 21.
        QTest::newRow("a raise with no line after it counts however long ago it was written") << Script([](Road& road) {
            road.write(QStringLiteral("A+"));
            road.wait(3);
            road.status(20); // the first status line: it sets the ceiling
        }) << qint64(21);
        QTest::newRow("a status line that waited in the receive buffer counts raises from its first byte")
            << Script([](Road& road) {
                   road.write(QStringLiteral("A+"));
                   road.write(QStringLiteral("S"));
                   road.wait(3.5);
                   // Its first byte came 0.5 s after the S that followed the raise, so the raise
                   // counts: 20 + 1 = 21.
                   road.arrived(20, 0, road.now - 3, true); // its first byte came 0.5 s after the raise
               })
            << qint64(21);
    }
    // Runs a script on a fresh fixture and checks only channel A's ceiling.
    void theCeilingFollowsWhatWasWritten()
    {
        QFETCH(Script, script);
        QFETCH(qint64, ceiling);
        Road road;
        script(road);
        QCOMPARE(road.line.ceiling(u'A'), ceiling);
    }

    // A command the port did not take is no part of what the line carries, nor of what the box may hold.
    void aCommandThePortDidNotTakeIsNotCounted()
    {
        // The first status line sets the ceiling to 40, then 10 s of quiet empty the line.
        Road road;
        road.status(40);
        road.wait(10);
        // From here on writeToBox reports failure, so the road should count neither command.
        road.portTakesWrites = false;
        // 2003 characters would fill the line for about two seconds if they had been taken.
        road.write(QStringLiteral("A10") + QString(2000, u'\n'));
        road.write(QStringLiteral("A60"));
        // Neither the A10 nor the A60 that the port rejected changes the ceiling.
        QCOMPARE(road.line.ceiling(u'A'), qint64(40));
        QCOMPARE(road.line.secondsBusy(road.now), 0.0);
        QVERIFY(!road.line.mayStillBeSending(road.now));
    }

    // A discard may stop the line anywhere in what it carried: the ceiling goes back to the highest it has been.
    void aDiscardRestoresTheHighestCeilingSinceTheLineWasIdle()
    {
        // Uses BoxLine alone, so every time and arrival record is given by hand.
        BoxLine line;
        double now = Start;
        // A first status line after 10 s of silence, complete in one read, sets the ceiling to 40.
        line.statusRead(40, 0, now, {now, now, 10.0, false});
        now += 10;
        line.written(QStringLiteral("A+"), now);
        // A10 written after A+ makes the ceiling 10.
        line.written(QStringLiteral("A10"), now);
        QCOMPARE(line.ceiling(u'A'), qint64(10));
        // The discard returns "\r", the text the road writes before its next command, as the "\rS"
        // events show.
        QCOMPARE(line.discarded(now), QStringLiteral("\r"));
        // The discard could have stopped just after A+ landed, so the ceiling is 40 + 1 = 41, the
        // highest since the line was idle.
        QCOMPARE(line.ceiling(u'A'), qint64(41));

        // Once the line has been idle, what was written before counts no more.
        now += 10;
        line.written(QStringLiteral("A10"), now);
        now += 10;
        // By the time of this discard the line has been idle 10 s, so it returns nothing and the
        // ceiling stays 10.
        QCOMPARE(line.discarded(now), QString());
        QCOMPARE(line.ceiling(u'A'), qint64(10));
    }

    // The adapter may hold the last byte a tenth of a second after it has left the port.
    void theLineIsBusyUntilTheAdapterHasSentTheLastByte_data()
    {
        // After the 960 bytes are written, the time to check and whether the line may still be
        // sending then.
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("sending");
        // 960 bytes at 960 a second leave the port by Start + 1.0.
        QTest::newRow("while the bytes leave the port") << 0.9 << true;
        QTest::newRow("0.09 s after the last byte left the port") << 1.09 << true;
        // The extra tenth of a second ends at Start + 1.1, so 1.11 is past it.
        QTest::newRow("0.11 s after the last byte left the port") << 1.11 << false;
    }
    void theLineIsBusyUntilTheAdapterHasSentTheLastByte()
    {
        QFETCH(double, after);
        QFETCH(bool, sending);
        // A fresh backlog with a single write of 960 bytes at Start.
        LineBacklog backlog;
        backlog.wrote(960, Start);
        QCOMPARE(backlog.mayStillBeSending(Start + after), sending);
        // sentBy is when the port finishes plus the adapter's tenth of a second: 1.0 + 0.1.
        QCOMPARE(backlog.sentBy(), Start + 1.1);
    }

    void theLineEmptiesAtNineHundredSixtyBytesASecond()
    {
        // An empty backlog is neither busy nor sending.
        LineBacklog backlog;
        QCOMPARE(backlog.secondsBusy(Start), 0.0);
        QVERIFY(!backlog.mayStillBeSending(Start));
        backlog.wrote(960, Start);
        // secondsBusy is the queued bytes divided by 960: 960 bytes give 1.0.
        QCOMPARE(backlog.secondsBusy(Start), 1.0);
        // The line drains as time passes: after 0.25 s, 0.75 s remain.
        QCOMPARE(backlog.secondsBusy(Start + 0.25), 0.75);
        backlog.wrote(480, Start + 0.25);
        // 480 more bytes add half a second to the 0.75 still queued, making 1.25.
        QCOMPARE(backlog.secondsBusy(Start + 0.25), 1.25);
        QCOMPARE(backlog.secondsBusy(Start + 2), 0.0);
        // Sent by Start + 1.5; an adapter may hold the last bytes a little longer.
        QVERIFY(backlog.mayStillBeSending(Start + 1.55));
        // The last byte left at Start + 1.5, so the line may still be sending only up to about
        // Start + 1.6.
        QVERIFY(!backlog.mayStillBeSending(Start + 1.65));

        // A clock set back neither empties the line nor keeps it busy for the time it went back.
        backlog.wrote(960, Start + 10);
        // Asked at a time 5 s earlier than the write, the backlog still reports that write's full
        // second rather than an empty line.
        QCOMPARE(backlog.secondsBusy(Start + 5), 1.0);
        backlog.wrote(960, Start + 5);
        // Written at the earlier time, the new second adds to the second already queued, making
        // 2.0.
        QCOMPARE(backlog.secondsBusy(Start + 5), 2.0);
        // Two seconds after Start + 5 the 2.0 s have drained.
        QCOMPARE(backlog.secondsBusy(Start + 7), 0.0);

        backlog.wrote(5000, Start + 8);
        // A discard empties the backlog at once, even with more than five seconds queued.
        backlog.discarded(Start + 8);
        QCOMPARE(backlog.secondsBusy(Start + 8), 0.0);
    }
};

// Builds main without an application object. The fixture drives time by hand, so no event loop
// runs.
QTEST_APPLESS_MAIN(TestRelayCore)
#include "test_relay_core.moc"
