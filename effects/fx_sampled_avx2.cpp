// RotateBilinear's quick spans with AVX2, eight destination pixels a step (see fx_sampled_rotate.h).
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/fx_sampled_rotate.h"

namespace vorbel::fx::rotate {
namespace {

// One axis of a row's source positions: p(u) = u h + b for u = 2 (x - CX) + 1, as the kernels
// compute it (a product and a sum in double, within E of the rule's position).
struct TLine {
  double h, b;
  int size;
  double At(double u) const { return u * h + b; }
  // Narrows [lo, hi] (values of u) to where the exact line lies in [a, z].
  void Narrow(double a, double z, double& lo, double& hi) const {
    if (h > 0) {
      lo = std::max(lo, (a - b) / h);
      hi = std::min(hi, (z - b) / h);
    } else if (h < 0) {
      lo = std::max(lo, (z - b) / h);
      hi = std::min(hi, (a - b) / h);
    } else if (!(b >= a && b <= z)) {
      hi = lo - 1;
    }
  }
  // Whether the position at u, and every one further in direction dir, lies outside 0 .. size
  // - 1 after rounding: below -1 or above size and moving away. The rule's positions lie within
  // E < 1e-6 of the computed ones, and its in-bounds ones in -0.5 .. size - 0.5.
  bool OutsideOnward(double u, int dir) const {
    const double p = At(u), slope = dir * h;
    return (p < -1 && slope <= 0) || (p > size && slope >= 0);
  }
};

// 64-bit lane masks of pixels 0-3 and 4-7 as 32-bit lanes 0-7.
__attribute__((target("avx2"))) inline __m256i Narrow32(__m256d a, __m256d b) {
  const __m256 s = _mm256_shuffle_ps(_mm256_castpd_ps(a), _mm256_castpd_ps(b), 0x88);  // a0 a1 b0 b1 | a2 a3 b2 b3
  return _mm256_castpd_si256(_mm256_permute4x64_pd(_mm256_castps_pd(s), 0xD8));
}

// Pixels 0-3 and 4-7 of a double vector pair as eight floats or 32-bit integers.
__attribute__((target("avx2"))) inline __m256 Floats(__m256d a, __m256d b) {
  return _mm256_set_m128(_mm256_cvtpd_ps(b), _mm256_cvtpd_ps(a));
}
__attribute__((target("avx2"))) inline __m256i Ints(__m256d a, __m256d b) {
  return _mm256_set_m128i(_mm256_cvtpd_epi32(b), _mm256_cvtpd_epi32(a));
}

// Lanes whose fractions on both axes lie further than E from a half.
__attribute__((target("avx2"))) inline __m256d Sure(__m256d fx, __m256d fy, __m256d half) {
  const __m256d signBit = _mm256_set1_pd(-0.0);
  return _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(signBit, fx), half, _CMP_LT_OQ),
                       _mm256_cmp_pd(_mm256_andnot_pd(signBit, fy), half, _CMP_LT_OQ));
}

// Eight bytes at each of pixels a, b (offsets o[a], o[b] from src) as the halves of a vector.
__attribute__((target("avx2"))) inline __m128i LoadTwo(const uint8_t* src, const int* o, int a, int b) {
  const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + o[a]));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(src + o[b])));
}

// The eight bytes at every lane's offset, which hold the pixels ix and ix + 1 of a source row.
struct TRowBytes {
  __m256i lo, hi;  // lanes 0, 1, 4, 5 and 2, 3, 6, 7, so that Split's unpacks give lanes 0-7
};
__attribute__((target("avx2"))) inline TRowBytes LoadRow(const uint8_t* src, const int* o) {
  return {_mm256_set_m128i(LoadTwo(src, o, 4, 5), LoadTwo(src, o, 0, 1)),
          _mm256_set_m128i(LoadTwo(src, o, 6, 7), LoadTwo(src, o, 2, 3))};
}

// Channel c of the pixels ix and ix + 1 of every lane as floats.
template <int c>
__attribute__((target("avx2"))) inline void Split(const TRowBytes& row, __m256& first, __m256& second) {
  // Per 128-bit half (two lanes' eight bytes): bytes c and 8 + c, then 3 + c and 11 + c.
  const __m256i pick = _mm256_setr_epi8(c, -1, -1, -1, 8 + c, -1, -1, -1, 3 + c, -1, -1, -1, 11 + c, -1, -1, -1, c, -1,
                                        -1, -1, 8 + c, -1, -1, -1, 3 + c, -1, -1, -1, 11 + c, -1, -1, -1);
  const __m256i a = _mm256_shuffle_epi8(row.lo, pick), b = _mm256_shuffle_epi8(row.hi, pick);
  first = _mm256_cvtepi32_ps(_mm256_unpacklo_epi64(a, b));
  second = _mm256_cvtepi32_ps(_mm256_unpackhi_epi64(a, b));
}

// Channel c blended as the SSE2 kernel does it: top, bottom, then the value, each a multiply and
// a separate add. Returns the value rounded to a whole number; ok keeps the lanes whose value
// lies further than Ev from a half.
template <int c>
__attribute__((target("avx2"))) inline __m256i BlendChannel(const TRowBytes& row0, const TRowBytes& row1, __m256 fx,
                                                            __m256 fy, __m256 limit, __m256& ok) {
  __m256 c00, c10, c01, c11;
  Split<c>(row0, c00, c10);
  Split<c>(row1, c01, c11);
  const __m256 top = _mm256_add_ps(_mm256_mul_ps(fx, _mm256_sub_ps(c10, c00)), c00);
  const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(fx, _mm256_sub_ps(c11, c01)), c01);
  const __m256 val = _mm256_add_ps(top, _mm256_mul_ps(fy, _mm256_sub_ps(bottom, top)));
  const __m256i n = _mm256_cvtps_epi32(val);
  const __m256 off = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(val, _mm256_cvtepi32_ps(n)));
  ok = _mm256_and_ps(ok, _mm256_cmp_ps(off, limit, _CMP_LT_OQ));
  return n;
}

// One group of eight pixels from x on, between the two passes of RotateSpanAvx2.
struct alignas(32) TGroup {
  int o0[8], o1[8];  // byte offsets of the pixel ix on rows iy and iy1; 0 where not taken
  float fx[8], fy[8];
  int x, take, rule;  // lanes computed here, lanes left to the rule
};

}  // namespace

__attribute__((target("avx2"))) void RotateSpanAvx2(const TRotation& r, const TQuickRotation& q, uint8_t* d, int y,
                                                    int x0, int x1) {
  const int SW = r.SW, SH = r.SH;
  // The same position terms as the SSE2 kernel, but each pixel's position is computed from u
  // directly (u advances exactly, by whole numbers), so it carries no drift along the span.
  const double v = static_cast<double>(2 * (y - r.CY) + 1);
  const TLine lx{r.C / 2, (-v * r.S - 1) / 2 + static_cast<double>(r.CX - r.OX), SW};
  const TLine ly{r.S / 2, (v * r.C - 1) / 2 + static_cast<double>(r.CY - r.OY), SH};
  const auto uOf = [&](int x) { return static_cast<double>(2 * (x - r.CX) + 1); };
  const auto outside = [&](int x, int dir) { return lx.OutsideOnward(uOf(x), dir) || ly.OutsideOnward(uOf(x), dir); };

  // The pixels xa .. xb - 1 whose positions can lie inside Src: found by solving the lines
  // against Src widened by one pixel, then proven at each end by OutsideOnward (else the span's
  // own end is kept). The pixels beyond are left as they are, as the rule leaves them.
  int xa = x0, xb = x1;
  double lo = uOf(x0), hi = uOf(x1 - 1);
  lx.Narrow(-1.5, SW + 0.5, lo, hi);
  ly.Narrow(-1.5, SH + 0.5, lo, hi);
  if (!(lo <= hi)) {
    if (outside(x0, 1)) return;
  } else {
    const auto xOf = [&](double u) { return (u - 1) / 2 + static_cast<double>(r.CX); };
    const auto clamp = [&](double x) { return static_cast<int>(std::clamp(x, double(x0), double(x1))); };
    xa = clamp(std::floor(xOf(lo)) - 1);
    xb = clamp(std::ceil(xOf(hi)) + 2);
    if (xa > x0 && !outside(xa - 1, -1)) xa = x0;
    if (xb < x1 && !outside(xb, 1)) xb = x1;
  }

  const uint8_t* const src = r.Src->ScanLine(0);
  const int step = r.Src->RowStep();
  const __m256d hx = _mm256_set1_pd(lx.h), bx = _mm256_set1_pd(lx.b);
  const __m256d hy = _mm256_set1_pd(ly.h), by = _mm256_set1_pd(ly.b);
  const __m256d half = _mm256_set1_pd(0.5 - q.E);
  const __m256 limit = _mm256_set1_ps(0.5f - q.Ev);
  const __m256i swLast = _mm256_set1_epi32(SW - 1), shLast = _mm256_set1_epi32(SH - 1);
  const __m256i vstep = _mm256_set1_epi32(step), three = _mm256_set1_epi32(3);
  // Eight bytes are read at a lane's offset in each of its two rows: lanes whose second row's
  // read would pass the picture's last byte take the rule.
  const __m256i lastRead = _mm256_set1_epi32(step * SH - 8);
  const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Per 128-bit half of the packed bytes (blue 0-3, green 0-3, red 0-3): four pixels' 12 bytes.
  const __m256i pack = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1, 5, 9, 2, 6,
                                        10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128), zero = _mm256_setzero_si256();

  // Two passes over chunks of a span: the first finds every group's lanes, offsets and fractions
  // (vector work that depends on nothing loaded), the second loads and blends the groups that
  // have work. The loads' addresses are then ready long before they are needed, so the loads
  // of many groups overlap.
  constexpr int kChunk = 32;
  alignas(32) TGroup groups[kChunk];
  alignas(32) uint8_t out[32];
  const __m256d sixteen = _mm256_set1_pd(16);
  for (int c = xa; c < xb; c += 8 * kChunk) {
    const int ce = std::min(xb, c + 8 * kChunk);
    const double uc = uOf(c);
    __m256d u0 = _mm256_add_pd(_mm256_set1_pd(uc), _mm256_setr_pd(0, 2, 4, 6));
    __m256d u1 = _mm256_add_pd(_mm256_set1_pd(uc), _mm256_setr_pd(8, 10, 12, 14));
    int count = 0;
    for (int x = c; x < ce; x += 8, u0 = _mm256_add_pd(u0, sixteen), u1 = _mm256_add_pd(u1, sixteen)) {
      const __m256d sx0 = _mm256_add_pd(_mm256_mul_pd(u0, hx), bx), sx1 = _mm256_add_pd(_mm256_mul_pd(u1, hx), bx);
      const __m256d sy0 = _mm256_add_pd(_mm256_mul_pd(u0, hy), by), sy1 = _mm256_add_pd(_mm256_mul_pd(u1, hy), by);
      constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
      const __m256d rx0 = _mm256_round_pd(sx0, kNearest), rx1 = _mm256_round_pd(sx1, kNearest);
      const __m256d ry0 = _mm256_round_pd(sy0, kNearest), ry1 = _mm256_round_pd(sy1, kNearest);
      const __m256d fx0 = _mm256_sub_pd(sx0, rx0), fx1 = _mm256_sub_pd(sx1, rx1);
      const __m256d fy0 = _mm256_sub_pd(sy0, ry0), fy1 = _mm256_sub_pd(sy1, ry1);
      // Proven lanes: both fractions further than E from a half, so the rule rounds the
      // position to the same whole numbers.
      const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(ce - x), iota);
      const __m256i proven = _mm256_and_si256(lanes, Narrow32(Sure(fx0, fy0, half), Sure(fx1, fy1, half)));
      // Far positions convert to INT_MIN and fall outside.
      const __m256i ix = Ints(rx0, rx1), iy = Ints(ry0, ry1);
      const __m256i inX = _mm256_cmpeq_epi32(_mm256_min_epu32(ix, swLast), ix);
      const __m256i inY = _mm256_cmpeq_epi32(_mm256_min_epu32(iy, shLast), iy);
      const __m256i inside = _mm256_and_si256(proven, _mm256_and_si256(inX, inY));
      // Byte offsets of the two rows; iy1 stays on the last row.
      const __m256i off0 = _mm256_add_epi32(_mm256_mullo_epi32(iy, vstep), _mm256_mullo_epi32(ix, three));
      const __m256i off1 = _mm256_add_epi32(off0, _mm256_and_si256(_mm256_cmpgt_epi32(shLast, iy), vstep));
      const __m256i end = _mm256_and_si256(inside, _mm256_cmpgt_epi32(off1, lastRead));
      const __m256i take = _mm256_andnot_si256(end, inside);
      // Lanes left to the rule: unproven positions and reads past the picture's end.
      const __m256i rule = _mm256_or_si256(_mm256_andnot_si256(proven, lanes), end);
      if (_mm256_testz_si256(_mm256_or_si256(take, rule), _mm256_or_si256(take, rule))) continue;  // all outside
      TGroup& g = groups[count++];
      g.x = x;
      g.take = _mm256_movemask_ps(_mm256_castsi256_ps(take));
      g.rule = _mm256_movemask_ps(_mm256_castsi256_ps(rule));
      // Lanes not taken read at offset 0.
      _mm256_store_si256(reinterpret_cast<__m256i*>(g.o0), _mm256_and_si256(off0, take));
      _mm256_store_si256(reinterpret_cast<__m256i*>(g.o1), _mm256_and_si256(off1, take));
      // On the last column ix1 is ix: the rule's top and bottom are then the first pixel's,
      // which fx = 0 gives exactly whatever the second pixel's bytes.
      _mm256_store_ps(g.fx, _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(ix, swLast)), Floats(fx0, fx1)));
      _mm256_store_ps(g.fy, Floats(fy0, fy1));
    }
    for (int k = 0; k < count; ++k) {
      const TGroup& g = groups[k];
      const TRowBytes row0 = LoadRow(src, g.o0), row1 = LoadRow(src, g.o1);
      const __m256 fx = _mm256_load_ps(g.fx), fy = _mm256_load_ps(g.fy);
      __m256 ok = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_and_si256(_mm256_set1_epi32(g.take), bit), zero));
      const __m256i b = BlendChannel<0>(row0, row1, fx, fy, limit, ok);
      const __m256i gr = BlendChannel<1>(row0, row1, fx, fy, limit, ok);
      const __m256i rd = BlendChannel<2>(row0, row1, fx, fy, limit, ok);
      // Saturating packs hold the channels in 0 .. 255, as ClampByte does.
      const __m256i px = _mm256_packus_epi16(_mm256_packus_epi32(b, gr), _mm256_packus_epi32(rd, zero));
      const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, pack), join);
      const int okBits = _mm256_movemask_ps(ok);
      uint8_t* const p = d + 3 * (g.x - x0);
      if (okBits == 0xFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(bytes, 1));
        continue;
      }
      // A mixed group: proven lanes one by one, the rule for the others that may lie inside,
      // nothing for lanes outside.
      _mm256_store_si256(reinterpret_cast<__m256i*>(out), bytes);
      const int rest = g.rule | (g.take & ~okBits);
      for (int l = 0; l < 8; ++l) {
        if (okBits >> l & 1) std::memcpy(p + 3 * l, out + 3 * l, 3);
        else if (rest >> l & 1) RotatePixelChecked(r, q, g.x + l, y, p + 3 * l);
      }
    }
  }
}

}  // namespace vorbel::fx::rotate
