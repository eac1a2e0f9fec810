// DrawText: one line in a box, centred with integer halves, cut with an ellipsis, clipped.
#include <gtest/gtest.h>

#include <set>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "tests/platform/text_helpers.h"

using namespace vorbel;
using vorbel::testing::InkBounds;
using vorbel::testing::SamePixels;

namespace {

void UseFont(TCanvas& c, int height = -16) {
  c.Font().SetName("DejaVu Sans");
  c.Font().SetHeight(height);
  c.Font().SetColor(clRed);
}

}  // namespace

TEST(DrawText, CentresWithIntegerHalves) {
  // With an opaque brush the cell box shows exactly where the text went.
  const TRect boxes[] = {Rect(10, 10, 110, 50), Rect(3, 4, 44, 29), Rect(0, 0, 31, 20)};
  for (const TRect& box : boxes) {
    for (const std::string& text : {std::string("50"), std::string("100"), std::string("7")}) {
      TBitmap b(120, 60);
      TCanvas& c = b.Canvas();
      UseFont(c);
      c.Brush().SetColor(clBlue);
      const int w = c.TextWidth(text), h = c.TextHeight(text);
      c.DrawText(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      const int x = box.Left + (box.Width() - w) / 2, y = box.Top + (box.Height() - h) / 2;
      EXPECT_EQ(InkBounds(b, clWhite), IntersectRect(Rect(x, y, x + w, y + h), box)) << text << " in " << box.Width();
    }
  }
  // Without the flags the text starts at the top left of the box.
  TBitmap b(120, 60);
  UseFont(b.Canvas());
  b.Canvas().Brush().SetColor(clBlue);
  b.Canvas().DrawText("50", Rect(10, 10, 110, 50), DT_LEFT);
  EXPECT_EQ(InkBounds(b, clWhite), Rect(10, 10, 10 + b.Canvas().TextWidth("50"), 10 + b.Canvas().TextHeight("50")));
}

TEST(DrawText, TooWideTextIsCutWithAnEllipsis) {
  const std::string text = "A rather long caption";
  for (int boxWidth : {120, 60, 25, 8}) {
    TBitmap b(200, 40), expected(200, 40);
    UseFont(b.Canvas());
    UseFont(expected.Canvas());
    TCanvas& c = b.Canvas();
    const TRect box = Rect(5, 5, 5 + boxWidth, 30);
    // The longest run of whole characters that fits together with "...".
    std::string shown = "...";
    for (size_t n = text.size(); n > 0; --n)
      if (c.TextWidth(text.substr(0, n) + "...") <= boxWidth) {
        shown = text.substr(0, n) + "...";
        break;
      }
    c.DrawText(text, box, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    expected.Canvas().DrawText(shown, box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_TRUE(SamePixels(b, expected)) << boxWidth << " " << shown;
    TRect ink = InkBounds(b, clWhite);
    EXPECT_EQ(IntersectRect(ink, box), ink) << boxWidth;
  }
  // Text that fits is not cut.
  TBitmap a(200, 40), plain(200, 40);
  UseFont(a.Canvas());
  UseFont(plain.Canvas());
  a.Canvas().DrawText("short", Rect(0, 0, 200, 40), DT_END_ELLIPSIS | DT_CENTER);
  plain.Canvas().DrawText("short", Rect(0, 0, 200, 40), DT_CENTER);
  EXPECT_TRUE(SamePixels(a, plain));
}

TEST(DrawText, ClipsToTheBoxAndShowsAmpersands) {
  TBitmap b(100, 40);
  TCanvas& c = b.Canvas();
  UseFont(c, -30);
  c.Brush().SetColor(clBlue);
  const TRect box = Rect(20, 8, 45, 30);
  b.TakeChanged();
  c.DrawText("WWWWW", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(InkBounds(b, clWhite), box);
  EXPECT_EQ(b.TakeChanged(), box);

  // "&" is an ordinary character: the result equals TextOut of the same text.
  TBitmap d(100, 40), t(100, 40);
  UseFont(d.Canvas());
  UseFont(t.Canvas());
  d.Canvas().DrawText("a&b&&c", Rect(2, 3, 100, 40), DT_LEFT | DT_SINGLELINE);
  t.Canvas().TextOut(2, 3, "a&b&&c");
  EXPECT_TRUE(SamePixels(d, t));
  EXPECT_EQ(d.Canvas().PenPos(), Point(0, 0));  // DrawText leaves the pen where it was
}

TEST(DrawText, ClearBrushWritesOnlyTheGlyphs) {
  TBitmap b(60, 30);
  TCanvas& c = b.Canvas();
  UseFont(c);
  c.Brush().SetStyle(bsClear);
  c.DrawText("42", Rect(0, 0, 60, 30), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(vorbel::testing::Colours(b), (std::set<TColor>{clWhite, clRed}));
}
