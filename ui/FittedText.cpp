#include "ui/FittedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Steps of a quarter point: finer than the eye tells apart, coarse enough for a short search.
constexpr qreal Step = 0.25;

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

} // namespace

QFont fittedFont(const QFont& font, const std::function<bool(const QFont&)>& fits)
{
    const qreal ownSize = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    if (ownSize <= SmallestPointSize || fits(font))
        return font;
    // Sizes are counted in steps down from the smallest; the text fits at `low` and does not at `high`.
    int low = 0;
    int high = static_cast<int>((ownSize - SmallestPointSize) / Step);
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        if (fits(atPointSize(font, SmallestPointSize + middle * Step)))
            low = middle;
        else
            high = middle;
    }
    return atPointSize(font, SmallestPointSize + low * Step);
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
    const QRect ink = metrics.boundingRect(text);
    return line.top() >= box.top() && line.bottom() <= box.bottom() && line.left() + ink.left() >= box.left() &&
           line.left() + ink.right() <= box.right();
}

void fitCaption(QAbstractButton* button)
{
    const QRect box = captionBox(*button);
    const QString caption = button->text();
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    button->setFont(
        fittedFont(button->font(), [&](const QFont& font) { return textFitsBox(font, box, flags, caption, button); }));
}
