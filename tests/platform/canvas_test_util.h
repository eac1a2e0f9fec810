// Small helpers shared by the canvas tests.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace vorbel::testing {

// Rows of a picture, each ended by a newline.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

inline std::vector<TColor> AllPixels(const TBitmap& b) {
  std::vector<TColor> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.Canvas().Pixels(x, y));
  return v;
}

}  // namespace vorbel::testing
