#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A run of bytes without LF longer than this is not a status line; it is thrown away.
inline constexpr qsizetype MaxPendingBytes = 4096;

struct GatheredLine
{
    enum Kind
    {
        Waiting,  // no complete line yet; the buffer keeps what came
        Line,     // a status line was read; the buffer is empty
        Overflow, // too many bytes without LF; the buffer was emptied
    } kind;
    QString line;
    // The line's LF was already in the buffer before this read: the line waited there.
    bool waited = false;
    // The complete lines that came after it, dropped unread, each as `line` is given.
    QStringList later;
};

// Gathers the bytes that the box sends into status lines. `buffer` is the receive buffer kept between reads,
// `received` what the port delivered now. A line is read only when a read ends with LF: the oldest complete
// line is taken and anything after it dropped, its CR and LF removed and blanks trimmed; every byte maps to
// one character (Latin-1). After the call the buffer never holds more than MaxPendingBytes bytes.
GatheredLine gatherStatusLine(QByteArray& buffer, const QByteArray& received);
