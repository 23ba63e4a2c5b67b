#pragma once

#include <QString>

// The first character says what a line is: a blank for an event, "<" for data received, ">" for data sent.
// Every tag is seven characters, so the log's columns line up.
namespace LogTag {
inline const QString Status = QStringLiteral(" STATUS");
inline const QString Serial = QStringLiteral(" SERIAL");
inline const QString Error = QStringLiteral(" ERROR ");
inline const QString SerialIn = QStringLiteral("<SERIAL");
inline const QString SerialOut = QStringLiteral(">SERIAL");
inline const QString ServerIn = QStringLiteral("<SERVER");
inline const QString ServerOut = QStringLiteral(">SERVER");
} // namespace LogTag
