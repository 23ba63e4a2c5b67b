#pragma once

#include <QFont>

#include <functional>

class QAbstractButton;
class QPaintDevice;
class QRect;
class QString;

// Below this size text is no longer read with ease: text too long for its box even at this size is elided.
constexpr qreal SmallestPointSize = 6.0;

// The font in which the text is drawn into a box of a fixed size: the font itself where the text fits at its
// own size, else the same font at the largest smaller size that fits, but never below SmallestPointSize.
// `fits` tells whether the text fits in a given font.
QFont fittedFont(const QFont& font, const std::function<bool(const QFont&)>& fits);

// Whether the text, laid out by the flags (alignment, word wrap) in the box, stays inside the box: its lines,
// or for a single line its ink.
bool textFitsBox(const QFont& font, const QRect& box, int flags, const QString& text, const QPaintDevice* device);

// Gives a button of a fixed size with a fixed caption (a push button, a check box, a radio button) the font in
// which its caption fits where the style draws it, so that no letter is cut off with the platform's font.
void fitCaption(QAbstractButton* button);
