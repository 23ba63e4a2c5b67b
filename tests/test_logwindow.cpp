/*
 * Tests the connection log window: each logdata call adds a tag, the time from a FakeClock and the
 * message as one line. Copy and the Return, Enter and Escape keys put the log on the clipboard
 * with CR LF endings, Clear empties it, and closing emits closed and destroys the window.
 * initTestCase fixes the locale to United States English so times print as 3/5/24 14:07:09. init
 * builds a fresh window on a clock set to WrittenAt, shows it and seeds the clipboard with
 * untouched. mWindow is a QPointer, so it turns null once a closed window is destroyed, and
 * cleanup's delete then does nothing.
 */
#include "app/LogTags.h"
#include "app/logwindow.h"
#include "fixtures/FakePlatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

class TestLogWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineFormat_data();
    void lineFormat();
    void eachLineCarriesTheTimeOfItsWriting();
    void newestLineIsInView();
    void copyPutsCrLfLinesOnTheClipboard_data();
    void copyPutsCrLfLinesOnTheClipboard();
    void returnEnterAndEscapeCopy_data();
    void returnEnterAndEscapeCopy();
    void clearEmptiesTheLog();
    void closingEmitsClosedAndDestroysTheWindow();
    void isATopLevelWindowEvenWithAParent();
    void windowAsDeclared();
    void tabGoesFromLogToCopyToClear();
    void controlsAsDeclaredAndAnchoredOnResize_data();
    void controlsAsDeclaredAndAnchoredOnResize();

private:
    // Plain text of the log; every logged line, the last included, ends in a newline.
    static QString log(logwindow& window) { return window.activityLog()->toPlainText(); }
    static void waitForNoToolTip();
    static QString shownText(QWidget* control);

    std::shared_ptr<FakeClock> mClock;
    QPointer<logwindow> mWindow;
};

namespace {
// The 250 milliseconds do not show, as the log prints whole seconds.
const QDateTime WrittenAt(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
// WrittenAt as the log shows it in the United States English locale.
const QString WrittenAtText = QStringLiteral("3/5/24 14:07:09");
} // namespace

void TestLogWindow::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestLogWindow::init()
{
    // FakeClock takes seconds since the epoch as a double, so the milliseconds become the fraction
    // .25.
    mClock = std::make_shared<FakeClock>(static_cast<double>(WrittenAt.toMSecsSinceEpoch()) / 1000.0);
    mWindow = new logwindow(mClock);
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
}

void TestLogWindow::cleanup()
{
    delete mWindow;
}

void TestLogWindow::waitForNoToolTip()
{
    // Hides any tooltip and waits until its text is empty, so the tooltip text checked after a
    // copy can only be the one that copy showed.
    QToolTip::hideText();
    QTRY_VERIFY(QToolTip::text().isEmpty());
}

QString TestLogWindow::shownText(QWidget* control)
{
    // Picks the text by control type; the rows that reach the last line name push buttons.
    if (auto* area = qobject_cast<QPlainTextEdit*>(control))
        return area->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return qobject_cast<QPushButton*>(control)->text();
}

void TestLogWindow::lineFormat_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");

    QTest::newRow("event") << LogTag::Status << "Logging started"
                           << " STATUS " + WrittenAtText + ": Logging started\n";
    // Blanks, tabs and the CR LF are trimmed from both ends of the message before it is written.
    QTest::newRow("white space around the message is trimmed")
        << LogTag::SerialIn << " \t512:40:60:0:0:0:0:0:2.107 \r\n"
        << "<SERIAL " + WrittenAtText + ": 512:40:60:0:0:0:0:0:2.107\n";
    QTest::newRow("empty message") << LogTag::ServerOut << ""
                                   << ">SERVER " + WrittenAtText + ": \n";
    QTest::newRow("error tag keeps its trailing blank") << LogTag::Error << "Network error 1"
                                                        << " ERROR  " + WrittenAtText + ": Network error 1\n";
    // CR, LF and CR LF each end a line; the pieces after the first go on lines of their own with
    // no tag or time.
    QTest::newRow("CR, LF and CR LF inside continue on untagged lines")
        << LogTag::ServerIn << "one\rtwo\nthree\r\nfour"
        << "<SERVER " + WrittenAtText + ": one\ntwo\nthree\nfour\n";
    QTest::newRow("a blank line inside is kept") << LogTag::SerialOut << "first\n\nlast"
                                                 << ">SERIAL " + WrittenAtText + ": first\n\nlast\n";
}

void TestLogWindow::lineFormat()
{
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(QString, logged);

    mWindow->logdata(tag, text);

    QCOMPARE(log(*mWindow), logged);
}

void TestLogWindow::eachLineCarriesTheTimeOfItsWriting()
{
    mWindow->logdata(LogTag::Serial, QStringLiteral("Starting serial port scan"));
    // One day plus 3661 s, that is one hour, one minute and one second, takes 3/5/24 14:07:09 to
    // 3/6/24 15:08:10.
    mClock->advance(86400 + 3661);
    mWindow->logdata(LogTag::Serial, QStringLiteral("Scan complete"));

    QCOMPARE(log(*mWindow), " SERIAL " + WrittenAtText +
                                ": Starting serial port scan\n"
                                " SERIAL 3/6/24 15:08:10: Scan complete\n");
}

void TestLogWindow::newestLineIsInView()
{
    QPlainTextEdit* area = mWindow->activityLog();
    const auto newestLineVisible = [area] {
        // The document ends with an empty block after the last newline, so the block before it is
        // the newest line.
        QTextCursor newest(area->document()->lastBlock().previous());
        return area->viewport()->rect().contains(area->cursorRect(newest));
    };

    // 500 lines are enough to overflow the view, so the scroll bar has a range and scrolling can
    // be tested.
    for (int line = 0; line < 500; ++line)
        mWindow->logdata(LogTag::SerialIn, QStringLiteral("line %1").arg(line));
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    QVERIFY(newestLineVisible());

    // Scrolling to the top hides the newest line; the next line logged must scroll it back into
    // view.
    area->verticalScrollBar()->setValue(0);
    QVERIFY(!newestLineVisible());
    mWindow->logdata(LogTag::SerialIn, QStringLiteral("one more"));
    QCOMPARE(area->document()->lastBlock().previous().text(), ("<SERIAL " + WrittenAtText + ": one more"));
    QVERIFY(newestLineVisible());
}

void TestLogWindow::copyPutsCrLfLinesOnTheClipboard_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("copied");

    // An empty log copies an empty text, yet the tooltip still shows.
    QTest::newRow("empty log") << QStringList{} << "";
    QTest::newRow("two lines") << QStringList{"Korbo detected", "Scan complete"}
                               << " SERIAL " + WrittenAtText + ": Korbo detected\r\n" + //
                                      " SERIAL " + WrittenAtText + ": Scan complete\r\n";
    // Each line break inside a message becomes CR LF on the clipboard, while the log itself keeps
    // LF.
    QTest::newRow("CR, LF and CR LF inside")
        << QStringList{"a\rb\nc\r\nd"} << " SERIAL " + WrittenAtText + ": a\r\nb\r\nc\r\nd\r\n";
}

void TestLogWindow::copyPutsCrLfLinesOnTheClipboard()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, copied);
    for (const QString& message : messages)
        mWindow->logdata(LogTag::Serial, message);
    const QString before = log(*mWindow);
    waitForNoToolTip();

    mWindow->copyLog()->click();

    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(QToolTip::text(), QStringLiteral("Log data copied to the clipboad"));
    QCOMPARE(log(*mWindow), before);
}

void TestLogWindow::returnEnterAndEscapeCopy_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("focus");

    QTest::newRow("Return in the log") << Qt::Key_Return << "activityLog";
    QTest::newRow("Enter in the log") << Qt::Key_Enter << "activityLog";
    QTest::newRow("Escape in the log") << Qt::Key_Escape << "activityLog";
    // On Clear, Return and Escape still copy and do not clear: the log is checked unchanged below.
    QTest::newRow("Return on Clear") << Qt::Key_Return << "clearLog";
    QTest::newRow("Escape on Clear") << Qt::Key_Escape << "clearLog";
}

void TestLogWindow::returnEnterAndEscapeCopy()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, focus);
    mWindow->logdata(LogTag::Status, QStringLiteral("Logging started"));
    mWindow->activateWindow();
    // Key clicks need an active window and the chosen widget focused, so the test waits for both.
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    QWidget* focused = mWindow->findChild<QWidget*>(focus);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);

    QTest::keyClick(focused, key);

    QCOMPARE(QGuiApplication::clipboard()->text(), " STATUS " + WrittenAtText + ": Logging started\r\n");
    QCOMPARE(log(*mWindow), " STATUS " + WrittenAtText + ": Logging started\n");
}

void TestLogWindow::clearEmptiesTheLog()
{
    mWindow->logdata(LogTag::Status, QStringLiteral("Logging started"));
    mWindow->logdata(LogTag::SerialOut, QStringLiteral("S"));

    mWindow->clearLog()->click();
    QCOMPARE(log(*mWindow), QString());
    // Clear leaves the clipboard alone.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    // Logging still works after Clear and starts the log afresh.
    mWindow->logdata(LogTag::SerialOut, QStringLiteral("K"));
    QCOMPARE(log(*mWindow), ">SERIAL " + WrittenAtText + ": K\n");
}

void TestLogWindow::closingEmitsClosedAndDestroysTheWindow()
{
    QSignalSpy closed(mWindow.data(), &logwindow::closed);

    QVERIFY(mWindow->close());

    // closed has been emitted once by the time close() returns; the window may be destroyed later
    // through the event loop, so that check waits.
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(mWindow.isNull());
}

void TestLogWindow::isATopLevelWindowEvenWithAParent()
{
    QWidget mainWindow;
    // Given a parent, the log window is still its own top-level window; mainWindow, on the stack,
    // destroys it at the end.
    auto* child = new logwindow(mClock, &mainWindow);
    QVERIFY(child->isWindow());
    QCOMPARE(child->parentWidget(), &mainWindow);
}

void TestLogWindow::windowAsDeclared()
{
    QCOMPARE(mWindow->windowTitle(), QStringLiteral("Connection log"));
    QCOMPARE(mWindow->size(), QSize(600, 400));
    QCOMPARE(mWindow->minimumSize(), QSize(64, 64));
    // The maximum lies above the declared size, so the window can be enlarged.
    QVERIFY(mWindow->maximumWidth() > 600 && mWindow->maximumHeight() > 400);
    QVERIFY(mWindow->activityLog()->isReadOnly());
    QVERIFY(mWindow->Label1()->font().bold());
    QVERIFY(mWindow->Label1()->wordWrap());
    QCOMPARE(mWindow->activityLog()->toPlainText(), QString());
    // What the window asks for; which face the system then picks depends on the fonts installed.
    QCOMPARE(mWindow->activityLog()->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(mWindow->activityLog()->font().styleHint(), QFont::Monospace);
}

void TestLogWindow::tabGoesFromLogToCopyToClear()
{
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    mWindow->activityLog()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), mWindow->activityLog());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mWindow->copyLog());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mWindow->clearLog());
}

void TestLogWindow::controlsAsDeclaredAndAnchoredOnResize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("declared");
    QTest::addColumn<QRect>("at800x550");

    // Rects are x, y, width and height at the declared 600 by 400; growing the window by 200 and
    // 150 widens the log from 547 to 747 and heightens it from 277 to 427.
    QTest::newRow("log grows both ways") << "activityLog"
                                         << "" << QRect(33, 81, 547, 277) << QRect(33, 81, 747, 427);
    QTest::newRow("label grows in width")
        << "Label1"
        << "The connection log shows communication between Vornik Connect, your Korbo, and the Connect server.  "
           "You may be asked to send the contents of the log to the support team, to help resolve problems."
        << QRect(33, 10, 547, 59) << QRect(33, 10, 747, 59);
    // Copy keeps its left edge and size and moves down 150, from y 370 to 520.
    QTest::newRow("Copy follows the bottom at the left")
        << "copyLog"
        << "Copy complete log to clipboard" << QRect(33, 370, 219, 22) << QRect(33, 520, 219, 22);
    // Clear moves with the corner by 200 and 150, from (479, 370) to (679, 520).
    QTest::newRow("Clear follows the bottom right corner")
        << "clearLog"
        << "Clear log" << QRect(479, 370, 101, 22) << QRect(679, 520, 101, 22);
}

void TestLogWindow::controlsAsDeclaredAndAnchoredOnResize()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, declared);
    QFETCH(QRect, at800x550);
    QWidget* control = mWindow->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(shownText(control), text);
    QCOMPARE(control->geometry(), declared);

    mWindow->resize(800, 550);
    // The layout may settle after the resize events are handled, so the comparison retries.
    QTRY_COMPARE(control->geometry(), at800x550);

    mWindow->resize(600, 400);
    // Shrinking back to 600 by 400 must give the declared rects again.
    QTRY_COMPARE(control->geometry(), declared);
}

QTEST_MAIN(TestLogWindow)
#include "test_logwindow.moc"
