// The continuous stroke tools driven through the mouse protocol on a small picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "surface/kwAirBrush.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/random.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// The host is installed before the surface exists, so the airbrush's clock starts on it.
class Strokes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHost(&host);
    s = std::make_unique<TzelDrawImage>();
  }
  void TearDown() override {
    s.reset();
    SetHost(nullptr);
  }
  void Stroke(std::string_view shape, TPoint down, const std::vector<TPoint>& moves) {
    s->SetShape(shape);
    s->MouseDown(mbLeft, {}, down.X, down.Y);
    for (TPoint p : moves) s->MouseMove({}, p.X, p.Y);
    TPoint up = moves.empty() ? down : moves.back();
    s->MouseUp(mbLeft, {}, up.X, up.Y);
  }
  THeadlessHost host;
  std::unique_ptr<TzelDrawImage> s;
};

// A white picture of the given size drawn on by `draw` with a fresh canvas (black pen, width 1).
std::unique_ptr<TBitmap> Reference(int w, int h, const std::function<void(TCanvas&)>& draw) {
  auto b = std::make_unique<TBitmap>(w, h, pf24bit);
  b->Canvas().Brush().SetColor(clWhite);
  b->Canvas().FillRect(TRect{0, 0, w, h});
  draw(b->Canvas());
  return b;
}

// Empty when both pictures hold the same colours, else how they differ.
std::string Diff(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  int n = 0;
  std::ostringstream first;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      TColor ca = a.Canvas().Pixels(x, y), cb = b.Canvas().Pixels(x, y);
      if (ca != cb && n++ == 0) first << " first at (" << x << ", " << y << "): " << std::hex << ca << " vs " << cb;
    }
  return n ? std::to_string(n) + " pixels differ;" + first.str() : "";
}

}  // namespace

// Each case: press, moves, the ends of the segments the tool must draw, and the lock at the end.
TEST_F(Strokes, SLineLocksAnAxisAndFollowsOneEventLate) {
  struct Case {
    const char* what;
    TPoint down;
    std::vector<TPoint> moves, ends;
    const char* dir;
  };
  std::vector<Case> cases = {
      {"a tie locks h", {10, 10}, {{15, 15}}, {{15, 10}}, "h"},
      {"steeper locks v", {10, 10}, {{12, 30}}, {{10, 30}}, "v"},
      {"5 across h keeps it", {10, 50}, {{30, 50}, {40, 55}, {50, 57}}, {{30, 50}, {40, 50}, {50, 55}}, "h"},
      {"6 across h switches", {10, 50}, {{30, 50}, {33, 56}, {35, 80}}, {{30, 50}, {30, 56}, {33, 80}}, "v"},
      {"5 then 6 across v", {100, 10}, {{100, 40}, {105, 60}, {111, 80}}, {{100, 40}, {100, 60}, {111, 60}}, "h"},
      {"both axes leave h", {10, 50}, {{30, 50}, {40, 60}}, {{30, 50}, {40, 50}}, "h"},
  };
  // A slow horizontal drag with 1..3 pixels of vertical jitter: every segment ends on the
  // previous event's row, and the lock never leaves "h".
  Case jitter{"jitter", {10, 100}, {}, {}, "h"};
  const int jy[] = {0, 2, -1, 3, 1, -2, 0, 3, -1, 2};
  int prevY = 100;
  for (int i = 1; i <= 40; ++i) {
    TPoint p{10 + 5 * i, 100 + jy[i % 10]};
    jitter.moves.push_back(p);
    jitter.ends.push_back({p.X, prevY});
    prevY = p.Y;
  }
  cases.push_back(jitter);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s = std::make_unique<TzelDrawImage>();
    Stroke("sline", c.down, c.moves);
    auto ref = Reference(256, 256, [&](TCanvas& rc) {
      rc.MoveTo(c.down.X, c.down.Y);
      for (TPoint e : c.ends) rc.LineTo(e.X, e.Y);
    });
    EXPECT_EQ(Diff(s->Picture(), *ref), "");
    EXPECT_EQ(s->Stroke.LineDirection, c.dir);
    EXPECT_EQ(s->Canvas().PenPos(), c.ends.back());
  }
  // The next press starts without a lock.
  s->MouseDown(mbLeft, {}, 5, 5);
  EXPECT_EQ(s->Stroke.LineDirection, "none");
}

TEST_F(Strokes, SprayDotsFallInMinus15To14) {
  s->Canvas().Brush().SetColor(clRed);
  SetRandSeed(42);
  std::vector<TPoint> moves(300, TPoint{100, 100});
  Stroke("spray", {100, 100}, moves);
  // Two draws per dot, x first.
  SetRandSeed(42);
  auto ref = Reference(256, 256, [](TCanvas& rc) {
    for (int i = 0; i < 3000; ++i) {
      int dx = Random(30) - 15;
      int dy = Random(30) - 15;
      rc.SetPixels(100 + dx, 100 + dy, clRed);
    }
  });
  EXPECT_EQ(Diff(s->Picture(), *ref), "");
  int minX = 256, maxX = -1, minY = 256, maxY = -1;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if (s->Canvas().Pixels(x, y) == clRed) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  EXPECT_EQ(minX, 85);
  EXPECT_EQ(maxX, 114);
  EXPECT_EQ(minY, 85);
  EXPECT_EQ(maxY, 114);

  // Near a corner the dots outside the picture are dropped.
  s = std::make_unique<TzelDrawImage>();
  s->Canvas().Brush().SetColor(clBlue);
  Stroke("spray", {2, 253}, std::vector<TPoint>(20, TPoint{2, 253}));
  int dots = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) dots += s->Canvas().Pixels(x, y) == clBlue;
  EXPECT_GT(dots, 0);
}

TEST_F(Strokes, WaveLinesDrawWhatFreehandDraws) {
  const std::vector<TPoint> moves = {{40, 40}, {90, 60}, {120, 130}, {60, 200}, {60, 200}, {10, 150}};
  auto draw = [&](std::string_view shape) {
    auto surf = std::make_unique<TzelDrawImage>();
    std::swap(s, surf);
    s->Canvas().Pen().SetColor(clNavy);
    s->Canvas().Pen().SetWidth(3);
    Stroke(shape, {20, 30}, moves);
    std::swap(s, surf);
    return surf;
  };
  auto freehand = draw("freehand");
  auto ref = Reference(256, 256, [&](TCanvas& rc) {
    rc.Pen().SetColor(clNavy);
    rc.Pen().SetWidth(3);
    rc.MoveTo(20, 30);
    for (TPoint p : moves) rc.LineTo(p.X, p.Y);
  });
  ASSERT_EQ(Diff(freehand->Picture(), *ref), "");
  for (const char* name : {"waveline", "fastwaveline", "colorwaveline"}) {
    auto wave = draw(name);
    EXPECT_EQ(Diff(wave->Picture(), freehand->Picture()), "") << name;
    EXPECT_EQ(wave->Canvas().PenPos(), (TPoint{10, 150})) << name;
  }
}

// Each move also draws its mirror through the centre with W - x and H - y exactly, so x = 0
// maps to W, just outside the picture.
TEST_F(Strokes, BorderWaveLineMirrorsThroughTheCentre) {
  struct Case {
    int w, h;
  } sizes[] = {{256, 256}, {300, 200}};
  for (const Case& c : sizes) {
    const int w = c.w, h = c.h;  // plain names: the reference's drawing function reads them
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    s = std::make_unique<TzelDrawImage>();
    s->Picture().SetSize(w, h);
    const std::vector<TPoint> moves = {{30, 20}, {30, 40}, {0, 60}};
    Stroke("borderwaveline", {10, 20}, moves);
    auto ref = Reference(w, h, [&](TCanvas& rc) {
      TPoint last{10, 20};
      for (TPoint p : moves) {
        rc.MoveTo(last.X, last.Y);
        rc.LineTo(p.X, p.Y);
        rc.MoveTo(w - last.X, h - last.Y);
        rc.LineTo(w - p.X, h - p.Y);
        last = p;
      }
    });
    EXPECT_EQ(Diff(s->Picture(), *ref), "");
    EXPECT_EQ(s->Canvas().PenPos(), (TPoint{w, h - 60}));
  }
  // The worked example: (10, 20) -> (30, 20) also draws (246, 236) -> (226, 236).
  s = std::make_unique<TzelDrawImage>();
  Stroke("borderwaveline", {10, 20}, {{30, 20}});
  for (int x = 227; x <= 246; ++x) EXPECT_EQ(s->Canvas().Pixels(x, 236), clBlack) << x;
  EXPECT_EQ(s->Canvas().Pixels(226, 236), clWhite);
  EXPECT_EQ(s->Canvas().Pixels(236, 235), clWhite);
}

// Across a segment: how many pixels are black, cyan (white and not red), white or other.
struct Profile {
  int black = 0, cyan = 0, white = 0, other = 0;
};
Profile Across(const TCanvas& c, TPoint from, TPoint step, int n) {
  Profile p;
  for (int i = 0; i < n; ++i) {
    TColor col = c.Pixels(from.X + i * step.X, from.Y + i * step.Y);
    if (col == clBlack) ++p.black;
    else if (col == clAqua) ++p.cyan;
    else if (col == clWhite) ++p.white;
    else ++p.other;
  }
  return p;
}

TEST_F(Strokes, DecoLineIsABlackCoreInACyanBand) {
  TPen& pen = s->Canvas().Pen();
  pen.SetColor(clRed);
  pen.SetWidth(3);
  s->SetShape("decoline");
  s->MouseDown(mbLeft, {}, 20, 50);
  s->MouseMove({}, 120, 50);
  // The band uses the press colour even when the pen changes during the stroke.
  pen.SetColor(clBlue);
  s->MouseMove({}, 120, 150);
  s->MouseUp(mbLeft, {}, 120, 150);
  for (int x : {40, 70, 100}) {
    SCOPED_TRACE(x);
    Profile p = Across(s->Canvas(), {x, 40}, {0, 1}, 21);
    EXPECT_EQ(p.black, 3);
    EXPECT_EQ(p.cyan, 3);
    EXPECT_EQ(p.other, 0);
  }
  for (int y : {80, 110}) {
    SCOPED_TRACE(y);
    Profile p = Across(s->Canvas(), {110, y}, {1, 0}, 21);
    EXPECT_EQ(p.black, 3);
    EXPECT_EQ(p.cyan, 3);
    EXPECT_EQ(p.other, 0);
  }
  EXPECT_EQ(pen.Width(), 3);
  EXPECT_EQ(pen.Mode(), pmCopy);
  EXPECT_EQ(pen.Color(), clRed);
  EXPECT_EQ(s->Canvas().PenPos(), (TPoint{120, 150}));
}

// Moves 50 ms apart with the default interval of 100 ms: a dab only when more than 100 ms have
// passed since the last one, so the third and sixth moves lay one. Dab positions are 50 pixels
// apart so that the 40-pixel dabs never overlap.
TEST_F(Strokes, AirBrushLaysADabOnlyAfterItsInterval) {
  host.tick = 1000;
  s = std::make_unique<TzelDrawImage>();
  s->SetShape("airbrush");
  s->MouseDown(mbLeft, {}, 30, 30);
  EXPECT_EQ(s->Canvas().Pixels(30, 30), clWhite);  // a press lays nothing
  std::vector<TPoint> at;
  for (int i = 0; i < 8; ++i) {
    at.push_back({30 + 50 * (i % 4), 30 + 60 * (i / 4)});
    host.tick = 1000 + 50 * (i + 1);
    s->MouseMove({}, at.back().X, at.back().Y);
  }
  s->MouseUp(mbLeft, {}, at.back().X, at.back().Y);
  for (int i = 0; i < 8; ++i) {
    const bool dab = i == 2 || i == 5;
    EXPECT_EQ(s->Canvas().Pixels(at[i].X, at[i].Y), dab ? RGB(230, 230, 230) : clWhite) << i;
  }
  EXPECT_EQ(s->FAirBrush->LastTick(), 1300u);
}
