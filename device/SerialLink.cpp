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
    const LineGatherer::Gathered gathered =
        mGatherer.gather(vornikResults, vornikserial()->ReadAll(), mPlatform.clock->now());
    if (gathered.kind == GatheredLine::Overflow)
        writeLog(LogTag::Error, InvalidDataText);
    if (gathered.kind != GatheredLine::Line)
        return;

    const ArrivedLine& read = gathered.lines.first();
    parseRudiData(read.text, read.arrival);
    // The lines after the first are dropped unread, but a level the box reports may still raise a ceiling.
    for (const ArrivedLine& dropped : gathered.lines.mid(1)) {
        if (dropped.reading)
            mRoad.statusRead(dropped.reading->levelA, dropped.reading->levelB, mPlatform.clock->now(), dropped.arrival);
    }
    writeLog(LogTag::SerialIn, read.text);
    if (serverconnected && linked) {
        vornikconnect()->Write(toWire(read.text) + '\r');
        vornikconnect()->Flush();
    }
}

void VornikBridge::vornikserial_Error()
{
    writeLog(LogTag::Serial, QStringLiteral("Serial port error %1").arg(vornikserial()->LastErrorCode()));
    lastRead = 0;
}

// A line handed in without how it arrived is taken as held up: it only raises the ceilings.
void VornikBridge::parseRudiData(const QString& line)
{
    const double now = mPlatform.clock->now();
    parseRudiData(line, LineArrival{now, now, 0.0, true});
}

void VornikBridge::parseRudiData(const QString& line, const LineArrival& arrival)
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
