#include "platform/QtTimer.h"

QtTimer::QtTimer(QObject* parent) : Timer(parent)
{
    connect(&mTimer, &QTimer::timeout, this, &QtTimer::elapse);
}

void QtTimer::schedule(int milliseconds, bool repeating)
{
    mTimer.setSingleShot(!repeating);
    mTimer.start(milliseconds);
}

void QtTimer::cancel()
{
    mTimer.stop();
}
