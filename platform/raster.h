// Scan conversion for TCanvas: figures become sorted runs of pixels (spans), clipped to the
// bitmap, before anything is written. A span set holds each pixel at most once, so writing it
// through an invertible pen mode twice restores the picture.
#pragma once
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "platform/canvas.h"
#include "platform/types.h"

namespace vorbel {

class TBitmap;

namespace raster {

// Pixels x0..x1-1 of row y.
struct Span {
  int y;
  int x0;
  int x1;
  friend bool operator==(const Span&, const Span&) = default;
};
using Spans = std::vector<Span>;

// The pixels that may be touched: columns 0..w-1, rows 0..h-1. Wide paths also take a first
// column and row other than 0 (x0, y0), to be rasterised with nothing cut off, and a row yEnd
// from which on their spans are not wanted (the rows above come out as without it).
struct Clip {
  int w;
  int h;
  int x0 = 0;
  int y0 = 0;
  int yEnd = INT32_MAX;
};

// A point of a path in pixel-centre coordinates: (x, y) is the centre of pixel (x, y).
struct PointD {
  double x;
  double y;
};

// Sorts by row and column and merges overlapping or touching spans.
void Normalize(Spans& s);
// a minus b; both normalised; the result is normalised.
Spans Subtract(const Spans& a, const Spans& b);
// Smallest rectangle holding every span (empty for none).
TRect Bounds(const Spans& s);

// Adds single pixels, merging runs along a row as they come.
class PixelRuns {
 public:
  explicit PixelRuns(Spans& out) : out_(out) {}
  void Add(int x, int y) {
    if (!out_.empty()) {
      Span& last = out_.back();
      if (last.y == y) {
        if (x == last.x1) {
          ++last.x1;
          return;
        }
        if (x == last.x0 - 1) {
          --last.x0;
          return;
        }
        if (x >= last.x0 && x < last.x1) return;
      }
    }
    out_.push_back(Span{y, x, x + 1});
  }

 private:
  Spans& out_;
};

// One-pixel line from a to b without the pixel of b. `dot` (may be null) counts pixels along
// the path for the dotted style: pixel n is drawn when n mod 6 < 3.
void ThinLine(PixelRuns& out, TPoint a, TPoint b, const Clip& clip, int64_t* dot);
// Consecutive points joined by ThinLine; `closed` joins the last point back to the first, and
// a closed path whose points all coincide lights that one pixel.
void ThinPath(Spans& out, std::span<const TPoint> pts, bool closed, const Clip& clip, bool dotted);

// Whether the pixel centre (px, py) lies within distance sqrt(r2) of segment a-b.
bool InCapsule(double px, double py, PointD a, PointD b, double r2);
// Pixels covered by a disc of diameter `width` swept along the path (round caps and joins).
// Even widths put the extra pixel up and left. A path of one point gives one disc when `closed`.
void WidePath(Spans& out, std::span<const PointD> pts, bool closed, int width, const Clip& clip);

// Even-odd fill of a closed polygon: pixel centres inside, left and top edges included, right and
// bottom edges excluded.
void FillPolygon(Spans& out, std::span<const PointD> pts, const Clip& clip);

// The ellipse of a normalised, non-empty box (l, t, r, b) runs through pixel centres
// l..r-1 x t..b-1.
struct EllipseBox {
  int l, t, r, b;
  double cx() const { return (double(l) + double(r) - 1) / 2; }
  double cy() const { return (double(t) + double(b) - 1) / 2; }
  double a() const { return (double(r) - 1 - double(l)) / 2; }
  double bb() const { return (double(b) - 1 - double(t)) / 2; }
};
// The one-pixel outline pixels of the ellipse (duplicates possible) that lie inside `window`.
void EllipseOutlinePixels(std::vector<TPoint>& out, const EllipseBox& e, const TRect& window);
// Pixel centres inside the ellipse by the fill rule.
void EllipseFill(Spans& out, const EllipseBox& e, const Clip& clip);
// Points of the ellipse with centre (cx, cy) and semi-axes a, b, from parameter angle phi0 over
// `sweep` radians counter-clockwise on screen, within `tol` pixels of the curve; both ends included.
void EllipsePoints(std::vector<PointD>& out, double cx, double cy, double a, double b, double phi0, double sweep,
                   double tol);

// Wide-pen figures of boxes kept by shape: while every coordinate of a figure stays in one
// binade per axis, moving the box by whole pixels moves each coordinate by a multiple of its
// ulp, so every sum rounds the same way and the figure's spans are those of any other box of
// its key, moved. The bitmap only cuts them when the box lies well inside the bitmap grown by
// half the pen (no segment is shortened). The key: box width and height, pen width, binades.
using TShapeKey = std::tuple<int, int, int, int, int>;
// The key of the box for a pen `pen` wide drawn on a bitmap of `clip`, or false when its figure
// must be computed where it is.
bool ShapeKeyOf(const EllipseBox& e, int pen, const Clip& clip, TShapeKey& key);

// Spans from a set of single pixels (sorted, duplicates removed).
Spans FromPixels(std::vector<TPoint>& px);

// Writes every pixel of the spans once: D = P, not (D xor P) or D and not P on the colour bits
// (the palette index for 8-bit bitmaps). Marks the bounds changed.
void WriteSpans(TBitmap& bmp, const Spans& s, TColor rgb, TPenMode mode);

}  // namespace raster
}  // namespace vorbel
