#pragma once

#include <QString>

// The instruction shown while no box is connected: when the window opens and after every full reset.
inline const QString IdleWelcomeText =
    QStringLiteral("Welcome to Vornik Connect. Select the serial port your Korbo is connected to, or press Ctrl + F "
                   "to find it, then click Connect to link your Korbo to the server. ");
