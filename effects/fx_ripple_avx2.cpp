// RippleRandom's AVX2 kernels (see fx_ripple_kernels.h).
#include <immintrin.h>

#include "effects/fx_ripple_kernels.h"

namespace vorbel::fx::ripple {

// The AVX2 functions end in plain code, and the compiler leaves the upper halves of the vector
// registers in use on such a tail call: SSE2 without the VEX prefix is slow until they are
// cleared, so each clears them first.

// Eight 3-byte pixels (exactly their 24 bytes are read) as eight 4-byte lanes, the top byte 0.
__attribute__((target("avx2"))) inline __m256i Widen8(const uint8_t* s) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9,
                                          -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const __m256i v =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)), 1);
  return _mm256_shuffle_epi8(v, spread);
}

__attribute__((target("avx2"))) void WidenRowAvx2(uint8_t* w, const uint8_t* src, int n) {
  int j = 0;
  for (; j + 8 <= n; j += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 4 * j), Widen8(src + 3 * j));
  _mm256_zeroupper();
  WidenRowPlain(w, src, j, n);
}

// Eight pixels at a time; a group with three pixels after it writes 32 bytes, the last 8 of
// which the next group writes again.
__attribute__((target("avx2"))) void NarrowRowAvx2(uint8_t* dst, const uint8_t* w, int n) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                        10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i v = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 4 * j)), pack), join);
    uint8_t* d = dst + 3 * j;
    if (j + 11 <= n) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
    }
  }
  _mm256_zeroupper();
  NarrowRowPlain(dst, w, j, n);
}

// RippleRowSse2 from pixel 0, eight pixels at a time: `state` steps eight draws a group, lane l
// takes the state l draws after it, and the targets are found in the lanes (as 32-bit offsets:
// the ring is below 2 GB); the pixels are then stored one by one.
__attribute__((target("avx2"))) void RippleRowAvx2(const TRippleBand& band, const uint8_t* src, int slot,
                                                   uint32_t state) {
  // In registers: the byte stores could alias the band.
  uint8_t* const ring = band.ring;
  const int n = band.n;
  const bool holdFirst = band.holdFirst;
  const TRandomLeap next8 = band.next8;
  uint8_t* w = ring + static_cast<size_t>(slot) * band.slotBytes;
  const __m256i vMul = _mm256_load_si256(reinterpret_cast<const __m256i*>(band.laneMul));
  const __m256i vAdd = _mm256_load_si256(reinterpret_cast<const __m256i*>(band.laneAdd));
  const __m256i vb = _mm256_set1_epi32(band.b), vSlot = _mm256_set1_epi32(slot);
  const __m256i vSlots = _mm256_set1_epi32(band.slots), vLast = _mm256_set1_epi32(band.slots - 1);
  const __m256i vSlotBytes = _mm256_set1_epi32(static_cast<int>(band.slotBytes)), step = _mm256_set1_epi32(32);
  __m256i column = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
  int j = 0;
  for (; j + 8 <= n; j += 8, state = next8.From(state)) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 4 * j), Widen8(src + 3 * j));
    const __m256i lanes = _mm256_add_epi32(_mm256_mullo_epi32(vMul, _mm256_set1_epi32(static_cast<int>(state))), vAdd);
    // Random(b): the high halves of the 64-bit products, even and odd lanes apart.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(lanes, vb), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(lanes, 32), vb);
    __m256i t = _mm256_add_epi32(_mm256_blend_epi32(even, odd, 0xAA), vSlot);
    t = _mm256_sub_epi32(t, _mm256_and_si256(_mm256_cmpgt_epi32(t, vLast), vSlots));
    if (j == 0 && holdFirst) t = _mm256_blend_epi32(t, vSlot, 1);
    const __m256i to = _mm256_add_epi32(_mm256_mullo_epi32(t, vSlotBytes), column);
    column = _mm256_add_epi32(column, step);
    const __m128i lo = _mm256_castsi256_si128(to), hi = _mm256_extracti128_si256(to, 1);
    const uint64_t pairs[4] = {
        static_cast<uint64_t>(_mm_cvtsi128_si64(lo)), static_cast<uint64_t>(_mm_extract_epi64(lo, 1)),
        static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), static_cast<uint64_t>(_mm_extract_epi64(hi, 1))};
// The pixels come back from the slot two at a time.
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
      uint64_t v;
      std::memcpy(&v, w + 4 * j + 8 * q, 8);
      const auto v0 = static_cast<uint32_t>(v), v1 = static_cast<uint32_t>(v >> 32);
      std::memcpy(ring + static_cast<uint32_t>(pairs[q]), &v0, 4);
      std::memcpy(ring + static_cast<uint32_t>(pairs[q] >> 32), &v1, 4);
    }
  }
  _mm256_zeroupper();
  RippleRowSse2(band, src, slot, state, j);
}

const TRippleKernels kRippleAvx2{WidenRowAvx2, NarrowRowAvx2, RippleRowAvx2};

}  // namespace vorbel::fx::ripple
