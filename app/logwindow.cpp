/*
 * Builds the log window as a form laid out for a 600 by 400 window. Each control is placed by
 * anchor, which records its designed rectangle and the window edges it keeps its distance to, and
 * resizeEvent re-places every control from those records. logdata stamps each line with the
 * clock's local time and appends it at the end. The copy button, Return, Enter and Escape put the
 * whole log on the clipboard with CRLF line ends.
 */
#include "app/logwindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QToolTip>

#include <algorithm>

namespace {

// The designed rectangles below were laid out for this size, and resizeEvent measures growth
// against it, so it and those rectangles must change together.
const QSize DesignedSize(600, 400);

const char* const ExplanationText =
    "The connection log shows communication between Vornik Connect, your Korbo, and the Connect server.  You may be "
    "asked to send the contents of the log to the support team, to help resolve problems.";
const char* const CopiedText = "Log data copied to the clipboad";

#ifdef Q_OS_WIN
const QString EndOfLine = QStringLiteral("\r\n");
#else
const QString EndOfLine = QStringLiteral("\n");
#endif

// CRLF is converted first, then lone CR, both to LF, so "a\r\nb\rc" becomes "a\nb\nc"; the other
// order would turn each CRLF into two breaks. Any ending other than LF then replaces every LF.
QString replaceLineEndings(QString text, const QString& lineEnd)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lineEnd != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), lineEnd);
    return text;
}

// The locale's short time format may drop the seconds, which a log of serial traffic needs.
QString logTimeText(const QDateTime& moment)
{
    return QLocale().toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           moment.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

logwindow::logwindow(std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent, Qt::Window), mClock(std::move(clock))
{
    // Closing destroys the window and its text; the owner hears of it through closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Connection log"));
    resize(DesignedSize);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    mActivityLog = new QPlainTextEdit(this);
    mActivityLog->setObjectName(QStringLiteral("activityLog"));
    mActivityLog->setReadOnly(true);
    mActivityLog->setUndoRedoEnabled(false); // the log would otherwise keep a second copy of itself
    mActivityLog->setTabChangesFocus(true);
    mActivityLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mActivityLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont logFont = mActivityLog->font();
    logFont.setFamily(QStringLiteral("Courier New"));
    logFont.setStyleHint(QFont::Monospace);
    mActivityLog->setFont(logFont);
    QPalette logColours = mActivityLog->palette();
    logColours.setColor(QPalette::Base, Qt::white);
    logColours.setColor(QPalette::Text, Qt::black);
    mActivityLog->setPalette(logColours);
    // Locked to all four edges, the log grows in both directions with the window.
    anchor(mActivityLog, QRect(33, 81, 547, 277), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    mLabel1 = new QLabel(QString::fromLatin1(ExplanationText), this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    mLabel1->setWordWrap(true);
    mLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont labelFont = mLabel1->font();
    labelFont.setBold(true);
    mLabel1->setFont(labelFont);
    QPalette labelColours = mLabel1->palette();
    labelColours.setColor(QPalette::WindowText, Qt::black);
    mLabel1->setPalette(labelColours);
    anchor(mLabel1, QRect(33, 10, 547, 59), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    mCopyLog = new QPushButton(QStringLiteral("Copy complete log to clipboard"), this);
    mCopyLog->setObjectName(QStringLiteral("copyLog"));
    mCopyLog->setDefault(true);
    anchor(mCopyLog, QRect(33, 370, 219, 22), Qt::LeftEdge | Qt::BottomEdge);

    mClearLog = new QPushButton(QStringLiteral("Clear log"), this);
    mClearLog->setObjectName(QStringLiteral("clearLog"));
    anchor(mClearLog, QRect(479, 370, 101, 22), Qt::RightEdge | Qt::BottomEdge);

    // Copy is both the default and the cancel button, and a plain QWidget has neither.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &logwindow::copyLogToClipboard);
    connect(mCopyLog, &QPushButton::clicked, this, &logwindow::copyLogToClipboard);
    connect(mClearLog, &QPushButton::clicked, mActivityLog, &QPlainTextEdit::clear);
}

void logwindow::logdata(const QString& tag, const QString& text)
{
    const QString moment = logTimeText(mClock->localDateTime());
    // The text is converted before trimming, so trailing line ends of any style are dropped:
    // "OK\r\n" becomes "OK" and leaves no empty line.
    const QString message = replaceLineEndings(text, EndOfLine).trimmed();

    // A cursor of its own appends at the end, wherever the user has put the caret or selection.
    QTextCursor end(mActivityLog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(tag + QLatin1Char(' ') + moment + QLatin1String(": ") + message + EndOfLine);
    scrollToNewestLine();
}

void logwindow::scrollToNewestLine()
{
    // A plain text edit scrolls by lines, so this costs the same however long the log has grown.
    QScrollBar* bar = mActivityLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void logwindow::copyLogToClipboard()
{
    // The clipboard always gets CRLF line ends, whatever EndOfLine is on this platform.
    QGuiApplication::clipboard()->setText(replaceLineEndings(mActivityLog->toPlainText(), QStringLiteral("\r\n")));
    QToolTip::showText(QCursor::pos() + QPoint(0, 20), QString::fromLatin1(CopiedText));
}

void logwindow::closeEvent(QCloseEvent* event)
{
    // Receivers run before the base handler accepts the close, while the window still exists.
    emit closed();
    QWidget::closeEvent(event);
}

void logwindow::resizeEvent(QResizeEvent* event)
{
    const int grownWidth = width() - DesignedSize.width();
    const int grownHeight = height() - DesignedSize.height();
    // For example, at 700 by 450 the growth is 100 and 50; the log at (33, 81, 547, 277) becomes
    // 647 by 327, and the clear button at (479, 370) moves to (579, 420).
    for (const Anchor& a : mAnchors) {
        QRect placed = a.designed;
        if (a.locked.testFlag(Qt::RightEdge)) {
            // A control locked to both sides stretches. Shrinking the window below the designed
            // size gives negative growth, and the width stops at zero.
            if (a.locked.testFlag(Qt::LeftEdge))
                placed.setWidth(std::max(0, a.designed.width() + grownWidth));
            else
                placed.moveLeft(a.designed.left() + grownWidth);
        }
        if (a.locked.testFlag(Qt::BottomEdge)) {
            if (a.locked.testFlag(Qt::TopEdge))
                placed.setHeight(std::max(0, a.designed.height() + grownHeight));
            else
                placed.moveTop(a.designed.top() + grownHeight);
        }
        // Each placement starts from the designed rectangle, so it depends only on the current
        // size and no error builds up over many resizes.
        a.control->setGeometry(placed);
    }
    QWidget::resizeEvent(event);
}

void logwindow::anchor(QWidget* control, const QRect& designed, Qt::Edges locked)
{
    control->setGeometry(designed);
    mAnchors.push_back({control, designed, locked});
}
