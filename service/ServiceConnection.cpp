#include "app/LogTags.h"
#include "service/ServiceMessage.h"
#include "service/StatusTable.h"
#include "ui/VornikBridge.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThread>

void VornikBridge::createServerConnection()
{
    vornikconnect()->setAddress(mPlatform.service.host);
    vornikconnect()->setPort(mPlatform.service.port);
    writeLog(LogTag::Status,
             QStringLiteral("Opening connection to %1:%2").arg(mPlatform.service.host).arg(mPlatform.service.port));
    vornikconnect()->Connect();
}

void VornikBridge::vornikconnect_Connected()
{
    serverconnected = true;
    mConnectionFailed = false;
    serverinfo()->setText(QStringLiteral("Connected to server"));
    writeLog(LogTag::Status, QStringLiteral("Connected to server"));
    sendServiceMessage(keyRequest(), QStringLiteral(";getkey"));
    connectButton()->setText(QStringLiteral("Disconnect"));
    setButtonIcon(QStringLiteral("amber"));
}

// Each read is one message: a status message for the window, anything else a remote command for the box.
void VornikBridge::vornikconnect_DataAvailable()
{
    const QByteArray read = vornikconnect()->ReadAll();
    if (read.isEmpty())
        return; // nothing arrived: no message, and nothing for the box
    const QString message = frameServiceRead(read);
    // A remote command is on its way to the box before the window shows it: the display can wait, the box should not.
    if (!isStatusMessage(message)) {
        relayRemoteCommand(message);
        // Some serial drivers (a pseudo-terminal's among them) pass written bytes on from a worker of the
        // system's: giving way once lets it take them now rather than after the display work.
        QThread::yieldCurrentThread();
        serverinfo()->setText(message.trimmed());
        return;
    }
    serverinfo()->setText(message.trimmed());
    const StatusContext context{linked,
                                QLocale::system().toString(mPlatform.clock->localDateTime(), QLocale::ShortFormat)};
    for (const StatusStep& step : statusSteps(message, context))
        carryOut(step);
}

// A connection that cannot be made or breaks ends here; the ping tick goes on guarding the box.
void VornikBridge::vornikconnect_Error()
{
    mConnectionFailed = true;
    for (const StatusStep& step : lostConnectionSteps(vornikconnect()->LastErrorCode(), linked))
        carryOut(step);
}

void VornikBridge::sendServiceMessage(const QString& text, const QString& logText)
{
    vornikconnect()->Write(text.toLatin1() + '\r');
    writeLog(LogTag::ServerOut, logText);
    vornikconnect()->Flush();
}

void VornikBridge::carryOut(const StatusStep& step)
{
    using Kind = StatusStep::Kind;
    switch (step.kind) {
    case Kind::EndRemoteSession:
        endRemoteSession();
        break;
    case Kind::LogReceived:
        writeLog(LogTag::ServerIn, step.text);
        break;
    case Kind::LogStatus:
        writeLog(LogTag::Status, step.text);
        break;
    case Kind::LogError:
        writeLog(LogTag::Error, step.text);
        break;
    case Kind::SetLinked:
        linked = step.flag;
        break;
    case Kind::EnableStopButton:
        stopButton()->setEnabled(step.flag);
        break;
    case Kind::ShowStopButton:
        stopButton()->setVisible(step.flag);
        break;
    case Kind::StampLastRead:
        lastRead = mPlatform.clock->timeStamp();
        break;
    case Kind::RequestBoxStatus:
        sendRudiCommand(QStringLiteral("S"));
        break;
    case Kind::SetStatusDot:
        setButtonIcon(step.text);
        break;
    case Kind::SetServerInfo:
        serverinfo()->setText(step.text);
        break;
    case Kind::SetConnectionKey:
        connectionKey()->setText(step.text);
        break;
    case Kind::SetInfoLabel:
        infoLabel()->setText(step.text);
        break;
    case Kind::SendToService:
        sendServiceMessage(step.text, step.logText);
        break;
    case Kind::CloseConnection:
        vornikconnect()->Close();
        break;
    case Kind::SetServerConnected:
        serverconnected = step.flag;
        break;
    case Kind::ShowMessageBox:
        // Not from here: the socket announces no new data while its announcement is being handled, so a box
        // open in this handler would hold up every message after it, an end of session among them.
        mServiceBoxes.push_back({step.text, step.style});
        QMetaObject::invokeMethod(this, &VornikBridge::showServiceBoxes, Qt::QueuedConnection);
        break;
    }
}

// While a box is open the service's messages are handled as they come; a box they bring waits for this one to
// close. Nothing here acts on what the box's message found: its effects all came before the box.
void VornikBridge::showServiceBoxes()
{
    if (mServiceBoxOpen)
        return;
    mServiceBoxOpen = true;
    while (!mServiceBoxes.empty() && !mClosed) {
        const ServiceBox box = mServiceBoxes.front();
        mServiceBoxes.pop_front();
        mPlatform.messageBoxes->MsgBox(box.text, box.style);
    }
    mServiceBoxOpen = false;
}
