#pragma once

#include "platform/MessageBoxes.h"

#include <QList>
#include <QString>

// One thing the window does in answer to a service status message or a lost connection. The window carries
// the steps out in the order given; a message box always comes last, so the state is complete while it is open.
struct StatusStep
{
    enum class Kind
    {
        EndRemoteSession,   // a linked remote user's session ends: both outputs off, before anything else
        LogReceived,        // log "<SERVER" with text
        LogStatus,          // log " STATUS" with text
        LogError,           // log " ERROR " with text
        SetLinked,          // linked = flag
        EnableStopButton,   // the OFF button enabled = flag
        ShowStopButton,     // the OFF button visible = flag
        StampLastRead,      // lastRead = now
        RequestBoxStatus,   // "S" to the box
        SetStatusDot,       // the status dot in the colour text
        SetServerInfo,      // the status text = text
        SetConnectionKey,   // the key label = text
        SetInfoLabel,       // the instruction text = text
        SendToService,      // text and CR to the service, flushed; logged ">SERVER" as logText
        CloseConnection,    // the socket closed
        SetServerConnected, // serverconnected = flag
        ShowMessageBox,     // a modal box with text, in style
    };

    Kind kind;
    QString text;
    bool flag = false;
    QString logText;
    MsgBoxStyle style = MsgBoxStyle::Plain;

    bool operator==(const StatusStep&) const = default;
};

// What a status message's effects depend on besides the message itself.
struct StatusContext
{
    bool linked = false;
    QString localDateTime; // the current local date and time as text
};

// The steps for one status message (it begins with ";"): its "<SERVER" log line, then the effects of its code.
// A code the service protocol does not know has no effects. A code that ends or replaces a linked remote user's
// session switches the outputs off first.
QList<StatusStep> statusSteps(const QString& message, const StatusContext& context);

// The steps for a failed or broken connection: it ends like status 500, without the message box, and the
// status text tells the error.
QList<StatusStep> lostConnectionSteps(int errorCode, bool linked);

// The key request: ";getkey:Vornik Connect build " and the build number.
QString keyRequest();

// The key a "203" message carries: its last 17 characters once trailing white space (line ends too) is gone.
QString connectionKeyOf(const QString& message);
