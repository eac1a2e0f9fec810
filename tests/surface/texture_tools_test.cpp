// The texture tools and their blurred variants, driven through the mouse handlers. The figures
// are random, so the tests check for a fixed seed what the rules fix: how many draws the cells
// take, which colours may appear, that every cell gets its figures, that a blurred variant is
// its plain texture followed by the named filters, and that a seed always gives one picture.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/numeric.h"
#include "platform/random.h"
#include "surface/tools_texture.h"
#include "tests/surface/tool_test_support.h"

using namespace vorbel;
using namespace vorbel::tool_test;

namespace {

class TextureTools : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
};

const char* const kPlain[] = {"texlines", "texrects", "texovals", "texpoly", "texcurves"};
const char* const kBlurred[] = {"blurlines", "blurrects", "blurovals", "blurpoly", "blurcurves"};

// The generator's state after `n` draws from `seed`.
uint32_t SeedAfter(uint32_t seed, int64_t n) {
  SetRandSeed(seed);
  for (int64_t i = 0; i < n; ++i) Random(1);
  return RandSeed();
}

// A press, a move and the release: the tools act at the release only.
void Stroke(TzelDrawImage& s, const char* tool, int x1, int y1, int x2, int y2, uint32_t seed) {
  s.SetShape(tool);
  SetRandSeed(seed);
  s.MouseDown(mbLeft, {}, x1, y1);
  s.MouseMove({}, (x1 + x2) / 2, (y1 + y2) / 2);
  s.MouseUp(mbLeft, {}, x2, y2);
}

std::set<TColor> ColoursOf(const TBitmap& b) {
  std::set<TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.insert(b.GetPixel(x, y));
  return out;
}

// Convolve5x5 as the rule reads, pixel by pixel.
void ReferenceConvolve(TBitmap& b, const TBlurKernel& k) {
  const int w = b.Width(), h = b.Height();
  TBitmap copy(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) copy.SetPixel(x, y, b.GetPixel(x, y));
  int sum = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) sum += k[i][j];
  if (sum == 0) sum = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int t[3] = {0, 0, 0};
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
          const TColor c = copy.GetPixel(std::clamp(x + i - 2, 0, w - 1), std::clamp(y + j - 2, 0, h - 1));
          t[0] += k[i][j] * GetRValue(c);
          t[1] += k[i][j] * GetGValue(c);
          t[2] += k[i][j] * GetBValue(c);
        }
      b.SetPixel(x, y,
                 RGB(std::clamp(t[0] / sum, 0, 255), std::clamp(t[1] / sum, 0, 255), std::clamp(t[2] / sum, 0, 255)));
    }
}

void FillNoise(TBitmap& b, uint32_t seed) {
  SetRandSeed(seed);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, RGB(Random(256), Random(256), Random(256)));
}

TEST(TextureTones, MixLightAndDark) {
  // The worked values: light of black, dark of white.
  EXPECT_EQ(LightTone(clBlack), RGB(81, 81, 81));
  EXPECT_EQ(DarkTone(clWhite), RGB(232, 232, 232));
  // Each part of the mix is truncated: light of white is 254; the tones of a system colour are
  // those of its RGB value.
  EXPECT_EQ(LightTone(clWhite), RGB(254, 254, 254));
  EXPECT_EQ(LightTone(clBtnFace), LightTone(RGB(0xF0, 0xF0, 0xF0)));
  EXPECT_EQ(DarkTone(clBtnFace), DarkTone(RGB(0xF0, 0xF0, 0xF0)));
  // Red 100: Trunc(100 * 0.82) = 82, 52 % of 100 plus 48 % of 82 = 52 + 39.
  EXPECT_EQ(DarkTone(RGB(100, 0, 0)), RGB(91, 0, 0));
  // 150 * 0.82 is 123 in extended precision (122 in double): 78 + Trunc(123 * 48 / 100) = 137.
  // Where long double is not the 64-bit-mantissa extended type (ARM's is 113 bits) it is 122.
  if (std::numeric_limits<extended>::digits == 64) {
    EXPECT_EQ(DarkTone(RGB(0, 0, 150)), RGB(0, 0, 137));
  }
  struct Case {
    TColor a, b;
    int p;
    TColor want;
  } cases[] = {
      {RGB(200, 100, 0), RGB(0, 100, 200), 25, RGB(50, 100, 150)},
      {RGB(200, 100, 0), RGB(0, 100, 200), -25, RGB(50, 100, 150)},  // |p|
      {RGB(200, 100, 0), RGB(0, 100, 200), 250, RGB(200, 100, 0)},   // capped at 100
      {RGB(255, 255, 255), RGB(0, 0, 0), 0, RGB(0, 0, 0)},
      {RGB(99, 99, 99), RGB(99, 99, 99), 50, RGB(98, 98, 98)},  // each half truncated
      {RGB(1, 2, 3), RGB(4, 5, 6), INT_MIN, RGB(1, 2, 3)},      // |INT_MIN| does not overflow
  };
  for (const Case& c : cases) EXPECT_EQ(MixPercent(c.a, c.b, c.p), c.want) << ColorToString(c.a) << " " << c.p;
}

TEST(TextureConvolve, RingAndOtherKernelsMatchThePlainRule) {
  TBlurKernel ring;
  FillRingKernel(ring);
  int sum = 0, inner = 0;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      sum += ring[i][j];
      if (i > 0 && i < 4 && j > 0 && j < 4) inner += ring[i][j];
    }
  EXPECT_EQ(sum, 16);
  EXPECT_EQ(inner, 0);

  // One colour stays as it is, at every size down to one pixel.
  for (auto [w, h] : {std::pair{9, 7}, std::pair{1, 1}, std::pair{1, 6}, std::pair{3, 2}}) {
    TBitmap b(w, h, pf24bit);
    b.Canvas().Brush().SetColor(RGB(13, 200, 77));
    b.Canvas().FillRect(Rect(0, 0, w, h));
    Convolve5x5(b, ring);
    EXPECT_EQ(ColoursOf(b), std::set<TColor>{RGB(13, 200, 77)}) << w << "x" << h;
  }

  // Kernels with negative values, a sum of zero, an odd sum; pictures narrower than the kernel.
  TBlurKernel sharpen = {}, zero = {}, odd = {};
  sharpen[2][2] = 9;
  sharpen[1][2] = sharpen[3][2] = sharpen[2][1] = sharpen[2][3] = -2;
  zero[0][0] = 3;
  zero[4][1] = -3;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) odd[i][j] = static_cast<int16_t>(i + 2 * j);
  const TBlurKernel* kernels[] = {&ring, &sharpen, &zero, &odd};
  for (auto [w, h] : {std::pair{23, 17}, std::pair{2, 5}, std::pair{1, 1}, std::pair{4, 1}}) {
    for (const TBlurKernel* k : kernels) {
      TBitmap got(w, h, pf24bit), want(w, h, pf24bit);
      FillNoise(got, 7);
      FillNoise(want, 7);
      Convolve5x5(got, *k);
      ReferenceConvolve(want, *k);
      EXPECT_EQ(Diff(got, want), "") << w << "x" << h << " kernel " << (k - kernels[0]);
    }
  }

  // The ring averages the 16 pixels two steps away: a single dot spreads onto that ring.
  TBitmap dot(9, 9, pf24bit);
  dot.Canvas().Brush().SetColor(clBlack);
  dot.Canvas().FillRect(Rect(0, 0, 9, 9));
  dot.SetPixel(4, 4, RGB(160, 32, 255));
  Convolve5x5(dot, ring);
  EXPECT_EQ(dot.GetPixel(2, 2), RGB(10, 2, 15));
  EXPECT_EQ(dot.GetPixel(6, 3), RGB(10, 2, 15));
  EXPECT_EQ(dot.GetPixel(4, 4), clBlack);
  EXPECT_EQ(dot.GetPixel(3, 3), clBlack);
}

TEST_F(TextureTools, CellsTakeTheirDrawsInTurn) {
  // Draws per figure: 4, figures per cell: 10 (lines, polylines, curves) or 3 (rectangles, ovals).
  struct Case {
    const char* tool;
    int w, h, x1, y1, x2, y2;
    int64_t draws;
  } cases[] = {
      // A 256 x 256 picture with a (30, 10) drag: 9 columns by 26 rows of cells.
      {"texrects", 256, 256, 40, 40, 70, 50, 9 * 26 * 3 * 4},
      {"texovals", 256, 256, 70, 50, 40, 40, 9 * 26 * 3 * 4},  // direction does not matter
      // A release at the press point: 1 x 1 cells for texlines, 3 x 3 for the others.
      {"texlines", 20, 13, 5, 5, 5, 5, 20 * 13 * 10 * 4},
      {"texrects", 20, 13, 5, 5, 5, 5, 7 * 5 * 3 * 4},
      {"texpoly", 20, 13, 5, 5, 5, 5, 7 * 5 * 10 * 8},
      {"texcurves", 20, 13, 5, 5, 5, 5, 7 * 5 * 10 * 8},
      // Cells as large as the picture or larger: one cell.
      {"texlines", 20, 13, 0, 0, 40, 30, 10 * 4},
      {"texcurves", 1, 1, 0, 0, 0, 0, 10 * 8},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s, c.w, c.h);
    Stroke(s, c.tool, c.x1, c.y1, c.x2, c.y2, 99);
    EXPECT_EQ(RandSeed(), SeedAfter(99, c.draws)) << c.tool << " " << c.w << "x" << c.h;
  }
  // Zero-length lines: a texlines click changes nothing.
  TzelDrawImage s;
  Prepare(s, 20, 13);
  Stroke(s, "texlines", 5, 5, 5, 5, 3);
  EXPECT_EQ(CountOf(s.Picture(), clWhite), 20 * 13);
  // The pen ends where the last cell's last dark line ends, as after any texlines.
  EXPECT_EQ(s.Canvas().PenPos(), Point(20, 13));
  Prepare(s, 20, 13);
  Stroke(s, "texlines", 5, 5, 9, 7, 3);  // cells 4 x 2, the last at (16, 12)
  EXPECT_EQ(RandSeed(), SeedAfter(3, 5 * 7 * 10 * 4));
  SetRandSeed(SeedAfter(3, 5 * 7 * 10 * 4 - 2));
  const int o = Random(4), l = Random(2);  // mag = Round(sqrt(20)) = 4, hr = 2 / 4 * 4
  EXPECT_EQ(s.Canvas().PenPos(), Point(16 + o + 1, 12 + l + 1));
}

TEST_F(TextureTools, FiguresUseTonesOfThePenColourOnly) {
  const TColor pen = RGB(40, 120, 200);
  const std::set<TColor> bevelled = {clWhite, pen, LightTone(pen), DarkTone(pen)};
  for (const char* tool : kPlain) {
    TzelDrawImage s;
    Prepare(s, 60, 40);
    s.Canvas().Pen().SetColor(pen);
    s.Canvas().Brush().SetColor(clRed);
    s.Canvas().Brush().SetStyle(bsClear);
    Stroke(s, tool, 10, 10, 17, 15, 5);
    const std::set<TColor> got = ColoursOf(s.Picture());
    const std::string name = tool;
    if (name == "texpoly" || name == "texcurves") EXPECT_EQ(got, (std::set<TColor>{clWhite, pen})) << tool;
    else EXPECT_EQ(got, bevelled) << tool;  // all three tones appear
    EXPECT_EQ(s.Canvas().Pen().Color(), pen) << tool;
    EXPECT_EQ(s.Canvas().Pen().Mode(), pmCopy) << tool;
    if (name == "texrects" || name == "texovals") {
      // The brush keeps its colour and stays solid.
      EXPECT_EQ(s.Canvas().Brush().Color(), clRed) << tool;
      EXPECT_EQ(s.Canvas().Brush().Style(), bsSolid) << tool;
    } else {
      EXPECT_EQ(s.Canvas().Brush().Style(), bsClear) << tool;
    }
  }
}

TEST_F(TextureTools, EveryCellGetsItsFigures) {
  // Cells 5 x 4 on 63 x 42 (the last column and row cut short): each cell's figures start inside
  // it, so every cell holds painted pixels, up to the last one at the bottom right.
  for (const char* tool : kPlain) {
    TzelDrawImage s;
    Prepare(s, 63, 42);
    Stroke(s, tool, 30, 30, 35, 26, 11);
    int empty = 0;
    for (int ty = 0; ty < 42; ty += 4)
      for (int tx = 0; tx < 63; tx += 5) {
        bool painted = false;
        for (int y = ty; y < std::min(ty + 4, 42); ++y)
          for (int x = tx; x < std::min(tx + 5, 63); ++x) painted |= s.Picture().GetPixel(x, y) != clWhite;
        empty += !painted;
      }
    EXPECT_EQ(empty, 0) << tool;
  }
}

TEST_F(TextureTools, BlurredVariantsArePlainTextureThenTheirFilters) {
  const bool gaussian[] = {false, true, true, false, false};
  for (int t = 0; t < 5; ++t) {
    TzelDrawImage plain, blurred;
    for (TzelDrawImage* s : {&plain, &blurred}) {
      Prepare(*s, 50, 37);
      s->Canvas().Pen().SetColor(RGB(200, 30, 60));
    }
    Stroke(plain, kPlain[t], 3, 4, 11, 10, 21);
    const uint32_t after = RandSeed();
    Stroke(blurred, kBlurred[t], 3, 4, 11, 10, 21);
    EXPECT_EQ(RandSeed(), after) << kBlurred[t];  // the filters draw no random numbers

    TBitmap want(50, 37, pf24bit);
    want.Assign(plain.Picture());
    want.SetPixelFormat(pf24bit);
    if (gaussian[t]) TzelPaintFX::GaussianBlur(want, 4);
    TBlurKernel ring;
    FillRingKernel(ring);
    ReferenceConvolve(want, ring);
    EXPECT_EQ(Diff(blurred.Picture(), want), "") << kBlurred[t];
    EXPECT_EQ(blurred.Picture().PixelFormat(), pf24bit) << kBlurred[t];
    // The whole picture became the range, the clip holds the result, the kernel the ring.
    EXPECT_EQ(blurred.Stroke.RangeRect, Rect(0, 0, 49, 36)) << kBlurred[t];
    EXPECT_EQ(Diff(blurred.FClip, want), "") << kBlurred[t];
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) EXPECT_EQ(blurred.Stroke.BlurKernel[i][j], ring[i][j]);
  }
}

TEST_F(TextureTools, ASeedGivesOnePicture) {
  for (const char* group : {"tex", "blur"}) {
    for (int t = 0; t < 5; ++t) {
      const char* tool = group[0] == 't' ? kPlain[t] : kBlurred[t];
      TzelDrawImage a, b, c;
      for (TzelDrawImage* s : {&a, &b, &c}) Prepare(*s, 40, 30);
      Stroke(a, tool, 0, 0, 6, 5, 1234);
      Stroke(b, tool, 0, 0, 6, 5, 1234);
      Stroke(c, tool, 0, 0, 6, 5, 4321);
      EXPECT_EQ(Diff(a.Picture(), b.Picture()), "") << tool;
      EXPECT_NE(Diff(a.Picture(), c.Picture()), "") << tool;
    }
  }
}

// With a wide copying pen the boxes and ovals go back to front: the picture, the generator's
// state and the canvas afterwards are those of drawing every figure in order (the shape store
// off draws in order).
TEST_F(TextureTools, WidePensGiveThePictureOfDrawingInOrder) {
  const bool store = TCanvas::OutlineStore();  // off under VORBEL_NO_SIMD=1
  struct Drag {
    int x1, y1, x2, y2;
  } drags[] = {{30, 20, 30, 20}, {0, 0, 7, 5}, {3, 3, 40, 2}, {60, 45, 2, 3}, {5, 0, 9, 300}, {0, 0, 1000000, 2}};
  for (const char* tool : {"texrects", "texovals", "blurrects", "blurovals"})
    for (int pen : {2, 9, 33, 90})
      for (const Drag& d : drags) {
        SCOPED_TRACE(::testing::Message() << tool << " pen " << pen << " drag " << d.x2 - d.x1 << "," << d.y2 - d.y1);
        auto run = [&](bool backToFront) {
          TCanvas::SetOutlineStore(backToFront);
          auto s = std::make_unique<TzelDrawImage>();
          Prepare(*s, 64, 48);
          s->Canvas().Pen().SetWidth(pen);
          s->Canvas().Pen().SetColor(RGB(40, 120, 200));
          s->Canvas().Brush().SetColor(RGB(1, 2, 3));
          Stroke(*s, tool, d.x1, d.y1, d.x2, d.y2, 77);
          TCanvas::SetOutlineStore(store);
          return std::pair{std::move(s), RandSeed()};
        };
        auto [fast, fastSeed] = run(true);
        auto [plain, plainSeed] = run(false);
        EXPECT_EQ(Diff(fast->Picture(), plain->Picture()), "");
        EXPECT_EQ(fastSeed, plainSeed);
        EXPECT_EQ(fast->Canvas().Pen().Color(), plain->Canvas().Pen().Color());
        EXPECT_EQ(fast->Canvas().Brush().Color(), plain->Canvas().Brush().Color());
        EXPECT_EQ(fast->Canvas().Brush().Style(), plain->Canvas().Brush().Style());
      }
}

TEST_F(TextureTools, TinyPicturesAndFarOffPointsFinishQuickly) {
  // Drags between the extremes of the coordinate range, and long thin drags whose figures reach
  // far below the picture: no overflow and nothing drawn outside the picture.
  struct Drag {
    int x1, y1, x2, y2;
  } drags[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {INT_MAX, 0, INT_MIN, 0},
      {0, 0, 1, 1000000000},
      {0, 0, 1000000000, 3},
      {5, 5, 5, 5},
  };
  for (const char* group : {"tex", "blur"})
    for (int t = 0; t < 5; ++t)
      for (const Drag& d : drags)
        for (auto [w, h] : {std::pair{1, 1}, std::pair{24, 16}}) {
          const char* tool = group[0] == 't' ? kPlain[t] : kBlurred[t];
          TzelDrawImage s;
          Prepare(s, w, h);
          Stroke(s, tool, d.x1, d.y1, d.x2, d.y2, 8);
          EXPECT_EQ(s.Picture().Width(), w) << tool;
          EXPECT_EQ(s.Picture().Height(), h) << tool;
        }
}

TEST_F(TextureTools, ToolsActOnlyAtTheReleaseAndIgnoreModifiers) {
  for (const char* tool : kPlain) {
    TzelDrawImage s, t;
    Prepare(s, 30, 30);
    Prepare(t, 30, 30);
    s.SetShape(tool);
    SetRandSeed(2);
    s.MouseDown(mbLeft, {}, 2, 2);
    s.MouseMove({}, 20, 20);
    EXPECT_EQ(CountOf(s.Picture(), clWhite), 900) << tool;
    EXPECT_EQ(RandSeed(), 2u) << tool;
    s.MouseUp(mbLeft, ssShift | ssAlt, 7, 6);
    Stroke(t, tool, 2, 2, 7, 6, 2);
    EXPECT_EQ(Diff(s.Picture(), t.Picture()), "") << tool;
  }
}

}  // namespace
