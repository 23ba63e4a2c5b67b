#include "app/LogTags.h"
#include "app/Prefs.h"
#include "ui/Pictures.h"
#include "ui/VornikBridge.h"
#include "ui/WelcomeText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

void VornikBridge::connectButton_Action()
{
    if (serverconnected && linked)
        endRemoteControl();
    else if (serverconnected || mConnectionFailed)
        resetState();
    else
        openLink();
}

// The remote user loses control; the service connection stays up and waits for the next one.
void VornikBridge::endRemoteControl()
{
    sendServiceMessage(QStringLiteral(";end"), QStringLiteral(";end"));
    linked = false;
    setButtonIcon(QStringLiteral("amber"));
    sendOutputsOff();
}

// Opens the link to the box and asks for its status; the box's first answer opens the service connection.
void VornikBridge::openLink()
{
    const QString name = portselector()->currentText();
    if (!openLinkIfDown(name)) {
        allowScan = true;
        mPlatform.messageBoxes->MsgBox(QStringLiteral("Error opening serial port. Please check the cable is connected"),
                                       MsgBoxStyle::Warning);
        return;
    }
    allowScan = false;
    writeLog(LogTag::Status, QStringLiteral("Opened serial port ") + name);
    mPreferences.Set(QStringLiteral("serial"), name);
    itsAlive = false;
    ping()->setMode(TimerMode::Multiple);
    ping()->setEnabled(true);
    sendRudiCommand(QStringLiteral("S"));
    portselector()->setEnabled(false);
}

// A working link (the service was lost, not the box) stays open: reopening it would drop what the box sends.
// One whose device went away or failed is opened afresh by name, so that a box plugged back in is heard; the
// piece of a line that the old device left is no part of the new one's answer.
bool VornikBridge::openLinkIfDown(const QString& name)
{
    if (vornikserial()->isWorking())
        return true;
    vornikserial()->Close();
    vornikResults.clear();
    vornikserial()->setPortName(name);
    if (!vornikserial()->Open()) {
        writeLog(LogTag::Error, QStringLiteral("Unable to open serial port ") + name);
        return false;
    }
    mRoad.opened();
    return true;
}

void VornikBridge::resetState()
{
    mConnectionFailed = false;
    endRemoteSession();
    if (serverconnected) {
        sendServiceMessage(QStringLiteral(";quit"), QStringLiteral(";quit"));
        vornikconnect()->Close();
        serverconnected = false;
        linked = false;
        writeLog(LogTag::Status, QStringLiteral("Server connection closed"));
    } else {
        // A connection still being made is given up: it would come up for a window with no link to the box.
        vornikconnect()->Close();
    }
    closeLinkToBox();
    vornikResults.clear();
    allowScan = true;
    batteryIcon()->setPixmap(mPictures->onepixel());
    version()->setText(QString());
    connectionKey()->setText(QString());
    infoLabel()->setText(IdleWelcomeText);
    allowPrefs = false;
    firmwareChecked = false;
    ping()->setEnabled(false);
    lastRead = 0;
    lastRemote = 0;
    portselector()->setEnabled(true);
    connectButton()->setText(QStringLiteral("Connect"));
    setButtonIcon(QStringLiteral("red"));
    serverinfo()->setText(QStringLiteral("Not connected"));
    stopButton()->setEnabled(false);
    stopButton()->setVisible(false);
}
