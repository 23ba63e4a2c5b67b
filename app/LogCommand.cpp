/*
 * Holds the bridge's logging switch. writeLog adds a line only while logging is on, and logWindow
 * creates the log window the first time one is needed. The show-log action flips logging, and when
 * it turns on it shows the window and writes a start line.
 */
#include "app/LogTags.h"
#include "app/logwindow.h"
#include "ui/VornikBridge.h"

logwindow* VornikBridge::logWindow()
{
    if (!mLogWindow) {
        mLogWindow = new logwindow(mPlatform.clock, this);
        // Closing destroys the window, so logging ends with it.
        connect(mLogWindow, &logwindow::closed, this, [this] { logging = false; });
    }
    return mLogWindow;
}

void VornikBridge::writeLog(const QString& tag, const QString& text)
{
    if (logging)
        logWindow()->logdata(tag, text);
}

bool VornikBridge::_showLog_Action(int)
{
    logging = !logging;
    if (logging) {
        logWindow()->show();
        logWindow()->raise();
        writeLog(LogTag::Status, QStringLiteral("Logging started"));
    } else if (mLogWindow && mLogWindow->isVisible()) {
        // The one line written with logging already off.
        mLogWindow->logdata(LogTag::Status, QStringLiteral("Logging stopped"));
    }
    return true;
}
