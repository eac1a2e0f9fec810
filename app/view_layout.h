// Small geometry rules of the main window, kept apart so they can be checked without a screen.
#pragma once
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

#include "platform/colors.h"

namespace vorbel {

// "#RRGGBB" of a colour.
QString ColourText(TColor c);

// Where the window goes at start. `wanted` is the frame's top left and the inner size; the result
// is the same, moved and shrunk as needed so that the window with its frame lies inside the
// available screen area (logical pixels, so a display scale of 2 halves the room).
QRect StartGeometry(QRect wanted, QRect available, QMargins frame);

// Where the text overlay's box goes when it is shown: where it is when it lies inside the shown
// part of the picture, else in the middle of that part (its top left when too big).
QRect OverlayPlace(QRect box, QRect seen);

// Where a tool window's frame goes when it first opens: where it is, moved inside `available`;
// when it would cover one of `others` (the frames of the tool windows already shown), beside the
// first one it covers (left, right, below, above) where that is free and inside the screen.
QPoint ApartFrom(QRect frame, const QList<QRect>& others, QRect available);

// Where the tool palette (`width` wide) floats at first start beside the window `window`: to its
// right, else to its left, `gap` apart, as tall as the window, where the available screen area has
// room; an empty rectangle when it has none (the palette then stays hidden: docked on so small a
// screen it would squeeze the toolbar behind a scroll bar).
QRect FirstPalettePlace(QRect window, int width, int gap, QRect available);

}  // namespace vorbel
