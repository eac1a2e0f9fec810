// Measuring text: widths are sums of advances, heights are cell heights, fonts fall back.
#include <gtest/gtest.h>

#include <climits>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "tests/platform/text_helpers.h"

using namespace vorbel;
using vorbel::testing::SamePixels;

namespace {

TFont MakeFont(const std::string& name, int height, bool bold = false) {
  TFont f;
  f.SetName(name);
  f.SetHeight(height);
  f.SetStyle(TFontStyles{bold, false, false, false});
  return f;
}

int WidthIn(const TFont& font, const std::string& text) {
  TBitmap b(1, 1);
  b.Canvas().Font() = font;
  return b.Canvas().TextWidth(text);
}

int HeightIn(const TFont& font) {
  TBitmap b(1, 1);
  b.Canvas().Font() = font;
  return b.Canvas().TextHeight("Ag");
}

}  // namespace

TEST(TextMeasure, WidthIsTheSumOfAdvances) {
  TFont f = MakeFont("DejaVu Sans", -20);
  EXPECT_EQ(WidthIn(f, ""), 0);
  int a = WidthIn(f, "a"), ab = WidthIn(f, "ab"), abc = WidthIn(f, "abc");
  EXPECT_GT(a, 0);
  EXPECT_GT(ab, a);
  EXPECT_GT(abc, ab);
  // No kerning: a pair that kerns in most fonts still measures as its two letters.
  EXPECT_EQ(WidthIn(f, "AV"), WidthIn(f, "A") + WidthIn(f, "V"));
  EXPECT_EQ(WidthIn(f, "To."), WidthIn(f, "T") + WidthIn(f, "o") + WidthIn(f, "."));
}

TEST(TextMeasure, HeightIsTheCellHeight) {
  // Negative: the em is 20 pixels, the cell (ascender + descender) is taller.
  int cell20 = HeightIn(MakeFont("DejaVu Sans", -20));
  EXPECT_GE(cell20, 20);
  EXPECT_LE(cell20, 26);
  EXPECT_GT(HeightIn(MakeFont("DejaVu Sans", -40)), cell20);
  // Positive: the cell itself.
  for (int h : {1, 9, 16, 27, 100}) EXPECT_EQ(HeightIn(MakeFont("DejaVu Sans", h)), h) << h;
  // The height of any text is the same: it does not depend on the letters.
  TBitmap b(1, 1);
  b.Canvas().Font().SetHeight(-20);
  EXPECT_EQ(b.Canvas().TextHeight(""), b.Canvas().TextHeight("gÅ|"));
}

TEST(TextMeasure, SizeInPointsIsAt96Dpi) {
  TFont f;
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  EXPECT_EQ(f.Size(), 12);
}

TEST(TextMeasure, MissingFamilyFallsBackToDejaVuSans) {
  for (bool bold : {false, true}) {
    TFont dejavu = MakeFont("DejaVu Sans", -27, bold);
    TFont missing = MakeFont("Marguerita LET", -27, bold);
    TFont empty = MakeFont("", -27, bold);
    const std::string text = "zelDrawText1";
    EXPECT_EQ(WidthIn(missing, text), WidthIn(dejavu, text)) << bold;
    EXPECT_EQ(WidthIn(empty, text), WidthIn(dejavu, text)) << bold;
    EXPECT_EQ(HeightIn(missing), HeightIn(dejavu)) << bold;

    TBitmap a(200, 40), b(200, 40);
    a.Canvas().Font() = dejavu;
    b.Canvas().Font() = missing;
    a.Canvas().TextOut(3, 2, text);
    b.Canvas().TextOut(3, 2, text);
    EXPECT_TRUE(SamePixels(a, b)) << bold;
  }
  // Family names ignore case and blanks, as fontconfig's do.
  EXPECT_EQ(WidthIn(MakeFont("dejavusans", -20), "Hello"), WidthIn(MakeFont("DejaVu Sans", -20), "Hello"));
}

TEST(TextMeasure, OtherFamiliesAreFound) {
  // The monospaced family has equal advances; the proportional one does not.
  TFont mono = MakeFont("DejaVu Sans Mono", -20);
  EXPECT_EQ(WidthIn(mono, "iiii"), WidthIn(mono, "MMMM"));
  TFont sans = MakeFont("DejaVu Sans", -20);
  EXPECT_LT(WidthIn(sans, "iiii"), WidthIn(sans, "MMMM"));
}

TEST(TextMeasure, BoldIsWiderThanRegular) {
  const std::string text = "Bold text 123";
  for (int h : {-11, -20, -27}) {
    EXPECT_GT(WidthIn(MakeFont("DejaVu Sans", h, true), text), WidthIn(MakeFont("DejaVu Sans", h), text)) << h;
  }
}

TEST(TextMeasure, Utf8TextCountsCharactersNotBytes) {
  TFont f = MakeFont("DejaVu Sans", -20);
  // "é" is two bytes but one glyph; the precomposed glyph is about as wide as "e".
  int e = WidthIn(f, "e"), eAcute = WidthIn(f, "\xC3\xA9");
  EXPECT_EQ(eAcute, e);
  EXPECT_EQ(WidthIn(f, "\xC3\xA9\xC3\xA9"), 2 * eAcute);
  // Malformed bytes are measured as replacement characters, one per byte, and never read past the end.
  int bad = WidthIn(f, "\xFF");
  EXPECT_GT(bad, 0);
  EXPECT_EQ(WidthIn(f, "\xC3"), bad);
  EXPECT_EQ(WidthIn(f, "\xE2\x82"), 2 * bad);
  EXPECT_EQ(WidthIn(f, "a\xED\xA0\x80"), WidthIn(f, "a") + 3 * bad);  // a surrogate is not a character
}

TEST(TextMeasure, AbsurdHeightsAreClamped) {
  // Pixel sizes are clamped to 1..2000; a height of 0 is the default height.
  int huge = HeightIn(MakeFont("DejaVu Sans", -100000));
  EXPECT_EQ(huge, HeightIn(MakeFont("DejaVu Sans", -2000)));
  EXPECT_EQ(HeightIn(MakeFont("DejaVu Sans", INT_MIN)), huge);
  EXPECT_EQ(HeightIn(MakeFont("DejaVu Sans", INT_MAX)), 2000);
  EXPECT_EQ(HeightIn(MakeFont("DejaVu Sans", 0)), HeightIn(TFont{}));
  EXPECT_GT(HeightIn(MakeFont("DejaVu Sans", 0)), 0);
  EXPECT_EQ(HeightIn(MakeFont("DejaVu Sans", -1)), 1);
  EXPECT_GE(WidthIn(MakeFont("DejaVu Sans", -1), "abc"), 0);
}
