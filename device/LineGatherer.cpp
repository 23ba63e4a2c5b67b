#include "device/LineGatherer.h"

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
            return {GatheredLine::Waiting, {}};
        buffer.clear();
        return {GatheredLine::Overflow, {}};
    }

    const qsizetype end = buffer.indexOf('\n');
    GatheredLine gathered{GatheredLine::Line, statusLineText(buffer.left(end)), end < carried, {}};
    QList<QByteArray> later = buffer.mid(end + 1).split('\n');
    later.removeLast();
    for (const QByteArray& line : later)
        gathered.later.append(statusLineText(line));
    buffer.clear();
    return gathered;
}
