// The program waiting for a remote user, connected and its key shown, against a yardstick that does only what
// that wait needs (idle_yardstick): the CPU time each takes over the same window. Each party runs in a process
// of its own: a fake box (idle_box), a fake service for each of the two (idle_service), the program
// (idle_window) and the yardstick. Both are brought to the wait and left in it until each has sent its first
// keep-alive (what is done once, the first time, is no part of the cost of waiting), then measured side by side
// from /proc/PID/task/*/schedstat. Prints the CPU time of each and the keep-alives each sent in the window, and on the
// last line the ratio of the program to the yardstick ("ratio: 1.10"). The window is 60 s, two whole keep-alive
// cycles; another length in seconds may be given as the only argument.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int WaitMs = 30000;
// The first keep-alive comes 30 s after the connection.
constexpr int FirstKeepAliveMs = 45000;
constexpr int SettleMs = 1000;
constexpr int DefaultWindowSeconds = 60;

void waitInTheEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        waitInTheEventLoop(20);
    }
    return true;
}

// Ends the run; the parties started so far are ended on the way out.
struct Failure
{
    const char* what;
};

[[noreturn]] void fail(const char* what)
{
    throw Failure{what};
}

// A party in a process of its own, and the lines it has printed.
class Party
{
public:
    Party(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        mProcess.setProcessEnvironment(environment);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, [this] {
            mOutput += mProcess.readAllStandardOutput();
            while (true) {
                const qsizetype end = mOutput.indexOf('\n');
                if (end < 0)
                    break;
                mLines << mOutput.left(end);
                mOutput.remove(0, end + 1);
            }
        });
        mProcess.start(program, arguments);
        if (!mProcess.waitForStarted())
            fail("a party did not start");
    }
    ~Party()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }

    qint64 pid() const { return mProcess.processId(); }
    bool isRunning() const { return mProcess.state() == QProcess::Running; }

    // The rest of the first line that begins with the word, waiting for it.
    QByteArray value(const QByteArray& word)
    {
        QByteArray found;
        if (!waitUntil([&] { return !(found = valueNow(word)).isNull(); }, WaitMs))
            fail("a party did not say what was asked of it");
        return found;
    }
    // Waits for a line that begins so.
    void expect(const QByteArray& start, int ms = WaitMs)
    {
        if (!waitUntil([&] { return linesStartingWith(start) > 0; }, ms))
            fail("a party did not reach the wait for a remote user, or sent no keep-alive in it");
    }
    int linesStartingWith(const QByteArray& start) const
    {
        int count = 0;
        for (const QByteArray& line : mLines)
            count += line.startsWith(start) ? 1 : 0;
        return count;
    }

private:
    QByteArray valueNow(const QByteArray& word) const
    {
        for (const QByteArray& line : mLines) {
            if (line.startsWith(word + ' '))
                return line.mid(word.size() + 1);
        }
        return {};
    }

    QProcess mProcess;
    QByteArray mOutput;
    QList<QByteArray> mLines;
};

// What a thread has taken so far: nanoseconds on a CPU, and times it was run.
struct CpuUse
{
    qint64 nanoseconds = 0;
    qint64 runs = 0;
};

// Each thread of the process by its id. The threads are kept apart because a thread that ends takes its count
// with it: Qt's pooled threads (the host name look-up's) end after 30 idle seconds, as likely inside the window as
// before it, and their time before the window must not be taken off the window's.
using Threads = QHash<QString, CpuUse>;

Threads threadsOf(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    Threads threads;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        threads.insert(task, {fields.value(0).toLongLong(), fields.value(2).toLongLong()});
    }
    return threads;
}

// What the threads alive at the end took since the start.
CpuUse taken(const Threads& before, const Threads& after)
{
    CpuUse total;
    for (auto thread = after.cbegin(); thread != after.cend(); ++thread) {
        const CpuUse start = before.value(thread.key());
        total.nanoseconds += thread->nanoseconds - start.nanoseconds;
        total.runs += thread->runs - start.runs;
    }
    return total;
}

// One of the two measured: its process, and the service it waits on.
struct Waiter
{
    std::unique_ptr<Party> process;
    std::unique_ptr<Party> service;
    QByteArray keepAlive;

    int keepAlives() const { return service->linesStartingWith(keepAlive); }
};

struct Measured
{
    double cpuMs = 0;
    qint64 runs = 0;
    int keepAlives = 0;
};

// CPU time and keep-alives of both over the same window.
std::pair<Measured, Measured> sideBySide(const Waiter& program, const Waiter& yardstick, int windowSeconds)
{
    const Threads programBefore = threadsOf(program.process->pid());
    const Threads yardstickBefore = threadsOf(yardstick.process->pid());
    const int programKeepAlives = program.keepAlives();
    const int yardstickKeepAlives = yardstick.keepAlives();
    waitInTheEventLoop(windowSeconds * 1000);
    const Threads programAfter = threadsOf(program.process->pid());
    const Threads yardstickAfter = threadsOf(yardstick.process->pid());
    if (!program.process->isRunning() || !yardstick.process->isRunning())
        fail("the program or the yardstick ended before the window did");
    auto figures = [](const Threads& before, const Threads& after, int keepAlives) {
        const CpuUse use = taken(before, after);
        return Measured{use.nanoseconds / 1e6, use.runs, keepAlives};
    };
    return {figures(programBefore, programAfter, program.keepAlives() - programKeepAlives),
            figures(yardstickBefore, yardstickAfter, yardstick.keepAlives() - yardstickKeepAlives)};
}

void run(int windowSeconds)
{
    const QDir here(QCoreApplication::applicationDirPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")) && !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto start = [&](const char* name, const QStringList& arguments) {
        return std::make_unique<Party>(here.filePath(QString::fromLatin1(name)), arguments, environment);
    };

    QTemporaryDir data;
    const auto box = start("idle_box", {});
    Waiter program{nullptr, start("idle_service", {}), {}};
    Waiter yardstick{nullptr, start("idle_service", {}), {}};
    const QString authority = QString::fromLocal8Bit(program.service->value("ca"));
    program.process =
        start("idle_window", {QString::fromLocal8Bit(box->value("port")),
                              QString::fromLatin1(program.service->value("port")), authority, data.path()});
    yardstick.process = start("idle_yardstick", {QString::fromLatin1(yardstick.service->value("port")), authority});
    for (Waiter* waiter : {&program, &yardstick}) {
        const QByteArray key = waiter->service->value("key");
        waiter->service->expect("line ;wait=" + key);
        waiter->keepAlive = "line ;ping=" + key;
    }
    for (Waiter* waiter : {&program, &yardstick})
        waiter->service->expect(waiter->keepAlive, FirstKeepAliveMs);
    waitInTheEventLoop(SettleMs);

    const auto [programFigures, yardstickFigures] = sideBySide(program, yardstick, windowSeconds);
    std::printf("waiting for a remote user, %d s side by side, each in its own process\n", windowSeconds);
    auto line = [](const char* name, const Measured& figures) {
        std::printf("%-10s %7.2f ms CPU in %lld runs on a CPU, %d keep-alives\n", name, figures.cpuMs,
                    static_cast<long long>(figures.runs), figures.keepAlives);
    };
    line("program:", programFigures);
    line("yardstick:", yardstickFigures);
    std::printf("ratio: %.2f\n", programFigures.cpuMs / yardstickFigures.cpuMs);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int windowSeconds = argc > 1 ? std::atoi(argv[1]) : DefaultWindowSeconds;
    try {
        if (windowSeconds <= 0)
            fail("the window is a number of seconds");
        run(windowSeconds);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what);
        return 1;
    }
    return 0;
}
