// The program in the middle of the relay benchmark's road, in a process of its own: the real main window on the
// test platform (not shown), its one port the fake box's pseudo-terminal, its service the fake service, the real
// clock, the log off as the program starts, channel A limited (so every command is judged). Connects, prints
// "ready" (the road then links a remote user, without whom no remote command reaches the box), and then follows
// the driver's orders (DriverLines):
//   watch   starts watching the event loop with a 1 ms timer; answers "watching"
//   stop    answers "watched <longest gap in ms> <memory grown since watch in KiB> <resident memory in KiB>"
//
// Arguments: the service's port, the box's port name.
#include "DriverLines.h"
#include "fixtures/FakeService.h"
#include "fixtures/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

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

// The longest time the event loop went without running a 1 ms timer while it was watched.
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
    void start()
    {
        mLongestGapMs = 0;
        mSinceTick.start();
        mTicker.start();
    }
    qint64 stop()
    {
        mTicker.stop();
        return std::max(mLongestGapMs, mSinceTick.elapsed());
    }

private:
    QTimer mTicker;
    QElapsedTimer mSinceTick;
    qint64 mLongestGapMs = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "relay_program: needs the service's port and the box's port name\n");
        return 1;
    }
    const QString boxPort = QString::fromLocal8Bit(argv[2]);

    WindowFixture fixture({boxPort});
    fixture.test.platform.clock = std::make_shared<SystemClock>();
    fixture.test.platform.service = {FakeService::hostName(), QByteArray(argv[1]).toInt(),
                                     FakeService::clientConfiguration()};
    VornikBridge& window = fixture.rebuild();
    window.portselector()->clear();
    window.enumeratePorts();
    window.limitA()->setChecked(true);
    window.maxA()->setText(QStringLiteral("100"));
    // Not shown: the window would paint serverinfo right after each command's write, and the pseudo-terminal
    // would bill that paint to the box (see relay_benchmark), where a serial driver has the bytes on their way.
    window.connectButton()->click();
    if (!QTest::qWaitFor([&] { return window.serverconnected; }, 10000)) {
        std::fprintf(stderr, "relay_program: the program did not reach the service\n");
        return 1;
    }

    BlockWatch watch;
    qint64 watchedFrom = 0;
    DriverLines orders([&](const QByteArray& line) {
        if (line == "watch") {
            watchedFrom = residentKiB();
            watch.start();
            DriverLines::answer("watching");
        } else if (line == "stop") {
            const qint64 blocked = watch.stop();
            const qint64 resident = residentKiB();
            DriverLines::answer("watched " + QByteArray::number(blocked) + ' ' +
                                QByteArray::number(resident - watchedFrom) + ' ' + QByteArray::number(resident));
        }
    });
    DriverLines::answer("ready");
    return application.exec();
}
