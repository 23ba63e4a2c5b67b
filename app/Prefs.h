#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <utility>
#include <vector>

class PreferenceNotFoundException : public std::runtime_error
{
public:
    explicit PreferenceNotFoundException(const QString& key);
    QString message() const { return QString::fromUtf8(what()); }
};

// The program's only configuration: named values held as one JSON object, loaded from and saved to the file
// "<name>.txt" in the folder "<name>" of the user's application-data folder.
class Prefs
{
public:
    // Every key the program uses, with its default, in the order the defaults are assigned.
    static const std::vector<std::pair<QString, QVariant>>& defaults();

    Prefs(const QString& appName, const QString& applicationDataFolder);

    // Raises PreferenceNotFoundException when the key is absent.
    QVariant Get(const QString& key) const;
    void Set(const QString& key, const QVariant& value);
    bool contains(const QString& key) const { return mPreferences.contains(key); }

    // True when the file's text was loaded. A missing, unreadable or malformed file answers False and leaves
    // the store as it was. Only a regular file of at most MaxFileSize bytes is read; anything else at that
    // place is unreadable and is never overwritten. A loaded file that lacks keys has them filled from the
    // defaults. A key that begins with U+FEFF and holds no character that the save writes as an escape is read
    // under its name without the marks, which the next load would not find; every other key is read as it stands.
    bool Load();
    // Writes the whole store over the file chosen by Load, atomically: a failed save leaves the previous
    // file whole. A file that Load rejected as malformed is first copied to "<name>.txt.bad", replacing an
    // older copy; without that copy nothing is replaced. False when no file was chosen or a write failed.
    bool Save();
    // Assigns every default, in order.
    void assignDefaults();

    QString filePath() const { return mPreferencesFile; }

    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    void fillMissingKeys();
    bool keepRejectedFile() const;

    QString mAppName;
    QString mApplicationDataFolder;
    QJsonObject mPreferences;
    QString mPreferencesFile;
    bool mFileRejected = false;
};
