#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The battery picture shown for a battery reading: batterylow, battery25, battery50, battery75, batteryfull.
enum class BatteryPicture
{
    Low,
    Quarter,
    Half,
    ThreeQuarters,
    Full,
};

// What one status line of the box says. A line has nine fields separated by ":": the battery reading, channel A
// level times 2, channel B level times 2, five fields that travel unread, and the firmware version.
struct StatusReading
{
    qint64 levelA;
    qint64 levelB;
    QString firmware; // the last field, unchanged
    BatteryPicture battery;
    bool relativeLevels; // the firmware accepts relative level commands
};

// The reading of a status line whose line end is already removed; nullopt unless it has exactly nine fields.
// The fields' contents are not checked: a field that is no number reads as 0.
std::optional<StatusReading> parseStatusLine(const QString& line);

// The reading runs from 320 (empty) to 742 (full); the picture changes at 11, 26, 51 and 76 per cent.
BatteryPicture batteryPictureFor(double reading);

// Firmware 2.107 and later accept relative level commands.
bool supportsRelativeLevels(const QString& firmwareField);
