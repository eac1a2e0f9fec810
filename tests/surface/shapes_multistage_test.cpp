// The shapes of several strokes (arc, chord, pie, triangle, skewrect, cube, bezier), and every
// shape tool driven twice in pmNotXor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "tests/surface/tool_test_support.h"

using namespace vorbel;
using namespace vorbel::tool_test;

namespace {

// One stroke: the press at the first point, a move to each further one, the release at the last.
using TStroke = std::vector<TPoint>;

void Strokes(TzelDrawImage& s, const TStroke& k) {
  s.MouseDown(mbLeft, {}, k.front().X, k.front().Y);
  for (size_t i = 1; i < k.size(); ++i) s.MouseMove({}, k[i].X, k[i].Y);
  s.MouseUp(mbLeft, {}, k.back().X, k.back().Y);
}

class MultiStage : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
};

TEST_F(MultiStage, ArcChordPieTakeThreeStrokesAndTheFourthStartsAgain) {
  struct Case {
    const char* tool;
    std::function<void(TCanvas&)> figure;
  } cases[] = {
      {"arc", [](TCanvas& k) { k.Arc(10, 10, 90, 70, 90, 40, 50, 10); }},
      {"chord", [](TCanvas& k) { k.Chord(10, 10, 90, 70, 90, 40, 50, 10); }},
      {"pie", [](TCanvas& k) { k.Pie(10, 10, 90, 70, 90, 40, 50, 10); }},
  };
  for (const Case& c : cases) {
    const std::string base = c.tool;
    TzelDrawImage s;
    Prepare(s, 100, 80);
    s.Canvas().Brush().SetColor(clYellow);
    s.SetShape(base);
    auto ellipse = Expected(100, 80, [](TCanvas& k) {
      k.Brush().SetColor(clYellow);
      k.Pen().SetMode(pmNotXor);
      k.Ellipse(10, 10, 90, 70);
    });
    Strokes(s, {{10, 10}, {50, 50}, {90, 70}});
    EXPECT_EQ(s.Shape(), base + "1");
    EXPECT_EQ(s.Stroke.ArcRect, Rect(10, 10, 90, 70));
    EXPECT_EQ(Diff(s.Picture(), *ellipse), "") << base;
    // The start and end strokes show no preview; the first stroke's ellipse stays meanwhile.
    Strokes(s, {{20, 20}, {60, 30}, {90, 40}});
    EXPECT_EQ(s.Shape(), base + "2");
    EXPECT_EQ(s.Stroke.ArcStart, Point(90, 40));
    EXPECT_EQ(Diff(s.Picture(), *ellipse), "") << base;
    Strokes(s, {{50, 10}});
    EXPECT_EQ(s.Shape(), base + "3");
    EXPECT_EQ(s.Stroke.ArcEnd, Point(50, 10));
    auto figure = Expected(100, 80, [&](TCanvas& k) {
      k.Brush().SetColor(clYellow);
      c.figure(k);
    });
    EXPECT_EQ(Diff(s.Picture(), *figure), "") << base;

    // The fourth press is a new first stroke.
    Strokes(s, {{5, 5}, {30, 30}, {40, 35}});
    EXPECT_EQ(s.Shape(), base + "1");
    EXPECT_EQ(s.Stroke.ArcRect, Rect(5, 5, 40, 35));
    auto next = Expected(100, 80, [&](TCanvas& k) {
      k.Brush().SetColor(clYellow);
      c.figure(k);
      k.Pen().SetMode(pmNotXor);
      k.Ellipse(5, 5, 40, 35);
    });
    EXPECT_EQ(Diff(s.Picture(), *next), "") << base;

    // Choosing the tool again abandons the pending stage.
    s.SetShape(base);
    Strokes(s, {{60, 60}, {70, 70}});
    EXPECT_EQ(s.Shape(), base + "1");
  }
}

TEST_F(MultiStage, TriangleAndSkewRectDragTheirThirdCorner) {
  for (bool skew : {false, true}) {
    TzelDrawImage s;
    Prepare(s, 100, 80);
    const std::string base = skew ? "skewrect" : "triangle";
    s.SetShape(base);
    Strokes(s, {{10, 10}, {40, 20}, {60, 10}});
    EXPECT_EQ(s.Shape(), base + "1");
    auto edge = Expected(100, 80, [](TCanvas& k) { k.MoveTo(10, 10), k.LineTo(60, 10); });
    EXPECT_EQ(Diff(s.Picture(), *edge), "") << base;

    Strokes(s, {{60, 10}, {50, 70}, {75, 50}});
    EXPECT_EQ(s.Shape(), base + "2");
    const TPoint* p = s.Stroke.ShapePoints;
    EXPECT_EQ(p[0], Point(10, 10));
    EXPECT_EQ(p[1], Point(60, 10));
    EXPECT_EQ(p[2], Point(75, 50));
    if (skew) {
      EXPECT_EQ(p[3], Point(25, 50));  // P2 + P0 - P1: a parallelogram
    }
    auto want = Expected(100, 80, [&](TCanvas& k) {
      if (skew) k.Polyline(std::vector<TPoint>{{10, 10}, {60, 10}, {75, 50}, {25, 50}, {10, 10}});
      else k.Polyline(std::vector<TPoint>{{10, 10}, {60, 10}, {75, 50}, {10, 10}});
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << base;

    // The next press starts at the first edge again.
    Strokes(s, {{5, 70}, {20, 75}});
    EXPECT_EQ(s.Shape(), base + "1");
    EXPECT_EQ(s.Stroke.ShapePoints[0], Point(5, 70));
  }
}

TEST_F(MultiStage, CubeDepthTowardTheUpperRightShowsTheBackEdges) {
  TzelDrawImage s;
  Prepare(s, 160, 140);
  s.SetShape("cube");
  Strokes(s, {{50, 50}, {80, 80}, {100, 100}});
  EXPECT_EQ(s.Shape(), "cube1");
  Strokes(s, {{100, 100}, {110, 90}, {120, 80}});
  EXPECT_EQ(s.Shape(), "cube2");
  EXPECT_EQ(s.Stroke.ShapePoints[4], Point(120, 80));
  // v = (20, -20): q = P0, p = P1, q2 = P2; polyline P0, (70, 30), (120, 30), (120, 80), P2 and
  // the edge P1 to (120, 30).
  const TBitmap& b = s.Picture();
  for (TPoint on : {Point(50, 50), Point(75, 50), Point(100, 75), Point(75, 100), Point(50, 75), Point(60, 40),
                    Point(70, 30), Point(95, 30), Point(120, 30), Point(120, 55), Point(110, 90), Point(110, 40)})
    EXPECT_EQ(b.GetPixel(on.X, on.Y), clBlack) << on.X << "," << on.Y;
  for (TPoint off : {Point(70, 60), Point(95, 80), Point(120, 100), Point(75, 75), Point(130, 30), Point(60, 110)})
    EXPECT_EQ(b.GetPixel(off.X, off.Y), clWhite) << off.X << "," << off.Y;
  Strokes(s, {{10, 10}, {20, 20}});  // a new cube
  EXPECT_EQ(s.Shape(), "cube1");
}

TEST_F(MultiStage, CubeCornerTable) {
  // The depth direction picks the visible back edges; straight to the left shows none.
  struct Case {
    TPoint depth;
    std::vector<TPoint> back;  // the polyline; the single edge follows from it
    TPoint edgeFrom;
  } cases[] = {
      {{120, 80}, {{50, 50}, {70, 30}, {120, 30}, {120, 80}, {100, 100}}, {100, 50}},
      {{120, 120}, {{100, 50}, {120, 70}, {120, 120}, {70, 120}, {50, 100}}, {100, 100}},
      {{80, 120}, {{50, 50}, {30, 70}, {30, 120}, {80, 120}, {100, 100}}, {50, 100}},
      {{80, 80}, {{100, 50}, {80, 30}, {30, 30}, {30, 80}, {50, 100}}, {50, 50}},
      {{80, 100}, {}, {}},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s, 160, 140);
    s.SetShape("cube");
    s.MouseDown(mbLeft, {}, 50, 50);
    s.MouseUp(mbLeft, {}, 100, 100);  // no preview
    Strokes(s, {{100, 100}, c.depth});
    auto want = Expected(160, 140, [&](TCanvas& k) {
      k.Polyline(std::vector<TPoint>{{50, 50}, {100, 50}, {100, 100}, {50, 100}, {50, 50}});
      if (c.back.empty()) return;
      k.Polyline(c.back);
      const TPoint v{c.depth.X - 100, c.depth.Y - 100};
      k.MoveTo(c.edgeFrom.X, c.edgeFrom.Y);
      k.LineTo(c.edgeFrom.X + v.X, c.edgeFrom.Y + v.Y);
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.depth.X << "," << c.depth.Y;
  }
}

TEST_F(MultiStage, BezierTakesEndsThenBothControlPoints) {
  TzelDrawImage s;
  Prepare(s, 100, 100);
  s.SetShape("bezier");
  Strokes(s, {{10, 80}, {50, 90}, {90, 80}});
  EXPECT_EQ(s.Shape(), "bezier1");
  Strokes(s, {{20, 20}, {15, 15}, {10, 10}});
  EXPECT_EQ(s.Shape(), "bezier2");
  EXPECT_EQ(s.Stroke.BezierPoints[1], Point(10, 10));
  Strokes(s, {{80, 20}, {85, 15}, {90, 10}});
  EXPECT_EQ(s.Shape(), "bezier");
  auto want = Expected(100, 100, [](TCanvas& k) {
    k.PolyBezier(std::vector<TPoint>{{10, 80}, {10, 10}, {90, 10}, {90, 80}});
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");

  // A click for the ends of a new curve starts it at the click: the finished curve above is
  // not taken for the new one's preview.
  Strokes(s, {{50, 60}});
  Strokes(s, {{60, 60}});
  auto next = Expected(100, 100, [](TCanvas& k) {
    k.PolyBezier(std::vector<TPoint>{{10, 80}, {10, 10}, {90, 10}, {90, 80}});
    k.Pen().SetMode(pmNotXor);
    k.PolyBezier(std::vector<TPoint>{{50, 60}, {60, 60}, {50, 60}, {50, 60}});
  });
  EXPECT_EQ(Diff(s.Picture(), *next), "");
}

// A picture with something on it, so that pmNotXor changes are visible everywhere.
void Scene(TzelDrawImage& s, int side) {
  Prepare(s, side, side);
  TCanvas& c = s.Canvas();
  c.Brush().SetColor(TColor(0x408060));
  c.FillRect(Rect(0, 0, side, side / 2));
  c.Brush().SetColor(clRed);
  c.FillRect(Rect(side / 4, side / 4, side / 2, side));
  c.Brush().SetColor(clYellow);
  c.Pen().SetColor(clBlue);
  c.Pen().SetWidth(3);
}

struct TToolRun {
  const char* tool;
  std::vector<TStroke> strokes;
};

// Every tool of the family whose drawing all goes through the pen mode, with its strokes.
std::vector<TToolRun> NotXorRuns() {
  const TStroke drag{{20, 30}, {60, 90}, {90, 70}, {100, 100}};
  const TStroke click{{110, 40}};
  const TStroke click2{{30, 110}, {20, 100}, {40, 120}};
  std::vector<TToolRun> runs;
  for (const char* t : {"rectangle", "roundrect", "ellipse", "maze", "globe", "star", "spiral", "cone", "rotatetext"})
    runs.push_back({t, {drag}});
  runs.push_back({"spiro", {{{108, 128}, {120, 100}, {108, 150}}}});
  for (const char* t : {"arc", "chord", "pie", "bezier"}) runs.push_back({t, {drag, click, click2}});
  for (const char* t : {"triangle", "skewrect", "cube"}) runs.push_back({t, {drag, click2}});
  return runs;
}

TEST_F(MultiStage, EveryShapeDrawnTwiceInNotXorRestoresThePicture) {
  for (const TToolRun& r : NotXorRuns()) {
    for (bool collapsed : {false, true}) {
      TzelDrawImage s;
      Scene(s, 256);
      s.SetStars(3);
      auto before = Expected(256, 256, [&](TCanvas& k) { k.Draw(0, 0, s.Picture()); });
      s.SetShape(r.tool);
      s.Canvas().Pen().SetMode(pmNotXor);
      std::string shapeAfterFirst;
      for (int pass = 0; pass < 2; ++pass) {
        for (TStroke k : r.strokes) {
          if (collapsed)  // every point of every stroke the same: zero-size figures
            for (TPoint& p : k) p = r.strokes[0][0];
          Strokes(s, k);
        }
        if (pass == 0) shapeAfterFirst = s.Shape();
      }
      EXPECT_EQ(s.Shape(), shapeAfterFirst) << r.tool;
      EXPECT_EQ(Diff(s.Picture(), *before), "") << r.tool << (collapsed ? " collapsed" : "");
      EXPECT_EQ(s.Canvas().Pen().Mode(), pmNotXor);
    }
  }
}

TEST_F(MultiStage, FillToolsOfZeroSizeAreHarmless) {
  for (const char* tool : {"blocks", "bars", "border"}) {
    TzelDrawImage s;
    Prepare(s, 64, 48);
    s.SetShape(tool);
    s.Canvas().Brush().SetColor(clRed);
    Strokes(s, {{30, 20}});
    Strokes(s, {{30, 20}, {30, 20}, {30, 20}});
    Strokes(s, {{-5, -7}, {-5, -7}});
    Strokes(s, {{70, 50}, {70, 50}});
  }
  // A zero-size border fills no band; bars from a press below row 9 fill nothing.
  TzelDrawImage s;
  Prepare(s, 64, 48);
  s.SetShape("border");
  s.Canvas().Brush().SetColor(clRed);
  Strokes(s, {{30, 20}});
  EXPECT_EQ(CountOf(s.Picture(), clWhite), 64 * 48);
  s.SetShape("bars");
  Strokes(s, {{30, 20}});
  EXPECT_EQ(CountOf(s.Picture(), clWhite), 64 * 48);
}

}  // namespace
