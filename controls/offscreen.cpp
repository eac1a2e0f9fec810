/*
 * Moves 32-bit bitmaps painted with the platform canvas onto Qt widgets, at logical size or scaled
 * up to device pixels. Both show functions set the padding bytes to 0xFF and then wrap the rows in
 * a QImage that borrows the bitmap's memory, so the bitmap must not be resized or freed before the
 * draw returns. Bitmaps in another format or without area are skipped.
 */
#include "controls/offscreen.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vorbel {

void PrepareBuffer(TBitmap& buf, int w, int h) {
  if (buf.PixelFormat() != pf32bit) buf.SetPixelFormat(pf32bit);
  buf.SetSize(w, h);
}

void ShowBuffer(QWidget& widget, TBitmap& buf, const QRect& dirty) {
  if (buf.PixelFormat() != pf32bit || buf.Width() <= 0 || buf.Height() <= 0) return;
  // A dirty rectangle can reach past the buffer; clipping keeps ScanLine within its rows.
  QRect r = dirty.intersected(QRect(0, 0, buf.Width(), buf.Height()));
  if (r.isEmpty()) return;
  // Format_RGB32 expects the fourth byte of each pixel to be 0xFF; ours is unused padding, so
  // it is set in place for the rows shown.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    uint8_t* p = buf.ScanLine(y) + static_cast<size_t>(r.left()) * 4 + 3;
    for (int x = r.left(); x <= r.right(); ++x, p += 4) *p = 0xFF;
  }
  const QImage img(static_cast<const uchar*>(buf.ScanLine(0)), buf.Width(), buf.Height(), buf.RowStep(),
                   QImage::Format_RGB32);
  QPainter painter(&widget);
  painter.drawImage(r.topLeft(), img, r);
}

void ScaleUp(const TBitmap& buf, double dpr, TBitmap& out) {
  // Rounding up covers a fractional last pixel: 145 at a ratio of 1.25 is 181.25, so 182.
  const int w = std::max(1, static_cast<int>(std::ceil(buf.Width() * dpr)));
  const int h = std::max(1, static_cast<int>(std::ceil(buf.Height() * dpr)));
  PrepareBuffer(out, w, h);
  out.Canvas().StretchDraw(TRect{0, 0, w, h}, buf);
}

void ShowDeviceBuffer(QWidget& widget, TBitmap& dev, double dpr) {
  if (dev.PixelFormat() != pf32bit || dev.Width() <= 0 || dev.Height() <= 0) return;
  for (int y = 0; y < dev.Height(); ++y) {
    uint8_t* p = dev.ScanLine(y) + 3;
    for (int x = 0; x < dev.Width(); ++x, p += 4) *p = 0xFF;
  }
  QImage img(static_cast<const uchar*>(dev.ScanLine(0)), dev.Width(), dev.Height(), dev.RowStep(),
             QImage::Format_RGB32);
  // With the ratio set, Qt maps one image pixel to one device pixel instead of enlarging it again.
  img.setDevicePixelRatio(dpr);
  QPainter painter(&widget);
  painter.drawImage(QPointF(0, 0), img);
}

void Frame3D(TCanvas& c, const TRect& r, TColor topLeft, TColor bottomRight) {
  if (r.IsEmpty()) return;
  c.Brush().SetColor(topLeft);
  c.FillRect(TRect{r.Left, r.Top, r.Right - 1, r.Top + 1});
  c.FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom - 1});
  c.Brush().SetColor(bottomRight);
  c.FillRect(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom});
  c.FillRect(TRect{r.Right - 1, r.Top, r.Right, r.Bottom});
}

}  // namespace vorbel
