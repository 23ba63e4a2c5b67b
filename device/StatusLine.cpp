#include "device/StatusLine.h"

#include "platform/Val.h"

#include <QStringList>

namespace {

constexpr qsizetype FieldCount = 9;

qint64 halfLevel(QStringView field)
{
    return truncateToInteger(Val(field) / 2.0);
}

} // namespace

std::optional<StatusReading> parseStatusLine(const QString& line)
{
    const QList<QStringView> fields = QStringView(line).split(u':');
    if (fields.size() != FieldCount)
        return std::nullopt;
    const QString firmware = fields[8].toString();
    return StatusReading{
        halfLevel(fields[1]),
        halfLevel(fields[2]),
        firmware,
        batteryPictureFor(Val(fields[0])),
        supportsRelativeLevels(firmware),
    };
}

BatteryPicture batteryPictureFor(double reading)
{
    // Subtract, multiply, divide in this order: the thresholds below depend on it.
    const qint64 percent = truncateToInteger(100.0 * (reading - 320.0) / 422.0);
    if (percent < 11)
        return BatteryPicture::Low;
    if (percent < 26)
        return BatteryPicture::Quarter;
    if (percent < 51)
        return BatteryPicture::Half;
    if (percent < 76)
        return BatteryPicture::ThreeQuarters;
    return BatteryPicture::Full;
}

bool supportsRelativeLevels(const QString& firmwareField)
{
    // On the decimal digits, not on Val() × 1000 in binary, where many plain versions (1.001, 2.006) fall
    // just short of their whole thousandths and would truncate one too low.
    return truncatedThousandths(firmwareField) >= 2107;
}
