// Remote commands from a fake service through the program to a fake box, against a bare forwarder (a TLS socket
// whose readyRead writes to a serial port, nothing else): latency from the service's write to the box's read.
// Two more forwarders each add one thing the program must do for every remote command, showing it in a label or
// judging it by the local limits, so the figures say what each costs on this machine.
// Then a 1 MiB read and a flood of commands: how long the window was blocked, and how much memory it grew by.
#include "fixtures/ServiceRoad.h"
#include "platform/Clock.h"
#include "service/Relay.h"
#include "service/ServiceMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Commands = 2000;
// Each command is "A" and two digits and a CR: four bytes, about 4.2 ms of the line at 960 bytes a second.
constexpr qint64 PacingNanoseconds = 6'000'000;
constexpr int WaitMs = 10000;
constexpr int FloodRounds = 4;
constexpr int FloodReadsPerRound = 5000;

struct Latencies
{
    double medianUs = 0;
    double p99Us = 0;
};

QByteArray commandNumber(int i)
{
    return "A" + QByteArray::number(10 + i % 90) + "\r";
}

// One road from a service to a box, and the latencies measured on it.
struct Road
{
    FakeService& service;
    FakeBox& box;
    std::vector<double> latencies;
};

// Sends the commands one by one, taking turns between the roads, each when its box has read the one before and
// the line has had time for it: a busy moment of the machine falls on all roads alike. The times are taken in
// the handlers themselves: the service's write, and the box's read of the whole line.
void measure(const std::vector<Road*>& roads)
{
    const int total = Commands * static_cast<int>(roads.size());
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    int sent = 0;
    qint64 sentAt = 0;
    const auto sendNext = [&] {
        sentAt = clock.nsecsElapsed();
        Road& road = *roads[sent % roads.size()];
        road.service.send(commandNumber(sent++ / static_cast<int>(roads.size())));
    };
    std::vector<QMetaObject::Connection> readings;
    for (Road* road : roads) {
        readings.push_back(QObject::connect(&road->box, &FakeBox::commandReceived, [&, road] {
            road->latencies.push_back(static_cast<double>(clock.nsecsElapsed() - sentAt) / 1000.0);
            if (sent == total) {
                loop.quit();
                return;
            }
            const qint64 waitMs = (PacingNanoseconds - (clock.nsecsElapsed() - sentAt)) / 1'000'000;
            QTimer::singleShot(std::max<qint64>(waitMs, 0), Qt::PreciseTimer, sendNext);
        }));
    }
    QTimer::singleShot(WaitMs * 10 * static_cast<int>(roads.size()), &loop, [&] {
        std::fprintf(stderr, "only %d of %d commands reached the boxes\n", sent, total);
        std::exit(1);
    });
    sendNext();
    loop.exec();
    for (const QMetaObject::Connection& reading : readings)
        QObject::disconnect(reading);
}

Latencies summary(std::vector<double> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    return {latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]};
}

// The longest time the event loop went without running a 1 ms timer while the work ran.
class BlockWatch
{
public:
    BlockWatch()
    {
        mTicker.setInterval(1);
        QObject::connect(&mTicker, &QTimer::timeout, [this] {
            mLongestGapMs = std::max(mLongestGapMs, mSinceTick.elapsed());
            mSinceTick.restart();
        });
    }
    qint64 run(const std::function<bool()>& done)
    {
        mLongestGapMs = 0;
        mSinceTick.start();
        mTicker.start();
        if (!QTest::qWaitFor(done, 60000))
            std::fprintf(stderr, "gave up waiting after a minute\n");
        mTicker.stop();
        return mLongestGapMs;
    }

private:
    QTimer mTicker;
    QElapsedTimer mSinceTick;
    qint64 mLongestGapMs = 0;
};

// True once the count has come and then not changed for the given time.
std::function<bool()> quietFor(qint64 ms, std::function<qint64()> count)
{
    auto last = std::make_shared<qint64>(-1);
    auto since = std::make_shared<QElapsedTimer>();
    return [=] {
        const qint64 now = count();
        if (now != *last || !since->isValid()) {
            *last = now;
            since->start();
            return false;
        }
        return now > 0 && since->elapsed() >= ms;
    };
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A bare forwarder: a TLS socket whose readyRead writes to a serial port. A step, when given, turns each read
// into what is written.
class Forwarder
{
public:
    using Step = std::function<QByteArray(const QByteArray&)>;

    explicit Forwarder(Step step = {}) : mPort(box.portName())
    {
        mPort.setBaudRate(QSerialPort::Baud9600);
        if (!mPort.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "a forwarder's serial port did not open\n");
            std::exit(1);
        }
        mSocket.setSslConfiguration(FakeService::clientConfiguration());
        if (step) {
            QObject::connect(&mSocket, &QSslSocket::readyRead, [this, step] {
                mPort.write(step(mSocket.readAll()));
                mPort.flush();
            });
        } else {
            QObject::connect(&mSocket, &QSslSocket::readyRead, [this] {
                mPort.write(mSocket.readAll());
                mPort.flush();
            });
        }
        mSocket.connectToHostEncrypted(FakeService::hostName(), service.port());
        if (!QTest::qWaitFor([&] { return service.hasClient(); }, WaitMs)) {
            std::fprintf(stderr, "a forwarder did not connect\n");
            std::exit(1);
        }
    }

    FakeService service;
    FakeBox box;

private:
    QSerialPort mPort;
    QSslSocket mSocket;
};

// Shows each read, framed and trimmed, in a label, as the program's serverinfo does, then forwards it.
Forwarder::Step showingInALabel(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    return [&label](const QByteArray& read) {
        label.setText(frameServiceRead(read).trimmed());
        return read;
    };
}

// Judges each read as the program's relay does: the limits read from the page's controls at each command, the
// levels the box will have kept up to date, and only what passes written, with its CR.
Forwarder::Step judgingByTheLimits(const QCheckBox& limitA, const QLineEdit& maxA)
{
    auto line = std::make_shared<BoxLine>();
    line->statusRead({LevelRange::exactly(0), LevelRange::exactly(0)});
    auto clock = std::make_shared<SystemClock>();
    return [&limitA, &maxA, line, clock](const QByteArray& read) {
        const double now = clock->now();
        const RelayLimits limits{false, false, limitA.isChecked(), maxA.text(), false, QString()};
        QByteArray toBox;
        for (const RelayAction& action : planRelay(frameServiceRead(read), limits, *line, now)) {
            if (action.kind != RelayAction::Kind::SendToBox)
                continue;
            toBox += action.text.toLatin1() + '\r';
            line->written(action.text, now);
        }
        return toBox;
    };
}

struct RoadFigures
{
    Latencies program;
    Latencies bare;
    Latencies secondBare;
    Latencies bareWithLabel;
    Latencies bareWithJudgement;
};

// The program beside the bare forwarder; then, in a run of their own, the bare forwarder beside the two that each
// do one more thing.
RoadFigures throughTheProgramAndTheForwarders(ServiceRoad& road)
{
    VornikBridge& window = road.window();
    window.limitA()->setChecked(true);
    window.maxA()->setText(QStringLiteral("100"));
    road.box.clearReceived();

    Forwarder bareForwarder;
    QLabel label;
    Forwarder labelForwarder(showingInALabel(label));
    QCheckBox limitA;
    limitA.setChecked(true);
    QLineEdit maxA(QStringLiteral("100"));
    Forwarder judgingForwarder(judgingByTheLimits(limitA, maxA));

    Road program{road.service, road.box, {}};
    Road bare{bareForwarder.service, bareForwarder.box, {}};
    measure({&program, &bare});
    Road secondBare{bareForwarder.service, bareForwarder.box, {}};
    Road withLabel{labelForwarder.service, labelForwarder.box, {}};
    Road withJudgement{judgingForwarder.service, judgingForwarder.box, {}};
    measure({&secondBare, &withLabel, &withJudgement});
    return {summary(program.latencies), summary(bare.latencies), summary(secondBare.latencies),
            summary(withLabel.latencies), summary(withJudgement.latencies)};
}

void printRoad(const char* name, const Latencies& road, const Latencies& bare)
{
    std::printf("%s: %d commands, median %.0f us, p99 %.0f us (%.2f of the bare forwarder)\n", name, Commands,
                road.medianUs, road.p99Us, road.medianUs / bare.medianUs);
}

// One read of 1 MiB: a single command far too long, then 1 MiB of short lines; each twice, so that the second
// pass shows whether the first left the window any bigger.
void oneMebibyteRead(ServiceRoad& road, BlockWatch& watch)
{
    const struct
    {
        const char* name;
        QByteArray read;
    } reads[] = {{"one line", QByteArray(1 << 20, 'Z')}, {"short lines", QByteArray("A+\r").repeated((1 << 20) / 3)}};
    for (int pass = 1; pass <= 2; ++pass)
        for (const auto& read : reads) {
            road.service.clearReceived();
            const qint64 before = residentKiB();
            road.service.send(read.read);
            const qint64 blocked = watch.run(quietFor(300, [&] { return qint64(road.service.lines().size()); }));
            const qint64 replies = road.service.lines().size();
            // What the fixtures recorded is theirs, not the window's.
            road.service.clearReceived();
            road.box.clearReceived();
            QTest::qWait(100);
            std::printf("1 MiB read (%s), pass %d: window blocked at most %lld ms, %lld refusals, memory %+lld KiB\n",
                        read.name, pass, static_cast<long long>(blocked), static_cast<long long>(replies),
                        static_cast<long long>(residentKiB() - before));
        }
}

// Reads of a few commands each, as fast as the service can send them: most are refused once the line is busy.
void flood(ServiceRoad& road, BlockWatch& watch)
{
    qint64 startKiB = 0;
    for (int round = 0; round < FloodRounds; ++round) {
        road.service.clearReceived();
        road.box.clearReceived();
        const qint64 before = residentKiB();
        if (round == 1)
            startKiB = before;
        int sent = 0;
        QTimer sender;
        sender.setInterval(0);
        QObject::connect(&sender, &QTimer::timeout, [&] {
            for (int i = 0; i < 50 && sent < FloodReadsPerRound; ++i, ++sent)
                road.service.send(QByteArray("A+\rB+\rA") + QByteArray::number(sent % 100) + "\r");
        });
        sender.start();
        const qint64 blocked = watch.run([&] { return sent == FloodReadsPerRound; });
        sender.stop();
        QTest::qWait(500);
        std::printf(
            "flood round %d: %d reads, window blocked at most %lld ms, box read %d commands, memory %+lld KiB\n",
            round + 1, FloodReadsPerRound, static_cast<long long>(blocked), road.box.commandCount(),
            static_cast<long long>(residentKiB() - before));
    }
    std::printf("flood: memory grew %+lld KiB over rounds 2 to %d\n", static_cast<long long>(residentKiB() - startKiB),
                FloodRounds);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The real clock: the relay paces itself by the time the line needs.
    ServiceRoad road;
    road.fixture.test.platform.clock = std::make_shared<SystemClock>();
    road.rebuild();
    road.window()._showLog_Action(); // the log off, as the program starts
    if (!road.isValid() || !road.bringUpService()) {
        std::fprintf(stderr, "the program did not reach the service\n");
        return 1;
    }

    const RoadFigures figures = throughTheProgramAndTheForwarders(road);
    printRoad("program", figures.program, figures.bare);
    printRoad("bare forwarder", figures.bare, figures.bare);
    std::printf("one thing more than the bare forwarder, in a second run:\n");
    printRoad("  bare forwarder", figures.secondBare, figures.secondBare);
    printRoad("  showing each read in a label", figures.bareWithLabel, figures.secondBare);
    printRoad("  judging each read by the local limits", figures.bareWithJudgement, figures.secondBare);

    BlockWatch watch;
    oneMebibyteRead(road, watch);
    flood(road, watch);

    std::printf("ratio: %.2f\n", figures.program.medianUs / figures.bare.medianUs);
    return 0;
}
