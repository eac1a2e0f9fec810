// TCanvas figures: every figure becomes a pen span set and a brush span set, each written once.
#include "platform/canvas.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/bitmap.h"
#include "platform/numeric.h"
#include "platform/raster.h"
#include "platform/simd.h"

namespace vorbel {

using namespace raster;

namespace {

Clip ClipOf(const TBitmap& b) { return Clip{b.Width(), b.Height()}; }

// The box with its corners in order; false when it holds no pixel.
bool NormalBox(int& l, int& t, int& r, int& b) {
  // The swaps write to the caller's own variables, so a figure goes on with ordered corners. A box
  // (9, 2, 4, 2) becomes l = 4, r = 9 and still returns false, because t == b leaves no row.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return l < r && t < b;
}

// Wide-pen outlines of ellipses, kept by shape (raster::ShapeKeyOf tells when that gives the
// very same spans). The texture tools draw hundreds of thousands of small figures of a few
// shapes.
class TWideOutlines {
 public:
  using TKey = TShapeKey;
  static bool KeyOf(const EllipseBox& e, int pen, const Clip& clip, TKey& key) { return ShapeKeyOf(e, pen, clip, key); }
  // The outline of the box as nothing clips it, relative to its top left.
  const Spans& Outline(const TKey& key, const EllipseBox& e, int pen) {
    // The key describes the shape alone, so whichever box of a shape comes first supplies the
    // outline for later ones.
    auto it = shapes_.find(key);
    if (it != shapes_.end()) return it->second;
    // The whole store is dropped at 1024 shapes instead of evicting single entries. That
    // invalidates references returned earlier, so a caller must finish with one outline before
    // asking for the next.
    if (shapes_.size() >= 1024) shapes_.clear();
    std::vector<PointD> pts;
    EllipsePoints(pts, e.cx(), e.cy(), e.a(), e.bb(), 0, 2 * double(Pi), 0.25);
    Spans& kept = shapes_[key];
    // The huge clip keeps parts that lie off the bitmap at this position. Clipping here would
    // store a cut outline, which would be wrong once the shape is reused elsewhere.
    WidePath(kept, pts, true, pen, Clip{1 << 29, 1 << 29, -(1 << 29), -(1 << 29)});
    for (Span& s : kept) s.y -= e.t, s.x0 -= e.l, s.x1 -= e.l;
    return kept;
  }

 private:
  std::map<TKey, Spans> shapes_;
};

// One store per thread: the spans do not depend on the canvas.
TWideOutlines& WideOutlines() {
  // With a store per thread, lookups and the clear need no lock, at the price of each thread
  // computing its own outlines.
  thread_local TWideOutlines outlines;
  return outlines;
}

// Unlike the outlines, this switch is shared by all threads. SimdAllowed() is asked once, on first
// use, and later changes come through SetOutlineStore.
std::atomic<bool>& OutlineStoreSwitch() {
  static std::atomic<bool> on{SimdAllowed()};
  return on;
}

std::vector<PointD> ToReal(std::span<const TPoint> pts) {
  std::vector<PointD> v;
  v.reserve(pts.size());
  for (TPoint p : pts) v.push_back(PointD{double(p.X), double(p.Y)});
  return v;
}

constexpr double kTwoPi = 2 * double(Pi);

// Angle in [0, 2 pi).
double Wrap(double a) {
  // fmod keeps the sign of its argument, hence the extra turn below: -pi/2 stays -pi/2 and then
  // becomes 3 pi/2.
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

// Orders pixels of a closed curve counter-clockwise on screen from angle `from` about the doubled
// centre (cx2, cy2) and keeps the dotted pattern's pixels (n mod 6 < 3), counting on from `dot`.
void DotAlongAngle(std::vector<TPoint>& px, int64_t cx2, int64_t cy2, double from, int64_t& dot) {
  // Doubling keeps a centre between two pixels whole: a box from 0 to 4 has cx2 = 3, and pixel 3
  // lies 2 * 3 - 3 = 3 half-pixels to its right. Y is negated because rows grow downwards while
  // angles grow counter-clockwise.
  auto angle = [&](TPoint p) {
    return Wrap(std::atan2(-double(2 * int64_t(p.Y) - cy2), double(2 * int64_t(p.X) - cx2)) - from);
  };
  // Sorting by row and column brings duplicates together for unique. A pixel left in twice would
  // use up two places of the dot pattern and shift the rest. It also fixes the order of pixels
  // with equal angles, which the stable sort then keeps.
  std::sort(px.begin(), px.end(), [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  px.erase(std::unique(px.begin(), px.end()), px.end());
  std::vector<std::pair<double, TPoint>> keyed;
  keyed.reserve(px.size());
  for (TPoint p : px) keyed.emplace_back(angle(p), p);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  px.clear();
  for (const auto& [k, p] : keyed) {
    // Dropped pixels are counted too, and the count goes back to the caller so that another line
    // can continue the pattern. Eight pixels from dot = 0 keep numbers 0, 1, 2, 6 and 7 and leave
    // dot = 8.
    if (dot % 6 < 3) px.push_back(p);
    ++dot;
  }
}

}  // namespace

// Integer division cuts towards zero: the default height -11 gives 792 / 96 = 8. A positive cell
// height gives a negative size.
int TFont::Size() const { return -height_ * 72 / 96; }
void TFont::SetSize(int points) { height_ = -points * 96 / 72; }

TColor TCanvas::Pixels(int x, int y) const {
  if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return -1;
  return bitmap_.GetPixel(x, y);
}

void TCanvas::SetPixels(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return;
  // The colour is stored directly, so the pen mode plays no part here.
  bitmap_.SetPixel(x, y, ColorToRGB(c));
  bitmap_.MarkChanged(TRect{x, y, x + 1, y + 1});
}

// Widths of zero or less count as 1 and therefore take the thin-pen paths.
int TCanvas::PenWidth() const { return std::max(pen_.Width(), 1); }

bool TCanvas::ThinPen() const { return PenWidth() == 1; }

void TCanvas::PaintFigure(Spans& pen, Spans* interior, const Spans* cover) {
  // An emptied pen also serves as the cover below, so with a clear pen the brush fills the whole
  // interior, including where an outline would have been.
  if (pen_.Style() == psClear) pen.clear();
  if (!cover || pen_.Style() == psClear) cover = &pen;
  TColor penRgb = ColorToRGB(pen_.Color());
  if (interior && brush_.Style() == bsSolid) {
    // Taking the outline out of the fill keeps the two writes apart. Otherwise an outline pixel
    // would pass through the pen mode twice, and in pmNotXor the brush colour would be mixed into
    // it. The interior may be moved from, so callers must not use it afterwards.
    Spans fill = cover->empty() ? std::move(*interior) : Subtract(*interior, *cover);
    WriteSpans(bitmap_, fill, ColorToRGB(brush_.Color()), pen_.Mode());
  }
  WriteSpans(bitmap_, pen, penRgb, pen_.Mode());
}

void TCanvas::StrokePath(Spans& out, std::span<const TPoint> pts, bool closed, Spans* cover) const {
  if (pen_.Style() == psClear) return;
  if (ThinPen()) {
    ThinPath(out, pts, closed, ClipOf(bitmap_), pen_.Style() == psDot);
    // The cover is filled only for a thin dotted pen. Callers must pass it to PaintFigure under
    // that same condition.
    if (cover && pen_.Style() == psDot) ThinPath(*cover, pts, closed, ClipOf(bitmap_), false);
  } else {
    // The style is not handed to WidePath, so a wide psDot pen draws a solid line.
    std::vector<PointD> v = ToReal(pts);
    WidePath(out, v, closed, PenWidth(), ClipOf(bitmap_));
  }
}

void TCanvas::LineTo(int x, int y) {
  TPoint pts[2] = {penPos_, TPoint{x, y}};
  // The pen position moves before the zero-length test, so it is up to date even when nothing is
  // drawn.
  penPos_ = pts[1];
  if (pts[0] == pts[1]) return;
  Spans pen;
  StrokePath(pen, pts, false);
  PaintFigure(pen, nullptr);
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  // A single point has no segment to draw. Unlike LineTo, this leaves penPos_ alone.
  if (points.size() < 2) return;
  Spans pen;
  StrokePath(pen, points, false);
  PaintFigure(pen, nullptr);
}

void TCanvas::PolyBezier(std::span<const TPoint> points) {
  if (points.size() < 4) return;
  // Neighbouring curves share a point, so 7 points give 2 curves. Points that do not complete a
  // curve are ignored: 9 points also give 2.
  size_t curves = (points.size() - 1) / 3;
  std::vector<TPoint> flat{points[0]};
  for (size_t c = 0; c < curves; ++c) {
    PointD p[4];
    for (int k = 0; k < 4; ++k) p[k] = PointD{double(points[3 * c + k].X), double(points[3 * c + k].Y)};
    // Uniform steps: the chord error is at most max|B''| / (8 n^2), and |B''| <= 6 * the larger
    // second difference of the control points, so n = sqrt(3 m / (4 tol)) keeps it within tol.
    double m = 0;
    for (int k = 0; k < 2; ++k)
      m = std::max(m, std::hypot(p[k].x - 2 * p[k + 1].x + p[k + 2].x, p[k].y - 2 * p[k + 1].y + p[k + 2].y));
    const double tol = 0.25;
    // For control points (0,0), (0,40), (40,40), (40,0) both second differences have length 56.6,
    // so n = ceil(sqrt(169.7)) = 14. The lower limit keeps the division by n valid when m is 0,
    // and the upper one bounds the work for huge coordinates.
    int n = static_cast<int>(std::clamp(std::ceil(std::sqrt(3 * m / (4 * tol))), 1.0, double(1 << 20)));
    for (int i = 1; i <= n; ++i) {
      double t = double(i) / n, u = 1 - t;
      double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
      double x = b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x;
      double y = b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y;
      TPoint q{static_cast<int>(std::clamp<double>(Round(x), INT32_MIN, INT32_MAX)),
               static_cast<int>(std::clamp<double>(Round(y), INT32_MIN, INT32_MAX))};
      // The last step takes the given end point itself, so rounding cannot open a gap before the
      // next curve.
      if (i == n) q = points[3 * c + 3];
      // Short steps often round to the same pixel; skipping repeats avoids zero-length segments.
      if (!(q == flat.back())) flat.push_back(q);
    }
  }
  if (flat.size() < 2) return;
  Spans pen;
  StrokePath(pen, flat, false);
  PaintFigure(pen, nullptr);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  if (!NormalBox(l, t, r, b)) return;
  // The path runs through the last pixels inside the box, since r and b are exclusive: (0, 0, 4,
  // 3) has its corners at (0,0), (3,0), (3,2) and (0,2).
  TPoint path[4] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
  Spans pen, cover;
  StrokePath(pen, path, true, &cover);
  Spans inside;
  // The interior includes the left column and top row, which PaintFigure subtracts when the pen
  // draws them. The right column and bottom row are never in it, so with a clear pen they stay
  // unpainted: (0, 0, 4, 3) fills x 0 to 2 and y 0 to 1.
  int x0 = std::max(l, 0), x1 = std::min(r - 1, bitmap_.Width());
  for (int y = std::max(t, 0); y < std::min(b - 1, bitmap_.Height()); ++y)
    if (x0 < x1) inside.push_back(Span{y, x0, x1});
  // The cover is empty unless the pen is thin and dotted. Passing an empty one for a solid pen
  // would leave the fill under the outline.
  PaintFigure(pen, &inside, pen_.Style() == psDot && ThinPen() ? &cover : nullptr);
}

void TCanvas::EllipseStroke(Spans& out, const EllipseBox& e, Spans* cover) const {
  if (pen_.Style() == psClear) return;
  if (ThinPen()) {
    std::vector<TPoint> px;
    EllipseOutlinePixels(px, e, TRect{0, 0, bitmap_.Width(), bitmap_.Height()});
    // The solid outline is copied to the cover before the pattern removes pixels, so cover must
    // not be null for a dotted thin pen.
    if (pen_.Style() == psDot) {
      *cover = FromPixels(px);
      int64_t dot = 0;
      DotAlongAngle(px, int64_t(e.l) + e.r - 1, int64_t(e.t) + e.b - 1, 0, dot);
    }
    out = FromPixels(px);
  } else {
    TWideOutlines::TKey key;
    const Clip clip = ClipOf(bitmap_);
    // Relaxed order is enough because the flag guards no other data; either branch yields the
    // outline by itself.
    if (OutlineStoreSwitch().load(std::memory_order_relaxed) && TWideOutlines::KeyOf(e, PenWidth(), clip, key)) {
      const Spans& kept = WideOutlines().Outline(key, e, PenWidth());
      out.clear();
      // The kept spans are moved to this box and clipped now. With e.l = -1, a span from -2 to 5
      // becomes -3 to 4 and is cut to 0 to 4; spans left empty are dropped.
      for (const Span& s : kept) {
        const int y = s.y + e.t, x0 = std::max(s.x0 + e.l, 0), x1 = std::min(s.x1 + e.l, clip.w);
        if (y >= 0 && y < clip.h && x0 < x1) out.push_back(Span{y, x0, x1});
      }
      return;
    }
    std::vector<PointD> pts;
    // These arguments must stay equal to those in TWideOutlines::Outline, or the picture would
    // depend on whether the store is on.
    EllipsePoints(pts, e.cx(), e.cy(), e.a(), e.bb(), 0, kTwoPi, 0.25);
    WidePath(out, pts, true, PenWidth(), clip);
  }
}

void TCanvas::SetOutlineStore(bool on) { OutlineStoreSwitch().store(on, std::memory_order_relaxed); }
bool TCanvas::OutlineStore() { return OutlineStoreSwitch().load(std::memory_order_relaxed); }

void TCanvas::Ellipse(int l, int t, int r, int b) {
  if (!NormalBox(l, t, r, b)) return;
  EllipseBox e{l, t, r, b};
  Spans pen, inside, cover;
  EllipseStroke(pen, e, &cover);
  EllipseFill(inside, e, ClipOf(bitmap_));
  PaintFigure(pen, &inside, pen_.Style() == psDot && ThinPen() ? &cover : nullptr);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int cornerW, int cornerH) {
  if (!NormalBox(l, t, r, b)) return;
  // Corner sizes lose their sign and are limited to the box. Widening to 64 bits first avoids
  // overflow in abs(INT_MIN) and in r - l.
  int64_t cw = std::min<int64_t>({std::abs(int64_t(cornerW)), int64_t(r) - l, INT32_MAX - 1});
  int64_t ch = std::min<int64_t>({std::abs(int64_t(cornerH)), int64_t(b) - t, INT32_MAX - 1});
  // Besides having no curve to draw, smaller corners could make bc zero, and the interior below
  // divides by it.
  if (cw < 2 || ch < 2) {
    Rectangle(l, t, r, b);
    return;
  }
  // The corners are the quarters of the ellipse of a cw x ch box, moved apart to the box's corners.
  double ac = (cw - 1) / 2.0, bc = (ch - 1) / 2.0;
  // For l = 0, r = 20 and cw = 7, ac is 3 and the corner centres lie at columns 3 and 16.
  double cxl = l + ac, cxr = (r - 1) - ac, cyt = t + bc, cyb = (b - 1) - bc;
  int W = bitmap_.Width(), H = bitmap_.Height();
  Spans pen, cover;
  if (pen_.Style() != psClear && ThinPen()) {
    std::vector<TPoint> px;
    // One small ellipse at the origin serves all four corners. In the example above sx = 20 - 7 -
    // 0 = 13, which moves its centre column 3 to 16.
    EllipseBox corner{0, 0, int(cw), int(ch)};
    int64_t sx = int64_t(r) - cw - l, sy = int64_t(b) - ch - t;  // shift of the right / bottom halves
    for (int q = 0; q < 4; ++q) {
      bool right = q & 1, bottom = q & 2;
      int64_t ox = l + (right ? sx : 0), oy = t + (bottom ? sy : 0);
      // The bitmap in corner coordinates, limited to this quarter (centre lines belong to both).
      TRect win{int(std::clamp<int64_t>(-ox, 0, cw)), int(std::clamp<int64_t>(-oy, 0, ch)),
                int(std::clamp<int64_t>(W - ox, 0, cw)), int(std::clamp<int64_t>(H - oy, 0, ch))};
      // With cw = 7 the left half takes columns 0 to 3 and the right half 3 to 6; with cw = 6 they
      // split cleanly at 3.
      if (right) win.Left = std::max<int>(win.Left, int(cw / 2));
      else win.Right = std::min<int>(win.Right, int((cw + 1) / 2));
      if (bottom) win.Top = std::max<int>(win.Top, int(ch / 2));
      else win.Bottom = std::min<int>(win.Bottom, int((ch + 1) / 2));
      if (win.Left >= win.Right || win.Top >= win.Bottom) continue;
      std::vector<TPoint> part;
      EllipseOutlinePixels(part, corner, win);
      for (TPoint p : part) px.push_back(TPoint{int(p.X + ox), int(p.Y + oy)});
    }
    // The straight sides join the quarters.
    int xl = int(l + (cw - 1) / 2), xr = int(r - 1 - (cw - 1) / 2);
    int yt = int(t + (ch - 1) / 2), yb = int(b - 1 - (ch - 1) / 2);
    Spans sides;
    PixelRuns runs(sides);
    Clip clip = ClipOf(bitmap_);
    // ThinLine leaves out its end point, so the end is given one pixel further on. The sides
    // overlap the quarters by a pixel at each end, which closes the joints.
    ThinLine(runs, {xl, t}, {xr + 1, t}, clip, nullptr);
    ThinLine(runs, {xl, b - 1}, {xr + 1, b - 1}, clip, nullptr);
    ThinLine(runs, {l, yt}, {l, yb + 1}, clip, nullptr);
    ThinLine(runs, {r - 1, yt}, {r - 1, yb + 1}, clip, nullptr);
    // Sides are broken into pixels so that a dotted pattern can run round the whole outline in one
    // angular order.
    for (const Span& s : sides)
      for (int x = s.x0; x < s.x1; ++x) px.push_back(TPoint{x, s.y});
    if (pen_.Style() == psDot) {
      cover = FromPixels(px);
      int64_t dot = 0;
      DotAlongAngle(px, int64_t(l) + r - 1, int64_t(t) + b - 1, 0, dot);
    }
    pen = FromPixels(px);
  } else if (pen_.Style() != psClear) {
    std::vector<PointD> pts;
    const double q = double(Pi) / 2;
    // The quarters follow counter-clockwise from the top right, so joining each end to the next
    // start draws the straight sides. Another order would make the path cross itself.
    EllipsePoints(pts, cxr, cyt, ac, bc, 0, q, 0.25);
    EllipsePoints(pts, cxl, cyt, ac, bc, q, q, 0.25);
    EllipsePoints(pts, cxl, cyb, ac, bc, 2 * q, q, 0.25);
    EllipsePoints(pts, cxr, cyb, ac, bc, 3 * q, q, 0.25);
    WidePath(pen, pts, true, PenWidth(), ClipOf(bitmap_));
  }
  Spans inside;
  for (int y = std::max(t, 0); y < std::min(b - 1, H); ++y) {
    // v is the row's distance from the corner centre as a fraction of bc, and 0 between the
    // corners. With bc = 3 and centres at 3 and 16, row 0 has v = -1 and off = 0, giving columns 3
    // to 15; row 3 has off = 3 and gives 0 to 18.
    double v = y < cyt ? (y - cyt) / bc : y > cyb ? (y - cyb) / bc : 0;
    double off = ac * std::sqrt(std::max(0.0, 1 - v * v));
    double x0 = std::clamp(std::ceil(cxl - off), 0.0, double(W)), x1 = std::clamp(std::ceil(cxr + off), 0.0, double(W));
    if (x0 < x1) inside.push_back(Span{y, int(x0), int(x1)});
  }
  PaintFigure(pen, &inside, pen_.Style() == psDot && ThinPen() ? &cover : nullptr);
}

void TCanvas::ArcFigure(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (!NormalBox(x1, y1, x2, y2)) return;
  EllipseBox e{x1, y1, x2, y2};
  int64_t cx2 = int64_t(x1) + x2 - 1, cy2 = int64_t(y1) + y2 - 1;
  double a = e.a(), b = e.bb(), cx = e.cx(), cy = e.cy();
  // Directions from the centre, doubled so that they are whole numbers.
  int64_t d3x = 2 * int64_t(x3) - cx2, d3y = 2 * int64_t(y3) - cy2;
  int64_t d4x = 2 * int64_t(x4) - cx2, d4y = 2 * int64_t(y4) - cy2;
  // A point exactly on the centre has no direction, so it is taken to point right.
  if (d3x == 0 && d3y == 0) d3x = 1;
  if (d4x == 0 && d4y == 0) d4x = 1;
  // Parallel directions with a positive dot product are the same ray, which means the whole
  // ellipse: (3,1) and (6,2) qualify, (3,1) and (-3,-1) do not. The doubled differences can reach
  // about 2^33, so their products need more than 64 bits.
  bool full = (__int128)d3x * d4y == (__int128)d3y * d4x && (__int128)d3x * d4x + (__int128)d3y * d4y > 0;
  double th3 = std::atan2(-double(d3y), double(d3x)), th4 = std::atan2(-double(d4y), double(d4x));
  // Equal rays would wrap to a sweep of 0, so the full ellipse is set apart.
  double sweep = full ? kTwoPi : Wrap(th4 - th3);
  // Parameter angles of the points where the rays cross the ellipse.
  auto param = [&](int64_t dx, int64_t dy, double th) {
    // On a stretched ellipse the parameter differs from the ray's angle. With a = 10 and b = 5, a
    // ray at 45 degrees has parameter atan2(1/5, 1/10), about 63 degrees. A flat ellipse keeps the
    // ray's angle to avoid dividing by zero.
    return a > 0 && b > 0 ? std::atan2(-double(dy) / b, double(dx) / a) : th;
  };
  double ph3 = param(d3x, d3y, th3), ph4 = param(d4x, d4y, th4);
  double psweep = full ? kTwoPi : Wrap(ph4 - ph3);
  PointD s{cx + a * std::cos(ph3), cy - b * std::sin(ph3)}, en{cx + a * std::cos(ph4), cy - b * std::sin(ph4)};
  auto pixel = [](PointD p) {
    // Clamping comes before the cast, because converting a double outside the range of int is
    // undefined.
    return TPoint{int(std::clamp(std::floor(p.x + 0.5), double(INT32_MIN), double(INT32_MAX))),
                  int(std::clamp(std::floor(p.y + 0.5), double(INT32_MIN), double(INT32_MAX)))};
  };
  auto angleOf = [&](TPoint p) {
    return Wrap(std::atan2(-double(2 * int64_t(p.Y) - cy2), double(2 * int64_t(p.X) - cx2)) - th3);
  };
  // The straight sides end on the arc's own end pixels so that the outline stays closed: the
  // outline pixel near the crossing point that lies first (or last) in the sweep.
  auto endPixel = [&](PointD p, bool first) {
    TPoint r = pixel(p);
    if (full) return r;
    auto lim = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    std::vector<TPoint> near;
    EllipseOutlinePixels(
        near, e, TRect{lim(int64_t(r.X) - 2), lim(int64_t(r.Y) - 2), lim(int64_t(r.X) + 3), lim(int64_t(r.Y) + 3)});
    bool found = false;
    double best = 0;
    for (TPoint q : near) {
      double an = angleOf(q);
      // Pixels beyond the sweep are not part of the drawn arc. If none in the 5 x 5 window
      // qualifies, the rounded crossing point is kept.
      if (an > sweep) continue;
      if (!found || (first ? an < best : an > best)) {
        best = an;
        r = q;
        found = true;
      }
    }
    return r;
  };
  TPoint sp = endPixel(s, true), ep = endPixel(en, false), cp = pixel(PointD{cx, cy});
  Clip clip = ClipOf(bitmap_);
  Spans pen, cover;
  bool dotted = pen_.Style() == psDot;
  if (pen_.Style() != psClear && ThinPen()) {
    std::vector<TPoint> px;
    EllipseOutlinePixels(px, e, TRect{0, 0, clip.w, clip.h});
    // This test uses the rays' own angles, not the parameter angles, because angleOf measures the
    // real direction of a pixel from the centre.
    if (!full) px.erase(std::remove_if(px.begin(), px.end(), [&](TPoint p) { return angleOf(p) > sweep; }), px.end());
    // The secant or the radii, both ends included; drawn solid for the brush's cover as well.
    auto lines = [&](std::vector<TPoint>& out, int64_t* dot) {
      Spans ls;
      PixelRuns runs(ls);
      auto line = [&](TPoint p, TPoint q) {
        ThinLine(runs, p, q, clip, dot);
        // ThinLine omits q, so q is added by hand with its own clip test and its own place in the
        // dot pattern.
        bool on = !dot || *dot % 6 < 3;
        if (dot) ++*dot;
        if (q.X >= 0 && q.Y >= 0 && q.X < clip.w && q.Y < clip.h && on) runs.Add(q.X, q.Y);
      };
      if (kind == 1 && !full) line(sp, ep);
      if (kind == 2) {
        line(sp, cp);
        // In a full pie both radii coincide, so only the first is drawn.
        if (!full) line(cp, ep);
      }
      for (const Span& sn : ls)
        for (int x = sn.x0; x < sn.x1; ++x) out.push_back(TPoint{x, sn.y});
    };
    if (dotted) {
      // The cover needs the arc and sides without gaps, so it is built from a copy before the
      // pattern thins px.
      std::vector<TPoint> all = px;
      lines(all, nullptr);
      cover = FromPixels(all);
      int64_t dot = 0;
      // The arc is dotted from the start ray, then the sides continue its count. Adding the sides
      // first would mix their pixels into the arc's angular order.
      DotAlongAngle(px, cx2, cy2, th3, dot);
      lines(px, &dot);
    } else {
      lines(px, nullptr);
    }
    pen = FromPixels(px);
  } else if (pen_.Style() != psClear) {
    std::vector<PointD> pts;
    EllipsePoints(pts, cx, cy, a, b, ph3, psweep, 0.25);
    if (kind == 2) pts.push_back(PointD{cx, cy});
    // Closing the path draws the secant of a chord, or the second radius of a pie after the centre
    // point. Only a partial arc stays open.
    WidePath(pen, pts, kind != 0 || full, PenWidth(), clip);
  }
  // An arc has no interior, so it ends here whatever the brush.
  if (kind == 0) {
    PaintFigure(pen, nullptr);
    return;
  }
  const Spans* cov = dotted && ThinPen() ? &cover : nullptr;
  Spans inside;
  if (full) {
    EllipseFill(inside, e, clip);
  } else {
    std::vector<PointD> pts;
    EllipsePoints(pts, cx, cy, a, b, ph3, psweep, 0.1);
    // The straight sides run between the outline's own end pixels, so that no pixel is left
    // between the outline and the fill.
    pts.front() = PointD{double(sp.X), double(sp.Y)};
    // The outline may end on a pixel other than the exact crossing point, which is why the
    // computed ends are replaced.
    pts.back() = PointD{double(ep.X), double(ep.Y)};
    if (kind == 2) pts.push_back(PointD{double(cp.X), double(cp.Y)});
    FillPolygon(inside, pts, clip);
  }
  PaintFigure(pen, &inside, cov);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ArcFigure(0, x1, y1, x2, y2, x3, y3, x4, y4);
}
void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ArcFigure(1, x1, y1, x2, y2, x3, y3, x4, y4);
}
void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  ArcFigure(2, x1, y1, x2, y2, x3, y3, x4, y4);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  Spans pen, inside, cover;
  StrokePath(pen, points, true, &cover);
  std::vector<PointD> v = ToReal(points);
  // The fill uses the same vertices as the outline; PaintFigure then removes the pixels they
  // share.
  FillPolygon(inside, v, ClipOf(bitmap_));
  PaintFigure(pen, &inside, pen_.Style() == psDot && ThinPen() ? &cover : nullptr);
}

}  // namespace vorbel
