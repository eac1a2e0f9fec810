// Plasma's displacement table and the two texturizers' tiling.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/zelPaintFX.h"
#include "fx_test_util.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

// A picture where every pixel differs, with chosen blue bytes for the map.
std::unique_ptr<TBitmap> Numbered(int w, int h) {
  auto bmp = std::make_unique<TBitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(*bmp, x, y, Px{(x * 7 + y * 3) & 255, x * 10 & 255, y * 10 & 255});
  return bmp;
}

std::unique_ptr<TBitmap> Copy(const TBitmap& b) {
  auto c = std::make_unique<TBitmap>();
  c->Assign(b);
  return c;
}

TEST(Plasma, BlueZeroTakesThePixelScaleRowsBelow) {
  auto src = Numbered(12, 20);
  auto map = Filled(12, 20, Px{200, 0, 0});
  Put(*map, 3, 4, Px{0, 9, 9});
  auto dst = Filled(12, 20, Px{1, 2, 3});
  FX::Plasma(*src, *map, *dst, 7, 25);
  EXPECT_EQ(At(*dst, 3, 4), At(*src, 3, 11));
  // Every other pixel follows the table entry of blue 200.
  const extended a = 200.0L / 25;
  const int dx = static_cast<int>(Round(-7 * std::sin(a))), dy = static_cast<int>(Round(7 * std::cos(a)));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 12; ++x) {
      if (x == 3 && y == 4) continue;
      const int sx = x + dx, sy = y + dy;
      const Px want = sx >= 0 && sy >= 0 && sx < 12 && sy < 20 ? At(*src, sx, sy) : Px{1, 2, 3};
      ASSERT_EQ(At(*dst, x, y), want) << x << "," << y;
    }
}

TEST(Plasma, SmallScaleAndTurbulenceAreRaised) {
  auto src = Noise(16, 16, 3);
  auto a = Filled(16, 16, Px{0, 0, 0}), b = Filled(16, 16, Px{0, 0, 0});
  FX::Plasma(*src, *Copy(*src), *a, 1, 2);
  FX::Plasma(*src, *Copy(*src), *b, 5, 10);
  EXPECT_EQ(Bytes(*a), Bytes(*b));
}

TEST(Plasma, HugeOrUndefinedAmountsKeepTheDestination) {
  auto src = Noise(6, 5, 4);
  for (extended s : {1e30L, static_cast<extended>(NAN)}) {
    auto dst = Filled(6, 5, Px{9, 8, 7});
    FX::Plasma(*src, *Copy(*src), *dst, s, 10);
    EXPECT_EQ(Bytes(*dst), Bytes(*Filled(6, 5, Px{9, 8, 7})));
  }
}

// The tile source of a 10-pixel side stretched into 3: indices floor((2d + 1) 10 / 6).
constexpr int kIdx3[3] = {1, 5, 8};

TEST(Texturize, TileThreeOnTenBySixteenTiles) {
  auto src = Numbered(10, 10);
  auto bmp = Copy(*src);
  FX::TexturizeTile(*bmp, 3);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(*bmp, x, y), At(*src, kIdx3[x % 3], kIdx3[y % 3])) << x << "," << y;
}

TEST(Texturize, OverlapThreeStepsByTwo) {
  auto src = Numbered(10, 10);
  auto bmp = Copy(*src);
  FX::TexturizeOverlap(*bmp, 3);
  // Each later tile covers all of its predecessor but the first two columns and rows.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(At(*bmp, x, y), At(*src, kIdx3[x % 2], kIdx3[y % 2])) << x << "," << y;
}

TEST(Texturize, TileSizeIsLimitedByHalfThePicture) {
  // 9 x 14 with Amount 100: c = 4 (9 div 2); columns from floor((2d + 1) 9 / 8), rows from 14.
  auto src = Numbered(9, 14);
  auto bmp = Copy(*src);
  FX::TexturizeTile(*bmp, 100);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 9; ++x) {
      const int d = x % 4, e = y % 4;
      ASSERT_EQ(At(*bmp, x, y), At(*src, (2 * d + 1) * 9 / 8, (2 * e + 1) * 14 / 8)) << x << "," << y;
    }
}

TEST(Texturize, NoTileLeavesThePictureUnchanged) {
  struct Case {
    int w, h, amount;
  };
  for (Case c : {Case{1, 10, 3}, Case{10, 1, 3}, Case{0, 0, 3}, Case{10, 10, 0}, Case{10, 10, -5}}) {
    auto src = Noise(c.w, c.h, 5);
    auto a = Copy(*src), b = Copy(*src);
    FX::TexturizeTile(*a, c.amount);
    FX::TexturizeOverlap(*b, c.amount);
    EXPECT_EQ(Bytes(*a), Bytes(*src)) << c.w << "x" << c.h << " " << c.amount;
    EXPECT_EQ(Bytes(*b), Bytes(*src)) << c.w << "x" << c.h << " " << c.amount;
  }
}

}  // namespace
}  // namespace vorbel
