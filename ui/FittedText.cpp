#include "ui/FittedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

QFont atPointSize(QFont font, qreal size)
{
    font.setPointSizeF(size);
    return font;
}

// Where the style draws the caption of a push button, a check box or a radio button.
QRect captionBox(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(&button))
        contents = QStyle::SE_RadioButtonContents;
    return button.style()->subElementRect(contents, &option, &button);
}

// Where one line of text, laid out by the flags in the box, puts its ink: the outlines of its letters, without
// their blank sides. The font's own letter boxes are whole pixels and can stand out a pixel or two past the ink.
QRectF inkOfLine(const QFont& font, const QRect& box, int flags, const QString& text, const QPaintDevice* device)
{
    const QFontMetricsF metrics(font, device);
    const QRectF line = metrics.boundingRect(QRectF(box), flags, text);
    QPainterPath outlines;
    outlines.addText(line.left(), line.top() + metrics.ascent(), font, text);
    return outlines.boundingRect();
}

// Whether the caption, one line laid out by the flags in the box, keeps its ink inside the box. The style
// centres the line and cuts it at the box, so only ink outside the box is lost: the blank room of a line taller
// than the box is not.
bool captionFitsBox(const QFont& font, const QRect& box, int flags, const QString& caption, const QPaintDevice* device)
{
    return caption.isEmpty() || QRectF(box).contains(inkOfLine(font, box, flags, caption, device));
}

} // namespace

QFont fittedFont(const QFont& font, const std::function<bool(const QFont&)>& fits)
{
    const qreal ownSize = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    if (ownSize <= SmallestPointSize || fits(font))
        return font;
    // Sizes are counted in steps down from the smallest; the text fits at `low` and does not at `high`.
    int low = 0;
    int high = static_cast<int>((ownSize - SmallestPointSize) / PointSizeStep);
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (fits(atPointSize(font, SmallestPointSize + middle * PointSizeStep)))
            low = middle;
        else
            high = middle;
    }
    return atPointSize(font, SmallestPointSize + low * PointSizeStep);
}

bool textFitsBox(const QFont& font, const QRect& box, int flags, const QString& text, const QPaintDevice* device)
{
    if (text.isEmpty())
        return true;
    const QFontMetrics metrics(font, device);
    const QRect line = metrics.boundingRect(box, flags, text);
    if (flags & Qt::TextWordWrap)
        return box.contains(line);
    // One line may run past its box by the last letter's blank side, as long as no ink is cut.
    const QRectF ink = inkOfLine(font, box, flags, text, device);
    return line.top() >= box.top() && line.bottom() <= box.bottom() && ink.left() >= QRectF(box).left() &&
           ink.right() <= QRectF(box).right();
}

void fitCaptions(const QList<QAbstractButton*>& group)
{
    if (group.isEmpty())
        return;
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    QList<QRect> boxes;
    for (const QAbstractButton* button : group)
        boxes.append(captionBox(*button));
    const QFont fitted = fittedFont(group.first()->font(), [&](const QFont& font) {
        for (qsizetype i = 0; i < group.size(); ++i) {
            if (!captionFitsBox(font, boxes[i], flags, group[i]->text(), group[i]))
                return false;
        }
        return true;
    });
    for (QAbstractButton* button : group)
        button->setFont(fitted);
}
