// TextOut and TextRect: placement, background, rotation, exact colours, clipping, robustness.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "tests/platform/text_helpers.h"

using namespace vorbel;
using vorbel::testing::Colours;
using vorbel::testing::InkBounds;
using vorbel::testing::SamePixels;

namespace {

const std::string kText = "Hgy&Wq";

void SetUpFont(TCanvas& c, int height, int escapement = 0) {
  c.Font().SetName("DejaVu Sans");
  c.Font().SetHeight(height);
  c.Font().SetColor(clRed);
  c.Font().SetEscapement(escapement);
}

}  // namespace

TEST(TextOut, OnlyFontColourAndUntouchedPixelsInEveryFormat) {
  // No anti-aliasing: a clear background leaves exactly two colours, an opaque one three at most.
  for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
    for (int esc : {0, 300, 900}) {
      TBitmap b(120, 120, pf);
      TCanvas& c = b.Canvas();
      SetUpFont(c, -18, esc);
      c.Brush().SetStyle(bsClear);
      c.TextOut(30, 80, kText);
      EXPECT_EQ(Colours(b), (std::set<TColor>{clWhite, clRed})) << pf << " " << esc;

      c.Brush().SetColor(clBlue);
      c.TextOut(30, 80, kText);
      EXPECT_EQ(Colours(b), (std::set<TColor>{clWhite, clRed, clBlue})) << pf << " " << esc;
    }
  }
}

TEST(TextOut, CellBoxStartsAtThePointAndPenMovesToTheEnd) {
  TBitmap b(200, 60);
  TCanvas& c = b.Canvas();
  SetUpFont(c, -20);
  c.Brush().SetColor(clBlue);
  const int w = c.TextWidth(kText), h = c.TextHeight(kText);
  b.TakeChanged();
  c.TextOut(10, 7, kText);
  EXPECT_EQ(InkBounds(b, clWhite), Rect(10, 7, 10 + w, 7 + h));
  EXPECT_EQ(b.TakeChanged(), Rect(10, 7, 10 + w, 7 + h));
  EXPECT_EQ(c.PenPos(), Point(10 + w, 7));
  // Every pixel of the cell box is the brush or the font colour.
  for (int y = 7; y < 7 + h; ++y)
    for (int x = 10; x < 10 + w; ++x) {
      TColor p = c.Pixels(x, y);
      EXPECT_TRUE(p == clBlue || p == clRed) << x << "," << y;
    }
}

TEST(TextOut, TransparentModeOrClearBrushLeavesTheBackground) {
  TBitmap opaque(200, 60), transparent(200, 60), clear(200, 60);
  for (TBitmap* b : {&opaque, &transparent, &clear}) {
    SetUpFont(b->Canvas(), -20);
    b->Canvas().Brush().SetColor(clBlue);
  }
  transparent.Canvas().SetBkMode(bkTransparent);
  clear.Canvas().Brush().SetStyle(bsClear);
  clear.TakeChanged();
  for (TBitmap* b : {&opaque, &transparent, &clear}) b->Canvas().TextOut(10, 7, kText);
  EXPECT_TRUE(SamePixels(transparent, clear));
  EXPECT_EQ(Colours(clear), (std::set<TColor>{clWhite, clRed}));
  // The glyphs are the same: wherever the opaque version shows the font colour, so does the other.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      EXPECT_EQ(opaque.GetPixel(x, y) == clRed, clear.GetPixel(x, y) == clRed) << x << "," << y;
  // The glyph pixels lie inside the cell box for this font.
  const int w = clear.Canvas().TextWidth(kText), h = clear.Canvas().TextHeight(kText);
  TRect ink = InkBounds(clear, clWhite);
  EXPECT_GE(ink.Left, 10);
  EXPECT_GE(ink.Top, 7);
  EXPECT_LE(ink.Right, 10 + w);
  EXPECT_LE(ink.Bottom, 7 + h);
  EXPECT_EQ(clear.TakeChanged(), ink);
}

TEST(TextOut, EscapementRotatesCounterClockwiseAboutTheStart) {
  // The background box (u along the text, v down the cell) lands where the rotation puts it.
  struct Case {
    int esc;
    int l, t, r, b;
  } cases[] = {// in units of (w, h) offsets from (x, y) = (100, 100)
               {0, 0, 0, 1, 1},     {900, 0, -1, 1, 0},  {1800, -1, -1, 0, 0},
               {2700, -1, 0, 0, 1}, {-900, -1, 0, 0, 1}, {4500, 0, -1, 1, 0}};
  for (const Case& k : cases) {
    TBitmap b(200, 200);
    TCanvas& c = b.Canvas();
    SetUpFont(c, -20, k.esc);
    c.Brush().SetColor(clBlue);
    const int w = c.TextWidth(kText), h = c.TextHeight(kText);
    c.TextOut(100, 100, kText);
    const bool upright = k.esc % 1800 == 0;
    const int bw = upright ? w : h, bh = upright ? h : w;  // width and height swap at 90 and 270
    TRect expect{100 + k.l * bw, 100 + k.t * bh, 100 + k.r * bw, 100 + k.b * bh};
    EXPECT_EQ(InkBounds(b, clWhite), expect) << k.esc;
  }
}

TEST(TextOut, QuarterTurnRotatesTheGlyphsExactly) {
  // At 90 degrees the glyph pixels are the upright ones turned counter-clockwise about (x, y).
  TBitmap up(200, 200), turned(200, 200);
  SetUpFont(up.Canvas(), -20);
  SetUpFont(turned.Canvas(), -20, 900);
  for (TBitmap* b : {&up, &turned}) b->Canvas().Brush().SetStyle(bsClear);
  up.Canvas().TextOut(100, 100, kText);
  turned.Canvas().TextOut(100, 100, kText);
  int count = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      if (up.GetPixel(x, y) != clRed) continue;
      ++count;
      // The pixel with offset (dx, dy) goes to (dy, -dx - 1).
      int dx = x - 100, dy = y - 100;
      EXPECT_EQ(turned.GetPixel(100 + dy, 100 - dx - 1), clRed) << x << "," << y;
    }
  EXPECT_GT(count, 50);
  int turnedCount = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) turnedCount += turned.GetPixel(x, y) == clRed;
  EXPECT_EQ(turnedCount, count);
}

TEST(TextOut, StylesChangeTheGlyphs) {
  auto draw = [](TFontStyles st, TBitmap& b) {
    SetUpFont(b.Canvas(), -20);
    b.Canvas().Font().SetStyle(st);
    b.Canvas().Brush().SetStyle(bsClear);
    b.Canvas().TextOut(5, 5, "Hello");
  };
  TBitmap plain(120, 40), italic(120, 40), under(120, 40), strike(120, 40);
  draw({}, plain);
  draw({false, true, false, false}, italic);
  draw({false, false, true, false}, under);
  draw({false, false, false, true}, strike);
  EXPECT_FALSE(SamePixels(plain, italic));
  const int w = plain.Canvas().TextWidth("Hello");
  // Underline and strike-out are solid rows across the whole width, added to the plain glyphs.
  auto fullRows = [&](const TBitmap& b) {
    int rows = 0;
    for (int y = 0; y < 40; ++y) {
      bool full = true;
      for (int x = 5; x < 5 + w; ++x) full = full && b.GetPixel(x, y) == clRed;
      rows += full;
    }
    return rows;
  };
  EXPECT_EQ(fullRows(plain), 0);
  EXPECT_GE(fullRows(under), 1);
  EXPECT_GE(fullRows(strike), 1);
  const int baseline = 5 + plain.Canvas().TextHeight("Hello") - 5;  // well below the letters' middle
  for (int y = 0; y < 40; ++y)
    if (under.GetPixel(5, y) == clRed && plain.GetPixel(5, y) != clRed) {
      EXPECT_GE(y, baseline - 4) << y;
    }
}

TEST(TextOut, NothingHappensFarOutsideOrWithAbsurdSizes) {
  for (TPixelFormat pf : {pf8bit, pf32bit}) {
    TBitmap b(40, 30, pf);
    TCanvas& c = b.Canvas();
    SetUpFont(c, -20);
    c.Brush().SetColor(clBlue);
    const TPoint far[] = {
        {-1000000000, 10}, {10, 1000000000}, {INT_MAX - 5, INT_MIN + 5}, {INT_MIN, INT_MAX}, {-500, -500}};
    for (TPoint p : far) {
      for (int esc : {0, 450, 900}) {
        c.Font().SetEscapement(esc);
        c.TextOut(p.X, p.Y, kText);
        EXPECT_EQ(InkBounds(b, clWhite), TRect{}) << p.X << "," << p.Y << " " << esc;
      }
    }
    // Huge sizes are clamped and cut to the bitmap; long text far off the bitmap is skipped.
    c.Font().SetEscapement(0);
    c.Font().SetHeight(-100000);
    c.TextOut(-10, -10, "W");
    EXPECT_EQ(InkBounds(b, clWhite), Rect(0, 0, 40, 30));
    c.Font().SetHeight(-20);
    c.Font().SetEscapement(333);
    c.TextOut(-100000, 15, std::string(20000, 'x'));
    c.Font().SetHeight(0);
    c.TextOut(0, 0, "small");
  }
}

TEST(TextRect, FillsTheRectangleAndClipsTheText) {
  TBitmap b(100, 60);
  TCanvas& c = b.Canvas();
  SetUpFont(c, -30);
  c.Brush().SetColor(clBlue);
  const TRect box = Rect(20, 10, 50, 40);
  b.TakeChanged();
  c.TextRect(box, 15, 5, "WWW");
  EXPECT_EQ(InkBounds(b, clWhite), box);
  std::set<TColor> inside;
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x) inside.insert(c.Pixels(x, y));
  EXPECT_EQ(inside, (std::set<TColor>{clBlue, clRed}));
  EXPECT_EQ(b.TakeChanged(), box);
  // A clear brush draws only the clipped glyphs.
  TBitmap t(100, 60);
  SetUpFont(t.Canvas(), -30);
  t.Canvas().Brush().SetStyle(bsClear);
  t.Canvas().TextRect(box, 15, 5, "WWW");
  TRect ink = InkBounds(t, clWhite);
  EXPECT_FALSE(ink.IsEmpty());
  EXPECT_EQ(IntersectRect(ink, box), ink);
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x) EXPECT_EQ(t.GetPixel(x, y) == clRed, b.GetPixel(x, y) == clRed);
}

TEST(TextOut, SystemColoursResolveAndTheFourthByteStays) {
  TBitmap b(80, 30, pf32bit);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) b.ScanLine(y)[x * 4 + 3] = 0xAB;
  TCanvas& c = b.Canvas();
  c.Font().SetHeight(-16);  // the default colour is clWindowText
  c.Brush().SetColor(clBtnFace);
  c.TextOut(2, 2, "Caption");
  EXPECT_EQ(Colours(b), (std::set<TColor>{clWhite, clBlack, 0xF0F0F0}));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(b.ScanLine(y)[x * 4 + 3], 0xAB) << x << "," << y;
}

TEST(TextOut, RepeatedTextDrawsTheSameAfterTheCachesTurnOver) {
  // Many sizes push the first face out of the cache; drawing it again gives the same pixels.
  auto draw = [](int height, TBitmap& b) {
    SetUpFont(b.Canvas(), height);
    b.Canvas().TextOut(1, 1, "Cache 123");
  };
  TBitmap first(200, 60);
  draw(-20, first);
  for (int h = -60; h <= -5; ++h) {
    TBitmap other(200, 60);
    draw(h, other);
    EXPECT_FALSE(vorbel::testing::InkBounds(other, clWhite).IsEmpty()) << h;
  }
  TBitmap again(200, 60);
  draw(-20, again);
  EXPECT_TRUE(SamePixels(first, again));
}
