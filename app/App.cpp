#include "app/App.h"

#include "ui/VornikBridge.h"

#include <QApplication>
#include <QSessionManager>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <qt_windows.h>

namespace {

// Windows tells each program whether the session that it asked about really ends (WM_ENDSESSION); Qt passes on
// only the end itself, as its quit signal, and says nothing when the end is called off.
class SessionEndWatch : public QAbstractNativeEventFilter
{
public:
    explicit SessionEndWatch(App& app) : mApp(app) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg->message == WM_ENDSESSION && msg->wParam == FALSE)
            mApp.sessionEndRefused();
        return false;
    }

private:
    App& mApp;
};

} // namespace
#endif

App::App(const Platform& platform, const QString& applicationDataFolder)
    : mPlatform(platform), mApplicationDataFolder(applicationDataFolder)
{
}

int App::exec()
{
    if (!Event_Open())
        return 0;
    VornikBridge window(mPlatform, *mPreferences);
    // At log-off Windows ends the process once aboutToQuit has run, so the saves cannot wait for exec() to
    // return.
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window,
                     [this](QSessionManager& session) { sessionEnding(session); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [this] { quitting(); });
#ifdef Q_OS_WIN
    SessionEndWatch sessionEndWatch(*this);
    qApp->installNativeEventFilter(&sessionEndWatch);
#endif
    window.show();
    return QApplication::exec();
}

void App::quitting()
{
    if (!mCancelCloseAsked)
        Event_CancelClose();
    mCancelCloseAsked = false;
    Event_Close();
}

void App::sessionEnding(QSessionManager& session)
{
    // Qt holds back the user's input while the system asks; a failed save's message must be answerable.
    session.allowsInteraction();
    Event_CancelClose();
    session.release();
    mCancelCloseAsked = true;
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
