// Text output of TCanvas: one line at a time in Font, glyphs without anti-aliasing, written
// straight into the pixels (no pen mode).
#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/fonts.h"

namespace vorbel {

namespace {

constexpr const char* kEllipsis = "...";

fonts::Paint TextPaint(const TCanvas& c, const TRect& clip, bool background) {
  fonts::Paint p;
  p.Color = ColorToRGB(c.Font().Color());
  p.Background = ColorToRGB(c.Brush().Color());
  p.FillBackground = background;
  p.Clip = clip;
  return p;
}

TRect BitmapRect(const TBitmap& b) { return TRect{0, 0, b.Width(), b.Height()}; }

}  // namespace

void TCanvas::TextOut(int x, int y, const std::string& text) {
  bool background = brush_.Style() == bsSolid && bkMode_ == bkOpaque;
  fonts::Render(bitmap_, font_, x, y, text, TextPaint(*this, BitmapRect(bitmap_), background));
  int64_t end = static_cast<int64_t>(x) + fonts::Width(font_, text);
  penPos_ = TPoint{static_cast<int>(std::min<int64_t>(end, INT_MAX)), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  // A solid brush fills the whole rectangle, which covers the text's own background inside it.
  if (brush_.Style() == bsSolid) fonts::FillRect(bitmap_, r, ColorToRGB(brush_.Color()));
  fonts::Render(bitmap_, font_, x, y, text, TextPaint(*this, r, false));
}

int TCanvas::TextWidth(const std::string& text) { return fonts::Width(font_, text); }

int TCanvas::TextHeight(const std::string&) { return fonts::Metrics(font_).Cell(); }

void TCanvas::DrawText(const std::string& text, const TRect& r, unsigned flags) {
  if (r.IsEmpty()) return;
  std::string shown = text;
  int width = fonts::Width(font_, shown);
  if ((flags & DT_END_ELLIPSIS) && width > r.Width()) {
    // The longest run of whole characters that still fits with the ellipsis after it.
    const int dots = fonts::Width(font_, kEllipsis);
    size_t keep = 0;
    for (const fonts::Prefix& p : fonts::PrefixWidths(font_, text)) {
      if (p.Width + dots > r.Width()) break;
      keep = p.End;
    }
    shown = text.substr(0, keep) + kEllipsis;
    width = fonts::Width(font_, shown);
  }
  int x = r.Left, y = r.Top;
  if (flags & DT_CENTER) x = r.Left + (r.Width() - width) / 2;
  if (flags & DT_VCENTER) y = r.Top + (r.Height() - fonts::Metrics(font_).Cell()) / 2;
  bool background = brush_.Style() == bsSolid && bkMode_ == bkOpaque;
  fonts::Render(bitmap_, font_, x, y, shown, TextPaint(*this, r, background));
}

}  // namespace vorbel
