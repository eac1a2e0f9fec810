// Sampled distortions of TzelPaintFX: FishEye, Twist and RotateBilinear compute a source
// position for every destination pixel and blend the source pixels around it.
//
// FishEye and Twist store every named value as a float while each expression is evaluated in
// long double; the code spells that out with long double operands and float stores.
// RotateBilinear is defined in long double. Its hot loop works in double and proves per pixel
// that the long double rule gives the same bytes (the error of every value is bounded, and a
// pixel whose rounding could go either way within that bound is computed by the plain rule).
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/fx_rows.h"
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
    if (t < 0)
      t = (n - 1) - ((-t) % n);
    else if (t > n - 1)
      t %= n;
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

// Writes the sample of Src at (sx, sy) to the pixel d. Src is not empty; sx, sy are finite.
void SampleWrapped(const TBitmap& Src, float sx, float sy, uint8_t* d) {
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

// f(x, y) for every pixel of a w x h region, tile by tile: neighbouring destination pixels read
// neighbouring source pixels, and a tile's sources stay in the cache (and its pages in the TLB).
// Every pixel is computed on its own, so bands of tile rows run in parallel.
template <class F>
void ForEachTiled(int w, int h, F f) {
  constexpr int kTileW = 64, kTileH = 32;
  ParallelRows(0, (h + kTileH - 1) / kTileH, [&](int b, int e) {
  for (int ty = b * kTileH; ty < std::min(h, e * kTileH); ty += kTileH)
    for (int tx = 0; tx < w; tx += kTileW)
      for (int y = ty; y < std::min(h, ty + kTileH); ++y)
        for (int x = tx; x < std::min(w, tx + kTileW); ++x) f(x, y);
  });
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

// ---- RotateBilinear ----

struct TRotation {
  const TBitmap* Src;
  int SW, SH;
  double S, C;
  int64_t CX, CY, OX, OY;
};

// The rule for one destination pixel in long double; false (d untouched) when the source
// position lies outside Src.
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

// A pixel's blue, green and red bytes (and the byte after them, which is never used) as four
// float lanes. The caller makes sure four bytes can be read.
inline __m128 LoadPixel4(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
  return _mm_cvtepi32_ps(b);
}

// Constants of the quick rotation path. It computes the source position in double and the
// blend in float, and takes a pixel's bytes only where both provably round as the long double
// rule does:
// - the position is within E of the rule's: a handful of operations on magnitudes up to K,
//   each off by at most K * 2^-53 (the long double ones by K * 2^-64), and one addition per
//   pixel of a span;
// - each channel is bilinear in (fx, fy) with slopes of at most 510, so the position moves it
//   by at most 1020 E; the float blend adds less than 2^-13 (fx and fy rounded to float, five
//   operations on values below 512), allowed for four times over.
// Any other pixel is computed by the rule itself.
// Longest span of a row the quick path computes in one go.
constexpr int kSpan = 256;

struct TQuickRotation {
  bool usable;
  double E;
  float Ev;
  bool padded;  // four bytes can be read at every pixel (rows longer than their pixels)
};

TQuickRotation QuickRotation(const TRotation& r, int DW, int DH) {
  const auto mag = [](int64_t a, int64_t b) { return static_cast<double>(std::max(std::abs(a), std::abs(b))); };
  const double umax = mag(2 * (0 - r.CX) + 1, 2 * (DW - 1 - r.CX) + 1);
  const double vmax = mag(2 * (0 - r.CY) + 1, 2 * (DH - 1 - r.CY) + 1);
  const double K = umax + vmax + std::fabs(double(r.CX)) + std::fabs(double(r.CY)) + std::fabs(double(r.OX)) +
                   std::fabs(double(r.OY)) + 4;
  TQuickRotation q;
  q.E = K * 0x1p-49 + kSpan * K * 0x1p-52;
  q.Ev = static_cast<float>(1024 * q.E + 0x1p-11);
  // The quick spans are vector code: the plain path takes every pixel exactly.
  q.usable = std::isfinite(r.S) && std::isfinite(r.C) && q.E < 1e-6 && SimdAllowed();
  q.padded = r.Src->RowStep() > 3 * r.SW;
  return q;
}

// Destination pixels x0 .. x1 - 1 of row y (at most kSpan of them).
void RotateSpan(const TRotation& r, const TQuickRotation& q, TBitmap& Dst, int y, int x0, int x1) {
  const uint8_t* const src = r.Src->ScanLine(0);
  const ptrdiff_t step = r.Src->RowStep();
  const int SW = r.SW, SH = r.SH;
  const __m128d half = _mm_set1_pd(0.5 - q.E);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128 limit = _mm_set1_ps(0.5f - q.Ev);
  const __m128 signBitF = _mm_set1_ps(-0.0f);
  // sx = u C / 2 + ((-v S - 1) / 2 + CX - OX), sy = u S / 2 + ((v C - 1) / 2 + CY - OY).
  const __m128d slope = _mm_set_pd(r.S / 2, r.C / 2);
  const double v = static_cast<double>(2 * (y - r.CY) + 1);
  const __m128d base = _mm_set_pd((v * r.C - 1) / 2 + static_cast<double>(r.CY - r.OY),
                                  (-v * r.S - 1) / 2 + static_cast<double>(r.CX - r.OX));
  // The position advances by (C, S) per pixel; the sums drift from the products by at most one
  // rounding of a value below K per pixel of the span, which QuickRotation allows for.
  const __m128d advance = _mm_set_pd(r.S, r.C);
  __m128d pos = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(static_cast<double>(2 * (x0 - r.CX) + 1)), slope), base);
  uint8_t* d = Dst.ScanLine(y) + 3 * x0;
  for (int x = x0; x < x1; ++x, d += 3, pos = _mm_add_pd(pos, advance)) {
    // Far or undefined positions convert to INT_MIN and fail the fraction test.
    const __m128i ixy = _mm_cvtpd_epi32(pos);
    const __m128d frac = _mm_sub_pd(pos, _mm_cvtepi32_pd(ixy));
    if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(signBit, frac), half)) != 3) {
      RotatePixelExact(r, x, y, d);
      continue;
    }
    const int ix = _mm_cvtsi128_si32(ixy), iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(ixy, 1));
    if (static_cast<unsigned>(ix) >= static_cast<unsigned>(SW) || static_cast<unsigned>(iy) >= static_cast<unsigned>(SH))
      continue;
    const int ix1 = ix + 1 < SW ? ix + 1 : SW - 1, iy1 = iy + 1 < SH ? iy + 1 : SH - 1;
    if (!q.padded && ix1 == SW - 1 && iy1 == SH - 1) {
      RotatePixelExact(r, x, y, d);
      continue;
    }
    const uint8_t* row0 = src + iy * step;
    const uint8_t* row1 = src + iy1 * step;
    const __m128 c00 = LoadPixel4(row0 + 3 * ix), c10 = LoadPixel4(row0 + 3 * ix1);
    const __m128 c01 = LoadPixel4(row1 + 3 * ix), c11 = LoadPixel4(row1 + 3 * ix1);
    const __m128 f = _mm_cvtpd_ps(frac);
    const __m128 fx = _mm_shuffle_ps(f, f, 0x00), fy = _mm_shuffle_ps(f, f, 0x55);
    const __m128 top = _mm_add_ps(_mm_mul_ps(fx, _mm_sub_ps(c10, c00)), c00);
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(fx, _mm_sub_ps(c11, c01)), c01);
    const __m128 val = _mm_add_ps(top, _mm_mul_ps(fy, _mm_sub_ps(bottom, top)));
    const __m128i n = _mm_cvtps_epi32(val);
    const __m128 off = _mm_andnot_ps(signBitF, _mm_sub_ps(val, _mm_cvtepi32_ps(n)));
    if ((_mm_movemask_ps(_mm_cmplt_ps(off, limit)) & 7) != 7) {
      RotatePixelExact(r, x, y, d);
      continue;
    }
    // Saturating packs hold the channels in 0..255, as ClampByte does.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(n, n), _mm_setzero_si128());
    const int bytes = _mm_cvtsi128_si32(packed);
    std::memcpy(d, &bytes, 3);
  }
}

}  // namespace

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
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src)) return;
  const float mx = static_cast<float>(Src.Width() / 2.0L), my = static_cast<float>(Src.Height() / 2.0L);
  const float f = static_cast<float>(Dst.Width() * Amount);
  const bool quick = fx::QuickPaths();
  ForEachTiled(Dst.Width(), Dst.Height(), [&](int x, int y) {
    const float dx = static_cast<float>(x - static_cast<long double>(mx));
    const float dy = static_cast<float>(y - static_cast<long double>(my));
    float sx, sy;
    fx::FishEyeSource(dx, dy, f, mx, my, quick, sx, sy);
    SampleWrapped(Src, sx, sy, Dst.ScanLine(y) + 3 * x);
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
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src)) return;
  const int W = Src.Width(), H = Src.Height();
  const float cx = static_cast<float>((W - 1) / 2.0L), cy = static_cast<float>((H - 1) / 2.0L);
  const bool quick = fx::QuickPaths();
  // Only the pixels Dst has are written.
  ForEachTiled(std::min(W, Dst.Width()), std::min(H, Dst.Height()), [&](int x, int y) {
    const float dx = static_cast<float>(x - static_cast<long double>(cx));
    const float dy = static_cast<float>(y - static_cast<long double>(cy));
    float sx, sy;
    fx::TwistSource(dx, dy, Amount, cx, cy, quick, sx, sy);
    SampleWrapped(Src, sx, sy, Dst.ScanLine(y) + 3 * x);
  });
}

void TzelPaintFX::RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, extended Angle) {
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src) || IsEmpty(Dst)) return;
  const int SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  const extended t = -Angle * Pi / 180;
  const TRotation rot{&Src, SW, SH, static_cast<double>(std::sin(t)), static_cast<double>(std::cos(t)),
                      CX, CY, (DW - SW) / 2, (DH - SH) / 2};
  const TQuickRotation q = QuickRotation(rot, DW, DH);
  // Src and Dst are different bitmaps (the caller's rule): destination rows run in parallel.
  if (!q.usable) {
    ParallelRows(0, DH, [&](int b, int e) {
      for (int y = b; y < e; ++y)
        for (int x = 0; x < DW; ++x) RotatePixelExact(rot, x, y, Dst.ScanLine(y) + 3 * x);
    });
    return;
  }
  // Destination tiles, so that the source pixels one tile reads stay in the cache.
  constexpr int kTileW = kSpan, kTileH = 8;
  ParallelRows(0, (DH + kTileH - 1) / kTileH, [&](int b, int e) {
    for (int ty = b * kTileH; ty < std::min(DH, e * kTileH); ty += kTileH)
      for (int tx = 0; tx < DW; tx += kTileW)
        for (int y = ty; y < std::min(DH, ty + kTileH); ++y) RotateSpan(rot, q, Dst, y, tx, std::min(DW, tx + kTileW));
  });
}

}  // namespace vorbel
