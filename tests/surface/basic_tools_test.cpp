// The basic tools driven through the mouse handlers, checked pixel by pixel against the same
// figures drawn directly on a canvas.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/host.h"
#include "surface/zelDrawImage.h"
#include "tests/surface/tool_test_support.h"

using namespace vorbel;
using vorbel::tool_test::CountOf;
using vorbel::tool_test::Diff;

namespace {

constexpr int W = 120, H = 110;

// A surface with a W x H picture of one colour.
void Prepare(TzelDrawImage& s, TColor bg = clWhite) {
  s.Picture().SetSize(W, H);
  TBrushStyle style = s.Canvas().Brush().Style();
  s.Canvas().Brush().SetColor(bg);
  s.Canvas().FillRect(Rect(0, 0, W, H));
  s.Canvas().Brush().SetStyle(style);
}

// The picture a tool should leave: background bg, then `draw` on a fresh canvas.
std::unique_ptr<TBitmap> Expected(TColor bg, const std::function<void(TCanvas&)>& draw) {
  auto b = std::make_unique<TBitmap>(W, H, pf32bit);
  b->Canvas().Brush().SetColor(bg);
  b->Canvas().FillRect(Rect(0, 0, W, H));
  draw(b->Canvas());
  return b;
}

TEST(BasicTools, LineStrokeLeavesOneLineOrTheLastPreview) {
  struct Case {
    TPenMode mode;
    int width;
    TColor bg, pen;
  } cases[] = {
      {pmCopy, 1, clWhite, clBlack}, {pmCopy, 4, clWhite, clRed},
      {pmNotXor, 1, clGray, clRed},  // only the last preview stays: a single not-xor line
      {pmNotXor, 5, clGray, clRed},  {pmCopy, 3, clGray, clBlue},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s, c.bg);
    s.Canvas().Pen().SetColor(c.pen);
    s.Canvas().Pen().SetWidth(c.width);
    s.Canvas().Pen().SetMode(c.mode);
    s.MouseDown(mbLeft, {}, 10, 10);
    s.MouseMove({}, 80, 15);
    s.MouseMove({}, 20, 90);
    s.MouseMove({}, 50, 40);
    s.MouseUp(mbLeft, {}, 50, 40);
    auto want = Expected(c.bg, [&](TCanvas& k) {
      k.Pen().SetColor(c.pen);
      k.Pen().SetWidth(c.width);
      k.Pen().SetMode(c.mode);
      k.MoveTo(10, 10);
      k.LineTo(50, 40);
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << "mode " << c.mode << " width " << c.width;
    EXPECT_EQ(s.Canvas().Pen().Mode(), c.mode);
    // The release moves the pen to the start and draws only when not in pmNotXor.
    EXPECT_EQ(s.Canvas().PenPos(), c.mode == pmNotXor ? Point(10, 10) : Point(50, 40));
  }
  // The plain case in numbers: 40 pixels from (10, 10), the end pixel left out.
  TzelDrawImage s;
  Prepare(s);
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseMove({}, 50, 40);
  s.MouseUp(mbLeft, {}, 50, 40);
  EXPECT_EQ(CountOf(s.Picture(), clBlack), 40);
  EXPECT_EQ(s.Canvas().Pixels(10, 10), clBlack);
  EXPECT_EQ(s.Canvas().Pixels(50, 40), clWhite);
}

TEST(BasicTools, CtrlShiftPressDrawsFromTheAnchor) {
  THeadlessHost host;
  SetHost(&host);
  TzelDrawImage s;
  Prepare(s);
  s.MouseDown(mbRight, {}, 30, 30);
  s.MouseUp(mbRight, {}, 30, 30);
  s.MouseDown(mbLeft, ssCtrl | ssShift, 100, 7);
  s.MouseMove({}, 60, 50);
  s.MouseUp(mbLeft, {}, 60, 50);
  SetHost(nullptr);
  auto want = Expected(clWhite, [](TCanvas& k) {
    k.MoveTo(30, 30);
    k.LineTo(60, 50);
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
  ASSERT_EQ(host.cursorMoves.size(), 1u);
  EXPECT_EQ(host.cursorMoves[0], Point(30, 30));
}

TEST(BasicTools, FreehandChainsSegmentsAndCtrlAltMovesLeaveNoTrace) {
  TzelDrawImage s;
  Prepare(s);
  s.SetShape("freehand");
  s.MouseDown(mbLeft, {}, 5, 5);
  s.MouseMove({}, 40, 5);
  auto before = Expected(clWhite, [](TCanvas& k) {
    k.MoveTo(5, 5);
    k.LineTo(40, 5);
  });
  s.MouseMove(ssCtrl | ssAlt, 90, 90);  // ignored: no line, pen stays
  EXPECT_EQ(Diff(s.Picture(), *before), "");
  s.MouseUp(mbLeft, ssCtrl | ssAlt, 90, 90);  // ignored: the stroke stays open
  s.MouseMove({}, 40, 60);                    // no button held, still drawing
  s.MouseUp(mbLeft, {}, 40, 60);
  s.MouseMove({}, 100, 100);  // after the release: nothing
  auto want = Expected(clWhite, [](TCanvas& k) {
    k.MoveTo(5, 5);
    k.LineTo(40, 5);
    k.LineTo(40, 60);
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");

  TzelDrawImage t;  // a click without a move draws nothing
  Prepare(t);
  t.SetShape("freehand");
  t.MouseDown(mbLeft, {}, 20, 20);
  t.MouseUp(mbLeft, {}, 20, 20);
  EXPECT_EQ(CountOf(t.Picture(), clWhite), W * H);
}

// Clicks (press and release at one place) with a move to each next point between them.
void Clicks(TzelDrawImage& s, std::initializer_list<TPoint> pts) {
  for (TPoint p : pts) {
    s.MouseMove({}, p.X, p.Y);
    s.MouseDown(mbLeft, {}, p.X, p.Y);
    s.MouseUp(mbLeft, {}, p.X, p.Y);
  }
}

TEST(BasicTools, PolygonAndPolyline) {
  struct Case {
    const char* tool;
    bool solidBrush;
    int clicks;
  } cases[] = {
      {"polygon", false, 3}, {"polygon", true, 3}, {"polygon", true, 2}, {"polyline", false, 3}, {"polyline", true, 3},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s);
    if (c.solidBrush) s.Canvas().Brush().SetColor(clLime);
    s.SetShape(c.tool);
    if (c.clicks == 3) Clicks(s, {{0, 0}, {100, 0}, {100, 100}});
    else Clicks(s, {{0, 0}, {100, 0}});
    s.MouseDown(mbRight, {}, 100, c.clicks == 3 ? 100 : 0);  // at the last vertex
    EXPECT_FALSE(s.Stroke.Drawing);
    EXPECT_EQ(s.Stroke.PolyCount, 0);
    const bool polygon = std::string(c.tool) == "polygon" && c.clicks == 3;
    auto want = Expected(clWhite, [&](TCanvas& k) {
      if (c.solidBrush) k.Brush().SetColor(clLime);
      else k.Brush().SetStyle(bsClear);
      if (polygon) {
        // The band edges lie on the outline, which covers them in the pen colour.
        const TPoint tri[] = {{0, 0}, {100, 0}, {100, 100}};
        k.Polygon(tri);
      } else {
        k.Pen().SetMode(pmNotXor);
        k.MoveTo(0, 0);
        k.LineTo(100, 0);
        if (c.clicks == 3) k.LineTo(100, 100);
      }
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool << " brush " << c.solidBrush << " clicks " << c.clicks;
  }
}

TEST(BasicTools, PolygonOfManyClicksDrawsTheFirstHundredVertices) {
  TzelDrawImage s;
  Prepare(s);
  s.SetShape("polygon");
  std::vector<TPoint> pts;
  for (int i = 0; i < 150; ++i) pts.push_back(Point(10 + (i % 10) * 10, 10 + (i / 10) * 6));
  for (TPoint p : pts) {
    s.MouseDown(mbLeft, {}, p.X, p.Y);
    s.MouseUp(mbLeft, {}, p.X, p.Y);
  }
  // Clicks without moves leave no band, so only the right press draws.
  s.MouseDown(mbRight, {}, pts.back().X, pts.back().Y);
  auto want = Expected(clWhite, [&](TCanvas& k) {
    k.Brush().SetStyle(bsClear);
    k.Polygon(std::span<const TPoint>(pts.data(), 100));
  });
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST(BasicTools, PolyBezierPreviewsAndPins) {
  struct Case {
    TShiftState lastMove;
    TPoint c1, c2;
  } cases[] = {
      {{}, {10, 60}, {50, 10}},
      {ssCtrl, {50, 60}, {50, 10}},
      {ssShift, {10, 60}, {50, 60}},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s);
    s.SetShape("polybezier");
    s.MouseDown(mbLeft, {}, 10, 10);
    s.MouseMove({}, 30, 40);
    s.MouseMove({}, 70, 20);
    s.MouseMove(c.lastMove, 50, 60);
    s.MouseUp(mbLeft, {}, 50, 60);
    auto want = Expected(clWhite, [&](TCanvas& k) {
      k.Pen().SetMode(pmNotXor);
      const TPoint b[] = {{10, 10}, c.c1, c.c2, {50, 60}};
      k.PolyBezier(b);
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.c1.X << "," << c.c1.Y;
    EXPECT_EQ(s.Canvas().Pen().Mode(), pmCopy);
    EXPECT_TRUE(s.Stroke.Drawing);
  }
}

TEST(BasicTools, FloodFill) {
  struct Case {
    TShiftState shift;
    bool clearBrush;
    TPoint at;
    int redWant;
  } cases[] = {
      // A blue frame (20..59 x 30..69) with a green dot inside on white.
      {{}, false, {0, 0}, W * H - 40 * 40},  // the white around the frame
      {{}, false, {40, 50}, 38 * 38 - 1},    // inside; the green dot stays
      {ssAlt, false, {40, 50}, 38 * 38},     // border fill up to the blue pen colour
      {{}, true, {40, 50}, 0},               // clear brush: nothing
      {{}, false, {-3, 50}, 0},              // outside the picture: nothing
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s);
    TCanvas& k = s.Canvas();
    k.Brush().SetColor(clBlue);
    k.FrameRect(Rect(20, 30, 60, 70));
    k.SetPixels(45, 55, clGreen);
    k.Pen().SetColor(clBlue);
    k.Brush().SetColor(clRed);
    if (c.clearBrush) k.Brush().SetStyle(bsClear);
    s.SetShape("floodfill");
    s.MouseDown(mbLeft, c.shift, c.at.X, c.at.Y);
    s.MouseUp(mbLeft, c.shift, c.at.X, c.at.Y);
    EXPECT_EQ(CountOf(s.Picture(), clRed), c.redWant) << c.at.X << "," << c.at.Y << " alt " << c.shift.Alt();
    EXPECT_EQ(CountOf(s.Picture(), clBlue), 156);
  }
}

}  // namespace

namespace {

// Probe tools whose move is the shared rubber band of one kind and whose release draws nothing.
template <TBandKind K>
void BandMove(TzelDrawImage& S, const TToolEvent& E) {
  S.RubberBand(K, E.X, E.Y);
}

TEST(BasicTools, RubberBandLeavesOnlyTheLastPreviewOfEachKind) {
  static const bool registered = [] {
    ToolRegistry().Register("test.band.line", {.Move = &BandMove<TBandKind::Line>});
    ToolRegistry().Register("test.band.rect", {.Move = &BandMove<TBandKind::Rectangle>});
    ToolRegistry().Register("test.band.round", {.Move = &BandMove<TBandKind::RoundRect>});
    ToolRegistry().Register("test.band.ellipse", {.Move = &BandMove<TBandKind::Ellipse>});
    ToolRegistry().Register("test.band.dotted", {.Move = &BandMove<TBandKind::DottedRect>});
    return true;
  }();
  (void)registered;
  struct Case {
    const char* tool;
    std::function<void(TCanvas&)> last;  // the preview from (15, 12) to (70, 50)
  } cases[] = {
      {"test.band.line",
       [](TCanvas& k) {
         k.MoveTo(15, 12);
         k.LineTo(70, 50);
       }},
      {"test.band.rect", [](TCanvas& k) { k.Rectangle(15, 12, 70, 50); }},
      {"test.band.round", [](TCanvas& k) { k.RoundRect(15, 12, 70, 50, 10, 10); }},
      {"test.band.ellipse", [](TCanvas& k) { k.Ellipse(15, 12, 70, 50); }},
      {"test.band.dotted",
       [](TCanvas& k) {
         k.Pen().SetStyle(psDot);
         k.Rectangle(15, 12, 70, 50);
       }},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Prepare(s, clGray);
    s.Canvas().Pen().SetColor(clRed);
    s.Canvas().Pen().SetWidth(c.tool == std::string("test.band.dotted") ? 1 : 3);
    s.Canvas().Brush().SetColor(clYellow);  // a solid brush previews filled shapes
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, 15, 12);
    s.MouseMove({}, 100, 90);
    s.MouseMove({}, 5, 100);
    s.MouseMove({}, 70, 50);
    s.MouseUp(mbLeft, {}, 70, 50);
    auto want = Expected(clGray, [&](TCanvas& k) {
      k.Pen().SetColor(clRed);
      k.Pen().SetWidth(s.Canvas().Pen().Width());
      k.Brush().SetColor(clYellow);
      k.Pen().SetMode(pmNotXor);
      c.last(k);
    });
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool;
    EXPECT_EQ(s.Canvas().Pen().Mode(), pmCopy) << c.tool;
    EXPECT_EQ(s.Canvas().Pen().Style(), psSolid) << c.tool;
    EXPECT_EQ(s.Stroke.LastPoint, Point(70, 50));
  }
}

}  // namespace
