// The quarter turn's SSSE3 block kernel (see fx_turn_kernels.h).
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>

#include "effects/fx_turn_kernels.h"

namespace vorbel::fx::turn {

// 4 x 4 pixels at a time: four source rows are loaded 16 bytes each (4 pixels and 4 bytes of
// the next), spread to one pixel per 32-bit lane, transposed as 32-bit lanes, packed back to
// 12 bytes and stored 16 bytes wide into the buffer (the next 4 bytes are written again later
// or lie in the slack). What the tiles leave (the last rows and columns) is copied pixel by pixel.
__attribute__((target("ssse3"))) void TurnBlockShuffled(uint8_t* out, const uint8_t* s, size_t step, int nx, int ny,
                                                        int left, const uint8_t* next) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  // A tile reads 4 bytes past its 12: the row must go on for 2 more pixels.
  const int tileCols = std::max(0, std::min(nx, left - 2)) & ~3;
  const int tileRows = ny & ~3;
  for (int k = 0; k < tileRows; k += 4) {
    const size_t r = static_cast<size_t>(ny - 1 - k);  // source row of turned pixel k
    if (next)
      for (size_t i = r - 3; i <= r; ++i) PrefetchBlockRow(next + i * step);
    const uint8_t* p = s + r * step;
    for (int c = 0; c < tileCols; c += 4, p += 12) {
      const __m128i r0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread);
      const __m128i r1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - step)), spread);
      const __m128i r2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2 * step)), spread);
      const __m128i r3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 3 * step)), spread);
      const __m128i lo01 = _mm_unpacklo_epi32(r0, r1), hi01 = _mm_unpackhi_epi32(r0, r1);
      const __m128i lo23 = _mm_unpacklo_epi32(r2, r3), hi23 = _mm_unpackhi_epi32(r2, r3);
      uint8_t* o = out + c * kOutStep + 3 * k;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(_mm_unpacklo_epi64(lo01, lo23), pack));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + kOutStep),
                       _mm_shuffle_epi8(_mm_unpackhi_epi64(lo01, lo23), pack));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * kOutStep),
                       _mm_shuffle_epi8(_mm_unpacklo_epi64(hi01, hi23), pack));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * kOutStep),
                       _mm_shuffle_epi8(_mm_unpackhi_epi64(hi01, hi23), pack));
    }
  }
  if (tileCols == nx && tileRows == ny) return;
  for (int k = 0; k < ny; ++k) {
    const uint8_t* p = s + static_cast<size_t>(ny - 1 - k) * step;
    for (int c = k < tileRows ? tileCols : 0; c < nx; ++c) std::memcpy(out + c * kOutStep + 3 * k, p + 3 * c, 3);
  }
}

}  // namespace vorbel::fx::turn
