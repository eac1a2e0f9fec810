// Helpers shared by the tool tests: a surface with a picture of a given size, the picture a
// tool should leave, drawn directly on a canvas, and pixel comparisons.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "surface/zelDrawImage.h"

namespace vorbel::tool_test {

// A w x h white picture with a black pen in copy mode and a clear brush.
inline void Prepare(TzelDrawImage& s, int w, int h) {
  s.Picture().SetSize(w, h);
  s.Canvas().Brush().SetColor(clWhite);
  s.Canvas().FillRect(Rect(0, 0, w, h));
  s.Canvas().Brush().SetStyle(bsClear);
}

// A white w x h picture with `draw` applied to it; the canvas starts with a clear brush.
inline std::unique_ptr<TBitmap> Expected(int w, int h, const std::function<void(TCanvas&)>& draw) {
  auto b = std::make_unique<TBitmap>(w, h, pf32bit);
  b->Canvas().Brush().SetColor(clWhite);
  b->Canvas().FillRect(Rect(0, 0, w, h));
  b->Canvas().Brush().SetStyle(bsClear);
  draw(b->Canvas());
  return b;
}

// A w x h picture with no pure white pixel and neighbours that all differ, so every misplaced
// pixel shows.
inline void PatternPicture(TzelDrawImage& s, int w, int h) {
  s.Picture().SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.Picture().SetPixel(x, y, RGB((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x * y + 3 * x) & 127));
}

// A w x h picture all of colour c.
inline void FillPicture(TzelDrawImage& s, int w, int h, TColor c) {
  s.Picture().SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Picture().SetPixel(x, y, c);
}

// A 24-bit copy of b.
inline std::unique_ptr<TBitmap> Copy24(const TBitmap& b) {
  auto c = std::make_unique<TBitmap>();
  c->Assign(b);
  c->SetPixelFormat(pf24bit);
  return c;
}

// Empty when equal, else the first differing pixel.
inline std::string Diff(const TBitmap& got, const TBitmap& want) {
  if (got.Width() != want.Width() || got.Height() != want.Height()) return "size differs";
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      if (got.GetPixel(x, y) != want.GetPixel(x, y)) {
        // Appended piece by piece: one long chain of + makes GCC 12 warn (-Wrestrict) falsely.
        std::string d = "(";
        d += std::to_string(x) + "," + std::to_string(y) + ") is " + ColorToString(got.GetPixel(x, y));
        d += ", want " + ColorToString(want.GetPixel(x, y));
        return d;
      }
  return "";
}

inline int CountOf(const TBitmap& b, TColor c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.GetPixel(x, y) == c;
  return n;
}

// A press at (x1, y1), a move through a point off the line, a move to (x2, y2) and the release
// there: the last preview is the one to (x2, y2).
inline void Drag(TzelDrawImage& s, int x1, int y1, int x2, int y2) {
  s.MouseDown(mbLeft, {}, x1, y1);
  s.MouseMove({}, (x1 + x2) / 2 + 7, (y1 + y2) / 2 - 5);
  s.MouseMove({}, x2, y2);
  s.MouseUp(mbLeft, {}, x2, y2);
}

}  // namespace vorbel::tool_test
