// Appends lines to a shown log window and compares the cost per line at the start and at the end: appending
// must not slow down as the log grows.
#include "app/LogTags.h"
#include "app/logwindow.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int TotalLines = 100'000;
constexpr int SampleLines = 10'000;
constexpr int ChunkLines = 500;
// Lets the window repaint now and then, as it would between the serial and socket events that write the log.
constexpr int LinesPerEventRound = 100;

// The cost per line over SampleLines lines: the median over chunks of ChunkLines, so that a moment when the
// machine is busy elsewhere does not pass for the log slowing down.
double microsecondsPerLine(logwindow& window, int firstLine)
{
    const QString tags[] = {LogTag::SerialIn, LogTag::SerialOut, LogTag::ServerIn, LogTag::Status};
    std::vector<double> chunkCosts;
    for (int chunkStart = firstLine; chunkStart < firstLine + SampleLines; chunkStart += ChunkLines) {
        QElapsedTimer timer;
        timer.start();
        for (int line = chunkStart; line < chunkStart + ChunkLines; ++line) {
            window.logdata(tags[line % 4], QStringLiteral("512:%1:%2:0:0:0:0:0:2.107").arg(line % 200).arg(line % 7));
            if (line % LinesPerEventRound == 0)
                QCoreApplication::processEvents();
        }
        chunkCosts.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0 / ChunkLines);
    }
    std::sort(chunkCosts.begin(), chunkCosts.end());
    return chunkCosts[chunkCosts.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    logwindow window(std::make_shared<SystemClock>());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QCoreApplication::processEvents();

    const double first = microsecondsPerLine(window, 0);
    for (int line = SampleLines; line < TotalLines - SampleLines; line += SampleLines)
        microsecondsPerLine(window, line);
    const double last = microsecondsPerLine(window, TotalLines - SampleLines);

    std::printf("first %d lines: %.2f us per line\n", SampleLines, first);
    std::printf("last %d lines: %.2f us per line\n", SampleLines, last);
    std::printf("ratio: %.2f\n", last / first);
    return 0;
}
