/*
 * Tests that View Log turns the activity log on and off and that writers log only while it is on.
 * Each test gets a fresh main window from init, and cleanup destroys it.
 */
#include "app/LogTags.h"
#include "app/logwindow.h"
#include "fixtures/LogReader.h"
#include "fixtures/WindowFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// View Log switches the activity log on and off; every writer writes only while it is on.
class TestViewLog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> mFixture;
    // Borrowed from mFixture and valid only between init and cleanup.
    VornikBridge* mWindow = nullptr;

    // Each logged line reads as a tag, a bar and the text, such as " STATUS|Logging started".
    QStringList messages() { return loggedMessages(*mWindow); }
    // Null until View Log has been chosen, since nothing builds the log window before that.
    logwindow* openLogWindow() const { return mWindow->findChild<logwindow*>(); }

private slots:
    void init()
    {
        mFixture = std::make_unique<WindowFixture>();
        mWindow = mFixture->window.get();
    }
    // Destroying the fixture takes the window and its log window with it, so no text or logging
    // state carries into the next test.
    void cleanup() { mFixture.reset(); }

    void noLogWindowExistsUntilViewLog()
    {
        // A write with logging off must not bring the log window into being.
        mWindow->writeLog(LogTag::Status, QStringLiteral("nobody sees this"));
        QCOMPARE(openLogWindow(), nullptr);
        QVERIFY(!mWindow->logging);
    }

    void viewLogSwitchesLoggingOnAndOff()
    {
        QVERIFY(mWindow->_showLog_Action(0));
        QVERIFY(mWindow->logging);
        QVERIFY(openLogWindow() && openLogWindow()->isVisible());
        mWindow->writeLog(LogTag::SerialOut, QStringLiteral("S"));

        QVERIFY(mWindow->_showLog_Action(0));
        QVERIFY(!mWindow->logging);
        mWindow->writeLog(LogTag::SerialOut, QStringLiteral("K"));
        QVERIFY(openLogWindow()->isVisible()); // stays on screen with its text

        // The third toggle appends to the old text. "K", written while logging was off, is absent
        // from it.
        mWindow->_showLog_Action(0);
        QCOMPARE(messages(), QStringList({" STATUS|Logging started", ">SERIAL|S", " STATUS|Logging stopped",
                                          " STATUS|Logging started"}));
    }

    void switchingOffWhileTheWindowIsHiddenWritesNothing()
    {
        mWindow->_showLog_Action(0);
        // Once hidden, switching off adds no "Logging stopped" line.
        openLogWindow()->hide();
        mWindow->_showLog_Action(0);
        QCOMPARE(messages(), QStringList({" STATUS|Logging started"}));
    }

    void closingTheLogWindowStopsLoggingAndTheNextLogStartsEmpty()
    {
        mWindow->_showLog_Action(0);
        mWindow->writeLog(LogTag::Serial, QStringLiteral("Port error"));
        QPointer<logwindow> first = openLogWindow();
        QVERIFY(first->close());
        // The window is destroyed only later, so QTRY polls until the guarded pointer turns null.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!mWindow->logging);
        mWindow->writeLog(LogTag::Serial, QStringLiteral("lost"));

        mWindow->_showLog_Action(0);
        QVERIFY(mWindow->logging);
        // The new window holds neither "Port error" nor "lost".
        QCOMPARE(messages(), QStringList({" STATUS|Logging started"}));
    }

    void clearWhileLoggingStartsTheTextAfresh()
    {
        mWindow->_showLog_Action(0);
        // Clearing leaves logging on, so the next write becomes the only line.
        QTest::mouseClick(openLogWindow()->clearLog(), Qt::LeftButton);
        QVERIFY(openLogWindow()->activityLog()->toPlainText().isEmpty());
        mWindow->writeLog(LogTag::Error, QStringLiteral("Network error 1"));
        QCOMPARE(messages(), QStringList({" ERROR |Network error 1"}));
        QVERIFY(mWindow->logging);
    }
};

QTEST_MAIN(TestViewLog)
#include "test_view_log.moc"
