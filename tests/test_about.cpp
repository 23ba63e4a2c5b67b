/*
 * Tests the About window reached from the main window's menu. It covers the window's declared
 * layout, that repeated commands reuse one window, that a closed window is rebuilt with a fresh
 * version line, and that only the link label opens a page. Before each test a WindowFixture builds
 * a new main window with the service host set. A UrlCatcher, registered as the https handler,
 * records each page the program asks to open, so no browser starts.
 */
#include "fixtures/WindowFixture.h"
#include "ui/MainMenuBar.h"
#include "ui/about.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>
#include <QtTest>

// Receives the pages the program asks the browser to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Pages in the order they were asked for; the catcher outlives the tests, so init empties it
    // to keep each test to its own pages.
    QList<QUrl> opened;
public slots:
    // setUrlHandler names this member by the string "open", so it must stay a slot under that name
    // for QDesktopServices to reach it.
    void open(const QUrl& url) { opened << url; }
};

class TestAbout : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;
    UrlCatcher mBrowser;

    // Found among the main window's children, so the count is 0 before the command and 1 after it
    // while the window lives.
    QList<about*> aboutWindows() const { return mWindow->findChildren<about*>(); }
    // Takes the same path as the user, through the menu bar's "FileAbout" item, rather than
    // calling the handler.
    void chooseAbout() { mWindow->mainMenuBar()->item("FileAbout")->trigger(); }

private slots:
    // Registered once for the whole case and removed in cleanupTestCase, so the handler never
    // points at the catcher after the tests end.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("https"), &mBrowser, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    void init()
    {
        mFixture = std::make_unique<WindowFixture>();
        // Set before the rebuild so the new window reads it; the link text and the opened page
        // both come from this host.
        mFixture->test.platform.service.host = QStringLiteral("connect.example.org");
        mWindow = &mFixture->rebuild();
        mBrowser.opened.clear();
    }
    void cleanup() { mFixture.reset(); }

    void noAboutWindowUntilAbout() { QVERIFY(aboutWindows().isEmpty()); }

    void theWindowAsDeclared()
    {
        chooseAbout();
        about* window = aboutWindows().value(0);
        QVERIFY(window && window->isVisible() && window->isWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("About Vornik Connect"));
        QCOMPARE(window->size(), QSize(320, 120));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);

        QCOMPARE(window->Label1()->geometry(), QRect(20, 20, 280, 31));
        QVERIFY(window->Label1()->wordWrap());
        QVERIFY(!window->Label1()->text().isEmpty());
        QCOMPARE(window->version()->geometry(), QRect(20, 50, 280, 20));
        QCOMPARE(window->version()->text(), QStringLiteral("Version: 1.1.0 (build 38)"));
        QCOMPARE(window->url()->geometry(), QRect(20, 82, 280, 20));
        QCOMPARE(window->url()->text(), QStringLiteral("connect.example.org"));
        QVERIFY(window->url()->font().bold());
        QCOMPARE(window->url()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(window->url()->alignment() & Qt::AlignHCenter);
        for (QLabel* label : {window->Label1(), window->version()}) {
            QVERIFY(!label->font().bold());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
        QCOMPARE(window->findChildren<QLabel*>().size(), 3);
    }

    void twoCommandsShowOneWindow()
    {
        // The handler is called directly first and the menu afterwards; both must lead to the same
        // window object, not a second one.
        QCOMPARE(mWindow->_FileAbout_Action(), false);
        QPointer<about> first = aboutWindows().value(0);
        chooseAbout();
        QCOMPARE(aboutWindows().size(), 1);
        QCOMPARE(aboutWindows().value(0), first.data());
        QVERIFY(first->isVisible());
    }

    void aClosedWindowComesBackWithAFreshVersionLine()
    {
        chooseAbout();
        QPointer<about> first = aboutWindows().value(0);
        first->version()->setText("stale");
        QVERIFY(first->close());
        // The closed window is destroyed, not just hidden; QTRY waits because the deletion can
        // land later in the event loop.
        QTRY_VERIFY(first.isNull());

        chooseAbout();
        QCOMPARE(aboutWindows().size(), 1);
        QVERIFY(aboutWindows().value(0)->isVisible());
        QCOMPARE(aboutWindows().value(0)->version()->text(), QStringLiteral("Version: 1.1.0 (build 38)"));
    }

    void theLinkOpensTheServicesPageAndLeavesTheWindowOpen()
    {
        chooseAbout();
        about* window = aboutWindows().value(0);
        QTest::mouseClick(window->url(), Qt::LeftButton);
        QCOMPARE(mBrowser.opened, QList<QUrl>({QUrl(QStringLiteral("https://connect.example.org"))}));
        QVERIFY(window->isVisible());
        // A direct call with a point inside the label returns false and opens the page again, so
        // the list holds two entries.
        QCOMPARE(window->url_MouseDown(1, 1), false);
        QCOMPARE(mBrowser.opened.size(), 2);
    }

    void aClickElsewhereOpensNothing()
    {
        chooseAbout();
        about* window = aboutWindows().value(0);
        // The other two labels take the same click, and neither may ask for a page.
        QTest::mouseClick(window->version(), Qt::LeftButton);
        QTest::mouseClick(window->Label1(), Qt::LeftButton);
        QVERIFY(mBrowser.opened.isEmpty());
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
