// Rising pixels of the height map. A pixel moves only within its column, up by at most K rows,
// and a row's pixels land only in rows already read, so the moves work in place in row order.
// The picture is taken in bands of columns, each band top to bottom: the band's last K + 1 rows
// live in a ring of rows (the window), pixels move within it, and a row goes back to the picture
// once no row left can reach it. Rows of a wide picture a few rows apart share cache sets; rows of
// the window do not.
//
// The window keeps each pixel in four bytes, so that a pixel moves with one 4-byte store whose
// spare byte belongs to no other pixel. A row goes through three passes: its pixels enter the
// window while the window offset of each one's target is worked out, then the pixels move, then
// the row that no row left can reach goes back to the picture in three bytes a pixel. With AVX2
// the first and last passes take eight pixels at a time; the rise then comes from the channel sum
// by float arithmetic when that gives the table's value for every sum, or else from the table.
// The window is in fx_height_window.h, the AVX2 path in fx_height_avx2.cpp.
#include "effects/fx_height.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "effects/fx_height_window.h"
#include "effects/fx_rows.h"

namespace vorbel::fx {
using namespace height;

namespace {

TRises RisesOf(const int64_t (&rise)[766], int h) {
  const int64_t top = *std::max_element(rise, rise + 766);
  return {rise, static_cast<int>(std::min<int64_t>(top, h - 1)), static_cast<int>(std::min<int64_t>(top, h))};
}

// Windows too tall for 31-bit offsets: straight in the picture (row y is still as it was when
// it is read, since rows before it only write rows above it).
void RaiseDirect(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t* rise) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = p + y * step + 3 * x;
      const int64_t r = rise[s[0] + s[1] + s[2]];
      if (r <= y) {
        const uint8_t v[3] = {s[0], s[1], s[2]};
        std::memcpy(p + (y - r) * step + 3 * x, v, 3);
      }
    }
}

void RaisePlain(uint8_t* p, ptrdiff_t step, int w, int h, const TRises& rises) {
  const int64_t* rise = rises.rise;
  RaiseBands(
      p, step, w, h, rises.reach,
      [rise](const uint8_t* src, uint8_t* cur, uint32_t* to, int n, int y, int slot, TRing ring) {
        for (int j = 0; j < n; ++j) {
          const uint8_t* s = src + 3 * j;
          Spread(s, cur + 4 * j);
          to[j] = Target(rise[s[0] + s[1] + s[2]], y, slot, j, ring);
        }
      },
      PackPlain);
}

}  // namespace

void RaisePixelsWith(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t (&rise)[766], RaisePath path) {
  if (w <= 0 || h <= 0) return;
  const TRises rises = RisesOf(rise, h);
  if (path == RaisePath::kDirect || static_cast<int64_t>(rises.reach + 1) << 5 > INT32_MAX)
    RaiseDirect(p, step, w, h, rise);
  else {
    // The window path for the processor, chosen once.
#if VORBEL_X86
    static const auto kWindowPath = HasAvx2() ? RaiseVector : RaisePlain;
#else
    static const auto kWindowPath = RaisePlain;
#endif
    (path == RaisePath::kVector ? kWindowPath : RaisePlain)(p, step, w, h, rises);
  }
}

void RaisePixels(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t (&rise)[766]) {
  RaisePixelsWith(p, step, w, h, rise, RaisePath::kVector);
}

}  // namespace vorbel::fx
