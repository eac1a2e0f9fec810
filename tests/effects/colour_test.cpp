// Colour operations: exact values on tiny bitmaps, and the table-driven passes proven equal to
// the plain per-channel formulas for every value they can see.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/fx_colour.h"
#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"
#include "fx_test_util.h"
#include "platform/random.h"

namespace vorbel {
namespace {

using namespace fxtest;
using FX = TzelPaintFX;

// Amounts the window, the brushes (negative) and scripts (extreme) can pass.
const int kAmounts[] = {INT_MIN, -100000, -510, -255, -254, -128, -1,   0,      1,      2,
                        127,     128,     254,  255,  256,  510,  1000, 100000, INT_MAX};

uint8_t Clamp(int64_t v) { return v > 255 ? 255 : v < 0 ? 0 : static_cast<uint8_t>(v); }

// A one-row bitmap holding every byte value in each channel (pixel v = (v, v, v)).
std::unique_ptr<TBitmap> AllValues() {
  auto bmp = std::make_unique<TBitmap>(256, 1, pf24bit);
  for (int v = 0; v < 256; ++v) Put(*bmp, v, 0, Grey(v));
  return bmp;
}

TEST(ColourHelpers, ClampByteAndClampInt) {
  EXPECT_EQ(FX::ClampByte(-1), 0);
  EXPECT_EQ(FX::ClampByte(0), 0);
  EXPECT_EQ(FX::ClampByte(200), 200);
  EXPECT_EQ(FX::ClampByte(256), 255);
  EXPECT_EQ(FX::ClampByte(INT_MIN), 0);
  EXPECT_EQ(FX::ClampInt(5, 0, 10), 5);
  EXPECT_EQ(FX::ClampInt(-3, 0, 10), 0);
  EXPECT_EQ(FX::ClampInt(11, 0, 10), 10);
  // The test against Hi comes first when the bounds are crossed.
  EXPECT_EQ(FX::ClampInt(5, 10, 0), 0);
  EXPECT_EQ(FX::ClampInt(-1, 10, 0), 10);
}

TEST(Contrast, TableMatchesFormulaForEveryValueAndAmount) {
  for (int amount : kAmounts) {
    auto bmp = AllValues();
    FX::Contrast(*bmp, amount);
    for (int v = 0; v < 256; ++v) {
      const int64_t d = std::llabs(127 - v) * static_cast<int64_t>(amount) / 255;
      const uint8_t want = v > 127 ? Clamp(v + d) : Clamp(v - d);
      ASSERT_EQ(At(*bmp, v, 0), Grey(want)) << "v " << v << " amount " << amount;
    }
  }
}

TEST(Contrast, PivotIs127) {
  const struct { int v, want; } cases[] = {{0, 0}, {126, 125}, {127, 127}, {128, 129}, {255, 255}};
  auto bmp = AllValues();
  FX::Contrast(*bmp, 255);
  for (auto c : cases) EXPECT_EQ(At(*bmp, c.v, 0), Grey(c.want)) << c.v;
  auto same = AllValues();
  FX::Contrast(*same, 0);
  EXPECT_EQ(Bytes(*same), Bytes(*AllValues()));
}

TEST(Saturation, ExamplesAndFormula) {
  const struct {
    int amount;
    Px in, want;
  } cases[] = {
      {0, {30, 60, 90}, {60, 60, 60}},    {255, {30, 60, 90}, {30, 60, 90}}, {510, {30, 60, 90}, {0, 60, 120}},
      {-255, {30, 60, 90}, {90, 60, 30}}, {255, {1, 2, 250}, {1, 2, 250}},
  };
  for (auto c : cases) {
    auto bmp = Filled(1, 1, c.in);
    FX::Saturation(*bmp, c.amount);
    EXPECT_EQ(At(*bmp, 0, 0), c.want) << c.amount;
  }
  // The spread table against the plain formula on random colours, every amount.
  for (int amount : kAmounts) {
    auto bmp = Noise(64, 16, 7);
    auto orig = Noise(64, 16, 7);
    FX::Saturation(*bmp, amount);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        const Px p = At(*orig, x, y);
        const int m = (p.b + p.g + p.r) / 3;
        auto f = [&](int v) { return Clamp(m + (v - m) * static_cast<int64_t>(amount) / 255); };
        ASSERT_EQ(At(*bmp, x, y), (Px{f(p.b), f(p.g), f(p.r)})) << amount;
      }
  }
}

TEST(Lightness, ExamplesAndFormula) {
  auto white = AllValues();
  FX::Lightness(*white, 255);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(At(*white, v, 0), Grey(255));
  auto dark = AllValues();
  FX::Lightness(*dark, -255);
  EXPECT_EQ(At(*dark, 255, 0), Grey(255));
  EXPECT_EQ(At(*dark, 200, 0), Grey(145));
  EXPECT_EQ(At(*dark, 128, 0), Grey(1));
  for (int v = 0; v <= 127; ++v) ASSERT_EQ(At(*dark, v, 0), Grey(0));
  for (int amount : kAmounts) {
    auto bmp = AllValues();
    FX::Lightness(*bmp, amount);
    for (int v = 0; v < 256; ++v)
      ASSERT_EQ(At(*bmp, v, 0), Grey(Clamp(v + (255 - v) * static_cast<int64_t>(amount) / 255)));
  }
}

TEST(GrayScale, Examples) {
  const struct {
    Px in;
    int want;
  } cases[] = {
      {{0, 0, 255}, 76},  // 0.3 x 255 = 76.5 rounds to the even 76
      {{0, 255, 0}, 150}, {{255, 0, 0}, 28}, {{255, 255, 255}, 255}, {{0, 0, 0}, 0},
  };
  for (auto c : cases) {
    auto bmp = Filled(2, 1, c.in);
    FX::GrayScale(*bmp);
    EXPECT_EQ(At(*bmp, 1, 0), Grey(c.want));
  }
}

TEST(GrayScale, FastValueEqualsExtendedFormulaForAllColours) {
  int ties = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const long double v = 0.3L * r + 0.59L * g + 0.11L * b;
        // rintl rounds like nearbyintl under the default mode, at a fraction of the cost.
        const auto want = static_cast<uint8_t>(std::rintl(v));
        if (fx::GrayOf(r, g, b) != want) {
          ADD_FAILURE() << "r " << r << " g " << g << " b " << b;
          return;
        }
        ties += (30 * r + 59 * g + 11 * b) % 100 == 50;
      }
  EXPECT_GT(ties, 0);
}

// The vector rows (16 pixels at a time, halfway colours apart) give GrayOf's grey for every
// colour, and rows of any length keep their last pixels.
TEST(GrayScale, QuickRowsEqualThePlainRuleForAllColours) {
  const bool was = fx::QuickPaths();
  fx::SetQuickPaths(true);
  TBitmap all(4096, 4096, pf24bit);
  for (int y = 0; y < 4096; ++y) {
    uint8_t* p = all.ScanLine(y);
    for (int x = 0; x < 4096; ++x, p += 3) {
      const uint32_t c = static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
      p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c >> 16);
    }
  }
  FX::GrayScale(all);
  for (int y = 0; y < 4096; ++y) {
    const uint8_t* p = all.ScanLine(y);
    for (int x = 0; x < 4096; ++x, p += 3) {
      const uint32_t c = static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
      const uint8_t want =
          fx::GrayOf(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
      if (p[0] != want || p[1] != want || p[2] != want) {
        fx::SetQuickPaths(was);
        FAIL() << "colour " << std::hex << c;
      }
    }
  }
  for (int w : {1, 15, 16, 17, 33, 47}) {
    std::vector<uint8_t> out[2];
    for (bool quick : {false, true}) {
      fx::SetQuickPaths(quick);
      auto bmp = Noise(w, 3, 7);
      FX::GrayScale(*bmp);
      out[quick] = Bytes(*bmp);
    }
    EXPECT_EQ(out[1], out[0]) << "width " << w;
  }
  fx::SetQuickPaths(was);
}

TEST(Noise, SmallAmountsAndDrawOrder) {
  for (int amount : {0, 1}) {
    auto bmp = Noise(9, 5, 3);
    const auto before = Bytes(*bmp);
    FX::AddColorNoise(*bmp, amount);
    FX::AddMonoNoise(*bmp, amount);
    EXPECT_EQ(Bytes(*bmp), before) << amount;
  }
  // Amount 2: offsets -1 or 0 only, both occurring; colour noise draws blue, green, red.
  SetRandSeed(12345);
  auto bmp = Filled(40, 10, Grey(128));
  FX::AddColorNoise(*bmp, 2);
  SetRandSeed(12345);
  bool low = false, same = false;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) {
      const int b = 128 + Random(2) - 1, g = 128 + Random(2) - 1, r = 128 + Random(2) - 1;
      ASSERT_EQ(At(*bmp, x, y), (Px{b, g, r}));
      low |= b == 127;
      same |= b == 128;
    }
  EXPECT_TRUE(low && same);

  SetRandSeed(99);
  auto mono = Noise(30, 7, 4);
  auto orig = Noise(30, 7, 4);
  FX::AddMonoNoise(*mono, 200);
  SetRandSeed(99);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 30; ++x) {
      const int off = Random(200) - 100;
      const Px p = At(*orig, x, y);
      ASSERT_EQ(At(*mono, x, y), (Px{Clamp(p.b + off), Clamp(p.g + off), Clamp(p.r + off)}));
    }
}

TEST(ChannelFilters, BoundsExcludedAndOtherChannels) {
  using Op = void (*)(TBitmap&, int, int);
  const struct {
    Op op;
    int channel;
    bool zeroOthers;
  } filters[] = {
      {FX::FilterBlue, 0, true},   {FX::FilterGreen, 1, true},   {FX::FilterRed, 2, true},
      {FX::FilterXBlue, 0, false}, {FX::FilterXGreen, 1, false}, {FX::FilterXRed, 2, false},
  };
  for (auto f : filters) {
    // Pixel v holds v in the filtered channel and 77 in the others.
    auto bmp = std::make_unique<TBitmap>(256, 1, pf24bit);
    for (int v = 0; v < 256; ++v) {
      int c[3] = {77, 77, 77};
      c[f.channel] = v;
      Put(*bmp, v, 0, Px{c[0], c[1], c[2]});
    }
    f.op(*bmp, 0, 128);
    for (int v = 0; v < 256; ++v) {
      const uint8_t* p = bmp->ScanLine(0) + v * 3;
      ASSERT_EQ(p[f.channel], (v >= 1 && v <= 127) ? 255 : 0) << v;
      for (int k = 0; k < 3; ++k)
        if (k != f.channel) {
          ASSERT_EQ(p[k], f.zeroOthers ? 0 : 77);
        }
    }
  }
}

TEST(Solarize, Thresholds) {
  const std::vector<Px> px = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {3, 0, 0}, {10, 200, 90}, {255, 255, 255}};
  auto src = FromPixels(6, 1, px);
  TBitmap dst(6, 1, pf24bit);
  FX::Solarize(*src, dst, 255);
  EXPECT_EQ(Bytes(dst), Bytes(*src));
  FX::Solarize(*src, dst, 0);
  // Means 0 stay, everything else is inverted.
  const std::vector<Px> want = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {252, 255, 255}, {245, 55, 165}, {0, 0, 0}};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(At(dst, x, 0), want[x]) << x;
  // In place works pixel by pixel.
  FX::Solarize(*src, *src, 0);
  EXPECT_EQ(Bytes(*src), Bytes(dst));
}

TEST(Posterize, Steps) {
  auto src = AllValues();
  TBitmap dst(256, 1, pf24bit);
  FX::Posterize(*src, dst, 1);
  EXPECT_EQ(Bytes(dst), Bytes(*src));
  FX::Posterize(*src, dst, 255);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(At(dst, v, 0), Grey(v <= 127 ? 0 : 255)) << v;
  FX::Posterize(*src, dst, 4);
  EXPECT_EQ(At(dst, 255, 0), Grey(255));  // 64 x 4 = 256, held at 255
  EXPECT_EQ(At(dst, 6, 0), Grey(8));      // 1.5 rounds to 2
  EXPECT_EQ(At(dst, 2, 0), Grey(0));      // 0.5 rounds to 0
  EXPECT_EQ(At(dst, 10, 0), Grey(8));     // 2.5 rounds to 2
  // Step 0 cannot divide: it copies like Step 1.
  FX::Posterize(*src, dst, 0);
  EXPECT_EQ(Bytes(dst), Bytes(*src));
}

TEST(Blend, AmountsAndSizes) {
  auto black = Filled(3, 2, Grey(0));
  auto white = Filled(3, 2, Grey(255));
  TBitmap dst;
  FX::Blend(*black, *white, dst, 0.5L);
  ASSERT_EQ(dst.Width(), 3);
  ASSERT_EQ(dst.Height(), 2);
  EXPECT_EQ(At(dst, 2, 1), Grey(128));  // 127.5 rounds to the even 128
  auto a = Noise(5, 4, 1);
  auto b = Noise(5, 4, 2);
  FX::Blend(*a, *b, dst, 0);
  EXPECT_EQ(Bytes(dst), Bytes(*a));
  FX::Blend(*a, *b, dst, 1);
  EXPECT_EQ(Bytes(dst), Bytes(*b));
  // Each channel on its own, in long double.
  const long double amount = 37.0L / 100;
  FX::Blend(*a, *b, dst, amount);
  const auto ba = Bytes(*a), bb = Bytes(*b), bd = Bytes(dst);
  for (size_t i = 0; i < bd.size(); ++i)
    ASSERT_EQ(bd[i], static_cast<uint8_t>(std::nearbyintl((1 - amount) * ba[i] + amount * bb[i])));
}

TEST(Blend, SmallSecondSourceAndAmountsBeyondRange) {
  // A second source smaller than the first (the window never passes one) leaves Src1's pixels.
  auto a = Filled(4, 3, Grey(100));
  auto b = Filled(2, 1, Grey(200));
  TBitmap dst;
  FX::Blend(*a, *b, dst, 0.5L);
  EXPECT_EQ(At(dst, 1, 0), Grey(150));
  EXPECT_EQ(At(dst, 2, 0), Grey(100));
  EXPECT_EQ(At(dst, 0, 1), Grey(100));
  // Beyond 0..1 the values are held at the ends of a byte.
  FX::Blend(*a, *Filled(4, 3, Grey(200)), dst, 3.0L);
  EXPECT_EQ(At(dst, 0, 0), Grey(255));
  FX::Blend(*a, *Filled(4, 3, Grey(200)), dst, -3.0L);
  EXPECT_EQ(At(dst, 0, 0), Grey(0));
}

// The fixed-point kernel gives the table's byte for every pair of values at amounts that put
// many pairs on or near a half (0.5, tenths, thirds) and at its weight's ends, also in place
// (Dst = Src1) and on rows whose length is no multiple of its 16 bytes.
TEST(Blend, QuickEqualsPlainForEveryPair) {
  // Byte i of the two sources: i div 256 and i mod 256, all 65536 pairs in one row.
  const int w = 65536 / 3 + 5;
  TBitmap a(w, 2, pf24bit), b(w, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 3 * w; ++i) {
      a.ScanLine(y)[i] = static_cast<uint8_t>((i + y) >> 8);
      b.ScanLine(y)[i] = static_cast<uint8_t>(i + 7 * y);
    }
  const long double amounts[] = {0.5L,     0.3L,           37.0L / 100,  1.0L / 3, 0.7L,  0.123456789L,
                                 0x1p-15L, 1.5 * 0x1p-15L, 1 - 0x1p-15L, 0.99998L, 1e-5L, 0.9999999L};
  const bool was = fx::QuickPaths();
  for (long double amount : amounts)
    for (bool inPlace : {false, true}) {
      std::vector<uint8_t> out[2];
      for (bool quick : {false, true}) {
        fx::SetQuickPaths(quick);
        TBitmap s1, d;
        s1.Assign(a);
        FX::Blend(s1, b, inPlace ? s1 : d, amount);
        out[quick] = Bytes(inPlace ? s1 : d);
      }
      EXPECT_EQ(out[1], out[0]) << "amount " << static_cast<double>(amount) << (inPlace ? " in place" : "");
    }
  fx::SetQuickPaths(was);
  // Each kernel on its own (Blend takes the widest the processor has), against the rule's table.
  std::vector<uint8_t> table(65536), got(3 * w);
  for (long double amount : amounts) {
    const long double scaled = amount * 32768;
    if (!(scaled >= 1 && scaled <= 32767)) continue;
    for (int p = 0; p < 65536; ++p) table[p] = Clamp(std::llrintl((1 - amount) * (p >> 8) + amount * (p & 255)));
    const int weight = static_cast<int>(std::llrintl(scaled));
    const bool exact = weight == scaled;
    for (auto kernel : {fx::BlendBytesSse2, fx::BlendBytesAvx2}) {
      if (kernel == fx::BlendBytesAvx2 && !fx::HasAvx2()) continue;
      kernel(a.ScanLine(0), b.ScanLine(0), got.data(), got.size(), weight, exact, table.data());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], table[a.ScanLine(0)[i] << 8 | b.ScanLine(0)[i]]) << static_cast<double>(amount) << " " << i;
    }
  }
}

TEST(ExtractExclude, SelectExactColourAndBecomeTransparent) {
  const std::vector<Px> px = {{10, 20, 30}, {10, 20, 31}, {10, 20, 30}, {0, 0, 0}};
  auto bmp = FromPixels(2, 2, px);
  FX::ExtractColor(*bmp, RGB(30, 20, 10));
  EXPECT_EQ(At(*bmp, 0, 0), (Px{10, 20, 30}));
  EXPECT_EQ(At(*bmp, 1, 0), Grey(0));
  EXPECT_EQ(At(*bmp, 0, 1), (Px{10, 20, 30}));
  EXPECT_TRUE(bmp->Transparent());
  EXPECT_EQ(bmp->TransparentColor(), clBlack);

  auto ex = FromPixels(2, 2, px);
  FX::ExcludeColor(*ex, RGB(30, 20, 10));
  EXPECT_EQ(At(*ex, 0, 0), Grey(0));
  EXPECT_EQ(At(*ex, 1, 0), (Px{10, 20, 31}));
  EXPECT_TRUE(ex->Transparent());

  // An absent colour: all black. A system colour is resolved first (clWindow is white).
  auto absent = Noise(6, 3, 5);
  FX::ExtractColor(*absent, RGB(1, 2, 3));
  for (uint8_t v : Bytes(*absent)) ASSERT_EQ(v, 0);
  auto sys = Filled(2, 1, Grey(255));
  FX::ExtractColor(*sys, clWindow);
  EXPECT_EQ(At(*sys, 1, 0), Grey(255));
}

TEST(ColourOperations, OtherFormatsAreConvertedFirst) {
  // A 32-bit picture is read as 24-bit rows after conversion, not as misaligned bytes.
  TBitmap bmp(3, 2, pf32bit);
  bmp.SetPixel(1, 1, RGB(250, 100, 0));
  FX::Lightness(bmp, 0);
  ASSERT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(At(bmp, 1, 1), (Px{0, 100, 250}));
  TBitmap pal(5, 1, pf8bit);
  FX::Contrast(pal, 255);
  EXPECT_EQ(pal.PixelFormat(), pf24bit);
}

TEST(ColourOperations, EmptyAndTinyBitmaps) {
  const struct { int w, h; } sizes[] = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {1, 4}};
  for (auto s : sizes) {
    auto bmp = Noise(s.w, s.h, 1);
    auto other = Noise(s.w, s.h, 2);
    TBitmap dst(s.w, s.h, pf24bit);
    FX::Contrast(*bmp, 300);
    FX::Saturation(*bmp, -300);
    FX::Lightness(*bmp, 40);
    FX::GrayScale(*bmp);
    FX::AddColorNoise(*bmp, 50);
    FX::AddMonoNoise(*bmp, 50);
    FX::FilterRed(*bmp, 10, 200);
    FX::FilterXBlue(*bmp, 10, 200);
    FX::Solarize(*bmp, dst, 100);
    FX::Posterize(*bmp, dst, 7);
    FX::Blend(*bmp, *other, dst, 0.25L);
    FX::ExtractColor(*bmp, clRed);
    FX::ExcludeColor(*bmp, clRed);
    EXPECT_EQ(bmp->Width(), s.w);
    EXPECT_EQ(bmp->Height(), s.h);
    EXPECT_EQ(dst.Width(), s.w);
    EXPECT_EQ(dst.Height(), s.h);
  }
  // A destination smaller than the source takes only what it can hold.
  auto src = Noise(6, 4, 3);
  TBitmap small(2, 1, pf24bit);
  FX::Solarize(*src, small, -1);
  EXPECT_EQ(At(small, 1, 0).b, 255 - At(*src, 1, 0).b);
  FX::Posterize(*src, small, 1);
  EXPECT_EQ(At(small, 1, 0), At(*src, 1, 0));
}

}  // namespace
}  // namespace vorbel
