/*
 * Draws a label's text in a font shrunk until the text fits the label's text box, and elides a
 * single line that still overflows, while the label keeps its own font. shownFont, textBox and
 * textFlags give paintEvent and outside callers the same box and flags.
 */
#include "ui/FittedLabel.h"

#include "ui/FittedText.h"

#include <QPainter>
#include <QStyle>

QFont FittedLabel::shownFont() const
{
    const QRect box = textBox();
    const int flags = textFlags();
    const QString shown = text();
    return fittedFont(font(), [&](const QFont& f) { return textFitsBox(f, box, flags, shown, this); });
}

QRect FittedLabel::textBox() const
{
    return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
}

int FittedLabel::textFlags() const
{
    const int wrap = wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    // visualAlignment swaps left and right for a right-to-left layout.
    return int(QStyle::visualAlignment(layoutDirection(), alignment())) | wrap;
}

// Draws as a plain-text label draws, in the fitted font.
void FittedLabel::paintEvent(QPaintEvent* event)
{
    // With no text, QLabel draws as it always does, pixmap included.
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QFont font = shownFont();
    const QRect box = textBox();
    QString shown = text();
    if (!wordWrap() && !textFitsBox(font, box, textFlags(), shown, this))
        shown = QFontMetrics(font, this).elidedText(shown, Qt::ElideRight, box.width());
    painter.setFont(font);
    style()->drawItemText(&painter, box, textFlags(), palette(), isEnabled(), shown, foregroundRole());
}
