#include "platform/MessageBoxes.h"

#include <QMessageBox>

MsgBoxAnswer ModalMessageBoxes::MsgBox(const QString& text, MsgBoxStyle style)
{
    QMessageBox box;
    box.setWindowTitle(QString());
    // Some texts come from the service: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (style) {
    case MsgBoxStyle::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgBoxStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgBoxStyle::WarningRetryCancel:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Retry);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Retry:
        return MsgBoxAnswer::Retry;
    case QMessageBox::Cancel:
        return MsgBoxAnswer::Cancel;
    default:
        // Closing a Retry/Cancel box by its title bar counts as Cancel, as Escape does.
        return style == MsgBoxStyle::WarningRetryCancel ? MsgBoxAnswer::Cancel : MsgBoxAnswer::Ok;
    }
}
