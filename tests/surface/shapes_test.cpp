// The shapes completed at one release, driven through the mouse handlers and checked pixel by
// pixel against the same figures drawn directly on a canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host.h"
#include "platform/numeric.h"
#include "tests/surface/tool_test_support.h"

using namespace vorbel;
using namespace vorbel::tool_test;

namespace {

class Shapes : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
  TzelDrawImage s;
};

TEST_F(Shapes, ConcentricCopiesStepInwardByHalfTheDragOverStars) {
  // (10, 10)-(110, 60) with stars 3: dx = 100 div 2 div 3 = 16, dy = 50 div 2 div 3 = 8.
  struct Case {
    const char* tool;
    std::function<void(TCanvas&, int, int, int, int)> figure;
  } cases[] = {
      {"rectangle", [](TCanvas& k, int l, int t, int r, int b) { k.Rectangle(l, t, r, b); }},
      {"roundrect", [](TCanvas& k, int l, int t, int r, int b) { k.RoundRect(l, t, r, b, 10, 10); }},
      {"ellipse", [](TCanvas& k, int l, int t, int r, int b) { k.Ellipse(l, t, r, b); }},
  };
  for (const Case& c : cases) {
    for (TPenMode mode : {pmCopy, pmNotXor}) {
      TzelDrawImage s;
      Prepare(s, 120, 70);
      s.SetStars(3);
      s.SetShape(c.tool);
      s.Canvas().Pen().SetMode(mode);
      Drag(s, 10, 10, 110, 60);
      // In pmNotXor the outer figure is the last preview; the copies are drawn in any mode.
      auto want = Expected(120, 70, [&](TCanvas& k) {
        k.Pen().SetMode(mode);
        c.figure(k, 10, 10, 110, 60);
        c.figure(k, 26, 18, 94, 52);
        c.figure(k, 42, 26, 78, 44);
      });
      EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool << " mode " << mode;
      EXPECT_EQ(s.Canvas().Pen().Mode(), mode);
    }
  }
  // The exact rectangles of the rule.
  TzelDrawImage r;
  Prepare(r, 120, 70);
  r.SetStars(3);
  r.SetShape("rectangle");
  Drag(r, 10, 10, 110, 60);
  for (TPoint p : {Point(10, 10), Point(109, 59), Point(26, 18), Point(93, 51), Point(42, 26), Point(77, 43)})
    EXPECT_EQ(r.Picture().GetPixel(p.X, p.Y), clBlack) << p.X << "," << p.Y;
  for (TPoint p : {Point(110, 60), Point(94, 52), Point(78, 44), Point(50, 35)})
    EXPECT_EQ(r.Picture().GetPixel(p.X, p.Y), clWhite) << p.X << "," << p.Y;
}

TEST_F(Shapes, CopiesOfZeroStepAreTheOutlineDrawnAsOftenAsItShows) {
  // 4 div 2 div 1001 = 0: the 1000 copies are the outline itself. In pmCopy they change
  // nothing; in pmNotXor an even number of them cancels out.
  for (TPenMode mode : {pmCopy, pmNotXor}) {
    for (int stars : {1000, 1001}) {
      Prepare(s, 30, 30);
      s.SetStars(stars);
      s.SetShape("rectangle");
      s.Canvas().Pen().SetMode(mode);
      Drag(s, 10, 10, 14, 14);
      const bool extra = mode == pmNotXor && (stars - 1) % 2 == 1;
      auto want = Expected(30, 30, [&](TCanvas& k) {
        k.Pen().SetMode(pmNotXor);
        if (!extra) k.Rectangle(10, 10, 14, 14);
      });
      EXPECT_EQ(Diff(s.Picture(), *want), "") << "mode " << mode << " stars " << stars;
    }
  }
}

TEST_F(Shapes, MazeOfANarrowDragJoinsTheSameCorners) {
  // A drag 8 pixels wide: dx = 0, dy = 5; the x offsets vanish.
  Prepare(s, 40, 80);
  s.SetShape("maze");
  Drag(s, 10, 10, 18, 60);
  auto want = Expected(40, 80, [](TCanvas& k) {
    k.Rectangle(10, 10, 18, 60);
    for (int i = 1; i <= 10; ++i) {
      k.MoveTo(10, 60), k.LineTo(18, 60 - 5 * i);
      k.MoveTo(18, 60 - 5 * i), k.LineTo(18, 10);
      k.MoveTo(18, 10), k.LineTo(10, 10 + 5 * i);
      k.MoveTo(10, 10 + 5 * i), k.LineTo(10, 60);
    }
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST_F(Shapes, GlobeIsTheOutlineAndTenNarrowerEllipsesEachWay) {
  Prepare(s, 120, 100);
  s.SetShape("globe");
  Drag(s, 10, 5, 110, 95);  // dx = 5, dy = 4
  auto want = Expected(120, 100, [](TCanvas& k) {
    k.Ellipse(10, 5, 110, 95);
    for (int i = 1; i <= 10; ++i) {
      k.Ellipse(10 + 5 * i, 5, 110 - 5 * i, 95);
      k.Ellipse(10, 5 + 4 * i, 110, 95 - 4 * i);
    }
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST_F(Shapes, BlocksFillTheCellUnderThePointOnMoveAndRelease) {
  s.SetShape("blocks");
  s.Canvas().Brush().SetColor(clRed);
  s.MouseDown(mbLeft, {}, 13, 20);
  EXPECT_EQ(CountOf(s.Picture(), clRed), 0);  // no press branch
  s.MouseUp(mbLeft, {}, 13, 20);
  auto want = Expected(256, 256, [](TCanvas& k) {
    k.Brush().SetColor(clRed);
    k.FillRect(Rect(8, 16, 16, 24));
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");

  // Moves paint the cells they pass; a move with no stroke paints nothing.
  s.MouseMove({}, 100, 100);
  s.Canvas().Brush().SetColor(clBlue);
  s.MouseDown(mbLeft, {}, 40, 40);
  s.MouseMove({}, 41, 41);
  s.MouseMove({}, 49, 41);
  s.MouseUp(mbLeft, {}, 60, 41);
  auto want2 = Expected(256, 256, [](TCanvas& k) {
    k.Brush().SetColor(clRed);
    k.FillRect(Rect(8, 16, 16, 24));
    k.Brush().SetColor(clBlue);
    k.FillRect(Rect(40, 40, 64, 48));
  });
  EXPECT_EQ(Diff(s.Picture(), *want2), "");
}

TEST_F(Shapes, BlocksWithCellsOfNoPixelPaintNothing) {
  for (int blocks : {257, 1000, 0, -4}) {
    TzelDrawImage s;
    s.SetShape("blocks");
    s.SetBlocks(blocks);
    s.Canvas().Brush().SetColor(clRed);
    s.MouseDown(mbLeft, {}, 13, 20);
    s.MouseMove({}, 200, 200);
    s.MouseUp(mbLeft, {}, 255, 255);
    EXPECT_EQ(CountOf(s.Picture(), clWhite), 256 * 256) << blocks;
  }
  // An uneven split: a point in the remainder fills the cell beyond the grid, clipped.
  TzelDrawImage t;
  Prepare(t, 10, 7);
  t.SetShape("blocks");
  t.SetBlocks(3);  // cells of 3 x 2
  t.Canvas().Brush().SetColor(clRed);
  t.MouseDown(mbLeft, {}, 9, 6);
  t.MouseUp(mbLeft, {}, 9, 6);
  auto want = Expected(10, 7, [](TCanvas& k) {
    k.Brush().SetColor(clRed);
    k.FillRect(Rect(9, 6, 12, 8));
  });
  EXPECT_EQ(Diff(t.Picture(), *want), "");
}

TEST_F(Shapes, BarsAndBorderEraseTheirDottedPreviewAndFillWithTheBrush) {
  constexpr int W = 100, H = 80;
  struct Case {
    const char* tool;
    TPoint from, to;
    std::vector<TRect> fills;
  } cases[] = {
      // From y 5 (above 9) to H - 3 (below the last 10 rows): the whole height.
      {"bars", {20, 5}, {60, H - 3}, {Rect(0, 0, W, H)}},
      {"bars", {20, 20}, {60, 40}, {Rect(0, 20, W, 40)}},
      {"bars", {20, 10}, {60, 69}, {Rect(0, 10, W, 69)}},
      {"border",
       {10, 10},
       {25, 20},
       {Rect(0, 0, W, 10), Rect(0, H - 10, W, H), Rect(0, 0, 15, H), Rect(W - 15, 0, W, H)}},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s, W, H);
    s.SetShape(c.tool);
    s.Canvas().Brush().SetColor(clRed);
    Drag(s, c.from.X, c.from.Y, c.to.X, c.to.Y);
    auto want = Expected(W, H, [&](TCanvas& k) {
      k.Brush().SetColor(clRed);
      for (const TRect& r : c.fills) k.FillRect(r);
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool << " to " << c.to.Y;
    EXPECT_EQ(s.Canvas().Pen().Style(), psSolid);
    EXPECT_EQ(s.Canvas().Pen().Mode(), pmCopy);
  }
}

// The star polygon the rule describes: vertex k is vertex k - 1 turned by 2c pi / n about s.
std::vector<TPoint> StarPolygon(TPoint s, TPoint tip, int n, int c) {
  std::vector<TPoint> v{tip};
  const double angle = static_cast<double>(2 * c * Pi / n);
  for (int k = 1; k < n; ++k) v.push_back(TzelDrawImage::RotatePoint(s, v.back(), angle));
  return v;
}

TEST_F(Shapes, StarsArePentagramsHexagonsOrPolygons) {
  struct Case {
    int points;
    bool polygon;
    int step;
  } cases[] = {{5, false, 2}, {6, false, 1},  {5, true, 1},   {7, false, 3},
               {9, false, 4}, {11, false, 5}, {13, false, 1}, {3, false, 1}};
  const TPoint S{60, 60}, tip{60, 10};
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s, 120, 120);
    s.SetShape("star");
    s.SetStarPoints(c.points);
    s.SetPolygonChecked(c.polygon);
    s.Canvas().Brush().SetColor(clYellow);
    Drag(s, S.X, S.Y, tip.X, tip.Y);
    const std::vector<TPoint> v = StarPolygon(S, tip, c.points, c.step);
    auto want = Expected(120, 120, [&](TCanvas& k) {
      k.Brush().SetColor(clYellow);
      k.Polygon(v);
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.points << (c.polygon ? " polygon" : "");
    for (int k = 0; k < c.points; ++k) EXPECT_EQ(s.Stroke.StarVertices[k], v[k]) << c.points << " vertex " << k;
  }
  // The pentagram joins every second point: its second vertex is 144 degrees on (clockwise),
  // and even-odd filling leaves the centre pentagon empty.
  TzelDrawImage p;
  Prepare(p, 120, 120);
  p.SetShape("star");
  p.Canvas().Brush().SetColor(clYellow);
  Drag(p, 60, 60, 60, 10);
  EXPECT_EQ(p.Stroke.StarVertices[1], Point(89, 100));
  EXPECT_EQ(p.Picture().GetPixel(60, 60), clWhite);
  EXPECT_EQ(p.Picture().GetPixel(60, 25), clYellow);
}

TEST_F(Shapes, NestedStarsShareTheCentre) {
  Prepare(s, 120, 120);
  s.SetShape("star");
  s.SetStars(3);
  Drag(s, 60, 60, 90, 60);
  auto want = Expected(120, 120, [](TCanvas& k) {
    for (int u = 1; u <= 3; ++u)
      k.Polygon(StarPolygon({60, 60}, TzelDrawImage::ScalePoint({60, 60}, {90, 60}, u / 3.0), 5, 2));
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST_F(Shapes, StarsWithMorePointsThanTheVertexStoreDrawWhole) {
  Prepare(s, 120, 120);
  s.SetShape("star");
  s.SetStarPoints(20);
  Drag(s, 60, 60, 60, 10);
  const std::vector<TPoint> v = StarPolygon({60, 60}, {60, 10}, 20, 1);
  auto want = Expected(120, 120, [&](TCanvas& k) { k.Polygon(v); });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
  for (int k = 0; k < 13; ++k) EXPECT_EQ(s.Stroke.StarVertices[k], v[k]);
  // No points, or a negative count, draw nothing; one or two points draw a dot or a line.
  for (int n : {0, -3, 1, 2}) {
    Prepare(s, 120, 120);
    s.SetStarPoints(n);
    Drag(s, 60, 60, 60, 10);
    if (n <= 0) EXPECT_EQ(CountOf(s.Picture(), clWhite), 120 * 120) << n;
    else EXPECT_LT(CountOf(s.Picture(), clBlack), 120) << n;
  }
}

// The spiral of `steps` segments from `from` about `centre`, as the rule describes it.
// The pen starts at `pen`, where the erased preview ended.
std::unique_ptr<TBitmap> SpiralOf(int w, int h, TPoint centre, TPoint from, TPoint pen, int steps,
                                  TPenMode mode = pmCopy) {
  return Expected(w, h, [&](TCanvas& k) {
    k.Pen().SetMode(mode);
    const TPoint C{centre.X * 100, centre.Y * 100};
    TPoint p{from.X * 100, from.Y * 100};
    k.MoveTo(pen.X, pen.Y);
    for (int i = 0; i < steps; ++i) {
      p = TzelDrawImage::ScalePoint(C, TzelDrawImage::RotatePoint(C, p, static_cast<double>(Pi / 18)), 0.99);
      k.LineTo(p.X / 100, p.Y / 100);
    }
  });
}

TEST_F(Shapes, SpiralOfThreeTurnsIs108Segments) {
  Prepare(s, 120, 120);
  s.SetShape("spiral");
  Drag(s, 60, 60, 110, 60);
  for (int steps : {107, 108, 109}) {
    const std::string diff = Diff(s.Picture(), *SpiralOf(120, 120, {60, 60}, {110, 60}, {110, 60}, steps));
    EXPECT_EQ(diff.empty(), steps == 108) << steps << ": " << diff;
  }
  // The first step turns 10 degrees clockwise on screen, from 3 o'clock towards 6, to
  // (10875, 6860) in hundredths.
  EXPECT_EQ(s.Picture().GetPixel(110, 60), clBlack);
  EXPECT_EQ(s.Picture().GetPixel(108, 68), clBlack);
}

TEST_F(Shapes, SpiralOfManyTurnsEndsOnTheSamePictureAsStepByStep) {
  // After it has wound in, the spiral runs round a small cycle; the remaining turns are
  // drawn as often as they change the picture.
  for (TPenMode mode : {pmCopy, pmNotXor}) {
    for (int turns : {200, 201}) {
      Prepare(s, 120, 120);
      s.SetShape("spiral");
      s.SetSpirals(turns);
      s.Canvas().Pen().SetMode(mode);
      s.MouseDown(mbLeft, {}, 60, 60);
      s.MouseUp(mbLeft, {}, 100, 70);  // no preview: the erase leaves the pen at the press
      EXPECT_EQ(Diff(s.Picture(), *SpiralOf(120, 120, {60, 60}, {100, 70}, {60, 60}, turns * 36, mode)), "")
          << "mode " << mode << " turns " << turns;
    }
  }
  TzelDrawImage big;
  big.SetShape("spiral");
  big.SetSpirals(2000000000);
  big.MouseDown(mbLeft, {}, 128, 128);
  big.MouseUp(mbLeft, {}, 200, 128);  // returns at once
  EXPECT_GT(CountOf(big.Picture(), clBlack), 0);
}

TEST_F(Shapes, SpiroOnANonSquarePictureOnlyErasesItsPreview) {
  Prepare(s, 256, 200);
  s.SetShape("spiro");
  Drag(s, 168, 100, 188, 100);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "image must be square for spirographs");
  EXPECT_EQ(CountOf(s.Picture(), clWhite), 256 * 200);
}

// The spirograph of the rule about the centre of a square picture.
std::unique_ptr<TBitmap> SpiroOf(int side, int R1, int R2) {
  return Expected(side, side, [&](TCanvas& k) {
    const int c = side / 2;
    k.MoveTo(c + R1 + R2, c);
    double g = 0, h = 0;
    for (int i = 0; i < 1440; ++i) {
      const extended x = c + R1 * std::cos(extended(h)) + R2 * std::cos(extended(g));
      const extended y = c + R1 * std::sin(extended(h)) + R2 * std::sin(extended(g));
      k.LineTo(static_cast<int>(Round(x)), static_cast<int>(Round(y)));
      g = g + static_cast<double>(Pi / 18);
      h = h + static_cast<double>(extended(R2) / R1 * Pi / 18);
    }
  });
}

TEST_F(Shapes, SpiroRadiiAndMessages) {
  struct Case {
    TPoint press, release;
    const char* message;  // null: drawn
    int R1, R2;
  } cases[] = {
      {{168, 128}, {188, 128}, nullptr, 40, 20},
      {{168, 128}, {168, 151}, nullptr, 40, 23},
      {{134, 128}, {140, 128}, nullptr, 6, 6},
      {{134, 128}, {139, 128}, "both radi must be >5", 0, 0},
      {{133, 128}, {139, 128}, "both radi must be >5", 0, 0},
      {{128, 128}, {168, 128}, "both radi must be >5", 0, 0},
      {{128, 28}, {128, 58}, "sum of radi to large", 0, 0},    // 100 + 30 > 128
      {{0, 0}, {0, 0}, "sum of radi to large", 0, 0},          // 181 + 0, checked first
      {{168, 128}, {168, 128}, "both radi must be >5", 0, 0},  // zero-size drag
  };
  for (const Case& c : cases) {
    THeadlessHost h;
    SetHost(&h);
    TzelDrawImage s;
    s.SetShape("spiro");
    Drag(s, c.press.X, c.press.Y, c.release.X, c.release.Y);
    if (c.message) {
      ASSERT_EQ(h.messages.size(), 1u) << c.message;
      EXPECT_EQ(h.messages[0], c.message);
      EXPECT_EQ(CountOf(s.Picture(), clWhite), 256 * 256) << c.message;
    } else {
      EXPECT_TRUE(h.messages.empty()) << c.R1 << " " << c.R2;
      EXPECT_EQ(Diff(s.Picture(), *SpiroOf(256, c.R1, c.R2)), "") << c.R1 << " " << c.R2;
    }
    SetHost(&host);
  }
  // R1 40, R2 20: the curve starts at (188, 128).
  TzelDrawImage s;
  s.SetShape("spiro");
  Drag(s, 168, 128, 188, 128);
  EXPECT_EQ(s.Picture().GetPixel(188, 128), clBlack);
  EXPECT_EQ(s.Picture().GetPixel(189, 128), clWhite);
}

TEST_F(Shapes, ConeIsSymmetricAboutThePictureCentre) {
  // W 200, cx 100; a = (200 - 120) div 20 = 4, r = (200 - 160) div 20 = 2.
  Prepare(s, 200, 120);
  s.SetShape("cone");
  Drag(s, 60, 20, 80, 100);
  auto want = Expected(200, 120, [](TCanvas& k) {
    for (int i = 0; i <= 10; ++i) {
      k.MoveTo(100 + 4 * i, 20), k.LineTo(100 + 2 * i, 100);
      k.MoveTo(100 - 4 * i, 20), k.LineTo(100 - 2 * i, 100);
    }
    k.MoveTo(140, 20), k.LineTo(60, 20);
    k.MoveTo(120, 100), k.LineTo(80, 100);
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
  for (int x = 60; x <= 140; ++x) EXPECT_EQ(s.Picture().GetPixel(x, 20), clBlack) << x;
  EXPECT_EQ(s.Picture().GetPixel(120, 100), clBlack);
  EXPECT_EQ(s.Picture().GetPixel(80, 100), clWhite);  // every line into it leaves out its end
}

TEST_F(Shapes, RotateTextLeavesItsLastPreviewLine) {
  Prepare(s, 60, 60);
  s.SetShape("rotatetext");
  Drag(s, 5, 5, 50, 30);
  auto want = Expected(60, 60, [](TCanvas& k) {
    k.Pen().SetMode(pmNotXor);
    k.MoveTo(5, 5);
    k.LineTo(50, 30);
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

}  // namespace
