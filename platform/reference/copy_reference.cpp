/*
 * Works out a stretch copy pixel by pixel: StretchCopy walks the whole destination bitmap, asks
 * StretchSample for a source position on each axis, and writes what the rule makes of that source
 * pixel.
 */
#include "platform/reference/copy_reference.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/canvas.h"

namespace vorbel::reference {

int64_t StretchSample(int64_t p, int64_t d0, int64_t dl, int64_t s0, int64_t sl) {
  // Two negative lengths cancel out, so only differing signs flip the axis.
  const bool mirror = (dl < 0) != (sl < 0);
  const int64_t lo = std::min(d0, d0 + dl), n = std::llabs(dl), slo = std::min(s0, s0 + sl), sn = std::llabs(sl);
  if (p < lo || p >= lo + n) return INT64_MIN;
  const int64_t d = mirror ? n - 1 - (p - lo) : p - lo;
  // Since d < n, the result stays below slo + sn. With sn = 2 and n = 4, d = 1 gives 6 / 8 = 0 and
  // d = 2 gives 10 / 8 = 1.
  return slo + (2 * d + 1) * sn / (2 * n);
}

void StretchCopy(TBitmap& dst, const TRect& dr, const TBitmap& src, const TRect& sr, TCopyRule rule, TColor brush,
                 TColor key) {
  const int64_t dw = int64_t(dr.Right) - dr.Left, dh = int64_t(dr.Bottom) - dr.Top;
  const int64_t sw = int64_t(sr.Right) - sr.Left, sh = int64_t(sr.Bottom) - sr.Top;
  if (!dw || !dh || !sw || !sh) return;
  TBitmap before;
  before.Assign(dst);
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x) {
      const int64_t sx = StretchSample(x, dr.Left, dw, sr.Left, sw), sy = StretchSample(y, dr.Top, dh, sr.Top, sh);
      // INT64_MIN is negative, so this test also skips pixels outside the destination rectangle.
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
      TColor s = src.Canvas().Pixels(int(sx), int(sy));
      if (rule == TCopyRule::BrushCopy && s == key) s = brush;
      if (rule == TCopyRule::Invert) s ^= before.Canvas().Pixels(x, y);
      dst.Canvas().SetPixels(x, y, s);
    }
}

}  // namespace vorbel::reference
