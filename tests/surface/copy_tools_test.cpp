// The copy, clone, range and symmetry tools driven through the mouse handlers, checked pixel
// by pixel; the range tools also against a plain whole-range version built from the surface's
// own clip operations.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "effects/zelPaintFX.h"
#include "surface/zelDrawImage.h"
#include "tool_test_support.h"

using namespace vorbel;
using tool_test::Diff;
using tool_test::FillPicture;

namespace {

// Every pixel a different colour.
TColor PatternAt(int x, int y) { return RGB((x * 7 + 3) & 255, (y * 5 + 11) & 255, (x * 3 + y * 13) & 255); }

void Pattern(TzelDrawImage& s, int w, int h) {
  s.Picture().SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Picture().SetPixel(x, y, PatternAt(x, y));
}

// A copy of the picture, 32-bit like it.
std::unique_ptr<TBitmap> Copy(const TBitmap& b) {
  auto c = std::make_unique<TBitmap>();
  c->Assign(b);
  return c;
}

void Click(TzelDrawImage& s, int x, int y, TShiftState sh = {}) {
  s.MouseDown(mbLeft, sh, x, y);
  s.MouseUp(mbLeft, sh, x, y);
}

void RightClick(TzelDrawImage& s, int x, int y) {
  s.MouseDown(mbRight, {}, x, y);
  s.MouseUp(mbRight, {}, x, y);
}

// A snapshot drag from a to b through a few moves, released at `up` (b when not given).
void Snapshot(TzelDrawImage& s, TPoint a, TPoint b, std::optional<TPoint> up = {}) {
  s.SetShape("snapshot");
  s.MouseDown(mbLeft, {}, a.X, a.Y);
  s.MouseMove({}, (a.X + b.X) / 2, a.Y + 3);
  s.MouseMove({}, b.X + 5, b.Y - 2);
  s.MouseMove({}, b.X, b.Y);
  const TPoint u = up.value_or(b);
  s.MouseUp(mbLeft, {}, u.X, u.Y);
}

// ---- snapshot and paste ----

TEST(CopyTools, SnapshotSetsTheRangeAndLeavesThePictureBrushAndPenAsTheyWere) {
  // Released at the last move point and elsewhere: no band stays behind either way.
  for (bool elsewhere : {false, true}) {
    TzelDrawImage s;
    Pattern(s, 60, 50);
    auto before = Copy(s.Picture());
    TCanvas& c = s.Canvas();
    c.Brush().SetColor(clLime);
    c.Pen().SetWidth(6);
    c.Pen().SetMode(pmCopy);
    Snapshot(s, {10, 10}, {20, 30}, elsewhere ? std::optional<TPoint>(TPoint{40, 45}) : std::nullopt);
    EXPECT_EQ(Diff(s.Picture(), *before), "") << "elsewhere " << elsewhere;
    const TRect want = elsewhere ? Rect(10, 10, 40, 45) : Rect(10, 10, 20, 30);
    EXPECT_EQ(s.Stroke.RangeRect, want);
    EXPECT_EQ(s.Shape(), "");
    EXPECT_EQ(c.Brush().Style(), bsSolid);
    EXPECT_EQ(c.Pen().Width(), 6);
    EXPECT_EQ(c.Pen().Style(), psSolid);
    EXPECT_EQ(c.Pen().Mode(), pmCopy);
  }
  // During the drag the band is a dotted rectangle drawn with a one-pixel pen.
  TzelDrawImage s;
  Pattern(s, 60, 50);
  s.Canvas().Pen().SetWidth(6);
  s.SetShape("snapshot");
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseMove({}, 30, 20);
  EXPECT_EQ(s.Canvas().Pen().Width(), 1);
  EXPECT_EQ(s.Canvas().Brush().Style(), bsClear);
  EXPECT_NE(s.Canvas().Pixels(10, 10), PatternAt(10, 10));  // first dot of the band
  EXPECT_EQ(s.Canvas().Pixels(13, 10), PatternAt(13, 10));  // a gap
  EXPECT_EQ(s.Canvas().Pixels(20, 15), PatternAt(20, 15));  // inside
}

TEST(CopyTools, SnapshotReleaseWithoutItsPressChangesNothing) {
  TzelDrawImage s;
  Pattern(s, 40, 40);
  s.Canvas().Pen().SetWidth(4);
  s.SetShape("snapshot");
  s.MouseUp(mbLeft, {}, 20, 20);
  EXPECT_EQ(s.Shape(), "snapshot");
  EXPECT_EQ(s.Canvas().Pen().Width(), 4);
  EXPECT_EQ(s.Stroke.RangeRect, Rect(0, 0, 256, 256));
}

TEST(CopyTools, PasteCopiesTheBlockOfTheRangeToTheReleasePoint) {
  TzelDrawImage s;
  Pattern(s, 130, 125);
  Snapshot(s, {10, 10}, {20, 30});
  auto want = Copy(s.Picture());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) want->SetPixel(100 + x, 100 + y, PatternAt(10 + x, 10 + y));
  s.SetShape("paste");
  s.MouseDown(mbLeft, {}, 100, 100);
  s.MouseMove({}, 50, 60);  // without Shift a move stamps nothing
  s.MouseUp(mbLeft, {}, 100, 100);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST(CopyTools, PasteWithShiftStampsACopyAtEveryMove) {
  TzelDrawImage s;
  FillPicture(s, 80, 60, clWhite);
  s.Picture().SetPixel(2, 3, clRed);
  s.Stroke.RangeRect = Rect(0, 0, 5, 5);  // 5 x 5 block, the red pixel at (2, 3) in it
  s.SetShape("paste");
  s.MouseDown(mbLeft, {}, 30, 30);
  const TPoint moves[] = {{40, 10}, {60, 50}, {10, 40}};
  for (TPoint p : moves) s.MouseMove(ssShift, p.X, p.Y);
  s.MouseUp(mbLeft, {}, 70, 20);
  auto want = std::make_unique<TBitmap>(80, 60, pf32bit);
  want->SetPixel(2, 3, clRed);
  for (TPoint p : {TPoint{40, 10}, TPoint{60, 50}, TPoint{10, 40}, TPoint{70, 20}})
    want->SetPixel(p.X + 2, p.Y + 3, clRed);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST(CopyTools, PasteCopiesOnlyWhatLiesOnThePicture) {
  struct Case {
    TRect range;
    TPoint at;
  } cases[] = {
      {{-5, -5, 5, 5}, {20, 20}},            // source partly off the picture
      {{30, 30, 50, 45}, {-10, 25}},         // source and target partly off
      {{100, 100, 120, 120}, {5, 5}},        // source wholly off: nothing
      {{0, 0, 40, 35}, {3, 2}},              // the picture over itself, down and right
      {{0, 0, 40, 35}, {-3, -2}},            // and up and left
      {{INT_MIN, 0, INT_MAX, 10}, {0, 0}},   // a huge range
      {{0, 0, 10, 10}, {INT_MAX, INT_MIN}},  // a far-off target
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Pattern(s, 40, 35);
    auto want = Copy(s.Picture());
    const int64_t w = int64_t(c.range.Right) - c.range.Left, h = int64_t(c.range.Bottom) - c.range.Top;
    for (int y = 0; y < 35; ++y)
      for (int x = 0; x < 40; ++x) {
        const int64_t sx = x - int64_t(c.at.X) + c.range.Left, sy = y - int64_t(c.at.Y) + c.range.Top;
        const int64_t i = x - int64_t(c.at.X), j = y - int64_t(c.at.Y);
        if (i >= 0 && i < w && j >= 0 && j < h && sx >= 0 && sx < 40 && sy >= 0 && sy < 35)
          want->SetPixel(x, y, PatternAt(int(sx), int(sy)));
      }
    s.Stroke.RangeRect = c.range;
    s.SetShape("paste");
    Click(s, c.at.X, c.at.Y);
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.range.Left << "," << c.range.Top << " at " << c.at.X;
  }
}

// A range dragged up or to the left copies nothing with any range tool.
TEST(CopyTools, InvertedRangeCopiesNothing) {
  for (const char* tool : {"paste", "pastecolor", "pastecolorx", "transcopy", "rangemove", "rangesmear"}) {
    for (TPoint corner : {TPoint{5, 30}, TPoint{30, 5}, TPoint{5, 5}}) {
      TzelDrawImage s;
      Pattern(s, 50, 40);
      s.Canvas().Brush().SetColor(PatternAt(12, 12));
      auto before = Copy(s.Picture());
      Snapshot(s, {20, 20}, corner);
      EXPECT_EQ(s.Stroke.RangeRect, Rect(20, 20, corner.X, corner.Y));
      s.SetShape(tool);
      s.MouseDown(mbLeft, {}, 10, 10);
      s.MouseMove(ssShift, 15, 12);
      s.MouseUp(mbLeft, {}, 15, 12);
      EXPECT_EQ(Diff(s.Picture(), *before), "") << tool << " to " << corner.X << "," << corner.Y;
    }
  }
}

// ---- pastecolor, pastecolorx, transcopy ----

TEST(CopyTools, PasteColorKeepsTheBrushColourAndPasteColorXTheOthersButBlack) {
  // Range 4 x 1: red, green, black, white; pasted at (10, 5) over blue.
  const TColor row[] = {clRed, clLime, clBlack, clWhite};
  struct Case {
    const char* tool;
    TColor brush;
    TColor want[4];
  } cases[] = {
      {"pastecolor", clRed, {clRed, clBlue, clBlue, clBlue}},
      {"pastecolor", clBlack, {clBlue, clBlue, clBlue, clBlue}},  // black is never pasted
      {"pastecolorx", clRed, {clBlue, clLime, clBlue, clWhite}},
      {"pastecolorx", clWhite, {clRed, clLime, clBlue, clBlue}},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    FillPicture(s, 20, 10, clBlue);
    for (int i = 0; i < 4; ++i) s.Picture().SetPixel(i, 0, row[i]);
    s.Stroke.RangeRect = Rect(0, 0, 3, 0);
    s.Canvas().Brush().SetColor(c.brush);
    s.SetShape(c.tool);
    Click(s, 10, 5);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s.Canvas().Pixels(10 + i, 5), c.want[i]) << c.tool << " brush " << ColorToString(c.brush) << " " << i;
    EXPECT_EQ(s.Canvas().Pixels(14, 5), clBlue);
    EXPECT_FALSE(s.FClip.Transparent());
    EXPECT_EQ(s.Stroke.ClipCopyMode, cmSrcCopy);
  }
}

TEST(CopyTools, TransCopyPlacesTheRangeWithItsWhiteReplacedByTheBrush) {
  for (bool clearBrush : {false, true}) {
    TzelDrawImage s;
    FillPicture(s, 60, 40, clWhite);
    for (int x = 2; x < 8; ++x) s.Picture().SetPixel(x, 3, clBlack);  // a black line in the range
    for (int y = 20; y < 40; ++y)
      for (int x = 30; x < 60; ++x) s.Picture().SetPixel(x, y, clLime);  // the target area
    s.Stroke.RangeRect = Rect(0, 0, 9, 5);                               // 10 x 6, inclusive
    s.Canvas().Brush().SetColor(clRed);
    if (clearBrush) s.Canvas().Brush().SetStyle(bsClear);
    s.SetShape("transcopy");
    Click(s, 35, 25);
    for (int y = 24; y < 32; ++y)
      for (int x = 34; x < 46; ++x) {
        const bool in = x >= 35 && x < 45 && y >= 25 && y < 31;
        const bool line = y == 28 && x >= 37 && x < 43;
        const TColor want = !in ? clLime : line ? clBlack : clearBrush ? clLime : clRed;
        EXPECT_EQ(s.Canvas().Pixels(x, y), want) << x << "," << y << " clear " << clearBrush;
      }
  }
}

// ---- rangemove, rangesmear ----

TEST(CopyTools, RangeMoveOnWhiteDragsOneCopyThatStaysAtTheRelease) {
  TzelDrawImage s;
  FillPicture(s, 80, 60, clWhite);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) s.Picture().SetPixel(x, y, PatternAt(x, y));
  s.Stroke.RangeRect = Rect(0, 0, 4, 3);
  auto copyAt = [](int px, int py) {
    auto b = std::make_unique<TBitmap>(80, 60, pf32bit);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        b->SetPixel(x, y, PatternAt(x, y));
        b->SetPixel(px + x, py + y, PatternAt(x, y));
      }
    return b;
  };
  s.SetShape("rangemove");
  s.MouseDown(mbLeft, {}, 20, 20);
  EXPECT_EQ(Diff(s.Picture(), *copyAt(20, 20)), "");
  s.MouseMove({}, 40, 10);
  EXPECT_EQ(Diff(s.Picture(), *copyAt(40, 10)), "");
  s.MouseMove({}, 60, 40);
  s.MouseUp(mbLeft, {}, 60, 40);
  EXPECT_EQ(Diff(s.Picture(), *copyAt(60, 40)), "");
  // Later copies by the canvas are plain again.
  EXPECT_EQ(s.Canvas().CopyMode(), cmSrcCopy);
  EXPECT_EQ(s.Stroke.ClipCopyMode, cmSrcInvert);
  s.SetShape("paste");
  Click(s, 10, 50);
  EXPECT_EQ(s.Canvas().Pixels(10, 50), PatternAt(0, 0));
}

// A distortion brush after a range move draws its picture back plainly, exactly as on a
// surface that never ran the range tool.
TEST(CopyTools, DistortionBrushAfterRangeMoveCopiesPlainly) {
  for (const char* brush : {"zoombrush", "twistbrush", "fisheyebrush"}) {
    TzelDrawImage s, fresh;
    Pattern(s, 90, 70);
    s.Stroke.RangeRect = Rect(5, 5, 24, 19);
    s.SetShape("rangemove");
    s.MouseDown(mbLeft, {}, 40, 30);
    s.MouseMove({}, 50, 35);
    s.MouseUp(mbLeft, {}, 50, 35);
    fresh.Picture().Assign(s.Picture());
    for (TzelDrawImage* x : {&s, &fresh}) {
      x->Canvas().Pen().SetWidth(12);
      x->SetShape(brush);
      x->MouseDown(mbLeft, {}, 45, 35);
      x->MouseMove({}, 52, 38);
      x->MouseMove({}, 30, 30);
      x->MouseUp(mbLeft, {}, 30, 30);
    }
    EXPECT_EQ(Diff(s.Picture(), fresh.Picture()), "") << brush;
  }
}

TEST(CopyTools, RangeSmearLeavesACopyForThePressAndEveryMove) {
  TzelDrawImage s;
  FillPicture(s, 90, 60, clWhite);
  s.Picture().SetPixel(1, 1, clRed);
  s.Stroke.RangeRect = Rect(0, 0, 2, 2);
  s.SetShape("rangesmear");
  const TPoint pts[] = {{10, 10}, {30, 40}, {60, 5}, {80, 50}};
  s.MouseDown(mbLeft, {}, pts[0].X, pts[0].Y);
  for (int i = 1; i < 4; ++i) s.MouseMove({}, pts[i].X, pts[i].Y);
  s.MouseUp(mbLeft, {}, 80, 50);
  auto want = std::make_unique<TBitmap>(90, 60, pf32bit);
  want->SetPixel(1, 1, clRed);
  for (TPoint p : pts) want->SetPixel(p.X + 1, p.Y + 1, clRed);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
  // Overlapping copies combine by xor: two copies at one place cancel (p xor ~r xor ~r = p).
  TzelDrawImage t;
  FillPicture(t, 20, 20, clWhite);
  t.Picture().SetPixel(0, 0, clRed);
  t.Stroke.RangeRect = Rect(0, 0, 1, 1);
  t.SetShape("rangesmear");
  t.MouseDown(mbLeft, {}, 10, 10);
  t.MouseMove({}, 10, 10);
  t.MouseUp(mbLeft, {}, 10, 10);
  EXPECT_EQ(t.Canvas().Pixels(10, 10), clWhite);
}

// The plain versions: the whole range copied into FClip by ClearClip and ClipRange, then
// drawn as the tools describe it.
void PlainPasteColor(TzelDrawImage& s, int X, int Y, bool keep) {
  s.Stroke.ClipCopyMode = cmSrcCopy;
  s.ClearClip(clWhite);
  s.ClipRange();
  if (keep) TzelPaintFX::ExtractColor(s.FClip, s.Canvas().Brush().Color());
  else TzelPaintFX::ExcludeColor(s.FClip, s.Canvas().Brush().Color());
  s.Canvas().Draw(X, Y, s.FClip);
  s.FClip.SetTransparent(false);
}

void PlainTransCopy(TzelDrawImage& s, int X, int Y) {
  s.Stroke.ClipCopyMode = cmSrcCopy;
  s.ClearClip(clWhite);
  s.ClipRange();
  const int w = s.FClip.Width(), h = s.FClip.Height();
  s.Canvas().BrushCopy(Rect(X, Y, X + w, Y + h), s.FClip, Rect(0, 0, w, h), s.Stroke.TransCopyColor);
}

void PlainXorDraw(TzelDrawImage& s, TPoint p) {
  s.Canvas().SetCopyMode(cmSrcInvert);
  s.Canvas().Draw(p.X, p.Y, s.FClip);
  s.Canvas().SetCopyMode(cmSrcCopy);
}

TEST(CopyTools, RangeToolsMatchTheWholeRangeVersionOnRandomRangesAndPlaces) {
  constexpr int W = 24, H = 18;
  std::mt19937 rng(7);
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char* tools[] = {"pastecolor", "pastecolorx", "transcopy", "rangemove", "rangesmear"};
  for (int round = 0; round < 300; ++round) {
    const char* tool = tools[round % 5];
    const int l = any(-12, W + 4), t = any(-12, H + 4);
    const TRect range{l, t, l + any(0, 30), t + any(0, 25)};
    TPoint pts[3];
    for (TPoint& p : pts) p = TPoint{any(-30, W + 5), any(-30, H + 5)};
    const TColor brush = PatternAt(any(0, W - 1), any(0, H - 1));
    const bool clear = any(0, 3) == 0;
    TzelDrawImage s, ref;
    for (TzelDrawImage* x : {&s, &ref}) {
      Pattern(*x, W, H);
      // Some white and black so that the keyed copies have something to leave out.
      for (int i = 0; i < 12; ++i) x->Picture().SetPixel((i * 5) % W, (i * 7) % H, i % 2 ? clWhite : clBlack);
      // Pictures opened from files may keep 24 or 8 bits per pixel.
      x->Picture().SetPixelFormat(round % 3 == 0 ? pf32bit : round % 3 == 1 ? pf24bit : pf8bit);
      x->Stroke.RangeRect = range;
      x->Canvas().Brush().SetColor(brush);
      if (clear) x->Canvas().Brush().SetStyle(bsClear);
    }
    s.SetShape(tool);
    const std::string name = tool;
    s.MouseDown(mbLeft, {}, pts[0].X, pts[0].Y);
    s.MouseMove({}, pts[1].X, pts[1].Y);
    s.MouseMove({}, pts[2].X, pts[2].Y);
    s.MouseUp(mbLeft, {}, pts[2].X, pts[2].Y);
    if (name == "pastecolor" || name == "pastecolorx") {
      PlainPasteColor(ref, pts[2].X, pts[2].Y, name == "pastecolor");
    } else if (name == "transcopy") {
      PlainTransCopy(ref, pts[2].X, pts[2].Y);
    } else {
      ref.Stroke.ClipCopyMode = cmSrcInvert;
      ref.ClearClip(clWhite);
      ref.ClipRange();
      PlainXorDraw(ref, pts[0]);
      for (int i = 1; i < 3; ++i) {
        if (name == "rangemove") PlainXorDraw(ref, pts[i - 1]);
        PlainXorDraw(ref, pts[i]);
      }
    }
    ASSERT_EQ(Diff(s.Picture(), ref.Picture()), "")
        << tool << " range " << range.Left << "," << range.Top << "," << range.Right << "," << range.Bottom
        << " points " << pts[0].X << "," << pts[0].Y << " " << pts[1].X << "," << pts[1].Y << " " << pts[2].X << ","
        << pts[2].Y;
  }
}

// ---- clone tools ----

TEST(CopyTools, CloneAllCopiesThePenWidthSquareFromTheAnchorOffset) {
  TzelDrawImage s;
  Pattern(s, 200, 120);
  auto before = Copy(s.Picture());
  auto want = Copy(s.Picture());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) want->SetPixel(160 + x, 60 + y, PatternAt(60 + x, 60 + y));
  RightClick(s, 50, 50);
  s.SetShape("cloneall");
  s.Canvas().Pen().SetWidth(10);
  s.MouseDown(mbLeft, {}, 150, 50);
  EXPECT_EQ(Diff(s.Picture(), *before), "") << "the press clones nothing";
  s.MouseMove({}, 160, 60);
  s.MouseUp(mbLeft, {}, 160, 60);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST(CopyTools, CloneAllReadsThePictureAsItIsNow) {
  // Offset one pixel to the left: dragging right repeats the first column again and again.
  TzelDrawImage s;
  Pattern(s, 30, 10);
  RightClick(s, 4, 5);
  s.SetShape("cloneall");
  s.Canvas().Pen().SetWidth(1);
  s.MouseDown(mbLeft, {}, 5, 5);
  for (int x = 5; x < 12; ++x) s.MouseMove({}, x, 5);
  s.MouseUp(mbLeft, {}, 11, 5);
  for (int x = 4; x < 12; ++x) EXPECT_EQ(s.Canvas().Pixels(x, 5), PatternAt(4, 5)) << x;
  EXPECT_EQ(s.Canvas().Pixels(12, 5), PatternAt(12, 5));
}

TEST(CopyTools, CloneCopiesNothingFromOffThePictureAndSurvivesHugeSizes) {
  struct Case {
    TPoint anchor, press, move;
    int width;
  } cases[] = {
      {{-50, 0}, {10, 10}, {12, 12}, 8},        // source wholly left of the picture
      {{0, 0}, {10, 10}, {15, 15}, 8},          // source partly above and left: the rest is cloned
      {{0, 0}, {0, 0}, {INT_MAX, INT_MIN}, 8},  // far-off target
      {{5, 5}, {0, 0}, {0, 0}, INT_MAX},        // a huge pen
      {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, 0}, 3},
  };
  for (const char* tool : {"cloneall", "clonenottarget"}) {
    for (const Case& c : cases) {
      TzelDrawImage s;
      Pattern(s, 30, 25);
      // The plain expectation, pixel by pixel: n x n (n + 1 for clonenottarget) from the offset.
      const bool notTarget = std::string(tool) == "clonenottarget";
      const int64_t n = int64_t(c.width) + notTarget;
      const int64_t sx = int64_t(c.move.X) + c.anchor.X - c.press.X, sy = int64_t(c.move.Y) + c.anchor.Y - c.press.Y;
      const TColor key = s.Canvas().Pixels(c.anchor.X, c.anchor.Y);
      auto want = Copy(s.Picture());
      for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 30; ++x) {
          const int64_t i = x - int64_t(c.move.X), j = y - int64_t(c.move.Y);
          const int64_t px = sx + i, py = sy + j;
          if (i < 0 || j < 0 || i >= n || j >= n || px < 0 || py < 0 || px >= 30 || py >= 25) continue;
          const TColor v = PatternAt(int(px), int(py));
          if (notTarget && v == key) continue;
          want->SetPixel(x, y, v);
        }
      s.Stroke.AnchorPoint = c.anchor;
      s.Canvas().Pen().SetWidth(c.width);
      s.SetShape(tool);
      s.MouseDown(mbLeft, {}, c.press.X, c.press.Y);
      s.MouseMove({}, c.move.X, c.move.Y);
      s.MouseUp(mbLeft, {}, c.move.X, c.move.Y);
      EXPECT_EQ(Diff(s.Picture(), *want), "") << tool << " anchor " << c.anchor.X << " width " << c.width;
    }
  }
}

TEST(CopyTools, CloneNotTargetLeavesOutTheAnchorColour) {
  TzelDrawImage s;
  FillPicture(s, 40, 30, clWhite);
  // Source square (2..6, 2..6) for pen width 4 holds red and green pixels on white.
  s.Picture().SetPixel(2, 2, clRed);
  s.Picture().SetPixel(6, 6, clLime);  // the (w + 1)-th row and column are cloned too
  s.Picture().SetPixel(7, 7, clBlue);  // outside the square
  for (int y = 20; y < 30; ++y)
    for (int x = 20; x < 30; ++x) s.Picture().SetPixel(x, y, clYellow);
  RightClick(s, 0, 0);  // the anchor: a white pixel; source = mouse - 20
  s.Canvas().Pen().SetWidth(4);
  s.SetShape("clonenottarget");
  s.MouseDown(mbLeft, {}, 20, 20);
  s.MouseMove({}, 22, 22);
  s.MouseUp(mbLeft, {}, 22, 22);
  for (int y = 20; y < 30; ++y)
    for (int x = 20; x < 30; ++x) {
      const TColor want = x == 22 && y == 22 ? clRed : x == 26 && y == 26 ? clLime : clYellow;
      EXPECT_EQ(s.Canvas().Pixels(x, y), want) << x << "," << y;
    }
  EXPECT_FALSE(s.FClip.Transparent());
}

// ---- sym ----

TEST(CopyTools, SymTurnsTheStrokeAboutThePictureCentre) {
  TzelDrawImage s;
  s.SetStarPoints(4);
  s.SetShape("sym");
  s.MouseDown(mbLeft, {}, 128, 28);
  const TPoint* v = s.Stroke.StarVertices;
  EXPECT_EQ(v[0], Point(128, 28));
  EXPECT_EQ(v[1], Point(228, 128));
  EXPECT_EQ(v[2], Point(128, 228));
  EXPECT_EQ(v[3], Point(28, 128));
  s.MouseMove({}, 148, 48);
  s.MouseUp(mbLeft, {}, 148, 48);
  auto want = std::make_unique<TBitmap>(256, 256, pf32bit);
  TCanvas& k = want->Canvas();
  TPoint p{148, 48};
  const TPoint starts[] = {{128, 28}, {228, 128}, {128, 228}, {28, 128}};
  for (TPoint a : starts) {
    k.MoveTo(a.X, a.Y);
    k.LineTo(p.X, p.Y);
    p = TzelDrawImage::RotatePoint(Point(128, 128), p, Pi / 2);
  }
  EXPECT_EQ(Diff(s.Picture(), *want), "");
  EXPECT_EQ(v[1], Point(208, 148));  // (148, 48) turned a quarter about (128, 128)
}

TEST(CopyTools, SymCopiesStayWithinTheThirteenVertices) {
  // starpoints below one draws the stroke alone; above thirteen, thirteen copies.
  struct Case {
    int starpoints, copies;
  } cases[] = {{-4, 1}, {0, 1}, {1, 1}, {2, 2}, {13, 13}, {14, 13}, {1000, 13}};
  for (const Case& c : cases) {
    TzelDrawImage s;
    s.Stroke.StarVertices[12] = Point(-7, -7);  // untouched unless 13 copies are made
    s.SetStarPoints(c.starpoints);
    s.SetShape("sym");
    s.MouseDown(mbLeft, {}, 128, 40);
    s.MouseMove({}, 128, 60);
    s.MouseUp(mbLeft, {}, 128, 60);
    const double a = static_cast<double>(2 * Pi / c.copies);
    auto want = std::make_unique<TBitmap>(256, 256, pf32bit);
    TPoint start{128, 40}, p{128, 60};
    for (int k = 0; k < c.copies; ++k) {
      want->Canvas().MoveTo(start.X, start.Y);
      want->Canvas().LineTo(p.X, p.Y);
      start = TzelDrawImage::RotatePoint(Point(128, 128), start, a);
      p = TzelDrawImage::RotatePoint(Point(128, 128), p, a);
    }
    EXPECT_EQ(Diff(s.Picture(), *want), "") << "starpoints " << c.starpoints;
    EXPECT_EQ(s.Stroke.StarVertices[12] == Point(-7, -7), c.copies < 13) << c.starpoints;
  }
}

// ---- mirrors ----

TEST(CopyTools, MirrorsDrawTheSegmentAndItsMirrorImages) {
  // On 256 x 256 the mirror of x is 256 - x.
  struct Case {
    const char* tool;
    std::vector<std::pair<TPoint, TPoint>> segments;
  } cases[] = {
      {"vmirror", {{{246, 10}, {236, 10}}, {{10, 10}, {20, 10}}}},
      {"hmirror", {{{10, 246}, {20, 246}}, {{10, 10}, {20, 10}}}},
      {"cmirror", {{{246, 246}, {236, 246}}, {{10, 10}, {20, 10}}}},
      {"mirror4", {{{246, 246}, {236, 246}}, {{246, 10}, {236, 10}}, {{10, 246}, {20, 246}}, {{10, 10}, {20, 10}}}},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    s.Canvas().Pen().SetColor(clRed);
    s.Canvas().Pen().SetWidth(3);
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, 10, 10);
    s.MouseMove({}, 20, 10);
    s.MouseUp(mbLeft, {}, 20, 10);
    auto want = std::make_unique<TBitmap>(256, 256, pf32bit);
    TCanvas& k = want->Canvas();
    k.Pen().SetColor(clRed);
    k.Pen().SetWidth(3);
    for (const auto& [a, b] : c.segments) {
      k.MoveTo(a.X, a.Y);
      k.LineTo(b.X, b.Y);
    }
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool;
    EXPECT_EQ(s.Canvas().PenPos(), Point(20, 10));
  }
  // Column 0 maps to the width itself, just off the picture: a vertical stroke at x = 0 has
  // no visible mirror.
  TzelDrawImage s;
  s.SetShape("vmirror");
  s.MouseDown(mbLeft, {}, 0, 10);
  s.MouseMove({}, 0, 40);
  s.MouseUp(mbLeft, {}, 0, 40);
  int black = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) black += s.Canvas().Pixels(x, y) == clBlack;
  EXPECT_EQ(black, 30);
  EXPECT_EQ(s.Canvas().Pixels(0, 10), clBlack);
}

// ---- every tool on degenerate pictures and far-off coordinates ----

TEST(CopyTools, EveryToolSurvivesTinyPicturesAndFarOffCoordinates) {
  const char* tools[] = {"snapshot",  "paste",      "pastecolor", "pastecolorx",    "transcopy",
                         "rangemove", "rangesmear", "cloneall",   "clonenottarget", "sym",
                         "vmirror",   "hmirror",    "cmirror",    "mirror4"};
  const TPoint far[] = {{0, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MIN, INT_MAX}, {-1, 1}, {3, -2}};
  const TRect ranges[] = {{0, 0, 0, 0},
                          {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                          {-1000000, -1000000, 1000000, 1000000}};
  for (int size : {1, 0}) {
    for (const char* tool : tools) {
      for (const TRect& range : ranges) {
        TzelDrawImage s;
        FillPicture(s, size, size, clRed);
        // A huge pen for the clones' squares; the line tools keep a drawable one.
        s.Canvas().Pen().SetWidth(std::string(tool).starts_with("clone") ? INT_MAX : 3);
        s.Stroke.RangeRect = range;
        s.Stroke.AnchorPoint = Point(INT_MIN, INT_MAX);
        s.SetShape(tool);
        s.MouseDown(mbLeft, {}, far[0].X, far[0].Y);
        for (TPoint p : far) s.MouseMove(ssShift, p.X, p.Y);
        s.MouseUp(mbLeft, {}, INT_MAX, INT_MIN);
        EXPECT_EQ(s.Picture().Width(), size);
      }
    }
  }
  // On one pixel the range copies act exactly: a rangemove of the pixel over itself xors it
  // with its own inverse (white), and the release copy stays.
  TzelDrawImage s;
  FillPicture(s, 1, 1, clRed);
  s.Stroke.RangeRect = Rect(0, 0, 0, 0);
  s.SetShape("rangemove");
  s.MouseDown(mbLeft, {}, 0, 0);
  EXPECT_EQ(s.Canvas().Pixels(0, 0), clWhite);
  s.MouseMove({}, 5, 5);
  EXPECT_EQ(s.Canvas().Pixels(0, 0), clRed);
  s.MouseUp(mbLeft, {}, 5, 5);
}

}  // namespace
