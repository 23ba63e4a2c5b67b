#include "app/LogTags.h"
#include "device/LineGatherer.h"
#include "device/StatusLine.h"
#include "ui/VornikBridge.h"

#include <QLabel>

#include <cmath>

namespace {

const QString InvalidDataText = QStringLiteral("Invalid or corrupt data received from Korbo");

// The serial line and the service carry bytes; each byte is one character of the program's text.
QByteArray toWire(const QString& text)
{
    return text.toLatin1();
}

} // namespace

void VornikBridge::sendRudiCommand(const QString& command)
{
    mRoad.send(command, mPlatform.clock->now());
}

// The road to the box ends here: every command is stamped, written with its CR at once, and logged as sent only
// when the port took it. A status request counts as asked either way: a link that cannot carry it gets no answer.
bool VornikBridge::writeToBox(const QString& command)
{
    lastWrite = mPlatform.clock->timeStamp();
    if (command.trimmed() == u"S" && !mStatusAskedAt)
        mStatusAskedAt = mPlatform.clock->now();
    if (!vornikserial()->Write(toWire(command) + '\r')) {
        writeLog(LogTag::Error, QStringLiteral("Unable to send to Korbo: ") + command.trimmed());
        return false;
    }
    vornikserial()->Flush();
    writeLog(LogTag::SerialOut, command.trimmed());
    return true;
}

void VornikBridge::discardOutput()
{
    vornikserial()->DiscardOutput();
}

void VornikBridge::vornikserial_DataAvailable()
{
    const GatheredLine gathered = gatherStatusLine(vornikResults, vornikserial()->ReadAll());
    if (gathered.kind == GatheredLine::Overflow)
        writeLog(LogTag::Error, InvalidDataText);
    if (gathered.kind != GatheredLine::Line)
        return;

    // The lines after the first are dropped unread, but a level the box reports may still raise a ceiling.
    bool alone = !gathered.waited;
    for (const QString& dropped : gathered.later) {
        if (const auto reading = parseStatusLine(dropped)) {
            alone = false;
            mRoad.statusRead(reading->levelA, reading->levelB, mPlatform.clock->now(), StatusArrival::HeldUp);
        }
    }
    parseRudiData(gathered.line, alone ? StatusArrival::Alone : StatusArrival::HeldUp);
    writeLog(LogTag::SerialIn, gathered.line);
    if (serverconnected && linked) {
        vornikconnect()->Write(toWire(gathered.line) + '\r');
        vornikconnect()->Flush();
    }
}

void VornikBridge::vornikserial_Error()
{
    writeLog(LogTag::Serial, QStringLiteral("Serial port error %1").arg(vornikserial()->LastErrorCode()));
    lastRead = 0;
}

void VornikBridge::parseRudiData(const QString& line)
{
    parseRudiData(line, StatusArrival::HeldUp);
}

void VornikBridge::parseRudiData(const QString& line, StatusArrival arrival)
{
    const std::optional<StatusReading> reading = parseStatusLine(line);
    if (!reading) {
        writeLog(LogTag::Error, InvalidDataText);
        return;
    }
    levelA = reading->levelA;
    levelB = reading->levelB;
    mRoad.statusRead(reading->levelA, reading->levelB, mPlatform.clock->now(), arrival);
    version()->setText(reading->firmware);
    batteryIcon()->setPixmap(batteryPicture(reading->battery));

    if (!firmwareChecked) {
        writeLog(LogTag::Status, reading->relativeLevels
                                     ? QStringLiteral("Korbo firmware supports relative levels")
                                     : QStringLiteral("Korbo firmware does not support relative levels"));
        allowPrefs = true;
        firmwareChecked = true;
    }
    lastRead = mPlatform.clock->timeStamp();
    mStatusAskedAt.reset();

    // The box's first answer after the link opened starts the service connection.
    if (!itsAlive) {
        itsAlive = true;
        createServerConnection();
    }
}
