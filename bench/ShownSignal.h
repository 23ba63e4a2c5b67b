#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

// Watches for the first paint of a top-level window. It prints the steady clock's reading in nanoseconds (the
// launcher started its count on the same clock) as that paint begins ("exposed": the window is on the screen
// and its drawing starts) and once it is done ("drawn": every control has been drawn), then quits.
class ShownSignal : public QObject
{
public:
    ShownSignal() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!mShown && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow()) {
                mShown = true;
                printStamp("exposed");
                // The window has been drawn, children and all, once the event being handled now is done.
                QTimer::singleShot(0, qApp, [] {
                    printStamp("drawn");
                    QCoreApplication::quit();
                });
            }
        }
        return false;
    }

private:
    static void printStamp(const char* what)
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("%s %lld\n", what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    }

    bool mShown = false;
};
