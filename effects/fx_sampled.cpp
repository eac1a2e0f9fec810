// Sampled distortions of TzelPaintFX: FishEye, Twist and RotateBilinear compute a source
// position for every destination pixel and blend the source pixels around it.
//
// FishEye and Twist store every named value as a float while each expression is evaluated in
// long double; the code spells that out with long double operands and float stores.
// RotateBilinear is defined in long double. Its hot loop works in double and proves per pixel
// that the long double rule gives the same bytes (the error of every value is bounded, and a
// pixel whose rounding could go either way within that bound is computed by the plain rule).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/fx_rows.h"
#include "effects/fx_sampled_rotate.h"
#include "effects/fx_sampled.h"
#include "effects/zelPaintFX.h"
#include "platform/parallel.h"

namespace vorbel {

using fx::Ensure24;
using fx::IsEmpty;

namespace {

using FX = TzelPaintFX;

// ---- The wrapped bilinear sample of FishEye and Twist ----

// One axis of a sample: the two source indices and their weights.
struct TAxis {
  int i0, i1;
  float w0, w1;
};

// Trunc, the weights of the two neighbours, and the wrap into 0 .. n - 1 (n >= 1, s finite).
// For s < 0 the weights follow g = Trunc(s) - s, which puts a whole-number position fully on
// the next index (column Trunc(s) + 1).
inline TAxis WrapAxis(float s, int n) {
  TAxis a;
  if (std::fabs(s) < 1073741824.0f) {
    int t = static_cast<int>(s);
    if (s >= 0) {
      const float f = s - static_cast<float>(t);
      a.w0 = 1.0f - f;
      a.w1 = f;
    } else {
      const float g = static_cast<float>(t) - s;
      a.w0 = g;
      a.w1 = 1.0f - g;
    }
    if (t < 0) t = (n - 1) - ((-t) % n);
    else if (t > n - 1) t %= n;
    a.i0 = t;
  } else {
    // A float this large is a whole number; its index reduces exactly through fmod.
    const int m = static_cast<int>(std::fmod(std::fabs(static_cast<double>(s)), static_cast<double>(n)));
    if (s >= 0) {
      a.i0 = m;
      a.w0 = 1.0f;
      a.w1 = 0.0f;
    } else {
      a.i0 = (n - 1) - m;
      a.w0 = 0.0f;
      a.w1 = 1.0f;
    }
  }
  a.i1 = a.i0 + 1 == n ? 0 : a.i0 + 1;
  return a;
}

// sum := sum + channel * w, evaluated in long double and stored as a float.
inline float Accumulate(float sum, uint8_t channel, float w) {
  return static_cast<float>(static_cast<long double>(channel) * w + sum);
}

}  // namespace

void fx::SampleWrapped(const TBitmap& Src, float sx, float sy, uint8_t* d) {
  const TAxis ax = WrapAxis(sx, Src.Width()), ay = WrapAxis(sy, Src.Height());
  const uint8_t* r0 = Src.ScanLine(ay.i0);
  const uint8_t* r1 = Src.ScanLine(ay.i1);
  // Column ix with rows iy, iy + 1, then column ix + 1 with rows iy, iy + 1.
  const uint8_t* p[4] = {r0 + 3 * ax.i0, r1 + 3 * ax.i0, r0 + 3 * ax.i1, r1 + 3 * ax.i1};
  const float w[4] = {ax.w0 * ay.w0, ax.w0 * ay.w1, ax.w1 * ay.w0, ax.w1 * ay.w1};
  float sb = 0, sg = 0, sr = 0;
  for (int k = 0; k < 4; ++k) {
    sb = Accumulate(sb, p[k][0], w[k]);
    sg = Accumulate(sg, p[k][1], w[k]);
    sr = Accumulate(sr, p[k][2], w[k]);
  }
  d[0] = FX::ClampByte(static_cast<int>(Round(sb)));
  d[1] = FX::ClampByte(static_cast<int>(Round(sg)));
  d[2] = FX::ClampByte(static_cast<int>(Round(sr)));
}

namespace {

// f(x, y) for every pixel of a w x h region, ring by ring about (ox, oy). The pixels that
// FishEye and Twist sample for a thin ring of the destination lie on a thin ring of the source
// (the swirl keeps the radius, the lens maps radii in order), small enough for the cache, where
// a rectangular tile's samples spread over a wide ring. Each pixel belongs to the one ring its
// squared distance (exact in double: whole and half-whole offsets) falls in; rings run in
// parallel.
template <class F>
void ForEachByRings(int w, int h, double ox, double oy, F f) {
  if (w <= 0 || h <= 0) return;
  constexpr int kRing = 8;
  auto d2 = [&](int x, int y) {
    const double dx = x - ox, dy = y - oy;
    return dx * dx + dy * dy;
  };
  const double far = std::max({d2(0, 0), d2(w - 1, 0), d2(0, h - 1), d2(w - 1, h - 1)});
  const int rings = static_cast<int>(std::sqrt(far) / kRing) + 1;
  // The x of row y with d2 < bound: a .. b - 1 (d2 is convex along a row).
  auto span = [&](int y, double bound, int& a, int& b) {
    const double dy = y - oy, rest = bound - dy * dy;
    a = b = 0;
    if (!(rest > 0)) return;
    const double half = std::sqrt(rest);
    a = static_cast<int>(std::clamp(std::floor(ox - half), 0.0, static_cast<double>(w)));
    b = static_cast<int>(std::clamp(std::ceil(ox + half) + 1, 0.0, static_cast<double>(w)));
    while (a < b && d2(a, y) >= bound) ++a;
    while (a > 0 && d2(a - 1, y) < bound) --a;
    while (b > a && d2(b - 1, y) >= bound) --b;
    while (b < w && d2(b, y) < bound) ++b;
  };
  ParallelRows(0, rings, [&](int kb, int ke) {
    for (int k = kb; k < ke; ++k) {
      const double inner = static_cast<double>(k) * kRing, outer = static_cast<double>(k + 1) * kRing;
      const double lo = inner * inner, hi = k + 1 == rings ? far + 1 : outer * outer;
      const int y0 = std::max(0, static_cast<int>(std::floor(oy - outer)) - 1);
      const int y1 = std::min(h - 1, static_cast<int>(std::ceil(oy + outer)) + 1);
      for (int y = y0; y <= y1; ++y) {
        int A, B, a, b;
        span(y, hi, A, B);
        if (A >= B) continue;
        span(y, lo, a, b);
        if (a >= b) a = b = B;
        for (int x = A; x < std::min(B, a); ++x) f(x, y);
        for (int x = std::max(A, b); x < B; ++x) f(x, y);
      }
    }
  });
}

// Whether the vector spans can take a picture: byte offsets within 31 bits, coordinates exact in
// float, and room for the four pixels they read. The spans run in row order, which keeps their
// prefetched source rows nearer each other than the rings do.
bool FitsSpans(const TBitmap& Src) {
  return fx::QuickPaths() && Src.Width() >= 3 && Src.Height() >= 2 && Src.Width() < (1 << 22) &&
         Src.Height() < (1 << 22) && static_cast<int64_t>(Src.RowStep()) * Src.Height() < (int64_t{1} << 31) - 64;
}

inline float Radius(float dx, float dy) {
  return static_cast<float>(std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy));
}

// ---- Quick source positions of FishEye and Twist ----
// The rules store floats computed in long double. The quick path computes each stored value in
// double together with a bound on how far it may lie from the rule's long double value, and
// takes the float only when every value within that bound rounds to the same float; otherwise
// the pixel goes through the rule itself. Rounding is monotone, so two ends that give the same
// float prove every value between them does. Bounds are several times what the operations can
// be off (each double operation by half a unit in its last place, glibc's atan, sin and cos by
// less than one; the long double ones far less), so that the ends' own rounding cannot matter.

// float(V) for every V within e of v, when that is one finite float.
inline bool SureFloat(double v, double e, float& out) {
  const float f = static_cast<float>(v);
  if (!std::isfinite(f) || static_cast<float>(v - e) != f || static_cast<float>(v + e) != f) return false;
  out = f;
  return true;
}

constexpr double kUlp = 0x1p-52;  // one unit in the last place of a double in 1 .. 2

// The radius: dx and dy hold at most 14 significant bits, so dx^2 + dy^2 is exact in double as in
// long double, and the square root rounded to double and then to float is the square root
// rounded to float (53 >= 2 * 24 + 2), as it is from long double.
inline float QuickRadius(float dx, float dy) {
  return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

}  // namespace

// ---- RotateBilinear ----

namespace fx::rotate {

bool RotatePixelExact(const TRotation& r, int x, int y, uint8_t* d) {
  const extended u = 2 * (static_cast<int64_t>(x) - r.CX) + 1;
  const extended v = 2 * (static_cast<int64_t>(y) - r.CY) + 1;
  const extended sx = (u * r.C - v * r.S - 1) / 2 + r.CX - r.OX;
  const extended sy = (u * r.S + v * r.C - 1) / 2 + r.CY - r.OY;
  // Positions far outside (and NaN from an infinite angle) cannot lie inside.
  if (!(std::fabs(sx) < 0x1p40L && std::fabs(sy) < 0x1p40L)) return false;
  const int64_t ix = Round(sx), iy = Round(sy);
  if (ix < 0 || iy < 0 || ix >= r.SW || iy >= r.SH) return false;
  const extended fx = sx - ix, fy = sy - iy;
  const int ix1 = FX::ClampInt(static_cast<int>(ix) + 1, 0, r.SW - 1);
  const int iy1 = FX::ClampInt(static_cast<int>(iy) + 1, 0, r.SH - 1);
  const uint8_t* row0 = r.Src->ScanLine(static_cast<int>(iy));
  const uint8_t* row1 = r.Src->ScanLine(iy1);
  const uint8_t* p00 = row0 + 3 * ix;
  const uint8_t* p10 = row0 + 3 * ix1;
  const uint8_t* p01 = row1 + 3 * ix;
  const uint8_t* p11 = row1 + 3 * ix1;
  for (int c = 2; c >= 0; --c) {  // red, green, blue
    const extended top = fx * (p10[c] - p00[c]) + p00[c];
    const extended bottom = fx * (p11[c] - p01[c]) + p01[c];
    d[c] = FX::ClampByte(static_cast<int>(Round(top + fy * (bottom - top))));
  }
  return true;
}

bool RotatePixelChecked(const TRotation& r, const TQuickRotation& q, int x, int y, uint8_t* d) {
  const double u = static_cast<double>(2 * (static_cast<int64_t>(x) - r.CX) + 1);
  const double v = static_cast<double>(2 * (static_cast<int64_t>(y) - r.CY) + 1);
  const double sx = u * (r.C / 2) + ((-v * r.S - 1) / 2 + static_cast<double>(r.CX - r.OX));
  const double sy = u * (r.S / 2) + ((v * r.C - 1) / 2 + static_cast<double>(r.CY - r.OY));
  const double rx = std::rint(sx), ry = std::rint(sy), fx = sx - rx, fy = sy - ry;
  if (!(std::fabs(fx) < 0.5 - q.E && std::fabs(fy) < 0.5 - q.E)) return RotatePixelExact(r, x, y, d);
  if (!(rx >= 0 && ry >= 0 && rx < r.SW && ry < r.SH)) return false;
  const int ix = static_cast<int>(rx), iy = static_cast<int>(ry);
  const int ix1 = std::min(ix + 1, r.SW - 1), iy1 = std::min(iy + 1, r.SH - 1);
  const uint8_t* row0 = r.Src->ScanLine(iy);
  const uint8_t* row1 = r.Src->ScanLine(iy1);
  int n[3];
  for (int c = 0; c < 3; ++c) {
    const double c00 = row0[3 * ix + c], c10 = row0[3 * ix1 + c], c01 = row1[3 * ix + c], c11 = row1[3 * ix1 + c];
    const double top = fx * (c10 - c00) + c00, bottom = fx * (c11 - c01) + c01;
    const double val = top + fy * (bottom - top), whole = std::rint(val);
    if (!(std::fabs(val - whole) < 0.5 - q.Evd)) return RotatePixelExact(r, x, y, d);
    n[c] = static_cast<int>(whole);
  }
  for (int c = 0; c < 3; ++c) d[c] = FX::ClampByte(n[c]);
  return true;
}

TQuickRotation QuickRotation(const TRotation& r, int DW, int DH) {
  const auto mag = [](int64_t a, int64_t b) { return static_cast<double>(std::max(std::abs(a), std::abs(b))); };
  const double umax = mag(2 * (0 - r.CX) + 1, 2 * (DW - 1 - r.CX) + 1);
  const double vmax = mag(2 * (0 - r.CY) + 1, 2 * (DH - 1 - r.CY) + 1);
  const double K = umax + vmax + std::fabs(double(r.CX)) + std::fabs(double(r.CY)) + std::fabs(double(r.OX)) +
                   std::fabs(double(r.OY)) + 4;
  TQuickRotation q;
  q.E = K * 0x1p-49 + kSpan * K * 0x1p-52;
  q.Ev = static_cast<float>(1024 * q.E + 0x1p-11);
  q.Evd = 1024 * q.E + 0x1p-32;
  q.usable = std::isfinite(r.S) && std::isfinite(r.C) && q.E < 1e-6;
  q.padded = r.Src->RowStep() > 3 * r.SW;
  return q;
}

}  // namespace fx::rotate

using namespace fx::rotate;

namespace {

// FishEye's source position for the offset (dx, dy) from the centre (mx, my), rim radius f, by
// the rule.
void FishEyeSourcePlain(float dx, float dy, float f, float mx, float my, float& sx, float& sy) {
  const float r = Radius(dx, dy);
  sx = mx;
  sy = my;
  // At r = f the lens formula divides by zero; such a pixel takes the centre, like r = 0.
  if (r != 0 && r != f && f != 0) {
    const long double lr = r, lf = f;
    const float rn = static_cast<float>((1 / (1 - lr / lf) - 1) * (lf / 2));
    const float tx = static_cast<float>(dx * static_cast<long double>(rn) / lr + mx);
    const float ty = static_cast<float>(dy * static_cast<long double>(rn) / lr + my);
    if (std::isfinite(tx) && std::isfinite(ty)) {
      sx = tx;
      sy = ty;
    }
  }
}

// The same in double where that provably gives the rule's floats; false when it cannot tell.
bool FishEyeSourceQuick(float dx, float dy, float f, float mx, float my, float& sx, float& sy) {
  const float r = QuickRadius(dx, dy);
  if (r == 0 || r == f || f == 0) {
    sx = mx;
    sy = my;
    return true;
  }
  // t = r / f off by u(t) = 2^-53 t; 1 - t by that plus its own rounding; the reciprocal's
  // error relative to it adds one rounding; and so on, each bound taken twice over.
  const double t = static_cast<double>(r) / f;
  const double u = 1 - t;
  const double eu = (std::fabs(t) + std::fabs(u)) * kUlp;
  if (!(std::fabs(u) > 1024 * eu)) return false;
  const double w = 1 / u;
  const double ew = std::fabs(w) * (eu / std::fabs(u) + kUlp) * 2;
  const double v = w - 1;
  const double half = static_cast<double>(f) / 2;
  const double ern = (ew + (std::fabs(v) + 1) * kUlp) * std::fabs(half) * 2;
  float rn;
  if (!SureFloat(v * half, ern, rn)) return false;
  // dx rn is exact in double (14 and 24 bits); the quotient and the sum round once each.
  const double qx = static_cast<double>(dx) * rn / r, qy = static_cast<double>(dy) * rn / r;
  return SureFloat(qx + mx, (std::fabs(qx) + std::fabs(mx)) * 4 * kUlp, sx) &&
         SureFloat(qy + my, (std::fabs(qy) + std::fabs(my)) * 4 * kUlp, sy);
}

}  // namespace

void fx::FishEyeSource(float dx, float dy, float f, float mx, float my, bool quick, float& sx, float& sy) {
  if (!quick || !FishEyeSourceQuick(dx, dy, f, mx, my, sx, sy)) FishEyeSourcePlain(dx, dy, f, mx, my, sx, sy);
}

void TzelPaintFX::FishEye(TBitmap& Src, TBitmap& Dst, extended Amount) {
  FishEye(Src, Dst, Amount, TPart{0, 0, Dst.Width(), Dst.Height()});
}

void TzelPaintFX::FishEye(TBitmap& Src, TBitmap& Dst, extended Amount, const TPart& Part) {
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src)) return;
  const float mx = static_cast<float>(Src.Width() / 2.0L), my = static_cast<float>(Src.Height() / 2.0L);
  const float f = static_cast<float>(Part.FullW * Amount);
  const bool quick = fx::QuickPaths();
  if (FitsSpans(Src) && f != 0) {
    const fx::TSampledSpan span{&Src, false, mx, my, f, 0};
    ParallelRows(0, Dst.Height(), [&](int b, int e) {
      for (int py = b; py < e; ++py) fx::SampledSpan(span, Part.Y + py, Part.X, Part.X + Dst.Width(), Dst.ScanLine(py));
    });
    return;
  }
  ForEachByRings(Dst.Width(), Dst.Height(), static_cast<double>(mx) - Part.X, static_cast<double>(my) - Part.Y,
                 [&](int px, int py) {
                   const int x = Part.X + px, y = Part.Y + py;
                   const float dx = static_cast<float>(x - static_cast<long double>(mx));
                   const float dy = static_cast<float>(y - static_cast<long double>(my));
                   float sx, sy;
                   fx::FishEyeSource(dx, dy, f, mx, my, quick, sx, sy);
                   fx::SampleWrapped(Src, sx, sy, Dst.ScanLine(py) + 3 * px);
                 });
}

float TzelPaintFX::PolarAngle(float DX, float DY) {
  if (DX == 0) return DY > 0 ? static_cast<float>(Pi / 2) : static_cast<float>(-Pi / 2);
  extended a = std::atan(static_cast<long double>(DY) / DX);
  if (DX < 0) a += Pi;
  return static_cast<float>(a);
}

namespace {

constexpr float kQuarter = 1.5707964f;

// Twist's source position for the offset (dx, dy) from the centre (cx, cy), by the rule.
void TwistSourcePlain(float dx, float dy, int Amount, float cx, float cy, float& sx, float& sy) {
  const float r = Radius(dx, dy);
  sx = cx;
  sy = cy;
  // Amount 0 would turn by an infinite angle: the position is undefined, the centre is taken.
  if (r != 0 && Amount != 0) {
    const float a = static_cast<float>(TzelPaintFX::PolarAngle(dx, dy) - static_cast<long double>(r) / Amount +
                                       static_cast<long double>(kQuarter));
    const float tx = static_cast<float>(std::cos(static_cast<long double>(a)) * r + cx);
    const float ty = static_cast<float>(std::sin(static_cast<long double>(a)) * r + cy);
    if (std::isfinite(tx) && std::isfinite(ty)) {
      sx = tx;
      sy = ty;
    }
  }
}

// The same in double where that provably gives the rule's floats; false when it cannot tell.
bool TwistSourceQuick(float dx, float dy, int Amount, float cx, float cy, float& sx, float& sy) {
  const float r = QuickRadius(dx, dy);
  if (r == 0 || Amount == 0) {
    sx = cx;
    sy = cy;
    return true;
  }
  float p;
  if (dx == 0) {
    p = dy > 0 ? static_cast<float>(Pi / 2) : static_cast<float>(-Pi / 2);
  } else {
    // atan of a quotient off by 2^-53 of itself moves by less than 2^-54; the angle lies
    // within 3 pi / 2 < 8.
    double a = std::atan(static_cast<double>(dy) / dx);
    if (dx < 0) a += 3.14159265358979323846;
    if (!SureFloat(a, 8 * 8 * kUlp, p)) return false;
  }
  const double turn = static_cast<double>(r) / Amount;
  float a;
  if (!SureFloat(static_cast<double>(p) - turn + kQuarter, (std::fabs(p) + std::fabs(turn) + 2) * 8 * kUlp, a))
    return false;
  // sin and cos of a float, each within 2^-52 (plus the long double reduction's error, below
  // |a| 2^-62), times r, plus the centre.
  const double c = std::cos(static_cast<double>(a)), s = std::sin(static_cast<double>(a));
  const double e = (r * (1 + std::fabs(a) * 0x1p-10) + std::fabs(cx) + std::fabs(cy) + 1) * 8 * kUlp;
  return SureFloat(c * r + cx, e, sx) && SureFloat(s * r + cy, e, sy);
}

}  // namespace

void fx::TwistSource(float dx, float dy, int Amount, float cx, float cy, bool quick, float& sx, float& sy) {
  if (!quick || !TwistSourceQuick(dx, dy, Amount, cx, cy, sx, sy)) TwistSourcePlain(dx, dy, Amount, cx, cy, sx, sy);
}

void TzelPaintFX::Twist(TBitmap& Src, TBitmap& Dst, int Amount) {
  Twist(Src, Dst, Amount, TPart{0, 0, Dst.Width(), Dst.Height()});
}

void TzelPaintFX::Twist(TBitmap& Src, TBitmap& Dst, int Amount, const TPart& Part) {
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src)) return;
  const int W = Src.Width(), H = Src.Height();
  const float cx = static_cast<float>((W - 1) / 2.0L), cy = static_cast<float>((H - 1) / 2.0L);
  const bool quick = fx::QuickPaths();
  // Only the pixels the whole destination has over Src's size are written, of them those of
  // the part.
  const int x1 = std::min({W, Part.FullW, Part.X + Dst.Width()}) - Part.X;
  const int y1 = std::min({H, Part.FullH, Part.Y + Dst.Height()}) - Part.Y;
  if (FitsSpans(Src) && Amount != 0) {
    if (x1 <= 0 || y1 <= 0) return;
    const fx::TSampledSpan span{&Src, true, cx, cy, 0, Amount};
    ParallelRows(0, y1, [&](int b, int e) {
      for (int py = b; py < e; ++py) fx::SampledSpan(span, Part.Y + py, Part.X, Part.X + x1, Dst.ScanLine(py));
    });
    return;
  }
  ForEachByRings(x1, y1, static_cast<double>(cx) - Part.X, static_cast<double>(cy) - Part.Y, [&](int px, int py) {
    const int x = Part.X + px, y = Part.Y + py;
    const float dx = static_cast<float>(x - static_cast<long double>(cx));
    const float dy = static_cast<float>(y - static_cast<long double>(cy));
    float sx, sy;
    fx::TwistSource(dx, dy, Amount, cx, cy, quick, sx, sy);
    fx::SampleWrapped(Src, sx, sy, Dst.ScanLine(py) + 3 * px);
  });
}

void TzelPaintFX::RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, extended Angle) {
  RotateBilinear(Src, Dst, CX, CY, Angle, TPart{0, 0, Dst.Width(), Dst.Height()});
}

void TzelPaintFX::RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, extended Angle, const TPart& Part) {
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src) || IsEmpty(Dst)) return;
  const int SW = Src.Width(), SH = Src.Height(), DW = Part.FullW, DH = Part.FullH;
  const extended t = -Angle * Pi / 180;
  const TRotation rot{
      &Src,          SW,           SH, static_cast<double>(std::sin(t)), static_cast<double>(std::cos(t)), CX, CY,
      (DW - SW) / 2, (DH - SH) / 2};
  const TQuickRotation q = QuickRotation(rot, DW, DH);
  const int PW = Dst.Width(), PH = Dst.Height();
  // Src and Dst are different bitmaps (the caller's rule): destination rows run in parallel.
  // The quick span kernel is vector code, so the plain path takes every pixel by the rule.
  using TSpan = void (*)(const TRotation&, const TQuickRotation&, uint8_t*, int, int, int);
  const TSpan quickSpan = !SimdAllowed() ? nullptr : fx::HasAvx2() && FitsAvx2(Src) ? RotateSpanAvx2 : RotateSpanSse2;
  if (!q.usable || !quickSpan) {
    ParallelRows(0, PH, [&](int b, int e) {
      for (int py = b; py < e; ++py)
        for (int px = 0; px < PW; ++px) RotatePixelExact(rot, Part.X + px, Part.Y + py, Dst.ScanLine(py) + 3 * px);
    });
    return;
  }
  // Destination tiles, so that the source pixels one tile reads stay in the cache: the source
  // lines a tile row fetches serve the tile's next rows too (a rotation moves each row's trace
  // by one pixel across), so tall tiles fetch each line about once. 128 x 64 measured best for
  // a 30 degree turn of the photograph, also on all cores; lower pictures get lower tiles, so
  // that every thread has two bands of them.
  constexpr int kTileW = 128;
  static_assert(kTileW <= kSpan);
  const int tileH = std::clamp(PH / (2 * ThreadCount()), 8, 64);
  ParallelRows(0, (PH + tileH - 1) / tileH, [&](int b, int e) {
    for (int ty = b * tileH; ty < std::min(PH, e * tileH); ty += tileH)
      for (int tx = 0; tx < PW; tx += kTileW)
        for (int py = ty; py < std::min(PH, ty + tileH); ++py)
          quickSpan(rot, q, Dst.ScanLine(py) + 3 * tx, Part.Y + py, Part.X + tx, Part.X + std::min(PW, tx + kTileW));
  });
}

}  // namespace vorbel
