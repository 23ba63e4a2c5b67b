#include "app/Prefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace {

// A FIFO would block the read and a device may never end, so only a regular file of bounded size is read.
bool readRegularFile(const QString& path, QByteArray& text)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > Prefs::MaxFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = file.read(Prefs::MaxFileSize + 1);
    return file.error() == QFileDevice::NoError && text.size() <= Prefs::MaxFileSize;
}

bool writeWholeFile(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    // In a folder where no new file can be made, a file that is itself writable is written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Qt writes a string that begins with U+FEFF with the raw mark, and reads a raw mark back only from a string that
// holds an escape: from any other it reads the text without the mark (and files a key under the mark, where a
// lookup of that text does not find it).
bool writtenWithAnEscape(const QString& text)
{
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).contains('\\');
}

// Each key is filed under the name that a save and the next load give it: without its leading marks where Qt
// writes it without an escape, as it stands otherwise. Where that name also stands as a key of its own, that
// member is kept: one key, one value.
QJsonObject filedAsReadBack(const QJsonObject& parsed)
{
    QJsonObject filed;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        QString name = it.key();
        while (name.startsWith(QChar::ByteOrderMark) && !writtenWithAnEscape(name))
            name.remove(0, 1);
        filed.insert(name, parsed.contains(name) ? parsed.value(name) : it.value());
    }
    return filed;
}

} // namespace

PreferenceNotFoundException::PreferenceNotFoundException(const QString& key)
    : std::runtime_error(QStringLiteral("Preference value '%1' does not exist.").arg(key).toStdString())
{
}

const std::vector<std::pair<QString, QVariant>>& Prefs::defaults()
{
    static const std::vector<std::pair<QString, QVariant>> table = {
        {QStringLiteral("limitA"), false},
        {QStringLiteral("limitB"), false},
        {QStringLiteral("power"), false},
        {QStringLiteral("program"), false},
        {QStringLiteral("maxA"), QStringLiteral("100")},
        {QStringLiteral("maxB"), QStringLiteral("100")},
        {QStringLiteral("monitor"), qint64(1)},
        {QStringLiteral("serial"), QString()},
        {QStringLiteral("timeoutMinutes"), QString()},
        {QStringLiteral("slaveTimeout"), false},
    };
    return table;
}

Prefs::Prefs(const QString& appName, const QString& applicationDataFolder)
    : mAppName(appName), mApplicationDataFolder(applicationDataFolder)
{
}

QVariant Prefs::Get(const QString& key) const
{
    const auto found = mPreferences.constFind(key);
    if (found == mPreferences.constEnd())
        throw PreferenceNotFoundException(key);
    return found->toVariant();
}

void Prefs::Set(const QString& key, const QVariant& value)
{
    mPreferences.insert(key, QJsonValue::fromVariant(value));
}

void Prefs::assignDefaults()
{
    for (const auto& [key, value] : defaults())
        Set(key, value);
}

bool Prefs::Load()
{
    if (mApplicationDataFolder.isEmpty())
        return false;
    const QDir folder(QDir(mApplicationDataFolder).filePath(mAppName));
    if (!folder.mkpath(QStringLiteral(".")))
        return false;

    const QString path = folder.filePath(mAppName + QStringLiteral(".txt"));
    mFileRejected = false;
    if (!QFileInfo::exists(path)) {
        mPreferencesFile = path;
        return false;
    }
    // A file that is there but cannot be read is not chosen, so that no later save overwrites it.
    QByteArray text;
    if (!readRegularFile(path, text))
        return false;
    mPreferencesFile = path;

    if (text.trimmed().isEmpty()) {
        fillMissingKeys();
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        mFileRejected = true;
        return false;
    }
    mPreferences = filedAsReadBack(document.object());
    fillMissingKeys();
    return true;
}

void Prefs::fillMissingKeys()
{
    for (const auto& [key, value] : defaults()) {
        if (!mPreferences.contains(key))
            Set(key, value);
    }
    // The monitor option is the index of one of three buttons; anything else reads as "every 5 secs".
    const QString monitorKey = QStringLiteral("monitor");
    bool isNumber = false;
    const double monitor = mPreferences.value(monitorKey).toVariant().toDouble(&isNumber);
    if (!isNumber || (monitor != 0 && monitor != 1 && monitor != 2))
        Set(monitorKey, qint64(1));
    else
        Set(monitorKey, static_cast<qint64>(monitor));
}

bool Prefs::Save()
{
    if (mPreferencesFile.isEmpty())
        return false;
    if (mFileRejected && !keepRejectedFile())
        return false;
    if (!writeWholeFile(mPreferencesFile, QJsonDocument(mPreferences).toJson(QJsonDocument::Indented)))
        return false;
    mFileRejected = false;
    return true;
}

// The file the user had, as it stands now, goes beside the new one.
bool Prefs::keepRejectedFile() const
{
    if (!QFileInfo::exists(mPreferencesFile))
        return true;
    QByteArray text;
    return readRegularFile(mPreferencesFile, text) && writeWholeFile(mPreferencesFile + QStringLiteral(".bad"), text);
}
