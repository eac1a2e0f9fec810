// Neighbourhood operations: exact values on tiny bitmaps, the in-place reading order, and the
// optimised passes compared with plain pixel-by-pixel versions on random pictures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "effects/zelPaintFX.h"
#include "platform/parallel.h"
#include "fx_test_util.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

// ---- Plain versions, one pixel and one channel at a time, straight from the rules ----

uint8_t& Ch(TBitmap& b, int x, int y, int c) { return b.ScanLine(y)[x * 3 + c]; }

void SplitBlurPlain(TBitmap& b, int a) {
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int up = y - a < 0 ? y : y - a, lo = y + a < h ? y + a : std::min(h - y, h - 1);
      const int le = x - a < 0 ? x : x - a, ri = x + a < w ? x + a : std::min(w - x, w - 1);
      for (int c = 0; c < 3; ++c)
        Ch(b, x, y, c) =
            static_cast<uint8_t>((Ch(b, le, up, c) + Ch(b, le, lo, c) + Ch(b, ri, up, c) + Ch(b, ri, lo, c)) / 4);
    }
}

void AntiAliasRectPlain(TBitmap& b, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, b.Width() - 2);
  y2 = std::min(y2, b.Height() - 2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      for (int c = 0; c < 3; ++c)
        Ch(b, x, y, c) = static_cast<uint8_t>(
            (Ch(b, x, y - 1, c) + Ch(b, x, y + 1, c) + Ch(b, x - 1, y, c) + Ch(b, x + 1, y, c)) / 4);
}

void TrianglesPlain(TBitmap& b, int amount) {
  int A = std::max(amount, 5);
  A = A / 2 * 2 + 1;
  const int h = A / 2;
  for (int y = 0; y < b.Height(); ++y) {
    int t = y % (A - 1);
    if (t > h) t = 2 * h - t;
    if (t == 0) t = A;
    const int s = std::abs(h - y % A) + h;
    Px first = At(b, 0, y);
    for (int x = 0; x < b.Width(); ++x) {
      if (x % t == 0 || x % s == 1) first = At(b, x, y);
      Put(b, x, y, first);
    }
  }
}

void EmbossPlain(TBitmap& b) {
  for (int y = 0; y <= b.Height() - 2; ++y)
    for (int x = 0; x <= b.Width() - 4; ++x)
      for (int c = 0; c < 3; ++c)
        Ch(b, x, y, c) = static_cast<uint8_t>((Ch(b, x, y, c) + 255 - Ch(b, x + 3, y + 1, c)) / 2);
}

uint8_t Band(int far, int near, int depth, int step) {
  const long double v = (static_cast<long double>(far - near) / depth) * step + near;
  return static_cast<uint8_t>(std::nearbyint(static_cast<double>(v)));
}

void MakeSeamlessPlain(TBitmap& b, int depth) {
  const int w = b.Width(), h = b.Height(), hb = h / depth, wb = w / depth;
  for (int x = 0; x < w; ++x) Put(b, x, 0, At(b, x, h - 1));
  for (int r = 1; r <= hb - 1; ++r)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) Ch(b, x, r, c) = Band(Ch(b, x, hb, c), Ch(b, x, 0, c), hb, r);
  for (int y = 0; y < h; ++y) {
    Put(b, w - 1, y, At(b, 0, y));
    for (int c = 1; c <= wb - 1; ++c)
      for (int k = 0; k < 3; ++k) Ch(b, w - 1 - c, y, k) = Band(Ch(b, w - wb, y, k), Ch(b, w - 1, y, k), wb, c);
  }
}

// Shadows compared on a copy of the unchanged picture.
void ShadowPlain(TBitmap& b, int dx, int dy) {
  TBitmap old;
  old.Assign(b);
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const Px n = At(old, nx, ny);
      if (n.b < At(old, x, y).b) Put(b, x, y, Px{(n.b + 1) & 255, (n.g + 1) & 255, (n.r + 1) & 255});
    }
}

struct Size {
  int w, h;
};
const Size kSizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 3}, {3, 3}, {5, 4}, {9, 9}, {16, 5}, {33, 12}};

// ---- SplitBlur, GaussianBlur ----

TEST(SplitBlur, ZeroAmountChangesNothing) {
  auto bmp = Noise(8, 6, 1);
  const auto before = Bytes(*bmp);
  FX::SplitBlur(*bmp, 0);
  EXPECT_EQ(Bytes(*bmp), before);
}

TEST(SplitBlur, OneRowReadsValuesAlreadyChanged) {
  // Row 0 with amount 1: upper row 0, lower row H - 0 = 1 (kept at the last row).
  // x0: (2*10 + 2*20) div 4 = 15; x1 mixes the new x0: (2*15 + 2*40) div 4 = 27;
  // x2's right column is W - 2 = 1, already new: 27.
  auto bmp = FromPixels(3, 1, {Grey(10), Grey(20), Grey(40)});
  FX::SplitBlur(*bmp, 1);
  EXPECT_EQ(At(*bmp, 0, 0), Grey(15));
  EXPECT_EQ(At(*bmp, 1, 0), Grey(27));
  EXPECT_EQ(At(*bmp, 2, 0), Grey(27));
}

TEST(SplitBlur, MatchesPlainVersionOnRandomPictures) {
  uint32_t seed = 10;
  for (Size s : kSizes)
    for (int a : {1, 2, 3, 4, 7, 12, 40, INT_MAX}) {
      auto fast = Noise(s.w, s.h, ++seed);
      auto plain = Noise(s.w, s.h, seed);
      FX::SplitBlur(*fast, a);
      SplitBlurPlain(*plain, std::min(a, 1000));
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << s.w << "x" << s.h << " amount " << a;
      // A negative amount names the same four pixels: it gives the positive amount's result.
      auto neg = Noise(s.w, s.h, seed);
      FX::SplitBlur(*neg, a == INT_MAX ? INT_MIN : -a);
      ASSERT_EQ(Bytes(*neg), Bytes(*plain)) << s.w << "x" << s.h << " amount " << -a;
    }
}

// SplitBlur on `threads` threads against the plain version on a noise picture.
void ExpectBlurOnThreads(int w, int h, int a, int threads, uint32_t seed) {
  SetThreadCount(threads);
  auto fast = Noise(w, h, seed);
  auto plain = Noise(w, h, seed);
  FX::SplitBlur(*fast, a);
  SplitBlurPlain(*plain, a);
  SetThreadCount(0);
  ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << w << "x" << h << " amount " << a << " threads " << threads;
}

// In bands on the pool (chains of rows cut into column tiles) the blur keeps the bytes of the
// row-by-row order: wide, tall, narrow and barely-wide-enough pictures, amounts that leave one
// tile or many, more threads than rows.
TEST(SplitBlur, BandsOnThePoolMatchThePlainVersion) {
  uint32_t seed = 40;
  for (auto [w, h] : {std::pair{300, 41}, {41, 300}, {613, 97}, {13, 200}, {11, 11}, {64, 9}})
    for (int a : {1, 2, 3, 4, 9, 20})
      for (int threads : {2, 4, 16}) ASSERT_NO_FATAL_FAILURE(ExpectBlurOnThreads(w, h, a, threads, ++seed));
}

// The edges of the tiling on the pool: pictures one row or column thick, just too narrow or too
// short for tiles (3a columns, 2a rows), just wide enough for one tile (3a + 1) or two (11a + 2),
// chains with no middle step (3a rows), a > h / 2; on one thread, a few, and more than tiles.
TEST(SplitBlur, TileEdgesOnThePoolMatchThePlainVersion) {
  uint32_t seed = 90;
  for (int a : {1, 2, 3, 5})
    for (int w : {1, 2, 3 * a, 3 * a + 1, 5 * a + 1, 11 * a + 1, 11 * a + 2, 70})
      for (int h : {1, a + 1, 2 * a, 2 * a + 1, 3 * a, 3 * a + 1, 4 * a + 2, 37})
        for (int threads : {1, 4, 16}) ASSERT_NO_FATAL_FAILURE(ExpectBlurOnThreads(w, h, a, threads, ++seed));
}

TEST(GaussianBlur, RepeatsSplitBlurThree) {
  for (int amount : {0, 2}) {
    auto g = Noise(20, 11, 4);
    auto s = Noise(20, 11, 4);
    FX::GaussianBlur(*g, amount);
    for (int i = 0; i <= amount; ++i) FX::SplitBlur(*s, 3);
    EXPECT_EQ(Bytes(*g), Bytes(*s)) << amount;
  }
  auto neg = Noise(6, 6, 5);
  const auto before = Bytes(*neg);
  FX::GaussianBlur(*neg, -3);
  EXPECT_EQ(Bytes(*neg), before);
}

// ---- AntiAlias ----

TEST(AntiAlias, ThreeByThreeChangesOnlyTheCentre) {
  auto bmp = FromPixels(3, 3,
                        {{1, 2, 3},
                         {10, 20, 30},
                         {4, 5, 6},
                         {11, 21, 31},
                         {200, 200, 200},
                         {13, 23, 33},
                         {7, 8, 9},
                         {15, 25, 35},
                         {0, 0, 0}});
  auto before = Bytes(*bmp);
  FX::AntiAlias(*bmp);
  // (10 + 15 + 11 + 13) div 4 = 12, (20 + 25 + 21 + 23) div 4 = 22, (30 + 35 + 31 + 33) div 4 = 32.
  EXPECT_EQ(At(*bmp, 1, 1), (Px{12, 22, 32}));
  auto after = Bytes(*bmp);
  for (size_t i = 0; i < after.size(); ++i)
    if (i < 12 || i >= 15) {
      ASSERT_EQ(after[i], before[i]) << i;
    }
}

TEST(AntiAlias, RectMatchesPlainVersion) {
  const struct {
    int x1, y1, x2, y2;
  } rects[] = {{0, 0, 100, 100}, {5, 4, 2, 1}, {2, 2, 2, 2}, {-5, 3, 6, -1}, {3, 0, 3, 50}};
  uint32_t seed = 50;
  for (Size s : kSizes)
    for (auto r : rects) {
      auto fast = Noise(s.w, s.h, ++seed);
      auto plain = Noise(s.w, s.h, seed);
      FX::AntiAliasRect(*fast, r.x1, r.y1, r.x2, r.y2);
      AntiAliasRectPlain(*plain, r.x1, r.y1, r.x2, r.y2);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << s.w << "x" << s.h << " rect " << r.x1 << "," << r.y1;
    }
}

// ---- Mosaic, Triangles ----

TEST(Mosaic, BlocksTakeTheirTopLeftPixel) {
  std::vector<Px> px;
  for (int i = 0; i < 9; ++i) px.push_back(Grey(10 * (i + 1)));
  auto bmp = FromPixels(3, 3, px);
  FX::Mosaic(*bmp, 2);
  const int want[9] = {10, 10, 30, 10, 10, 30, 70, 70, 90};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(At(*bmp, i % 3, i / 3), Grey(want[i])) << i;

  for (int size : {1, 0, -7}) {
    auto same = FromPixels(3, 3, px);
    FX::Mosaic(*same, size);
    EXPECT_EQ(Bytes(*same), Bytes(*FromPixels(3, 3, px))) << size;
  }
  // A block larger than the picture: one block.
  auto big = Noise(7, 5, 3);
  const Px first = At(*big, 0, 0);
  FX::Mosaic(*big, INT_MAX);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) ASSERT_EQ(At(*big, x, y), first);
}

TEST(Triangles, RunsFollowTheTwoWaves) {
  // Amount 5, row 0: t = 5, s = 4; runs start where x mod 5 = 0 or x mod 4 = 1.
  std::vector<Px> px;
  for (int i = 0; i < 12; ++i) px.push_back(Grey(i));
  auto bmp = FromPixels(12, 1, px);
  FX::Triangles(*bmp, 3);
  const int want[12] = {0, 1, 1, 1, 1, 5, 5, 5, 5, 9, 10, 10};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(At(*bmp, x, 0), Grey(want[x])) << x;

  uint32_t seed = 70;
  for (Size s : kSizes)
    for (int amount : {-3, 5, 6, 8, 19, 127, 100000}) {
      auto fast = Noise(s.w, s.h, ++seed);
      auto plain = Noise(s.w, s.h, seed);
      FX::Triangles(*fast, amount);
      TrianglesPlain(*plain, amount);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << s.w << "x" << s.h << " amount " << amount;
    }
}

// ---- Emboss ----

TEST(Emboss, UniformGreyAndPlainVersion) {
  auto bmp = Filled(6, 4, Grey(128));
  FX::Emboss(*bmp);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*bmp, x, y), Grey(y == 3 || x >= 3 ? 128 : 127)) << x << "," << y;
  uint32_t seed = 90;
  for (Size s : kSizes) {
    auto fast = Noise(s.w, s.h, ++seed);
    auto plain = Noise(s.w, s.h, seed);
    FX::Emboss(*fast);
    EmbossPlain(*plain);
    ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << s.w << "x" << s.h;
  }
}

// ---- MakeSeamless ----

TEST(MakeSeamless, FirstRowIsTheOldLastAndRowsEndWithTheirFirstPixel) {
  auto bmp = Noise(17, 13, 8);
  auto orig = Noise(17, 13, 8);
  FX::MakeSeamless(*bmp, 3);
  // Row 0 is the old last row except where the column band rewrote it.
  for (int x = 0; x < 17 - 5; ++x) EXPECT_EQ(At(*bmp, x, 0), At(*orig, x, 12)) << x;
  for (int y = 0; y < 13; ++y) EXPECT_EQ(At(*bmp, 16, y), At(*bmp, 0, y)) << y;
  uint32_t seed = 110;
  for (Size s : kSizes)
    for (int depth : {1, 2, 3, 5, 8}) {
      auto fast = Noise(s.w, s.h, ++seed);
      auto plain = Noise(s.w, s.h, seed);
      FX::MakeSeamless(*fast, depth);
      if (s.h / depth >= s.h) continue;  // depth 1 reads the missing row below: not plain
      MakeSeamlessPlain(*plain, depth);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << s.w << "x" << s.h << " depth " << depth;
    }
}

TEST(MakeSeamless, BandsRoundThroughDoublePrecision) {
  // (0 - 15) / 14 * 7 + 15 is just below 7.5 in long double (rounds to 7) and exactly 7.5 in
  // double, which rounds to the even 8.
  auto rows = Filled(1, 42, Grey(200));
  Put(*rows, 0, 41, Grey(15));
  Put(*rows, 0, 14, Grey(0));
  FX::MakeSeamless(*rows, 3);
  EXPECT_EQ(At(*rows, 0, 7), Grey(8));
  auto cols = Filled(42, 1, Grey(200));
  Put(*cols, 0, 0, Grey(15));
  Put(*cols, 42 - 14, 0, Grey(0));
  FX::MakeSeamless(*cols, 3);
  EXPECT_EQ(At(*cols, 41 - 7, 0), Grey(8));
}

TEST(MakeSeamless, DepthsBeyondThePicture) {
  // No bands: only row 0 and the last column are copied.
  for (int depth : {20, 1000, INT_MAX, 0, -3}) {
    auto bmp = Noise(6, 5, 9);
    auto orig = Noise(6, 5, 9);
    FX::MakeSeamless(*bmp, depth);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const Px want = At(*orig, x == 5 ? 0 : x, y == 0 ? 4 : y);
        ASSERT_EQ(At(*bmp, x, y), want) << depth << " at " << x << "," << y;
      }
  }
  // Depth 1: the band's far row lies below the picture; the last row stands in.
  auto one = Noise(4, 6, 2);
  FX::MakeSeamless(*one, 1);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(At(*one, 3, y), At(*one, 0, y));
}

// ---- Shadows ----

struct ShadowCase {
  const char* name;
  void (*op)(TBitmap&);
  int dx, dy;
};
const ShadowCase kShadows[] = {
    {"UpLeft", FX::ShadowUpLeft, 4, 4},
    {"UpRight", FX::ShadowUpRight, -4, 4},
    {"DownLeft", FX::ShadowDownLeft, 4, -4},
    {"DownRight", FX::ShadowDownRight, -4, -4},
};

TEST(Shadows, BlackPixelOnWhite) {
  for (const auto& sc : kShadows) {
    auto bmp = Filled(21, 21, Grey(255));
    Put(*bmp, 10, 10, Grey(0));
    sc.op(*bmp);
    // The shadow lands 4 pixels toward the corner; the shadow pixel itself casts nothing
    // further, because comparisons see the picture as it was.
    const int sx = 10 - sc.dx, sy = 10 - sc.dy;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) {
        const Px want = x == sx && y == sy ? Grey(1) : x == 10 && y == 10 ? Grey(0) : Grey(255);
        ASSERT_EQ(At(*bmp, x, y), want) << sc.name << " at " << x << "," << y;
      }
    auto flat = Filled(9, 9, Px{40, 50, 60});
    sc.op(*flat);
    EXPECT_EQ(Bytes(*flat), Bytes(*Filled(9, 9, Px{40, 50, 60}))) << sc.name;
  }
}

TEST(Shadows, ChannelsWrapAndPlainVersion) {
  auto bmp = Filled(10, 10, Grey(255));
  Put(*bmp, 9, 9, Px{10, 255, 254});
  FX::ShadowUpLeft(*bmp);
  EXPECT_EQ(At(*bmp, 5, 5), (Px{11, 0, 255}));
  uint32_t seed = 130;
  for (const auto& sc : kShadows)
    for (Size s : kSizes) {
      auto fast = Noise(s.w, s.h, ++seed);
      auto plain = Noise(s.w, s.h, seed);
      sc.op(*fast);
      ShadowPlain(*plain, sc.dx, sc.dy);
      ASSERT_EQ(Bytes(*fast), Bytes(*plain)) << sc.name << " " << s.w << "x" << s.h;
    }
}

// ---- Trace ----

TEST(Trace, OneColourAndTwoHalves) {
  auto flat = Filled(6, 4, Px{0, 128, 255});
  FX::Trace(*flat);
  EXPECT_EQ(Bytes(*flat), Bytes(*Filled(6, 4, Px{0, 128, 255})));

  const Px red{0, 0, 255}, blue{255, 0, 0};
  auto halves = Filled(8, 5, red);
  for (int y = 0; y < 5; ++y)
    for (int x = 4; x < 8; ++x) Put(*halves, x, y, blue);
  FX::Trace(*halves);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) {
      const Px want = x == 3 && y <= 3 ? Grey(0) : x < 4 ? red : blue;
      ASSERT_EQ(At(*halves, x, y), want) << x << "," << y;
    }
}

TEST(Trace, LineStaysOnTheSideWithoutTheFirstNeighbourValue) {
  // The first border makes C = blue; later a blue pixel with a red neighbour paints the neighbour.
  const Px A{0, 0, 255}, B{255, 0, 0};
  auto bmp = FromPixels(5, 3, {A, A, B, B, B, A, A, B, B, B, A, A, A, B, B});
  FX::Trace(*bmp);
  const Px K = Grey(0);
  const std::vector<Px> want = {A, K, B, B, B, A, K, B, B, B, A, A, K, B, B};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(At(*bmp, i % 5, i / 5), want[i]) << i;
}

TEST(Trace, RegionsAreThoseOfThe8BitConversion) {
  // Two close colours that map to the same palette entry form one region.
  auto bmp = Filled(6, 3, Px{0, 0, 250});
  for (int y = 0; y < 3; ++y)
    for (int x = 3; x < 6; ++x) Put(*bmp, x, y, Px{0, 0, 254});
  auto before = Bytes(*bmp);
  FX::Trace(*bmp);
  EXPECT_EQ(Bytes(*bmp), before);
}

// The scan as the rule reads: one pass, the colour fixed at the first difference.
void TracePlain(TBitmap& b) {
  TBitmap m;
  m.Assign(b);
  m.SetPixelFormat(pf8bit);
  bool seen = false;
  uint8_t c = 0;
  for (int y = 0; y + 1 < b.Height(); ++y)
    for (int x = 0; x + 2 < b.Width(); ++x) {
      const uint8_t v = m.ScanLine(y)[x];
      const int nx[2] = {x + 1, x}, ny[2] = {y, y + 1};
      for (int k = 0; k < 2; ++k) {
        const uint8_t n = m.ScanLine(ny[k])[nx[k]];
        if (n == v) continue;
        int tx = x, ty = y;
        if (!seen) {
          seen = true;
          c = n;
        } else if (v == c) {
          tx = nx[k];
          ty = ny[k];
        }
        Put(b, tx, ty, Grey(0));
      }
    }
}

// Pictures of few colours (large regions, the first difference late in the scan) and noisy
// ones, at several thread counts.
TEST(Trace, MatchesThePlainScanInBandsOnRandomPictures) {
  std::mt19937 gen(5);
  for (int trial = 0; trial < 24; ++trial) {
    const int w = 1 + static_cast<int>(gen() % 90), h = 1 + static_cast<int>(gen() % 70);
    const int colours = 1 + trial % 4;
    TBitmap pic(w, h, pf24bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int k = trial % 3 == 0 ? (y * 7 / std::max(1, h) + x / 40) % colours : static_cast<int>(gen() % colours);
        Put(pic, x, y, Px{k * 80, 255 - k * 60, k * 30});
      }
    TBitmap plain;
    plain.Assign(pic);
    TracePlain(plain);
    for (int threads : {1, 3, 16}) {
      SetThreadCount(threads);
      TBitmap fast;
      fast.Assign(pic);
      FX::Trace(fast);
      SetThreadCount(0);
      ASSERT_EQ(Bytes(fast), Bytes(plain)) << w << "x" << h << " trial " << trial << " threads " << threads;
    }
  }
}

// ---- Degenerate sizes: no crash, no access outside a row, small pictures unchanged ----

TEST(NeighbourOperations, DegenerateSizes) {
  // Pictures narrower than minW or lower than minH are left unchanged.
  const struct {
    const char* name;
    std::function<void(TBitmap&)> op;
    int minW, minH;
  } ops[] = {
      {"SplitBlur", [](TBitmap& b) { FX::SplitBlur(b, 5); }, 0, 0},
      {"GaussianBlur", [](TBitmap& b) { FX::GaussianBlur(b, 1); }, 0, 0},
      {"AntiAlias", [](TBitmap& b) { FX::AntiAlias(b); }, 3, 3},
      {"AntiAliasRect", [](TBitmap& b) { FX::AntiAliasRect(b, 9, 9, -9, -9); }, 3, 3},
      {"Smooth", [](TBitmap& b) { FX::Smooth(b, 5); }, INT_MAX, INT_MAX},
      {"Mosaic", [](TBitmap& b) { FX::Mosaic(b, 3); }, 0, 0},
      {"Triangles", [](TBitmap& b) { FX::Triangles(b, 1000); }, 0, 0},
      {"Emboss", [](TBitmap& b) { FX::Emboss(b); }, 4, 2},
      {"MakeSeamless", [](TBitmap& b) { FX::MakeSeamless(b, 1); }, 0, 0},
      {"ShadowUpLeft", [](TBitmap& b) { FX::ShadowUpLeft(b); }, 5, 5},
      {"ShadowDownRight", [](TBitmap& b) { FX::ShadowDownRight(b); }, 5, 5},
      {"Trace", [](TBitmap& b) { FX::Trace(b); }, 3, 2},
  };
  const Size sizes[] = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 6}, {6, 1}, {2, 2}, {4, 4}, {3, 9}, {9, 3}};
  for (const auto& o : ops)
    for (Size s : sizes) {
      auto bmp = Noise(s.w, s.h, 17);
      o.op(*bmp);
      ASSERT_EQ(bmp->Width(), s.w);
      ASSERT_EQ(bmp->Height(), s.h);
      if (s.w < o.minW || s.h < o.minH) {
        EXPECT_EQ(Bytes(*bmp), Bytes(*Noise(s.w, s.h, 17))) << o.name << " " << s.w << "x" << s.h;
      }
    }
}

TEST(NeighbourOperations, OtherFormatsAreConvertedFirst) {
  TBitmap bmp(6, 6, pf32bit);
  bmp.SetPixel(5, 5, clBlack);
  FX::ShadowUpLeft(bmp);
  ASSERT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(At(bmp, 1, 1), Grey(1));
  TBitmap pal(5, 5, pf8bit);
  FX::Emboss(pal);
  EXPECT_EQ(pal.PixelFormat(), pf24bit);
}

}  // namespace
}  // namespace vorbel
