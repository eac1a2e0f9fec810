#include <gtest/gtest.h>

#include <vector>

#include "controls/kwAirBrush.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/random.h"

using namespace vorbel;

namespace {

// Installs a headless host whose tick the test drives.
class AirBrushTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
};

std::vector<TColor> PixelsOf(const TBitmap& b) {
  std::vector<TColor> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.Canvas().Pixels(x, y));
  return v;
}

bool Painted(const TBitmap& dab, int x, int y) { return dab.Canvas().Pixels(x, y) != clWhite; }

TBitmap& FillWhite(TBitmap& b) {
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(TRect{0, 0, b.Width(), b.Height()});
  return b;
}

}  // namespace

// Each painted dab pixel moves 10 % toward black: 255 -> 230 (0.9 * 255 is a tie, to even),
// then 230 -> 207 for a second dab; unpainted dab pixels leave the canvas alone. The same on
// the 32-bit picture format and with the dab clipped by the canvas edge.
TEST_F(AirBrushTest, TenPercentBlackOnWhiteGives230AndRepeatsGeometrically) {
  TkwAirBrush ab;
  const TBitmap& dab = ab.Dab();
  struct Case { TPixelFormat pf; int w, h, cx, cy; } cases[] = {
      {pf24bit, 100, 80, 50, 40}, {pf32bit, 100, 80, 50, 40}, {pf24bit, 30, 25, 3, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pf << " " << c.w << "x" << c.h << " at " << c.cx << "," << c.cy);
    TBitmap pic(c.w, c.h, c.pf);
    FillWhite(pic);
    ab.DrawDab(pic.Canvas(), c.cx, c.cy);
    const int left = c.cx - 20, top = c.cy - 20;
    auto expectAll = [&](int paintedValue) {
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          int dx = x - left, dy = y - top;
          bool inDab = dx >= 0 && dy >= 0 && dx < 40 && dy < 40 && Painted(dab, dx, dy);
          int v = inDab ? paintedValue : 255;
          ASSERT_EQ(pic.Canvas().Pixels(x, y), RGB(v, v, v)) << x << "," << y;
        }
    };
    expectAll(230);
    ab.DrawDab(pic.Canvas(), c.cx, c.cy);
    expectAll(207);
  }
}

TEST_F(AirBrushTest, WhiteColourChangesNothing) {
  TkwAirBrush ab;
  ab.SetIntensity(100);
  ab.SetColor(clWhite);
  for (TColor c : PixelsOf(ab.Dab())) ASSERT_EQ(c, clWhite);
  TBitmap pic(50, 50, pf24bit);
  SetRandSeed(3);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) pic.Canvas().SetPixels(x, y, RGB(Random(256), Random(256), Random(256)));
  const std::vector<TColor> before = PixelsOf(pic);
  ab.DrawDab(pic.Canvas(), 25, 25);
  EXPECT_EQ(PixelsOf(pic), before);
}

TEST_F(AirBrushTest, SprayDabIsAGridOfDotsInsideTheCircle) {
  TkwAirBrush ab;
  ab.SetColor(clRed);
  ab.SetShape(absSpray);
  const TBitmap& dab = ab.Dab();
  ASSERT_EQ(dab.Width(), 40);
  int dots = 0;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) {
      bool want = i % 3 == 0 && j % 3 == 0 && (j - 20) * (j - 20) + (i - 20) * (i - 20) < 400;
      ASSERT_EQ(dab.Canvas().Pixels(j, i), want ? clRed : clWhite) << j << "," << i;
      dots += want;
    }
  EXPECT_GT(dots, 100);
  EXPECT_TRUE(dab.Transparent());
}

TEST_F(AirBrushTest, TimeToDrawNeedsMoreThanTheIntervalAcrossTheWrap) {
  for (uint32_t start : {0u, 5000u, 0xFFFFFFC0u}) {
    SCOPED_TRACE(start);
    host.tick = start;
    TkwAirBrush ab;
    host.tick = start + 100;
    EXPECT_FALSE(ab.TimeToDraw());
    EXPECT_EQ(ab.LastTick(), start);
    host.tick = start + 101;
    EXPECT_TRUE(ab.TimeToDraw());
    EXPECT_EQ(ab.LastTick(), start + 101);
    host.tick = start + 151;
    EXPECT_FALSE(ab.TimeToDraw());
    host.tick = start + 202;
    EXPECT_TRUE(ab.TimeToDraw());
  }
  host.tick = 10;
  TkwAirBrush ab;
  ab.SetInterval(0);
  EXPECT_FALSE(ab.TimeToDraw());
  host.tick = 11;
  EXPECT_TRUE(ab.TimeToDraw());
}
