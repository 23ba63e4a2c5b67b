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
    // A command from nobody (no remote user linked) neither arms the time-out nor feeds the watchdog.
    if (linked) {
        lastWrite = static_cast<qint64>(std::trunc(now));
        lastRemote = lastWrite;
    }
    mBlockedReplies = false;
    mRoad.relay(message, relayLimits(), linked, now);
    // One flush carries every blocked reply of the message.
    if (mBlockedReplies)
        vornikconnect()->Flush();
}

void VornikBridge::refused(const QString& logText)
{
    writeLog(LogTag::Status, logText);
    writeLog(LogTag::ServerOut, BlockedReply);
}

void VornikBridge::replyBlocked()
{
    vornikconnect()->Write(BlockedReply.toLatin1() + '\r');
    mBlockedReplies = true;
}

// Every "K" the program writes goes this way: the output still queued is thrown away, so the box reads "K" next.
void VornikBridge::sendOutputsOff()
{
    mRoad.outputsOff(mPlatform.clock->now());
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

// A limit made tighter acts on output already queued too.
void VornikBridge::limitsTightened()
{
    mRoad.limitsTightened(mPlatform.clock->now());
}

void VornikBridge::stopButton_Action()
{
    sendOutputsOff();
}
