// The mouse frame around the tool branches, checked with probe tools and the basic tools that
// need no figures.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// The host is installed after host and s are constructed and removed before they are destroyed, so
// the registered pointer never outlives its object. Both are new for each test, so stroke state,
// pen settings and recorded cursor moves start afresh.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
  TzelDrawImage s;
};

// What a probe branch saw when it ran.
struct Seen {
  // Everything is held by value, because the frame goes on changing the stroke and the canvas
  // after the branch returns.
  char kind;
  TToolEvent e;
  TPoint start, last, pen;
  bool drawing;
  TPenMode savedMode;
  std::string lineDirection;
};
// Outlives the single tests, so each test that counts entries clears it first.
std::vector<Seen> gSeen;

// Records the state first and spoils the pen mode afterwards, so an entry shows what the frame
// handed over and not the probe's own change.
void Probe(char kind, TzelDrawImage& S, const TToolEvent& E) {
  // The initialiser is positional: its order must follow the fields of Seen.
  gSeen.push_back({kind, E, S.Stroke.StartPoint, S.Stroke.LastPoint, S.Canvas().PenPos(), S.Stroke.Drawing,
                   S.Stroke.SavedPenMode, S.Stroke.LineDirection});
  S.Canvas().Pen().SetMode(pmMaskNotPen);  // the frame must put the pen mode back
}

// Registers the probe tools once per process. Each test that needs them calls this itself, so the
// tests can run alone or in any order.
void RegisterProbe() {
  static bool done = false;
  if (done) return;
  done = true;
  // The letter tells the branches apart: small r is a release, capital R a right press.
  ToolRegistry().Register("test.probe", {.Press = [](TzelDrawImage& S, const TToolEvent& E) { Probe('p', S, E); },
                                         .Move = [](TzelDrawImage& S, const TToolEvent& E) { Probe('m', S, E); },
                                         .Release = [](TzelDrawImage& S, const TToolEvent& E) { Probe('r', S, E); },
                                         .Right = [](TzelDrawImage& S, const TToolEvent& E) { Probe('R', S, E); }});
  // Paints a single pixel, and only on a move, so the changed rectangle is known exactly and a
  // press or release changes nothing.
  ToolRegistry().Register(
      "test.dot", {.Move = [](TzelDrawImage& S, const TToolEvent& E) { S.Canvas().SetPixels(E.X, E.Y, clRed); }});
}

TEST_F(Frame, BranchesRunAtTheirPlaceInTheCommonSteps) {
  RegisterProbe();
  gSeen.clear();
  s.SetShape("test.probe");
  s.Canvas().Pen().SetMode(pmNotXor);
  s.MouseMove({}, 1, 1);  // no stroke yet: no move branch
  s.MouseDown(mbLeft, ssShift, 10, 20);
  s.MouseMove({}, 30, 40);
  s.MouseMove(ssCtrl, 35, 45);
  s.MouseUp(mbLeft, {}, 50, 60);
  s.MouseMove({}, 70, 80);  // stroke over

  // Six mouse calls leave four entries: the press, two moves and the release. The moves before and
  // after the stroke reach no branch.
  ASSERT_EQ(gSeen.size(), 4u);
  const Seen& p = gSeen[0];
  EXPECT_EQ(p.kind, 'p');
  EXPECT_EQ(p.e.X, 10);
  EXPECT_TRUE(p.e.Shift.Shift());
  // Start, last point and pen position are all set before the press branch runs, so a tool can
  // rely on them at once.
  EXPECT_EQ(p.start, Point(10, 20));
  EXPECT_EQ(p.last, Point(10, 20));
  EXPECT_EQ(p.pen, Point(10, 20));
  EXPECT_TRUE(p.drawing);
  EXPECT_EQ(p.savedMode, pmNotXor);
  EXPECT_EQ(p.lineDirection, "none");

  EXPECT_EQ(gSeen[1].kind, 'm');
  EXPECT_EQ(gSeen[1].last, Point(10, 20));  // still the previous position
  // The first move's position was stored only after its branch had run, so the second move finds
  // (30, 40) here and not its own (35, 45).
  EXPECT_EQ(gSeen[2].last, Point(30, 40));
  EXPECT_TRUE(gSeen[2].e.Shift.Ctrl());
  EXPECT_EQ(gSeen[3].kind, 'r');
  EXPECT_EQ(gSeen[3].e.X, 50);
  EXPECT_EQ(gSeen[3].last, Point(35, 45));
  // The release branch still runs inside the stroke; Drawing is cleared after it.
  EXPECT_TRUE(gSeen[3].drawing);
  EXPECT_FALSE(s.Stroke.Drawing);
  // The last point follows moves even when no stroke is open.
  EXPECT_EQ(s.Stroke.LastPoint, Point(70, 80));
  // Every branch left pmMaskNotPen behind, so this holds only if the saved mode was put back.
  EXPECT_EQ(s.Canvas().Pen().Mode(), pmNotXor);
}

TEST_F(Frame, RightPressNeverStartsAStrokeAndRightReleaseDoesNothing) {
  RegisterProbe();
  gSeen.clear();
  s.SetShape("test.probe");
  s.Canvas().Pen().SetColor(clRed);
  s.MouseDown(mbRight, {}, 30, 30);
  EXPECT_FALSE(s.Stroke.Drawing);
  EXPECT_EQ(s.Stroke.AnchorPoint, Point(30, 30));
  EXPECT_EQ(s.Stroke.DownPenColor, clRed);  // colours are kept for every press
  s.MouseUp(mbRight, {}, 31, 31);
  s.MouseMove({}, 32, 32);
  // The one entry is the right press; neither its release nor the later move reached the tool.
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].kind, 'R');
  EXPECT_EQ(s.Canvas().Pen().Mode(), pmCopy);

  // A right release in the middle of a stroke leaves it open.
  s.MouseDown(mbMiddle, {}, 5, 5);
  s.MouseUp(mbRight, {}, 6, 6);
  EXPECT_TRUE(s.Stroke.Drawing);
  s.MouseUp(mbMiddle, {}, 6, 6);
  EXPECT_FALSE(s.Stroke.Drawing);
}

// A right press sets the anchor, and a later left press with Ctrl and Shift starts there instead
// of at the click.
TEST_F(Frame, CtrlShiftPressStartsAtTheAnchorAndMovesTheCursor) {
  RegisterProbe();
  gSeen.clear();
  s.SetShape("test.probe");
  s.MouseDown(mbRight, {}, 30, 30);
  s.MouseUp(mbRight, {}, 30, 30);
  s.MouseDown(mbLeft, ssCtrl | ssShift, 100, 7);
  EXPECT_EQ(s.Stroke.StartPoint, Point(30, 30));
  EXPECT_EQ(s.Canvas().PenPos(), Point(30, 30));
  ASSERT_EQ(host.cursorMoves.size(), 1u);
  EXPECT_EQ(host.cursorMoves[0], Point(30, 30));
  ASSERT_EQ(gSeen.size(), 2u);
  // The event itself is rewritten: the tool gets X = 30, although the click was at 100. Entry 0 is
  // the right press.
  EXPECT_EQ(gSeen[1].e.X, 30);
  // Ctrl alone or Shift alone keeps the click position.
  s.MouseDown(mbLeft, ssCtrl, 100, 7);
  EXPECT_EQ(s.Stroke.StartPoint, Point(100, 7));
  EXPECT_EQ(host.cursorMoves.size(), 1u);
}

TEST_F(Frame, CtrlAltMovesAndReleasesAreIgnored) {
  RegisterProbe();
  gSeen.clear();
  s.SetShape("test.probe");
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseMove(ssCtrl | ssAlt, 40, 40);
  // The move is dropped before the common steps too, or the last point would be (40, 40).
  EXPECT_EQ(s.Stroke.LastPoint, Point(10, 10));
  s.MouseUp(mbLeft, ssCtrl | ssAlt, 40, 40);
  EXPECT_TRUE(s.Stroke.Drawing);  // the stroke stays open
  s.MouseMove({}, 50, 50);        // and later moves still reach the tool
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[1].kind, 'm');
}

TEST_F(Frame, ViewHearsOncePerHandlerWithTheChangedRectangle) {
  RegisterProbe();
  std::vector<TPictureChange> heard;
  s.SetOnChange([&](const TPictureChange& c) { heard.push_back(c); });
  s.SetShape("test.dot");
  s.MouseDown(mbLeft, {}, 3, 4);
  EXPECT_TRUE(heard.empty());
  s.MouseMove({}, 7, 9);
  ASSERT_EQ(heard.size(), 1u);
  // Right and bottom are exclusive: the one pixel (7, 9) gives (7, 9, 8, 10).
  EXPECT_EQ(heard[0].Rect, Rect(7, 9, 8, 10));
  EXPECT_FALSE(heard[0].SizeChanged);
  s.MouseUp(mbLeft, {}, 7, 9);
  EXPECT_EQ(heard.size(), 1u);

  s.Picture().SetSize(40, 30);
  // The resize happened outside the mouse handlers, so the pending change is passed on by hand.
  s.NotifyChanges();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_TRUE(heard[1].SizeChanged);
}

TEST_F(Frame, UnknownToolsDoOnlyTheFrame) {
  for (const char* name : {"", "nosuchtool", "Line", "chord9"}) {
    TzelDrawImage t;
    t.Canvas().Brush().SetColor(clRed);
    t.Canvas().Pen().SetWidth(5);
    t.SetShape(name);
    bool heard = false;
    t.SetOnChange([&](const TPictureChange&) { heard = true; });
    t.MouseDown(mbLeft, {}, 10, 10);
    t.MouseMove({}, 50, 60);
    t.MouseUp(mbLeft, {}, 50, 60);
    t.MouseDown(mbRight, {}, 20, 20);
    EXPECT_FALSE(heard) << name;
    EXPECT_EQ(t.Shape(), name);
    // The anchor belongs to the frame, so it is set even without a tool branch.
    EXPECT_EQ(t.Stroke.AnchorPoint, Point(20, 20));
  }
}

TEST_F(Frame, LastStagePressReturnsToTheBaseName) {
  const std::pair<const char*, const char*> cases[] = {
      {"arc3", "arc"},           {"chord3", "chord"},       {"pie3", "pie"},  {"bezier3", "bezier"},
      {"skewrect2", "skewrect"}, {"triangle2", "triangle"}, {"cube2", "cube"}};
  for (auto [stage, base] : cases) {
    s.SetShape(stage);
    s.MouseDown(mbLeft, {}, 5, 5);
    EXPECT_EQ(s.Shape(), base) << stage;
    // A Ctrl+Alt release is ignored, so no release branch runs on these figures. The stroke stays
    // open, and the next case's press starts a new one.
    s.MouseUp(mbLeft, ssCtrl | ssAlt, 5, 5);
  }
  s.SetShape("chord3");
  s.MouseDown(mbRight, {}, 5, 5);  // only a left or middle press resets
  EXPECT_EQ(s.Shape(), "chord3");
}

TEST_F(Frame, PolygonKeepsAtMostAHundredVertices) {
  s.SetShape("polygon");
  for (int i = 0; i < 150; ++i) {
    s.MouseDown(mbLeft, {}, i, i % 7);
    s.MouseUp(mbLeft, {}, i, i % 7);
    ASSERT_TRUE(s.Stroke.Drawing);
  }
  // Vertices past the limit are dropped and the first hundred kept, so the last is (99, 1), as 99
  // % 7 = 1.
  EXPECT_EQ(s.Stroke.PolyCount, 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(s.Stroke.PolyPoints[i], Point(i, i % 7)) << i;
  s.MouseDown(mbRight, {}, 0, 0);
  EXPECT_EQ(s.Stroke.PolyCount, 0);
  EXPECT_FALSE(s.Stroke.Drawing);
}

TEST_F(Frame, PolylineAndPolybezierEndOnlyAtARightPress) {
  s.SetShape("polyline");
  s.MouseDown(mbLeft, {}, 1, 1);
  s.MouseUp(mbLeft, {}, 1, 1);
  s.MouseDown(mbLeft, {}, 9, 1);
  s.MouseUp(mbLeft, {}, 9, 1);
  EXPECT_TRUE(s.Stroke.Drawing);
  EXPECT_EQ(s.Stroke.PolyCount, 2);
  s.MouseDown(mbRight, {}, 3, 3);
  EXPECT_FALSE(s.Stroke.Drawing);
  EXPECT_EQ(s.Stroke.PolyCount, 0);

  s.SetShape("polybezier");
  s.MouseDown(mbLeft, {}, 10, 10);
  // Ctrl fixes the first control point at the cursor, Shift the second.
  s.MouseMove(ssCtrl, 20, 30);
  s.MouseMove(ssShift, 40, 50);
  EXPECT_TRUE(s.Stroke.BezierCtrl1Fixed);
  EXPECT_TRUE(s.Stroke.BezierCtrl2Fixed);
  EXPECT_EQ(s.Stroke.BezierPoints[1], Point(20, 30));
  EXPECT_EQ(s.Stroke.BezierPoints[2], Point(40, 50));
  s.MouseUp(mbLeft, {}, 40, 50);
  EXPECT_TRUE(s.Stroke.Drawing);
  // A plain right press ends this curve but chains the next one from (60, 70) with both control
  // points free again; with Alt it ends the stroke.
  s.MouseDown(mbRight, {}, 60, 70);
  EXPECT_TRUE(s.Stroke.Drawing);
  EXPECT_FALSE(s.Stroke.BezierCtrl1Fixed);
  EXPECT_FALSE(s.Stroke.BezierCtrl2Fixed);
  EXPECT_EQ(s.Stroke.StartPoint, Point(60, 70));
  EXPECT_EQ(s.Stroke.LastPoint, Point(60, 70));
  s.MouseDown(mbRight, ssAlt, 61, 71);
  EXPECT_FALSE(s.Stroke.Drawing);
}

TEST_F(Frame, PaintPick) {
  // With Alt the pick mixes the pixels five to the left and right, each clamped to the picture: at
  // x = 2 these are -3, read as 0, and 7. The point (300, 999) clamps to (255, 255).
  struct Case {
    TShiftState shift;
    int x, y;
    TColor want;
  } cases[] = {
      {{}, 20, 10, clBlue},
      {ssAlt, 20, 10, TzelDrawImage::MixColors(clRed, clLime)},  // (15, 10) and (25, 10)
      {{}, -40, 10, RGB(1, 2, 3)},                               // outside: the nearest edge pixel
      {ssAlt, 2, 10, TzelDrawImage::MixColors(RGB(1, 2, 3), RGB(0, 0, 0x80))},
      {{}, 300, 999, RGB(9, 9, 9)},
  };
  for (const Case& c : cases) {
    // A pick changes the brush and clears the tool name, so each case needs a fresh image.
    TzelDrawImage t;
    t.Canvas().SetPixels(20, 10, clBlue);
    t.Canvas().SetPixels(15, 10, clRed);
    t.Canvas().SetPixels(25, 10, clLime);
    t.Canvas().SetPixels(0, 10, RGB(1, 2, 3));
    t.Canvas().SetPixels(7, 10, RGB(0, 0, 0x80));
    t.Canvas().SetPixels(255, 255, RGB(9, 9, 9));
    std::vector<TColor> picked;
    t.SetOnColorPicked([&](TzelDrawImage& sender, TColor col) {
      EXPECT_EQ(&sender, &t);
      picked.push_back(col);
    });
    t.SetShape("paintpick");
    // The style must start clear, or the bsSolid check below would prove nothing.
    ASSERT_EQ(t.Canvas().Brush().Style(), bsClear);
    t.MouseDown(mbLeft, c.shift, c.x, c.y);
    t.MouseUp(mbLeft, c.shift, c.x, c.y);
    EXPECT_EQ(t.Canvas().Brush().Color(), c.want) << c.x;
    EXPECT_EQ(t.Canvas().Brush().Style(), bsSolid);
    // Press and release together report one pick.
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], c.want);
    EXPECT_EQ(t.Shape(), "");
  }
}

}  // namespace
