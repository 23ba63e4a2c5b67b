/*
 * Formats probe bytes for the log and judges a probed port's buffer by its final LF and its colon
 * count.
 */
#include "device/PortScan.h"

namespace {

constexpr qsizetype BoxAnswerSeparators = 8;

} // namespace

QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

ScanAnswer judgeScanAnswer(const QByteArray& buffer)
{
    const bool complete = buffer.endsWith('\n');
    return {complete, complete && buffer.count(':') == BoxAnswerSeparators};
}
