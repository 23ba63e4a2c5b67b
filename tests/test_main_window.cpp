/*
 * Qt Test cases that build a fresh main window through the fixture before each case and destroy it
 * after, then check how the window opens: its state fields, fixed size, the page, class, geometry
 * and text of each named control, fonts and visibility, the ports, socket and timers it owns, the
 * accessors, the tab order and the Connect button's status dot. Because init and cleanup bracket
 * every case, no shown page, focus or icon carries from one case into the next. The helpers turn
 * stacked pages, the focus chain and the button's pixels into plain values for the comparisons.
 * Table-driven cases pair a _data slot that adds rows with a slot that fetches them by column
 * name.
 */
#include "fixtures/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>

// Each private slot is a test case run by QTEST_MAIN, and mFixture owns the window for the span of
// one case.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Owns the window and what it was built with; reset in cleanup so each case starts from a
    // newly built window.
    std::unique_ptr<WindowFixture> mFixture;
    // Borrowed from mFixture, so it dangles after cleanup and is reassigned in every init.
    VornikBridge* mWindow = nullptr;

    // Asks the icon for a 40 x 40 pixmap and reads one ARGB pixel from it; the dot tests sample
    // fixed points of this pixmap.
    QRgb iconPixel(int x, int y) const { return mWindow->connectButton()->icon().pixmap(40, 40).toImage().pixel(x, y); }
    // The page (0 main, 1 preferences) a control stands on, or -1.
    int pageOf(QWidget* widget) const
    {
        // Walks the stacked widget's pages in index order; isAncestorOf matches through any depth
        // of nesting, so a radio button inside the group box still maps to page 1.
        for (int page = 0; page < mWindow->bridgeUI()->count(); ++page) {
            if (mWindow->bridgeUI()->widget(page)->isAncestorOf(widget))
                return page;
        }
        // A control that stands on no page, such as one parented straight to the window, yields
        // -1.
        return -1;
    }
    // The name of the control that holds the focus, with its index for a monitor option.
    static QString focusName()
    {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused)
            return QStringLiteral("nothing");
        // A control carrying an index property is named with it, so option 1 of monitor10 reads
        // monitor10(1), which keeps the same-named options apart in the order lists.
        const QVariant index = focused->property("index");
        return index.isValid() ? QStringLiteral("%1(%2)").arg(focused->objectName()).arg(index.toInt())
                               : focused->objectName();
    }
    // The controls the focus visits as the user presses Tab (Shift+Tab with the Shift modifier) from the first.
    static QStringList tabbedOrder(QWidget* first, int presses, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The start is set explicitly so the walk does not depend on where the focus was left; the
        // start itself is the first entry, so the list holds presses + 1 names.
        first->setFocus(Qt::OtherFocusReason);
        QStringList names{focusName()};
        for (int i = 0; i < presses; ++i) {
            // Each key goes to whatever holds the focus now, as a real keyboard would, not to the
            // start control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            names << focusName();
        }
        return names;
    }
    // Takes the list by value so the caller's list stays intact; the Shift+Tab walk is compared
    // against the forward one reversed.
    static QStringList reversed(QStringList names)
    {
        std::reverse(names.begin(), names.end());
        return names;
    }
    // The pixels of the Connect button as drawn.
    QImage connectButtonImage() const { return mWindow->connectButton()->grab().toImage(); }

    // Three checks: the accessor returned non-null, its object name matches, and the window holds
    // exactly one child of that class and name, the same pointer; a second control with the name
    // fails the last compare.
    template <typename Control> void expectAccessor(Control* reached, const char* name) const
    {
        QVERIFY2(reached, name);
        QCOMPARE(reached->objectName(), QString::fromLatin1(name));
        QCOMPARE(mWindow->findChildren<Control*>(QString::fromLatin1(name)), QList<Control*>{reached});
    }

private slots:
    void init()
    {
        // A fresh window per case, so no state, focus or shown page leaks from one case into the
        // next.
        mFixture = std::make_unique<WindowFixture>();
        mWindow = mFixture->window.get();
    }
    // Destroys the fixture, and the window with it, before the next init.
    void cleanup() { mFixture.reset(); }

    void aNewWindowHoldsTheInitialState()
    {
        // Binds the window as its BridgeState so the state fields are read directly.
        const BridgeState& s = *mWindow;
        QVERIFY(s.allowPrefs && s.allowScan);
        QCOMPARE(s.pcount, 1);
        QCOMPARE(s.prefmonitor, 1);
        QCOMPARE(s.currentProbe + s.lastRead + s.lastRemote + s.lastWrite + s.levelA + s.levelB, 0);
        QVERIFY(!s.firmwareChecked && !s.itsAlive && !s.linked && !s.logging && !s.serverconnected);
        QVERIFY(s.vornikResults.isEmpty());
    }

    void theWindowIsFixedAtItsDeclaredSize()
    {
        // Shown first so the size and geometry read below are those of the laid-out window.
        mWindow->show();
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("Vornik Connect"));
        QCOMPARE(mWindow->centralWidget()->size(), QSize(450, 250));
        QCOMPARE(mWindow->bridgeUI()->geometry(), QRect(0, 0, 450, 250));
        // Equal minimum and maximum sizes leave the window no room to resize; the flags then drop
        // maximize and keep minimize.
        QCOMPARE(mWindow->minimumSize(), mWindow->maximumSize());
        QVERIFY(!(mWindow->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(mWindow->windowFlags() & Qt::WindowMinimizeButtonHint);
    }

    void controlsStandWhereDeclared_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("page");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");

        // Each row is named after its control, so a failure reports which control.
        auto row = [](const char* name, const char* cls, int page, QRect geometry, const char* text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << page << geometry
                                << QString::fromLatin1(text);
        };
        row("connectButton", "IconCaptionButton", 0, {264, 67, 157, 50}, "Connect");
        row("portselector", "QComboBox", 0, {29, 75, 98, 22}, "");
        row("serverinfo", "FittedLabel", 0, {9, 225, 292, 20}, "Not connected");
        // The window opens as it is built: the welcome text and the stored maximums are the opening's.
        row("infoLabel", "FittedLabel", 0, {29, 9, 401, 54},
            "Welcome to Vornik Connect. Select the serial port your Korbo is connected to, or press Ctrl + F to find "
            "it, then click Connect to link your Korbo to the server. ");
        row("savePrefs", "QPushButton", 1, {350, 208, 80, 22}, "Save");
        row("prefsIntro", "FittedLabel", 1, {20, 11, 410, 37},
            "You can use the options on this screen to limit what a remote user can do with your Korbo. Select your "
            "options, then click Save.");
        row("blockPower", "QCheckBox", 1, {20, 87, 198, 20}, "Prevent power level change");
        row("blockProgram", "QCheckBox", 1, {219, 87, 211, 20}, "Prevent program mode change");
        row("limitA", "QCheckBox", 1, {20, 119, 232, 20}, "Set maximum level for channel A");
        row("maxA", "QLineEdit", 1, {251, 118, 41, 22}, "100");
        row("limitB", "QCheckBox", 1, {20, 151, 219, 20}, "Set maximum level for channel B");
        row("maxB", "QLineEdit", 1, {251, 150, 41, 22}, "100");
        row("prefsNotes", "FittedLabel", 1, {20, 39, 410, 20},
            "To set a maximum level, your Korbo must have firmware 2.107 or later");
        row("GroupBox1", "QGroupBox", 1, {20, 180, 298, 51}, "Monitor Korbo controls");
        row("batteryIcon", "QLabel", 0, {326, 228, 35, 20}, "");
        row("version", "FittedLabel", 0, {368, 224, 59, 20}, "");
        row("exitPrefs", "QPushButton", 1, {350, 174, 80, 22}, "Cancel");
        row("stopButton", "QPushButton", 0, {178, 179, 95, 32}, "OFF");
        row("connectionKey", "FittedLabel", 0, {29, 127, 392, 40}, "");
        // The line reaches past both edges of the 450-wide page, from x = -2 to -2 + 458 = 456.
        row("Line1", "QFrame", 0, {-2, 222, 458, 1}, "");
        row("slaveTimeout", "QCheckBox", 1, {20, 56, 232, 20}, "Switch off after timeout (minutes)");
        // An empty expected text means the field starts blank, while the two level fields start at
        // 100.
        row("timeoutMinutes", "QLineEdit", 1, {251, 55, 41, 22}, "");
    }

    void controlsStandWhereDeclared()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(int, page);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);

        // Searches the whole tree by object name, so a name used twice anywhere fails here.
        const QList<QWidget*> found = mWindow->findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QWidget* widget = found.first();
        // The meta object gives the most derived class, so a subclass such as IconCaptionButton
        // must match exactly, not as its base.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        QCOMPARE(pageOf(widget), page);
        QCOMPARE(widget->geometry(), geometry);
        // Reads text as a dynamic property so labels, buttons, check boxes and line edits all
        // answer; a widget without one gives an empty string, which the blank rows expect.
        QString shown = widget->property("text").toString();
        // A group box keeps its caption as a title, not as text, so the title is compared instead.
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            shown = group->title();
        QCOMPARE(shown, text);
    }

    void fontsAndVisibilityAsDeclared()
    {
        QVERIFY(mWindow->infoLabel()->font().bold() && mWindow->infoLabel()->wordWrap());
        QVERIFY(mWindow->prefsIntro()->font().bold() && mWindow->prefsIntro()->wordWrap());
        QVERIFY(mWindow->prefsNotes()->font().italic());
        QCOMPARE(mWindow->serverinfo()->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(mWindow->serverinfo()->font().pointSize(), 11);
        QVERIFY(mWindow->connectionKey()->font().bold());
        QCOMPARE(mWindow->connectionKey()->font().pointSize(), 24);
        QVERIFY(mWindow->connectionKey()->alignment() & Qt::AlignHCenter);
        QVERIFY(mWindow->version()->alignment() & Qt::AlignRight);

        // isHidden is true only for a control hidden explicitly, so the notes and the stop button
        // are hidden by the window itself, not just by standing on a page that is not current.
        mWindow->show();
        QVERIFY(mWindow->prefsNotes()->isHidden());
        QVERIFY(mWindow->stopButton()->isHidden());
        QVERIFY(!mWindow->stopButton()->isEnabled());
        QCOMPARE(mWindow->bridgeUI()->currentIndex(), 0);
        QCOMPARE(mWindow->bridgeUI()->count(), 2);
        QCOMPARE(mWindow->portselector()->count(), 1); // filled as the window opens
        QVERIFY(!mWindow->connectButton()->icon().isNull());
        // The battery label opens with no picture at all.
        QVERIFY(mWindow->batteryIcon()->pixmap().isNull());
    }

    void nonVisualMembersComeUpClosedAndStopped()
    {
        // Both serial ports must exist under their names and start closed; the next line rules out
        // one object reached under two names.
        for (const char* name : {"vornikserial", "probe"}) {
            auto* port = mWindow->findChild<SerialPort*>(QString::fromLatin1(name));
            QVERIFY2(port && !port->isOpen(), name);
        }
        QVERIFY(mWindow->vornikserial() != mWindow->probe());
        auto* socket = mWindow->findChild<TlsSocket*>(QStringLiteral("vornikconnect"));
        QVERIFY(socket);
        QCOMPARE(socket->Address(), QString());
        QCOMPARE(socket->Port(), 0);

        // Periods in milliseconds; each timer must start with its mode Off and not running.
        const QList<std::pair<const char*, int>> timers = {{"ping", 5000}, {"fadetimer", 200}, {"probeTimer", 5000}};
        for (const auto& [name, period] : timers) {
            auto* timer = mWindow->findChild<Timer*>(QString::fromLatin1(name));
            QVERIFY2(timer, name);
            QCOMPARE(timer->period(), period);
            QCOMPARE(timer->mode(), TimerMode::Off);
            QVERIFY(!timer->running());
        }
    }

    // Each accessor reaches the one control of its name, typed as its class.
    void accessorsReachTheControlsOfTheirNames()
    {
        // The non-visual members are QObject children found by name the same way as the widgets.
        expectAccessor(mWindow->vornikserial(), "vornikserial");
        expectAccessor(mWindow->vornikconnect(), "vornikconnect");
        expectAccessor(mWindow->ping(), "ping");
        expectAccessor(mWindow->bridgeUI(), "bridgeUI");
        expectAccessor(mWindow->connectButton(), "connectButton");
        expectAccessor(mWindow->portselector(), "portselector");
        expectAccessor(mWindow->serverinfo(), "serverinfo");
        expectAccessor(mWindow->infoLabel(), "infoLabel");
        expectAccessor(mWindow->savePrefs(), "savePrefs");
        expectAccessor(mWindow->prefsIntro(), "prefsIntro");
        expectAccessor(mWindow->blockPower(), "blockPower");
        expectAccessor(mWindow->blockProgram(), "blockProgram");
        expectAccessor(mWindow->limitA(), "limitA");
        expectAccessor(mWindow->maxA(), "maxA");
        expectAccessor(mWindow->limitB(), "limitB");
        expectAccessor(mWindow->maxB(), "maxB");
        expectAccessor(mWindow->prefsNotes(), "prefsNotes");
        expectAccessor(mWindow->GroupBox1(), "GroupBox1");
        expectAccessor(mWindow->batteryIcon(), "batteryIcon");
        expectAccessor(mWindow->version(), "version");
        expectAccessor(mWindow->exitPrefs(), "exitPrefs");
        expectAccessor(mWindow->stopButton(), "stopButton");
        expectAccessor(mWindow->connectionKey(), "connectionKey");
        expectAccessor(mWindow->Line1(), "Line1");
        expectAccessor(mWindow->slaveTimeout(), "slaveTimeout");
        expectAccessor(mWindow->timeoutMinutes(), "timeoutMinutes");
        expectAccessor(mWindow->fadetimer(), "fadetimer");
        expectAccessor(mWindow->probe(), "probe");
        expectAccessor(mWindow->probeTimer(), "probeTimer");
    }

    void buildingTheWindowActsOnNothing()
    {
        // The fixture records every message box raised; none may appear while the window is built.
        QVERIFY(mFixture->test.messageBoxes->shown.isEmpty());
        QVERIFY(!QFileInfo::exists(mFixture->data.filePath())); // the store is read, not saved
        const QWidgetList topLevels = QApplication::topLevelWidgets();
        // Any other top-level window must stay hidden after construction; a failure prints its
        // object name.
        for (QWidget* widget : topLevels)
            QVERIFY2(widget == mWindow || !widget->isVisible(), qPrintable(widget->objectName()));
    }

    void monitorOptionsAreOneExclusiveChoice()
    {
        // Three radio buttons share one object name and are told apart by index; monitor10 gives
        // null outside 0 to 2, as the two compares below require.
        QCOMPARE(mWindow->findChildren<QRadioButton*>(QStringLiteral("monitor10")).size(), 3);
        QCOMPARE(mWindow->monitor10(0)->text(), QStringLiteral("Off"));
        QCOMPARE(mWindow->monitor10(1)->text(), QStringLiteral("every 5 secs"));
        QCOMPARE(mWindow->monitor10(2)->text(), QStringLiteral("every 10 secs"));
        QVERIFY(mWindow->monitor10(1)->isChecked()); // the stored option, selected as the window opens
        QCOMPARE(mWindow->monitor10(3), nullptr);
        QCOMPARE(mWindow->monitor10(-1), nullptr);

        QWidget* page = mWindow->bridgeUI()->widget(1);
        // Positions are mapped to the page rather than the group box; options 1 and 2 sit on one
        // row, 198 - 93 = 105 pixels apart.
        QCOMPARE(mWindow->monitor10(2)->mapTo(page, QPoint(0, 0)), QPoint(198, 202));
        QCOMPARE(mWindow->monitor10(1)->mapTo(page, QPoint(0, 0)), QPoint(93, 202));
        QCOMPARE(mWindow->monitor10(0)->parentWidget(), mWindow->GroupBox1());

        mWindow->show();
        // The preferences page is made current so the click lands on a visible button.
        mWindow->bridgeUI()->setCurrentIndex(1);
        // Radio buttons sharing a parent are auto-exclusive, so checking option 2 clears option 1,
        // which was checked at opening.
        QTest::mouseClick(mWindow->monitor10(2), Qt::LeftButton);
        QVERIFY(mWindow->monitor10(2)->isChecked());
        QVERIFY(!mWindow->monitor10(0)->isChecked());
        QVERIFY(!mWindow->monitor10(1)->isChecked());
    }

    void tabOrderFollowsTheDeclaredIndexes()
    {
        mWindow->show();
        // Tab moves the focus only within an active window, hence the wait before any key.
        QApplication::setActiveWindow(mWindow);
        QVERIFY(QTest::qWaitForWindowActive(mWindow));
        mWindow->bridgeUI()->setCurrentIndex(1);
        // The monitor options are one stop, at the one selected ("every 5 secs" as the window opens).
        const QStringList preferencesOrder = {"savePrefs", "blockPower",   "blockProgram",   "limitA",
                                              "maxA",      "limitB",       "maxB",           "monitor10(1)",
                                              "exitPrefs", "slaveTimeout", "timeoutMinutes", "savePrefs"};
        // Eleven presses visit eleven stops and land on Save again, so the chain is a closed loop.
        QCOMPARE(tabbedOrder(mWindow->savePrefs(), 11), preferencesOrder);
        QCOMPARE(tabbedOrder(mWindow->savePrefs(), 11, Qt::ShiftModifier), reversed(preferencesOrder));

        mWindow->bridgeUI()->setCurrentIndex(0);
        // On the main page the hidden, disabled stop button is skipped, leaving two stops.
        QCOMPARE(tabbedOrder(mWindow->connectButton(), 2),
                 QStringList({"connectButton", "portselector", "connectButton"}));
        // Once enabled and shown, the stop button joins the chain between the port list and
        // Connect.
        mWindow->stopButton()->setEnabled(true);
        mWindow->stopButton()->setVisible(true);
        QCOMPARE(tabbedOrder(mWindow->connectButton(), 3),
                 QStringList({"connectButton", "portselector", "stopButton", "connectButton"}));
        QCOMPARE(tabbedOrder(mWindow->connectButton(), 3, Qt::ShiftModifier),
                 QStringList({"connectButton", "stopButton", "portselector", "connectButton"}));
    }

    void theDotAndTheCaptionStandApartByTheOffsets_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("Connect") << "Connect";
        QTest::newRow("Disconnect, the longer caption") << "Disconnect";
    }

    // The 40 x 40 picture stands 25 pixels in from the button's left edge, and the caption begins 25 pixels after
    // it: the dot, which touches the picture's right edge, and the caption's first letter are 25 pixels apart.
    void theDotAndTheCaptionStandApartByTheOffsets()
    {
        QFETCH(QString, caption);
        // The caption is set before the icon, so the layout is checked for both captions within
        // the same button.
        mWindow->connectButton()->setText(caption);
        mWindow->setButtonIcon(QStringLiteral("green"));
        const QImage image = connectButtonImage();

        // Minimums start at the width and maximums at -1 so the first matching pixel sets both.
        int dotLeft = image.width(), dotRight = -1, inkLeft = image.width(), inkRight = -1;
        // Inside the button's frame.
        for (int y = 4; y < image.height() - 4; ++y) {
            for (int x = 3; x < image.width() - 3; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Green exceeding red by more than 60 marks the dot; any other pixel darker than
                // gray 100 counts as caption ink, so a pixel is never counted as both.
                if (pixel.green() - pixel.red() > 60) {
                    dotLeft = std::min(dotLeft, x);
                    dotRight = std::max(dotRight, x);
                } else if (qGray(pixel.rgb()) < 100) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
            }
        }
        // The dot's leftmost column is 14 pixels into the picture, 25 + 14 = 39, and its rightmost
        // is the picture's last column, 25 + 40 - 1 = 64.
        QCOMPARE(dotLeft, 25 + 14);
        QCOMPARE(dotRight, 25 + 40 - 1);
        // Counts the columns strictly between dot and ink: with dotRight 64 and ink starting at
        // 90, gap = 90 - 64 - 1 = 25, and two pixels of slack are allowed.
        const int gap = inkLeft - dotRight - 1;
        QVERIFY2(gap >= 25 && gap <= 27, qPrintable(QStringLiteral("%1 pixels apart").arg(gap)));
        // The caption's last ink column must stay inside the three-pixel margin left out of the
        // scan.
        QVERIFY2(inkRight < image.width() - 3, "the caption runs into the frame");
    }

    void setButtonIconDrawsTheStatusDot_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QRgb>("centre");
        // Expected colour at the dot's centre for each name; a name in different case, or an empty
        // one, gives black.
        QTest::newRow("red") << "red" << qRgb(188, 0, 2);
        QTest::newRow("amber") << "amber" << qRgb(222, 125, 4);
        QTest::newRow("green") << "green" << qRgb(72, 236, 45);
        QTest::newRow("grey") << "grey" << qRgb(158, 159, 163);
        QTest::newRow("any other name draws in black") << "Green" << qRgb(0, 0, 0);
        QTest::newRow("empty name") << "" << qRgb(0, 0, 0);
    }

    void setButtonIconDrawsTheStatusDot()
    {
        QFETCH(QString, colour);
        QFETCH(QRgb, centre);
        // Drawing amber first shows the second call replaces the icon: an amber dot left behind
        // would fail every other row.
        mWindow->setButtonIcon(QStringLiteral("amber"));
        mWindow->setButtonIcon(colour); // replaces the previous dot
        // The icon holds a 40 x 40 size, so iconPixel reads it unscaled.
        QCOMPARE(mWindow->connectButton()->icon().availableSizes().value(0), QSize(40, 40));
        // Point (27, 21) lies inside the dot, so its colour and full opacity are compared.
        QCOMPARE(iconPixel(27, 21), centre);
        QCOMPARE(qAlpha(iconPixel(27, 21)), 255);
        // The corners and (13, 21), just left of the dot's first column 14 on the same row, must
        // be fully transparent.
        for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 39), QPoint(39, 39), QPoint(13, 21)})
            QCOMPARE(qAlpha(iconPixel(corner.x(), corner.y())), 0);
        // Setting the icon leaves the caption as it was.
        QCOMPARE(mWindow->connectButton()->text(), QStringLiteral("Connect"));
    }
};

// Creates the application object the widgets need and runs every private slot in order.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
