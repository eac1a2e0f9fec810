// Dabs that reach past the canvas edges: the part inside lands exactly where it would on a
// larger canvas, the rest is cut off.
#include <gtest/gtest.h>

#include "surface/kwAirBrush.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"

using namespace vorbel;

namespace {

TEST(AirBrushEdges, DabPastTheEdgesMatchesTheSameDabOnALargerCanvas) {
  THeadlessHost host;
  SetHost(&host);
  TkwAirBrush ab;
  ab.SetSize(15);
  ab.SetIntensity(60);
  ab.SetColor(RGB(200, 20, 90));
  for (TAirBrushShape shape : {absRound, absLeftSlash, absSpray}) {
    ab.SetShape(shape);
    // A small canvas and the same content inside a large one with a margin of 40 around it.
    const int w = 9, h = 6, m = 40;
    TBitmap small(w, h, pf24bit), large(w + 2 * m, h + 2 * m, pf24bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColor c = RGB(20 * x, 30 * y, 7 * x + 11 * y);
        small.SetPixel(x, y, c);
        large.SetPixel(x + m, y + m, c);
      }
    const int points[][2] = {{0, 0}, {-6, 3}, {w + 5, h - 1}, {4, -7}, {w - 1, h + 6}, {1, 1}};
    for (auto [x, y] : points) {
      ab.DrawDab(small.Canvas(), x, y);
      ab.DrawDab(large.Canvas(), x + m, y + m);
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(small.GetPixel(x, y), large.GetPixel(x + m, y + m))
            << "shape " << int(shape) << " at " << x << "," << y;
  }
  SetHost(nullptr);
}

}  // namespace
