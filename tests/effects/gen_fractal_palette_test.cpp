// Fractal and its palette: the effects window's default region, the escape rule, the palette
// index rule for other counts, and the vector loop against a plain one-pixel loop.
#include <gtest/gtest.h>

#include <cstdint>

#include "effects/zelPaintFX.h"
#include "fx_test_util.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

Px PalettePx(int i) {
  const TColor c = ColorToRGB(FX::PaletteColor(i));
  return Px{static_cast<int>(GetBValue(c)), static_cast<int>(GetGValue(c)), static_cast<int>(GetRValue(c))};
}

// The plain rule, one pixel at a time.
Px Reference(int x, int y, int w, int h, int count, extended X1, extended Y1, extended X2, extended Y2, bool mandel) {
  if (count < 16) count = 16;
  const double dx = static_cast<double>((X2 - X1) / w), dy = static_cast<double>((Y2 - Y1) / h);
  double zre = static_cast<double>(x * static_cast<extended>(dx) + X1);
  double zim = static_cast<double>(y * static_cast<extended>(dy) + Y1);
  double cre = 0, cim = 1;
  if (mandel) {
    cre = zre;
    cim = zim;
    zre = zim = 0;
  }
  int64_t k = 0;
  double zr2 = 0, zi2 = 0;
  while (k <= count && zr2 + zi2 < 4) {
    zr2 = zre * zre;
    zi2 = zim * zim;
    zim = 2 * zre * zim + cim;
    zre = zr2 - zi2 + cre;
    ++k;
  }
  --k;
  if (k == count) return PalettePx(0);
  return PalettePx(static_cast<int>(Round(static_cast<extended>(k) / (static_cast<extended>(count) / 16))));
}

TEST(PaletteColor, SixteenColoursThenWhite) {
  const TColor expected[16] = {0x000000, 0x800000, 0x008000, 0xFFFF00, 0x0000FF, 0x800080, 0x000080, 0xC0C0C0,
                               0x808080, 0xFF0000, 0x00FF00, 0x008080, 0xFF00FF, 0x808000, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ColorToRGB(FX::PaletteColor(i)), expected[i]) << i;
  EXPECT_EQ(FX::PaletteColor(20), clWhite);
  EXPECT_EQ(FX::PaletteColor(-1), clWhite);
}

// The window's defaults: EBar 0, extrabar 1.
constexpr extended kX1 = 0 * 0.028L - 2.25L, kY1 = 1 * 0.009L - 1.5L;

TEST(Fractal, MandelbrotDefaultsOriginBlackLeftEdgeNavy) {
  TBitmap bmp(300, 299, pf32bit);
  FX::Fractal(bmp, 16, kX1, kY1, 0.75L, 1.5L, true);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  // dx = 0.01: column 225 is re 0; row 149 is im 0.0005.
  EXPECT_EQ(At(bmp, 225, 149), PalettePx(0));
  // |c| >= 2.25 at the left edge: the test sees z = 0 before the first step and c after it,
  // so the loop ends after two steps, giving index 1.
  for (int y = 0; y < bmp.Height(); ++y) ASSERT_EQ(At(bmp, 0, y), PalettePx(1)) << y;
}

TEST(Fractal, MatchesThePlainLoop) {
  struct Case {
    int w, h, count;
    extended x1, y1, x2, y2;
    bool mandel;
  };
  const Case cases[] = {
      {37, 23, 16, kX1, kY1, 0.75L, 1.5L, true},
      {37, 23, 16, kX1, kY1, 0.75L, 1.5L, false},
      {19, 17, 3, 50 * 0.028L - 2.25L, 300 * 0.009L - 1.5L, 0.75L, 1.5L, false},  // Count raised to 16
      {21, 13, 40, -2.0L, -1.2L, 0.6L, 1.2L, true},                               // index Round(k / 2.5)
      {21, 13, 100, -1.6L, -1.0L, 1.6L, 1.0L, false},                             // late escapes reach index 16: white
      {5, 3, 16, -1.0L, -1.0L, 1.0L, 1.0L, false},                                // narrower than one vector of lanes
  };
  for (const Case& c : cases) {
    TBitmap bmp(c.w, c.h);
    FX::Fractal(bmp, c.count, c.x1, c.y1, c.x2, c.y2, c.mandel);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(At(bmp, x, y), Reference(x, y, c.w, c.h, c.count, c.x1, c.y1, c.x2, c.y2, c.mandel))
            << "count " << c.count << " mandel " << c.mandel << " at " << x << "," << y;
  }
}

TEST(Fractal, JuliaConstantIsIWhateverTheWindow) {
  // z = 0 and z = i lie on the bounded orbit 0, i, -1 + i, -i, -1 + i, ... of c = i: black for
  // any window that has them as pixels, where the Mandelbrot set of the same window differs.
  for (int ebar : {0, 50, 100}) {
    const extended x1 = ebar * 0.028L - 2.25L;
    const int w = 8;
    // A window whose column 4 is re 0 and whose rows 0 and 1 are im 0 and 1.
    const extended x2 = x1 + 2 * (0 - x1);
    TBitmap bmp(w, 2);
    FX::Fractal(bmp, 16, x1, 0.0L, x2, 2.0L, false);
    EXPECT_EQ(At(bmp, 4, 0), PalettePx(0)) << ebar;
    EXPECT_EQ(At(bmp, 4, 1), PalettePx(0)) << ebar;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < 2; ++y)
        ASSERT_EQ(At(bmp, x, y), Reference(x, y, w, 2, 16, x1, 0.0L, x2, 2.0L, false)) << ebar;
  }
}

TEST(Fractal, EmptyBitmapIsLeftAlone) {
  TBitmap bmp(0, 5, pf32bit);
  FX::Fractal(bmp, 16, kX1, kY1, 0.75L, 1.5L, true);
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
}

}  // namespace
}  // namespace vorbel
