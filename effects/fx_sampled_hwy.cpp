// Vector spans of FishEye and Twist (Highway, compiled for each processor family and chosen once
// at the first call): the source positions of the quick double path in vector lanes, then the
// wrapped bilinear sample in double lanes. Every lane is checked as the scalar quick path checks
// it; a lane that cannot be proven takes the scalar functions, which fall back to the rule.
//
// The sample is exact in double lanes: a weight is a product of two floats (exact in double,
// then rounded to float once), a channel times a weight is exact in double, and adding a float
// rounds once to double; a double rounded to float then gives the float that long double gives,
// since one operation rounded to 53 or 64 bits and then to 24 is rounded as if directly
// (53 >= 2 * 24 + 2).
// The families compiled: x86 with AVX-512, with AVX2 and FMA, with SSE4, and the baseline of
// the processor built for. The choice is made here once, from the
// processor's features, so that the program needs Highway's headers only: its library measures
// its timer when loaded, which would lengthen every start.
#ifndef HWY_TARGETS
#define HWY_TARGETS (HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_STATIC_TARGET)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/fx_sampled_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/fx_sampled.h"

HWY_BEFORE_NAMESPACE();
namespace vorbel::fx::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

namespace {

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;
using DI = hn::Rebind<int32_t, D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

constexpr double kUlp = 0x1p-52;
// Highway's atan, sin and cos are documented within 3 units in the last place; the bound taken
// for them is 2^-40 (absolute, for arguments below 1024), thousands of times that.
constexpr double kVectorMath = 0x1p-40;
constexpr int kChunk = 64;

// x rounded to float (and back to double).
HWY_INLINE V ToFloat(V x) { return hn::PromoteTo(D(), hn::DemoteTo(DF(), x)); }

// SureFloat in lanes: the float of x when every value within e of it rounds to that finite float.
HWY_INLINE M SureFloat(V x, V e, V& out) {
  const D d;
  out = ToFloat(x);
  const M same = hn::And(hn::Eq(ToFloat(hn::Sub(x, e)), out), hn::Eq(ToFloat(hn::Add(x, e)), out));
  return hn::And(same, hn::Lt(hn::Abs(out), hn::Set(d, 3.4e38)));
}

// Stores the positions and which lanes were proven (1) or not (0).
HWY_INLINE void StorePositions(M ok, V sx, V sy, float* px, float* py, double* proven) {
  const D d;
  hn::StoreU(hn::DemoteTo(DF(), sx), DF(), px);
  hn::StoreU(hn::DemoteTo(DF(), sy), DF(), py);
  hn::StoreU(hn::IfThenElseZero(ok, hn::Set(d, 1.0)), d, proven);
}

void TwistPositions(const TSampledSpan& s, int y, int x0, int n, float* px, float* py, double* proven) {
  const D d;
  const size_t N = hn::Lanes(d);
  const V cx = hn::Set(d, s.CX), cy = hn::Set(d, s.CY), amount = hn::Set(d, s.Amount), zero = hn::Zero(d);
  const V dy = hn::Set(d, y - static_cast<double>(s.CY)), pi = hn::Set(d, 3.14159265358979323846);
  const V quarter = hn::Set(d, static_cast<double>(1.5707964f)), two = hn::Set(d, 2.0), eight = hn::Set(d, 8 * kUlp);
  const V halfPi = hn::Set(d, static_cast<double>(static_cast<float>(3.14159265358979323846L / 2)));
  for (int i = 0; i < n; i += static_cast<int>(N)) {
    const V dx = hn::Sub(hn::Iota(d, static_cast<double>(x0 + i)), cx);
    const V r = ToFloat(hn::Sqrt(hn::MulAdd(dx, dx, hn::Mul(dy, dy))));
    // The polar angle: +-pi/2 on the vertical axis, atan of the quotient elsewhere.
    const M left = hn::Lt(dx, zero), axis = hn::Eq(dx, zero);
    V a = hn::Add(hn::Atan(d, hn::Div(dy, hn::IfThenElse(axis, hn::Set(d, 1.0), dx))), hn::IfThenElseZero(left, pi));
    V p;
    M ok = SureFloat(a, hn::Set(d, 64 * kUlp + 4 * kVectorMath), p);
    const V vertical = hn::IfThenElse(hn::Gt(dy, zero), halfPi, hn::Neg(halfPi));
    p = hn::IfThenElse(axis, vertical, p);
    ok = hn::Or(ok, axis);
    const V turn = hn::Div(r, amount);
    V af;
    ok = hn::And(ok, SureFloat(hn::Add(hn::Sub(p, turn), quarter),
                               hn::Mul(hn::Add(hn::Add(hn::Abs(p), hn::Abs(turn)), two), eight), af));
    ok = hn::And(ok, hn::Lt(hn::Abs(af), hn::Set(d, 1024.0)));
    const V c = hn::Cos(d, af), sn = hn::Sin(d, af);
    const V e =
        hn::Add(hn::Mul(hn::Add(hn::Add(hn::Mul(r, hn::Add(hn::Set(d, 1.0), hn::Mul(hn::Abs(af), hn::Set(d, 0x1p-10)))),
                                        hn::Add(hn::Abs(cx), hn::Abs(cy))),
                                hn::Set(d, 1.0)),
                        eight),
                hn::Mul(r, hn::Set(d, 4 * kVectorMath)));
    V sx, sy;
    ok = hn::And(ok,
                 hn::And(SureFloat(hn::Add(hn::Mul(c, r), cx), e, sx), SureFloat(hn::Add(hn::Mul(sn, r), cy), e, sy)));
    // The centre pixel samples the centre.
    const M centre = hn::Eq(r, zero);
    sx = hn::IfThenElse(centre, cx, sx);
    sy = hn::IfThenElse(centre, cy, sy);
    StorePositions(hn::Or(ok, centre), sx, sy, px + i, py + i, proven + i);
  }
}

void FishEyePositions(const TSampledSpan& s, int y, int x0, int n, float* px, float* py, double* proven) {
  const D d;
  const size_t N = hn::Lanes(d);
  const V mx = hn::Set(d, s.CX), my = hn::Set(d, s.CY), f = hn::Set(d, s.F), zero = hn::Zero(d), one = hn::Set(d, 1.0);
  const V dy = hn::Set(d, y - static_cast<double>(s.CY)), ulp = hn::Set(d, kUlp), four = hn::Set(d, 4 * kUlp);
  const V half = hn::Set(d, static_cast<double>(s.F) / 2);
  for (int i = 0; i < n; i += static_cast<int>(N)) {
    const V dx = hn::Sub(hn::Iota(d, static_cast<double>(x0 + i)), mx);
    const V r = ToFloat(hn::Sqrt(hn::MulAdd(dx, dx, hn::Mul(dy, dy))));
    // The bounds of the scalar quick path (fx_sampled.cpp), lane by lane.
    const V t = hn::Div(r, f), u = hn::Sub(one, t);
    const V eu = hn::Mul(hn::Add(hn::Abs(t), hn::Abs(u)), ulp);
    M ok = hn::Gt(hn::Abs(u), hn::Mul(hn::Set(d, 1024.0), eu));
    const V w = hn::Div(one, u);
    const V ew = hn::Mul(hn::Mul(hn::Abs(w), hn::Add(hn::Div(eu, hn::Abs(u)), ulp)), hn::Set(d, 2.0));
    const V v = hn::Sub(w, one);
    const V ern = hn::Mul(hn::Mul(hn::Add(ew, hn::Mul(hn::Add(hn::Abs(v), one), ulp)), hn::Abs(half)), hn::Set(d, 2.0));
    V rn;
    ok = hn::And(ok, SureFloat(hn::Mul(v, half), ern, rn));
    const V qx = hn::Div(hn::Mul(dx, rn), r), qy = hn::Div(hn::Mul(dy, rn), r);
    V sx, sy;
    ok = hn::And(ok, SureFloat(hn::Add(qx, mx), hn::Mul(hn::Add(hn::Abs(qx), hn::Abs(mx)), four), sx));
    ok = hn::And(ok, SureFloat(hn::Add(qy, my), hn::Mul(hn::Add(hn::Abs(qy), hn::Abs(my)), four), sy));
    // r = 0 and r = f take the centre.
    const M centre = hn::Or(hn::Eq(r, zero), hn::Eq(r, f));
    sx = hn::IfThenElse(centre, mx, sx);
    sy = hn::IfThenElse(centre, my, sy);
    StorePositions(hn::Or(ok, centre), sx, sy, px + i, py + i, proven + i);
  }
}

// One axis of the wrapped sample in lanes, as WrapAxis (fx_sampled.cpp) takes it: the indices
// of the two neighbours wrapped into 0 .. n - 1 and their weights. Lanes beyond 2^30 (which
// WrapAxis reduces through fmod) are left to the scalar sample: ok is false there.
HWY_INLINE void WrapLanes(V s, int n, hn::Vec<DI>& i0, hn::Vec<DI>& i1, V& w0, V& w1, M& ok) {
  const D d;
  const DI di;
  const V one = hn::Set(d, 1.0), zero = hn::Zero(d), count = hn::Set(d, n), last = hn::Set(d, n - 1.0);
  ok = hn::And(ok, hn::Lt(hn::Abs(s), hn::Set(d, 1073741824.0)));
  s = hn::IfThenElseZero(ok, s);
  const V t = hn::PromoteTo(d, hn::DemoteTo(di, s));  // Trunc
  const V f = hn::Sub(s, t);                          // exact; negative for s < 0
  const M neg = hn::Lt(s, zero);
  w0 = hn::IfThenElse(neg, hn::Neg(f), ToFloat(hn::Sub(one, f)));
  w1 = hn::IfThenElse(neg, ToFloat(hn::Add(one, f)), f);
  // t mod n for t > n - 1, (n - 1) - (-t mod n) for t < 0; quotients of whole numbers below
  // 2^31 floor exactly in double.
  const V up = hn::Sub(t, hn::Mul(count, hn::Floor(hn::Div(t, count))));
  const V mt = hn::Neg(t);
  const V down = hn::Sub(last, hn::Sub(mt, hn::Mul(count, hn::Floor(hn::Div(mt, count)))));
  const V a = hn::IfThenElse(hn::Gt(t, last), up, hn::IfThenElse(hn::Lt(t, zero), down, t));
  const V b = hn::Add(a, one);
  i0 = hn::DemoteTo(di, a);
  i1 = hn::DemoteTo(di, hn::IfThenElse(hn::Eq(b, count), zero, b));
}

// A run of up to kChunk pixels between its two passes: the source positions, then the four byte
// offsets and weights of every lane, and whether the lane is sampled here (far positions and
// reads past the end of Src's memory go to the scalar sample). Room for the last vector's lanes.
struct TChunk {
  int n = 0;
  alignas(64) float px[kChunk + 16], py[kChunk + 16];
  alignas(64) double proven[kChunk + 16];
  alignas(64) int32_t offsets[4][kChunk + 16], inside[kChunk + 16];
  alignas(64) double weights[4][kChunk + 16];
};

// The positions of pixels x .. x + n - 1 of row y, the offsets and weights of their samples,
// and a prefetch of each lane's two source rows: the samples of far positions wrap to places
// the cache has not seen, and the chunk is gathered only after the next one is prepared.
void Prepare(const TSampledSpan& s, int y, int x, int n, TChunk& c) {
  const D d;
  const DI di;
  const int N = static_cast<int>(hn::Lanes(d));
  c.n = n;
  if (s.Twist) TwistPositions(s, y, x, n, c.px, c.py, c.proven);
  else FishEyePositions(s, y, x, n, c.px, c.py, c.proven);
  for (int k = 0; k < n; ++k) {
    if (c.proven[k] != 0) continue;
    const float dx = static_cast<float>(x + k - static_cast<long double>(s.CX));
    const float dy = static_cast<float>(y - static_cast<long double>(s.CY));
    if (s.Twist) TwistSource(dx, dy, s.Amount, s.CX, s.CY, true, c.px[k], c.py[k]);
    else FishEyeSource(dx, dy, s.F, s.CX, s.CY, true, c.px[k], c.py[k]);
  }
  // The last vector's lanes beyond n sample a defined place.
  for (int k = n; k < n + N; ++k) c.px[k] = c.py[k] = 0;
  const TBitmap& src = *s.Src;
  const int W = src.Width(), H = src.Height(), step = src.RowStep();
  const uint8_t* bytes = src.ScanLine(0);
  const hn::Vec<DI> three = hn::Set(di, 3), rows = hn::Set(di, step);
  const hn::Vec<DI> lastRead = hn::Set(di, step * H - 4), pastRead = hn::Set(di, step * H - 3);
  for (int i = 0; i < n; i += N) {
    const V sx = hn::PromoteTo(d, hn::LoadU(DF(), c.px + i)), sy = hn::PromoteTo(d, hn::LoadU(DF(), c.py + i));
    M ok = hn::And(hn::Eq(sx, sx), hn::Eq(sy, sy));
    hn::Vec<DI> x0, x1, y0, y1;
    V ax0, ax1, ay0, ay1;
    WrapLanes(sx, W, x0, x1, ax0, ax1, ok);
    WrapLanes(sy, H, y0, y1, ay0, ay1, ok);
    // Column x0 with rows y0, y1, then column x1 with rows y0, y1.
    hn::StoreU(ToFloat(hn::Mul(ax0, ay0)), d, c.weights[0] + i);
    hn::StoreU(ToFloat(hn::Mul(ax0, ay1)), d, c.weights[1] + i);
    hn::StoreU(ToFloat(hn::Mul(ax1, ay0)), d, c.weights[2] + i);
    hn::StoreU(ToFloat(hn::Mul(ax1, ay1)), d, c.weights[3] + i);
    const hn::Vec<DI> r0 = hn::Mul(y0, rows), r1 = hn::Mul(y1, rows), c0 = hn::Mul(x0, three), c1 = hn::Mul(x1, three);
    const hn::Vec<DI> o[4] = {hn::Add(r0, c0), hn::Add(r1, c0), hn::Add(r0, c1), hn::Add(r1, c1)};
    hn::Vec<DI> safe = hn::DemoteTo(di, hn::IfThenElseZero(ok, hn::Set(d, -1.0)));
    for (int k = 0; k < 4; ++k) {
      safe = hn::And(safe, hn::VecFromMask(di, hn::Lt(o[k], pastRead)));
      hn::StoreU(hn::Min(o[k], lastRead), di, c.offsets[k] + i);
    }
    hn::StoreU(safe, di, c.inside + i);
    for (int k = 0; k < N; ++k) {
      __builtin_prefetch(bytes + c.offsets[0][i + k]);
      __builtin_prefetch(bytes + c.offsets[1][i + k]);
    }
  }
}

// The samples of a prepared chunk into the pixels from out on.
void Gather(const TSampledSpan& s, const TChunk& c, uint8_t* out) {
  const D d;
  const DI di;
  const int N = static_cast<int>(hn::Lanes(d));
  const uint8_t* bytes = s.Src->ScanLine(0);
  const V zero = hn::Zero(d), top = hn::Set(d, 255.0);
  const hn::Vec<DI> byte = hn::Set(di, 255);
  alignas(64) int32_t packed[16];
  for (int i = 0; i < c.n; i += N) {
    hn::Vec<DI> p[4];
    V w[4];
    // Plain loads into a block: quicker than the gather instructions on some processors.
    alignas(64) int32_t block[4][16];
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < N; ++j) std::memcpy(&block[k][j], bytes + c.offsets[k][i + j], 4);
      p[k] = hn::Load(di, block[k]);
      w[k] = hn::LoadU(d, c.weights[k] + i);
    }
    hn::Vec<DI> result = hn::Zero(di);
    for (int ch = 0; ch < 3; ++ch) {
      V sum = zero;
      for (int k = 0; k < 4; ++k) {
        const hn::Vec<DI> v = hn::And(hn::ShiftRightSame(p[k], 8 * ch), byte);
        sum = ToFloat(hn::Add(hn::Mul(hn::PromoteTo(d, v), w[k]), sum));
      }
      const V rounded = hn::Min(hn::Max(hn::Round(sum), zero), top);
      result = hn::Or(result, hn::ShiftLeftSame(hn::DemoteTo(di, rounded), 8 * ch));
    }
    hn::StoreU(result, di, packed);
    const int lanes = std::min(N, c.n - i);
    for (int k = 0; k < lanes; ++k) {
      uint8_t* q = out + 3 * (i + k);
      if (c.inside[i + k] != 0) {
        q[0] = static_cast<uint8_t>(packed[k]);
        q[1] = static_cast<uint8_t>(packed[k] >> 8);
        q[2] = static_cast<uint8_t>(packed[k] >> 16);
      } else {
        SampleWrapped(*s.Src, c.px[i + k], c.py[i + k], q);
      }
    }
  }
}

}  // namespace

void SampledSpanImpl(const TSampledSpan& s, int y, int x0, int x1, uint8_t* out) {
  // Each chunk is gathered after the next one's prefetches are out.
  TChunk chunks[2];
  int ready = -1, at = 0;
  for (int x = x0; x < x1; x += kChunk) {
    TChunk& c = chunks[(ready + 1) & 1];
    Prepare(s, y, x, std::min(kChunk, x1 - x), c);
    if (ready >= 0) Gather(s, chunks[ready], out + 3 * (at - x0));
    ready = (ready + 1) & 1;
    at = x;
  }
  if (ready >= 0) Gather(s, chunks[ready], out + 3 * (at - x0));
}

}  // namespace vorbel::fx::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vorbel::fx {

namespace {

using TSpanFn = void (*)(const TSampledSpan&, int, int, int, uint8_t*);

TSpanFn ChooseSpan() {
#if HWY_ARCH_X86
  // The features each family's code assumes.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
      __builtin_cpu_supports("bmi2"))
    return &N_AVX3::SampledSpanImpl;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2") &&
      __builtin_cpu_supports("bmi"))
    return &N_AVX2::SampledSpanImpl;
  if (__builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("pclmul") &&
      __builtin_cpu_supports("aes"))
    return &N_SSE4::SampledSpanImpl;
#endif
  return &HWY_STATIC_DISPATCH(SampledSpanImpl);
}

}  // namespace

void SampledSpan(const TSampledSpan& s, int y, int x0, int x1, uint8_t* out) {
  static const TSpanFn chosen = ChooseSpan();
  chosen(s, y, x0, x1, out);
}

}  // namespace vorbel::fx
#endif
