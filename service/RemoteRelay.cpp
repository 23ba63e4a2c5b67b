#include "app/LogTags.h"
#include "service/Relay.h"
#include "ui/VornikBridge.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>

namespace {

const QString BlockedReply = QStringLiteral(";701:command blocked");

} // namespace

RelayLimits VornikBridge::relayLimits() const
{
    return {blockProgram()->isChecked(), blockPower()->isChecked(),
            limitA()->isChecked(),       maxA()->text(),
            limitB()->isChecked(),       maxB()->text()};
}

// Each line of the message is one remote command: judged against the limits of this moment and what the
// program wrote to the box, then passed on, rewritten to a channel's maximum, or refused with the blocked reply.
void VornikBridge::relayRemoteCommand(const QString& message)
{
    const double now = mPlatform.clock->now();
    const qint64 stamp = static_cast<qint64>(std::trunc(now));
    bool replied = false;
    for (const QString& command : remoteCommandsIn(message)) {
        // A command from nobody (no remote user linked) neither arms the time-out nor feeds the watchdog.
        if (linked) {
            lastWrite = stamp;
            lastRemote = stamp;
        }
        const RelayDecision decision = judgeRemoteCommand(command, relayLimits(), mBoxLine, linked, now);
        switch (decision.kind) {
        case RelayDecision::Kind::Send:
            sendRudiCommand(decision.toBox);
            break;
        case RelayDecision::Kind::OutputsOff:
            sendOutputsOff();
            break;
        case RelayDecision::Kind::Refuse:
            writeLog(LogTag::Status, decision.logText);
            writeLog(LogTag::ServerOut, BlockedReply);
            if (decision.askStatus)
                sendRudiCommand(QStringLiteral("S"));
            vornikconnect()->Write(BlockedReply.toLatin1() + '\r');
            replied = true;
            break;
        }
    }
    // One flush carries every blocked reply of the message.
    if (replied)
        vornikconnect()->Flush();
}

// Every "K" the program writes goes this way: the output still queued is thrown away, so the box reads "K" next.
void VornikBridge::sendOutputsOff()
{
    vornikserial()->DiscardOutput();
    sendRudiCommand(mBoxLine.discarded(mPlatform.clock->now()) + QStringLiteral("K"));
}

// When a linked remote user's session ends, the box keeps none of that user's levels.
void VornikBridge::endRemoteSession()
{
    if (!linked)
        return;
    sendOutputsOff();
    linked = false;
}

// The port is closed only once what was written to it (an outputs-off command above all) has left, or the wait
// is up: closing may throw away what the system still holds for the line.
void VornikBridge::closeLinkToBox()
{
    constexpr int DrainMs = 100;
    vornikserial()->WaitForBytesWritten(DrainMs);
    vornikserial()->Close();
}

// A limit made tighter acts on output already queued too: that output is thrown away, and the box is asked
// where it stands.
void VornikBridge::limitsTightened()
{
    const double now = mPlatform.clock->now();
    if (!mBoxLine.mayStillBeSending(now))
        return;
    const bool outputsOffAgain = mBoxLine.outputsOffMayBeQueued(now);
    vornikserial()->DiscardOutput();
    const QString cutShort = mBoxLine.discarded(now);
    if (outputsOffAgain) {
        sendRudiCommand(cutShort + QStringLiteral("K"));
        sendRudiCommand(QStringLiteral("S"));
    } else {
        sendRudiCommand(cutShort + QStringLiteral("S"));
    }
}

void VornikBridge::stopButton_Action()
{
    sendOutputsOff();
}
