// Controls paint through our own canvas into an off-screen 32-bit bitmap and show that bitmap
// in their paint event, so their pixels are the same in tests and on screen.
#pragma once
#include <QRect>

#include "platform/bitmap.h"
#include "platform/canvas.h"

class QWidget;

namespace vorbel {

// Makes buf a 32-bit bitmap of w x h pixels (old pixels kept at the top left).
void PrepareBuffer(TBitmap& buf, int w, int h);

// Draws the part `dirty` of buf onto the widget at the same place, wrapping the rows without
// copying them. Must be called from the widget's paint event.
void ShowBuffer(QWidget& widget, TBitmap& buf, const QRect& dirty);

// High-DPI: buf scaled up to device pixels (each logical pixel a block, nearest) into out, which
// is ceil(w * dpr) x ceil(h * dpr). The caller then draws what must stay sharp (text) onto out at
// device resolution and shows it with ShowDeviceBuffer.
void ScaleUp(const TBitmap& buf, double dpr, TBitmap& out);
// Shows a device-resolution buffer on the widget at logical (0, 0). From the paint event.
void ShowDeviceBuffer(QWidget& widget, TBitmap& dev, double dpr);

// A one-pixel frame on the outermost pixels of r: the top row and left column in topLeft, the
// bottom row and right column (with the top-right and bottom-left corners) in bottomRight.
// Drawn with FillRect, so the brush colour is left changed.
void Frame3D(TCanvas& c, const TRect& r, TColor topLeft, TColor bottomRight);

}  // namespace vorbel
