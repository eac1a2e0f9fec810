/*
 * Tests the air brush on small in-memory bitmaps, with a fake clock for its timing. The brush
 * keeps a square dab bitmap in which white means unpainted; the tests read it back through Dab and
 * use it as the mask that tells which canvas pixels DrawDab may change. Size, shape and colour
 * determine the dab, while intensity is the percentage by which a canvas pixel moves toward the
 * dab's colour. The fixture installs its host before a test body runs, because a new brush takes
 * its first LastTick from the host's tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "surface/kwAirBrush.h"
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
  // Runs before the host member is destroyed, so the global host pointer never outlives the object
  // it points to.
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
};

// Returns the pixels row by row, so pixel (x, y) sits at index y * Width + x.
// DrawDabMatchesThePlainBlend indexes the result that way.
std::vector<TColor> PixelsOf(const TBitmap& b) {
  std::vector<TColor> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.Canvas().Pixels(x, y));
  return v;
}

// Tells painted from unpainted by colour alone, so it is of use only while the brush colour is not
// white.
bool Painted(const TBitmap& dab, int x, int y) { return dab.Canvas().Pixels(x, y) != clWhite; }

TBitmap& FillWhite(TBitmap& b) {
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(TRect{0, 0, b.Width(), b.Height()});
  return b;
}

}  // namespace

TEST_F(AirBrushTest, NewAirBrushHasItsDefaultsAndARoundBlackDab) {
  // Must be set before the brush is constructed, or LastTick would not hold 1234.
  host.tick = 1234;
  TkwAirBrush ab;
  EXPECT_EQ(ab.Size(), 40);
  EXPECT_EQ(ab.Color(), clBlack);
  EXPECT_EQ(ab.Intensity(), 10);
  EXPECT_EQ(ab.Shape(), absRound);
  EXPECT_EQ(ab.Interval(), 100);
  EXPECT_EQ(ab.LastTick(), 1234u);

  const TBitmap& dab = ab.Dab();
  ASSERT_EQ(dab.Width(), 40);
  ASSERT_EQ(dab.Height(), 40);
  EXPECT_TRUE(dab.Transparent());
  EXPECT_EQ(dab.TransparentColor(), clWhite);
  // The bounds start outside the bitmap on the opposite sides, so the first black pixel found sets
  // both.
  int painted = 0, minX = 40, maxX = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      TColor c = dab.Canvas().Pixels(x, y);
      ASSERT_TRUE(c == clWhite || c == clBlack) << x << "," << y;
      if (c == clBlack) {
        ++painted;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  // A disc about 40 pixels across: the corners stay white, the centre is painted.
  EXPECT_TRUE(Painted(dab, 20, 20));
  // Besides the corners, (4, 4) is tested because it lies 16 away from the centre on both axes:
  // 256 + 256 = 512 exceeds the squared radius of 400.
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}, {4, 4}}) EXPECT_FALSE(Painted(dab, x, y));
  EXPECT_GE(maxX - minX + 1, 37);
  EXPECT_GT(painted, 1100);
  // A circle of radius 20 has an area of about 1256.6, which gives the upper bound. The lower
  // bounds leave some room for how the edge is rasterised.
  EXPECT_LE(painted, 1257);
}

// Each painted dab pixel moves 10 % toward black: 255 -> 230 (0.9 * 255 is a tie, to even),
// then 230 -> 207 for a second dab; unpainted dab pixels leave the canvas alone. The same on
// the 32-bit picture format and with the dab clipped by the canvas edge.
TEST_F(AirBrushTest, TenPercentBlackOnWhiteGives230AndRepeatsGeometrically) {
  TkwAirBrush ab;
  const TBitmap& dab = ab.Dab();
  struct Case {
    TPixelFormat pf;
    // In the last case the dab's left edge is 3 - 20 = -17 and its top 22 - 20 = 2, so only
    // columns 0..22 and rows 2..24 fall on the 30 x 25 picture.
    int w, h, cx, cy;
  } cases[] = {{pf24bit, 100, 80, 50, 40}, {pf32bit, 100, 80, 50, 40}, {pf24bit, 30, 25, 3, 22}};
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

TEST_F(AirBrushTest, SettersKeepTheirRanges) {
  TkwAirBrush ab;
  const std::vector<TColor> before = PixelsOf(ab.Dab());
  // Sizes 5, 9, 201 and -40 lie outside 10..200. The value 40 is the current size, and setting it
  // must leave the same dab as well.
  for (int refused : {5, 9, 201, -40, 40}) {
    ab.SetSize(refused);
    EXPECT_EQ(ab.Size(), 40) << refused;
    EXPECT_EQ(ab.Dab().Width(), 40) << refused;
    EXPECT_EQ(PixelsOf(ab.Dab()), before) << refused;
  }
  for (int accepted : {10, 200, 57}) {
    ab.SetSize(accepted);
    EXPECT_EQ(ab.Size(), accepted);
    EXPECT_EQ(ab.Dab().Width(), accepted);
    EXPECT_EQ(ab.Dab().Height(), accepted);
    EXPECT_TRUE(ab.Dab().Transparent());
    EXPECT_TRUE(Painted(ab.Dab(), accepted / 2, accepted / 2));
    EXPECT_FALSE(Painted(ab.Dab(), 0, 0));
  }
  // 0 and 101 are the nearest values outside the accepted 1..100.
  for (int refused : {0, 101, -3}) {
    ab.SetIntensity(refused);
    EXPECT_EQ(ab.Intensity(), 10) << refused;
  }
  ab.SetIntensity(1);
  EXPECT_EQ(ab.Intensity(), 1);
  // The interval has no range check, so even a negative value is stored as given.
  ab.SetInterval(-7);
  EXPECT_EQ(ab.Interval(), -7);
}

TEST_F(AirBrushTest, FullIntensityCopiesTheColourExactly) {
  TkwAirBrush ab;
  ab.SetIntensity(100);
  ab.SetColor(RGB(12, 200, 77));
  ab.SetShape(absSquare);
  TBitmap pic(60, 60, pf24bit);
  pic.Canvas().Brush().SetColor(RGB(250, 3, 129));
  pic.Canvas().FillRect(TRect{0, 0, 60, 60});
  ab.DrawDab(pic.Canvas(), 30, 30);
  EXPECT_EQ(pic.Canvas().Pixels(30, 30), RGB(12, 200, 77));
  // The dab starts at 30 - 20 = 10 on both axes, so (10, 10) is its first painted pixel and (9, 9)
  // lies just outside.
  EXPECT_EQ(pic.Canvas().Pixels(10, 10), RGB(12, 200, 77));
  EXPECT_EQ(pic.Canvas().Pixels(9, 9), RGB(250, 3, 129));
}

TEST_F(AirBrushTest, WhiteColourChangesNothing) {
  TkwAirBrush ab;
  ab.SetIntensity(100);
  ab.SetColor(clWhite);
  // White is also the dab's transparent colour, so a white brush leaves no pixel that counts as
  // painted, even at full intensity.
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
      // Dots sit where row and column are both multiples of 3 and strictly inside radius 20.
      // Column 3, row 12 gives 289 + 64 = 353 and is a dot; column 3, row 9 gives 289 + 121 = 410
      // and stays white.
      bool want = i % 3 == 0 && j % 3 == 0 && (j - 20) * (j - 20) + (i - 20) * (i - 20) < 400;
      ASSERT_EQ(dab.Canvas().Pixels(j, i), want ? clRed : clWhite) << j << "," << i;
      dots += want;
    }
  EXPECT_GT(dots, 100);
  EXPECT_TRUE(dab.Transparent());
}

// With a clear pen a rectangle's fill stops one pixel short of the box's right and bottom
// edges, so the dab's painted area is l..r-2 x t..b-2.
TEST_F(AirBrushTest, ShapesFollowTheirTable) {
  TkwAirBrush ab;
  ab.SetSize(40);
  struct RectCase {
    TAirBrushShape shape;
    TRect painted;
  } rects[] = {
      {absSquare, {0, 0, 39, 39}},       // Rectangle(0, 0, 40, 40)
      {absHorizontal, {0, 10, 38, 28}},  // Rectangle(0, 10, 39, 29)
      {absVertical, {10, 0, 28, 38}},    // Rectangle(10, 0, 29, 39)
  };
  for (const RectCase& c : rects) {
    ab.SetShape(c.shape);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        // Right and Bottom are exclusive here, so a Right of 39 makes column 38 the last painted
        // one.
        bool want = x >= c.painted.Left && x < c.painted.Right && y >= c.painted.Top && y < c.painted.Bottom;
        ASSERT_EQ(Painted(ab.Dab(), x, y), want) << c.shape << " " << x << "," << y;
      }
  }
  // The slashes are bands along one diagonal; the other diagonal's far corners stay white.
  ab.SetShape(absLeftSlash);
  // The sampled point runs down the middle of the band, with x going from 5 toward 34 as y grows:
  // y = 2 gives x = 6 and y = 32 gives x = 28. The right slash below mirrors y.
  for (int y = 2; y < 37; y += 5) EXPECT_TRUE(Painted(ab.Dab(), 5 + 29 * y / 39, y)) << y;
  EXPECT_FALSE(Painted(ab.Dab(), 37, 1));
  EXPECT_FALSE(Painted(ab.Dab(), 1, 37));
  ab.SetShape(absRightSlash);
  for (int y = 2; y < 37; y += 5) EXPECT_TRUE(Painted(ab.Dab(), 5 + 29 * (39 - y) / 39, y)) << y;
  EXPECT_FALSE(Painted(ab.Dab(), 1, 1));
  EXPECT_FALSE(Painted(ab.Dab(), 37, 37));
  // Colour and shape changes always rebuild, even to the same value.
  ab.SetColor(clBlue);
  EXPECT_EQ(ab.Dab().Canvas().Pixels(20, 20), clBlue);
}

TEST_F(AirBrushTest, TimeToDrawNeedsMoreThanTheIntervalAcrossTheWrap) {
  // The last start is 64 ticks before the 32-bit wrap, so start + 100 becomes 36. The elapsed time
  // must still come out as 100, which takes an unsigned difference.
  for (uint32_t start : {0u, 5000u, 0xFFFFFFC0u}) {
    SCOPED_TRACE(start);
    host.tick = start;
    TkwAirBrush ab;
    host.tick = start + 100;
    EXPECT_FALSE(ab.TimeToDraw());
    // A refused call leaves LastTick alone, so waiting time adds up over repeated polling; an
    // accepted call moves it to the current tick.
    EXPECT_EQ(ab.LastTick(), start);
    host.tick = start + 101;
    EXPECT_TRUE(ab.TimeToDraw());
    EXPECT_EQ(ab.LastTick(), start + 101);
    host.tick = start + 151;
    EXPECT_FALSE(ab.TimeToDraw());
    // Counted from the accepted draw at start + 101, this is 101 ticks later, while start + 151
    // was only 50.
    host.tick = start + 202;
    EXPECT_TRUE(ab.TimeToDraw());
  }
  host.tick = 10;
  TkwAirBrush ab;
  ab.SetInterval(0);
  // Even an interval of 0 needs one tick to pass, since the elapsed time must be greater than the
  // interval.
  EXPECT_FALSE(ab.TimeToDraw());
  host.tick = 11;
  EXPECT_TRUE(ab.TimeToDraw());
}

// DrawDab against the blend written out plainly, on random pictures, colours, intensities,
// shapes and positions (edges included).
TEST_F(AirBrushTest, DrawDabMatchesThePlainBlend) {
  // A fixed seed repeats the same 40 trials on each run, so a reported trial number can be
  // reproduced.
  SetRandSeed(11);
  const TAirBrushShape shapes[] = {absRound,      absSquare,   absLeftSlash, absRightSlash,
                                   absHorizontal, absVertical, absSpray};
  for (int trial = 0; trial < 40; ++trial) {
    TkwAirBrush ab;
    // Gives 10..69, inside the accepted range, so no trial silently falls back to the default
    // size.
    ab.SetSize(10 + Random(60));
    ab.SetShape(shapes[Random(7)]);
    ab.SetColor(RGB(Random(256), Random(256), Random(256)));
    ab.SetIntensity(1 + Random(100));
    TBitmap pic(80, 70, trial % 2 ? pf32bit : pf24bit);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 80; ++x)
        pic.Canvas().SetPixels(x, y, Random(4) ? RGB(Random(256), Random(256), Random(256)) : clWhite);
    const std::vector<TColor> before = PixelsOf(pic);
    // Centres run from -10 to 89 across and -10 to 79 down, so some dabs hang over each edge of
    // the 80 x 70 picture.
    const int cx = Random(100) - 10, cy = Random(90) - 10;
    ab.DrawDab(pic.Canvas(), cx, cy);

    const long double a = ab.Intensity() / 100.0L;
    const int s = ab.Size(), left = cx - s / 2, top = cy - s / 2;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 80; ++x) {
        TColor want = before[y * 80 + x];
        int dx = x - left, dy = y - top;
        if (dx >= 0 && dy >= 0 && dx < s && dy < s && Painted(ab.Dab(), dx, dy)) {
          TColor d = ab.Dab().Canvas().Pixels(dx, dy);
          // With the default rounding mode nearbyintl sends ties to the even number, so 254.5
          // becomes 254.
          auto mix = [&](int b, int dv) { return static_cast<int>(std::nearbyintl((1 - a) * b + a * dv)); };
          TColor m = RGB(mix(GetRValue(want), GetRValue(d)), mix(GetGValue(want), GetGValue(d)),
                         mix(GetBValue(want), GetBValue(d)));
          // A blend that comes out white counts as transparent and is not drawn. White under (255,
          // 255, 250) at 1 percent is such a case: blue becomes 254.95, which rounds to 255.
          if (m != clWhite) want = m;
        }
        ASSERT_EQ(pic.Canvas().Pixels(x, y), want) << "trial " << trial << " at " << x << "," << y;
      }
  }
}
