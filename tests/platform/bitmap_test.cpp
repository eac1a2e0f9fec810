#include <gtest/gtest.h>

#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/parallel.h"
#include "platform/random.h"

using namespace vorbel;

TEST(Numeric, RoundTiesToEvenAndTrunc) {
  struct Case {
    long double x;
    int64_t round, trunc;
  } cases[] = {{0.5L, 0, 0},    {1.5L, 2, 1},       {2.5L, 2, 2},   {-0.5L, 0, 0},
               {-1.5L, -2, -1}, {127.5L, 128, 127}, {-2.7L, -3, -2}};
  for (auto c : cases) {
    EXPECT_EQ(Round(c.x), c.round) << (double)c.x;
    EXPECT_EQ(Trunc(c.x), c.trunc) << (double)c.x;
  }
}

TEST(Colors, SystemColoursResolveAndStringsParse) {
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(StringToColor("$0000FF"), clRed);
  EXPECT_EQ(StringToColor("clBlue"), clBlue);
  EXPECT_THROW(StringToColor("$zz"), EVorbelError);
}

TEST(Bitmap, ResizeKeepsTopLeftAndFillsWithBrush) {
  TBitmap b(2, 2, pf24bit);
  b.Canvas().SetPixels(1, 1, clRed);
  b.Canvas().Brush().SetColor(clBlue);
  b.SetSize(3, 4);
  EXPECT_EQ(b.Canvas().Pixels(1, 1), clRed);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clWhite);
  EXPECT_EQ(b.Canvas().Pixels(2, 0), clBlue);
  EXPECT_EQ(b.Canvas().Pixels(0, 3), clBlue);
  EXPECT_EQ(b.Canvas().Pixels(3, 0), -1);
  EXPECT_EQ(b.RowStep(), 12);
}

TEST(Bitmap, PixelFormatConversionsKeepColours) {
  TBitmap b(5, 1, pf32bit);
  const TColor cs[5] = {clRed, clNavy, 0x336699, clMoneyGreen, 0x010101};
  for (int x = 0; x < 5; ++x) b.Canvas().SetPixels(x, 0, cs[x]);
  b.SetPixelFormat(pf24bit);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.Canvas().Pixels(x, 0), cs[x]);
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(b.ScanLine(0)[0], 9);  // red is VGA entry 9, before the cube's copy of it
  EXPECT_EQ(b.Canvas().Pixels(2, 0), 0x336699);
  EXPECT_EQ(b.Canvas().Pixels(3, 0), clMoneyGreen);
  EXPECT_EQ(b.Canvas().Pixels(4, 0), clBlack);
}

TEST(Bitmap, NearestIndexMatchesExhaustiveSearch) {
  const TColor* pal = TBitmap::Palette8();
  SetRandSeed(7);
  for (int n = 0; n < 20000; ++n) {
    TColor c = RGB(Random(256), Random(256), Random(256));
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      int dr = GetRValue(c) - GetRValue(pal[i]), dg = GetGValue(c) - GetGValue(pal[i]),
          db = GetBValue(c) - GetBValue(pal[i]);
      int d = dr * dr + dg * dg + db * db;
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    ASSERT_EQ(TBitmap::NearestIndex(c), best) << std::hex << c;
  }
}

TEST(Bitmap, RefusesPicturesAboveTheLimit) {
  TBitmap b(4, 4);
  EXPECT_THROW(b.SetSize(1 << 16, 1 << 16), ELimitError);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 4);
}

TEST(Random, FillDrawsTheSameSequenceAsSingleDraws) {
  for (int n : {0, 1, 7, 1000, -3}) {
    SetRandSeed(99);
    std::vector<int> single(50);
    for (int& v : single) v = Random(n);
    const uint32_t after = RandSeed();
    SetRandSeed(99);
    std::vector<int> filled(50);
    RandomFill(n, filled.data(), filled.size());
    EXPECT_EQ(filled, single) << n;
    EXPECT_EQ(RandSeed(), after) << n;
  }
}

TEST(Random, LeapGivesTheStateAfterThatManyDraws) {
  for (uint32_t seed : {0u, 1u, 0x9E3779B9u, 0xFFFFFFFFu}) {
    SetRandSeed(seed);
    for (uint64_t n = 0; n <= 70; ++n) {
      ASSERT_EQ(RandomLeap(n).From(seed), RandSeed()) << seed << " after " << n;
      Random(5);
    }
    // A leap of a+b draws is the leap of a followed by the leap of b, for counts beyond 32 bits.
    const uint64_t a = 0x1234567890ull, b = 0xFEDCBAull;
    EXPECT_EQ(RandomLeap(a + b).From(seed), RandomLeap(b).From(RandomLeap(a).From(seed)));
  }
  SetRandSeed(42);
  const int draw = Random(1000);
  EXPECT_EQ(RandomDrawAt(RandSeed(), 1000), draw);
}

TEST(Random, ZeroRangeAndFixedStart) {
  SetRandSeed(DefaultRandSeed);
  int a = Random(1000);
  SetRandSeed(DefaultRandSeed);
  EXPECT_EQ(Random(1000), a);
  EXPECT_EQ(Random(0), 0);
  for (int i = 0; i < 1000; ++i) {
    int r = Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
}

TEST(Bitmap, AllocateMakesAZeroPictureWithoutTheBrushFill) {
  TBitmap b(4, 3, pf24bit);
  b.Canvas().Brush().SetColor(clRed);
  b.Allocate(7, 5, pf32bit);
  EXPECT_EQ(b.Width(), 7);
  EXPECT_EQ(b.Height(), 5);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  for (int y = 0; y < 5; ++y)
    for (int i = 0; i < 7 * 4; ++i) ASSERT_EQ(b.ScanLine(y)[i], 0) << y << "," << i;
  EXPECT_THROW(b.Allocate(1 << 20, 1 << 20, pf24bit), ELimitError);
}

namespace {

// The whole buffer, row padding included.
std::vector<uint8_t> Buffer(const TBitmap& b) {
  if (b.Height() == 0 || b.RowStep() == 0) return {};
  const uint8_t* p = b.ScanLine(0);
  return std::vector<uint8_t>(p, p + static_cast<size_t>(b.RowStep()) * b.Height());
}

int StrideOf(int w, int bpp) { return (w * bpp + 3) / 4 * 4; }

}  // namespace

// Allocate, SetSize and Assign write every byte of the buffer as the plain rule says (padding
// zero), for pictures below and above the size from which they work in bands on the pool, at
// one and several threads, and inside a cancelled job (which they neither see nor count).
TEST(Bitmap, EveryByteDefinedOnThePoolAndOffIt) {
  struct Shape {
    int w, h, w2, h2;
  };
  // Odd widths give every format but 32 bits padding; the large ones pass 1 MB at 8 bits.
  const Shape shapes[] = {{7, 5, 9, 3}, {1023, 1030, 1021, 1033}, {1021, 1033, 1023, 1030}};
  struct Mode {
    int threads;
    bool cancelledJob;
  };
  for (Mode m : {Mode{1, false}, Mode{4, false}, Mode{4, true}, Mode{1, true}}) {
    SetThreadCount(m.threads);
    TJob job;
    job.cancelled = m.cancelledJob;
    TJobScope scope(m.cancelledJob ? &job : nullptr);
    for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit})
      for (Shape s : shapes) {
        const int bpp = pf == pf8bit ? 1 : pf == pf24bit ? 3 : 4;
        const std::string what = std::to_string(m.threads) + (m.cancelledJob ? " cancelled " : " ") +
                                 std::to_string(bpp) + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
        TBitmap b;
        ASSERT_NO_THROW(b.Allocate(s.w, s.h, pf)) << what;
        ASSERT_EQ(b.RowStep(), StrideOf(s.w, bpp)) << what;
        ASSERT_EQ(Buffer(b), std::vector<uint8_t>(static_cast<size_t>(StrideOf(s.w, bpp)) * s.h, 0)) << what;
        // A pattern in the pixels (padding left zero), then a new size with a brush fill.
        for (int y = 0; y < s.h; ++y)
          for (int i = 0; i < s.w * bpp; ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
        const std::vector<uint8_t> before = Buffer(b);
        b.Canvas().Brush().SetColor(0x123456);
        ASSERT_NO_THROW(b.SetSize(s.w2, s.h2)) << what;
        const int stride2 = StrideOf(s.w2, bpp), stride = StrideOf(s.w, bpp);
        // TColor is 0x00BBGGRR; rows hold blue, green, red.
        const uint8_t fill[4] = {pf == pf8bit ? TBitmap::NearestIndex(0x123456) : uint8_t(0x12), 0x34, 0x56, 0};
        std::vector<uint8_t> want(static_cast<size_t>(stride2) * s.h2, 0);
        for (int y = 0; y < s.h2; ++y)
          for (int x = 0; x < s.w2; ++x)
            for (int c = 0; c < bpp; ++c)
              want[static_cast<size_t>(y) * stride2 + x * bpp + c] =
                  y < s.h && x < s.w ? before[static_cast<size_t>(y) * stride + x * bpp + c] : fill[c];
        ASSERT_EQ(Buffer(b), want) << what;
        // Assign copies the buffer and the shape exactly, into an empty bitmap and into one that
        // has room already.
        b.SetTransparent(true);
        TBitmap copy, roomy(s.w2 + 2, s.h2 + 2, pf);
        for (TBitmap* c : {&copy, &roomy}) {
          ASSERT_NO_THROW(c->Assign(b)) << what;
          EXPECT_EQ(c->Width(), s.w2) << what;
          EXPECT_EQ(c->Height(), s.h2) << what;
          EXPECT_EQ(c->PixelFormat(), pf) << what;
          EXPECT_TRUE(c->Transparent()) << what;
          ASSERT_EQ(Buffer(*c), want) << what;
        }
        // Allocate over memory of about its size (which it may write over in place) is zero again.
        ASSERT_NO_THROW(b.Allocate(s.w, s.h, pf)) << what;
        ASSERT_EQ(Buffer(b), std::vector<uint8_t>(static_cast<size_t>(stride) * s.h, 0)) << what;
      }
    EXPECT_EQ(job.total.load(), 0);
    EXPECT_EQ(job.done.load(), 0);
  }
  SetThreadCount(0);
}
