/*
 * Turns a stored preference into what a control shows, and finds a key's value in the store or,
 * failing that, in Prefs::defaults().
 */
#include "ui/PreferenceValues.h"

#include "app/Prefs.h"

#include <QJsonDocument>
#include <QLocale>

bool preferenceFlag(const QVariant& stored)
{
    return stored.toBool();
}

QString preferenceText(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::Bool:
        return stored.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
        // Gives the fewest digits that read back as the same double.
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return QString::fromUtf8(QJsonDocument::fromVariant(stored).toJson(QJsonDocument::Compact));
    default:
        // Integers and other convertible types go through QVariant's own conversion; an invalid
        // QVariant gives an empty text.
        return stored.canConvert<QString>() ? stored.toString() : QString();
    }
}

int preferenceMonitorOption(const QVariant& stored)
{
    bool isNumber = false;
    const double option = stored.toDouble(&isNumber);
    // Number texts count too: "2" gives 2, while "1.5", "3" or "abc" give 1.
    return isNumber && (option == 0 || option == 1 || option == 2) ? static_cast<int>(option) : 1;
}

QVariant storedOrDefault(const Prefs& preferences, const QString& key)
{
    if (preferences.contains(key))
        return preferences.Get(key);
    // A key found in neither gives an invalid QVariant, shown as an empty text or an unticked box.
    for (const auto& [defaultKey, value] : Prefs::defaults()) {
        if (defaultKey == key)
            return value;
    }
    return {};
}
