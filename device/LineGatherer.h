#pragma once

#include "device/LineArrival.h"
#include "device/StatusLine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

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

// A complete line of one gathering, with its reading when it is a valid status line, and how it arrived.
struct ArrivedLine
{
    QString text;
    std::optional<StatusReading> reading;
    LineArrival arrival;
};

// The gathering of status lines read by read, with the time of each read, so that each line comes with how it
// arrived: whether it waited or came with other status lines, when its first byte and its LF came, and how long
// nothing came before it.
class LineGatherer
{
public:
    struct Gathered
    {
        GatheredLine::Kind kind = GatheredLine::Waiting;
        // The complete lines, oldest first: the first is the line read, the others are dropped unread.
        QList<ArrivedLine> lines;
    };

    // What the port delivered at `now`, appended to the receive buffer (see gatherStatusLine). The buffer may
    // have been emptied by others since the last read.
    Gathered gather(QByteArray& buffer, const QByteArray& received, double now);

private:
    // Bytes of the buffer up to `end` came in the read at `at`.
    struct Piece
    {
        qsizetype end;
        double at;
    };

    LineArrival arrivalOf(qsizetype start, qsizetype lineEnd, qsizetype carried) const;

    std::vector<Piece> mPieces;
    // The last read before the buffer's first byte.
    double mBefore = -std::numeric_limits<double>::infinity();
    double mLastRead = -std::numeric_limits<double>::infinity();
};
