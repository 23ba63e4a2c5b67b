// Launches the program's start-up (startup_window) and a minimal Qt Widgets window (minimal_window) in turn,
// many times, and compares the time from launch to the window on the screen: to the first paint of the window
// ("exposed") and to the end of that paint, every control drawn ("drawn"). Prints the medians, and on its last
// line the ratio of the program to the minimal window for the window exposed ("ratio: 1.12"). For scale it also
// times the minimal window linked with the program's libraries (Qt Network and Serial Port and what they
// load), a cost that comes with linking them.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int Rounds = 40;
constexpr int WarmUpRounds = 3;

long long steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds from launch to the window exposed and to the window drawn.
struct Launch
{
    double exposed = 0;
    double drawn = 0;
};

std::optional<Launch> launch(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    const long long launched = steadyNanoseconds();
    process.start(program, arguments);
    if (!process.waitForFinished(30'000))
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    auto stamp = [&output, launched](const QByteArray& what) -> std::optional<double> {
        const qsizetype at = output.indexOf(what + ' ');
        if (at < 0)
            return std::nullopt;
        const long long moment = output.mid(at + what.size() + 1).split('\n').value(0).toLongLong();
        return (moment - launched) / 1e6;
    };
    const std::optional<double> exposed = stamp("exposed");
    const std::optional<double> drawn = stamp("drawn");
    if (!exposed || !drawn)
        return std::nullopt;
    return Launch{*exposed, *drawn};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Timings
{
    std::vector<double> exposed;
    std::vector<double> drawn;

    void add(const Launch& launch)
    {
        exposed.push_back(launch.exposed);
        drawn.push_back(launch.drawn);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    const QString program = here.filePath(QStringLiteral("startup_window"));
    const QString minimal = here.filePath(QStringLiteral("minimal_window"));
    const QString minimalWithLibraries = here.filePath(QStringLiteral("minimal_window_all_libs"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")) && !environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QTemporaryDir data;
    Timings programTimes;
    Timings minimalTimes;
    Timings withLibrariesTimes;
    // Taken in turn, so that a busy spell on the machine weighs on all alike.
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        const std::optional<Launch> programLaunch = launch(program, {data.path()}, environment);
        const std::optional<Launch> minimalLaunch = launch(minimal, {}, environment);
        const std::optional<Launch> withLibrariesLaunch = launch(minimalWithLibraries, {}, environment);
        if (!programLaunch || !minimalLaunch || !withLibrariesLaunch) {
            std::fprintf(stderr, "a launch did not report its window\n");
            return 1;
        }
        if (round < WarmUpRounds)
            continue;
        programTimes.add(*programLaunch);
        minimalTimes.add(*minimalLaunch);
        withLibrariesTimes.add(*withLibrariesLaunch);
    }

    std::printf("launches: %d of each; medians in ms, exposed / drawn\n", Rounds);
    auto line = [](const char* what, const Timings& times) {
        std::printf("%-52s %5.1f / %5.1f\n", what, median(times.exposed), median(times.drawn));
    };
    line("program:", programTimes);
    line("minimal window:", minimalTimes);
    line("minimal window linked with the program's libraries:", withLibrariesTimes);
    std::printf("ratio, window drawn: %.2f\n", median(programTimes.drawn) / median(minimalTimes.drawn));
    std::printf("ratio: %.2f\n", median(programTimes.exposed) / median(minimalTimes.exposed));
    return 0;
}
