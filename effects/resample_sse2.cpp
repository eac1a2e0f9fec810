// The filtered resampler's SSE2 passes (see resample.cpp for the order of their sums).
#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "effects/resample_passes.h"

namespace vorbel::resample {
namespace {

// Clamped and rounded (ties to even, the default rounding mode) channel values of four lanes.
inline __m128i ClampRound4(__m128 v) {
  // Clamping comes before the conversion because a float outside the int range would convert to a
  // negative integer and end up as the wrong byte. Ties go to the even value as in ClampRound: 2.5
  // gives 2, 3.5 gives 4.
  return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Source row y as four floats per pixel (blue, green, red, 0).
void RowToFloats(const TBitmap& Src, int y, float* out) {
  const uint8_t* s = Src.ScanLine(y);
  // The fourth float pads a pixel to one full register, so pixel k starts at float 4 * k and a
  // single load fetches its three channels.
  for (int x = 0; x < Src.Width(); ++x, s += 3, out += 4) {
    out[0] = s[0];
    out[1] = s[1];
    out[2] = s[2];
    out[3] = 0.0f;
  }
}

// Writes exactly three bytes, since a fourth would fall on the next pixel or past the row's last
// one. ClampRound4 leaves 0 .. 255 in each lane, so the low byte is the whole value.
inline void Store3(uint8_t* d, __m128i v) {
  d[0] = static_cast<uint8_t>(_mm_cvtsi128_si32(v));
  d[1] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
  d[2] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
}

}  // namespace

// Source rows yb .. ye - 1.
void HorizontalPassSse2(const TBitmap& Src, TBitmap& Work, const TContributorLists& L, int yb, int ye) {
  const int sw = Src.Width(), dw = Work.Width();
  constexpr int R = 4;  // source rows per round; they share every list
  // Local to the call, so bands running in parallel share no buffer.
  std::vector<float> rows(static_cast<size_t>(sw) * R * 4);
  float* base = rows.data();
  for (int y0 = yb; y0 < ye; y0 += R) {
    const int n = std::min(R, ye - y0);
    // Each source row is converted once per round; neighbouring lists overlap and read the same
    // pixels repeatedly.
    for (int r = 0; r < n; ++r) RowToFloats(Src, y0 + r, base + static_cast<size_t>(r) * sw * 4);
    const float* px[R];
    uint8_t* out[R];
    // A short last round points its spare slots at its first row, keeping the loads and ScanLine
    // calls inside yb .. ye - 1. With yb = 0 and ye = 6 the second round has n = 2, and slots 2
    // and 3 repeat row 4.
    for (int r = 0; r < R; ++r) {
      px[r] = base + static_cast<size_t>(r < n ? r : 0) * sw * 4;
      out[r] = Work.ScanLine(y0 + (r < n ? r : 0));
    }
    for (int i = 0; i < dw; ++i) {
      const TContributor* c = L.List(static_cast<size_t>(i));
      const size_t cnt = L.Count(static_cast<size_t>(i));
      __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
      for (size_t t = 0; t < cnt; ++t) {
        const __m128 w = _mm_set1_ps(c[t].w);
        const size_t k = static_cast<size_t>(c[t].k) * 4;
        // Multiply and add stay separate: a fused operation would round once instead of twice and
        // could differ from the plain pass.
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(px[0] + k), w));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(px[1] + k), w));
        s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(px[2] + k), w));
        s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(px[3] + k), w));
      }
      const __m128 sums[R] = {s0, s1, s2, s3};
      // Stops at n, so the sums of spare slots are dropped. An empty list stores 0 in all three
      // channels.
      for (int r = 0; r < n; ++r) Store3(out[r] + static_cast<size_t>(i) * 3, ClampRound4(sums[r]));
    }
  }
}

namespace {

// Eight bytes widened to two vectors of four floats.
inline void Widen8(const uint8_t* p, __m128& lo, __m128& hi) {
  // Loads exactly eight bytes; interleaving with zeros widens them unsigned, first to 16 and then
  // to 32 bits.
  __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  v = _mm_unpacklo_epi8(v, _mm_setzero_si128());
  lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
  hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, _mm_setzero_si128()));
}

}  // namespace

// Destination rows ib .. ie - 1.
void VerticalPassSse2(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie) {
  ForEachVerticalRow(Work, Dst, L, ib, ie,
                     [](uint8_t* d, const uint8_t* const* rows, const TContributor* c, size_t cnt, size_t n) {
                       size_t x = 0;
                       // Blocks count bytes, not pixels, and may split a pixel, as every byte of a
                       // row uses the same weights. For 7 pixels n is 21: one block covers bytes 0
                       // .. 15.
                       for (; x + 16 <= n; x += 16) {
                         __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
                         for (size_t t = 0; t < cnt; ++t) {
                           const __m128 w = _mm_set1_ps(c[t].w);
                           __m128 v0, v1, v2, v3;
                           Widen8(rows[t] + x, v0, v1);
                           Widen8(rows[t] + x + 8, v2, v3);
                           a0 = _mm_add_ps(a0, _mm_mul_ps(v0, w));
                           a1 = _mm_add_ps(a1, _mm_mul_ps(v1, w));
                           a2 = _mm_add_ps(a2, _mm_mul_ps(v2, w));
                           a3 = _mm_add_ps(a3, _mm_mul_ps(v3, w));
                         }
                         // The packs keep lane order, and their saturation changes nothing because
                         // the values already lie in 0 .. 255.
                         const __m128i lo = _mm_packs_epi32(ClampRound4(a0), ClampRound4(a1));
                         const __m128i hi = _mm_packs_epi32(ClampRound4(a2), ClampRound4(a3));
                         _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
                       }
                       // Finishes the bytes after the last full block, or the whole row when n is
                       // below 16.
                       VerticalBytes(d, rows, c, cnt, x, n);
                     });
}

}  // namespace vorbel::resample
