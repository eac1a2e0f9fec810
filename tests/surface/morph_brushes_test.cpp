// The morph brushes driven through the mouse handlers, checked pixel by pixel against a plain
// rendering of their rule on whole bitmaps: the centre kept inside the snapshot, the work
// square (or band) copied pixel by pixel, squeezed, split or stretched, masked to its disc and
// drawn onto the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "effects/resample.h"
#include "effects/zelPaintFX.h"
#include "surface/distort_dab.h"
#include "surface/zelDrawImage.h"
#include "tool_test_support.h"

using namespace vorbel;
using tool_test::Copy24;
using tool_test::Diff;

namespace {

const char* const kMorphTools[] = {"mbVerBox", "mbHorBox",     "mbVerOval",   "mbHorOval", "mbHor",
                                   "mbTop",    "mbBottom",     "mbDiamond",   "mbWaste",   "mbRound",
                                   "mbRound2", "mbSplitRound", "mbSplitWaste"};
const int kKinds[] = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A picture with no pure white pixel (blue stays below 128 even after the filter's overshoot)
// and neighbours that all differ, so every misplaced pixel shows.
void Pattern(TzelDrawImage& s, int w, int h) {
  s.Picture().SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.Picture().SetPixel(x, y, RGB((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, 20 + ((x * y + 3 * x) & 63)));
}

// Pixels of `rect` of `snap` one to one, white where the rectangle lies outside it.
std::unique_ptr<TBitmap> Cut(const TBitmap& snap, const TRect& rect) {
  auto b = std::make_unique<TBitmap>(rect.Right - rect.Left, rect.Bottom - rect.Top, pf24bit);
  for (int j = 0; j < b->Height(); ++j)
    for (int i = 0; i < b->Width(); ++i) {
      const int x = rect.Left + i, y = rect.Top + j;
      if (x >= 0 && y >= 0 && x < snap.Width() && y < snap.Height()) b->SetPixel(i, j, snap.GetPixel(x, y));
    }
  return b;
}

// The morph rule for one move event. `before` is the picture before the event (the boxes
// paint over it), `snap` the press's snapshot.
std::unique_ptr<TBitmap> Reference(const TBitmap& before, const TBitmap& snap, int cx, int cy, int kind,
                                   extended degrees, int r) {
  const int W = snap.Width(), H = snap.Height();
  if (cx < r) cx = r;
  if (cy < r) cy = r;
  if (cx + r > W - 1) cx = W - r - 1;
  if (cy + r > H - 1) cy = H - r - 1;
  TBitmap dst(2 * r, 2 * r, pf24bit);
  if (kind <= 3) {
    const extended x = std::max<extended>(std::fabs(degrees), 1);
    const int e = static_cast<int>(std::clamp<int64_t>(Round(x * r / 180), 5, r));
    const TRect band =
        (kind == 1 || kind == 3) ? Rect(cx - e, cy - r, cx + e, cy + r) : Rect(cx - r, cy - e, cx + r, cy + e);
    StretchFiltered(*Cut(snap, band), dst, MitchellFilter, 2.0f);
  } else {
    auto src = Cut(snap, Rect(cx - r, cy - r, cx + r, cy + r));
    const int amount = static_cast<int>(Round(degrees));
    if (kind <= 13) TzelPaintFX::Squeeze(*src, dst, kind, amount);
    else TzelPaintFX::Split(*src, dst, kind, amount);
  }
  const bool box = kind <= 1;
  if (!box) {
    TBitmap mask(2 * r, 2 * r, pf24bit);
    mask.Canvas().Brush().SetColor(clWhite);
    mask.Canvas().FillRect(Rect(0, 0, 2 * r, 2 * r));
    mask.Canvas().Brush().SetColor(clBlack);
    mask.Canvas().Pen().SetColor(clBlack);
    mask.Canvas().Ellipse(0, 0, 2 * r - 1, 2 * r - 1);
    mask.SetTransparent(true);
    mask.SetTransparentColor(clBlack);
    dst.Canvas().Draw(0, 0, mask);
    dst.SetTransparent(true);
    dst.SetTransparentColor(clWhite);
  }
  auto out = Copy24(box ? before : snap);
  out->Canvas().Draw(cx - r, cy - r, dst);
  return out;
}

// The drag angle in degrees as the gesture measures it (dx = 0 counts as 0.01).
extended DegreesOf(TPoint from, TPoint to) {
  extended dx = static_cast<extended>(to.X) - from.X;
  const extended dy = static_cast<extended>(to.Y) - from.Y;
  if (dx == 0) dx = 0.01L;
  return std::atan2(dy, dx) * 180 / Pi;
}

TEST(MorphBrushes, EveryToolIsListedAndRendersItsRuleInEveryDirection) {
  constexpr int W = 120, H = 110;
  const TPoint press{60, 55};
  const TPoint ends[] = {{100, 55}, {60, 95}, {60, 15},
                         {20, 55},  {85, 80}, {30, 30}};  // right, down, up, left, diagonals
  for (size_t t = 0; t < std::size(kMorphTools); ++t) {
    const char* tool = kMorphTools[t];
    TzelDrawImage probe;
    EXPECT_NE(std::find(probe.ShapeList.begin(), probe.ShapeList.end(), tool), probe.ShapeList.end()) << tool;
    for (const TPoint to : ends) {
      TzelDrawImage s;
      Pattern(s, W, H);
      auto snap = Copy24(s.Picture());
      s.SetShape(tool);
      s.MouseDown(mbLeft, {}, press.X, press.Y);
      s.MouseMove({}, to.X, to.Y);
      s.MouseUp(mbLeft, {}, to.X, to.Y);
      const int r = DragRadius(s, to.X, to.Y);
      auto want = Reference(*snap, *snap, press.X, press.Y, kKinds[t], DegreesOf(press, to), r);
      EXPECT_EQ(Diff(s.Picture(), *want), "") << tool << " to " << to.X << "," << to.Y;
      EXPECT_EQ(Diff(s.FClip, *snap), "") << tool << ": the snapshot never changes";
    }
  }
}

TEST(MorphBrushes, VerBoxStretchesTheTenRowsAroundTheCentreOverTheSquare) {
  // Rows 123..132 blue, the rest black: a drag of 50 to the right stretches exactly those rows
  // over (78, 78)..(177, 177); a band one row thicker or thinner would bring black in.
  TzelDrawImage s;
  tool_test::Prepare(s, 256, 256);
  s.Canvas().Brush().SetStyle(bsSolid);
  s.Canvas().Brush().SetColor(clBlack);
  s.Canvas().FillRect(Rect(0, 0, 256, 256));
  s.Canvas().Brush().SetColor(clBlue);
  s.Canvas().FillRect(Rect(0, 123, 256, 133));
  auto before = Copy24(s.Picture());
  s.SetShape("mbVerBox");
  s.MouseDown(mbLeft, {}, 128, 128);
  s.MouseMove({}, 178, 128);
  s.MouseUp(mbLeft, {}, 178, 128);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool inside = x >= 78 && x <= 177 && y >= 78 && y <= 177;
      ASSERT_EQ(s.Picture().GetPixel(x, y), inside ? clBlue : before->GetPixel(x, y)) << x << "," << y;
    }
}

TEST(MorphBrushes, HorOvalStraightUpStretchesABandHalfTheDiscWide) {
  // A drag of 100 straight up: D about -89.994, e = Round(89.994 * 100 / 180) = 50. Columns
  // 70..169 are green, the rest red: the disc is all green, outside it the picture stays.
  TzelDrawImage s;
  tool_test::Prepare(s, 240, 240);
  s.Canvas().Brush().SetStyle(bsSolid);
  s.Canvas().Brush().SetColor(clRed);
  s.Canvas().FillRect(Rect(0, 0, 240, 240));
  s.Canvas().Brush().SetColor(clLime);
  s.Canvas().FillRect(Rect(70, 0, 170, 240));
  auto before = Copy24(s.Picture());
  s.SetShape("mbHorOval");
  s.MouseDown(mbLeft, {}, 120, 120);
  s.MouseMove({}, 120, 20);
  EXPECT_NEAR(static_cast<double>(DegreesOf({120, 120}, {120, 20})), -89.994, 1e-3);
  TBitmap disc(200, 200, pf24bit);
  disc.Canvas().Brush().SetColor(clBlack);
  disc.Canvas().Pen().SetColor(clBlack);
  disc.Canvas().Ellipse(0, 0, 199, 199);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      const bool inDisc = x >= 20 && x < 220 && y >= 20 && y < 220 && disc.GetPixel(x - 20, y - 20) == clBlack;
      ASSERT_EQ(s.Picture().GetPixel(x, y), inDisc ? clLime : before->GetPixel(x, y)) << x << "," << y;
    }
}

TEST(MorphBrushes, SqueezesAndSplitsGetTheRoundedAngleAndUpwardDragsActAsTheirMagnitude) {
  // "mbRound" straight down passes 90 to Squeeze kind 12, straight up -90, which squeezes as 90.
  // A drag to the right passes 0: the split draws the square unchanged.
  struct Case {
    const char* tool;
    int kind;
    TPoint to;
    int amount;
  } cases[] = {
      {"mbRound", 12, {60, 95}, 90},      {"mbRound", 12, {60, 15}, 90},       {"mbWaste", 11, {60, 15}, 90},
      {"mbSplitRound", 14, {60, 15}, 90}, {"mbSplitWaste", 15, {20, 55}, 180}, {"mbSplitRound", 14, {100, 55}, 0},
      {"mbTop", 8, {30, 25}, 135},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Pattern(s, 120, 110);
    auto snap = Copy24(s.Picture());
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, 60, 55);
    s.MouseMove({}, c.to.X, c.to.Y);
    EXPECT_EQ(Diff(s.Picture(), *Reference(*snap, *snap, 60, 55, c.kind, c.amount, DragRadius(s, c.to.X, c.to.Y))), "")
        << c.tool << " to " << c.to.X << "," << c.to.Y;
  }
}

TEST(MorphBrushes, HorBoxDraggedLeftResamplesTheSquareToItsOwnSize) {
  TzelDrawImage s;
  Pattern(s, 120, 110);
  auto snap = Copy24(s.Picture());
  s.SetShape("mbHorBox");
  s.MouseDown(mbLeft, {}, 60, 55);
  s.MouseMove({}, 30, 55);  // D = 180: e = R = 30
  TBitmap own(60, 60, pf24bit);
  StretchFiltered(*Cut(*snap, Rect(30, 25, 90, 85)), own, MitchellFilter, 2.0f);
  auto want = Copy24(*snap);
  want->Canvas().Draw(30, 25, own);
  EXPECT_EQ(Diff(s.Picture(), *want), "");
}

TEST(MorphBrushes, BoxesPileUpOvalsAndSqueezesShowOnlyTheLatest) {
  for (size_t t = 0; t < std::size(kMorphTools); ++t) {
    TzelDrawImage s;
    Pattern(s, 120, 110);
    auto snap = Copy24(s.Picture());
    s.SetShape(kMorphTools[t]);
    s.MouseDown(mbLeft, {}, 60, 55);
    s.MouseMove({}, 100, 60);  // radius 40
    auto first = Copy24(s.Picture());
    s.MouseMove({}, 70, 65);     // radius 14: a smaller square inside the first
    s.MouseMove(ssAlt, 80, 55);  // the centre follows the mouse: (70, 45), same radius and angle
    EXPECT_EQ(s.Stroke.StartPoint, Point(70, 45));
    auto want = Reference(*first, *snap, 70, 45, kKinds[t], DegreesOf({60, 55}, {70, 65}), 14);
    if (kKinds[t] <= 1) {
      // The squares of the first two moves stay where the last one does not cover them.
      auto second = Reference(*first, *snap, 60, 55, kKinds[t], DegreesOf({60, 55}, {70, 65}), 14);
      want = Reference(*second, *snap, 70, 45, kKinds[t], DegreesOf({60, 55}, {70, 65}), 14);
      EXPECT_NE(Diff(*want, *Reference(*snap, *snap, 70, 45, kKinds[t], DegreesOf({60, 55}, {70, 65}), 14)), "");
    }
    EXPECT_EQ(Diff(s.Picture(), *want), "") << kMorphTools[t];
    s.MouseUp(mbLeft, {}, 80, 55);
    EXPECT_EQ(Diff(s.Picture(), *want), "") << kMorphTools[t] << ": the release keeps the last rendering";
  }
}

TEST(MorphBrushes, PressAndReleaseWithoutMoveChangeNothing) {
  for (const char* tool : kMorphTools) {
    TzelDrawImage s;
    Pattern(s, 64, 48);
    auto before = Copy24(s.Picture());
    s.SetShape(tool);
    s.MouseDown(mbLeft, {}, 30, 20);
    s.MouseUp(mbLeft, {}, 30, 20);
    EXPECT_EQ(Diff(s.Picture(), *before), "") << tool;
    EXPECT_EQ(s.Shape(), tool);
  }
}

TEST(MorphBrushes, EdgesSmallPicturesAndHugeCoordinates) {
  struct Case {
    int w, h;
    TPoint press, to;
  } cases[] = {
      {120, 110, {0, 0}, {12, 5}},           // at the corner: the centre moves in
      {120, 110, {119, 109}, {119, 80}},     // far corner
      {120, 110, {-500, 900}, {-480, 900}},  // pressed far outside: the square lands in the corner
      {30, 20, {15, 10}, {15, 60}},          // square larger than the picture
      {30, 20, {5, 5}, {INT_MIN, 5}},        // radius held to DabRadiusLimit
      {60, 40, {30, 20}, {INT_MAX, INT_MIN}},
      {1, 1, {0, 0}, {0, 0}},  // one pixel: the square misses the picture
      {1, 1, {0, 0}, {INT_MAX, INT_MAX}},
  };
  for (size_t t = 0; t < std::size(kMorphTools); ++t)
    for (const Case& c : cases) {
      TzelDrawImage s;
      Pattern(s, c.w, c.h);
      auto snap = Copy24(s.Picture());
      s.SetShape(kMorphTools[t]);
      s.MouseDown(mbLeft, {}, c.press.X, c.press.Y);
      s.MouseMove({}, c.to.X, c.to.Y);
      const int r = std::min(DragRadius(s, c.to.X, c.to.Y), DabRadiusLimit(*snap));
      auto want = c.w > 1 ? Reference(*snap, *snap, c.press.X, c.press.Y, kKinds[t], DegreesOf(c.press, c.to), r)
                          : Copy24(*snap);
      EXPECT_EQ(Diff(s.Picture(), *want), "")
          << kMorphTools[t] << " on " << c.w << "x" << c.h << " to " << c.to.X << "," << c.to.Y;
      s.MouseUp(mbLeft, {}, c.to.X, c.to.Y);
    }
}

TEST(MorphBrushes, NoRenderingWithoutThisStrokesSnapshot) {
  // An earlier morph stroke leaves its snapshot in FClip; then a polygon click keeps a stroke
  // open and the user picks a morph brush and moves without pressing.
  TzelDrawImage s;
  Pattern(s, 100, 80);
  s.SetShape("mbVerBox");
  s.MouseDown(mbLeft, {}, 40, 40);
  s.MouseMove({}, 60, 40);
  s.MouseUp(mbLeft, {}, 60, 40);
  s.SetShape("polygon");
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseUp(mbLeft, {}, 10, 10);
  auto before = Copy24(s.Picture());
  for (const char* tool : kMorphTools) {
    s.SetShape(tool);
    ASSERT_TRUE(s.Stroke.Drawing);
    s.MouseMove({}, 70, 50);
    EXPECT_EQ(Diff(s.Picture(), *before), "") << tool;
  }
}

TEST(MorphBrushes, MovesRepaintOnlyTheSquaresTheyTouch) {
  struct Case {
    const char* tool;
    TRect second;  // changed by the second move
  } cases[] = {
      {"mbVerOval", Rect(80, 80, 150, 140)},   // the old disc's square restored, the new one drawn
      {"mbVerBox", Rect(110, 100, 150, 140)},  // the new square only
      {"mbRound", Rect(80, 80, 150, 140)},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    Pattern(s, 400, 300);
    TRect changed;
    s.SetOnChange([&](const TPictureChange& ch) { changed = ch.Rect; });
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, 100, 100);
    changed = TRect{};
    s.MouseMove({}, 120, 100);
    EXPECT_EQ(changed, Rect(80, 80, 120, 120)) << c.tool;
    s.MouseMove(ssAlt, 150, 120);  // centre to (130, 120), radius 20
    EXPECT_EQ(changed, c.second) << c.tool;
  }
}

}  // namespace
