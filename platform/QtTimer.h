/*
 * Runs Timer on a QTimer; mCountdown, bumped at each schedule or cancel, voids stale queued
 * timeouts.
 */
#pragma once

#include "platform/Timer.h"

#include <QTimer>

class QtTimer : public Timer
{
    Q_OBJECT
public:
    explicit QtTimer(QObject* parent = nullptr);

protected:
    void schedule(int milliseconds, bool repeating) override;
    void cancel() override;

private:
    QTimer mTimer;
    quint64 mCountdown = 0;
};
