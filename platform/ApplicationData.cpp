/*
 * Finds the user's application-data folder: on Windows the shell's roaming AppData folder,
 * elsewhere Qt's generic data location, and an empty string when the lookup fails.
 */
#include "platform/ApplicationData.h"

#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

QString applicationDataFolder()
{
#ifdef Q_OS_WIN
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    // Freed on failure too, where the pointer may still be null.
    CoTaskMemFree(path);
    return folder;
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}
