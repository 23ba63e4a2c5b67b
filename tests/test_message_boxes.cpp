/*
 * Opens the real modal boxes through ModalMessageBoxes and answers them from a repeating timer,
 * because MsgBox blocks in the box's own event loop until a button is pressed. whenOpen must be
 * armed before the MsgBox call it answers, and the answer pressed is the one MsgBox must return.
 */
#include "platform/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// The real modal boxes, answered by a timer that finds the open box.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

private:
    // Runs the check on the box once it is open, then presses its button.
    void whenOpen(std::function<void(QMessageBox*)> check, QMessageBox::StandardButton press)
    {
        // Polls every 10 ms because the box only exists once MsgBox has opened it; the timer keeps
        // firing until the active modal widget is a QMessageBox.
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, check, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped and queued for deletion before the check, so it cannot fire a second time on
            // the same or a later box.
            timer->stop();
            timer->deleteLater();
            check(box);
            // Clicking the standard button ends the modal loop, and MsgBox returns the matching
            // answer.
            box->button(press)->click();
        });
        timer->start();
    }

private slots:
    void textIsShownAsPlainText()
    {
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        whenOpen(
            [&](QMessageBox* box) {
                seen = box->text();
                format = box->textFormat();
            },
            QMessageBox::Ok);
        ModalMessageBoxes boxes;
        QCOMPARE(boxes.MsgBox(QStringLiteral("Server message: <b>bold</b>"), MsgBoxStyle::Plain), MsgBoxAnswer::Ok);
        QCOMPARE(seen, QStringLiteral("Server message: <b>bold</b>"));
        // Plain text keeps the markup visible as typed instead of rendered.
        QCOMPARE(format, Qt::PlainText);
    }

    void retryAndCancelAreAnswered()
    {
        ModalMessageBoxes boxes;
        whenOpen([](QMessageBox* box) { QCOMPARE(box->icon(), QMessageBox::Warning); }, QMessageBox::Retry);
        QCOMPARE(boxes.MsgBox(QStringLiteral("?"), MsgBoxStyle::WarningRetryCancel), MsgBoxAnswer::Retry);
        whenOpen([](QMessageBox*) {}, QMessageBox::Cancel);
        QCOMPARE(boxes.MsgBox(QStringLiteral("?"), MsgBoxStyle::WarningRetryCancel), MsgBoxAnswer::Cancel);
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "test_message_boxes.moc"
