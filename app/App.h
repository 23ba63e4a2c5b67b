#pragma once

#include "app/Prefs.h"
#include "app/Version.h"
#include "platform/Platform.h"

#include <memory>

class QSessionManager;

// The application: refuses to run without a serial port, creates and loads the preferences store before the
// main window exists, and saves the store when it quits.
class App
{
public:
    static constexpr const char* NoSerialPortsText =
        "No serial ports found. Have you plugged in the Threnly Interface cable, and installed any drivers? Check "
        "your connections and restart Vornik Connect";
    static constexpr const char* SaveFailedText = "Could not save preferences";

    App(const Platform& platform, const QString& applicationDataFolder);

    // The whole life of the program once Qt runs: start-up, the main window, the event loop, the quit events.
    // Returns the exit code. The quit events run from Qt's quit signal, while the main window still exists.
    int exec();

    // False when the system has no serial port: the user has been told, and the program ends with code 0.
    bool Event_Open();
    // Saves the store; never stops the quit.
    bool Event_CancelClose();
    // Saves the store.
    void Event_Close();

    // The store; present once Event_Open has succeeded.
    Prefs* preferences() const { return mPreferences.get(); }

    // The system has called off the end of the session that it asked about (another program refused it): the
    // next quit is an ordinary one and runs both saves.
    void sessionEndRefused() { mCancelCloseAsked = false; }

private:
    // Qt's quit signal: CancelClose (unless the ending session has asked it already), then Close.
    void quitting();
    // The system is ending the session and asks first: CancelClose.
    void sessionEnding(QSessionManager& session);
    void savePreferences();

    Platform mPlatform;
    QString mApplicationDataFolder;
    std::unique_ptr<Prefs> mPreferences;
    bool mCancelCloseAsked = false;
};
