/*
 * Splits the box's serial bytes into status lines and times how each one arrived. gatherStatusLine
 * appends each read to the kept receive buffer and yields lines only once the buffer ends with LF.
 * gather first records in mPieces which buffer offsets each read brought, then calls it, and
 * arrivalOf maps each line's first byte and LF back to those reads.
 */
#include "device/LineGatherer.h"

#include <algorithm>

namespace {

// CR removed and trimmed as bytes, so only ASCII blanks count: a byte such as 0xA0 is data, not white space.
QString statusLineText(QByteArray line)
{
    line.removeIf([](char byte) { return byte == '\r'; });
    return QString::fromLatin1(line.trimmed());
}

} // namespace

GatheredLine gatherStatusLine(QByteArray& buffer, const QByteArray& received)
{
    const qsizetype carried = buffer.size();
    buffer.append(received);
    if (!buffer.endsWith('\n')) {
        if (buffer.size() <= MaxPendingBytes)
            return {GatheredLine::Waiting, {}, false, {}};
        buffer.clear();
        return {GatheredLine::Overflow, {}, false, {}};
    }

    const qsizetype end = buffer.indexOf('\n');
    // The line waited when its LF lies before carried, the old buffer's end: with "a\nb" kept and
    // "\n" received, end is 1 and carried 3.
    GatheredLine gathered{GatheredLine::Line, statusLineText(buffer.left(end)), end < carried, {}};
    QList<QByteArray> later = buffer.mid(end + 1).split('\n');
    // The buffer ends with LF, so split leaves one empty part after it: "a\nb\n" gives later
    // ["b"], and "a\n" gives none.
    later.removeLast();
    for (const QByteArray& line : later)
        gathered.later.append(statusLineText(line));
    buffer.clear();
    return gathered;
}

LineGatherer::Gathered LineGatherer::gather(QByteArray& buffer, const QByteArray& received, double now)
{
    // Between lines, and after others emptied or changed the buffer: what it holds came no later than the last
    // read, and right after other bytes.
    if (buffer.isEmpty() || mPieces.empty() || mPieces.back().end != buffer.size()) {
        mBefore = mLastRead;
        mPieces.clear();
        if (!buffer.isEmpty())
            mPieces.push_back({buffer.size(), mLastRead});
    }
    if (!received.isEmpty()) {
        // This piece ends at the buffer's length after this read, so the last piece covers every
        // offset that arrivalOf looks up.
        mPieces.push_back({buffer.size() + received.size(), now});
        mLastRead = now;
    }

    const qsizetype carried = buffer.size();
    // Copied first, because gatherStatusLine clears the buffer and the line ends are found in this
    // copy.
    const QByteArray bytes = buffer + received;
    const GatheredLine gathered = gatherStatusLine(buffer, received);
    Gathered result{gathered.kind, {}};
    if (gathered.kind == GatheredLine::Line) {
        QStringList texts = gathered.later;
        texts.prepend(gathered.line);
        qsizetype start = 0;
        for (const QString& text : texts) {
            const qsizetype lineEnd = bytes.indexOf('\n', start);
            result.lines.append({text, parseStatusLine(text), arrivalOf(start, lineEnd, carried)});
            start = lineEnd + 1;
        }
        const auto valid = std::count_if(result.lines.cbegin(), result.lines.cend(),
                                         [](const ArrivedLine& line) { return line.reading.has_value(); });
        // When more than one complete line parses, the box's lines queued up, so every one of them
        // counts as held up.
        for (ArrivedLine& line : result.lines)
            line.arrival.heldUp = line.arrival.heldUp || valid > 1;
    }
    if (buffer.isEmpty())
        mPieces.clear();
    return result;
}

LineArrival LineGatherer::arrivalOf(qsizetype start, qsizetype lineEnd, qsizetype carried) const
{
    const auto pieceHolding = [this](qsizetype offset) {
        return std::find_if(mPieces.begin(), mPieces.end(), [=](const Piece& piece) { return offset < piece.end; });
    };
    const auto first = pieceHolding(start);
    const qsizetype pieceStart = first == mPieces.begin() ? 0 : std::prev(first)->end;
    const double before = first == mPieces.begin() ? mBefore : std::prev(first)->at;
    LineArrival arrival;
    arrival.firstByteAt = first->at;
    arrival.lastByteAt = pieceHolding(lineEnd)->at;
    // Silence counts only for a line that starts a read's bytes. A read at 2.0 after mBefore 1.0
    // gives 1.0, while a line after other bytes of that read gets 0.
    arrival.silenceBefore = start == pieceStart ? first->at - before : 0.0;
    arrival.heldUp = lineEnd < carried;
    return arrival;
}
