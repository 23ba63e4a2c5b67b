/*
 * Routes every command to the box through one private send, which writes the command and then
 * records it in a BoxLine. relay judges each remote command against that record. outputsOff and
 * limitsTightened first discard queued output, then write the cut-short end that
 * BoxLine::discarded returns in front of their command.
 */
#include "service/BoxRoad.h"

void BoxRoad::send(const QString& cutShortEnd, const QString& command, double now)
{
    // Recording only what the port took keeps mLine matching the bytes that actually left.
    if (mEnds.writeToBox(cutShortEnd + command))
        mLine.written(cutShortEnd, command, now);
}

void BoxRoad::outputsOff(double now)
{
    mEnds.discardOutput();
    send(mLine.discarded(now), QStringLiteral("K"), now);
}

void BoxRoad::relay(const QString& message, const RelayLimits& limits, bool linked, double now)
{
    for (const QString& command : remoteCommandsIn(message)) {
        // Judged against mLine as the earlier commands of this same message left it.
        const RelayDecision decision = judgeRemoteCommand(command, limits, mLine, linked, now);
        switch (decision.kind) {
        case RelayDecision::Kind::Send:
            send(decision.toBox, now);
            break;
        case RelayDecision::Kind::OutputsOff:
            outputsOff(now);
            break;
        case RelayDecision::Kind::Refuse:
            mEnds.refused(decision.logText);
            if (decision.askStatus)
                send(QStringLiteral("S"), now);
            mEnds.replyBlocked();
            break;
        }
    }
}

void BoxRoad::limitsTightened(double now)
{
    if (!mLine.mayStillBeSending(now))
        return;
    // Asked before the discard, which would throw away a queued "K" that must then be sent again.
    const bool outputsOffAgain = mLine.outputsOffMayBeQueued(now);
    mEnds.discardOutput();
    const QString cutShort = mLine.discarded(now);
    if (outputsOffAgain) {
        send(cutShort, QStringLiteral("K"), now);
        send(QStringLiteral("S"), now);
    } else {
        send(cutShort, QStringLiteral("S"), now);
    }
}
