// The shaded shapes driven through the mouse handlers on small pictures, the ellipse scan
// checked against a plain step-by-step version, and the tools on degenerate input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/numeric.h"
#include "surface/gradient_row.h"
#include "surface/tools_shaded.h"
#include "tests/surface/tool_test_support.h"

using namespace vorbel;
using namespace vorbel::tool_test;

namespace {

class Shaded : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
  TzelDrawImage s;
};

// The scan as written: every step draws both rows of its span.
void PlainShadeEllipse(TBitmap& b, int64_t cx, int64_t cy, int64_t rx, int64_t ry, TColor C1, TColor C2,
                       std::vector<int64_t>* widths = nullptr) {
  const int64_t A2 = 2 * rx * rx, B2 = 2 * ry * ry;
  int64_t x = 0, y = ry, tB = 1, tA = A2 * ry - 1, err = tA / 2;
  while (y >= 0) {
    for (int64_t row : {cy + y, cy - y})
      if (row >= 0 && row < b.Height()) DrawGradientRow(b, static_cast<int>(row), cx - x, cx + x, C1, C2, true);
    if (widths) (*widths)[static_cast<size_t>(ry - y)] = x;
    if (err >= 0) tB += B2, err = err - tB - 1, ++x;
    if (err < 0) tA -= A2, err = err + tA - 1, --y;
  }
}

// A picture of varied colours, so that smoothing and overwriting show.
void Pattern(TBitmap& b, int w, int h) {
  b.SetSize(w, h);
  b.SetPixelFormat(pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB((x * 37 + y * 11) & 255, (x * x + 3 * y) & 255, (y * 29) & 255));
}

TEST(ShadeEllipseScan, HalfWidthsOfRadiusTenAndAgreementWithThePlainScan) {
  const int64_t want[] = {2, 4, 6, 7, 8, 8, 9, 9, 10, 10, 10};
  for (int64_t j = 0; j <= 10; ++j) EXPECT_EQ(ShadeEllipseHalfWidth(10, 10, j), want[j]) << j;
  for (int64_t rx = 0; rx <= 40; ++rx)
    for (int64_t ry = 0; ry <= 40; ++ry) {
      std::vector<int64_t> plain(static_cast<size_t>(ry + 1));
      TBitmap scratch(1, 1);
      PlainShadeEllipse(scratch, -100, -100, rx, ry, 0, 0, &plain);
      for (int64_t j = 0; j <= ry; ++j)
        ASSERT_EQ(ShadeEllipseHalfWidth(rx, ry, j), plain[static_cast<size_t>(j)]) << rx << "x" << ry << " j " << j;
    }
  // Flat and huge radii keep to the plain scan too.
  for (auto [rx, ry] : {std::pair<int64_t, int64_t>{3000, 2}, {2, 3000}, {1, 5000}, {4999, 1}}) {
    std::vector<int64_t> plain(static_cast<size_t>(ry + 1));
    TBitmap scratch(1, 1);
    PlainShadeEllipse(scratch, -1, -1, rx, ry, 0, 0, &plain);
    for (int64_t j = 0; j <= ry; ++j) ASSERT_EQ(ShadeEllipseHalfWidth(rx, ry, j), plain[static_cast<size_t>(j)]);
  }
  EXPECT_GE(ShadeEllipseHalfWidth(INT_MAX, INT_MAX, INT_MAX), INT_MAX - 1);
}

TEST(ShadeEllipseScan, PicturesMatchThePlainScanOnAndOffThePicture) {
  struct Case {
    int64_t cx, cy, rx, ry;
  } cases[] = {{20, 15, 10, 10}, {20, 15, 17, 6}, {3, 2, 9, 12},  {38, 28, 14, 8}, {-5, 10, 12, 12},
               {20, -3, 30, 4},  {20, 15, 0, 7},  {20, 15, 7, 0}, {20, 15, 0, 0},  {20, 15, 1, 1}};
  for (const Case& c : cases) {
    TBitmap got, want;
    Pattern(got, 40, 30);
    Pattern(want, 40, 30);
    ShadeEllipse(got, c.cx, c.cy, c.rx, c.ry, RGB(250, 10, 0), RGB(0, 40, 255));
    PlainShadeEllipse(want, c.cx, c.cy, c.rx, c.ry, RGB(250, 10, 0), RGB(0, 40, 255));
    EXPECT_EQ(Diff(got, want), "") << c.cx << "," << c.cy << " " << c.rx << "x" << c.ry;
  }
}

// A circle the sphere tools should paint.
struct TCircle {
  int64_t cx, cy, r;
};

TEST_F(Shaded, CircleRunsLayCirclesAlongTheLongerSide) {
  struct Case {
    const char* tool;
    int x2, y2;
    std::vector<TCircle> circles;
  } cases[] = {
      // hw = 100, hh = 25: n = 3, cw = 66, ch = 16, a row.
      {"multisphere", 200, 50, {{33, 25, 33}, {99, 25, 33}, {165, 25, 33}}},
      {"dropletsphere", 200, 50, {{26, 25, 26}, {92, 25, 26}, {158, 25, 26}}},
      // r = 26 and |Round(26 sin((26 + 66k) pi / 200 - pi / 2))| = 24, 3, 21.
      {"wavesphere", 200, 50, {{26, 25, 24}, {92, 25, 3}, {158, 25, 21}}},
      // |Round(26 sin((26 + 66k) pi / 200))| = 10, 26, 16.
      {"risingwavesphere", 200, 50, {{26, 25, 10}, {92, 25, 26}, {158, 25, 16}}},
      // The same box standing up: a column, and the rising wave takes the wave's radii.
      {"risingwavesphere", 50, 200, {{25, 26, 24}, {25, 92, 3}, {25, 158, 21}}},
      {"multisphere", 50, 200, {{25, 33, 33}, {25, 99, 33}, {25, 165, 33}}},
      // A square box gives no count along either side: one circle fills it.
      {"multisphere", 40, 40, {{20, 20, 20}}},
  };
  for (const Case& c : cases) {
    Prepare(s, 210, 210);
    s.Canvas().Pen().SetColor(clRed);
    s.Canvas().Brush().SetColor(clBlue);
    s.Canvas().Brush().SetStyle(bsClear);
    s.SetShape(c.tool);
    Drag(s, 0, 0, c.x2, c.y2);
    auto want = Expected(210, 210, [](TCanvas&) {});
    for (const TCircle& k : c.circles) ShadeEllipse(*want, k.cx, k.cy, k.r, k.r, clRed, clBlue);
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool << " to " << c.x2 << "," << c.y2;
    EXPECT_EQ(s.Canvas().Pen().Mode(), pmCopy);
  }
}

TEST_F(Shaded, AReleaseAwayFromTheLastMoveStillErasesThePreview) {
  // The preview drawn to (200, 50) goes; the circles fill the release box to (201, 50):
  // cw = 67, radius 33, centres 33, 100, 167.
  Prepare(s, 210, 80);
  s.SetShape("multisphere");
  s.MouseDown(mbLeft, {}, 0, 0);
  s.MouseMove({}, 200, 50);
  s.MouseUp(mbLeft, {}, 201, 50);
  auto want = Expected(210, 80, [](TCanvas&) {});
  for (int64_t cx : {33, 100, 167}) ShadeEllipse(*want, cx, 25, 33, 33, clBlack, clWhite);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST_F(Shaded, IntersphereFillsTheBoxOverItsPreviewAndAltTakesThePictureColours) {
  for (bool alt : {false, true}) {
    Prepare(s, 60, 50);
    s.Picture().SetPixel(5, 5, RGB(0, 200, 0));
    s.Picture().SetPixel(55, 41, RGB(90, 0, 90));
    s.Canvas().Pen().SetColor(clRed);
    s.Canvas().Brush().SetColor(clYellow);
    s.Canvas().Brush().SetStyle(bsClear);
    s.SetShape("intersphere");
    s.MouseDown(mbLeft, {}, 5, 5);
    s.MouseMove({}, 30, 30);
    s.MouseMove({}, 55, 41);
    s.MouseUp(mbLeft, alt ? TShiftState(ssAlt) : TShiftState(), 55, 41);
    // hw = 25, hh = 18: one ellipse about (30, 23), painted over the last preview.
    auto want = Expected(60, 50, [](TCanvas& k) {
      k.Pen().SetColor(clRed);
      k.Pen().SetMode(pmNotXor);
      k.Ellipse(5, 5, 55, 41);
    });
    want->SetPixel(5, 5, RGB(0, 200, 0));
    want->SetPixel(55, 41, RGB(90, 0, 90));
    const TColor c1 = alt ? RGB(0, 200, 0) : clRed, c2 = alt ? RGB(90, 0, 90) : clYellow;
    ShadeEllipse(*want, 30, 23, 25, 18, c1, c2);
    EXPECT_EQ(Diff(s.Picture(), *want), "") << "alt " << alt;
  }
}

TEST_F(Shaded, ZeroSizeDragsAndClicksLeaveAWhitePictureAsItWas) {
  const char* tools[] = {"intersphere", "multisphere", "dropletsphere", "wavesphere", "risingwavesphere",
                         "interprect",  "intercolumn", "decobar",       "decooval"};
  for (const char* tool : tools) {
    for (auto [x2, y2] : {std::pair{10, 50}, {50, 10}, {10, 10}}) {
      Prepare(s, 64, 64);
      s.SetShape(tool);
      const bool click = x2 == 10 && y2 == 10;
      if (click) {
        s.MouseDown(mbLeft, {}, 10, 10);
        s.MouseUp(mbLeft, {}, 10, 10);
      } else if (std::string(tool).find("sphere") == std::string::npos) {
        continue;  // only the spheres refuse a drag along an axis
      } else {
        Drag(s, 10, 10, x2, y2);
      }
      auto want = Expected(64, 64, [](TCanvas&) {});
      EXPECT_EQ(Diff(s.Picture(), *want), "") << tool << " to " << x2 << "," << y2;
    }
  }
}

TEST_F(Shaded, InterrectShowsTheCornersTransposedAndRefusesBoxesPastTheEdge) {
  // With a one-pixel black pen the preview outline inverts the top-left corner only, so it is
  // set to the inverse of red. A 16-pixel box keeps the fixed-point steps exact.
  auto corners = [&](int w, int h) {
    Prepare(s, w, h);
    s.Picture().SetPixel(4, 4, RGB(0, 255, 255));
    s.Picture().SetPixel(4, 20, clBlue);
    if (w > 20) s.Picture().SetPixel(20, 4, clLime);
    s.SetShape("interprect");
  };
  corners(30, 30);
  Drag(s, 4, 4, 20, 20);
  const TBitmap& p = s.Picture();
  EXPECT_EQ(p.GetPixel(4, 4), clRed);
  EXPECT_EQ(p.GetPixel(20, 4), clBlue);
  EXPECT_EQ(p.GetPixel(4, 20), clLime);
  EXPECT_EQ(p.GetPixel(20, 20), clWhite);
  // Top row halfway: red 255 -> 0 and blue 0 -> 255 in steps of 2^20 / 16.
  EXPECT_EQ(p.GetPixel(12, 4), RGB(127, 0, 127));
  EXPECT_EQ(p.GetPixel(21, 4), clWhite);
  // Dragged past the right edge: the picture keeps the preview and the corners as they were.
  corners(20, 30);
  Drag(s, 4, 4, 20, 20);
  auto want = Expected(20, 30, [](TCanvas& k) {
    k.Pen().SetMode(pmNotXor);
    k.Rectangle(4, 4, 20, 20);
  });
  want->SetPixel(4, 4, clRed);
  want->SetPixel(4, 20, clBlue);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST_F(Shaded, IntercolumnRepeatsOneGradientBetweenTheCornersOnEveryRow) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{5, 4, 30, 20}, {30, 20, 5, 4}, {-6, 3, 25, 40}, {10, 10, 10, 18}};
  for (const Case& c : cases) {
    TBitmap start;
    Pattern(start, 36, 30);
    s.Picture().Assign(start);
    s.Canvas().Pen().SetColor(clBlack);
    s.Canvas().Pen().SetWidth(1);
    s.SetShape("intercolumn");
    Drag(s, c.x1, c.y1, c.x2, c.y2);
    TBitmap want;
    want.Assign(start);
    want.Canvas().Pen().SetMode(pmNotXor);
    want.Canvas().Brush().SetStyle(bsClear);
    want.Canvas().Rectangle(c.x1, c.y1, c.x2, c.y2);
    const int x0 = std::min(c.x1, c.x2), x1 = std::max(c.x1, c.x2);
    const int y0 = std::min(c.y1, c.y2), y1 = std::max(c.y1, c.y2);
    auto clamped = [&](int x, int y) { return want.GetPixel(std::clamp(x, 0, 35), std::clamp(y, 0, 29)); };
    const TColor C1 = clamped(x0, y0), C2 = clamped(x1, y1);
    for (int row = y0; row <= y1; ++row) DrawGradientRow(want, row, x0, x1, C1, C2, true);
    EXPECT_EQ(Diff(s.Picture(), want), "") << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(Shaded, DecobarStrokesNarrowFromTheBrushColourTowardThePen) {
  // Pen 60, brush white, pen black: step 255 / 20 = 12.75, 20 strokes of widths 60 .. 22 over
  // the last preview, which the first stroke covers.
  Prepare(s, 100, 100);
  s.Canvas().Pen().SetWidth(60);
  s.Canvas().Brush().SetColor(clWhite);
  s.Canvas().Brush().SetStyle(bsClear);
  s.SetShape("decobar");
  Drag(s, 20, 50, 80, 50);
  auto want = Expected(100, 100, [](TCanvas& k) {
    for (int i = 1; i <= 20; ++i) {
      const int v = static_cast<int>(std::nearbyint(255 - 12.75 * i));
      k.Pen().SetWidth(62 - 2 * i);
      k.Pen().SetColor(RGB(v, v, v));
      k.MoveTo(20, 50);
      k.LineTo(80, 50);
    }
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
  EXPECT_EQ(s.Picture().GetPixel(50, 50), RGB(0, 0, 0));  // 255 - 20 * 12.75
  EXPECT_EQ(s.Canvas().Pen().Width(), 60);
  EXPECT_EQ(s.Canvas().Pen().Color(), clBlack);
}

TEST_F(Shaded, DecoStrokesRunFromTheBrushToThePenColourForEveryPenWidth) {
  // Brush grey 100, pen grey 50: every stroke lies between the two, the outermost near 100,
  // the axis near 50, whatever the pen's own width.
  for (const char* tool : {"decobar", "decooval"}) {
    for (int width : {0, 1, 10, 29, 30, 31, 45}) {
      SCOPED_TRACE(std::string(tool) + " width " + std::to_string(width));
      Prepare(s, 120, 120);
      s.Canvas().Pen().SetWidth(width);
      s.Canvas().Pen().SetColor(RGB(50, 50, 50));
      s.Canvas().Brush().SetColor(RGB(100, 100, 100));
      s.SetShape(tool);
      Drag(s, 20, 60, 100, std::string(tool) == "decobar" ? 60 : 100);
      int lowest = 255, highest = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
          TColor c = s.Picture().GetPixel(x, y);
          if (c == clWhite) continue;
          lowest = std::min(lowest, GetRValue(c));
          highest = std::max(highest, GetRValue(c));
        }
      EXPECT_GE(lowest, 50);
      EXPECT_LE(lowest, 53);  // pens wider than 30 stop a fraction of a step short
      EXPECT_GE(highest, 94);
      EXPECT_LE(highest, 100);
    }
  }
}

TEST_F(Shaded, DecoovalIsTheTwentyThirdToolAndLeavesItsLastRingInThePen) {
  ASSERT_GE(s.ShapeList.size(), 23u);
  EXPECT_EQ(s.ShapeList[22], "decooval");
  // A one-pixel pen draws rings of widths 28 .. 10 and takes its steps from that width, 30:
  // greys 255 - 25.5k from near the brush colour down to the pen's black, after the preview is
  // erased.
  for (TPenMode mode : {pmCopy, pmNotXor}) {
    Prepare(s, 90, 70);
    s.Canvas().Pen().SetColor(clBlack);
    s.Canvas().Pen().SetMode(mode);
    s.Canvas().Brush().SetColor(clWhite);
    s.SetShape(s.ShapeList[22]);
    Drag(s, 10, 10, 80, 60);
    auto want = Expected(90, 70, [](TCanvas& k) {
      for (int i = 1; i <= 10; ++i) {
        k.Pen().SetWidth(30 - 2 * i);
        const int v = static_cast<int>(std::nearbyint(255 - 25.5 * i));
        k.Pen().SetColor(RGB(v, v, v));
        k.Ellipse(10, 10, 80, 60);
      }
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << "mode " << mode;
    EXPECT_EQ(s.Canvas().Brush().Style(), bsClear);
    EXPECT_EQ(s.Canvas().Pen().Color(), clBlack);
    EXPECT_EQ(s.Canvas().Pen().Width(), 1);
    EXPECT_EQ(s.Canvas().Pen().Mode(), mode);
  }
}

TEST_F(Shaded, FarPointsTinyPicturesAndOddPensStayQuickAndInside) {
  const char* tools[] = {"intersphere", "multisphere", "dropletsphere", "wavesphere", "risingwavesphere",
                         "interprect",  "intercolumn", "decobar",       "decooval"};
  const int sizes[][2] = {{1, 1}, {0, 0}, {5, 3}, {64, 48}};
  const int drags[][4] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {INT_MIN, 20, INT_MAX, 22},
                          {30, INT_MIN, 31, INT_MAX},
                          {-1000000, -3, 2000000, 5},
                          {0, 0, 1, 1},
                          {-4, -4, 70, 60}};
  for (auto [w, h] : sizes)
    for (int pw : {0, 1, 40})
      for (const char* tool : tools) {
        SCOPED_TRACE(std::string(tool) + " " + std::to_string(w) + "x" + std::to_string(h) + " pen " +
                     std::to_string(pw));
        TzelDrawImage t;
        t.Picture().SetSize(w, h);
        t.Canvas().Pen().SetWidth(pw);
        t.Canvas().Brush().SetColor(clRed);
        t.SetShape(tool);
        const bool strokes = std::string(tool).starts_with("deco");
        for (const auto& d : drags) {
          // The canvas's own previews and strokes of huge figures are not what is tried here.
          const bool far = std::abs(int64_t(d[2]) - d[0]) >= 100000;
          if (far && strokes) continue;
          t.MouseDown(mbLeft, {}, d[0], d[1]);
          if (!far) t.MouseMove({}, d[2], d[3]);
          t.MouseUp(mbLeft, ssAlt, d[2], d[3]);
          EXPECT_EQ(t.Picture().Width(), w);
          EXPECT_EQ(t.Canvas().Pen().Width(), pw);
        }
      }
}

}  // namespace
