// Blend's SSE2 kernel (declared in fx_colour.h).
#include <emmintrin.h>

#include "effects/fx_colour.h"

namespace vorbel::fx {

namespace {

// The fixed-point values of 8 bytes (a, b zero-extended to 16 bits): keep' a + weight b.
inline void Mix8(__m128i a, __m128i b, __m128i w, __m128i& lo, __m128i& hi) {
  lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w);
  hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w);
}

}  // namespace

// With weight = Round(amount 2^15) and keep' = 2^15 - weight, the fixed-point value V / 2^15
// differs from keep a + amount b by (weight / 2^15 - amount)(b - a) (plus the rule's own long
// double roundings, far smaller): at most 255 / 2^16 < 1/256, i.e. 128 units of V. Where V's
// fraction lies further than 129 units from a half, rounding V / 2^15 half up gives the rule's
// byte; the other bytes take the table. When amount is weight / 2^15 exactly, so is every
// value of the rule (products of at most 23 bits, their sum, in long double): V is the value,
// and a fraction of exactly a half rounds to the even byte.
template <bool Exact>
void BlendBytes(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, int weight, const uint8_t* table) {
  const __m128i w = _mm_set1_epi32((weight << 16) | ((1 << 15) - weight));
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(1 << 14), frac = _mm_set1_epi32(0x7FFF);
  const __m128i edgeLo = _mm_set1_epi16((1 << 14) - 130), edgeHi = _mm_set1_epi16((1 << 14) + 130);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    __m128i v[4];
    Mix8(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), w, v[0], v[1]);
    Mix8(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), w, v[2], v[3]);
    __m128i q[4], f[2];
    for (int k = 0; k < 4; ++k) q[k] = _mm_srli_epi32(_mm_add_epi32(v[k], half), 15);
    for (int k = 0; k < 2; ++k)
      f[k] = _mm_packs_epi32(_mm_and_si128(v[2 * k], frac), _mm_and_si128(v[2 * k + 1], frac));
    // Near a half: edgeLo < fraction < edgeHi, i.e. within 129 units.
    const __m128i nearLo = _mm_and_si128(_mm_cmpgt_epi16(f[0], edgeLo), _mm_cmplt_epi16(f[0], edgeHi));
    const __m128i nearHi = _mm_and_si128(_mm_cmpgt_epi16(f[1], edgeLo), _mm_cmplt_epi16(f[1], edgeHi));
    __m128i q16[2] = {_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3])};
    if constexpr (Exact) {
      const __m128i halfway = _mm_set1_epi16(1 << 14), one = _mm_set1_epi16(1);
      for (int k = 0; k < 2; ++k)
        q16[k] = _mm_sub_epi16(q16[k], _mm_and_si128(_mm_cmpeq_epi16(f[k], halfway), _mm_and_si128(q16[k], one)));
    }
    const __m128i bytes = _mm_packus_epi16(q16[0], q16[1]);
    const int near = Exact ? 0 : _mm_movemask_epi8(_mm_packs_epi16(nearLo, nearHi));
    if (!near) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), bytes);
      continue;
    }
    // d may be a: the table is read before the store.
    alignas(16) uint8_t t[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), bytes);
    for (int m = near; m; m &= m - 1) {
      const int j = __builtin_ctz(m);
      t[j] = table[a[i + j] << 8 | b[i + j]];
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_load_si128(reinterpret_cast<const __m128i*>(t)));
  }
  for (; i < n; ++i) d[i] = table[a[i] << 8 | b[i]];
}

void BlendBytesSse2(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, int weight, bool exact,
                    const uint8_t* table) {
  if (exact) BlendBytes<true>(a, b, d, n, weight, table);
  else BlendBytes<false>(a, b, d, n, weight, table);
}

}  // namespace vorbel::fx
