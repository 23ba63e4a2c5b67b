// Remote commands from a fake service through the program to a fake box, against a bare forwarder (a TLS socket
// whose reads are written to a serial port, nothing else) in the same run. Each sits in a process of its own, as
// it would on a real machine: the roads' far ends (relay_road: the services and the boxes, which stamp every
// write and every read with one monotonic clock), the program (relay_program: the real main window) and the
// forwarder (relay_forwarder). The latency is from the service's write to the box's read.
//
// A pseudo-terminal hands the bytes written to it to its other end from a kernel worker, which often waits until
// the writer has nothing more to do: what the writer does after its write can count as latency, though a serial
// driver has the bytes on their way when the write returns. So the program and the forwarder both give way once
// after their write and both run at the lowest priority (nice 19), which lets the worker take over sooner, and the
// program's window is not shown, so it paints nothing after the write.
//
// Then a 1 MiB read and a flood of commands through the program: how long its window was blocked, and how much
// memory it grew by.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int Commands = 2000;
constexpr int FloodRounds = 4;
constexpr int FloodReadsPerRound = 5000;
constexpr int WaitMs = 120'000;

// A process of the benchmark, ordered about through its standard input and answering on its standard output.
class Part
{
public:
    enum class Priority
    {
        Normal,
        Lowest,
    };

    Part(const QString& name, const QStringList& arguments, Priority priority = Priority::Normal) : mName(name)
    {
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (priority == Priority::Lowest)
            mProcess.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, 19); });
        mProcess.start(QDir(QCoreApplication::applicationDirPath()).filePath(name), arguments);
        if (!mProcess.waitForStarted())
            fail("did not start");
    }
    ~Part()
    {
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(5000))
            mProcess.kill();
        mProcess.waitForFinished(1000);
    }

    // The next line of the answer, split into words, the first of which must be the one expected.
    QList<QByteArray> answer(const QByteArray& expected)
    {
        while (!mProcess.canReadLine()) {
            if (mProcess.state() != QProcess::Running || !mProcess.waitForReadyRead(WaitMs))
                fail("gave no answer");
        }
        const QList<QByteArray> words = mProcess.readLine().trimmed().split(' ');
        if (words.first() != expected)
            fail("answered \"" + words.join(' ') + "\" in place of " + expected);
        return words;
    }

    void order(const QByteArray& line)
    {
        mProcess.write(line + '\n');
        mProcess.waitForBytesWritten();
    }

private:
    [[noreturn]] void fail(const QByteArray& what)
    {
        std::fprintf(stderr, "%s %s\n", qPrintable(mName), what.constData());
        std::exit(1);
    }

    QString mName;
    QProcess mProcess;
};

struct Latencies
{
    double medianUs = 0;
    double p99Us = 0;
};

void printRoad(const char* name, const Latencies& road, const Latencies& bare)
{
    std::printf("%s: %d commands, median %.0f us, p99 %.0f us (%.2f of the bare forwarder)\n", name, Commands,
                road.medianUs, road.p99Us, road.medianUs / bare.medianUs);
}

struct Watched
{
    long long blockedMs = 0;
    long long grownKiB = 0;
    long long residentKiB = 0;
    long long toService = 0;
    long long toBox = 0;
};

// One order to the road, with the program's event loop and memory watched while it runs.
Watched watching(Part& program, Part& road, const QByteArray& order)
{
    program.order("watch");
    program.answer("watching");
    road.order(order);
    const QList<QByteArray> sent = road.answer("sent");
    program.order("stop");
    const QList<QByteArray> watched = program.answer("watched");
    return {watched.value(1).toLongLong(), watched.value(2).toLongLong(), watched.value(3).toLongLong(),
            sent.value(1).toLongLong(), sent.value(2).toLongLong()};
}

// One read of 1 MiB: a single command far too long, then 1 MiB of short lines; each twice, so that the second
// pass shows whether the first left the window any bigger.
void oneMebibyteRead(Part& program, Part& road)
{
    for (int pass = 1; pass <= 2; ++pass)
        for (const char* kind : {"one-line", "short-lines"}) {
            const Watched w = watching(program, road, QByteArray("mebibyte 0 ") + kind);
            std::printf("1 MiB read (%s), pass %d: window blocked at most %lld ms, %lld lines to the service, %lld "
                        "commands to the box, memory %+lld KiB\n",
                        kind, pass, w.blockedMs, w.toService, w.toBox, w.grownKiB);
        }
}

// Reads of a few commands each, as fast as the service can send them.
void flood(Part& program, Part& road)
{
    long long startKiB = 0;
    long long endKiB = 0;
    for (int round = 1; round <= FloodRounds; ++round) {
        const Watched w = watching(program, road, "flood 0 " + QByteArray::number(FloodReadsPerRound));
        if (round == 2)
            startKiB = w.residentKiB - w.grownKiB;
        endKiB = w.residentKiB;
        std::printf("flood round %d: %d reads, window blocked at most %lld ms, %lld lines to the service, box read "
                    "%lld commands, memory %+lld KiB\n",
                    round, FloodReadsPerRound, w.blockedMs, w.toService, w.toBox, w.grownKiB);
    }
    std::printf("flood: memory grew %+lld KiB over rounds 2 to %d\n", endKiB - startKiB, FloodRounds);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);

    // Road 0 leads through the program, road 1 through the bare forwarder.
    Part road(QStringLiteral("relay_road"), {QStringLiteral("2")});
    const QList<QByteArray> toProgram = road.answer("road");
    const QList<QByteArray> toForwarder = road.answer("road");
    road.answer("ready");
    const auto ends = [](const QList<QByteArray>& words) {
        return QStringList{QString::fromLatin1(words.value(2)), QString::fromLocal8Bit(words.value(3))};
    };
    Part program(QStringLiteral("relay_program"), ends(toProgram), Part::Priority::Lowest);
    program.answer("ready");
    road.order("link 0");
    road.answer("linked");
    Part forwarder(QStringLiteral("relay_forwarder"), ends(toForwarder), Part::Priority::Lowest);
    forwarder.answer("ready");

    road.order("latency " + QByteArray::number(Commands));
    const auto latencies = [&road] {
        const QList<QByteArray> words = road.answer("latency");
        return Latencies{words.value(2).toDouble(), words.value(3).toDouble()};
    };
    // The road answers in its own order: road 0, then road 1.
    const Latencies throughProgram = latencies();
    const Latencies bare = latencies();
    printRoad("program", throughProgram, bare);
    printRoad("bare forwarder", bare, bare);

    oneMebibyteRead(program, road);
    flood(program, road);

    std::printf("ratio: %.2f\n", throughProgram.medianUs / bare.medianUs);
    return 0;
}
