// Flood fill, FillRect / FrameRect and the bitmap copies of the canvas.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/parallel.h"
#include "platform/reference/copy_reference.h"
#include "canvas_test_util.h"
#include "child_process.h"

using namespace vorbel;
using vorbel::testing::AllPixels;
using vorbel::testing::Rows;

namespace {

// Builds a bitmap from rows of characters, one colour per character.
TBitmap& Paint(TBitmap& b, std::initializer_list<const char*> rows, TPixelFormat pf = pf24bit) {
  // The first row sets the width for the whole picture, so each further row must have at least as
  // many characters. A character without a colour of its own, such as '.', becomes white.
  int h = int(rows.size()), w = int(std::string(*rows.begin()).size());
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  int y = 0;
  for (const char* r : rows) {
    for (int x = 0; x < w; ++x) {
      TColor c = r[x] == '#' ? clBlack : r[x] == 'r' ? clRed : r[x] == 'b' ? clBlue : r[x] == 'g' ? clLime : clWhite;
      b.Canvas().SetPixels(x, y, c);
    }
    ++y;
  }
  return b;
}

// Goes the other way from Paint, so an expected picture can be written with the same letters. A
// colour outside the five turns into '?', which no expected row contains, so a wrongly blended or
// converted pixel fails the comparison instead of passing for white.
std::string Chars(const TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      TColor c = b.Canvas().Pixels(x, y);
      s += c == clBlack ? '#' : c == clRed ? 'r' : c == clBlue ? 'b' : c == clLime ? 'g' : c == clWhite ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

}  // namespace

// In the border case the white pixels (2,1) and (3,2) meet only at a corner, between the black
// pixels (3,1) and (2,2). A fill that also stepped diagonally would pass there and redden the
// right side; the expected rows stop at (2,1).
TEST(CanvasFloodFill, BorderAndSurfaceFillsAreFourConnected) {
  // The meaning of color depends on style: under fsBorder it is the colour that stops the fill,
  // under fsSurface the one colour the fill may replace. The colour painted is brush, and rows is
  // the whole picture expected afterwards.
  struct Case {
    const char* name;
    int x, y;
    TColor color;
    TFillStyle style;
    TColor brush;
    std::string rows;
  } cases[] = {
      // Spreads up to the black border; the diagonal gap does not leak.
      {"border", 0, 0, clBlack, fsBorder, clRed, Rows({"rrr#....", "r#r#.#..", "rr#.b...", "##..#...", "......#."})},
      // Only the white pixels joined to the start.
      {"surface", 5, 0, clWhite, fsSurface, clRed, Rows({"...#rrrr", ".#.#r#rr", "..#rbrrr", "##rr#rrr", "rrrrrr#r"})},
      // A brush of the surface colour must end, not loop.
      {"same colour", 0, 4, clWhite, fsSurface, clWhite,
       Rows({"...#....", ".#.#.#..", "..#.b...", "##..#...", "......#."})},
      // Start on the border colour / off the surface / outside: nothing.
      {"on border", 3, 0, clBlack, fsBorder, clRed, Rows({"...#....", ".#.#.#..", "..#.b...", "##..#...", "......#."})},
      {"off surface", 4, 2, clWhite, fsSurface, clRed,
       Rows({"...#....", ".#.#.#..", "..#.b...", "##..#...", "......#."})},
      {"outside", -1, 2, clBlack, fsBorder, clRed, Rows({"...#....", ".#.#.#..", "..#.b...", "##..#...", "......#."})},
  };
  for (const Case& c : cases) {
    // The picture is painted anew for each format, since the fill changes it. The same letters can
    // be expected at 8 bits because the five colours used come back exactly from the palette.
    for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
      TBitmap b;
      Paint(b, {"...#....", ".#.#.#..", "..#.b...", "##..#...", "......#."}, pf);
      b.Canvas().Brush().SetColor(c.brush);
      b.Canvas().Pen().SetMode(pmNotXor);  // flood fill ignores the pen mode
      b.Canvas().FloodFill(c.x, c.y, c.color, c.style);
      EXPECT_EQ(Chars(b), c.rows) << c.name << " format " << pf;
    }
  }
  // There is no black in this picture, so a border fill from the middle would take all nine
  // pixels. With a clear brush it has to leave them white.
  TBitmap b;
  Paint(b, {"...", "...", "..."});
  b.Canvas().Brush().SetStyle(bsClear);
  b.Canvas().FloodFill(1, 1, clBlack, fsBorder);
  EXPECT_EQ(Chars(b), Rows({"...", "...", "..."}));
}

// The 4-connected region of member pixels around (sx, sy), by a breadth-first search.
template <class Member>
std::vector<char> PlainFill(int w, int h, int sx, int sy, Member member) {
  // One array is both the result and the record of visited pixels. If the start is not a member it
  // comes back all zero, which the callers read as "nothing may change".
  std::vector<char> want(size_t(w) * h, 0);
  if (!member(sx, sy)) return want;
  std::vector<std::pair<int, int>> queue{{sx, sy}};
  want[size_t(sy) * w + sx] = 1;
  // The queue grows while it is walked, hence the loop by index: push_back may move the elements,
  // which would break an iterator. For the same reason x and y are copies of the entry, not
  // references into it.
  for (size_t i = 0; i < queue.size(); ++i) {
    auto [x, y] = queue[i];
    for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
      // The bounds come first because both the lookup in want and the member test need a position
      // inside the picture. Pixels are marked when queued, not when taken out, so each enters the
      // queue at most once.
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || want[size_t(ny) * w + nx] || !member(nx, ny)) continue;
      want[size_t(ny) * w + nx] = 1;
      queue.push_back({nx, ny});
    }
  }
  return want;
}

TEST(CanvasFloodFill, FillsWhatAPlainSearchFinds) {
  // Random pictures of few colours, cut by walls: the fill paints exactly the 4-connected
  // region a breadth-first search over the pixels as they were finds.
  std::mt19937 rng(21);
  const TColor colours[] = {clBlack, clWhite, clRed};
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 50);
    TBitmap b(w, h, round % 3 == 0 ? pf32bit : pf24bit);
    // A pixel draws from the three colours with a chance of density in 8 and is white otherwise.
    // As one of the three is white too, density 3 leaves about 3/8 * 2/3 = 1/4 of the pixels black
    // or red; higher values give smaller, more broken regions.
    const int density = 1 + int(rng() % 5);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, rng() % 8 < unsigned(density) ? colours[rng() % 3] : clWhite);
    const int sx = int(rng() % w), sy = int(rng() % h);
    const TFillStyle style = rng() % 2 ? fsBorder : fsSurface;
    // The key need not be the colour at the start, so some rounds expect no change at all. In
    // about a quarter of the rounds the brush equals the key, where painted pixels can no longer
    // be told from the key colour by looking at them.
    const TColor key = colours[rng() % 3], brush = rng() % 4 == 0 ? key : clBlue;
    // One comparison serves both styles: a surface fill takes pixels equal to the key, a border
    // fill those that differ from it. It reads b as it is at the time of the call, so PlainFill
    // has to run before FloodFill repaints b.
    auto member = [&](int x, int y) { return (b.GetPixel(x, y) == key) == (style == fsSurface); };
    const std::vector<char> want = PlainFill(w, h, sx, sy, member);
    TBitmap before;
    before.Assign(b);
    b.Canvas().Brush().SetColor(brush);
    b.Canvas().FloodFill(sx, sy, key, style);
    // Every pixel is checked, not just the region: those the search did not reach must still have
    // the colour saved in before.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(b.GetPixel(x, y), want[size_t(y) * w + x] ? brush : before.GetPixel(x, y))
            << "round " << round << " at " << x << "," << y;
  }
}

TEST(CanvasFloodFill, ToleranceTakesEveryChannelWithinItOfTheColour) {
  // Near shades cut by walls: with a tolerance the fill takes the 4-connected pixels whose every
  // channel is within it of the colour, as a plain search finds them; 0 is the exact fill.
  std::mt19937 rng(7);
  // Measured from white, the second, third and fourth shades differ by at most 5, 15 and 25 in a
  // channel, the same steps as the tolerances below, so each larger tolerance takes in one more
  // shade. Black and red differ by 255 and join white only at the largest.
  const TColor shades[] = {clWhite, RGB(250, 250, 250), RGB(240, 246, 252), RGB(255, 230, 255), clBlack, clRed};
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + int(rng() % 60), h = 1 + int(rng() % 40);
    TBitmap b(w, h, round % 3 == 0 ? pf32bit : pf24bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, shades[rng() % 6]);
    const int sx = int(rng() % w), sy = int(rng() % h);
    const int tolerance = std::array{0, 5, 15, 25, 255}[rng() % 5];
    const TFillStyle style = rng() % 2 ? fsBorder : fsSurface;
    // A surface fill is keyed on the start pixel itself, so its region has at least that pixel. A
    // border fill takes any shade; if the start is within the tolerance of it, the start counts as
    // border and nothing is filled. At tolerance 255 this is so for every border fill.
    const TColor key = style == fsSurface ? b.GetPixel(sx, sy) : shades[rng() % 6];
    auto near = [&](int a, int c) { return std::abs(a - c) <= tolerance; };
    auto member = [&](int x, int y) {
      const TColor c = b.GetPixel(x, y);
      const bool match = near(GetRValue(c), GetRValue(key)) && near(GetGValue(c), GetGValue(key)) &&
                         near(GetBValue(c), GetBValue(key));
      // match means near the key in all three channels; a single channel out of range is enough to
      // make it false. RGB(255, 230, 255) against white at tolerance 15 fails on green alone, so
      // it stops a surface fill and lets a border fill through.
      return match == (style == fsSurface);
    };
    const std::vector<char> want = PlainFill(w, h, sx, sy, member);
    TBitmap before;
    before.Assign(b);
    b.Canvas().Brush().SetColor(clBlue);
    b.Canvas().FloodFill(sx, sy, key, style, tolerance);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(b.GetPixel(x, y), want[size_t(y) * w + x] ? clBlue : before.GetPixel(x, y))
            << "round " << round << " tolerance " << tolerance << " at " << x << "," << y;
  }
}

TEST(CanvasFloodFill, MemoryFollowsTheRegionNotTheRows) {
  // A picture one pixel wide and four million rows tall, filled in one click, within a few
  // megabytes beside the picture.
  if (vorbel::testing::kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory defeats an address space limit";
  // The picture is made before the limit is set, so its own memory is not asked for under the
  // limit. Keeping even 8 bytes for each of the 4,194,304 rows would take 32 MB, four times the 8
  // MB passed below.
  TBitmap b(1, 1 << 22);
  vorbel::testing::ExpectChildSucceeds([&] {
    vorbel::testing::LimitAddressSpace(rlim_t(8) << 20);
    b.Canvas().Brush().SetColor(clRed);
    b.Canvas().FloodFill(0, 12345, clWhite, fsSurface);
    // The value works like an exit code, 0 for success. The start is at row 12345, so red in both
    // the first and the last row shows that the fill ran the full way up and down.
    return b.GetPixel(0, 0) == clRed && b.GetPixel(0, (1 << 22) - 1) == clRed ? 0 : 1;
  });
}

TEST(CanvasFloodFill, FillsLargeRegionsWithHoles) {
  TBitmap b(300, 200);
  TCanvas& c = b.Canvas();
  c.Brush().SetStyle(bsClear);
  // The boxes end before column 293 and row 199, so the right and bottom edges stay free of
  // outlines. That guarantees a white start at (299,199) and an open way up to the corner (299,0)
  // checked at the end.
  for (int i = 0; i < 40; ++i) c.Ellipse(7 * i, (i * 37) % 180, 7 * i + 20, (i * 37) % 180 + 20);
  c.Brush().SetColor(clRed);
  c.FloodFill(299, 199, clBlack, fsBorder);
  int white = 0, red = 0;
  for (TColor p : AllPixels(b)) {
    white += p == clWhite;
    red += p == clRed;
  }
  // The picture has 60000 pixels; the bound only asks that the fill got round the rings to most of
  // it, without fixing how many pixels the overlapping outlines cover.
  EXPECT_GT(red, 40000);
  EXPECT_GT(white, 0);  // the insides of the rings are not reached
  EXPECT_EQ(c.Pixels(299, 0), clRed);
}

TEST(CanvasRects, FillRectIgnoresPenModeAndFrameRectDrawsTheBorder) {
  TBitmap b(6, 5);
  TCanvas& c = b.Canvas();
  c.Pen().SetMode(pmNotXor);
  c.Brush().SetColor(clRed);
  // The corners are given in reverse. The box is still half open once sorted: columns 1 to 3 and
  // rows 1 to 2, without column 4 and row 3.
  c.FillRect(TRect{4, 3, 1, 1});
  EXPECT_EQ(Chars(b), Rows({"......", ".rrr..", ".rrr..", "......", "......"}));
  c.Brush().SetColor(clBlue);
  c.FrameRect(TRect{0, 0, 6, 5});
  // The repeat is deliberate: if FrameRect followed the pen's pmNotXor, the second call would undo
  // the first and the border would be gone.
  c.FrameRect(TRect{0, 0, 6, 5});
  EXPECT_EQ(Chars(b), Rows({"bbbbbb", "brrr.b", "brrr.b", "b....b", "bbbbbb"}));
}

TEST(CanvasCopy, CopyModesAndInvertTwiceRestores) {
  TBitmap src, dst;
  Paint(src, {"rb", "g#"});
  Paint(dst, {"....", "....", "...."});
  dst.Canvas().CopyRect(TRect{1, 1, 3, 3}, src.Canvas(), TRect{0, 0, 2, 2});
  EXPECT_EQ(Chars(dst), Rows({"....", ".rb.", ".g#."}));
  std::mt19937 g(5);
  for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
    TBitmap a(9, 7, pf), s(5, 6, pf);
    for (TBitmap* b : {&a, &s})
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) b->Canvas().SetPixels(x, y, TColor(g() & 0xFFFFFF));
    std::vector<TColor> before = AllPixels(a);
    a.Canvas().SetCopyMode(cmSrcInvert);
    // The box has the source's size, 5 by 6, but its first column and last row lie outside a.
    // Clipping must not shift the rest, so column 0 of a meets column 1 of the source, as the
    // single-pixel check below expects.
    a.Canvas().CopyRect(TRect{-1, 2, 4, 8}, s.Canvas(), TRect{0, 0, 5, 6});
    EXPECT_NE(AllPixels(a), before);
    // At 8 bits a pixel reads back as one of the palette's 256 colours, and the XOR of two of
    // those need not be among them. There only the restoring second copy is checked.
    if (pf != pf8bit) {
      EXPECT_EQ(a.Canvas().Pixels(0, 2), before[2 * 9] ^ s.Canvas().Pixels(1, 0)) << pf;
    }
    // The same copy again gives (p ^ s) ^ s = p, provided both calls pick the same source pixel
    // for each destination pixel.
    a.Canvas().CopyRect(TRect{-1, 2, 4, 8}, s.Canvas(), TRect{0, 0, 5, 6});
    EXPECT_EQ(AllPixels(a), before) << pf;
    // Stretched and mirrored as well.
    a.Canvas().CopyRect(TRect{8, 0, 0, 7}, s.Canvas(), TRect{0, 0, 5, 6});
    // Five columns spread over eight use some source columns twice, yet each destination pixel
    // must be written only once per call; a second write would cancel the first and the picture
    // would not come back.
    a.Canvas().CopyRect(TRect{8, 0, 0, 7}, s.Canvas(), TRect{0, 0, 5, 6});
    EXPECT_EQ(AllPixels(a), before) << pf;
  }
}

// When mirrored, d counts from the right edge. For the box 8 to 2, column 7 has d = 0 and sample
// 0, red; column 2 has d = 5 and sample floor(11 * 4 / 12) = 3, black. When clipped at -2, column
// 0 still has d = 2 and sample 1, blue.
TEST(CanvasCopy, StretchUsesTheCentreSampleRuleAndNegativeSizesMirror) {
  TBitmap src;
  Paint(src, {"rbg#"});
  struct Case {
    TRect dest;
    std::string row;
  } cases[] = {
      // Enlarging 4 -> 6: floor((2d + 1) * 4 / 12) = 0 1 1 2 3 3.
      {TRect{0, 0, 6, 1}, "rbbg##.."},
      // Shrinking 4 -> 3: floor((2d + 1) * 4 / 6) = 0 2 3.
      {TRect{0, 0, 3, 1}, "rg#....."},
      // Mirrored: right edge first.
      {TRect{4, 0, 0, 1}, "#gbr...."},
      {TRect{8, 0, 2, 1}, "..##gbbr"},
      // Clipped on the left: the visible part keeps its samples.
      {TRect{-2, 0, 4, 1}, "bg##...."},
  };
  for (const Case& c : cases) {
    TBitmap dst(8, 1);
    dst.Canvas().StretchDraw(c.dest, src);
    EXPECT_EQ(Chars(dst), c.row + "\n") << c.dest.Left << ".." << c.dest.Right;
  }
  TBitmap tall;
  Paint(tall, {"r", "b"});
  TBitmap dst(1, 4);
  // The rule applied to rows, bottom edge first: row 0 has d = 3 and takes floor(7 * 2 / 8) = 1,
  // the blue row, while row 2 has d = 1 and takes floor(3 * 2 / 8) = 0, the red one.
  dst.Canvas().StretchDraw(TRect{0, 4, 1, 0}, tall);
  EXPECT_EQ(Chars(dst), Rows({"b", "b", "r", "r"}));
}

TEST(CanvasCopy, StretchedRowsTakeTheCentreSampleOfEveryColumn) {
  // One row of distinct colours stretched, shrunk, mirrored and clipped: every written pixel is
  // the source column floor((2d + 1) * sw / (2 dw)) of its distance d from the far edge when
  // mirrored; the pixels outside the rectangle keep their colour.
  std::mt19937 g(11);
  for (int round = 0; round < 300; ++round) {
    const int sw = 1 + static_cast<int>(g() % 70), W = 1 + static_cast<int>(g() % 90);
    TBitmap src(sw, 1, pf24bit), dst(W, 1, pf24bit);
    // The colour carries its column number, so the expected colour can be computed from the sample
    // index, and a failure shows which column was taken instead. None of these colours is white,
    // the colour of untouched pixels.
    for (int x = 0; x < sw; ++x) src.Canvas().SetPixels(x, 0, TColor(0x10000 + x));
    const int a = static_cast<int>(g() % (W + 20)) - 10, b = static_cast<int>(g() % (W + 20)) - 10;
    if (a == b) continue;
    dst.Canvas().StretchDraw(TRect{a, 0, b, 1}, src);
    const int lo = std::min(a, b), dw = std::abs(b - a);
    for (int x = 0; x < W; ++x) {
      TColor want = clWhite;
      if (x >= lo && x < lo + dw) {
        // For a = 7 and b = 3 the box covers columns 3 to 6: column 6 gets d = 0 and column 3 gets
        // d = 3. Columns cut off by the picture's edge still count in dw.
        const int64_t d = a < b ? x - lo : lo + dw - 1 - x;
        want = TColor(0x10000 + (2 * d + 1) * sw / (2 * dw));
      }
      ASSERT_EQ(dst.Canvas().Pixels(x, 0), want) << sw << " into " << a << ".." << b << " of " << W << " at " << x;
    }
    // The same stretch again, onto another row of another picture, gives the same row.
    TBitmap again(W, 3, pf24bit);
    again.Canvas().StretchDraw(TRect{a, 2, b, 3}, src);
    for (int x = 0; x < W; ++x) ASSERT_EQ(again.Canvas().Pixels(x, 2), dst.Canvas().Pixels(x, 0)) << x;
  }
}

TEST(CanvasCopy, SameBitmapOverlappingCopies) {
  // The source is columns 0 to 3 of rows 1 to 3. One destination lies a column to the right, the
  // other a row up, so the overlap runs in different directions and no single fixed copying order
  // can be assumed to suit both.
  for (TRect dest : {TRect{1, 1, 5, 4}, TRect{0, 0, 4, 3}}) {
    TBitmap b;
    Paint(b, {"rbg#.", "#rbg.", "g#rb.", "bg#r."});
    TBitmap ref;
    ref.Assign(b);
    TBitmap expect;
    expect.Assign(b);
    // The expected picture comes from the same copy out of a separate bitmap with equal pixels,
    // where nothing read can have been overwritten. An overlapping copy must give the same result.
    expect.Canvas().CopyRect(dest, ref.Canvas(), TRect{0, 1, 4, 4});
    b.Canvas().CopyRect(dest, b.Canvas(), TRect{0, 1, 4, 4});
    EXPECT_EQ(Chars(b), Chars(expect));
    // Stretched onto itself too.
    TBitmap s;
    Paint(s, {"rbg#.", "#rbg.", "g#rb.", "bg#r."});
    expect.Assign(s);
    ref.Assign(s);
    // Both source axes are reversed, so columns 1 to 2 and rows 0 to 2 are mirrored both ways
    // while stretched over the whole picture. The source thus lies entirely within the area being
    // written.
    expect.Canvas().CopyRect(TRect{0, 0, 5, 4}, ref.Canvas(), TRect{3, 3, 1, 0});
    s.Canvas().CopyRect(TRect{0, 0, 5, 4}, s.Canvas(), TRect{3, 3, 1, 0});
    EXPECT_EQ(Chars(s), Chars(expect));
  }
}

TEST(CanvasCopy, TransparentDrawBrushCopyAndBitBlt) {
  TBitmap src, dst;
  Paint(src, {"r.", "#b"});
  src.SetTransparent(true);
  src.SetTransparentColor(clWhite);
  Paint(dst, {"ggg", "ggg", "ggg"});
  dst.Canvas().Draw(1, 1, src);
  EXPECT_EQ(Chars(dst), Rows({"ggg", "grg", "g#b"}));
  src.SetTransparentColor(clBlack);
  // Only the source's right column is visible here, white above blue. With black as the key, white
  // is an ordinary colour again and overwrites the green in the corner.
  dst.Canvas().Draw(-1, 0, src);
  EXPECT_EQ(Chars(dst), Rows({".gg", "brg", "g#b"}));

  TBitmap d2;
  Paint(d2, {"gggg", "gggg"});
  d2.Canvas().Brush().SetColor(clBlue);
  // The source is still transparent with black as its key, yet its black pixel arrives: BrushCopy
  // goes by the colour passed to it, red, and puts the brush's blue there. The BitBlt further down
  // copies the black pixel as well.
  d2.Canvas().BrushCopy(TRect{0, 0, 2, 2}, src, TRect{0, 0, 2, 2}, clRed);
  EXPECT_EQ(Chars(d2), Rows({"b.gg", "#bgg"}));
  d2.Canvas().Brush().SetStyle(bsClear);  // a clear brush leaves those pixels out
  d2.Canvas().BrushCopy(TRect{2, 0, 4, 2}, src, TRect{0, 0, 2, 2}, clRed);
  EXPECT_EQ(Chars(d2), Rows({"b.g.", "#b#b"}));

  TBitmap d3(3, 2);
  d3.Canvas().BitBlt(1, 0, 2, 2, src.Canvas(), 0, 0, cmSrcCopy);
  EXPECT_EQ(Chars(d3), Rows({".r.", ".#b"}));
}

TEST(CanvasCopy, FormatsConvertOnCopy) {
  TBitmap src;
  Paint(src, {"rb", "g#"}, pf8bit);
  for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
    TBitmap dst(3, 2, pf);
    dst.Canvas().Draw(1, 0, src);
    EXPECT_EQ(Chars(dst), Rows({".rb", ".g#"})) << pf;
    TBitmap back(2, 2, pf8bit);
    // Drawing at -1 cuts off the white column that the first copy left free, so the 2 by 2 picture
    // must return unchanged after passing through each format.
    back.Canvas().Draw(-1, 0, dst);
    EXPECT_EQ(Chars(back), Rows({"rb", "g#"})) << pf;
  }
  TBitmap grey(1, 1, pf24bit);
  grey.Canvas().SetPixels(0, 0, 0x343434);
  TBitmap p8(1, 1, pf8bit);
  p8.Canvas().Draw(0, 0, grey);
  EXPECT_EQ(p8.Canvas().Pixels(0, 0), TBitmap::Palette8()[TBitmap::NearestIndex(0x343434)]);
}

TEST(CanvasCopy, MarksOnlyTheClippedDestination) {
  TBitmap src(10, 10), dst(20, 20);
  // A new bitmap already counts as changed all over. Taking that rectangle first leaves the record
  // empty, so the next one shows the drawing alone; each later call likewise reports only what
  // came after the one before.
  dst.TakeChanged();
  dst.Canvas().Draw(15, -3, src);
  EXPECT_EQ(dst.TakeChanged(), (TRect{15, 0, 20, 7}));
  dst.Canvas().StretchDraw(TRect{2, 3, 5, 4}, src);
  EXPECT_EQ(dst.TakeChanged(), (TRect{2, 3, 5, 4}));
}

// Every copy path (whole rows, byte-wise, colour-converting, same bitmap) against a per-pixel
// reference of the sampling rule on random rectangles, formats and options.
// Random colours, a quarter of them red (the key and replaced colour of the copies).
void FillRandomly(TBitmap& b, std::mt19937& g) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Canvas().SetPixels(x, y, g() % 4 == 0 ? clRed : TColor(g() & 0xFFFFFF));
}

TEST(CanvasCopy, CopiesMatchAPerPixelReference) {
  std::mt19937 g(77);
  // Both ends are included. The rectangles made from these numbers may be empty, reversed or
  // partly outside, and such cases are meant to be compared too.
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  const TPixelFormat formats[3] = {pf8bit, pf24bit, pf32bit};
  for (int iter = 0; iter < 600; ++iter) {
    TPixelFormat df = formats[rnd(0, 2)], sf = formats[rnd(0, 2)];
    bool same = rnd(0, 4) == 0;
    if (same) sf = df;
    TBitmap dst(rnd(1, 12), rnd(1, 10), df), other(rnd(1, 9), rnd(1, 9), sf);
    for (TBitmap* b : {&dst, &other}) FillRandomly(*b, g);
    TBitmap& src = same ? dst : other;
    TRect dr{rnd(-4, 14), rnd(-4, 12), rnd(-4, 14), rnd(-4, 12)};
    TRect sr{rnd(-2, 10), rnd(-2, 10), rnd(-2, 10), rnd(-2, 10)};
    // Two independent random rectangles rarely have equal sizes, so about half the rounds give the
    // source the destination's size. The differences keep their sign, so a reversed destination
    // gets an equally reversed source and the copy is neither stretched nor mirrored.
    if (rnd(0, 1)) sr = TRect{sr.Left, sr.Top, sr.Left + (dr.Right - dr.Left), sr.Top + (dr.Bottom - dr.Top)};
    int op = rnd(0, 2);  // 0 CopyRect, 1 BrushCopy, 2 CopyRect in cmSrcInvert
    if (df == pf8bit && op == 2) op = 0;

    // When src is dst itself, the copy under test changes its own source. The reference therefore
    // reads a snapshot taken before anything is drawn.
    TBitmap srcCopy;
    srcCopy.Assign(src);
    TBitmap expect;
    expect.Assign(dst);
    // Blue and red here must stay the brush colour and the replaced colour used on dst below, or
    // the two BrushCopy results would differ for no fault of the copy.
    reference::StretchCopy(expect, dr, srcCopy, sr,
                           op == 1   ? reference::TCopyRule::BrushCopy
                           : op == 2 ? reference::TCopyRule::Invert
                                     : reference::TCopyRule::Copy,
                           clBlue, clRed);
    dst.Canvas().Brush().SetColor(clBlue);
    dst.Canvas().SetCopyMode(op == 2 ? cmSrcInvert : cmSrcCopy);
    if (op == 1) {
      dst.Canvas().BrushCopy(dr, src, sr, clRed);
    } else {
      dst.Canvas().CopyRect(dr, src.Canvas(), sr);
    }
    ASSERT_EQ(AllPixels(dst), AllPixels(expect)) << "iteration " << iter << " op " << op << " formats " << df << sf;
  }
}

// Copies large enough to run in bands on the pool (stretched, mirrored, across formats, within
// one bitmap) give the per-pixel reference's bytes at 4 and 16 threads.
TEST(CanvasCopy, LargeCopiesInBandsMatchThePerPixelReference) {
  std::mt19937 g(78);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  const TPixelFormat formats[3] = {pf8bit, pf24bit, pf32bit};
  for (int iter = 0; iter < 16; ++iter) {
    TPixelFormat df = formats[rnd(0, 2)], sf = formats[rnd(0, 2)];
    // One bitmap as both source and destination comes up only in even rounds and inversion only in
    // odd ones, so the two are never combined here.
    const bool same = iter % 4 == 0;
    if (same) sf = df;
    TBitmap dst(rnd(260, 330), rnd(250, 290), df), other(rnd(200, 330), rnd(200, 290), sf);
    for (TBitmap* b : {&dst, &other}) FillRandomly(*b, g);
    TBitmap& src = same ? dst : other;
    TRect dr{rnd(-20, 10), rnd(-20, 10), rnd(270, 340), rnd(260, 300)};
    if (iter % 3 == 1) std::swap(dr.Left, dr.Right);  // mirrored
    TRect sr{rnd(-5, 20), rnd(-5, 20), rnd(150, 320), rnd(150, 280)};
    if (iter % 3 == 2) sr = TRect{sr.Left, sr.Top, sr.Left + (dr.Right - dr.Left), sr.Top + (dr.Bottom - dr.Top)};
    const bool invert = df != pf8bit && iter % 2 == 1;
    TBitmap srcCopy, expect;
    srcCopy.Assign(src);
    expect.Assign(dst);
    reference::StretchCopy(expect, dr, srcCopy, sr, invert ? reference::TCopyRule::Invert : reference::TCopyRule::Copy,
                           clBlue, clRed);
    for (int threads : {4, 16}) {
      SetThreadCount(threads);
      // Each thread count starts from fresh copies of the untouched pictures; otherwise the second
      // run would draw over the result of the first, and an inverting copy would undo it.
      TBitmap out, from;
      out.Assign(dst);
      from.Assign(src);
      out.Canvas().SetCopyMode(invert ? cmSrcInvert : cmSrcCopy);
      out.Canvas().CopyRect(dr, same ? out.Canvas() : from.Canvas(), sr);
      // The count is reset before the comparison because a failing ASSERT leaves the test at once
      // and would pass 4 or 16 threads on to the tests that follow.
      SetThreadCount(0);
      ASSERT_EQ(AllPixels(out), AllPixels(expect)) << "iteration " << iter << " threads " << threads;
    }
  }
}
