#include "ui/IconCaptionButton.h"

#include "ui/FittedText.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int CaptionFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

} // namespace

void IconCaptionButton::setInsets(int iconLeft, int captionGap)
{
    mIconLeft = iconLeft;
    mCaptionGap = captionGap;
    update();
}

QRect IconCaptionButton::iconBox() const
{
    return {QPoint(mIconLeft, (height() - iconSize().height()) / 2), iconSize()};
}

// From the gap after the icon to the button's frame.
QRect IconCaptionButton::captionBox() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int left = iconBox().right() + 1 + mCaptionGap;
    return {left, frame, width() - frame - left, height() - 2 * frame};
}

QFont IconCaptionButton::captionFont() const
{
    const QRect box = captionBox();
    const QString caption = text();
    return fittedFont(font(), [&](const QFont& f) { return textFitsBox(f, box, CaptionFlags, caption, this); });
}

// The style draws the bevel, its states and the focus frame; the icon and the caption go where they belong.
void IconCaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (!icon().isNull())
        icon().paint(&painter, iconBox(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.setFont(captionFont());
    painter.drawItemText(captionBox(), CaptionFlags, palette(), isEnabled(), text(), QPalette::ButtonText);
}
