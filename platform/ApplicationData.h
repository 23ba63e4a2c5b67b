#pragma once

#include <QString>

// The user's application-data folder: the roaming AppData folder on Windows, the XDG data home elsewhere.
// Empty when the system names none.
QString applicationDataFolder();
