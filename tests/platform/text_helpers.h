// Small helpers shared by the tests: ink bounds, colour counts and pixel comparison of bitmaps.
#pragma once
#include <set>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace vorbel::testing {

// Bounding box of the pixels that differ from `ground`; empty when there are none.
inline TRect InkBounds(const TBitmap& b, TColor ground) {
  TRect r{};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) != ground) r = UnionRect(r, TRect{x, y, x + 1, y + 1});
  return r;
}

inline std::set<TColor> Colours(const TBitmap& b) {
  std::set<TColor> s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) s.insert(b.GetPixel(x, y));
  return s;
}

inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

}  // namespace vorbel::testing
