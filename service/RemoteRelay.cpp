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

// Each line of the message is one remote command: judged against the limits of this moment and the levels
// the box will have, then passed on, rewritten to a channel's maximum, or refused with the blocked reply.
void VornikBridge::relayRemoteCommand(const QString& message)
{
    takeAssignedLevels();
    const double now = mPlatform.clock->now();
    const qint64 stamp = static_cast<qint64>(std::trunc(now));
    bool replied = false;
    for (const RelayAction& action : planRelay(message, relayLimits(), mBoxLine, now)) {
        switch (action.kind) {
        case RelayAction::Kind::StampTimes:
            lastWrite = stamp;
            lastRemote = stamp;
            break;
        case RelayAction::Kind::SendToBox:
            sendRudiCommand(action.text);
            break;
        case RelayAction::Kind::SendOutputsOff:
            sendDiscardingOutput(action.text);
            break;
        case RelayAction::Kind::LogBlocked:
            writeLog(LogTag::Status, action.text);
            writeLog(LogTag::ServerOut, BlockedReply);
            break;
        case RelayAction::Kind::SendBlockedReply:
            vornikconnect()->Write(BlockedReply.toLatin1() + '\r');
            replied = true;
            break;
        }
    }
    // One flush carries every blocked reply of the message.
    if (replied)
        vornikconnect()->Flush();
}

// levelA and levelB are plain fields that any part of the program may assign. Levels that no status line gave
// them (the values the window starts with, or an assignment from elsewhere) count as a reading of their own, so
// the relay never judges by levels older than the fields.
void VornikBridge::takeAssignedLevels()
{
    if (mLevelsRead == std::make_pair(levelA, levelB))
        return;
    mBoxLine.statusRead({LevelRange::exactly(levelA), LevelRange::exactly(levelB)});
    mLevelsRead = {levelA, levelB};
}

void VornikBridge::sendOutputsOff()
{
    sendDiscardingOutput(QStringLiteral("K"));
}

// An outputs-off command never waits behind output queued for the box: that output is thrown away first.
void VornikBridge::sendDiscardingOutput(const QString& command)
{
    vornikserial()->DiscardOutput();
    mStatusRequests.discarded();
    sendRudiCommand(mBoxLine.discardedFor(command, mPlatform.clock->now()));
}

void VornikBridge::stopButton_Action()
{
    sendOutputsOff();
}
