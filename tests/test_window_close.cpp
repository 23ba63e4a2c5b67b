#include "app/App.h"
#include "app/logwindow.h"
#include "fixtures/FakePlatform.h"
#include "fixtures/PrefsFolder.h"
#include "fixtures/WindowFixture.h"
#include "ui/MainMenuBar.h"
#include "ui/about.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

// Closing the main window closes the log and About windows; closing it or choosing Exit ends the program with
// the preferences saved.
class TestWindowClose : public QObject
{
    Q_OBJECT

private:
    static VornikBridge* runningMainWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<VornikBridge*>(widget))
                return window;
        }
        return nullptr;
    }
    static QStringList visibleWindows()
    {
        QStringList titles;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                titles << widget->windowTitle();
        }
        return titles;
    }

    // Runs the whole program; once its event loop runs, opens what the row asks for and ends it as asked.
    // Returns whether the program ended by itself (a guard ends it after ten seconds otherwise).
    bool runAndEnd(const std::function<void(VornikBridge&)>& end, bool openLog, bool openAbout)
    {
        App app(mTest.platform, mData.dataPath());
        bool endedByGuard = false;
        QTimer::singleShot(0, qApp, [&] {
            VornikBridge* window = runningMainWindow();
            QVERIFY(window);
            if (openLog)
                window->_showLog_Action(0);
            if (openAbout)
                window->_FileAbout_Action();
            window->maxA()->setText("edited but not saved");
            end(*window);
            mVisibleAfterEnd = visibleWindows();
        });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&] {
            endedByGuard = true;
            QCoreApplication::exit(99);
        });
        guard.start(10'000);
        app.exec();
        return !endedByGuard;
    }

    TestPlatform mTest;
    PrefsFolder mData;
    QStringList mVisibleAfterEnd;

private slots:
    void init()
    {
        mTest.ports->names = {QStringLiteral("COM1")};
        mVisibleAfterEnd = {QStringLiteral("not run")};
        mTest.messageBoxes->shown.clear();
        QVERIFY(mData.write(R"({"maxA": "35", "serial": "COM1"})"));
    }

    void closingClosesTheLogAndAboutWindows_data()
    {
        QTest::addColumn<bool>("openLog");
        QTest::addColumn<bool>("openAbout");
        QTest::newRow("neither open") << false << false;
        QTest::newRow("the log window open") << true << false;
        QTest::newRow("the About window open") << false << true;
        QTest::newRow("both open") << true << true;
    }

    void closingClosesTheLogAndAboutWindows()
    {
        QFETCH(bool, openLog);
        QFETCH(bool, openAbout);
        WindowFixture fixture;
        VornikBridge& window = *fixture.window;
        window.show();
        if (openLog)
            window._showLog_Action(0);
        if (openAbout)
            window._FileAbout_Action();

        QVERIFY(window.close());
        QCOMPARE(visibleWindows(), QStringList());
        QVERIFY(!window.logging);
        if (!openLog)
            QCOMPARE(window.findChild<logwindow*>(), nullptr); // none made just to be closed
        if (!openAbout)
            QCOMPARE(window.findChild<about*>(), nullptr);
        QTRY_VERIFY(!window.findChild<logwindow*>() && !window.findChild<about*>());
    }

    void closingTheMainWindowEndsTheProgramAndSavesThePreferences_data()
    {
        QTest::addColumn<bool>("openLog");
        QTest::addColumn<bool>("openAbout");
        QTest::newRow("nothing else open") << false << false;
        QTest::newRow("the log window left open") << true << false;
        QTest::newRow("the log and About windows left open") << true << true;
    }

    void closingTheMainWindowEndsTheProgramAndSavesThePreferences()
    {
        QFETCH(bool, openLog);
        QFETCH(bool, openAbout);
        QVERIFY(runAndEnd([](VornikBridge& window) { window.close(); }, openLog, openAbout));
        QCOMPARE(mVisibleAfterEnd, QStringList());
        const QJsonObject saved = QJsonDocument::fromJson(mData.read()).object();
        QCOMPARE(saved.size(), 10);
        QCOMPARE(saved.value("maxA").toString(), QStringLiteral("35")); // the store, not the unsaved page
        QCOMPARE(saved.value("serial").toString(), QStringLiteral("COM1"));
        QVERIFY(mTest.messageBoxes->shown.isEmpty());
    }

    void exitEndsTheProgramTheSameWay()
    {
        QVERIFY(runAndEnd([](VornikBridge& window) { window.mainMenuBar()->item("FileQuit")->trigger(); }, true, true));
        QCOMPARE(mVisibleAfterEnd, QStringList());
        QCOMPARE(QJsonDocument::fromJson(mData.read()).object().size(), 10);
    }
};

QTEST_MAIN(TestWindowClose)
#include "test_window_close.moc"
