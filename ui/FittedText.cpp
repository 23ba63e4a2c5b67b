#include "ui/FittedText.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRect>

namespace {

// Steps of a quarter point: finer than the eye tells apart, coarse enough for a short search.
constexpr qreal Step = 0.25;

QFont atPointSize(QFont font, qreal size)
{
    font.setPointSizeF(size);
    return font;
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
    return text.isEmpty() || box.contains(QFontMetrics(font, device).boundingRect(box, flags, text));
}

void fitCaption(QAbstractButton* button)
{
    const QSize box = button->size();
    button->setFont(fittedFont(button->font(), [button, box](const QFont& font) {
        button->setFont(font);
        const QSize needed = button->sizeHint();
        return needed.width() <= box.width() && needed.height() <= box.height();
    }));
}
