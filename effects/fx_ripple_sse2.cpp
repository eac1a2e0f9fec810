// RippleRandom's SSE2 kernels (see fx_ripple_kernels.h).
#include <emmintrin.h>

#include <algorithm>

#include "effects/fx_ripple_kernels.h"

namespace vorbel::fx::ripple {

// Pixels from..n-1 of source row src, whose ring slot is `slot`; `state` is the generator's state
// after the draws of the pixels before pixel `from` (counted from the row's start). Each pixel
// goes into its own slot, which keeps the row for the pixels nothing reaches, and into the slot
// of the row its draw moves it to. The slots are found four at a time in SSE2 lanes (every x86-64
// processor has them), for pieces of 64 pixels, before the pixels move.
void RippleRowSse2(const TRippleBand& band, const uint8_t* src, int slot, uint32_t state, int from) {
  // In registers: the byte stores could alias the band.
  uint8_t* const ring = band.ring;
  const size_t slotBytes = band.slotBytes;
  const int n = band.n, slots = band.slots;
  uint8_t* w = ring + static_cast<size_t>(slot) * slotBytes;
  WidenRowPlain(w, src, from, n);
  const __m128i vb = _mm_set1_epi32(band.b), vSlot = _mm_set1_epi32(slot);
  const __m128i vSlots = _mm_set1_epi32(slots), vLast = _mm_set1_epi32(slots - 1);
  const __m128i vMul4 = _mm_set1_epi32(static_cast<int>(band.next4.Mul)),
                vAdd4 = _mm_set1_epi32(static_cast<int>(band.next4.Add));
  const __m128i low = _mm_set_epi32(0, -1, 0, -1);
  const TRandomLeap next = band.next;
  // Lane l holds the state that gives pixel j + l its draw.
  uint32_t s1 = next.From(state), s2 = next.From(s1);
  __m128i lanes = _mm_set_epi32(static_cast<int>(next.From(s2)), static_cast<int>(s2), static_cast<int>(s1),
                                static_cast<int>(state));
  constexpr int kPiece = 64;
  static_assert(kPiece % 4 == 0, "pieces of whole lane groups");
  alignas(16) int32_t to[kPiece];
  for (int j0 = from; j0 < n; j0 += kPiece) {
    const int m = std::min(kPiece, n - j0);
    for (int i = 0; i < m; i += 4) {
      // Random(b): the high halves of the 64-bit products, even and odd lanes apart.
      const __m128i even = _mm_srli_epi64(_mm_mul_epu32(lanes, vb), 32);
      const __m128i odd = _mm_andnot_si128(low, _mm_mul_epu32(_mm_srli_epi64(lanes, 32), vb));
      __m128i t = _mm_add_epi32(_mm_or_si128(even, odd), vSlot);
      t = _mm_sub_epi32(t, _mm_and_si128(_mm_cmpgt_epi32(t, vLast), vSlots));
      _mm_store_si128(reinterpret_cast<__m128i*>(to + i), t);
      // Four draws on: the low halves of the products, two lanes a multiply.
      const __m128i lo = _mm_and_si128(_mm_mul_epu32(lanes, vMul4), low);
      const __m128i hi = _mm_slli_epi64(_mm_mul_epu32(_mm_srli_epi64(lanes, 32), vMul4), 32);
      lanes = _mm_add_epi32(_mm_or_si128(lo, hi), vAdd4);
    }
    if (j0 == 0 && band.holdFirst) to[0] = slot;
    for (int i = 0; i < m; ++i) {
      const size_t j = static_cast<size_t>(j0 + i);
      std::memcpy(ring + static_cast<size_t>(to[i]) * slotBytes + 4 * j, w + 4 * j, 4);
    }
  }
}

namespace {
void WidenRow(uint8_t* w, const uint8_t* src, int n) { WidenRowPlain(w, src, 0, n); }
void NarrowRow(uint8_t* dst, const uint8_t* w, int n) { NarrowRowPlain(dst, w, 0, n); }
void RippleRow(const TRippleBand& band, const uint8_t* src, int slot, uint32_t state) {
  RippleRowSse2(band, src, slot, state, 0);
}
}  // namespace

const TRippleKernels kRippleSse2{WidenRow, NarrowRow, RippleRow};

}  // namespace vorbel::fx::ripple
