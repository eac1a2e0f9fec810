// Canvas figures: exact pixels on small bitmaps, pen modes, and the span rasteriser against
// plain per-pixel references on random input.
#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/figures_back_to_front.h"
#include "canvas_test_util.h"
#include "platform/raster.h"

using namespace vorbel;
using vorbel::testing::AllPixels;
using vorbel::testing::Rows;

namespace {

// The picture as rows of '.' (white) and '#' (anything else).
std::string Mask(const TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) s += b.Canvas().Pixels(x, y) == clWhite ? '.' : '#';
    s += '\n';
  }
  return s;
}

void Noise(TBitmap& b, unsigned seed) {
  std::mt19937 g(seed);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Canvas().SetPixels(x, y, TColor(g() & 0xFFFFFF));
}

using Figure = std::function<void(TCanvas&)>;

struct NamedFigure {
  const char* name;
  Figure draw;
};

// Figures covering every rasteriser path: thin, dotted, wide (odd and even), clipped.
std::vector<NamedFigure> Figures() {
  static const TPoint star[5] = {{10, 0}, {16, 19}, {1, 6}, {19, 6}, {4, 19}};
  static const TPoint zig[5] = {{-3, 2}, {8, 15}, {12, 1}, {12, 1}, {25, 18}};
  static const TPoint bez[7] = {{1, 18}, {3, -4}, {16, -4}, {18, 18}, {19, 25}, {0, 5}, {10, 10}};
  return {
      {"LineTo",
       [](TCanvas& c) {
         c.MoveTo(2, 3);
         c.LineTo(17, 11);
       }},
      {"LineSteep",
       [](TCanvas& c) {
         c.MoveTo(15, -5);
         c.LineTo(3, 30);
       }},
      {"Polyline", [](TCanvas& c) { c.Polyline(zig); }},
      {"PolyBezier", [](TCanvas& c) { c.PolyBezier(bez); }},
      {"Rectangle", [](TCanvas& c) { c.Rectangle(3, 2, 15, 17); }},
      {"RectangleSwapped", [](TCanvas& c) { c.Rectangle(15, 17, -3, 2); }},
      {"Ellipse", [](TCanvas& c) { c.Ellipse(1, 2, 19, 15); }},
      {"EllipseClipped", [](TCanvas& c) { c.Ellipse(-8, 5, 12, 40); }},
      {"RoundRect", [](TCanvas& c) { c.RoundRect(1, 1, 19, 18, 9, 7); }},
      {"Polygon", [](TCanvas& c) { c.Polygon(star); }},
      {"Arc", [](TCanvas& c) { c.Arc(1, 1, 19, 17, 19, 9, 2, 0); }},
      {"Chord", [](TCanvas& c) { c.Chord(1, 1, 19, 17, 19, 0, 0, 17); }},
      {"Pie", [](TCanvas& c) { c.Pie(0, 0, 20, 20, 20, 10, 10, 0); }},
      {"PieWide", [](TCanvas& c) { c.Pie(0, 0, 20, 20, 0, 18, 19, 19); }},
      {"FullChord", [](TCanvas& c) { c.Chord(2, 2, 18, 16, 5, 5, 5, 5); }},
  };
}

struct PenSetup {
  const char* name;
  int width;
  TPenStyle style;
};
const PenSetup kPens[] = {{"thin", 1, psSolid}, {"zero", 0, psSolid}, {"dot", 1, psDot},
                          {"w2", 2, psSolid},   {"w3", 3, psSolid},   {"w6dot", 6, psDot}};

}  // namespace

TEST(CanvasLine, EndPixelIsLeftOutAndPenMoves) {
  struct Case {
    TPoint a, b;
    std::string rows;
  } cases[] = {
      {{1, 1}, {5, 1}, Rows({"......", ".####.", "......", "......"})},
      {{5, 1}, {1, 1}, Rows({"......", "..####", "......", "......"})},
      {{0, 0}, {3, 3}, Rows({"#.....", ".#....", "..#...", "......"})},
      {{0, 3}, {5, 0}, Rows({"......", "...##.", ".##...", "#....."})},
      {{2, 0}, {2, 3}, Rows({"..#...", "..#...", "..#...", "......"})},
      {{3, 2}, {3, 2}, Rows({"......", "......", "......", "......"})},
  };
  for (const Case& c : cases) {
    TBitmap b(6, 4);
    b.Canvas().MoveTo(c.a.X, c.a.Y);
    b.Canvas().LineTo(c.b.X, c.b.Y);
    EXPECT_EQ(Mask(b), c.rows) << c.a.X << "," << c.a.Y << " -> " << c.b.X << "," << c.b.Y;
    EXPECT_EQ(b.Canvas().PenPos(), c.b);
  }
}

TEST(CanvasLine, PolylineDrawsInnerVerticesOnceAndNotTheLastPoint) {
  TBitmap b(6, 4);
  TPoint pts[3] = {{0, 0}, {4, 0}, {4, 3}};
  b.Canvas().Pen().SetMode(pmNotXor);
  b.Canvas().Polyline(pts);
  EXPECT_EQ(Mask(b), Rows({"#####.", "....#.", "....#.", "......"}));
}

TEST(CanvasLine, DottedPenRunsThreeOnThreeOffAndRestartsPerCall) {
  TBitmap b(16, 2);
  TCanvas& c = b.Canvas();
  c.Pen().SetStyle(psDot);
  TPoint pts[3] = {{0, 0}, {5, 0}, {16, 0}};
  c.Polyline(pts);
  c.MoveTo(0, 1);
  c.LineTo(4, 1);
  c.LineTo(16, 1);  // a new call: the pattern starts again
  EXPECT_EQ(Mask(b), Rows({"###...###...###.", "###.###...###..."}));
}

TEST(CanvasLine, WidePensAreCentredWithRoundCaps) {
  struct Case {
    int width;
    std::string rows;
  } cases[] = {
      {2, Rows({"..........", "..#####...", "..#####...", "..........", ".........."})},
      {3, Rows({"..........", "..######..", "..######..", "..######..", ".........."})},
      {4, Rows({"..#####...", ".#######..", ".#######..", "..#####...", ".........."})},
  };
  for (const Case& c : cases) {
    TBitmap b(10, 5);
    b.Canvas().Pen().SetWidth(c.width);
    b.Canvas().MoveTo(3, 2);
    b.Canvas().LineTo(6, 2);
    EXPECT_EQ(Mask(b), c.rows) << "width " << c.width;
  }
}

TEST(CanvasBoxes, HalfOpenBoxesSwappedCornersAndEmptyBoxes) {
  const std::string rect = Rows({"......", ".####.", ".#..#.", ".####.", "......"});
  for (TRect r : {TRect{1, 1, 5, 4}, TRect{5, 4, 1, 1}, TRect{1, 4, 5, 1}}) {
    TBitmap b(6, 5);
    b.Canvas().Brush().SetStyle(bsClear);
    b.Canvas().Rectangle(r);
    EXPECT_EQ(Mask(b), rect);
  }
  for (TRect r : {TRect{1, 1, 1, 4}, TRect{1, 2, 5, 2}}) {
    TBitmap b(6, 5);
    b.Canvas().Rectangle(r);
    b.Canvas().Ellipse(r);
    b.Canvas().RoundRect(r.Left, r.Top, r.Right, r.Bottom, 3, 3);
    b.Canvas().Pie(r.Left, r.Top, r.Right, r.Bottom, 0, 0, 5, 5);
    EXPECT_EQ(b.TakeChanged(), (TRect{0, 0, 6, 5}));  // only the creation
    EXPECT_EQ(Mask(b), Rows({"......", "......", "......", "......", "......"}));
  }
}

TEST(CanvasBoxes, ClearPenRectangleFillsOnePixelLess) {
  TBitmap b(6, 5);
  b.Canvas().Pen().SetStyle(psClear);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().Rectangle(1, 1, 5, 4);
  EXPECT_EQ(Mask(b), Rows({"......", ".###..", ".###..", "......", "......"}));
  // With a pen the brush fills inside the outline only.
  TBitmap p(6, 5);
  p.Canvas().Brush().SetColor(clRed);
  p.Canvas().Rectangle(1, 1, 5, 4);
  EXPECT_EQ(p.Canvas().Pixels(2, 2), clRed);
  EXPECT_EQ(p.Canvas().Pixels(3, 2), clRed);
  EXPECT_EQ(p.Canvas().Pixels(4, 2), clBlack);
  EXPECT_EQ(p.Canvas().Pixels(1, 1), clBlack);
}

TEST(CanvasBoxes, SmallEllipsesAndArcQuarters) {
  TBitmap b(7, 7);
  b.Canvas().Brush().SetStyle(bsClear);
  b.Canvas().Ellipse(0, 0, 7, 7);
  EXPECT_EQ(Mask(b), Rows({"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}));
  // The documented example: the pie from 3 o'clock to 12 o'clock is the top right quarter.
  TBitmap p(100, 100);
  p.Canvas().Brush().SetColor(clRed);
  p.Canvas().Pie(0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(p.Canvas().Pixels(75, 25), clRed);
  EXPECT_EQ(p.Canvas().Pixels(25, 25), clWhite);
  EXPECT_EQ(p.Canvas().Pixels(25, 75), clWhite);
  EXPECT_EQ(p.Canvas().Pixels(75, 75), clWhite);
  EXPECT_EQ(p.Canvas().Pixels(99, 49), clBlack);
  EXPECT_EQ(p.Canvas().Pixels(50, 0), clBlack);
  // Equal points give the whole ellipse.
  TBitmap a(20, 20), e(20, 20);
  a.Canvas().Arc(2, 3, 18, 17, 1, 1, 1, 1);
  e.Canvas().Brush().SetStyle(bsClear);
  e.Canvas().Ellipse(2, 3, 18, 17);
  EXPECT_EQ(Mask(a), Mask(e));
}

TEST(CanvasBoxes, DottedOutlineGapsAreLeftUntouched) {
  TBitmap b(12, 4);
  b.Canvas().Pen().SetStyle(psDot);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().Rectangle(0, 0, 12, 4);
  EXPECT_EQ(b.Canvas().Pixels(3, 0), clWhite);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clBlack);
  EXPECT_EQ(b.Canvas().Pixels(3, 1), clRed);
}

TEST(CanvasPolygon, ClosesItselfAndFillsEvenOdd) {
  TBitmap b(20, 20);
  b.Canvas().Pen().SetStyle(psClear);
  b.Canvas().Brush().SetColor(clRed);
  const TPoint star[5] = {{10, 0}, {16, 19}, {1, 6}, {19, 6}, {4, 19}};
  b.Canvas().Polygon(star);
  EXPECT_EQ(b.Canvas().Pixels(10, 10), clWhite);  // the centre pentagon crosses twice
  EXPECT_EQ(b.Canvas().Pixels(10, 3), clRed);
  TBitmap t(6, 5);
  t.Canvas().Brush().SetColor(clRed);
  const TPoint tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  t.Canvas().Polygon(tri);
  EXPECT_EQ(Mask(t), Rows({"#####.", "####..", "###...", "##....", "#....."}));
}

// Drawing in pmNotXor with a black pen and brush on white inverts each pixel it writes; a pixel
// written twice within one figure would come back white. So the result must equal the figure
// drawn in pmCopy, and drawing it twice over any picture must restore the picture.
TEST(CanvasPenModes, EveryFigureWritesEachPixelOnceAndNotXorTwiceRestores) {
  for (const PenSetup& pen : kPens) {
    for (const NamedFigure& f : Figures()) {
      for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit}) {
        TBitmap copy(20, 20, pf), once(20, 20, pf);
        for (TBitmap* b : {&copy, &once}) {
          b->Canvas().Pen().SetWidth(pen.width);
          b->Canvas().Pen().SetStyle(pen.style);
          b->Canvas().Brush().SetColor(clBlack);
        }
        f.draw(copy.Canvas());
        once.Canvas().Pen().SetMode(pmNotXor);
        f.draw(once.Canvas());
        EXPECT_EQ(Mask(once), Mask(copy)) << f.name << " " << pen.name << " format " << pf;

        TBitmap pic(20, 20, pf);
        Noise(pic, 7);
        std::vector<TColor> before = AllPixels(pic);
        pic.Canvas().Pen().SetWidth(pen.width);
        pic.Canvas().Pen().SetStyle(pen.style);
        pic.Canvas().Pen().SetColor(0x3366CC);
        pic.Canvas().Brush().SetColor(0xA05010);
        pic.Canvas().Pen().SetMode(pmNotXor);
        f.draw(pic.Canvas());
        EXPECT_NE(AllPixels(pic), before) << f.name;
        f.draw(pic.Canvas());
        EXPECT_EQ(AllPixels(pic), before) << f.name << " " << pen.name << " format " << pf;
      }
    }
  }
}

TEST(CanvasPenModes, ModesWorkOnColourBitsAndSpareFillRect) {
  TBitmap b(4, 1, pf32bit);
  TCanvas& c = b.Canvas();
  c.SetPixels(0, 0, 0x00F0F0F0);
  c.SetPixels(1, 0, 0x00F0F0F0);
  b.ScanLine(0)[3] = 0x5A;  // the fourth byte stays as it is
  c.Pen().SetColor(0x0000FF00);
  c.Pen().SetMode(pmMaskNotPen);
  c.MoveTo(0, 0);
  c.LineTo(1, 0);
  EXPECT_EQ(c.Pixels(0, 0), 0x00F000F0);
  EXPECT_EQ(b.ScanLine(0)[3], 0x5A);
  c.Pen().SetMode(pmNotXor);
  c.MoveTo(1, 0);
  c.LineTo(2, 0);
  EXPECT_EQ(c.Pixels(1, 0), TColor(~(0x00F0F0F0 ^ 0x0000FF00) & 0xFFFFFF));
  c.Brush().SetColor(clRed);
  c.FillRect(TRect{2, 0, 4, 1});
  EXPECT_EQ(c.Pixels(2, 0), clRed);
  EXPECT_EQ(c.Pixels(3, 0), clRed);
  // 8-bit: on the palette index of the nearest entry.
  TBitmap p(2, 1, pf8bit);
  p.Canvas().Pen().SetColor(clRed);  // index 9
  p.Canvas().Pen().SetMode(pmMaskNotPen);
  p.Canvas().MoveTo(0, 0);
  p.Canvas().LineTo(1, 0);
  EXPECT_EQ(p.ScanLine(0)[0], 15 & ~9);
}

TEST(CanvasFigures, ChangedRectangleIsTheClippedBoundingBox) {
  TBitmap b(20, 20);
  b.TakeChanged();
  b.Canvas().MoveTo(3, 4);
  b.Canvas().LineTo(9, 7);
  EXPECT_EQ(b.TakeChanged(), (TRect{3, 4, 9, 8}));  // (8, 7) rounds half up
  b.Canvas().Ellipse(-5, 10, 6, 30);
  EXPECT_EQ(b.TakeChanged(), (TRect{0, 10, 6, 20}));
  b.Canvas().Pen().SetWidth(5);
  b.Canvas().MoveTo(10, 10);
  b.Canvas().LineTo(12, 10);
  EXPECT_EQ(b.TakeChanged(), (TRect{8, 8, 15, 13}));
}

TEST(CanvasFigures, HugeAndFarCoordinatesAreClippedCheaply) {
  TBitmap b(64, 48);
  TCanvas& c = b.Canvas();
  // The processor time of this thread, not the clock: other processes on a busy machine do
  // not count against the guard below.
  auto threadSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
  };
  const double start = threadSeconds();
  const int M = 2000000000;
  for (int w : {1, 7}) {
    c.Pen().SetWidth(w);
    c.MoveTo(-M, -M);
    c.LineTo(M, M);
    c.MoveTo(M, -M);
    c.LineTo(-M + 3, M - 1);
    c.Rectangle(-M, -M, M, M);
    c.Ellipse(-M, -M, M, M);
    c.Ellipse(M - 10, M - 10, M, M);
    c.RoundRect(-M, -M, M, M, M, M);
    c.Pie(-M, -M, M, M, M, 0, 0, -M);
    TPoint poly[4] = {{-M, 0}, {M, -M}, {M, M}, {0, M}};
    c.Polygon(poly);
    c.PolyBezier(std::span<const TPoint>(poly, 4));
  }
  c.FillRect(TRect{-M, -M, M, M});
  c.FloodFill(5, 5, clBlack, fsBorder);
  TBitmap src(4, 4);
  c.StretchDraw(TRect{-M, -M, M, M}, src);
  c.CopyRect(TRect{M, 0, -M, 10}, src.Canvas(), TRect{0, 0, 4, 4});
  const double secs = threadSeconds() - start;
  EXPECT_LT(secs, 5.0);  // a generous guard against stepping over the unclipped figure
  // Bitmaps without pixels take every figure without harm.
  for (TPoint size : {TPoint{0, 0}, TPoint{0, 5}, TPoint{5, 0}}) {
    TBitmap e(size.X, size.Y);
    for (const NamedFigure& f : Figures())
      for (int w : {1, 4}) {
        e.Canvas().Pen().SetWidth(w);
        f.draw(e.Canvas());
      }
    e.Canvas().FloodFill(0, 0, clBlack, fsBorder);
    e.Canvas().Draw(0, 0, src);
  }
  // A line from far away still lights the right pixels inside.
  TBitmap l(10, 10);
  l.Canvas().MoveTo(-1000000, 5);
  l.Canvas().LineTo(1000000, 5);
  EXPECT_EQ(l.Canvas().Pixels(0, 5), clBlack);
  EXPECT_EQ(l.Canvas().Pixels(9, 5), clBlack);
  EXPECT_EQ(l.Canvas().Pixels(9, 4), clWhite);
}

// ---- the rasteriser against per-pixel references ----

namespace {

// Bresenham by its closed form: pixel k of n lies at round-half-up(k * minor / major).
std::vector<TPoint> ReferenceLine(TPoint a, TPoint b) {
  std::vector<TPoint> v;
  int64_t dx = b.X - a.X, dy = b.Y - a.Y;
  int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  int64_t n = std::max(adx, ady);
  for (int64_t k = 0; k < n; ++k) {
    int64_t major = k, minor = (2 * k * std::min(adx, ady) + n) / (2 * n);
    int64_t x = adx >= ady ? major : minor, y = adx >= ady ? minor : major;
    v.push_back(TPoint{int(a.X + (dx < 0 ? -x : x)), int(a.Y + (dy < 0 ? -y : y))});
  }
  return v;
}

std::string PixelMask(const std::vector<TPoint>& px, int w, int h) {
  std::string s(size_t(w * h), '.');
  for (TPoint p : px)
    if (p.X >= 0 && p.Y >= 0 && p.X < w && p.Y < h) s[size_t(p.Y * w + p.X)] = '#';
  return s;
}

std::string SpanMask(const raster::Spans& spans, int w, int h) {
  std::vector<TPoint> px;
  for (const raster::Span& s : spans)
    for (int x = s.x0; x < s.x1; ++x) px.push_back(TPoint{x, s.y});
  return PixelMask(px, w, h);
}

}  // namespace

TEST(CanvasRaster, SpanRasterisersMatchPerPixelReferences) {
  std::mt19937 g(1234);
  auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  const int W = 31, H = 23;
  raster::Clip clip{W, H};
  for (int iter = 0; iter < 400; ++iter) {
    int n = coord(2, 6);
    std::vector<TPoint> pts;
    for (int i = 0; i < n; ++i) pts.push_back(TPoint{coord(-15, W + 15), coord(-15, H + 15)});
    // Thin polyline.
    raster::Spans thin;
    raster::ThinPath(thin, pts, false, clip, false);
    std::vector<TPoint> ref;
    for (int i = 0; i + 1 < n; ++i)
      for (TPoint p : ReferenceLine(pts[i], pts[i + 1])) ref.push_back(p);
    ASSERT_EQ(SpanMask(thin, W, H), PixelMask(ref, W, H)) << "thin " << iter;

    // Wide path: every pixel centre within w/2 of a segment.
    int width = coord(2, 9);
    std::vector<raster::PointD> real;
    for (TPoint p : pts) real.push_back(raster::PointD{double(p.X), double(p.Y)});
    raster::Spans wide;
    raster::WidePath(wide, real, true, width, clip);
    double s = width % 2 == 0 ? 0.5 : 0, r2 = width * width / 4.0;
    std::vector<TPoint> wref;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int i = 0; i < n; ++i) {
          raster::PointD a{real[i].x - s, real[i].y - s}, b{real[(i + 1) % n].x - s, real[(i + 1) % n].y - s};
          if (raster::InCapsule(x, y, a, b, r2)) {
            wref.push_back(TPoint{x, y});
            break;
          }
        }
    ASSERT_EQ(SpanMask(wide, W, H), PixelMask(wref, W, H)) << "wide " << iter;

    // Even-odd fill: a pixel is in when an odd number of edges cross its row at or left of it.
    raster::Spans fill;
    raster::FillPolygon(fill, real, clip);
    std::vector<TPoint> fref;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int crossings = 0;
        for (int i = 0; i < n; ++i) {
          raster::PointD p = real[i], q = real[(i + 1) % n];
          if (p.y > q.y) std::swap(p, q);
          if (!(p.y <= y && y < q.y)) continue;
          double xc = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
          if (xc <= x) ++crossings;
        }
        if (crossings % 2) fref.push_back(TPoint{x, y});
      }
    ASSERT_EQ(SpanMask(fill, W, H), PixelMask(fref, W, H)) << "fill " << iter;
  }
}

// Filling the outside of a figure drawn with pen and brush must leave no white pixel: nothing lies
// between the outline and the fill; and no brush pixel may touch the outside. With a clear brush
// the inside must stay unreached (the outline is closed), and ellipses are symmetric about both
// axes. (Pies can enclose white pixels of a narrow missing wedge, and very flat arcs can let a
// brush pixel touch the outside at a tip, so those are left out of the respective checks.)
TEST(CanvasBoxes, OutlinesAreClosedAndFillsReachThem) {
  std::mt19937 g(99);
  for (int iter = 0; iter < 2000; ++iter) {
    int w = 1 + int(g() % 40), h = 1 + int(g() % 40), kind = iter % 4;
    int x3 = int(g() % (w + 4)), y3 = int(g() % (h + 4)), x4 = int(g() % (w + 4)), y4 = int(g() % (h + 4));
    int cw = 1 + int(g() % (w + 1)), ch = 1 + int(g() % (h + 1));
    for (bool brush : {true, false}) {
      TBitmap b(w + 4, h + 4);
      TCanvas& c = b.Canvas();
      c.Brush().SetColor(clRed);
      if (!brush) c.Brush().SetStyle(bsClear);
      if (kind == 0) c.Ellipse(2, 2, 2 + w, 2 + h);
      if (kind == 1) c.RoundRect(2, 2, 2 + w, 2 + h, cw, ch);
      if (kind == 2) c.Chord(2, 2, 2 + w, 2 + h, x3, y3, x4, y4);
      if (kind == 3) c.Pie(2, 2, 2 + w, 2 + h, x3, y3, x4, y4);
      if (kind == 0) {
        for (int y = 0; y < h + 4; ++y)
          for (int x = 0; x < w + 4; ++x) {
            ASSERT_EQ(c.Pixels(x, y), c.Pixels(w + 3 - x, y)) << w << "x" << h;
            ASSERT_EQ(c.Pixels(x, y), c.Pixels(x, h + 3 - y)) << w << "x" << h;
          }
      }
      c.Brush().SetColor(clBlue);
      c.FloodFill(0, 0, clWhite, fsSurface);
      int white = 0, touching = 0;
      for (TColor p : AllPixels(b)) white += p == clWhite;
      for (int y = 0; y < h + 4; ++y)
        for (int x = 0; x < w + 4; ++x)
          if (c.Pixels(x, y) == clRed)
            for (TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}})
              touching += c.Pixels(x + d.X, y + d.Y) == clBlue;
      if (kind < 2 || std::min(w, h) >= 13) {
        EXPECT_EQ(touching, 0) << "kind " << kind << " " << w << "x" << h;
      }
      if (brush && kind < 3) {
        EXPECT_EQ(white, 0) << "kind " << kind << " " << w << "x" << h;
      } else if (kind == 0 && w >= 3 && h >= 3) {
        EXPECT_EQ(c.Pixels(2 + w / 2, 2 + h / 2), clWhite) << w << "x" << h;
      }
    }
  }
}

TEST(CanvasFigures, StoredWidePenOutlinesGiveTheSpansComputedInPlace) {
  // Small wide-pen ellipses in many places, among them across binade boundaries, at every edge
  // and partly outside: drawn twice over (the second time from the store) they must give the
  // picture the outlines computed where they are give.
  std::mt19937 rng(25);
  struct Figure {
    int l, t, r, b, pen;
    TColor colour;
  };
  std::vector<Figure> figures;
  const int W = 600, H = 300;
  for (int i = 0; i < 6000; ++i) {
    // Few shapes and pens, as the texture tools draw them, so that shapes meet again.
    const int w = 1 + int(rng() % 5), h = 1 + int(rng() % 4), pens[] = {2, 9, 25, 40};
    const int l = int(rng() % (W + 40)) - 20, t = int(rng() % (H + 40)) - 20;
    figures.push_back({l, t, l + w, t + h, pens[rng() % 4], RGB(rng() % 256, rng() % 256, rng() % 256)});
  }
  auto draw = [&](bool store) {
    TCanvas::SetOutlineStore(store);
    auto b = std::make_unique<TBitmap>(W, H);
    for (int pass = 0; pass < 2; ++pass)
      for (const Figure& f : figures) {
        b->Canvas().Pen().SetWidth(f.pen);
        b->Canvas().Pen().SetColor(f.colour);
        b->Canvas().Brush().SetColor(f.colour ^ 0xFFFFFF);
        b->Canvas().Ellipse(f.l, f.t, f.r, f.b);
      }
    return b;
  };
  auto stored = draw(true), computed = draw(false);
  TCanvas::SetOutlineStore(true);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(stored->GetPixel(x, y), computed->GetPixel(x, y)) << x << "," << y;
}

// Figures painted back to front give the picture drawing them in order gives: random boxes and
// ovals of few shapes (so that shapes come again, from the store) and many places, at every
// edge, across binade boundaries and far outside, with pens from 2 to wider than the picture,
// solid and clear, on 24- and 8-bit bitmaps.
TEST(CanvasFigures, BackToFrontGivesThePictureDrawnInOrder) {
  const bool store = TCanvas::OutlineStore();  // off under VORBEL_NO_SIMD=1
  TCanvas::SetOutlineStore(true);
  std::mt19937 rng(31);
  for (int round = 0; round < 24; ++round) {
    const int W = 40 + int(rng() % 200), H = 30 + int(rng() % 150);
    const int pens[] = {2, 3, 8, 25, 60, 300};
    const int pen = pens[round % 6];
    const TPenStyle style = round % 5 == 4 ? psClear : psSolid;
    const TPixelFormat format = round % 7 == 3 ? pf8bit : pf24bit;
    SCOPED_TRACE(::testing::Message() << W << " x " << H << " pen " << pen << " style " << style);
    std::vector<TFigure> figures;
    const int n = 300 + int(rng() % 400);
    for (int i = 0; i < n; ++i) {
      const int w = int(rng() % 6) - 1, h = int(rng() % 5) - 1;  // some empty or reversed
      const int l = int(rng() % (W + 80)) - 40, t = int(rng() % (H + 80)) - 40;
      figures.push_back({l, t, l + w, t + h, RGB(rng() % 256, rng() % 256, rng() % 256), rng() % 2 == 0});
    }
    auto setUp = [&](TBitmap& b) {
      b.SetPixelFormat(format);
      b.SetSize(W, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b.SetPixel(x, y, RGB(x * 5, y * 3, 77));
      b.Canvas().Pen().SetWidth(pen);
      b.Canvas().Pen().SetStyle(style);
      b.Canvas().Brush().SetStyle(bsSolid);
    };
    TBitmap inOrder, backToFront;
    setUp(inOrder);
    for (const TFigure& f : figures) {
      inOrder.Canvas().Pen().SetColor(f.colour);
      inOrder.Canvas().Brush().SetColor(f.colour);
      if (f.oval) inOrder.Canvas().Ellipse(f.l, f.t, f.r, f.b);
      else inOrder.Canvas().Rectangle(f.l, f.t, f.r, f.b);
    }
    setUp(backToFront);
    ASSERT_TRUE(TFiguresBackToFront::Applies(backToFront.Canvas()));
    TFiguresBackToFront painter(backToFront.Canvas());
    for (size_t i = figures.size(); i-- > 0 && !painter.Covered();) painter.Paint(figures[i]);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(backToFront.GetPixel(x, y), inOrder.GetPixel(x, y)) << x << "," << y;
  }
  // Only where the last figure alone decides a pixel, and not with the store off.
  TBitmap b(10, 10);
  b.Canvas().Pen().SetWidth(4);
  b.Canvas().Brush().SetStyle(bsSolid);
  EXPECT_TRUE(TFiguresBackToFront::Applies(b.Canvas()));
  b.Canvas().Pen().SetMode(pmNotXor);
  EXPECT_FALSE(TFiguresBackToFront::Applies(b.Canvas()));
  b.Canvas().Pen().SetMode(pmCopy);
  b.Canvas().Pen().SetWidth(1);
  EXPECT_FALSE(TFiguresBackToFront::Applies(b.Canvas()));
  b.Canvas().Pen().SetWidth(4);
  b.Canvas().Brush().SetStyle(bsClear);
  EXPECT_FALSE(TFiguresBackToFront::Applies(b.Canvas()));
  b.Canvas().Brush().SetStyle(bsSolid);
  TCanvas::SetOutlineStore(false);
  EXPECT_FALSE(TFiguresBackToFront::Applies(b.Canvas()));
  TCanvas::SetOutlineStore(store);
}
