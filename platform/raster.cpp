#include "platform/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/numeric.h"

namespace vorbel::raster {

namespace {

using i128 = __int128;

// Floor and ceiling of n / d for d > 0.
i128 FloorDiv(i128 n, i128 d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
i128 CeilDiv(i128 n, i128 d) { return -FloorDiv(-n, d); }

// A double clamped into [lo, hi] as an int; NaN gives lo.
int ClampInt(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int>(v);
}

}  // namespace

void Normalize(Spans& s) {
  auto less = [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; };
  // A single line or curve usually comes in order, or in reverse order when it runs upward.
  if (!std::is_sorted(s.begin(), s.end(), less)) {
    std::reverse(s.begin(), s.end());
    if (!std::is_sorted(s.begin(), s.end(), less)) std::sort(s.begin(), s.end(), less);
  }
  size_t n = 0;
  for (const Span& sp : s) {
    if (sp.x1 <= sp.x0) continue;
    if (n > 0 && s[n - 1].y == sp.y && sp.x0 <= s[n - 1].x1) {
      s[n - 1].x1 = std::max(s[n - 1].x1, sp.x1);
    } else {
      s[n++] = sp;
    }
  }
  s.resize(n);
}

Spans Subtract(const Spans& a, const Spans& b) {
  Spans out;
  out.reserve(a.size());
  size_t j = 0;
  for (const Span& sp : a) {
    while (j < b.size() && (b[j].y < sp.y || (b[j].y == sp.y && b[j].x1 <= sp.x0))) ++j;
    int x = sp.x0;
    for (size_t k = j; k < b.size() && b[k].y == sp.y && b[k].x0 < sp.x1; ++k) {
      if (b[k].x0 > x) out.push_back(Span{sp.y, x, b[k].x0});
      x = std::max(x, b[k].x1);
    }
    if (x < sp.x1) out.push_back(Span{sp.y, x, sp.x1});
  }
  return out;
}

TRect Bounds(const Spans& s) {
  if (s.empty()) return TRect{};
  TRect r{s[0].x0, s[0].y, s[0].x1, s[0].y + 1};
  for (const Span& sp : s) {
    r.Left = std::min(r.Left, sp.x0);
    r.Right = std::max(r.Right, sp.x1);
    r.Top = std::min(r.Top, sp.y);
    r.Bottom = std::max(r.Bottom, sp.y + 1);
  }
  return r;
}

Spans FromPixels(std::vector<TPoint>& px) {
  std::sort(px.begin(), px.end(), [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  Spans s;
  PixelRuns runs(s);
  for (TPoint p : px) runs.Add(p.X, p.Y);
  return s;
}

// ---- one-pixel lines ----

namespace {

// Pixel k (0 <= k < n, n = |major delta|) of the line: major coordinate m0 + sm*k, minor
// coordinate n0 + sn*floor((2k*dMinor + dMajor) / (2*dMajor)). Only steps whose pixel lies in
// [0, majorLen) x [0, minorLen) are visited, found by solving for k, so a far-off line costs
// nothing and a huge one no more than the bitmap's size.
template <class Emit>
void LineSteps(int64_t m0, int64_t n0, int64_t dm, int64_t dn, int majorLen, int minorLen, int64_t* dot, Emit emit) {
  int64_t am = dm < 0 ? -dm : dm, an = dn < 0 ? -dn : dn;
  int sm = dm < 0 ? -1 : 1, sn = dn < 0 ? -1 : 1;
  int64_t n = am;
  // Major range.
  i128 klo = 0, khi = n - 1;
  if (sm > 0) {
    klo = std::max<i128>(klo, -m0);
    khi = std::min<i128>(khi, i128(majorLen) - 1 - m0);
  } else {
    klo = std::max<i128>(klo, m0 - majorLen + 1);
    khi = std::min<i128>(khi, m0);
  }
  // Minor range: offsets mlo..mhi keep the pixel inside.
  i128 mlo, mhi;
  if (sn > 0) {
    mlo = -n0;
    mhi = i128(minorLen) - 1 - n0;
  } else {
    mlo = n0 - minorLen + 1;
    mhi = n0;
  }
  if (an == 0) {
    if (mlo > 0 || mhi < 0) khi = -1;
  } else {
    // off(k) >= mlo  <=>  2k*an >= (2*mlo - 1)*am
    klo = std::max<i128>(klo, CeilDiv((2 * mlo - 1) * am, 2 * i128(an)));
    // off(k) <= mhi  <=>  2k*an < (2*mhi + 1)*am
    khi = std::min<i128>(khi, CeilDiv((2 * mhi + 1) * am, 2 * i128(an)) - 1);
  }
  if (klo > khi) {
    if (dot) *dot += n;
    return;
  }
  int64_t k = static_cast<int64_t>(klo), kend = static_cast<int64_t>(khi);
  i128 num = 2 * i128(k) * an + am;
  int64_t off = static_cast<int64_t>(num / (2 * i128(am)));
  int64_t rem = static_cast<int64_t>(num % (2 * i128(am)));
  int64_t m = m0 + sm * k, mn = n0 + sn * off;
  int64_t phase = dot ? (*dot + k) % 6 : 0;
  for (; k <= kend; ++k) {
    if (!dot || phase < 3) emit(static_cast<int>(m), static_cast<int>(mn));
    if (dot && ++phase == 6) phase = 0;
    m += sm;
    rem += 2 * an;
    if (rem >= 2 * am) {
      rem -= 2 * am;
      mn += sn;
    }
  }
  if (dot) *dot += n;
}

}  // namespace

void ThinLine(PixelRuns& out, TPoint a, TPoint b, const Clip& clip, int64_t* dot) {
  int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
  if (dx == 0 && dy == 0) return;
  if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
    LineSteps(a.X, a.Y, dx, dy, clip.w, clip.h, dot, [&](int x, int y) { out.Add(x, y); });
  } else {
    LineSteps(a.Y, a.X, dy, dx, clip.h, clip.w, dot, [&](int y, int x) { out.Add(x, y); });
  }
}

void ThinPath(Spans& out, std::span<const TPoint> pts, bool closed, const Clip& clip, bool dotted) {
  if (pts.empty()) return;
  PixelRuns runs(out);
  int64_t counter = 0;
  int64_t* dot = dotted ? &counter : nullptr;
  for (size_t i = 0; i + 1 < pts.size(); ++i) ThinLine(runs, pts[i], pts[i + 1], clip, dot);
  if (closed && pts.size() > 1) ThinLine(runs, pts.back(), pts.front(), clip, dot);
  if (closed && std::all_of(pts.begin(), pts.end(), [&](TPoint p) { return p == pts.front(); })) {
    TPoint p = pts.front();
    if (p.X >= 0 && p.Y >= 0 && p.X < clip.w && p.Y < clip.h) runs.Add(p.X, p.Y);
  }
  Normalize(out);
}

// ---- wide pens ----

bool InCapsule(double px, double py, PointD a, PointD b, double r2) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double ux = px - a.x, uy = py - a.y;
  double l2 = dx * dx + dy * dy;
  double t = ux * dx + uy * dy;
  if (l2 == 0 || t <= 0) return ux * ux + uy * uy <= r2;
  if (t >= l2) {
    double vx = px - b.x, vy = py - b.y;
    return vx * vx + vy * vy <= r2;
  }
  double c = ux * dy - uy * dx;
  return c * c <= r2 * l2;
}

namespace {

// Appends the row runs of one capsule, clipped. The row interval comes from the geometry and is
// then settled exactly by InCapsule so that every caller sees the same pixels.
void Capsule(Spans& out, PointD a, PointD b, double r, const Clip& clip) {
  double r2 = r * r;
  int y0 = ClampInt(std::ceil(std::min(a.y, b.y) - r), clip.y0, clip.h);
  int y1 = ClampInt(std::floor(std::max(a.y, b.y) + r), clip.y0 - 1, std::min(clip.h, clip.yEnd) - 1);
  double dx = b.x - a.x, dy = b.y - a.y;
  double len = std::sqrt(dx * dx + dy * dy);
  for (int y = y0; y <= y1; ++y) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (PointD c : {a, b}) {
      double e = r2 - (y - c.y) * (y - c.y);
      if (e >= 0) {
        double h = std::sqrt(e);
        lo = std::min(lo, c.x - h);
        hi = std::max(hi, c.x + h);
      }
    }
    if (len > 0 && dy != 0) {
      // The band between the two end normals, within r of the line.
      double w = r * len / std::fabs(dy);
      double xm = a.x + (y - a.y) * dx / dy;
      double blo = xm - w, bhi = xm + w;
      // Projection 0 <= (P - a).d <= len^2 as a range of x.
      if (dx != 0) {
        double p0 = a.x - (y - a.y) * dy / dx, p1 = p0 + len * len / dx;
        if (p0 > p1) std::swap(p0, p1);
        blo = std::max(blo, p0);
        bhi = std::min(bhi, p1);
      }
      if (blo <= bhi) {
        lo = std::min(lo, blo);
        hi = std::max(hi, bhi);
      }
    } else if (len > 0 && std::fabs(y - a.y) <= r) {
      lo = std::min(lo, std::min(a.x, b.x));
      hi = std::max(hi, std::max(a.x, b.x));
    }
    if (!(lo <= hi)) continue;
    int xl = ClampInt(std::ceil(lo), clip.x0, clip.w - 1), xr = ClampInt(std::floor(hi), clip.x0, clip.w - 1);
    if (xl > xr) {
      // The estimate lies wholly outside; nothing there unless it grazes the edge.
      if (hi < clip.x0 || lo > clip.w - 1) continue;
    }
    auto in = [&](int x) { return InCapsule(x, y, a, b, r2); };
    while (xl > clip.x0 && in(xl - 1)) --xl;
    while (xl <= xr && !in(xl)) ++xl;
    while (xr < clip.w - 1 && in(xr + 1)) ++xr;
    while (xr >= xl && !in(xr)) --xr;
    if (xl <= xr) out.push_back(Span{y, xl, xr + 1});
  }
}

}  // namespace

void WidePath(Spans& out, std::span<const PointD> pts, bool closed, int width, const Clip& clip) {
  if (pts.empty() || clip.w <= 0 || clip.h <= 0) return;
  double r = width / 2.0;
  double shift = width % 2 == 0 ? 0.5 : 0.0;
  // Segments far outside the bitmap are dropped; the rest are cut down to the bitmap grown by
  // the pen so that the arithmetic stays small.
  double m = r + 2;
  double bx0 = clip.x0 - m, by0 = clip.y0 - m, bx1 = clip.w - 1 + m, by1 = clip.h - 1 + m;
  auto seg = [&](PointD p, PointD q) {
    p.x -= shift;
    p.y -= shift;
    q.x -= shift;
    q.y -= shift;
    // Liang-Barsky clip to the grown bitmap.
    double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
    auto edge = [&](double pp, double qq) {
      if (pp == 0) return qq >= 0;
      double t = qq / pp;
      if (pp < 0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
      }
      return true;
    };
    if (!edge(-dx, p.x - bx0) || !edge(dx, bx1 - p.x) || !edge(-dy, p.y - by0) || !edge(dy, by1 - p.y)) return;
    PointD a = p, b = q;
    if (t0 > 0) a = PointD{p.x + t0 * dx, p.y + t0 * dy};
    if (t1 < 1) b = PointD{p.x + t1 * dx, p.y + t1 * dy};
    Capsule(out, a, b, r, clip);
  };
  bool any = false;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    if (pts[i].x == pts[i + 1].x && pts[i].y == pts[i + 1].y) continue;
    seg(pts[i], pts[i + 1]);
    any = true;
  }
  if (closed && pts.size() > 2) {
    const PointD &p = pts.back(), &q = pts.front();
    if (p.x != q.x || p.y != q.y) {
      seg(p, q);
      any = true;
    }
  }
  if (!any && closed) seg(pts.front(), pts.front());
  Normalize(out);
}

// ---- polygon fill ----

void FillPolygon(Spans& out, std::span<const PointD> pts, const Clip& clip) {
  struct Edge {
    int y0, y1;  // rows y0..y1-1
    double x0, y0d, dx, dy;
  };
  std::vector<Edge> edges;
  size_t n = pts.size();
  if (n < 3) return;
  for (size_t i = 0; i < n; ++i) {
    PointD p = pts[i], q = pts[(i + 1) % n];
    if (p.y == q.y) continue;
    if (p.y > q.y) std::swap(p, q);
    // Rows whose centre y satisfies p.y <= y < q.y, clipped.
    double c0 = std::ceil(p.y), c1 = std::ceil(q.y);
    int r0 = ClampInt(c0, 0, clip.h), r1 = ClampInt(c1, 0, clip.h);
    if (r0 >= r1) continue;
    edges.push_back(Edge{r0, r1, p.x, p.y, q.x - p.x, q.y - p.y});
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  std::vector<const Edge*> active;
  std::vector<double> xs;
  size_t next = 0;
  int yEnd = 0;
  for (const Edge& e : edges) yEnd = std::max(yEnd, e.y1);
  for (int y = edges[0].y0; y < yEnd; ++y) {
    while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= y; }), active.end());
    if (active.empty()) {
      if (next < edges.size()) y = edges[next].y0 - 1;
      continue;
    }
    xs.clear();
    // Multiplying before dividing keeps crossings at whole pixels exact for whole-number vertices.
    for (const Edge* e : active) xs.push_back(e->x0 + (y - e->y0d) * e->dx / e->dy);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int x0 = ClampInt(std::ceil(xs[i]), 0, clip.w), x1 = ClampInt(std::ceil(xs[i + 1]), 0, clip.w);
      if (x0 < x1) out.push_back(Span{y, x0, x1});
    }
  }
  Normalize(out);
}

// ---- ellipses ----

void EllipseOutlinePixels(std::vector<TPoint>& out, const EllipseBox& e, const TRect& window) {
  auto put = [&](int64_t x, int64_t y) {
    if (x >= window.Left && y >= window.Top && x < window.Right && y < window.Bottom)
      out.push_back(TPoint{int(x), int(y)});
  };
  int64_t cx2 = int64_t(e.l) + e.r - 1, cy2 = int64_t(e.t) + e.b - 1;
  double a = e.a(), b = e.bb(), cx = e.cx(), cy = e.cy();
  // Every pixel a column sample gives lies in that column, every row sample's in that row, so
  // only the window's columns and rows are visited.
  int xa = std::max(e.l, window.Left), xb = std::min(e.r - 1, window.Right - 1);
  int ya = std::max(e.t, window.Top), yb = std::min(e.b - 1, window.Bottom - 1);
  if (a == 0 || b == 0) {
    // A box one pixel wide or high: its outline is all of it.
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) put(x, y);
    return;
  }
  auto column = [&](int x, double xs) {
    double dx = std::fabs(double(2 * int64_t(x) - cx2)) / 2;
    if (dx > xs) return;
    double u = dx / a;
    double off = b * std::sqrt(std::max(0.0, 1 - u * u));
    int64_t top = static_cast<int64_t>(std::floor(cy - off + 0.5));
    put(x, top);
    put(x, cy2 - top);
  };
  auto row = [&](int y, double ys) {
    double dy = std::fabs(double(2 * int64_t(y) - cy2)) / 2;
    if (dy > ys) return;
    double v = dy / b;
    double off = a * std::sqrt(std::max(0.0, 1 - v * v));
    int64_t right = static_cast<int64_t>(std::floor(cx + off + 0.5));
    put(right, y);
    put(cx2 - right, y);
  };
  // Columns where the curve is flatter than 45 degrees take one pixel per column, rows where it
  // is steeper one per row; the two ranges overlap by half a pixel so the curve stays connected.
  double d = std::sqrt(a * a + b * b);
  double xs = a * a / d + 0.5, ys = b * b / d + 0.5;
  for (int x = xa; x <= xb; ++x) column(x, xs);
  for (int y = ya; y <= yb; ++y) row(y, ys);
}

void EllipseFill(Spans& out, const EllipseBox& e, const Clip& clip) {
  double a = e.a(), b = e.bb(), cx = e.cx(), cy = e.cy();
  if (a == 0 || b == 0) return;
  int ya = std::max(e.t, 0), yb = std::min(e.b - 1, clip.h);
  for (int y = ya; y < yb; ++y) {
    double v = (y - cy) / b;
    double off = a * std::sqrt(std::max(0.0, 1 - v * v));
    int x0 = ClampInt(std::ceil(cx - off), 0, clip.w), x1 = ClampInt(std::ceil(cx + off), 0, clip.w);
    if (x0 < x1) out.push_back(Span{y, x0, x1});
  }
}

void EllipsePoints(std::vector<PointD>& out, double cx, double cy, double a, double b, double phi0, double sweep,
                   double tol) {
  double rad = std::max(a, b);
  double step = rad > tol ? 2 * std::acos(1 - tol / rad) : Pi / 4;
  step = std::min(step, double(Pi) / 4);
  double cnt = std::ceil(std::fabs(sweep) / step);
  int n = static_cast<int>(std::clamp(cnt, 1.0, double(1 << 22)));
  for (int i = 0; i <= n; ++i) {
    double phi = phi0 + sweep * i / n;
    out.push_back(PointD{cx + a * std::cos(phi), cy - b * std::sin(phi)});
  }
}

bool ShapeKeyOf(const EllipseBox& e, int pen, const Clip& clip, TShapeKey& key) {
  const int64_t w = int64_t(e.r) - e.l, h = int64_t(e.b) - e.t;
  if (w > 512 || h > 512 || pen > 2048) return false;
  // The coordinates lie in l - 1/2 .. r - 1 across and t - 1/2 .. b - 1 down.
  if (e.l < 2 || e.t < 2) return false;
  const int bx = std::bit_width(static_cast<uint32_t>(e.l - 1)), by = std::bit_width(static_cast<uint32_t>(e.t - 1));
  if (e.r >= (int64_t(1) << bx) || e.b >= (int64_t(1) << by)) return false;
  // Well inside the bitmap grown by half the pen and two pixels.
  if (e.r > int64_t(clip.w) + pen / 2 || e.b > int64_t(clip.h) + pen / 2) return false;
  key = {int(w), int(h), pen, bx, by};
  return true;
}

// ---- writing ----

namespace {

// The pen modes on one run of pixels of BPP bytes; the mode touches the first N bytes.
template <int BPP, int N>
void ModeRun(uint8_t* p, int n, const uint8_t* px, TPenMode mode) {
  if (mode == pmNotXor) {
    for (int i = 0; i < n; ++i, p += BPP)
      for (int k = 0; k < N; ++k) p[k] = uint8_t(~(p[k] ^ px[k]));
  } else {
    for (int i = 0; i < n; ++i, p += BPP)
      for (int k = 0; k < N; ++k) p[k] = uint8_t(p[k] & ~px[k]);
  }
}

}  // namespace

void WriteSpans(TBitmap& bmp, const Spans& s, TColor rgb, TPenMode mode) {
  if (s.empty()) return;
  int bpp = bmp.BytesPerPixel();
  uint8_t px[4] = {uint8_t(GetBValue(rgb)), uint8_t(GetGValue(rgb)), uint8_t(GetRValue(rgb)), 0};
  if (bpp == 1) px[0] = TBitmap::NearestIndex(rgb);
  // 24-bit runs are copied from 64 pixels of the colour, so a short run is one copy.
  uint8_t pattern[3 * 64];
  if (bpp == 3 && mode == pmCopy)
    for (int i = 0; i < 64; ++i) std::memcpy(pattern + 3 * i, px, 3);
  for (const Span& sp : s) {
    uint8_t* p = bmp.ScanLine(sp.y) + size_t(sp.x0) * bpp;
    int n = sp.x1 - sp.x0;
    if (mode != pmCopy) {
      // The fourth byte of 32-bit pixels is left alone.
      if (bpp == 1) ModeRun<1, 1>(p, n, px, mode);
      else if (bpp == 3) ModeRun<3, 3>(p, n, px, mode);
      else ModeRun<4, 3>(p, n, px, mode);
    } else if (bpp == 1) {
      std::memset(p, px[0], n);
    } else if (bpp == 3) {
      // The pattern, then the filled part doubles until the run is complete.
      size_t done = std::min<size_t>(sizeof pattern, size_t(n) * 3), total = size_t(n) * 3;
      std::memcpy(p, pattern, done);
      while (done < total) {
        size_t c = std::min(done, total - done);
        std::memcpy(p + done, p, c);
        done += c;
      }
    } else {
      for (int i = 0; i < n; ++i, p += 4) std::memcpy(p, px, 3);
    }
  }
  bmp.MarkChanged(Bounds(s));
}

}  // namespace vorbel::raster
