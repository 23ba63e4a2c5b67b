#include "app/App.h"

#include "ui/VornikBridge.h"

#include <QApplication>

App::App(const Platform& platform, const QString& applicationDataFolder)
    : mPlatform(platform), mApplicationDataFolder(applicationDataFolder)
{
}

int App::exec()
{
    if (!Event_Open())
        return 0;
    int exitCode = 0;
    {
        VornikBridge window(mPlatform, *mPreferences);
        window.show();
        exitCode = QApplication::exec();
    }
    Event_CancelClose();
    Event_Close();
    return exitCode;
}

bool App::Event_Open()
{
    if (mPlatform.ports->count() == 0) {
        mPlatform.messageBoxes->MsgBox(QString::fromLatin1(NoSerialPortsText), MsgBoxStyle::Warning);
        return false;
    }
    mPreferences = std::make_unique<Prefs>(QStringLiteral("VornikConnect"), mApplicationDataFolder);
    if (!mPreferences->Load())
        mPreferences->assignDefaults();
    return true;
}

bool App::Event_CancelClose()
{
    savePreferences();
    return false;
}

void App::Event_Close()
{
    savePreferences();
}

void App::savePreferences()
{
    // Quitting before the store exists (the no-serial-port path) has nothing to save.
    if (mPreferences && !mPreferences->Save())
        mPlatform.messageBoxes->MsgBox(QString::fromLatin1(SaveFailedText), MsgBoxStyle::Warning);
}
