// Feeds arbitrary serial data, cut into arbitrary reads, through the status-line gathering, parsing and the port
// scan's judgement, and checks each result against a plain model of what it must be.

#include "device/LineGatherer.h"
#include "device/PortScan.h"
#include "device/StatusLine.h"
#include "platform/Val.h"

#include <QString>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Prints which rule broke and aborts, so the fuzzer keeps the input that led there as a crash to
// reproduce.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The six ASCII blanks, used to check both ends of a gathered line; the model trims only four
// because CR is erased and LF cuts the line first.
bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The gathering written out on std::string: what gatherStatusLine must do.
struct GatheringModel
{
    // Bytes received since the last line or overflow; after every feed it must equal the buffer
    // the real gatherer keeps.
    std::string pending;

    // Waits until the bytes so far end in LF, then keeps the text before the first LF, erases
    // every CR and trims blanks: "  12:3\r\nxx\n" gives "12:3" and drops "xx". Without a final LF
    // the bytes are held while they number at most MaxPendingBytes, then discarded with Overflow;
    // a line ending in LF is returned whatever its length.
    GatheredLine feed(const std::string& received)
    {
        pending += received;
        if (pending.empty() || pending.back() != '\n') {
            if (pending.size() <= size_t(MaxPendingBytes))
                return {GatheredLine::Waiting, {}};
            pending.clear();
            return {GatheredLine::Overflow, {}};
        }
        std::string line = pending.substr(0, pending.find('\n'));
        pending.clear();
        std::erase(line, '\r');
        const size_t first = line.find_first_not_of(" \t\v\f");
        line = first == std::string::npos ? std::string()
                                          : line.substr(first, line.find_last_not_of(" \t\v\f") + 1 - first);
        // Latin-1 turns each byte into one character of the same value, so any byte compares.
        return {GatheredLine::Line, QString::fromLatin1(line.data(), qsizetype(line.size()))};
    }
};

// Val checked against the C library's strtod on the same number, cut to the characters a number may hold
// (strtod alone would also read "inf", "nan" and hexadecimal).
void checkValAgainstStrtod(QStringView text)
{
    // Only spaces and tabs before the number are skipped.
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    std::string number;
    // Keeps the longest run of characters a decimal number may hold, so "-1.5e3x" becomes
    // "-1.5e3"; strtod then reads its longest valid prefix, as "1.2.3" gives 1.2.
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            break;
        number.push_back(char(c));
    }
    const size_t digitsAt = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
    // strtod finds a number only after an optional sign and then a digit, or a point and a digit:
    // "-.5" counts, while "e5", "+" and "." give 0, which Val must return too.
    const bool startsNumber =
        digitsAt < number.size() && (std::isdigit(static_cast<unsigned char>(number[digitsAt])) ||
                                     (number[digitsAt] == '.' && digitsAt + 1 < number.size() &&
                                      std::isdigit(static_cast<unsigned char>(number[digitsAt + 1]))));
    const double expected = startsNumber ? std::strtod(number.c_str(), nullptr) : 0.0;
    const double actual = Val(text);
    // Compared exactly, so Val must round each number to the same double as strtod, and overflow
    // to infinity as it does for "1e999".
    require(actual == expected, "Val differs from strtod");
}

// Four cases cover every double: NaN gives 0, anything at or beyond ±2^63 (infinities included)
// the nearest qint64 limit, and the rest the value cut toward zero, as -2.7 to -2.
void checkTruncation(double value)
{
    const qint64 truncated = truncateToInteger(value);
    if (std::isnan(value)) {
        require(truncated == 0, "NaN truncates to 0");
    } else if (value >= 0x1p63) {
        require(truncated == std::numeric_limits<qint64>::max(), "large values saturate high");
    } else if (value <= -0x1p63) {
        require(truncated == std::numeric_limits<qint64>::min(), "large negative values saturate low");
    } else {
        require(double(truncated) == std::trunc(value), "truncation toward zero");
    }
}

void checkThousandths(QStringView text)
{
    const double value = Val(text);
    const qint64 thousandths = truncatedThousandths(text);
    if (std::abs(value) < 1e12) {
        // The decimal truncation and the binary product may differ only where the product is off by rounding.
        const double product = value * 1000.0;
        require(std::abs(double(thousandths) - std::trunc(product)) <= 1.0, "thousandths agree with Val");
        // The result may not exceed the product in size beyond a relative and an absolute sliver,
        // so rounding away from zero fails.
        require(std::abs(double(thousandths)) <= std::abs(product) * (1 + 1e-15) + 1e-9, "thousandths are truncated");
    } else if (value >= 1e16) {
        require(thousandths == std::numeric_limits<qint64>::max(), "thousandths saturate high");
    } else if (value <= -1e16) {
        require(thousandths == std::numeric_limits<qint64>::min(), "thousandths saturate low");
    }
}

void checkStatusLine(const QString& line)
{
    const std::optional<StatusReading> reading = parseStatusLine(line);
    const QStringList fields = line.split(u':');
    // The parser must accept a line exactly when it splits into nine colon-separated fields.
    require(reading.has_value() == (fields.size() == 9), "a reading exactly for nine fields");
    // Every field, used or not, goes through both number checks, so rejected lines still test the
    // reading of numbers.
    for (const QString& field : fields) {
        checkValAgainstStrtod(field);
        checkThousandths(field);
    }
    if (!reading)
        return;
    // Levels are half the field cut toward zero: "7" gives 3, "-7" gives -3.
    require(reading->levelA == truncateToInteger(Val(fields[1]) / 2.0), "level A is Val / 2");
    require(reading->levelB == truncateToInteger(Val(fields[2]) / 2.0), "level B is Val / 2");
    require(reading->firmware == fields[8], "firmware is the last field");
    require(reading->battery == batteryPictureFor(Val(fields[0])), "battery picture from the first field");
    // Firmware text of 2.107 or more, 2107 thousandths, turns on relative levels; "2.1069" gives
    // 2106 and does not.
    require(reading->relativeLevels == (truncatedThousandths(fields[8]) >= 2107), "firmware check");
    const double battery = Val(fields[0]);
    // Beyond matching batteryPictureFor, the ends of its range are pinned: up to 366 is Low, from
    // 641 Full.
    if (battery <= 366.0)
        require(reading->battery == BatteryPicture::Low, "readings up to 366 are low");
    if (battery >= 641.0)
        require(reading->battery == BatteryPicture::Full, "readings from 641 are full");
}

void checkScanAnswer(const QByteArray& buffer)
{
    const ScanAnswer answer = judgeScanAnswer(buffer);
    // Complete once the accumulated bytes end in LF; a box answer is a complete one that splits
    // into nine colon parts.
    require(answer.complete == (!buffer.isEmpty() && buffer.back() == '\n'), "complete at LF");
    require(answer.isBox == (answer.complete && buffer.split(':').size() == 9), "a box answers nine parts");
    if (!answer.complete)
        return;
    const QString hex = hexBytes(buffer);
    // Each byte shows as two upper-case hex digits with one space between bytes, so n bytes take
    // 3n - 1 characters: "A\n" gives "41 0A". An empty buffer never gets here, being incomplete.
    require(hex.size() == buffer.size() * 3 - 1, "three characters a byte");
    for (qsizetype i = 0; i < hex.size(); ++i) {
        const QChar c = hex[i];
        require(i % 3 == 2 ? c == u' ' : QStringLiteral("0123456789ABCDEF").contains(c), "upper-case hex pairs");
    }
    require(QByteArray::fromHex(hex.toLatin1()) == buffer, "hex reads back");
}

// Small enough that a run of repeats still overflows the gatherer, large enough for long lines.
constexpr size_t MaxChunk = 2 * size_t(MaxPendingBytes);
// The scan buffer is cleared once past 32 KiB, after its check, so a long run without LF cannot
// slow every later round.
constexpr qsizetype ScanBufferLimit = 32 * 1024;

} // namespace

// Each round takes a length up to MaxChunk, a repeat count from 1 to 16 and that many bytes, and
// hands the repeated piece to the real gatherer and the model alike; a zero length tests an empty
// read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);

    checkTruncation(input.ConsumeFloatingPoint<double>());
    // Built from raw bits, so NaNs, infinities and subnormals reach the truncation too.
    checkTruncation(std::bit_cast<double>(input.ConsumeIntegral<quint64>()));

    QByteArray buffer;
    QByteArray scanBuffer;
    GatheringModel model;
    while (input.remaining_bytes() > 0) {
        const size_t length = input.ConsumeIntegralInRange<size_t>(0, MaxChunk);
        const int repeats = input.ConsumeIntegralInRange<int>(1, 16);
        // Near the end of the input this returns fewer bytes than asked, or none.
        const std::string piece = input.ConsumeBytesAsString(length);
        std::string chunk;
        for (int i = 0; i < repeats; ++i)
            chunk += piece;
        const QByteArray received(chunk.data(), qsizetype(chunk.size()));

        const GatheredLine gathered = gatherStatusLine(buffer, received);
        const GatheredLine expected = model.feed(chunk);
        // The gatherer must match the model on kind, text and what it keeps pending.
        require(gathered.kind == expected.kind, "kind as the model");
        require(gathered.line == expected.line, "line as the model");
        require(buffer.size() <= MaxPendingBytes, "the buffer stays bounded");
        require(buffer == QByteArray::fromStdString(model.pending), "buffer as the model");
        require(gathered.kind == GatheredLine::Line || gathered.line.isEmpty(), "text only with a line");
        if (gathered.kind == GatheredLine::Line) {
            require(buffer.isEmpty(), "the buffer is emptied after a line");
            require(!gathered.line.contains(u'\r') && !gathered.line.contains(u'\n'), "no line ends in a line");
            require(gathered.line.isEmpty() || (!isAsciiBlank(char(gathered.line.front().unicode())) &&
                                                !isAsciiBlank(char(gathered.line.back().unicode()))),
                    "the line is trimmed");
            checkStatusLine(gathered.line);
        }

        // Chunks pile up across rounds whatever the gatherer decided, so the judgement sees
        // answers split over many reads.
        scanBuffer += received;
        checkScanAnswer(scanBuffer);
        if (scanBuffer.size() > ScanBufferLimit)
            scanBuffer.clear();

        // The same bytes read as UTF-8 give Val and the thousandths non-Latin characters and
        // replaced invalid sequences.
        const QString wide = QString::fromUtf8(received);
        checkValAgainstStrtod(wide);
        checkThousandths(wide);
    }
    return 0;
}
