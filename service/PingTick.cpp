#include "app/LogTags.h"
#include "platform/Val.h"
#include "service/PingTickCore.h"
#include "ui/VornikBridge.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// The 5 s tick guards the box for as long as the link is open: it polls or keeps the service connection alive
// when there is one, and always applies the inactivity time-out and the box watchdog.
void VornikBridge::ping_Action()
{
    if (serverconnected) {
        const ConnectionTick tick = connectionTick(pcount, linked, monitorOption());
        if (tick.poll)
            sendRudiCommand(QStringLiteral("S"));
        if (tick.blink) {
            setButtonIcon(QStringLiteral("grey"));
            fadetimer()->setMode(TimerMode::Single);
        }
        pcount = tick.pcount;
    }

    // The tick keeps running while one of its message boxes is open, for that is when the local user may be
    // away: the time-out still switches the outputs off, but no second box is shown over the first; the user is
    // told once the watchdog's box has closed.
    if (inactivityTimedOut(slaveTimeout()->isChecked(), Val(timeoutMinutes()->text()), lastRemote,
                           mPlatform.clock->now())) {
        writeLog(LogTag::Status, QStringLiteral("Timeout - no remote commands received"));
        sendOutputsOff();
        lastRemote = 0;
        if (mTickMessageOpen) {
            mTimeOutUnannounced = true;
        } else {
            announceTimeOut();
            // A window closed while the box was open has ended every session: nothing is left to act on.
            if (mClosed)
                return;
            lastWrite = lastRead = mPlatform.clock->timeStamp();
            ping()->setEnabled(true);
        }
    }

    const WatchdogStep watchdog = mTickMessageOpen
                                      ? WatchdogStep::Quiet
                                      : boxWatchdog(lastRead, lastWrite, itsAlive, vornikserial()->isWorking(),
                                                    mStatusAskedAt, mPlatform.clock->now());
    if (watchdog == WatchdogStep::AskStatus)
        sendRudiCommand(QStringLiteral("S"));
    if (watchdog == WatchdogStep::Report) {
        writeLog(LogTag::Serial, QStringLiteral("Timeout - Korbo not responding"));
        const MsgBoxAnswer answer = showTickMessage(
            QStringLiteral("No response from the Korbo. Please check the connection then click Retry, or click "
                           "Cancel to disconnect"),
            MsgBoxStyle::WarningRetryCancel);
        if (mClosed)
            return;
        if (answer == MsgBoxAnswer::Cancel) {
            resetState();
        } else {
            ping()->setEnabled(true);
            // The user was asked to check the cable: one plugged back in under the same name is taken up again.
            openLinkIfDown(vornikserial()->portName());
            sendRudiCommand(QStringLiteral("S"));
        }
        if (mTimeOutUnannounced)
            announceTimeOut();
    }
}

// A time-out while this box is open is told by it too.
void VornikBridge::announceTimeOut()
{
    showTickMessage(QStringLiteral("Outputs turned off. No commands were received by the end of the timeout period"),
                    MsgBoxStyle::Plain);
    mTimeOutUnannounced = false;
}

MsgBoxAnswer VornikBridge::showTickMessage(const QString& text, MsgBoxStyle style)
{
    mTickMessageOpen = true;
    const MsgBoxAnswer answer = mPlatform.messageBoxes->MsgBox(text, style);
    mTickMessageOpen = false;
    return answer;
}

// Ends the keep-alive blink. A blink overtaken by a lost connection or a remote user who has joined leaves the
// dot as they set it.
void VornikBridge::fadetimer_Action()
{
    if (!serverconnected || linked)
        return;
    setButtonIcon(QStringLiteral("amber"));
    const QString keepAlive = QStringLiteral(";ping=") + connectionKey()->text();
    sendServiceMessage(keepAlive, keepAlive);
}

MonitorOption VornikBridge::monitorOption() const
{
    if (monitor10(0)->isChecked())
        return MonitorOption::Off;
    if (monitor10(2)->isChecked())
        return MonitorOption::Every10Seconds;
    return MonitorOption::Every5Seconds;
}
