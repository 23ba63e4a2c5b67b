#pragma once

#include <QFont>
#include <QList>

#include <functional>

class QAbstractButton;
class QPaintDevice;
class QRect;
class QString;

// Below this size text is no longer read with ease: text too long for its box even at this size is elided.
constexpr qreal SmallestPointSize = 6.0;
// Sizes are tried a quarter point apart: finer than the eye tells apart, coarse enough for a short search.
constexpr qreal PointSizeStep = 0.25;

// The font in which the text is drawn into a box of a fixed size: the font itself where the text fits at its
// own size, else the same font at the largest smaller size that fits, but never below SmallestPointSize.
// `fits` tells whether the text fits in a given font.
QFont fittedFont(const QFont& font, const std::function<bool(const QFont&)>& fits);

// Whether the text, laid out by the flags (alignment, word wrap) in the box, stays inside the box: its lines,
// or for a single line its height and the width of its ink.
bool textFitsBox(const QFont& font, const QRect& box, int flags, const QString& text, const QPaintDevice* device);

// Gives buttons of a fixed size with fixed captions (push buttons, check boxes, radio buttons) that belong
// together one font, in which every caption fits where the style draws it, so that no letter is cut off with
// the platform's font: their own font where all captions fit in it, else the largest smaller size that fits them
// all. A caption fits when its ink does; the line's blank room above and below may run past the box.
void fitCaptions(const QList<QAbstractButton*>& group);
