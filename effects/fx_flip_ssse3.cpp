// FlipRight's SSSE3 row reversal (declared in fx_rows.h).
#include <tmmintrin.h>

#include "effects/fx_rows.h"

namespace vorbel::fx {

// Five pixels per shuffle: 16 bytes loaded from one byte before the five, reversed pixel by
// pixel, stored 16 wide (the extra byte is overwritten by the next store). The first pixel of
// the row has no byte before it: it and what is left over go one by one.
__attribute__((target("ssse3"))) void ReverseRowShuffled(uint8_t* out, const uint8_t* row, int W) {
  const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, -1);
  int k = 0;
  for (; k + 6 <= W; k += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * (W - 5 - k) - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k), _mm_shuffle_epi8(v, reverse));
  }
  for (; k < W; ++k) CopyPixel(out + 3 * k, row + 3 * (W - 1 - k));
}

}  // namespace vorbel::fx
