#pragma once

#include <QPushButton>

// A push button that shows its icon at a fixed distance from its left edge, centred from top to bottom, and its
// caption a fixed gap to the right of the icon, where the style would centre the two close together. A caption
// too long for the room left is drawn smaller rather than cut off.
class IconCaptionButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    void setInsets(int iconLeft, int captionGap);
    QRect iconBox() const;
    QRect captionBox() const;
    // The font in which the caption is drawn now.
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mIconLeft = 0;
    int mCaptionGap = 0;
};
