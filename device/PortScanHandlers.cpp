/*
 * Runs the scan that looks for the box one port at a time on the probe port, and fills the port
 * selector. Each port is sent "S\r" and gets a single-shot timer. Replies collect in vornikResults
 * and are judged once they end with LF. The timer's end closes the port and moves to the next one.
 * currentProbe and the selector's item count are shared by every step: an item in the list means a
 * box was found.
 */
#include "app/LogTags.h"
#include "app/Prefs.h"
#include "device/LineGatherer.h"
#include "device/PortScan.h"
#include "ui/VornikBridge.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

QString VornikBridge::storedPortName() const
{
    const QString key = QStringLiteral("serial");
    // Empty when nothing is stored under "serial", the key judgeProbedPort writes.
    return mPreferences.contains(key) ? mPreferences.Get(key).toString() : QString();
}

void VornikBridge::enumeratePorts()
{
    const QString stored = storedPortName();
    const int count = mPlatform.ports->count();
    // selected starts at the index the first added port will take. With an empty list, ports ttyS0
    // and ttyUSB0 and stored ttyUSB0, it goes 0 → 1. An absent name leaves the first port, and
    // with no ports added, index 0 is set.
    int selected = portselector()->count();
    for (int index = 0; index < count; ++index) {
        const QString name = mPlatform.ports->name(index);
        portselector()->addItem(name);
        if (!stored.isEmpty() && stored == name)
            selected = portselector()->count() - 1;
    }
    portselector()->setCurrentIndex(selected < portselector()->count() ? selected : 0);
}

bool VornikBridge::_detectSerial_Action()
{
    // Find while a scan runs starts it again from the first port.
    if (probeTimer()->running()) {
        // Stopped, closed and emptied so the new scan's first port starts with no leftover bytes.
        probeTimer()->setMode(TimerMode::Off);
        probe()->Close();
        vornikResults.clear();
    }
    currentProbe = 0;
    writeLog(LogTag::Serial, QStringLiteral("Starting serial port scan"));
    // Emptied because its count tells judgeProbedPort and probeTimer_Action whether a box was
    // found.
    portselector()->clear();
    vornikserial()->Close();
    connectButton()->setEnabled(false);
    setButtonIcon(QStringLiteral("grey"));
    detectPowerbox();
    return true;
}

void VornikBridge::detectPowerbox()
{
    const QString name = mPlatform.ports->name(static_cast<int>(currentProbe));
    probe()->setPortName(name);
    writeLog(LogTag::Serial, QStringLiteral("Port set to ") + name);
    serverinfo()->setText(QStringLiteral("Checking port ") + name);
    if (probe()->Open()) {
        writeLog(LogTag::Serial, QStringLiteral("Port opened, sending data"));
        probe()->Write(QByteArrayLiteral("S\r"));
        probe()->Flush();
    } else {
        writeLog(LogTag::Serial, QStringLiteral("Unable to open port"));
    }
    // Every port gets its full time, whether it opened or not.
    probeTimer()->setMode(TimerMode::Single);
}

void VornikBridge::probe_DataAvailable()
{
    vornikResults += probe()->ReadAll();
    const ScanAnswer answer = judgeScanAnswer(vornikResults);
    // Only a buffer ending with LF is judged; an answer that is not a box stays in it and is
    // judged again with later bytes.
    if (answer.complete)
        judgeProbedPort(answer);
    // A port that keeps talking without answering as a box gets no more room than a status line needs.
    if (vornikResults.size() > MaxPendingBytes)
        vornikResults.clear();
}

void VornikBridge::judgeProbedPort(const ScanAnswer& answer)
{
    writeLog(LogTag::Serial, QStringLiteral("Data received: ") + hexBytes(vornikResults));
    // During a scan the list stays empty until a box answers; a box that answers twice is listed once.
    if (!answer.isBox || portselector()->count() > 0)
        return;

    const QString name = probe()->portName();
    portselector()->addItem(name);
    serverinfo()->setText(QStringLiteral("Found a Korbo on ") + name);
    portselector()->setCurrentIndex(portselector()->count() - 1);
    mPreferences.Set(QStringLiteral("serial"), name);
    writeLog(LogTag::Serial, QStringLiteral("Korbo detected"));
    // This port's time ends the scan.
    currentProbe = mPlatform.ports->count() - 1;
}

void VornikBridge::probe_Error()
{
    // Only logged: the timer still closes the port and moves on.
    writeLog(LogTag::Serial, QStringLiteral("Port error"));
}

void VornikBridge::probeTimer_Action()
{
    writeLog(LogTag::Serial, QStringLiteral("Timer completed, closing ") + probe()->portName());
    // Closed and emptied so the next port's answer is judged without this one's bytes.
    probe()->Close();
    vornikResults.clear();
    if (currentProbe < mPlatform.ports->count() - 1) {
        ++currentProbe;
        detectPowerbox();
        return;
    }

    serverinfo()->setText(QStringLiteral("Scan completed"));
    writeLog(LogTag::Serial, QStringLiteral("Scan complete"));
    if (portselector()->count() == 0) {
        writeLog(LogTag::Serial, QStringLiteral("No Korbo found"));
        // No box was found, so every port is listed and one can still be chosen.
        enumeratePorts();
        mPlatform.messageBoxes->MsgBox(QStringLiteral("Scan completed. No Korbo found. Please check your Korbo is "
                                                      "connected to the computer and turned on"),
                                       MsgBoxStyle::Warning);
    } else {
        // The stored name is the one judgeProbedPort saved when the box answered.
        mPlatform.messageBoxes->MsgBox(QStringLiteral("Scan completed. Your Korbo is connected to ") +
                                       storedPortName());
    }
    connectButton()->setEnabled(true);
    setButtonIcon(QStringLiteral("red"));
}
