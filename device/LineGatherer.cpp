#include "device/LineGatherer.h"

GatheredLine gatherStatusLine(QByteArray& buffer, const QByteArray& received)
{
    buffer.append(received);
    if (!buffer.endsWith('\n')) {
        if (buffer.size() <= MaxPendingBytes)
            return {GatheredLine::Waiting, {}};
        buffer.clear();
        return {GatheredLine::Overflow, {}};
    }

    QByteArray line = buffer.left(buffer.indexOf('\n'));
    buffer.clear();
    line.removeIf([](char byte) { return byte == '\r'; });
    // Trimmed as bytes, so only ASCII blanks count: a byte such as 0xA0 is data, not white space.
    return {GatheredLine::Line, QString::fromLatin1(line.trimmed())};
}
