// The far ends of the relay benchmark's roads, in a process of their own as a real service and a real box are:
// for each road a fake service over TLS on 127.0.0.1 and a fake box on a pseudo-terminal. It writes the remote
// commands and stamps each write and each read of the box with one monotonic clock, so a latency is the box's
// read less the service's write, whatever the process at the middle of the road does.
//
// Arguments: the number of roads. Prints "road <index> <service port> <box port name>" for each, then "ready",
// and then follows the driver's orders (DriverLines):
//   link <index>               hands out a key and links a remote user, as the service does; answers "linked" once
//                              the box's answer to the status request that follows has come back
//   latency <commands>         <commands> remote commands on each road, taking turns between the roads; answers
//                              "latency <index> <median us> <p99 us>" for each road
//   mebibyte <index> <kind>    one read of 1 MiB ("one-line": one command far too long; "short-lines": 1 MiB of
//                              short commands); answers "sent <lines to the service> <commands to the box>" once
//                              nothing more has come back for a while
//   flood <index> <reads>      reads of a few commands each, as fast as the service can send them; answers
//                              "sent <lines to the service> <commands to the box>" half a second after the last
#include "DriverLines.h"
#include "fixtures/FakeBox.h"
#include "fixtures/FakeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The box's answer to "S": levels 10 and 15, firmware that knows relative levels.
constexpr const char* StatusLine = "500:20:30:0:0:0:0:0:2.107\n";
// Each command is "A" and two digits and a CR: four bytes, about 4.2 ms of the line at 960 bytes a second.
constexpr qint64 PacingNanoseconds = 6'000'000;
constexpr int WaitMs = 10000;
constexpr int QuietMs = 300;

qint64 monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QByteArray commandNumber(int i)
{
    return "A" + QByteArray::number(10 + i % 90) + "\r";
}

struct Road
{
    Road() { box.setStatusLine(StatusLine); }

    FakeService service;
    FakeBox box;
    std::vector<qint64> latencies;

    qint64 returned() const { return service.lines().size() + box.commandCount(); }
    void clear()
    {
        service.clearReceived();
        box.clearReceived();
    }
    QByteArray sentFigures() const
    {
        return "sent " + QByteArray::number(service.lines().size()) + ' ' + QByteArray::number(box.commandCount());
    }
};

using Roads = std::vector<std::unique_ptr<Road>>;

void exitWith(const char* why)
{
    std::fprintf(stderr, "relay_road: %s\n", why);
    std::exit(1);
}

// Sends the commands one by one, taking turns between the roads, each when its box has read the one before and
// the line has had time for it: a busy moment of the machine falls on all roads alike.
void measureLatency(Roads& roads, int commands)
{
    if (!QTest::qWaitFor(
            [&] { return std::all_of(roads.begin(), roads.end(), [](auto& r) { return r->service.hasClient(); }); },
            WaitMs))
        exitWith("a road has no client");
    const int total = commands * static_cast<int>(roads.size());
    QEventLoop loop;
    int sent = 0;
    qint64 sentAt = 0;
    const auto sendNext = [&] {
        Road& road = *roads[sent % roads.size()];
        const QByteArray command = commandNumber(sent++ / static_cast<int>(roads.size()));
        sentAt = monotonicNanoseconds();
        road.service.send(command);
    };
    std::vector<QMetaObject::Connection> readings;
    for (auto& road : roads) {
        road->latencies.clear();
        road->clear();
        readings.push_back(QObject::connect(&road->box, &FakeBox::commandReceived, [&, r = road.get()] {
            const qint64 readAt = monotonicNanoseconds();
            r->latencies.push_back(readAt - sentAt);
            if (sent == total) {
                loop.quit();
                return;
            }
            const qint64 waitMs = (PacingNanoseconds - (readAt - sentAt)) / 1'000'000;
            QTimer::singleShot(std::max<qint64>(waitMs, 0), Qt::PreciseTimer, sendNext);
        }));
    }
    QTimer::singleShot(WaitMs * 10 * static_cast<int>(roads.size()), &loop, [&] { exitWith("commands went missing"); });
    sendNext();
    loop.exec();
    for (const QMetaObject::Connection& reading : readings)
        QObject::disconnect(reading);

    for (std::size_t i = 0; i < roads.size(); ++i) {
        std::vector<qint64> sorted = roads[i]->latencies;
        std::sort(sorted.begin(), sorted.end());
        const double median = static_cast<double>(sorted[sorted.size() / 2]) / 1000.0;
        const double p99 = static_cast<double>(sorted[sorted.size() * 99 / 100]) / 1000.0;
        DriverLines::answer("latency " + QByteArray::number(i) + ' ' + QByteArray::number(median, 'f', 1) + ' ' +
                            QByteArray::number(p99, 'f', 1));
    }
}

// Waits until what comes back has not changed for a while: the window has done with the read.
void waitForQuiet(const Road& road)
{
    qint64 last = -1;
    QElapsedTimer since;
    QElapsedTimer overall;
    overall.start();
    const bool quiet = QTest::qWaitFor(
        [&] {
            const qint64 now = road.returned();
            if (now != last) {
                last = now;
                since.start();
                return false;
            }
            // Nothing back at all: give the window a few seconds to answer before calling it done.
            return since.elapsed() >= QuietMs && (now > 0 || overall.elapsed() >= 5000);
        },
        60000);
    if (!quiet)
        exitWith("what came back did not settle within a minute");
}

void linkRemoteUser(Road& road)
{
    const QByteArray key = "ABCDEFGHIJKLMNOPQ";
    // The program's end may be up a moment before the service has taken the connection.
    if (!QTest::qWaitFor([&] { return road.service.hasClient(); }, WaitMs))
        exitWith("the program did not connect");
    road.clear();
    road.service.send(";203:" + key + "\r\n");
    if (!QTest::qWaitFor([&] { return road.service.lines().contains(";wait=" + key); }, WaitMs))
        exitWith("the key was not taken");
    road.service.send(";201\r\n");
    const QByteArray statusLine = QByteArray(StatusLine).trimmed();
    if (!QTest::qWaitFor([&] { return road.service.lines().contains(statusLine); }, WaitMs))
        exitWith("the remote user was not linked");
    DriverLines::answer("linked");
    road.clear();
}

void sendMebibyte(Road& road, const QByteArray& kind)
{
    road.clear();
    road.service.send(kind == "one-line" ? QByteArray(1 << 20, 'Z') : QByteArray("A+\r").repeated((1 << 20) / 3));
    waitForQuiet(road);
    DriverLines::answer(road.sentFigures());
    road.clear();
}

void flood(Road& road, int reads)
{
    road.clear();
    int sent = 0;
    QTimer sender;
    sender.setInterval(0);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        for (int i = 0; i < 50 && sent < reads; ++i, ++sent)
            road.service.send(QByteArray("A+\rB+\rA") + QByteArray::number(sent % 100) + "\r");
    });
    sender.start();
    if (!QTest::qWaitFor([&] { return sent == reads; }, 60000))
        exitWith("the flood took more than a minute to send");
    sender.stop();
    QTest::qWait(500);
    DriverLines::answer(road.sentFigures());
    road.clear();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    Roads roads;
    for (int i = 0; i < count; ++i) {
        roads.push_back(std::make_unique<Road>());
        if (!roads.back()->box.isValid() || !roads.back()->service.isListening())
            exitWith("a fake box or service could not be made");
        DriverLines::answer("road " + QByteArray::number(i) + ' ' + QByteArray::number(roads.back()->service.port()) +
                            ' ' + roads.back()->box.portName().toLocal8Bit());
    }

    DriverLines orders([&](const QByteArray& line) {
        const QList<QByteArray> words = line.split(' ');
        const auto road = [&]() -> Road& {
            const int index = words.value(1).toInt();
            if (index < 0 || index >= count)
                exitWith("no such road");
            return *roads[static_cast<std::size_t>(index)];
        };
        if (words[0] == "link")
            linkRemoteUser(road());
        else if (words[0] == "latency")
            measureLatency(roads, words.value(1).toInt());
        else if (words[0] == "mebibyte")
            sendMebibyte(road(), words.value(2));
        else if (words[0] == "flood")
            flood(road(), words.value(2).toInt());
        else
            exitWith("unknown order");
    });
    DriverLines::answer("ready");
    return application.exec();
}
