// The colour-adjust brushes driven through the mouse handlers. The disc brushes are checked
// pixel by pixel against a plain rendering of the dab on whole bitmaps: a white 2R by 2R work
// square, the rule applied to all of it, a black ellipse drawn on a white mask by the canvas,
// and the square drawn transparent on white onto the picture.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "effects/zelPaintFX.h"
#include "surface/gradient_row.h"
#include "surface/zelDrawImage.h"
#include "tool_test_support.h"

using namespace vorbel;
using tool_test::Copy24;
using tool_test::Diff;
using tool_test::FillPicture;
using tool_test::PatternPicture;

namespace {

int RoundL(long double v) { return static_cast<int>(std::nearbyint(v)); }

// One channel rule on a pixel, written out plainly.
TColor Rule(int kind, TColor c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  switch (kind) {
    case 0: g = r = 0; break;
    case 1: b = r = 0; break;
    case 2: b = g = 0; break;
    case 3: b = 0; break;
    case 4: g = 0; break;
    case 5: r = 0; break;
    case 6: b = b * 9 / 10; break;
    case 7: g = g * 9 / 10; break;
    case 8: r = r * 9 / 10; break;
    case 9: r = RoundL(r * 10.0L / 11), g = RoundL(g * 10.0L / 11), b = RoundL(b * 10.0L / 11); break;
    case 10:
      r = std::min(RoundL(r * 11.0L / 10), 255), g = std::min(RoundL(g * 11.0L / 10), 255),
      b = std::min(RoundL(b * 11.0L / 10), 255);
      break;
    case 11: r = g = b = RoundL((r + g + b) / 3.0L); break;
    case 12: {
      const int ob = b;
      b = g;
      g = r;
      r = ob;
      break;
    }
  }
  return RGB(r, g, b);
}

// White square, a black canvas ellipse (0, 0, 2R - 1, 2R - 1): true inside the disc.
std::unique_ptr<TBitmap> DiscMask(int r) {
  auto m = std::make_unique<TBitmap>(2 * r, 2 * r, pf24bit);
  m->Canvas().Brush().SetColor(clBlack);
  m->Canvas().Pen().SetColor(clBlack);
  m->Canvas().Ellipse(0, 0, 2 * r - 1, 2 * r - 1);
  return m;
}

// The whole channel dab, kinds 0..12, about (x, y) with radius r; the square stays put.
void ReferenceChannelDab(TBitmap& pic, int x, int y, int kind, int r) {
  auto mask = DiscMask(r);
  TBitmap work(2 * r, 2 * r, pf24bit);
  for (int j = 0; j < 2 * r; ++j)
    for (int i = 0; i < 2 * r; ++i) {
      const int px = x - r + i, py = y - r + j;
      const bool on = px >= 0 && py >= 0 && px < pic.Width() && py < pic.Height();
      work.SetPixel(i, j, Rule(kind, on ? pic.GetPixel(px, py) : clWhite));
      if (mask->GetPixel(i, j) != clBlack) work.SetPixel(i, j, clWhite);
    }
  work.SetTransparent(true);
  work.SetTransparentColor(clWhite);
  pic.Canvas().Draw(x - r, y - r, work);
}

// The adjust dab from the snapshot: centre kept inside, the whole square adjusted and masked.
std::unique_ptr<TBitmap> ReferenceAdjust(const TBitmap& snap, int cx, int cy, int kind, int a, int r) {
  const int W = snap.Width(), H = snap.Height();
  if (cx < r) cx = r;
  if (cy < r) cy = r;
  if (cx + r > W - 1) cx = W - r - 1;
  if (cy + r > H - 1) cy = H - r - 1;
  TBitmap work(2 * r, 2 * r, pf24bit);
  for (int j = 0; j < 2 * r; ++j)
    for (int i = 0; i < 2 * r; ++i) {
      const int x = cx - r + i, y = cy - r + j;
      if (x >= 0 && y >= 0 && x < W && y < H) work.SetPixel(i, j, snap.GetPixel(x, y));
    }
  if (kind == 0) TzelPaintFX::Lightness(work, a);
  if (kind == 1) TzelPaintFX::Contrast(work, a);
  if (kind == 2) TzelPaintFX::Saturation(work, a);
  auto mask = DiscMask(r);
  for (int j = 0; j < 2 * r; ++j)
    for (int i = 0; i < 2 * r; ++i)
      if (mask->GetPixel(i, j) != clBlack) work.SetPixel(i, j, clWhite);
  work.SetTransparent(true);
  work.SetTransparentColor(clWhite);
  auto out = Copy24(snap);
  out->Canvas().Draw(cx - r, cy - r, work);
  return out;
}

const char* const kChannelTools[] = {"bluebrush",    "greenbrush",    "redbrush",       "notbluebrush", "notgreenbrush",
                                     "notredbrush",  "halfbluebrush", "halfgreenbrush", "halfredbrush", "darkerbrush",
                                     "lighterbrush", "graybrush",     "rollmixbrush"};

TEST(ColourBrushes, ChannelRulesMatchTheDabOnTheWholeSquareEverywhere) {
  // Inside, on every edge and corner, half off, wholly off, and on tiny pictures.
  struct Where {
    int w, h, pen;
    TPoint a, b;
  } wheres[] = {
      {40, 30, 1, {20, 15}, {22, 16}}, {40, 30, 7, {0, 0}, {39, 29}},      {40, 30, 1, {-3, 12}, {43, 12}},
      {40, 30, 9, {20, -8}, {20, 37}}, {40, 30, 5, {-20, -20}, {60, 60}},  {1, 1, 1, {0, 0}, {1, 1}},
      {3, 1, 6, {1, 0}, {-4, 0}},      {64, 48, 300, {30, 20}, {-250, 0}},
  };
  for (int kind = 0; kind < 13; ++kind)
    for (const Where& w : wheres) {
      SCOPED_TRACE(std::string(kChannelTools[kind]) + " on " + std::to_string(w.w) + "x" + std::to_string(w.h) +
                   " pen " + std::to_string(w.pen) + " at " + std::to_string(w.a.X) + "," + std::to_string(w.a.Y));
      TzelDrawImage s;
      PatternPicture(s, w.w, w.h);
      s.Canvas().Pen().SetWidth(w.pen);
      auto want = Copy24(s.Picture());
      s.SetShape(kChannelTools[kind]);
      s.MouseDown(mbLeft, {}, w.a.X, w.a.Y);
      EXPECT_EQ(Diff(s.Picture(), *want), "") << "the press paints nothing";
      s.MouseMove({}, w.a.X, w.a.Y);
      s.MouseMove({}, w.b.X, w.b.Y);
      s.MouseUp(mbLeft, {}, w.b.X, w.b.Y);
      const int r = std::max(w.pen, 5);
      ReferenceChannelDab(*want, w.a.X, w.a.Y, kind, r);
      ReferenceChannelDab(*want, w.b.X, w.b.Y, kind, r);
      EXPECT_EQ(Diff(s.Picture(), *want), "");
      EXPECT_EQ(s.Picture().PixelFormat(), pf24bit);
      if (kind >= 9) {
        EXPECT_EQ(Diff(s.FClip, s.Picture()), "") << "FClip follows the picture";
      }
    }
}

// One move event at (10, 10) of a 21 x 21 picture of one colour; the centre pixel's value after
// each of `events` events.
TColor AfterEvents(const char* tool, TColor c, int events) {
  TzelDrawImage s;
  FillPicture(s, 21, 21, c);
  s.SetShape(tool);
  s.MouseDown(mbLeft, {}, 10, 10);
  for (int i = 0; i < events; ++i) s.MouseMove({}, 10, 10);
  s.MouseUp(mbLeft, {}, 10, 10);
  return s.Picture().GetPixel(10, 10);
}

TEST(ColourBrushes, ChannelRuleValues) {
  struct Case {
    const char* tool;
    TColor from;
    int events;
    TColor want;
  } cases[] = {
      {"bluebrush", clWhite, 1, RGB(0, 0, 255)},
      {"halfredbrush", RGB(255, 0, 0), 1, RGB(229, 0, 0)},
      {"halfredbrush", RGB(255, 0, 0), 2, RGB(206, 0, 0)},
      {"halfbluebrush", RGB(9, 9, 9), 1, RGB(9, 9, 8)},
      {"darkerbrush", RGB(255, 255, 0), 1, RGB(232, 232, 0)},
      {"darkerbrush", RGB(255, 255, 0), 2, RGB(211, 211, 0)},       // events compound
      {"lighterbrush", RGB(100, 240, 5), 1, RGB(110, 255, 6)},      // 5.5 rounds to even
      {"lighterbrush", RGB(250, 250, 250), 1, RGB(250, 250, 250)},  // white result not drawn
      {"lighterbrush", RGB(15, 250, 250), 1, RGB(16, 255, 255)},
      {"graybrush", RGB(31, 20, 10), 1, RGB(20, 20, 20)},
      {"rollmixbrush", RGB(0, 0, 255), 1, RGB(255, 0, 0)},
      {"rollmixbrush", RGB(0, 0, 255), 3, RGB(0, 0, 255)},
      {"notgreenbrush", RGB(1, 2, 3), 1, RGB(1, 0, 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterEvents(c.tool, c.from, c.events), c.want) << c.tool << " x" << c.events;
}

TEST(ColourBrushes, BlueBrushDiscOfRadiusFive) {
  TzelDrawImage s;
  tool_test::Prepare(s, 30, 30);
  s.SetShape("bluebrush");
  s.MouseDown(mbLeft, {}, 15, 15);
  s.MouseMove({}, 15, 15);
  auto mask = DiscMask(5);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const int i = x - 10, j = y - 10;
      const bool in = i >= 0 && j >= 0 && i < 10 && j < 10 && mask->GetPixel(i, j) == clBlack;
      ASSERT_EQ(s.Picture().GetPixel(x, y), in ? RGB(0, 0, 255) : clWhite) << x << "," << y;
    }
  EXPECT_EQ(tool_test::CountOf(s.Picture(), RGB(0, 0, 255)), tool_test::CountOf(*mask, clBlack));
}

TEST(ColourBrushes, SmoothBrushReadsSmoothedNeighboursAndKeepsTheEdges) {
  // A vertical black/white split smoothed inside the square, in visiting order.
  TzelDrawImage s;
  s.Picture().SetSize(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) s.Picture().SetPixel(x, y, x < 15 ? RGB(0, 0, 0) : RGB(200, 100, 40));
  auto before = Copy24(s.Picture());
  s.SetShape("smoothbrush");
  s.MouseDown(mbLeft, {}, 15, 15);
  s.MouseMove({}, 15, 15);
  // The plain rule on the square (10..19), then the disc.
  TBitmap work(10, 10, pf24bit);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) work.SetPixel(i, j, before->GetPixel(10 + i, 10 + j));
  for (int j = 1; j < 9; ++j)
    for (int i = 1; i < 9; ++i) {
      const TColor l = work.GetPixel(i - 1, j), r = work.GetPixel(i + 1, j), u = work.GetPixel(i, j - 1),
                   d = work.GetPixel(i, j + 1);
      auto ch = [&](int (*get)(TColor)) { return RoundL((get(l) + get(r) + get(u) + get(d)) / 4.0L); };
      work.SetPixel(i, j,
                    RGB(ch([](TColor c) { return int(GetRValue(c)); }), ch([](TColor c) { return int(GetGValue(c)); }),
                        ch([](TColor c) { return int(GetBValue(c)); })));
    }
  auto mask = DiscMask(5);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i)
      if (mask->GetPixel(i, j) == clBlack) before->SetPixel(10 + i, 10 + j, work.GetPixel(i, j));
  EXPECT_EQ(Diff(s.Picture(), *before), "");
  EXPECT_EQ(s.Picture().GetPixel(14, 11), RGB(50, 25, 10)) << "(0 + 0 + 0 + 200) / 4 beside the split";
  s.MouseUp(mbLeft, {}, 15, 15);

  // Over the picture's corner the edge rows and columns stay; the pixel inside is smoothed.
  TzelDrawImage e;
  FillPicture(e, 20, 20, RGB(100, 100, 100));
  e.Picture().SetPixel(0, 1, clBlack);
  e.Picture().SetPixel(2, 1, clBlack);
  auto old = Copy24(e.Picture());
  e.SetShape("smoothbrush");
  e.MouseDown(mbLeft, {}, 1, 1);
  e.MouseMove({}, 1, 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(e.Picture().GetPixel(i, 0), old->GetPixel(i, 0));
    EXPECT_EQ(e.Picture().GetPixel(0, i), old->GetPixel(0, i));
  }
  EXPECT_EQ(e.Picture().GetPixel(1, 1), RGB(50, 50, 50)) << "(0 + 0 + 100 + 100) / 4";
}

constexpr int PW = 240, PH = 220;
constexpr TPoint kPress{120, 110};

TEST(ColourBrushes, AdjustDiscsByDragDirection) {
  struct Case {
    const char* tool;
    int kind;
    TPoint to;
    int amount;
  } cases[] = {
      {"brightnessbrush", 0, {220, 110}, 0},  {"brightnessbrush", 0, {20, 110}, 100},
      {"brightnessbrush", 0, {120, 10}, -50}, {"brightnessbrush", 0, {120, 210}, 50},
      {"contrastbrush", 1, {20, 110}, 100},   {"contrastbrush", 1, {120, 10}, -50},
      {"contrastbrush", 1, {50, 40}, -75},    {"saturationbrush", 2, {220, 110}, 0},
      {"saturationbrush", 2, {20, 110}, 100}, {"saturationbrush", 2, {120, 10}, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " to " + std::to_string(c.to.X) + "," + std::to_string(c.to.Y));
    TzelDrawImage s;
    PatternPicture(s, PW, PH);
    auto snap = Copy24(s.Picture());
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, kPress.X, kPress.Y);
    s.MouseMove({}, c.to.X, c.to.Y);
    s.MouseUp(mbLeft, {}, c.to.X, c.to.Y);
    const int r = static_cast<int>(std::nearbyint(std::hypot(c.to.X - kPress.X, c.to.Y - kPress.Y)));
    EXPECT_EQ(Diff(s.Picture(), *ReferenceAdjust(*snap, kPress.X, kPress.Y, c.kind, c.amount, r)), "");
    EXPECT_EQ(Diff(s.FClip, *snap), "") << "the snapshot never changes";
  }
  // A right drag renders amount 0: brightness leaves the picture as it was.
  TzelDrawImage s;
  PatternPicture(s, 60, 60);
  auto snap = Copy24(s.Picture());
  s.SetShape("brightnessbrush");
  s.MouseDown(mbLeft, {}, 30, 30);
  s.MouseMove({}, 50, 30);
  EXPECT_EQ(Diff(s.Picture(), *snap), "");
}

TEST(ColourBrushes, AdjustValuesAndNegativeAmounts) {
  // A 20-pixel drag straight up gives -50 on (R 200, G 100, B 0); div truncates toward zero.
  struct Case {
    const char* tool;
    TColor want;
  } cases[] = {
      {"brightnessbrush", RGB(190, 70, 0)},    // v + (255 - v) * -50 div 255: -10, -30, -50
      {"contrastbrush", RGB(186, 105, 24)},    // pulled toward 127: 73 * -50 div 255 = -14, ...
      {"saturationbrush", RGB(81, 100, 119)},  // inverted about the grey m = 100
  };
  for (const Case& c : cases) {
    TzelDrawImage s;
    FillPicture(s, 100, 100, RGB(200, 100, 0));
    s.SetShape(c.tool);
    s.MouseDown(mbLeft, {}, 50, 50);
    s.MouseMove({}, 50, 30);
    s.MouseUp(mbLeft, {}, 50, 30);
    EXPECT_EQ(s.Picture().GetPixel(50, 50), c.want) << c.tool;
  }
}

TEST(ColourBrushes, AdjustMovesReplaceTheDiscAndAltMovesIt) {
  TzelDrawImage s;
  PatternPicture(s, PW, PH);
  auto snap = Copy24(s.Picture());
  s.SetShape("contrastbrush");
  s.MouseDown(mbLeft, {}, 60, 60);
  s.MouseMove({}, 20, 60);
  s.MouseMove({}, 60, 90);  // only the second disc stays
  EXPECT_EQ(Diff(s.Picture(), *ReferenceAdjust(*snap, 60, 60, 1, 50, 30)), "");
  s.MouseMove(ssAlt, 160, 120);  // the centre follows the mouse: (160, 90), radius and angle kept
  EXPECT_EQ(Diff(s.Picture(), *ReferenceAdjust(*snap, 160, 90, 1, 50, 30)), "");
  s.MouseUp(mbLeft, {}, 160, 120);
  EXPECT_EQ(Diff(s.Picture(), *ReferenceAdjust(*snap, 160, 90, 1, 50, 30)), "") << "the release keeps it";
  // The next stroke starts from the picture as it is now.
  auto now = Copy24(s.Picture());
  s.MouseDown(mbLeft, {}, 100, 100);
  s.MouseUp(mbLeft, {}, 100, 100);
  EXPECT_EQ(Diff(s.Picture(), *now), "") << "a click changes nothing";
}

TEST(ColourBrushes, AdjustNeedsItsOwnPress) {
  // A polygon keeps Drawing set after its release; switching to an adjust brush and moving
  // without a press paints nothing from an old FClip.
  TzelDrawImage s;
  PatternPicture(s, 80, 80);
  s.SetShape("polygon");
  s.MouseDown(mbLeft, {}, 10, 10);
  s.MouseUp(mbLeft, {}, 10, 10);
  s.MouseDown(mbRight, {}, 10, 10);  // ends it: Drawing off
  s.MouseDown(mbLeft, {}, 20, 20);
  s.MouseUp(mbLeft, {}, 20, 20);  // Drawing stays set
  auto now = Copy24(s.Picture());
  FillPicture(s, 80, 80, RGB(110, 110, 110));
  s.SetShape("brightnessbrush");
  s.MouseMove({}, 60, 40);
  EXPECT_EQ(tool_test::CountOf(s.Picture(), RGB(110, 110, 110)), 80 * 80);
  s.SetShape("darkerbrush");
  s.MouseMove({}, 40, 40);
  EXPECT_EQ(s.Picture().GetPixel(40, 40), RGB(100, 100, 100)) << "darker works on the picture itself";
  EXPECT_EQ(s.Picture().GetPixel(0, 0), RGB(110, 110, 110));
}

TEST(ColourBrushes, GradientBrushWorkedExample) {
  TzelDrawImage s;
  tool_test::Prepare(s, 20, 12);
  s.Picture().SetPixel(8, 5, clBlack);  // X - 2
  s.Canvas().Pen().SetWidth(2);
  s.SetShape("gradientbrush");
  s.MouseDown(mbLeft, {}, 10, 5);
  s.MouseMove({}, 10, 5);
  const int want[] = {64, 128, 191, 255, 255};
  for (int row = 5; row <= 7; ++row) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Picture().GetPixel(8 + i, row), RGB(want[i], want[i], want[i])) << row;
    // The pixels just outside each end are the shr-2 average of their four neighbours.
    EXPECT_EQ(s.Picture().GetPixel(13, row), clWhite);
  }
  EXPECT_EQ(s.Picture().GetPixel(7, 5), RGB(207, 207, 207));  // (255 + 255 + 255 + 64) shr 2
  EXPECT_EQ(s.Picture().GetPixel(7, 6), RGB(195, 195, 195));  // the pixel above is already 207
  EXPECT_EQ(s.Picture().GetPixel(7, 7), RGB(192, 192, 192));
  EXPECT_EQ(s.Picture().GetPixel(10, 4), clWhite);
  EXPECT_EQ(s.Picture().GetPixel(10, 8), clWhite);

  // With Alt the lines run down columns X, X - 1, X - 2 between the pixels above and below.
  TzelDrawImage a;
  tool_test::Prepare(a, 12, 20);
  a.Picture().SetPixel(5, 8, clBlack);
  a.Canvas().Pen().SetWidth(2);
  a.SetShape("gradientbrush");
  a.MouseDown(mbLeft, {}, 5, 10);
  a.MouseMove(ssAlt, 5, 10);
  for (int col = 3; col <= 5; ++col)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Picture().GetPixel(col, 8 + i), RGB(want[i], want[i], want[i])) << col;
  EXPECT_EQ(a.Picture().GetPixel(6, 10), clWhite);
}

TEST(ColourBrushes, GradientRowRules) {
  TBitmap b(12, 3, pf24bit);
  DrawGradientRow(b, 1, 0, 10, clBlack, clWhite, false);
  EXPECT_EQ(b.GetPixel(0, 1), RGB(26, 26, 26)) << "25.5 to even";
  EXPECT_EQ(b.GetPixel(10, 1), clWhite) << "280.5 held to 255";
  // Swapped ends keep C1 at the left; rows outside draw nothing; pixels outside are skipped.
  TBitmap c(12, 3, pf24bit);
  DrawGradientRow(c, 1, 10, 0, clBlack, clWhite, false);
  EXPECT_EQ(Diff(c, b), "");
  DrawGradientRow(c, -1, 0, 10, clBlack, clBlack);
  DrawGradientRow(c, 3, 0, 10, clBlack, clBlack);
  EXPECT_EQ(Diff(c, b), "");
  // A span starting left of the bitmap runs its steps from its own start.
  TBitmap d(12, 3, pf24bit), e(30, 3, pf24bit);
  DrawGradientRow(d, 1, -10, 5, RGB(0, 0, 0), RGB(150, 60, 255), false);
  DrawGradientRow(e, 1, 0, 15, RGB(0, 0, 0), RGB(150, 60, 255), false);
  for (int x = 0; x <= 5; ++x) EXPECT_EQ(d.GetPixel(x, 1), e.GetPixel(x + 10, 1)) << x;
  EXPECT_EQ(d.GetPixel(6, 1), clWhite);
  // One pixel: no step, the first colour.
  TBitmap f(3, 3, pf24bit);
  DrawGradientColumn(f, 1, 1, 1, RGB(10, 20, 30), clWhite, true);
  EXPECT_EQ(f.GetPixel(1, 1), RGB(10, 20, 30));
  // SmoothPixel leaves the border alone.
  TBitmap g(3, 3, pf24bit);
  g.SetPixel(1, 0, clBlack);
  SmoothPixel(g, 0, 1);
  SmoothPixel(g, 1, 0);
  SmoothPixel(g, 1, 1);
  EXPECT_EQ(g.GetPixel(1, 0), clBlack);
  EXPECT_EQ(g.GetPixel(1, 1), RGB(191, 191, 191));  // (0 + 255 * 3) shr 2
}

TEST(ColourBrushes, GradientSamplesOutsideTakeTheNearestEdgePixel) {
  TzelDrawImage s;
  FillPicture(s, 6, 3, clWhite);
  s.Picture().SetPixel(0, 1, RGB(0, 0, 0));
  s.Canvas().Pen().SetWidth(4);
  s.SetShape("gradientbrush");
  s.MouseDown(mbLeft, {}, 1, 1);
  s.MouseMove({}, 1, 1);  // C1 from (-3, 1) -> (0, 1) black, C2 from (5, 1) white
  // Steps of 255/8 = 31.875 from x = -3: x = 0 holds 4 steps.
  EXPECT_EQ(s.Picture().GetPixel(0, 1), RGB(128, 128, 128));
  EXPECT_EQ(s.Picture().GetPixel(1, 1), RGB(159, 159, 159));
}

TEST(ColourBrushes, MixBrushMixesThePenAtThePress) {
  TzelDrawImage s;
  tool_test::Prepare(s, 30, 30);
  s.Picture().SetPixel(7, 10, clBlack);  // X - 3; (13, 10) is white
  s.Canvas().Pen().SetWidth(3);
  s.SetShape("mixbrush");
  s.MouseDown(mbLeft, {}, 10, 10);
  EXPECT_EQ(s.Canvas().Pen().Color(), RGB(127, 127, 127));
  s.MouseMove({}, 20, 20);
  s.MouseUp(mbLeft, {}, 20, 20);
  EXPECT_EQ(s.Picture().GetPixel(15, 15), RGB(127, 127, 127));
  EXPECT_EQ(s.Picture().PixelFormat(), pf32bit) << "mixbrush leaves the format alone";
  EXPECT_EQ(s.Canvas().Pen().Color(), RGB(127, 127, 127)) << "kept after the stroke";
  // With Alt from above and below; outside the picture the nearest edge pixel counts.
  s.Picture().SetPixel(25, 0, RGB(200, 0, 100));
  s.MouseDown(mbLeft, ssAlt, 25, 1);  // (25, -2) -> (25, 0), (25, 4) white
  EXPECT_EQ(s.Canvas().Pen().Color(), RGB(227, 127, 177));
  s.MouseUp(mbLeft, {}, 25, 1);
}

TEST(ColourBrushes, FarPointsHugePensAndTinyPictures) {
  const char* tools[] = {"bluebrush",       "halfredbrush",  "darkerbrush",     "smoothbrush",   "rollmixbrush",
                         "brightnessbrush", "contrastbrush", "saturationbrush", "gradientbrush", "mixbrush"};
  const int sizes[][2] = {{1, 1}, {0, 0}, {3, 1}, {2, 40}};
  const int widths[] = {0, 1, 7, 1000, 100000000, INT_MAX, -5};
  const int far[][2] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {0, 0}, {1000000, -1000000}, {-3, 2}, {1, 0}};
  for (auto [w, h] : sizes)
    for (int pw : widths)
      for (const char* tool : tools) {
        SCOPED_TRACE(std::string(tool) + " " + std::to_string(w) + "x" + std::to_string(h) + " pen " +
                     std::to_string(pw));
        TzelDrawImage s;
        s.Picture().SetSize(w, h);
        s.Canvas().Pen().SetWidth(pw);
        s.SetShape(tool);
        for (auto [x, y] : far) {
          s.MouseDown(mbLeft, {}, x, y);
          for (auto [x2, y2] : far) {
            s.MouseMove({}, x2, y2);
            s.MouseMove(ssAlt, x2, y2);
          }
          s.MouseUp(mbLeft, {}, x, y);
        }
        // The brushes change colours only: the picture keeps its size.
        EXPECT_EQ(s.Picture().Width(), w);
        EXPECT_EQ(s.Picture().Height(), h);
      }
}

TEST(ColourBrushes, OnePixelPicture) {
  // The channel brushes reach the one pixel; the adjust discs, kept inside the snapshot by the
  // dab rule, land beside a picture this small and leave it as it was.
  TzelDrawImage s;
  FillPicture(s, 1, 1, RGB(10, 20, 30));
  s.SetShape("notredbrush");
  s.MouseDown(mbLeft, {}, 0, 0);
  s.MouseMove({}, 0, 0);
  s.MouseUp(mbLeft, {}, 0, 0);
  EXPECT_EQ(s.Picture().GetPixel(0, 0), RGB(0, 20, 30));
  s.SetShape("brightnessbrush");
  s.MouseDown(mbLeft, {}, 0, 0);
  s.MouseMove({}, -30, 0);
  s.MouseUp(mbLeft, {}, -30, 0);
  EXPECT_EQ(s.Picture().GetPixel(0, 0), RGB(0, 20, 30));
  s.SetShape("gradientbrush");
  s.MouseDown(mbLeft, {}, 0, 0);
  s.MouseMove({}, 0, 0);
  EXPECT_EQ(s.Picture().GetPixel(0, 0), RGB(0, 20, 30)) << "both samples are the pixel itself";
}

TEST(ColourBrushes, MovesReportOnlyTheBrushArea) {
  TzelDrawImage s;
  PatternPicture(s, 200, 200);
  TRect seen;
  s.SetOnChange([&](const TPictureChange& c) { seen = c.Rect; });
  const struct {
    const char* tool;
    int pen;
  } tools[] = {{"bluebrush", 5},
               {"darkerbrush", 5},
               {"gradientbrush", 5},
               {"contrastbrush", 1}};  // contrast: the second move is an upward drag
  for (auto t : tools) {
    s.SetShape(t.tool);
    s.Canvas().Pen().SetWidth(t.pen);
    s.MouseDown(mbLeft, {}, 100, 100);
    s.MouseMove({}, 100, 100);
    seen = TRect{};
    s.MouseMove({}, 100, 90);
    EXPECT_FALSE(seen.IsEmpty()) << t.tool;
    EXPECT_LE(seen.Width(), 40) << t.tool;
    EXPECT_LE(seen.Height(), 40) << t.tool;
    s.MouseUp(mbLeft, {}, 100, 90);
  }
}

}  // namespace
