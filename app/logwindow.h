#pragma once

#include "platform/Clock.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The activity log: tagged, time-stamped lines that the user can watch, copy for the support team, or clear.
// A top-level window even when given a parent; closing it destroys it with its text.
class logwindow : public QWidget
{
    Q_OBJECT
public:
    explicit logwindow(std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

    // Appends "<tag> <date> <time>: <text>" and brings it into view. Line breaks inside the text continue on
    // untagged lines.
    void logdata(const QString& tag, const QString& text);

    QPlainTextEdit* activityLog() const { return mActivityLog; }
    QLabel* Label1() const { return mLabel1; }
    QPushButton* copyLog() const { return mCopyLog; }
    QPushButton* clearLog() const { return mClearLog; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A control keeps its distance to the window edges it is locked to.
    struct Anchor
    {
        QWidget* control;
        QRect designed;
        Qt::Edges locked;
    };

    void anchor(QWidget* control, const QRect& designed, Qt::Edges locked);
    void copyLogToClipboard();
    void scrollToNewestLine();

    std::shared_ptr<Clock> mClock;
    QPlainTextEdit* mActivityLog = nullptr;
    QLabel* mLabel1 = nullptr;
    QPushButton* mCopyLog = nullptr;
    QPushButton* mClearLog = nullptr;
    std::vector<Anchor> mAnchors;
};
