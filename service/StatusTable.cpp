/*
 * Turns a service status message, or a lost connection, into a list of StatusStep values that the
 * bridge carries out in order. Nothing here touches the window or the socket. statusSteps finds
 * the code in a fixed table whose effects each expand into steps. It logs the message first, and
 * puts the end of a linked session ahead of everything. lostConnectionSteps builds the same ending
 * without the table.
 */
#include "service/StatusTable.h"

#include "app/Version.h"
#include "service/ServiceMessage.h"

#include <array>
#include <vector>

namespace {

using Kind = StatusStep::Kind;

// The effects of the status codes, named as the user sees them. Each expands into plain steps below.
enum class Effect
{
    ConnectionOk,
    LinkRemoteUser,
    UnlinkRemoteUserIfLinked,
    UnlinkRemoteUser,
    WaitingForNewConnection,
    AmberDot,
    TakeKey,
    ServerMessageBox,
    WaitingForConnection,
    RemoteUserDisconnectedBox,
    RequestNewKey,
    GettingNewKey,
    EndConnection,
    ServerErrorBox,
};

struct StatusEntry
{
    const char* code;
    std::vector<Effect> effects;
    // The code ends the session of a remote user who is linked (or, for 201, replaces that user).
    bool endsRemoteSession = false;
};

// Every status code with its effects in order. A message box comes after every other effect of its code.
const std::array<StatusEntry, 10> StatusTable{{
    {"200", {Effect::ConnectionOk, Effect::AmberDot}},
    {"201", {Effect::LinkRemoteUser}, true},
    {"202", {Effect::UnlinkRemoteUserIfLinked, Effect::WaitingForNewConnection, Effect::AmberDot}, true},
    {"203", {Effect::TakeKey}},
    {"210", {Effect::ServerMessageBox}},
    {"300", {Effect::WaitingForConnection}},
    {"400",
     {Effect::UnlinkRemoteUser, Effect::WaitingForNewConnection, Effect::AmberDot, Effect::RemoteUserDisconnectedBox},
     true},
    {"401", {Effect::RequestNewKey}},
    {"402", {Effect::RequestNewKey, Effect::GettingNewKey}},
    {"500", {Effect::EndConnection, Effect::ServerErrorBox}, true},
}};

const QString KeyInstructions = QStringLiteral("Share the connection key below to allow someone to control your Korbo. "
                                               "Click on the key to copy it to the clipboard.");

// The builders fill unused fields with defaults, so carryOut reads only the fields its kind uses.
StatusStep step(Kind kind, const QString& text = {})
{
    return {kind, text, false, {}, MsgBoxStyle::Plain};
}

StatusStep flagStep(Kind kind, bool flag)
{
    return {kind, {}, flag, {}, MsgBoxStyle::Plain};
}

StatusStep box(const QString& text, MsgBoxStyle style)
{
    return {Kind::ShowMessageBox, text, false, {}, style};
}

StatusStep send(const QString& text, const QString& logText)
{
    return {Kind::SendToService, text, false, logText, MsgBoxStyle::Plain};
}

void unlinkRemoteUser(QList<StatusStep>& steps)
{
    // Here the OFF button is hidden as well as disabled, unlike in endConnection.
    steps << flagStep(Kind::SetLinked, false) << flagStep(Kind::EnableStopButton, false)
          << flagStep(Kind::ShowStopButton, false);
}

// linked off, OFF button disabled (it stays visible), the socket closed, serverconnected off, red dot.
void endConnection(QList<StatusStep>& steps)
{
    // Shared by code 500 and by a lost connection, so both leave the window in the same state.
    steps << flagStep(Kind::SetLinked, false) << flagStep(Kind::EnableStopButton, false) << step(Kind::CloseConnection)
          << flagStep(Kind::SetServerConnected, false) << step(Kind::SetStatusDot, QStringLiteral("red"));
}

void expand(Effect effect, const QString& message, const StatusContext& context, QList<StatusStep>& steps)
{
    switch (effect) {
    case Effect::ConnectionOk:
        steps << step(Kind::SetServerInfo, QStringLiteral("Server connection ok at ") + context.localDateTime);
        break;
    case Effect::LinkRemoteUser:
        // The read time is stamped so the box watchdog measures the new user's commands from now,
        // not from the last status line before the link.
        steps << flagStep(Kind::SetLinked, true) << flagStep(Kind::EnableStopButton, true)
              << flagStep(Kind::ShowStopButton, true) << step(Kind::StampLastRead) << step(Kind::RequestBoxStatus)
              << step(Kind::SetStatusDot, QStringLiteral("green"))
              << step(Kind::SetServerInfo, QStringLiteral("Remote control established"));
        break;
    case Effect::UnlinkRemoteUserIfLinked:
        // Unlike 400, code 202 unlinks only when a user is linked, so an idle 202 leaves the stop
        // button as it is.
        if (context.linked)
            unlinkRemoteUser(steps);
        break;
    case Effect::UnlinkRemoteUser:
        unlinkRemoteUser(steps);
        break;
    case Effect::WaitingForNewConnection:
        steps << step(Kind::SetServerInfo, QStringLiteral("Waiting for a new connection"));
        break;
    case Effect::AmberDot:
        steps << step(Kind::SetStatusDot, QStringLiteral("amber"));
        break;
    case Effect::TakeKey: {
        const QString key = connectionKeyOf(message);
        const QString wait = QStringLiteral(";wait=") + key;
        steps << step(Kind::SetConnectionKey, key) << step(Kind::SetInfoLabel, KeyInstructions) << send(wait, wait);
        break;
    }
    case Effect::ServerMessageBox:
        // The shown text starts at character 15. A message of 15 characters or fewer shows nothing
        // after the prefix.
        steps << box(QStringLiteral("Server message: ") + message.mid(15), MsgBoxStyle::Plain);
        break;
    case Effect::WaitingForConnection:
        steps << step(Kind::SetServerInfo, QStringLiteral("Waiting for a connection"));
        break;
    case Effect::RemoteUserDisconnectedBox:
        steps << box(QStringLiteral("Remote user has been disconnected"), MsgBoxStyle::Plain);
        break;
    case Effect::RequestNewKey:
        // The old key is cleared before the new request goes out. The log shows only ";getkey",
        // without the build.
        steps << step(Kind::SetConnectionKey, QString()) << send(keyRequest(), QStringLiteral(";getkey"));
        break;
    case Effect::GettingNewKey:
        steps << step(Kind::SetServerInfo, QStringLiteral("Getting a new key"));
        break;
    case Effect::EndConnection:
        endConnection(steps);
        steps << step(Kind::LogStatus, QStringLiteral("Server connection closed"));
        break;
    case Effect::ServerErrorBox:
        steps << box(QStringLiteral("Server reported a serious error"), MsgBoxStyle::Warning);
        break;
    }
}

} // namespace

QList<StatusStep> statusSteps(const QString& message, const StatusContext& context)
{
    // Every status message is logged first, whether its code is known or not.
    QList<StatusStep> steps{step(Kind::LogReceived, message.trimmed())};
    const QString code = statusCodeOf(message);
    for (const StatusEntry& entry : StatusTable) {
        // An unknown code, or a message shorter than four characters, matches no entry and yields
        // only the log step.
        if (code != QLatin1String(entry.code))
            continue;
        // Prepended, the session end comes even before the log step, so the outputs go off before
        // any other step. For 201 with a user already linked, it ends the old session before the
        // new link.
        if (entry.endsRemoteSession && context.linked)
            steps.prepend(step(Kind::EndRemoteSession));
        for (Effect effect : entry.effects)
            expand(effect, message, context, steps);
        // The table's codes are unique, so the first match ends the search.
        break;
    }
    return steps;
}

QList<StatusStep> lostConnectionSteps(int errorCode, bool linked)
{
    const QString error = QStringLiteral("Network error %1").arg(errorCode);
    QList<StatusStep> steps;
    // A lost connection ends a linked session first, just as the status codes that end sessions
    // do.
    if (linked)
        steps << step(Kind::EndRemoteSession);
    steps << step(Kind::LogError, error);
    endConnection(steps);
    steps << step(Kind::SetServerInfo, error);
    return steps;
}

QString keyRequest()
{
    return QStringLiteral(";getkey:Vornik Connect build %1").arg(VersionData::NonReleaseVersion);
}

QString connectionKeyOf(const QString& message)
{
    qsizetype end = message.size();
    while (end > 0 && message.at(end - 1).isSpace())
        --end;
    // E.g. a 23-character message ending in LF: the LF is cut, leaving 22, and the last 17 are the
    // key. A message shorter than 17 characters comes back whole.
    return message.left(end).right(17);
}
