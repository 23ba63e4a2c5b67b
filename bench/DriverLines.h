#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <unistd.h>

// The relay benchmark's processes take their orders from the driver one line at a time on standard input, in
// their own event loop, and answer one line at a time on standard output. The end of standard input (the driver
// is done or gone) ends the process.
class DriverLines
{
public:
    explicit DriverLines(std::function<void(const QByteArray&)> onLine)
        : mOnLine(std::move(onLine)), mNotifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&mNotifier, &QSocketNotifier::activated, [this] { readLines(); });
    }

    static void answer(const QByteArray& line)
    {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    void readLines()
    {
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            mNotifier.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        mPartial.append(buffer, count);
        qsizetype end = 0;
        while ((end = mPartial.indexOf('\n')) >= 0) {
            const QByteArray line = mPartial.left(end).trimmed();
            mPartial.remove(0, end + 1);
            mOnLine(line);
        }
    }

    std::function<void(const QByteArray&)> mOnLine;
    QSocketNotifier mNotifier;
    QByteArray mPartial;
};
