/*
 * Checks that the connection key becomes a share link on the clipboard, built from the service
 * host and the key. A press on the key copies it and shows a tooltip placed by the pointer, and
 * _EditCopy_Action copies it with no tooltip. Each test gets a fresh window from WindowFixture
 * with a known host, a clipboard seeded with Before and no tooltip, so it can tell a copy from no
 * copy. clickOnTheKeyWithThePointerAt moves the real cursor and sends the press and release, and
 * shownTooltip finds the tooltip widget so its place on the screen can be compared.
 */
#include "fixtures/ServiceRoad.h"
#include "fixtures/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QtTest>

// The share link: a press on the key, or Copy Key, puts it on the clipboard.
class TestConnectionKey : public QObject
{
    Q_OBJECT

private:
    // Seeded into the clipboard by init; a test that expects no copy compares the clipboard
    // against it.
    static constexpr const char* Before = "what the user copied before";

    std::unique_ptr<WindowFixture> mFixture;
    VornikBridge* mWindow = nullptr;

    QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    // Looks through the top-level widgets for a visible one named as Qt names its tooltip label,
    // giving nullptr when none is shown.
    static QWidget* shownTooltip()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible())
                return window;
        }
        return nullptr;
    }
    // A click as a person makes it: a press and a release. Into a window that is not active, the press makes
    // the window manager activate the window before the button comes up. A double-click's second press reaches
    // the control as the double-click alone.
    void clickOnTheKeyWithThePointerAt(const QPoint& pointer, bool windowInactive = false, bool twice = false)
    {
        // A second top-level window that takes activation away from mWindow when windowInactive is
        // set; as a local it closes when the helper returns.
        QWidget other;
        if (windowInactive) {
            mWindow->show();
            QVERIFY(QTest::qWaitForWindowExposed(mWindow));
            other.show();
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
        }
        // The tooltip is placed from the cursor's screen position, not from the event's local
        // point (5, 5), so the cursor is moved first and the test stops where it cannot be placed.
        QCursor::setPos(pointer);
        QCOMPARE(QCursor::pos(), pointer);
        QTest::mousePress(mWindow->connectionKey(), Qt::LeftButton, {}, QPoint(5, 5));
        if (windowInactive) {
            mWindow->activateWindow();
            QTRY_VERIFY(mWindow->isActiveWindow());
        }
        QTest::mouseRelease(mWindow->connectionKey(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        if (twice) {
            QTest::mouseDClick(mWindow->connectionKey(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseRelease(mWindow->connectionKey(), Qt::LeftButton, {}, QPoint(5, 5));
            QCoreApplication::processEvents();
        }
    }

private slots:
    void init()
    {
        mFixture = std::make_unique<WindowFixture>();
        // Set before rebuild() so the links the window builds start with this host.
        mFixture->test.platform.service.host = QStringLiteral("connect.vornik.test");
        mWindow = &mFixture->rebuild();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(Before));
        // A tooltip left from the previous test could pass the tooltip checks, so it is hidden and
        // the test waits until it is gone.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }
    void cleanup() { mFixture.reset(); }

    void aPressOnTheKeyCopiesTheShareLink()
    {
        mWindow->connectionKey()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        // Calls the handler directly; the link is the scheme, the host, the /connect/? path and
        // the key as it stands.
        QVERIFY(mWindow->connectionKey_MouseDown(3, 4));
        QCOMPARE(clipboard(), QStringLiteral("https://connect.vornik.test/connect/?ABCDEFGHIJKLMNOPQ"));
        QCOMPARE(QToolTip::text(), QStringLiteral("Key copied to the clipboad"));
    }

    void thePressReachesItsHandlerThroughTheLabel()
    {
        mWindow->connectionKey()->setText(QStringLiteral("K3Y"));
        // A real press on the label rather than a direct call, so this checks that the label
        // passes the press on to its handler.
        QTest::mousePress(mWindow->connectionKey(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clipboard(), QStringLiteral("https://connect.vornik.test/connect/?K3Y"));
    }

    void theTooltipShowsTwentyPixelsBelowThePointer_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<bool>("windowInactive");
        QTest::addColumn<bool>("twice");
        // Each row clicks at first, then at second; windowInactive applies to the first click
        // only, and twice follows each click with a double-click.
        QTest::newRow("one place") << QPoint(100, 100) << QPoint(100, 100) << false << false;
        QTest::newRow("a second click elsewhere moves it along")
            << QPoint(100, 100) << QPoint(250, 180) << false << false;
        QTest::newRow("the first click into an inactive window")
            << QPoint(100, 100) << QPoint(250, 180) << true << false;
        QTest::newRow("double-clicks") << QPoint(100, 100) << QPoint(250, 180) << false << true;
    }

    // The note stays after the button comes up, until it goes away by itself.
    void theTooltipShowsTwentyPixelsBelowThePointer()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(bool, windowInactive);
        QFETCH(bool, twice);
        mWindow->connectionKey()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        clickOnTheKeyWithThePointerAt(first, windowInactive, twice);
        QWidget* tip = shownTooltip();
        QVERIFY(tip);
        QCOMPARE(QToolTip::text(), QStringLiteral("Key copied to the clipboad"));
        // The tooltip's top-left sits 20 pixels straight below the pointer: a click at (100, 100)
        // puts it at (100, 120).
        QCOMPARE(tip->frameGeometry().topLeft(), first + QPoint(0, 20));
        // A second click elsewhere must move the tooltip, for (250, 180) to (250, 200), not leave
        // it where the first one put it.
        clickOnTheKeyWithThePointerAt(second, false, twice);
        tip = shownTooltip();
        QVERIFY(tip);
        QCOMPARE(tip->frameGeometry().topLeft(), second + QPoint(0, 20));
    }

    void nearTheScreensEdgesTheTooltipStaysOnTheScreen_data()
    {
        // Rows come from the primary screen's geometry, so the pointers sit 5 pixels in from the
        // chosen edges whatever the screen size.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("below");
        QTest::newRow("at the foot it goes 20 pixels above the pointer")
            << screen.bottomLeft() + QPoint(5, -5) << false;
        QTest::newRow("at the right edge it stays 20 pixels below") << screen.topRight() + QPoint(-5, 100) << true;
        QTest::newRow("in the bottom right corner") << screen.bottomRight() - QPoint(5, 5) << false;
    }

    void nearTheScreensEdgesTheTooltipStaysOnTheScreen()
    {
        QFETCH(QPoint, pointer);
        QFETCH(bool, below);
        mWindow->connectionKey()->setText(QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        clickOnTheKeyWithThePointerAt(pointer);
        QWidget* tip = shownTooltip();
        QVERIFY(tip);
        // The whole frame must be on the screen; near the foot there is no room below, so the
        // bottom edge must be 20 pixels above the pointer instead.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(tip->frameGeometry()));
        if (below)
            QCOMPARE(tip->frameGeometry().top(), pointer.y() + 20);
        else
            QCOMPARE(tip->frameGeometry().bottom(), pointer.y() - 20);
    }

    void copyKeyCopiesWithoutATooltip()
    {
        // Spaces, a slash, a question mark and an ampersand are expected in the link as they are,
        // with no escaping.
        mWindow->connectionKey()->setText(QStringLiteral("a key/with?odd&chars"));
        QVERIFY(mWindow->_EditCopy_Action());
        QCOMPARE(clipboard(), QStringLiteral("https://connect.vornik.test/connect/?a key/with?odd&chars"));
        QVERIFY(!QToolTip::isVisible());
    }

    void withoutAKeyNothingHappens()
    {
        // With the key left as rebuild() gives it, the handler and _EditCopy_Action still return
        // true, yet neither they nor a real press change the clipboard or show a tooltip.
        QVERIFY(mWindow->connectionKey_MouseDown(0, 0));
        QVERIFY(mWindow->_EditCopy_Action());
        QTest::mousePress(mWindow->connectionKey(), Qt::LeftButton);
        QCOMPARE(clipboard(), QString::fromLatin1(Before));
        QVERIFY(!QToolTip::isVisible());
    }

    // The service hands out a new key: the next copy takes it, and the link copied before stays as it was.
    void aNewKeyChangesTheNextLinkOnly()
    {
        ServiceRoad road;
        QVERIFY(road.isValid());
        VornikBridge& window = road.window();
        const QString link = QStringLiteral("https://") + FakeService::hostName() + QStringLiteral("/connect/?");
        const QString second = QStringLiteral("QRSTUVWXYZABCDEFG");
        QVERIFY(road.showKey());
        QVERIFY(window._EditCopy_Action());
        QCOMPARE(clipboard(), link + ServiceRoad::Key);

        // Sent as one CR LF ended status line carrying the second key.
        QVERIFY(road.sendStatus(";203:" + second.toLatin1() + "\r\n"));
        QCOMPARE(window.connectionKey()->text(), second);
        QCOMPARE(clipboard(), link + ServiceRoad::Key);
        QVERIFY(window._EditCopy_Action());
        QCOMPARE(clipboard(), link + second);
    }
};

QTEST_MAIN(TestConnectionKey)
#include "test_connection_key.moc"
