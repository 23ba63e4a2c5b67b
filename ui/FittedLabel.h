#pragma once

#include <QLabel>

// A label of a fixed size whose text is never cut off at its edges, whatever the platform's font: the text is
// drawn in the label's own font where it fits, and in the largest smaller size that fits where it does not.
// Text too long even at the smallest size is elided. The label's font stays as it was set.
class FittedLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The font in which the text is drawn now.
    QFont shownFont() const;
    // The box the text is laid out in, and the layout's flags (alignment, word wrap).
    QRect textBox() const;
    int textFlags() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
