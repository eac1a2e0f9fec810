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

// Empty when equal, else the first differing pixel.
inline std::string Diff(const TBitmap& got, const TBitmap& want) {
  if (got.Width() != want.Width() || got.Height() != want.Height()) return "size differs";
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      if (got.GetPixel(x, y) != want.GetPixel(x, y))
        return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + ColorToString(got.GetPixel(x, y)) +
               ", want " + ColorToString(want.GetPixel(x, y));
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
