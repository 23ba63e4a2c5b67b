// Launches the program's start-up (startup_window) and a minimal Qt Widgets window (minimal_window) in turn,
// many times, and compares the time from launch to the first paint of the window. Prints the median of each
// and, on its last line, the ratio of the program to the minimal window ("ratio: 1.12"). For scale it also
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

// Milliseconds from launch to the first paint, or nothing when the program did not report it.
std::optional<double> launchToShown(const QString& program, const QStringList& arguments,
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
    const qsizetype at = output.indexOf("shown ");
    if (at < 0)
        return std::nullopt;
    const long long shown = output.mid(at + 6).trimmed().split('\n').value(0).toLongLong();
    return (shown - launched) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
    const QStringList programArguments = {data.path()};
    std::vector<double> programTimes;
    std::vector<double> minimalTimes;
    std::vector<double> withLibrariesTimes;
    // Taken in turn, so that a busy spell on the machine weighs on both alike.
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        const std::optional<double> programTime = launchToShown(program, programArguments, environment);
        const std::optional<double> minimalTime = launchToShown(minimal, {}, environment);
        const std::optional<double> withLibrariesTime = launchToShown(minimalWithLibraries, {}, environment);
        if (!programTime || !minimalTime || !withLibrariesTime) {
            std::fprintf(stderr, "a launch did not report its window\n");
            return 1;
        }
        if (round < WarmUpRounds)
            continue;
        programTimes.push_back(*programTime);
        minimalTimes.push_back(*minimalTime);
        withLibrariesTimes.push_back(*withLibrariesTime);
    }

    const double programMedian = median(programTimes);
    const double minimalMedian = median(minimalTimes);
    std::printf("launches: %d of each\n", Rounds);
    std::printf("program, launch to shown window: %.1f ms (median)\n", programMedian);
    std::printf("minimal window, launch to shown window: %.1f ms (median)\n", minimalMedian);
    std::printf("minimal window linked with the program's libraries: %.1f ms (median, ratio %.2f)\n",
                median(withLibrariesTimes), median(withLibrariesTimes) / minimalMedian);
    std::printf("ratio: %.2f\n", programMedian / minimalMedian);
    return 0;
}
