#pragma once

#include "service/BoxLine.h"

#include <QList>
#include <QString>

// The local limits as the preferences page shows them at the moment of a remote command.
struct RelayLimits
{
    bool blockProgram = false;
    bool blockPower = false;
    bool limitA = false;
    QString maxA;
    bool limitB = false;
    QString maxB;
};

// One thing the window does for a remote command, in the order given.
struct RelayAction
{
    enum class Kind
    {
        StampTimes,       // lastWrite and lastRemote = now
        SendToBox,        // sendRudiCommand(text)
        SendOutputsOff,   // text to the box through the outputs-off road: the output still queued is dropped first
        LogBlocked,       // log " STATUS" text, then ">SERVER" the blocked reply
        SendBlockedReply, // the blocked reply to the service
    };

    Kind kind;
    QString text;

    bool operator==(const RelayAction&) const = default;
};

inline constexpr qsizetype LongestRemoteCommand = 256;
// Earlier output the line may still be carrying when a remote command arrives.
inline constexpr double LongestLineBacklogSeconds = 1.0;

// The remote commands a message holds: a message whose line ends all stand at its end is one command, kept as
// it is; any other message is one command per line, without its line end, empty lines left out.
QStringList remoteCommandsIn(const QString& message);

// What the window does for a message from the service that is no status message, given the limits, what is
// known of the line to the box, and the time. Each command is judged with the box's line as the commands
// before it have left it.
QList<RelayAction> planRelay(const QString& message, const RelayLimits& limits, BoxLine line, double now);
