#include "platform/QtTimer.h"

// Qt holds a timer back while its own timeout is being handled, so a handler that opens a modal box would stop
// its timer until the box closes. The Action is therefore handed on through the event queue; a countdown that
// was cancelled or replaced since then fires nothing.
QtTimer::QtTimer(QObject* parent) : Timer(parent)
{
    connect(&mTimer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this, countdown = mCountdown] {
                if (countdown == mCountdown)
                    elapse();
            },
            Qt::QueuedConnection);
    });
}

void QtTimer::schedule(int milliseconds, bool repeating)
{
    ++mCountdown;
    mTimer.setSingleShot(!repeating);
    mTimer.start(milliseconds);
}

void QtTimer::cancel()
{
    ++mCountdown;
    mTimer.stop();
}
