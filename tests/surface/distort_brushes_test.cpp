// The distortion brushes driven through the mouse handlers. Each disc brush is checked pixel by
// pixel against a plain rendering of the dab rule on the whole picture: the snapshot drawn back
// at (0, 0), the work square distorted, masked to its disc and drawn transparent on white.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"
#include "platform/parallel.h"
#include "surface/distort_dab.h"
#include "surface/zelDrawImage.h"
#include "tool_test_support.h"
#include "../platform/child_process.h"

using namespace vorbel;
using tool_test::Copy24;
using tool_test::Diff;
using tool_test::PatternPicture;

namespace {

// The dab rule step by step on whole bitmaps.
std::unique_ptr<TBitmap> ReferenceDab(const TBitmap& snap, int cx, int cy, int kind, extended amount, int r) {
  const int W = snap.Width(), H = snap.Height();
  if (cx < r) cx = r;
  if (cy < r) cy = r;
  if (cx + r > W - 1) cx = W - r - 1;
  if (cy + r > H - 1) cy = H - r - 1;
  TBitmap src(2 * r, 2 * r, pf24bit), dst(2 * r, 2 * r, pf24bit);
  for (int j = 0; j < 2 * r; ++j)
    for (int i = 0; i < 2 * r; ++i) {
      const int x = cx - r + i, y = cy - r + j;
      if (x >= 0 && y >= 0 && x < W && y < H) src.SetPixel(i, j, snap.GetPixel(x, y));
    }
  switch (kind) {
    case 3: TzelPaintFX::FishEye(src, dst, amount); break;
    case 4: TzelPaintFX::RotateBilinear(src, dst, r, r, amount); break;
    case 5: TzelPaintFX::Twist(src, dst, static_cast<int>(Round(amount))); break;
    case 6: RippleDisc(src, dst, amount); break;
  }
  src.Canvas().Brush().SetColor(clWhite);
  src.Canvas().FillRect(Rect(0, 0, 2 * r, 2 * r));
  src.Canvas().Brush().SetColor(clBlack);
  src.Canvas().Pen().SetColor(clBlack);
  src.Canvas().Ellipse(0, 0, 2 * r - 1, 2 * r - 1);
  src.SetTransparent(true);
  src.SetTransparentColor(clBlack);
  dst.Canvas().Draw(0, 0, src);
  dst.SetTransparent(true);
  dst.SetTransparentColor(clWhite);
  auto out = std::make_unique<TBitmap>(W, H, pf24bit);
  out->Canvas().Draw(0, 0, snap);
  out->Canvas().Draw(cx - r, cy - r, dst);
  return out;
}

constexpr int PW = 240, PH = 220;  // room for a 100-pixel drag in every direction
constexpr TPoint kPress{120, 110};

// Angle of a 100-pixel drag straight down or up, where dx = 0 counts as 0.01.
const extended kDown = std::atan2(100.0L, 0.01L), kUp = std::atan2(-100.0L, 0.01L);

TEST(DistortBrushes, DragGestureAmountsByDirection) {
  struct Case {
    const char* tool;
    int kind;
    TPoint to;
    extended amount;
  } cases[] = {
      {"fisheyefixbrush", 3, {220, 110}, 0.55L},
      {"fisheyefixbrush", 3, {120, 10}, 0.55L},  // up: below 0.55, raised
      {"fisheyefixbrush", 3, {120, 210}, kDown / Pi * 0.5L + 0.5L},
      {"fisheyefixbrush", 3, {20, 110}, 0.99L},
      {"twistbrush", 5, {220, 110}, 1},
      {"twistbrush", 5, {120, 210}, 13},
      {"twistbrush", 5, {120, 10}, 13},
      {"twistbrush", 5, {20, 110}, 26},
      {"rotatebrush", 4, {220, 110}, 0},
      {"rotatebrush", 4, {120, 210}, kDown * 180 / Pi},
      {"rotatebrush", 4, {120, 10}, kUp * 180 / Pi},
      {"rotatebrush", 4, {20, 110}, 180},
      {"rimplebrush", 6, {120, 10}, 1},  // about -4, raised to 1
      {"rimplebrush", 6, {120, 210}, kDown * 10 / Pi + 1},
      {"rimplebrush", 6, {20, 110}, 11},
  };
  EXPECT_NEAR(static_cast<double>(kDown / Pi * 0.5L + 0.5L), 0.74998, 1e-5);
  EXPECT_NEAR(static_cast<double>(kDown * 180 / Pi), 89.994, 1e-3);
  EXPECT_NEAR(static_cast<double>(kUp * 10 / Pi + 1), -4, 1e-3);
  EXPECT_NEAR(static_cast<double>(kDown * 10 / Pi + 1), 6, 1e-3);
  for (const Case& c : cases) {
    TzelDrawImage s;
    PatternPicture(s, PW, PH);
    auto snap = Copy24(s.Picture());
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, kPress.X, kPress.Y);
    s.MouseMove({}, c.to.X, c.to.Y);
    s.MouseUp(mbLeft, {}, c.to.X, c.to.Y);
    auto want = ReferenceDab(*snap, kPress.X, kPress.Y, c.kind, c.amount, 100);
    EXPECT_EQ(Diff(s.Picture(), *want), "") << c.tool << " to " << c.to.X << "," << c.to.Y;
    EXPECT_EQ(Diff(s.FClip, *snap), "") << "the snapshot never changes";
  }
}

TEST(DistortBrushes, ShortDragsAltAndSuccessiveMoves) {
  TzelDrawImage s;
  PatternPicture(s, PW, PH);
  auto snap = Copy24(s.Picture());

  // A 4-pixel drag renders with radius 10.
  s.SetShape("twistbrush");
  s.MouseDown(mbLeft, {}, 60, 60);
  s.MouseMove({}, 60, 64);
  EXPECT_EQ(Diff(s.Picture(), *ReferenceDab(*snap, 60, 60, 5, 13, 10)), "");
  s.MouseUp(mbLeft, {}, 60, 64);

  // Alt moves the disc with the mouse and keeps its radius and strength; the earlier disc goes.
  auto snap2 = Copy24(s.Picture());  // with the first stroke's disc
  s.MouseDown(mbLeft, {}, 120, 110);
  s.MouseMove({}, 120, 160);     // R 50, down: amount 13
  s.MouseMove(ssAlt, 140, 150);  // centre (140, 100), still 50 straight down
  EXPECT_EQ(s.Stroke.StartPoint, Point(140, 100));
  EXPECT_EQ(Diff(s.Picture(), *ReferenceDab(*snap2, 140, 100, 5, 13, 50)), "");
  s.MouseUp(mbLeft, {}, 140, 150);

  // Two moves of "fisheyebrush" leave only the second lens.
  TzelDrawImage f;
  PatternPicture(f, PW, PH);
  f.SetShape("fisheyebrush");
  f.MouseDown(mbLeft, {}, 100, 100);
  f.MouseMove({}, 80, 90);
  f.MouseMove({}, 150, 120);
  f.MouseUp(mbLeft, {}, 150, 120);
  EXPECT_EQ(Diff(f.Picture(), *ReferenceDab(*snap, 150, 120, 3, 0.9L, 50)), "");
}

TEST(DistortBrushes, SquaresReachingPastThePictureGiveTheWholeRenderingsPixels) {
  // Work squares up to four times the picture's side: only their part inside the picture is
  // computed, and it must come out as the whole square's rendering, for every disc kind and
  // wherever the centre lies.
  struct Case {
    int w, h, cx, cy, r;
  } cases[] = {{64, 48, 30, 20, 100},  {64, 48, -500, 300, 120}, {64, 48, 60, 5, 128},  {64, 48, 0, 47, 64},
               {64, 48, 200, -40, 90}, {64, 48, 31, 24, 11},     {30, 90, 10, 80, 170}, {30, 90, 29, -9, 33}};
  const std::pair<int, extended> kinds[] = {{3, 0.9L}, {3, 0.55L}, {4, 37}, {5, 13}, {5, 1}, {6, 6}, {6, 1}};
  for (const Case& c : cases)
    for (auto [kind, amount] : kinds) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " centre " << c.cx << "," << c.cy << " r " << c.r
                                        << " kind " << kind << " amount " << static_cast<double>(amount));
      TzelDrawImage s;
      PatternPicture(s, c.w, c.h);
      auto snap = Copy24(s.Picture());
      s.SetShape("twistbrush");
      s.MouseDown(mbLeft, {}, 5, 5);
      DistortDab(s, c.cx, c.cy, kind, amount, c.r);
      EXPECT_EQ(Diff(s.Picture(), *ReferenceDab(*snap, c.cx, c.cy, kind, amount, c.r)), "");
      s.MouseUp(mbLeft, {}, 5, 5);
    }
}

TEST(DistortBrushes, AFarDiscNeedsMemoryForThePictureNotItsSquare) {
  // A press far outside the picture and a long drag: the square is 1600 x 1600 pixels around a
  // 400 x 300 picture. Computing it whole takes three square bitmaps; only its source copy
  // is needed whole, the rest is the size of the part inside the picture.
  if (vorbel::testing::kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory defeats an address space limit";
  for (const char* tool : {"twistbrush", "fisheyefixbrush", "rotatebrush", "rimplebrush"}) {
    SCOPED_TRACE(tool);
    TzelDrawImage s;
    PatternPicture(s, 400, 300);
    s.SetShape(tool);
    s.MouseDown(mbLeft, {}, 1200, -500);
    vorbel::testing::ExpectChildSucceeds([&] {
      SetThreadCount(1);  // pool threads would map stacks of their own
      vorbel::testing::LimitAddressSpace(rlim_t(11) << 20);
      try {
        s.MouseMove({}, 1200, 300);
      } catch (const std::exception&) {
        return 1;
      }
      return 0;
    });
    s.MouseUp(mbLeft, {}, 1200, 300);
  }
}

TEST(DistortBrushes, FishEyeSizeFollowsThePenFromFive) {
  for (int width : {1, 4, 5, 17}) {
    TzelDrawImage s;
    PatternPicture(s, PW, PH);
    auto snap = Copy24(s.Picture());
    s.Canvas().Pen().SetWidth(width);
    s.SetShape("fisheyebrush");
    s.MouseDown(mbLeft, {}, 90, 90);
    s.MouseMove({}, 100, 95);
    EXPECT_EQ(Diff(s.Picture(), *ReferenceDab(*snap, 100, 95, 3, 0.9L, width >= 5 ? width : 50)), "") << width;
  }
}

TEST(DistortBrushes, PressAndReleaseWithoutMoveChangeNothing) {
  for (const char* tool :
       {"zoombrush", "zoomkeepbrush", "fisheyebrush", "fisheyefixbrush", "twistbrush", "rotatebrush", "rimplebrush"}) {
    TzelDrawImage s;
    PatternPicture(s, 64, 48);
    auto before = Copy24(s.Picture());
    s.SetShape(tool);
    s.MouseDown(mbLeft, {}, 30, 20);
    s.MouseUp(mbLeft, {}, 30, 20);
    EXPECT_EQ(Diff(s.Picture(), *before), "") << tool;
    if (std::string(tool) == "zoomkeepbrush") {
      EXPECT_EQ(s.Shape(), "freehand");
      EXPECT_EQ(s.Canvas().Pen().Width(), 2);
    } else {
      EXPECT_EQ(s.Shape(), tool);
    }
  }
}

// The enlarged view of the press's copy: ZoomRect's pixels (inclusive) stretched over the picture.
std::unique_ptr<TBitmap> ReferenceZoom(const TBitmap& snap, const TRect& z) {
  TBitmap part(z.Right - z.Left + 1, z.Bottom - z.Top + 1, pf24bit);
  for (int y = 0; y < part.Height(); ++y)
    for (int x = 0; x < part.Width(); ++x) part.SetPixel(x, y, snap.GetPixel(z.Left + x, z.Top + y));
  auto out = std::make_unique<TBitmap>(snap.Width(), snap.Height(), pf24bit);
  out->Canvas().StretchDraw(Rect(0, 0, snap.Width(), snap.Height()), part);
  return out;
}

TEST(DistortBrushes, ZoomViewsComeFromThePressCopy) {
  TzelDrawImage s;
  PatternPicture(s, 256, 256);
  auto snap = Copy24(s.Picture());
  s.Canvas().Pen().SetWidth(3);  // below 5: half size 50
  s.SetShape("zoombrush");
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseMove({}, 10, 10);
  EXPECT_EQ(s.Stroke.ZoomRect, Rect(0, 0, 60, 60));
  EXPECT_EQ(Diff(s.Picture(), *ReferenceZoom(*snap, Rect(0, 0, 60, 60))), "");
  s.MouseMove({}, 128, 200);  // never compounds: again from the copy
  EXPECT_EQ(s.Stroke.ZoomRect, Rect(78, 150, 178, 250));
  EXPECT_EQ(Diff(s.Picture(), *ReferenceZoom(*snap, Rect(78, 150, 178, 250))), "");
  s.MouseUp(mbLeft, {}, 128, 200);
  EXPECT_EQ(Diff(s.Picture(), *snap), "");

  // zoomkeepbrush keeps the last view and goes on with a fine freehand pen.
  s.Canvas().Pen().SetWidth(7);
  s.SetShape("zoomkeepbrush");
  s.MouseDown(mbLeft, {}, 250, 3);
  s.MouseMove({}, 250, 3);
  s.MouseUp(mbLeft, {}, 250, 3);
  EXPECT_EQ(s.Stroke.ZoomRect, Rect(243, 0, 255, 10));
  EXPECT_EQ(Diff(s.Picture(), *ReferenceZoom(*snap, Rect(243, 0, 255, 10))), "");
  EXPECT_EQ(s.Shape(), "freehand");
  EXPECT_EQ(s.Canvas().Pen().Width(), 2);
}

TEST(DistortBrushes, EdgesSmallPicturesAndHugeCoordinates) {
  struct Case {
    const char* tool;
    int w, h;
    TPoint press, to;
    int kind, r;  // the dab the move should leave (kind 0: the picture unchanged)
    TPoint centre;
    extended amount;
  } cases[] = {
      {"fisheyebrush", PW, PH, {5, 5}, {0, 0}, 3, 50, {0, 0}, 0.9L},                      // at the corner
      {"fisheyebrush", PW, PH, {5, 5}, {PW - 1, PH - 1}, 3, 50, {PW - 1, PH - 1}, 0.9L},  // far corner
      {"fisheyebrush", PW, PH, {5, 5}, {-5000, 90000}, 3, 50, {-5000, 90000}, 0.9L},      // beyond the edges
      {"fisheyebrush", 30, 20, {5, 5}, {12, 8}, 3, 50, {12, 8}, 0.9L},  // square larger than the picture
      {"twistbrush", 30, 20, {15, 10}, {15, 60}, 5, 50, {15, 10}, 13},
      // A drag to the ends of the coordinate range: the radius is held to twice the larger side.
      {"rotatebrush", PW, PH, {120, 110}, {INT_MIN, 110}, 4, 2 * PW, {120, 110}, 180},
      {"rimplebrush", 60, 40, {30, 20}, {INT_MAX, 20}, 6, 120, {30, 20}, 1},
      {"fisheyefixbrush", 20, 12, {3, 3}, {3, -42}, 3, 45, {3, 3}, 0.55L},  // above 2 x 20 but within 50
      // One pixel: the square ends before the last column and row, so nothing shows.
      {"fisheyebrush", 1, 1, {0, 0}, {0, 0}, 0, 0, {}, 0},
      {"twistbrush", 1, 1, {0, 0}, {INT_MAX, INT_MIN}, 0, 0, {}, 0},
      {"zoombrush", 1, 1, {0, 0}, {0, 0}, 0, 0, {}, 0},
      {"zoomkeepbrush", 1, 1, {0, 0}, {INT_MIN, INT_MAX}, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    PatternPicture(s, c.w, c.h);
    auto snap = Copy24(s.Picture());
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, c.press.X, c.press.Y);
    s.MouseMove({}, c.to.X, c.to.Y);
    auto want = c.kind ? ReferenceDab(*snap, c.centre.X, c.centre.Y, c.kind, c.amount, c.r) : Copy24(*snap);
    EXPECT_EQ(Diff(s.Picture(), *want), "")
        << c.tool << " on " << c.w << "x" << c.h << " to " << c.to.X << "," << c.to.Y;
    s.MouseUp(mbLeft, {}, c.to.X, c.to.Y);
  }

  // A zoom view with the mouse far outside has no square: the picture keeps the last view.
  TzelDrawImage z;
  PatternPicture(z, 64, 48);
  auto snap = Copy24(z.Picture());
  z.Canvas().Pen().SetWidth(6);
  z.SetShape("zoomkeepbrush");
  z.MouseDown(mbLeft, {}, 20, 20);
  z.MouseMove({}, 20, 20);
  auto view = Copy24(z.Picture());
  z.MouseMove({}, INT_MAX, INT_MIN);
  EXPECT_EQ(Diff(z.Picture(), *view), "");
  z.MouseUp(mbLeft, {}, 0, 0);
  EXPECT_EQ(Diff(z.Picture(), *ReferenceZoom(*snap, Rect(14, 14, 26, 26))), "");
}

TEST(DistortBrushes, DabHelperTakesTheLastDabOffForEmptyOrUnknownDabs) {
  for (int kind : {99, 3}) {
    TzelDrawImage s;
    PatternPicture(s, 64, 48);
    auto snap = Copy24(s.Picture());
    s.SetShape("fisheyebrush");
    s.MouseDown(mbLeft, {}, 30, 20);
    s.MouseMove({}, 30, 20);
    ASSERT_NE(Diff(s.Picture(), *snap), "");
    // An unknown kind leaves the square white, which shows the snapshot; R 0 draws no square.
    DistortDab(s, 30, 20, kind, 0.9L, kind == 3 ? 0 : 20);
    EXPECT_EQ(Diff(s.Picture(), *snap), "") << kind;
    s.MouseUp(mbLeft, {}, 30, 20);
  }
}

TEST(DistortBrushes, NoRenderingFromASnapshotOfAnEarlierStroke) {
  // An earlier fisheye stroke leaves its snapshot in FClip; lines are drawn since.
  TzelDrawImage s;
  PatternPicture(s, 100, 80);
  s.SetShape("fisheyebrush");
  s.MouseDown(mbLeft, {}, 40, 40);
  s.MouseMove({}, 40, 40);
  s.MouseUp(mbLeft, {}, 40, 40);
  s.SetShape("zoombrush");
  s.MouseDown(mbLeft, {}, 40, 40);
  s.MouseUp(mbLeft, {}, 40, 40);
  s.SetShape("line");
  s.Canvas().Pen().SetColor(clRed);
  s.MouseDown(mbLeft, {}, 0, 40);
  s.MouseMove({}, 99, 40);
  s.MouseUp(mbLeft, {}, 99, 40);
  // A polygon click keeps the stroke open; the user then picks another brush and moves.
  s.SetShape("polygon");
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseUp(mbLeft, {}, 10, 10);
  auto before = Copy24(s.Picture());
  for (const char* tool : {"fisheyebrush", "twistbrush", "zoombrush", "zoomkeepbrush"}) {
    s.SetShape(tool);
    ASSERT_TRUE(s.Stroke.Drawing);
    s.MouseMove({}, 45, 42);
    s.MouseMove({}, 50, 60);
    EXPECT_EQ(Diff(s.Picture(), *before), "") << tool;
  }
  s.SetShape("zoombrush");
  s.MouseUp(mbLeft, {}, 50, 60);  // no restore from the old copy either
  EXPECT_EQ(Diff(s.Picture(), *before), "");
}

TEST(DistortBrushes, MovesRepaintOnlyTheOldAndNewSquares) {
  TzelDrawImage s;
  PatternPicture(s, 400, 300);
  TRect changed;
  s.SetOnChange([&](const TPictureChange& ch) { changed = ch.Rect; });
  s.SetShape("fisheyebrush");
  s.Canvas().Pen().SetWidth(20);
  s.MouseDown(mbLeft, {}, 100, 100);
  changed = TRect{};
  s.MouseMove({}, 100, 100);
  EXPECT_EQ(changed, Rect(80, 80, 120, 120));
  s.MouseMove({}, 130, 110);
  EXPECT_EQ(changed, Rect(80, 80, 150, 130));  // old square restored, new one drawn
}

// The double path of the ripple's targets gives the rule's bytes: discs of many sizes (odd,
// even, wider than high), amounts across the gesture's range (fractions, whole numbers, whose
// waves put targets on rounding edges) and parts of the disc.
TEST(DistortBrushes, RippleDiscQuickTargetsEqualTheRule) {
  const bool was = fx::QuickPaths();
  const struct {
    int w, h;
    long double amount;
    bool part;
  } cases[] = {{4, 4, 1, false},    {5, 5, 2, false},        {51, 51, 3.25L, false},          {100, 100, 1, false},
               {100, 100, 4, true}, {101, 99, 10.5L, false}, {160, 160, 1 + 10 / 3.0L, true}, {200, 150, 7, false},
               {301, 301, 11, true}};
  for (const auto& c : cases) {
    TBitmap src(c.w, c.h, pf24bit);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) src.SetPixel(x, y, RGB(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const TzelPaintFX::TPart part =
        c.part ? TzelPaintFX::TPart{c.w / 4, c.h / 3, c.w, c.h} : TzelPaintFX::TPart{0, 0, c.w, c.h};
    TBitmap out[2];
    for (bool quick : {false, true}) {
      fx::SetQuickPaths(quick);
      out[quick].SetPixelFormat(pf24bit);
      out[quick].SetSize(c.part ? c.w / 2 : c.w, c.part ? c.h / 2 : c.h);
      RippleDisc(src, out[quick], c.amount, part);
    }
    EXPECT_EQ(Diff(out[1], out[0]), "") << c.w << "x" << c.h << " amount " << static_cast<double>(c.amount);
  }
  fx::SetQuickPaths(was);
}

TEST(DistortBrushes, RippleDiscMovesPixelsOutwardAndMirrorsRows) {
  TBitmap src(4, 4, pf24bit), dst(4, 4, pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, RGB(10 * x, 10 * y, 7));
  RippleDisc(src, dst, 1);
  // c = m = 2, one wave: the four pixels one step from the centre land one step away again,
  // the vertical ones mirrored; the centre (f' = 0) and the diagonals (f' < 0) are not copied.
  EXPECT_EQ(dst.GetPixel(3, 2), src.GetPixel(3, 2));
  EXPECT_EQ(dst.GetPixel(1, 2), src.GetPixel(1, 2));
  EXPECT_EQ(dst.GetPixel(2, 1), src.GetPixel(2, 3));
  EXPECT_EQ(dst.GetPixel(2, 3), src.GetPixel(2, 1));
  for (TPoint p : {Point(2, 2), Point(1, 1), Point(3, 1), Point(1, 3), Point(3, 3), Point(0, 0), Point(3, 0)})
    EXPECT_EQ(dst.GetPixel(p.X, p.Y), clWhite) << p.X << "," << p.Y;

  TBitmap low(4, 4, pf24bit);
  RippleDisc(src, low, -4);  // amounts below 1 count as 1
  EXPECT_EQ(Diff(low, dst), "");
  TBitmap empty, untouched(2, 2, pf24bit);
  RippleDisc(empty, untouched, 3);  // nothing to ripple
  EXPECT_EQ(untouched.GetPixel(0, 0), clWhite);
}

}  // namespace
