// Blend's AVX2 kernel (declared in fx_colour.h): the SSE2 kernel's fixed-point rule on 32 bytes
// at a time. Unpacking and packing both work within 128-bit halves, so bytes keep their order.
#include <immintrin.h>

#include "effects/fx_colour.h"

namespace vorbel::fx {

namespace {

// Blends two byte rows with 15-bit fixed-point weights. Each full block is computed arithmetically
// first, then bytes too close to a rounding edge are replaced from the caller's 65536-entry table;
// the remainder goes to the SSE2 kernel. BlendBytesAvx2 turns the run-time exact flag into the
// template argument.
template <bool Exact>
__attribute__((target("avx2"))) void BlendBytes(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, int weight,
                                                const uint8_t* table) {
  // b's weight sits above a's, matching the a, b pairs interleaved below. Both must fit a signed
  // 16-bit lane, so weight has to stay within 1 to 32767.
  const __m256i w = _mm256_set1_epi32((weight << 16) | ((1 << 15) - weight));
  const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi32(1 << 14), frac = _mm256_set1_epi32(0x7FFF);
  // Rounding the weight errs by at most half a unit; times a byte difference of up to 255 that is
  // 127.5 units, which 130 covers.
  const __m256i edgeLo = _mm256_set1_epi16((1 << 14) - 130), edgeHi = _mm256_set1_epi16((1 << 14) + 130);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i aLo = _mm256_unpacklo_epi8(va, zero), aHi = _mm256_unpackhi_epi8(va, zero);
    const __m256i bLo = _mm256_unpacklo_epi8(vb, zero), bHi = _mm256_unpackhi_epi8(vb, zero);
    const __m256i v[4] = {
        _mm256_madd_epi16(_mm256_unpacklo_epi16(aLo, bLo), w), _mm256_madd_epi16(_mm256_unpackhi_epi16(aLo, bLo), w),
        _mm256_madd_epi16(_mm256_unpacklo_epi16(aHi, bHi), w), _mm256_madd_epi16(_mm256_unpackhi_epi16(aHi, bHi), w)};
    __m256i q[4], f[2];
    for (int k = 0; k < 4; ++k) q[k] = _mm256_srli_epi32(_mm256_add_epi32(v[k], half), 15);
    // Fractions are at most 32767, so the signed pack cannot saturate them.
    for (int k = 0; k < 2; ++k)
      f[k] = _mm256_packs_epi32(_mm256_and_si256(v[2 * k], frac), _mm256_and_si256(v[2 * k + 1], frac));
    const __m256i nearLo = _mm256_and_si256(_mm256_cmpgt_epi16(f[0], edgeLo), _mm256_cmpgt_epi16(edgeHi, f[0]));
    const __m256i nearHi = _mm256_and_si256(_mm256_cmpgt_epi16(f[1], edgeLo), _mm256_cmpgt_epi16(edgeHi, f[1]));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
    const uint32_t near = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(nearLo, nearHi)));
    if (!near) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), bytes);
      continue;
    }
    alignas(32) uint8_t t[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(t), bytes);
    // With a = 10, b = 11 and weight 16384 the sum is 344064 and its fraction 16384, right on the
    // edge, so the table picks the byte.
    for (uint32_t m = near; m; m &= m - 1) {
      const int j = __builtin_ctz(m);
      t[j] = table[a[i + j] << 8 | b[i + j]];
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_load_si256(reinterpret_cast<const __m256i*>(t)));
  }
  // Takes the last 0 to 31 bytes, or the whole row when n is below 32.
  BlendBytesSse2(a + i, b + i, d + i, n - i, weight, Exact, table);
}

}  // namespace

void BlendBytesAvx2(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, int weight, bool exact,
                    const uint8_t* table) {
  if (exact) BlendBytes<true>(a, b, d, n, weight, table);
  else BlendBytes<false>(a, b, d, n, weight, table);
}

}  // namespace vorbel::fx
