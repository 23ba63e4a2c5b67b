// Remote commands from a fake service through the program to a fake box, against a bare forwarder (a TLS socket
// whose readyRead writes to a serial port, nothing else): latency from the service's write to the box's read.
// Then a 1 MiB read and a flood of commands: how long the window was blocked, and how much memory it grew by.
#include "fixtures/ServiceRoad.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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
// the line has had time for it: a busy moment of the machine falls on both roads alike. The times are taken in
// the handlers themselves: the service's write, and the box's read of the whole line.
void measure(Road& first, Road& second)
{
    Road* roads[] = {&first, &second};
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    int sent = 0;
    qint64 sentAt = 0;
    const auto sendNext = [&] {
        sentAt = clock.nsecsElapsed();
        Road& road = *roads[sent % 2];
        road.service.send(commandNumber(sent++ / 2));
    };
    std::vector<QMetaObject::Connection> readings;
    for (Road* road : roads) {
        readings.push_back(QObject::connect(&road->box, &FakeBox::commandReceived, [&, road] {
            road->latencies.push_back(static_cast<double>(clock.nsecsElapsed() - sentAt) / 1000.0);
            if (sent == 2 * Commands) {
                loop.quit();
                return;
            }
            const qint64 waitMs = (PacingNanoseconds - (clock.nsecsElapsed() - sentAt)) / 1'000'000;
            QTimer::singleShot(std::max<qint64>(waitMs, 0), Qt::PreciseTimer, sendNext);
        }));
    }
    QTimer::singleShot(WaitMs * 10, &loop, [&] {
        std::fprintf(stderr, "only %d of %d commands reached the boxes\n", sent, 2 * Commands);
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

// The program, and beside it the bare forwarder: a TLS socket whose readyRead writes to a serial port.
std::pair<Latencies, Latencies> throughTheProgramAndABareForwarder(ServiceRoad& road)
{
    VornikBridge& window = road.window();
    window.limitA()->setChecked(true);
    window.maxA()->setText(QStringLiteral("100"));
    road.box.clearReceived();

    FakeService service;
    FakeBox box;
    QSerialPort port(box.portName());
    port.setBaudRate(QSerialPort::Baud9600);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "the forwarder's serial port did not open\n");
        std::exit(1);
    }
    QSslSocket socket;
    socket.setSslConfiguration(FakeService::clientConfiguration());
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        port.write(socket.readAll());
        port.flush();
    });
    socket.connectToHostEncrypted(FakeService::hostName(), service.port());
    if (!QTest::qWaitFor([&] { return service.hasClient(); }, WaitMs)) {
        std::fprintf(stderr, "the forwarder did not connect\n");
        std::exit(1);
    }

    Road program{road.service, road.box, {}};
    Road bare{service, box, {}};
    measure(program, bare);
    return {summary(program.latencies), summary(bare.latencies)};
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

    const auto [program, bare] = throughTheProgramAndABareForwarder(road);
    std::printf("program: %d commands, median %.0f us, p99 %.0f us\n", Commands, program.medianUs, program.p99Us);
    std::printf("bare forwarder: %d commands, median %.0f us, p99 %.0f us\n", Commands, bare.medianUs, bare.p99Us);

    BlockWatch watch;
    oneMebibyteRead(road, watch);
    flood(road, watch);

    std::printf("ratio: %.2f\n", program.medianUs / bare.medianUs);
    return 0;
}
