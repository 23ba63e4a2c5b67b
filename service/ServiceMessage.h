#pragma once

#include <QByteArray>
#include <QString>

// The service speaks in reads: each read is one message, never split at its line ends nor joined to the next.

// The message a read makes: every line end (CR LF, CR or LF) turned into LF, and the text before the first ";"
// dropped when there is one. Each byte is one character.
QString frameServiceRead(const QByteArray& read);

// A message that begins with ";" is a status message; anything else is a remote command for the box.
bool isStatusMessage(const QString& message);

// The status code: the three characters after the ";" (fewer when the message is shorter).
QString statusCodeOf(const QString& message);
