#pragma once

#include <QStringView>
#include <QtGlobal>

// The number at the start of a text, 0 when there is none; never throws. Blanks and tabs in front are skipped,
// then an optional sign, digits with an optional fraction ("2.107", ".5", "5."), and an exponent only where "e" or "E"
// is followed by an optional sign and a digit ("5e" reads as 5). Anything after the number is ignored.
// A number too large for a double reads as plus or minus infinity, one too small as 0: callers that turn the
// result into an integer must use truncateToInteger(), never a plain cast.
double Val(QStringView text);

// Truncation toward zero that saturates at the qint64 range: infinities and huge values give the nearest end
// of the range, NaN gives 0.
qint64 truncateToInteger(double value);

// Val(text) × 1000 truncated toward zero, computed on the decimal digits of the text rather than on a double,
// so that "2.107" gives exactly 2107 (in binary, 1.001 × 1000 is 1000.9999…, which would truncate to 1000).
// Saturates at the qint64 range like truncateToInteger().
qint64 truncatedThousandths(QStringView text);
