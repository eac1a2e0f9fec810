// Placeholder canvas: pixel access and FillRect work; the figures arrive with the rasteriser.
#include "platform/canvas.h"

#include <algorithm>

#include "platform/bitmap.h"

namespace vorbel {

int TFont::Size() const { return -height_ * 72 / 96; }
void TFont::SetSize(int points) { height_ = -points * 96 / 72; }

TColor TCanvas::Pixels(int x, int y) const {
  if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return -1;
  return bitmap_.GetPixel(x, y);
}

void TCanvas::SetPixels(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return;
  bitmap_.SetPixel(x, y, ColorToRGB(c));
  bitmap_.MarkChanged(TRect{x, y, x + 1, y + 1});
}

void TCanvas::FillRect(const TRect& r) {
  if (brush_.Style() == bsClear) return;
  TRect c = IntersectRect(TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                                std::max(r.Top, r.Bottom)},
                          TRect{0, 0, bitmap_.Width(), bitmap_.Height()});
  TColor rgb = ColorToRGB(brush_.Color());
  for (int y = c.Top; y < c.Bottom; ++y)
    for (int x = c.Left; x < c.Right; ++x) bitmap_.SetPixel(x, y, rgb);
  bitmap_.MarkChanged(c);
}

void TCanvas::LineTo(int x, int y) { penPos_ = TPoint{x, y}; }
void TCanvas::Polyline(std::span<const TPoint>) {}
void TCanvas::PolyBezier(std::span<const TPoint>) {}
void TCanvas::Rectangle(int, int, int, int) {}
void TCanvas::RoundRect(int, int, int, int, int, int) {}
void TCanvas::Ellipse(int, int, int, int) {}
void TCanvas::Arc(int, int, int, int, int, int, int, int) {}
void TCanvas::Chord(int, int, int, int, int, int, int, int) {}
void TCanvas::Pie(int, int, int, int, int, int, int, int) {}
void TCanvas::Polygon(std::span<const TPoint>) {}
void TCanvas::FrameRect(const TRect&) {}
void TCanvas::FloodFill(int, int, TColor, TFillStyle) {}
void TCanvas::Draw(int, int, const TBitmap&) {}
void TCanvas::StretchDraw(const TRect&, const TBitmap&) {}
void TCanvas::CopyRect(const TRect&, const TCanvas&, const TRect&) {}
void TCanvas::BitBlt(int, int, int, int, const TCanvas&, int, int, TCopyMode) {}
void TCanvas::BrushCopy(const TRect&, const TBitmap&, const TRect&, TColor) {}

}  // namespace vorbel
