// The shaded shapes completed at one release: spheres filled with graded rows (intersphere,
// multisphere, dropletsphere, wavesphere, risingwavesphere), the rectangle fills interprect
// and intercolumn, and the decorated bar and oval built from nested strokes.
//
// The pixel tools paint into FClip, a full 24-bit copy of the picture taken at the release,
// and assign it back: one copy each way per release, never per move.
#include "surface/tools_shaded.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/numeric.h"
#include "surface/gradient_row.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

using int128 = __int128;

// The ellipse scan keeps an error term that starts at (2·rx²·ry − 1) div 2, drops by
// 2·ry²·i + 2 at the i-th step in x and rises by 2·rx²·(ry − j) − 2 at the j-th step in y. Its
// value after i steps in x and j in y is therefore P(j) − Q(i), whatever the order of the
// steps; with radii below 2^32 both parts fit in 128 bits.
struct TEllipseScan {
  int64_t rx, ry;
  int128 err0, tA0;

  TEllipseScan(int64_t rx_, int64_t ry_) : rx(rx_), ry(ry_) {
    tA0 = 2 * int128(rx) * rx * ry - 1;
    err0 = tA0 / 2;  // truncates toward zero, as the scan's div does
  }
  int128 P(int64_t j) const { return err0 + int128(j) * (tA0 - 1) - int128(rx) * rx * j * (j + 1); }
  int128 Q(int64_t i) const { return 2 * int128(i) + int128(ry) * ry * i * (i + 1); }
  // The first x step count at which the error is negative on row step j.
  int64_t FirstNegative(int64_t j) const {
    const int128 p = P(j);
    int64_t lo = 0, hi = 2 * rx + 3;  // Q(2·rx + 3) exceeds every P(j)
    if (Q(lo) > p) return 0;
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      (Q(mid) > p ? hi : lo) = mid;
    }
    return hi;
  }
  // At each step the scan draws, then steps in x while the error is not negative and steps in
  // y once it is. So the scan enters row step j at the largest FirstNegative of the rows above
  // and leaves it one step in x before FirstNegative(j). FirstNegative never decreases over
  // j = 0 .. ry − 1 when rx > 0 and never increases when rx = 0, so the largest of the rows
  // above is that of row 0 or of row j − 1.
  int64_t HalfWidth(int64_t j) const {
    const int64_t m0 = FirstNegative(0);
    if (j == 0) return std::max<int64_t>(0, m0 - 1);
    return std::max({m0, FirstNegative(j - 1), FirstNegative(j) - 1});
  }
};

// Row steps j (0..ry) of an ellipse centred on row cy whose bottom row cy + ry − j or top row
// cy − ry + j lies in 0..h − 1, visited in increasing order.
template <class F>
void ForVisibleRowSteps(int64_t cy, int64_t ry, int h, F f) {
  int64_t a0 = std::max<int64_t>(0, cy + ry - h + 1), a1 = std::min<int64_t>(ry, cy + ry);
  int64_t b0 = std::max<int64_t>(0, ry - cy), b1 = std::min<int64_t>(ry, ry - cy + h - 1);
  if (a0 > a1) a0 = b0, a1 = b1;
  if (b0 > b1) b0 = a0, b1 = a1;
  if (b0 < a0) std::swap(a0, b0), std::swap(a1, b1);
  if (b0 <= a1 + 1) {  // one run
    for (int64_t j = a0; j <= std::max(a1, b1); ++j) f(j);
    return;
  }
  for (int64_t j = a0; j <= a1; ++j) f(j);
  for (int64_t j = b0; j <= b1; ++j) f(j);
}

void ShadedRow(TBitmap& Bmp, int64_t row, int64_t cx, int64_t x, TColor C1, TColor C2) {
  if (row < 0 || row >= Bmp.Height()) return;
  DrawGradientRow(Bmp, static_cast<int>(row), cx - x, cx + x, C1, C2, true);
}

// ---- spheres ----

enum class TSphere { Inter, Multi, Droplet, Wave, RisingWave };

struct TSphereColors {
  TColor C1, C2;
};

// Pen and brush colours at the press, or with Alt the picture's pixels at the press and
// release points (the nearest edge pixel for points outside the picture).
TSphereColors SphereColors(const TzelDrawImage& S, const TToolEvent& E) {
  if (E.Shift.Alt()) return {S.PixelClamped(S.Stroke.StartPoint.X, S.Stroke.StartPoint.Y), S.PixelClamped(E.X, E.Y)};
  return {S.Stroke.DownPenColor, S.Stroke.DownBrushColor};
}

// Paints into FClip as a full 24-bit copy of the picture, then makes it the picture.
template <class F>
void InWorkingCopy(TzelDrawImage& S, F paint) {
  S.Picture().SetPixelFormat(pf24bit);
  S.FClip.Assign(S.Picture());
  S.FClip.SetPixelFormat(pf24bit);
  paint(S.FClip);
  S.Picture().Assign(S.FClip);
}

struct TBox {
  int64_t x0, y0, x1, y1, w, h, hw, hh;
};

TBox BoxOf(TPoint s, int X, int Y) {
  TBox b;
  b.x0 = std::min<int64_t>(s.X, X), b.x1 = std::max<int64_t>(s.X, X);
  b.y0 = std::min<int64_t>(s.Y, Y), b.y1 = std::max<int64_t>(s.Y, Y);
  b.w = b.x1 - b.x0, b.h = b.y1 - b.y0, b.hw = b.w / 2, b.hh = b.h / 2;
  return b;
}

// n circles along the longer side of the box. A square box (hw = hh), where the count comes
// out 0, gets the one circle that fits.
void CircleRun(TBitmap& Bmp, TSphere kind, const TBox& b, TColor C1, TColor C2) {
  int64_t n = b.hh < b.hw ? b.hw / (b.hh + 1) : b.hh / (b.hw + 1);
  if (n < 1) n = 1;
  const int64_t cw = b.w / n, ch = b.h / n;
  const bool row = ch < cw;
  const int64_t s = row ? cw : ch, D = row ? b.w : b.h;
  const int64_t r = (s / 2) * 4 / 5;
  const int64_t offset = kind == TSphere::Multi ? s / 2 : r;
  auto radius = [&](int64_t k) -> int64_t {
    const extended phase = extended(r + k * s) * Pi / extended(D);
    switch (kind) {
      case TSphere::Multi: return s / 2;
      case TSphere::Droplet: return r;
      case TSphere::RisingWave:
        if (row) return std::llabs(Round(extended(r) * std::sin(phase)));
        [[fallthrough]];
      default: return std::llabs(Round(extended(r) * std::sin(phase - Pi / 2)));
    }
  };
  // Circles whose cells lie wholly off the picture along the run paint nothing: only the
  // cells near the picture are visited (every radius is at most s / 2, every span at most
  // twice its radius plus the smoothed pixel).
  const int64_t start = row ? b.x0 : b.y0, extent = row ? Bmp.Width() : Bmp.Height();
  const int64_t reach = offset + 2 * s + 2;
  const int64_t k0 = std::max<int64_t>(0, (-start - reach) / s - 1);
  const int64_t k1 = std::min<int64_t>(n - 1, (extent - start + reach) / s + 1);
  for (int64_t k = k0; k <= k1; ++k) {
    const int64_t rk = radius(k);
    if (row) ShadeEllipse(Bmp, b.x0 + k * cw + offset, b.y0 + b.hh, rk, rk, C1, C2);
    else ShadeEllipse(Bmp, b.x0 + b.hw, b.y0 + k * ch + offset, rk, rk, C1, C2);
  }
}

template <TSphere Kind>
void SphereRelease(TzelDrawImage& S, const TToolEvent& E) {
  const TPoint s = S.Stroke.StartPoint;
  if constexpr (Kind != TSphere::Inter) {
    // Erases the last preview, the one drawn to LastPoint, even when the release lands
    // elsewhere.
    S.DrawBand(TBandKind::Ellipse, s, S.Stroke.LastPoint);
    S.Canvas().Pen().SetMode(pmCopy);
  }
  if (E.X == s.X || E.Y == s.Y) return;
  const TSphereColors c = SphereColors(S, E);
  const TBox b = BoxOf(s, E.X, E.Y);
  InWorkingCopy(S, [&](TBitmap& bmp) {
    if constexpr (Kind == TSphere::Inter) ShadeEllipse(bmp, b.x0 + b.hw, b.y0 + b.hh, b.hw, b.hh, c.C1, c.C2);
    else CircleRun(bmp, Kind, b, c.C1, c.C2);
  });
}

// ---- intercolumn, interprect ----

TColor ClampedPixel(const TBitmap& b, int64_t x, int64_t y) {
  return b.GetPixel(static_cast<int>(std::clamp<int64_t>(x, 0, b.Width() - 1)),
                    static_cast<int>(std::clamp<int64_t>(y, 0, b.Height() - 1)));
}

// Every row of the box gets the same gradient between the copy's corner pixels at (x0, y0) and
// (x1, y1); a corner outside the picture takes the nearest edge pixel.
void InterColumnRelease(TzelDrawImage& S, const TToolEvent& E) {
  const TBox b = BoxOf(S.Stroke.StartPoint, E.X, E.Y);
  InWorkingCopy(S, [&](TBitmap& bmp) {
    if (bmp.Width() <= 0 || bmp.Height() <= 0) return;
    const TColor C1 = ClampedPixel(bmp, b.x0, b.y0), C2 = ClampedPixel(bmp, b.x1, b.y1);
    const int64_t r0 = std::max<int64_t>(b.y0, 0), r1 = std::min<int64_t>(b.y1, bmp.Height() - 1);
    if (r0 > r1) return;
    DrawGradientRow(bmp, static_cast<int>(r0), b.x0, b.x1, C1, C2, true);
    // The span is the same on every row: the first row's is copied, then each row is
    // smoothed at both ends as the gradient row does.
    const int64_t c0 = std::max<int64_t>(b.x0, 0), c1 = std::min<int64_t>(b.x1, bmp.Width() - 1);
    for (int64_t row = r0 + 1; row <= r1; ++row) {
      if (c0 <= c1)
        std::memcpy(bmp.ScanLine(static_cast<int>(row)) + 3 * c0, bmp.ScanLine(static_cast<int>(r0)) + 3 * c0,
                    static_cast<size_t>(3 * (c1 - c0 + 1)));
      SmoothPixel(bmp, b.x0 - 1, row);
      SmoothPixel(bmp, b.x1 + 1, row);
    }
  });
}

void InterRectRelease(TzelDrawImage& S, const TToolEvent& E) {
  const TBox b = BoxOf(S.Stroke.StartPoint, E.X, E.Y);
  InWorkingCopy(S, [&](TBitmap& bmp) { InterpolateRect(bmp, b.x0, b.y0, b.x1, b.y1); });
}

// ---- decobar, decooval ----

// Nested strokes from near the start colour b at the outside toward the end colour p: the pen
// width is raised to 30, the stroke count is that width div 3, and each accumulator starts at
// b's channel and loses (b − p) / (width / 3) per stroke, so the last stroke lands on p for
// every pen. (Steps taken from a thinner pen's own width would overshoot p and wrap.)
struct TDecoRamp {
  extended acc[3], step[3];  // red, green, blue
  int strokes;

  TDecoRamp(TColor b, TColor p, int w0) {
    const int from[3] = {TzelDrawImage::RedOf(b), TzelDrawImage::GreenOf(b), TzelDrawImage::BlueOf(b)};
    const int to[3] = {TzelDrawImage::RedOf(p), TzelDrawImage::GreenOf(p), TzelDrawImage::BlueOf(p)};
    const extended third = extended(std::max(w0, 30)) / 3;
    for (int i = 0; i < 3; ++i) {
      acc[i] = from[i];
      step[i] = extended(from[i] - to[i]) / third;
    }
    strokes = std::max(w0, 30) / 3;
  }
  // The next stroke's colour: each channel rounded and cut to its low byte.
  TColor Next() {
    int v[3];
    for (int i = 0; i < 3; ++i) {
      acc[i] = acc[i] - step[i];
      v[i] = static_cast<int>(Round(acc[i]) & 0xFF);
    }
    return RGB(v[0], v[1], v[2]);
  }
};

void BandLine(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Line, E.X, E.Y); }
void BandEllipse(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Ellipse, E.X, E.Y); }
void BandRectangle(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Rectangle, E.X, E.Y); }

// Lines from the press to the release point, widths from max(w0, 30) down by 2, in the pen
// mode of the release, over the last preview.
void DecoBarRelease(TzelDrawImage& S, const TToolEvent& E) {
  S.Picture().SetPixelFormat(pf24bit);
  TCanvas& c = S.Canvas();
  const int w0 = c.Pen().Width();
  const TColor pc = c.Pen().Color();
  TDecoRamp ramp(S.Stroke.DownBrushColor, pc, w0);
  int width = std::max(w0, 30);
  const TPoint s = S.Stroke.StartPoint;
  for (int k = 0; k < ramp.strokes; ++k, width -= 2) {
    c.Pen().SetWidth(width);
    c.Pen().SetColor(ramp.Next());
    c.MoveTo(s.X, s.Y);
    c.LineTo(E.X, E.Y);
  }
  c.Pen().SetWidth(w0);
  c.Pen().SetColor(pc);
}

// Unfilled ellipses of the box, widths from max(w0, 30) − 2 down by 2, in copy mode. The pen
// keeps the last ring's colour and the brush stays clear.
void DecoOvalRelease(TzelDrawImage& S, const TToolEvent& E) {
  S.Picture().SetPixelFormat(pf24bit);
  TCanvas& c = S.Canvas();
  const TPoint s = S.Stroke.StartPoint;
  S.DrawBand(TBandKind::Ellipse, s, S.Stroke.LastPoint);
  c.Pen().SetMode(pmCopy);
  const int w0 = c.Pen().Width();
  c.Brush().SetStyle(bsClear);
  TDecoRamp ramp(S.Stroke.DownBrushColor, S.Stroke.DownPenColor, w0);
  int width = std::max(w0, 30);
  for (int k = 0; k < ramp.strokes; ++k) {
    width -= 2;
    c.Pen().SetWidth(width);
    c.Pen().SetColor(ramp.Next());
    c.Ellipse(s.X, s.Y, E.X, E.Y);
  }
  c.Pen().SetWidth(w0);
}

}  // namespace

int64_t ShadeEllipseHalfWidth(int64_t rx, int64_t ry, int64_t j) { return TEllipseScan(rx, ry).HalfWidth(j); }

// Each row is drawn over and over as the scan's span widens; only its last span survives,
// since every earlier span and its smoothed end pixels lie inside it and nothing reads them
// in between (the mirrored row is at least two rows away). So each row is drawn once, with
// its last span, in the scan's order.
void ShadeEllipse(TBitmap& Bmp, int64_t cx, int64_t cy, int64_t rx, int64_t ry, TColor C1, TColor C2) {
  if (rx < 0 || ry < 0 || Bmp.Width() <= 0 || Bmp.Height() <= 0) return;
  const TEllipseScan scan(rx, ry);
  ForVisibleRowSteps(cy, ry, Bmp.Height(), [&](int64_t j) {
    const int64_t y = ry - j, x = scan.HalfWidth(j);
    ShadedRow(Bmp, cy + y, cx, x, C1, C2);
    ShadedRow(Bmp, cy - y, cx, x, C1, C2);
  });
}

void InterpolateRect(TBitmap& Bmp, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x0 < 0 || y0 < 0 || x1 > Bmp.Width() - 1 || y1 > Bmp.Height() - 1 || x0 > x1 || y0 > y1) return;
  Bmp.SetPixelFormat(pf24bit);
  auto at = [&](int64_t x, int64_t y) { return Bmp.ScanLine(static_cast<int>(y)) + 3 * x; };
  uint8_t TL[3], TR[3], BL[3], BR[3];
  std::memcpy(TL, at(x0, y0), 3);
  std::memcpy(TR, at(x1, y0), 3);
  std::memcpy(BL, at(x0, y1), 3);
  std::memcpy(BR, at(x1, y1), 3);
  constexpr int64_t One = int64_t(1) << 20;
  const int64_t gx = x1 != x0 ? One / (x1 - x0) : 0, gy = y1 != y0 ? One / (y1 - y0) : 0;
  for (int64_t j = 0; j <= y1 - y0; ++j) {
    const int64_t P = j * gy, Q = One - j * gy;
    uint8_t* row = at(x0, y0 + j);
    for (int i = 0; i < 3; ++i) {
      const int64_t left = (TL[i] * Q + TR[i] * P) >> 20, right = (BL[i] * Q + BR[i] * P) >> 20;
      int64_t V = left << 20;
      const int64_t step = (right - left) * gx;
      for (int64_t x = 0; x <= x1 - x0; ++x, V += step) row[3 * x + i] = static_cast<uint8_t>(V >> 20);
    }
  }
  Bmp.MarkChanged(
      TRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1) + 1, static_cast<int>(y1) + 1});
}

void RegisterShadedTools(TToolRegistry& reg) {
  reg.Register("intersphere", {.Move = &BandEllipse, .Release = &SphereRelease<TSphere::Inter>});
  reg.Register("multisphere", {.Move = &BandEllipse, .Release = &SphereRelease<TSphere::Multi>});
  reg.Register("dropletsphere", {.Move = &BandEllipse, .Release = &SphereRelease<TSphere::Droplet>});
  reg.Register("wavesphere", {.Move = &BandEllipse, .Release = &SphereRelease<TSphere::Wave>});
  reg.Register("risingwavesphere", {.Move = &BandEllipse, .Release = &SphereRelease<TSphere::RisingWave>});
  reg.Register("interprect", {.Move = &BandRectangle, .Release = &InterRectRelease});
  reg.Register("intercolumn", {.Move = &BandRectangle, .Release = &InterColumnRelease});
  reg.Register("decobar", {.Move = &BandLine, .Release = &DecoBarRelease});
  reg.Register("decooval", {.Move = &BandEllipse, .Release = &DecoOvalRelease});
}

}  // namespace vorbel
