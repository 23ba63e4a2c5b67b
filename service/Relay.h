#pragma once

#include "service/BoxLine.h"

#include <QString>
#include <QStringList>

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

// What becomes of one remote command.
struct RelayDecision
{
    enum class Kind
    {
        Send,       // toBox to the box (sendRudiCommand)
        OutputsOff, // "K" through the outputs-off road: the output still queued is thrown away first
        Refuse,     // logText logged, the blocked reply to the service; "S" to the box when askStatus (a refusal by
                    // the limits, while the line has room for it)
    };

    Kind kind = Kind::Refuse;
    QString toBox;
    QString logText;
    bool askStatus = false;

    bool operator==(const RelayDecision&) const = default;
};

// A command longer than this, line ends included, is refused.
inline constexpr qsizetype LongestRemoteCommand = 256;
// A command that would leave the line to the box busier than this is refused.
inline constexpr double LongestLineBacklogSeconds = 1.0;

// The remote commands a message holds: a message whose line ends all stand at its end is one command, kept as
// it is; any other message is one command per line, without its line end, empty lines left out.
QStringList remoteCommandsIn(const QString& message);

// Judges one remote command under the limits of this moment and what is known of the line to the box. Remote
// commands reach the box only while a remote user is linked.
RelayDecision judgeRemoteCommand(const QString& command, const RelayLimits& limits, const BoxLine& line, bool linked,
                                 double now);

// A maximum field's value when it holds a plain decimal number (digits, optionally a point and digits), blanks
// around it aside.
std::optional<double> plainMaximum(QStringView text);
