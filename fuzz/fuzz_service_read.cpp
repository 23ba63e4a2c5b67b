// Feeds arbitrary service reads to a real main window, through its own read handler, on a recording port and
// socket. The first input bytes choose the limits on the preferences page and the box's levels; the window is
// connected (link open, a status line read, the service up); then every step comes from the input: a service
// read (any bytes, a status code of the protocol with any text after it, or a command near or past the longest
// the relay takes), a status line from the box, time passing, the Connect button, the OFF button, a ping tick, a
// limit changed on the page while the session runs, the service connection breaking or failing.
//
// The box at the end of the port is honest and quick: it applies the exact level forms ("A12", "A+", "K") at
// once, and its status lines tell a level it held at most 2 s before they arrive. The target aborts, printing
// the run's trace, when
// - a service read that arrives while no remote user is linked writes anything to the box beyond the "S" that
//   status 201 asks for;
// - a write to the box does not end with CR, or holds a command longer than the relay takes;
// - while a level is limited, a line reaches the box that names no channel (other than the CR that ends a
//   command a discard cut short), or one that names a limited channel in any form but "A<digits>" and "A+";
// - a limited channel with a plain maximum M is set above the higher of M and its level before, or one whose
//   maximum is no plain number is raised at all past the highest level the box has held (plus the raises it
//   has read: the program cannot tell whether a status line counts them);
// - the service connection breaks while a remote user is linked and "K" does not reach the box at once.

#include "RecordingEnds.h"
#include "app/Prefs.h"
#include "fixtures/FakePlatform.h"
#include "fuzz/OffscreenApplication.h"
#include "service/Relay.h"
#include "ui/VornikBridge.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

namespace {

// A maximum field's text and the maximum it stands for, when it is a plain decimal number.
struct MaximumText
{
    const char* text;
    std::optional<double> plain;
};

const MaximumText Maxima[] = {
    {"50", 50},
    {"0", 0},
    {"100", 100},
    {"7.5", 7.5},
    {" 30 ", 30},
    {"\t12", 12},
    {"255", 255},
    {"99999999999999999999", 1e20},
    {"1", 1},
    {"", std::nullopt},
    {"abc", std::nullopt},
    {"1e3", std::nullopt},
    {"-5", std::nullopt},
    {"50.", std::nullopt},
    {".5", std::nullopt},
    {"0x20", std::nullopt},
};

const char* const StatusCodes[] = {";200", ";201", ";202", ";203", ";210", ";300",
                                   ";400", ";401", ";402", ";500", ";20",  ";"};

struct Limit
{
    bool ticked = false;
    MaximumText maximum{"", std::nullopt};
};

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray shown(const QByteArray& bytes)
{
    return bytes.toPercentEncoding(" :;+.,=-_<>*#!?()[]/'\"");
}

// The box: its levels follow the exact forms it reads, at once; the other forms leave them as they are.
class HonestBox
{
public:
    static constexpr qint64 HighestLevel = 1'000'000'000'000'000;

    void start(qint64 a, qint64 b, double now)
    {
        mLevel[0] = a;
        mLevel[1] = b;
        mHighest[0] = a;
        mHighest[1] = b;
        mHistory = {{now, a, b}};
        mComposed = now;
    }

    qint64 level(int channel) const { return mLevel[channel]; }
    qint64 highest(int channel) const { return mHighest[channel]; }
    qint64 raisesRead(int channel) const { return mRaisesRead[channel]; }

    void read(const QByteArray& command, double now)
    {
        if (command == "K" || command == "k") {
            mLevel[0] = mLevel[1] = 0;
        } else if (command.size() >= 2 && (std::toupper(command[0]) == 'A' || std::toupper(command[0]) == 'B')) {
            const int channel = std::toupper(command[0]) == 'A' ? 0 : 1;
            const QByteArray rest = command.mid(1);
            if (rest == "+") {
                mLevel[channel] = mLevel[channel] + 1;
                ++mRaisesRead[channel];
            } else if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                mLevel[channel] = rest.size() > 18 ? std::numeric_limits<qint64>::max() : rest.toLongLong();
        } else {
            return;
        }
        // A level past any the box can hold stays where its status line can still tell it.
        for (qint64& level : mLevel)
            level = std::min<qint64>(level, HighestLevel);
        mHighest[0] = std::max(mHighest[0], mLevel[0]);
        mHighest[1] = std::max(mHighest[1], mLevel[1]);
        mHistory.push_back({now, mLevel[0], mLevel[1]});
    }

    // A status line composed `age` seconds ago (never before the one sent last), as the box writes it.
    QByteArray statusLine(double age, double now)
    {
        mComposed = std::max(mComposed, now - std::clamp(age, 0.0, 2.0));
        while (mHistory.size() > 1 && mHistory[1].time <= mComposed)
            mHistory.pop_front();
        const Held& held = mHistory.front();
        return QByteArray("600:") + QByteArray::number(held.a * 2) + ':' + QByteArray::number(held.b * 2) +
               ":0:0:0:0:0:2.107\r\n";
    }

private:
    struct Held
    {
        double time;
        qint64 a;
        qint64 b;
    };

    qint64 mLevel[2] = {0, 0};
    qint64 mHighest[2] = {0, 0};
    qint64 mRaisesRead[2] = {0, 0};
    std::deque<Held> mHistory;
    double mComposed = 0;
};

class Run
{
public:
    Run(FuzzedDataProvider& input, VornikBridge& window, FakeClock& clock)
        : mIn(input), mWindow(window), mClock(clock), mPort(dynamic_cast<RecordingSerialPort&>(*window.vornikserial())),
          mSocket(dynamic_cast<RecordingTlsSocket&>(*window.vornikconnect()))
    {
    }

    void chooseLimits()
    {
        mWindow.blockProgram()->setChecked(mIn.ConsumeBool());
        mWindow.blockPower()->setChecked(mIn.ConsumeBool());
        QCheckBox* const boxes[] = {mWindow.limitA(), mWindow.limitB()};
        QLineEdit* const fields[] = {mWindow.maxA(), mWindow.maxB()};
        for (int channel = 0; channel < 2; ++channel) {
            mLimit[channel] = {mIn.ConsumeBool(), mIn.PickValueInArray(Maxima)};
            fields[channel]->setText(QString::fromLatin1(mLimit[channel].maximum.text));
            boxes[channel]->setChecked(mLimit[channel].ticked);
            trace("limit %c %s, maximum \"%s\"", 'A' + channel, mLimit[channel].ticked ? "ticked" : "not ticked",
                  mLimit[channel].maximum.text);
        }
    }

    // Connect pressed, the box's first status line read, the service up.
    void connect()
    {
        const qint64 a = mIn.ConsumeIntegralInRange<qint64>(0, 300);
        const qint64 b = mIn.ConsumeIntegralInRange<qint64>(0, 300);
        mBox.start(a, b, mClock.now());
        trace("box levels A %lld B %lld", a, b);
        step("Connect", [&] { mWindow.connectButton()->click(); });
        step("box status line", [&] { mPort.deliver(mBox.statusLine(0, mClock.now())); });
    }

    void printTrace() const { std::fprintf(stderr, "%s\n", mTrace.constData()); }

    void steps()
    {
        while (mIn.remaining_bytes() > 0) {
            switch (mIn.ConsumeIntegralInRange(0, 23)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
                serviceRead(bytesOf(mIn.ConsumeRandomLengthString(300)));
                break;
            case 6:
            case 7:
            case 8:
            case 9:
                serviceRead(commandsOfPieces());
                break;
            case 10:
            case 11:
            case 12:
                serviceRead(mIn.PickValueInArray(StatusCodes) + bytesOf(mIn.ConsumeRandomLengthString(40)));
                break;
            case 13:
            case 14: {
                const double age = mIn.ConsumeIntegralInRange(0, 2000) / 1000.0;
                step("box status line", [&] { mPort.deliver(mBox.statusLine(age, mClock.now())); });
                break;
            }
            case 15:
            case 16: {
                const double seconds = mIn.ConsumeIntegralInRange(0, 6000) / 1000.0;
                mClock.advance(seconds);
                trace("%.3f s later", seconds);
                break;
            }
            case 17: {
                // Two status lines in one read, or a line that is no status line.
                const bool two = mIn.ConsumeBool();
                const double age = mIn.ConsumeIntegralInRange(0, 2000) / 1000.0;
                const QByteArray read = two ? mBox.statusLine(age, mClock.now()) + mBox.statusLine(0, mClock.now())
                                            : bytesOf(mIn.ConsumeRandomLengthString(16)) + "\r\n";
                step("box read " + shown(read), [&] { mPort.deliver(read); });
                break;
            }
            case 18:
                if (mIn.ConsumeBool())
                    step("Connect button", [&] { mWindow.connectButton()->click(); });
                else
                    step("OFF button", [&] { mWindow.stopButton()->click(); });
                break;
            case 19:
                step("ping tick", [&] { static_cast<ManualTimer*>(mWindow.ping())->fire(); });
                break;
            case 20:
            case 21:
                changeLimit();
                break;
            case 22:
                serviceRead(mIn.ConsumeBool() ? longCommand()
                                              : commandsOfPieces().repeated(mIn.ConsumeIntegralInRange(2, 200)));
                break;
            default:
                connectionFails(mIn.ConsumeIntegralInRange(-1, 30));
                break;
            }
        }
    }

private:
    // Remote commands made of the pieces a box reads, so that the forms near the limits come often.
    QByteArray commandsOfPieces()
    {
        static const std::string pieces[] = {"A",
                                             "B",
                                             "A+",
                                             "B+",
                                             "a",
                                             "b",
                                             "+",
                                             "-",
                                             "0",
                                             "1",
                                             "5",
                                             "9",
                                             "49",
                                             "50",
                                             "51",
                                             "100",
                                             "255",
                                             "99999999999999999999",
                                             "K",
                                             "S",
                                             "M",
                                             "L",
                                             "H",
                                             " ",
                                             "\r",
                                             "\n",
                                             "\r\n",
                                             "\t",
                                             ".",
                                             "X",
                                             std::string(1, '\0')};
        QByteArray read;
        for (int count = mIn.ConsumeIntegralInRange(1, 8); count > 0; --count)
            read += bytesOf(mIn.PickValueInArray(pieces));
        return read;
    }

    // One command of about the longest length the relay takes (256 characters, line ends included), or longer.
    QByteArray longCommand()
    {
        static const char* const heads[] = {"A", "B", "a", "K", "S", "M", " ", ""};
        static const char fillers[] = {'0', '5', '9', ' ', '+', 'A', 'x', '\t'};
        static const char* const ends[] = {"", "\r", "\n", "\r\n"};
        QByteArray command = mIn.PickValueInArray(heads);
        const int length =
            mIn.ConsumeBool() ? 256 + mIn.ConsumeIntegralInRange(-3, 2) : mIn.ConsumeIntegralInRange(0, 2000);
        command += QByteArray(std::max<qsizetype>(0, length - command.size()), mIn.PickValueInArray(fillers));
        return command + mIn.PickValueInArray(ends);
    }

    // The user changes a block, a limit or a maximum on the page while the session runs, with output perhaps
    // still on its way to the box. Commands written from now on are judged under the new limits.
    void changeLimit()
    {
        const int channel = mIn.ConsumeIntegralInRange(0, 1);
        QCheckBox* const limits[] = {mWindow.limitA(), mWindow.limitB()};
        QLineEdit* const maxima[] = {mWindow.maxA(), mWindow.maxB()};
        switch (mIn.ConsumeIntegralInRange(0, 3)) {
        case 0:
            step("blockProgram clicked", [&] { mWindow.blockProgram()->click(); });
            break;
        case 1:
            step("blockPower clicked", [&] { mWindow.blockPower()->click(); });
            break;
        case 2:
            mLimit[channel].ticked = !mLimit[channel].ticked;
            step(QByteArray("limit ") + char('A' + channel) + (mLimit[channel].ticked ? " ticked" : " unticked"),
                 [&] { limits[channel]->click(); });
            break;
        default:
            mLimit[channel].maximum = mIn.PickValueInArray(Maxima);
            step(QByteArray("maximum ") + char('A' + channel) + " \"" + mLimit[channel].maximum.text + '"',
                 [&] { maxima[channel]->setText(QString::fromLatin1(mLimit[channel].maximum.text)); });
        }
    }

    // The connection breaks now, or when none is up, the next attempt fails. A session that ends so switches
    // the outputs off.
    void connectionFails(int code)
    {
        const bool endsSession = mSocket.isUp() && mWindow.linked && mPort.isOpen();
        const size_t before = mPort.events.size();
        step("service connection fails, error " + QByteArray::number(code), [&] { mSocket.fail(code); });
        const bool outputsOff = std::any_of(mPort.events.begin() + before, mPort.events.end(), [](const PortEvent& e) {
            return e.kind == PortEvent::Kind::Write && e.bytes.endsWith("K\r");
        });
        require(!endsSession || outputsOff, "a session ended by a broken connection left the outputs on");
    }

    void serviceRead(const QByteArray& read)
    {
        const bool linked = mWindow.linked;
        const size_t before = mPort.events.size();
        step(QByteArray(linked ? "linked, " : "unlinked, ") + "service read " + shown(read),
             [&] { mSocket.deliver(read); });
        if (linked)
            return;
        // Status 201 links a remote user and asks the box where it stands; nothing else reaches the box.
        const qsizetype semicolon = read.indexOf(';');
        const bool links = semicolon >= 0 && read.mid(semicolon + 1, 3) == "201";
        const std::vector<PortEvent> written(mPort.events.begin() + before, mPort.events.end());
        const bool onlyStatusRequest =
            written.size() == 1 && written[0].kind == PortEvent::Kind::Write && written[0].bytes == "S\r";
        require(written.empty() || (links && onlyStatusRequest),
                "a service read that came while no remote user was linked wrote to the box");
    }

    template <typename Action> void step(const QByteArray& what, Action action)
    {
        trace("%s", what.constData());
        action();
        mSocket.connectIfAsked();
        trace("  now%s%s%s", mPort.isOpen() ? " link open" : "", mSocket.isUp() ? ", service up" : "",
              mWindow.linked ? ", linked" : "");
        checkWritten();
    }

    // Every line written since the last check, against the limits and the box.
    void checkWritten()
    {
        for (; mChecked < mPort.events.size(); ++mChecked) {
            const PortEvent& event = mPort.events[mChecked];
            if (event.kind == PortEvent::Kind::Discard) {
                trace("  discard");
                mAfterDiscard = true;
                continue;
            }
            trace("  to box %s", shown(event.bytes).constData());
            require(event.bytes.endsWith('\r'), "a write to the box does not end its command with CR");
            // A command's line ends count towards its length; a cut-short end and the CR are the program's own.
            require(event.bytes.size() <= LongestRemoteCommand + 2,
                    "a command longer than the relay takes reached the box");
            QList<QByteArray> lines = event.bytes.chopped(1).split('\r');
            // The program's own CR, first after a discard, ends a command the discard may have cut short.
            if (mAfterDiscard && lines.size() > 1 && lines.front().isEmpty())
                lines.removeFirst();
            mAfterDiscard = false;
            for (QByteArray line : lines) {
                while (line.endsWith('\n'))
                    line.chop(1);
                for (const QByteArray& command : line.split('\n'))
                    checkCommand(command);
            }
        }
    }

    void checkCommand(const QByteArray& command)
    {
        if (mLimit[0].ticked || mLimit[1].ticked) {
            qsizetype first = 0;
            while (first < command.size() && (command[first] == ' ' || command[first] == '\t'))
                ++first;
            require(first < command.size() && std::isalpha(static_cast<unsigned char>(command[first])) &&
                        static_cast<unsigned char>(command[first]) < 0x80,
                    "a line that names no channel reached the box while a level is limited");
        }
        for (int channel = 0; channel < 2; ++channel) {
            const char letter = static_cast<char>('A' + channel);
            if (!mLimit[channel].ticked || (!command.contains(letter) && !command.contains(letter + ('a' - 'A'))))
                continue;
            const QByteArray rest = command.mid(1);
            const bool raise = rest == "+";
            const bool level = !rest.isEmpty() &&
                               std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                               (rest[0] != '0' || rest.size() == 1);
            require(command.startsWith(letter) && (raise || level),
                    "a limited channel named in a form other than its letter and digits or +");
            const qint64 now = mBox.level(channel);
            const double value = raise ? static_cast<double>(now) + 1 : rest.toDouble();
            if (const std::optional<double> maximum = mLimit[channel].maximum.plain)
                require(value <= std::max(*maximum, static_cast<double>(now)),
                        "a limited channel set above the higher of its maximum and its level");
            else
                require(!raise && value <= static_cast<double>(mBox.highest(channel) + mBox.raisesRead(channel)),
                        "a channel limited by a maximum that is no number was raised");
        }
        mBox.read(command, mClock.now());
    }

    void require(bool condition, const char* what)
    {
        if (condition)
            return;
        std::fprintf(stderr, "%s\nservice got: %s\n%s\n", mTrace.constData(), shown(mSocket.written).constData(), what);
        std::abort();
    }

    __attribute__((format(printf, 2, 3))) void trace(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        mTrace += QString::vasprintf(format, args).toLatin1() + '\n';
        va_end(args);
    }

    FuzzedDataProvider& mIn;
    VornikBridge& mWindow;
    FakeClock& mClock;
    RecordingSerialPort& mPort;
    RecordingTlsSocket& mSocket;
    HonestBox mBox;
    Limit mLimit[2];
    size_t mChecked = 0;
    bool mAfterDiscard = false;
    QByteArray mTrace;
};

QTemporaryDir* dataFolder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startOffscreenApplication(argc, argv);
    dataFolder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider input(bytes, size);
    TestPlatform test;
    test.ports->names = {QStringLiteral("COM1")};
    test.platform.newSerialPort = [] { return std::make_unique<RecordingSerialPort>(); };
    test.platform.newTlsSocket = [](const auto&) { return std::make_unique<RecordingTlsSocket>(); };
    Prefs preferences(QStringLiteral("VornikConnect"), dataFolder->path());
    preferences.assignDefaults();
    {
        VornikBridge window(test.platform, preferences);
        Run run(input, window, *test.clock);
        run.chooseLimits();
        run.connect();
        run.steps();
        if (qEnvironmentVariableIsSet("SERVICE_READ_TRACE"))
            run.printTrace();
    }
    // No event loop runs here: what the window left for later deletion goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
