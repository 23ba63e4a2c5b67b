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

    if (inactivityTimedOut(slaveTimeout()->isChecked(), Val(timeoutMinutes()->text()), lastRemote,
                           mPlatform.clock->now())) {
        writeLog(LogTag::Status, QStringLiteral("Timeout - no remote commands received"));
        sendOutputsOff();
        lastRemote = 0;
        ping()->setEnabled(false);
        mPlatform.messageBoxes->MsgBox(
            QStringLiteral("Outputs turned off. No commands were received by the end of the timeout period"),
            MsgBoxStyle::Plain);
        lastWrite = lastRead = mPlatform.clock->timeStamp();
        ping()->setEnabled(true);
    }

    if (boxNotResponding(lastRead, lastWrite, itsAlive)) {
        ping()->setEnabled(false);
        writeLog(LogTag::Serial, QStringLiteral("Timeout - Korbo not responding"));
        const MsgBoxAnswer answer = mPlatform.messageBoxes->MsgBox(
            QStringLiteral("No response from the Korbo. Please check the connection then click Retry, or click "
                           "Cancel to disconnect"),
            MsgBoxStyle::WarningRetryCancel);
        if (answer == MsgBoxAnswer::Cancel) {
            resetState();
        } else {
            ping()->setEnabled(true);
            reopenLinkIfDown();
            sendRudiCommand(QStringLiteral("S"));
        }
    }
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
