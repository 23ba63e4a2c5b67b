/*
 * Each case builds the window over one port that never answers, so a scan starts but finds
 * nothing. Effects stand in for the commands: a started scan shows as a disabled Connect button,
 * Preferences as page 1 of the stacked widget, and resetPage undoes both between steps. The flags
 * allowScan and allowPrefs are set directly and then exercised through shortcuts, triggers and the
 * menu's aboutToShow, often with no event-loop pass in between, so the enabling must be decided
 * when each command arrives.
 */
#include "app/logwindow.h"
#include "fixtures/WindowFixture.h"
#include "ui/MainMenuBar.h"
#include "ui/about.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

// The menu bar as data, each command reaching its handler, and the enabling of Find Korbo and Preferences.
class TestMenus : public QObject
{
    Q_OBJECT

private:
    // Owns the window; mWindow borrows from it and is reset with it.
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;

    // Finds an action by object name through the menu bar's own lookup.
    QAction* item(const char* name) const { return mWindow->mainMenuBar()->item(name); }
    // Shortcuts reach only an active window, so cases that press keys call this first; a failed
    // wait ends this helper and marks the case failed.
    void showActive()
    {
        mWindow->show();
        QApplication::setActiveWindow(mWindow);
        QVERIFY(QTest::qWaitForWindowActive(mWindow));
    }
    // Find Korbo has started a scan: the Connect button is disabled while it runs.
    bool scanStarted() const { return !mWindow->connectButton()->isEnabled(); }
    bool preferencesShown() const { return mWindow->bridgeUI()->currentIndex() == 1; }
    // Shows the menu as a user opens it, and reads the item's state from it.
    bool shownEnabled(QMenu* menu, int position)
    {
        // Emitting aboutToShow runs the menu's pre-display update without opening a popup.
        emit menu->aboutToShow();
        // Positions count separators too: in the Edit menu, Preferences sits at 2, after Copy Key
        // and the hidden separator.
        return menu->actions().at(position)->isEnabled();
    }
    // Puts back the main page, re-enables Connect and turns the probe timer off, so the next check
    // starts with no scan and no preferences shown.
    void resetPage()
    {
        mWindow->bridgeUI()->setCurrentIndex(0);
        mWindow->connectButton()->setEnabled(true);
        mWindow->probeTimer()->setMode(TimerMode::Off);
    }

private slots:
    void init()
    {
        // A box-less port that the scan can probe without answer.
        mFixture = std::make_unique<WindowFixture>(QStringList{QStringLiteral("/dev/null-port")});
        mWindow = mFixture->window.get();
    }
    void cleanup() { mFixture.reset(); }

    void theMenusHoldTheDeclaredItems()
    {
        struct Expected
        {
            const char* name;
            const char* text;
            const char* shortcut;
            bool separator;
            bool visible;
        };
        // Menus and items in on-screen order; the Edit separator exists but is hidden.
        const QList<QPair<Expected, QList<Expected>>> expected = {
            {{"FileMenu", "&File", "", false, true},
             {{"detectSerial", "&Find Korbo", "Ctrl+F", false, true},
              {"showLog", "View &Log", "Ctrl+L", false, true},
              {"UntitledSeparator", "", "", true, true},
              {"FileQuit", "E&xit", "", false, true}}},
            {{"EditMenu", "&Edit", "", false, true},
             {{"EditCopy", "&Copy Key", "Ctrl+C", false, true},
              {"EditSeparator2", "", "", true, false},
              {"EditPrefs", "Preferences", "Ctrl+,", false, true}}},
            {{"helpMenu", "&Help", "", false, true}, {{"FileAbout", "&About", "", false, true}}},
        };
        auto check = [](QAction* action, const Expected& e) {
            QCOMPARE(action->objectName(), QString::fromLatin1(e.name));
            QCOMPARE(action->text(), QString::fromLatin1(e.text));
            // PortableText gives the same shortcut text on every platform, so Ctrl+, compares as
            // written.
            QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(e.shortcut));
            QCOMPARE(action->isSeparator(), e.separator);
            QCOMPARE(action->isVisible(), e.visible);
        };

        QCOMPARE(mWindow->menuBar(), mWindow->mainMenuBar());
        const QList<QAction*> menus = mWindow->mainMenuBar()->actions();
        // Counts are compared before the loops so an extra or missing entry fails plainly instead
        // of indexing past a list.
        QCOMPARE(menus.size(), expected.size());
        for (int m = 0; m < menus.size(); ++m) {
            check(menus[m], expected[m].first);
            const QList<QAction*> items = menus[m]->menu()->actions();
            QCOMPARE(items.size(), expected[m].second.size());
            for (int i = 0; i < items.size(); ++i)
                check(items[i], expected[m].second[i]);
        }
        QCOMPARE(item("FileQuit")->menuRole(), QAction::QuitRole);
    }

    void eachCommandReachesItsHandler()
    {
        // The scan starts within trigger: Connect is disabled by the time it returns.
        item("detectSerial")->trigger();
        QVERIFY(scanStarted());
        resetPage();

        // View Log toggles: the first trigger turns logging on and shows the log window, the
        // second turns it off.
        item("showLog")->trigger();
        QVERIFY(mWindow->logging);
        QVERIFY(mWindow->findChild<logwindow*>()->isVisible());
        item("showLog")->trigger();
        QVERIFY(!mWindow->logging);

        item("EditPrefs")->trigger();
        QVERIFY(preferencesShown());
        resetPage();

        // About must not block, or trigger would not return before the checks.
        item("FileAbout")->trigger();
        QCOMPARE(mWindow->findChildren<about*>().size(), 1);
        QVERIFY(mWindow->findChild<about*>()->isVisible());
        QVERIFY(mWindow->isEnabled()); // modeless: the main window stays usable

        mWindow->connectionKey()->setText(QStringLiteral("MENUKEY"));
        QGuiApplication::clipboard()->clear();
        item("EditCopy")->trigger();
        // Copy Key puts the shown key on the clipboard inside the connection address, not the bare
        // label text.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://localhost/connect/?MENUKEY"));

        mWindow->show();
        // Exit hides the main window and closes the About and log windows; the About box may be
        // deleted rather than hidden.
        item("FileQuit")->trigger();
        QVERIFY(!mWindow->isVisible());
        QVERIFY(mWindow->findChild<about*>() == nullptr || !mWindow->findChild<about*>()->isVisible());
        QVERIFY(!mWindow->findChild<logwindow*>()->isVisible());
    }

    void shortcutsReachTheirCommands()
    {
        showActive();
        // Ctrl+L opens the log window, so the main window is made active again before the next
        // key.
        QTest::keyClick(mWindow, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(mWindow->logging);
        showActive();
        QTest::keyClick(mWindow, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(scanStarted());
        resetPage();
        QTest::keyClick(mWindow, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(preferencesShown());
    }

    void findAndPreferencesAreEnabledAtStart()
    {
        QVERIFY(shownEnabled(mWindow->mainMenuBar()->FileMenu(), 0));
        QVERIFY(shownEnabled(mWindow->mainMenuBar()->EditMenu(), 2));
    }

    // The flags as Connect, a failed open and a reset leave them (their handlers set exactly these values);
    // the first status line goes through the real handler below.
    void enablingFollowsTheFlags_data()
    {
        QTest::addColumn<bool>("allowScan");
        QTest::addColumn<bool>("allowPrefs");
        QTest::newRow("Connect has opened the link port") << false << true;
        QTest::newRow("the port failed to open") << true << true;
        QTest::newRow("after a reset") << true << false;
        QTest::newRow("a link whose box has not answered yet") << false << false;
    }

    void enablingFollowsTheFlags()
    {
        QFETCH(bool, allowScan);
        QFETCH(bool, allowPrefs);
        showActive();
        // The flags are plain fields set with no signal, so whatever enables the commands must
        // read them when a key or trigger arrives.
        mWindow->allowScan = allowScan;
        mWindow->allowPrefs = allowPrefs;

        // The shortcuts follow the flags at once, before the menu was ever shown again.
        QTest::keyClick(mWindow, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(scanStarted(), allowScan);
        resetPage();
        QTest::keyClick(mWindow, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(preferencesShown(), allowPrefs);
        resetPage();
        // So do the menu's items and a trigger that arrives before the menu was shown again.
        item("detectSerial")->trigger();
        QCOMPARE(scanStarted(), allowScan);
        resetPage();
        item("EditPrefs")->trigger();
        QCOMPARE(preferencesShown(), allowPrefs);
        resetPage();
        // Only now is each menu shown, and its item must then match the flags too.
        QCOMPARE(shownEnabled(mWindow->mainMenuBar()->FileMenu(), 0), allowScan);
        QCOMPARE(shownEnabled(mWindow->mainMenuBar()->EditMenu(), 2), allowPrefs);
    }

    // The key goes to the focused control first and comes up to the window: the shortcuts follow the flags
    // there too, with no pass of the event loop between the change and the key.
    void aShortcutPressedInAControlFollowsTheFlags_data() { enablingFollowsTheFlags_data(); }

    void aShortcutPressedInAControlFollowsTheFlags()
    {
        QFETCH(bool, allowScan);
        QFETCH(bool, allowPrefs);
        showActive();
        // The port list takes the key first; the shortcut must still reach the window.
        QWidget* control = mWindow->portselector();
        control->setFocus();
        QVERIFY(control->hasFocus());
        mWindow->allowScan = allowScan;
        mWindow->allowPrefs = allowPrefs;
        QTest::keyClick(control, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(scanStarted(), allowScan);
        resetPage();
        // Inverting the flags between the two keys shows that each key reads the flags at its own
        // moment.
        mWindow->allowScan = !allowScan;
        mWindow->allowPrefs = !allowPrefs;
        QTest::keyClick(control, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(preferencesShown(), !allowPrefs);
    }

    void aFlagTurningBackOnIsFollowedAtOnce()
    {
        showActive();
        mWindow->allowScan = false;
        mWindow->allowPrefs = false;
        // Showing the menu with both flags off disables its items first, so the keys below prove a
        // flag turning back on is followed without showing the menu again.
        QVERIFY(!shownEnabled(mWindow->mainMenuBar()->EditMenu(), 2));
        mWindow->allowScan = true;
        mWindow->allowPrefs = true;
        QTest::keyClick(mWindow, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(scanStarted());
        resetPage();
        QTest::keyClick(mWindow, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(preferencesShown());
    }

    void theFirstStatusLineEnablesPreferences()
    {
        showActive();
        mWindow->allowPrefs = false; // as a reset leaves it
        mWindow->itsAlive = true;    // no service connection is wanted here
        QVERIFY(!shownEnabled(mWindow->mainMenuBar()->EditMenu(), 2));
        // The status line goes through the real parser, which must set allowPrefs.
        mWindow->parseRudiData(QStringLiteral("500:0:0:0:0:0:0:0:2.107"));
        QVERIFY(mWindow->allowPrefs);
        QTest::keyClick(mWindow, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(preferencesShown());
        QVERIFY(shownEnabled(mWindow->mainMenuBar()->EditMenu(), 2));
    }

    void theStateShownIsCurrentOnceTheEventLoopHasWaited()
    {
        // Runs a local event loop for 20 ms so queued work gets to run.
        auto waitInTheEventLoop = [] {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        };
        mWindow->allowScan = false;
        waitInTheEventLoop();
        // After that pass the action itself reads disabled, with the menu never shown.
        QVERIFY(!item("detectSerial")->isEnabled());
        mWindow->allowScan = true;
        waitInTheEventLoop();
        QVERIFY(item("detectSerial")->isEnabled());
    }
};

// Creates the application object and runs every private slot in order.
QTEST_MAIN(TestMenus)
#include "test_menus.moc"
