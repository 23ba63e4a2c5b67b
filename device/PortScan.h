#pragma once

#include <QByteArray>
#include <QString>

// The bytes as two upper-case hex digits each, separated by one blank: "53 0D 0A".
QString hexBytes(const QByteArray& bytes);

struct ScanAnswer
{
    bool complete; // the buffer ends with LF, so it is judged now
    bool isBox;    // complete, and the whole buffer splits at ":" into nine parts
};

// Judges what a probed port has sent so far. The whole buffer counts, line ends and earlier lines included.
ScanAnswer judgeScanAnswer(const QByteArray& buffer);
