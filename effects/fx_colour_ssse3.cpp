// GrayScale's SSSE3 row kernel (declared in fx_colour.h).
#include <tmmintrin.h>

#include "effects/fx_colour.h"

namespace vorbel::fx {

namespace {

// Shuffle masks over 48 bytes of 16 pixels: Gather[c][k] picks channel c of every pixel from
// the k-th 16 bytes (other lanes zero); Spread[k] writes 16 grey values three times each.
struct TGrayMasks {
  alignas(16) int8_t Gather[3][3][16];
  alignas(16) int8_t Spread[3][16];
};

constexpr TGrayMasks MakeMasks() {
  TGrayMasks m{};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + c;
        m.Gather[c][k][j] = static_cast<int8_t>(at / 16 == k ? at % 16 : -1);
      }
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 16; ++i) m.Spread[k][i] = static_cast<int8_t>((16 * k + i) / 3);
  return m;
}

constexpr TGrayMasks kMasks = MakeMasks();

__attribute__((target("ssse3"))) inline __m128i Mask(const int8_t (&m)[16]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

__attribute__((target("ssse3"))) inline __m128i Gather(int c, __m128i v0, __m128i v1, __m128i v2) {
  return _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(v0, Mask(kMasks.Gather[c][0])), _mm_shuffle_epi8(v1, Mask(kMasks.Gather[c][1]))),
      _mm_shuffle_epi8(v2, Mask(kMasks.Gather[c][2])));
}

// floor(x / 100) for 0 <= x < 2^15: x 5243 / 2^19 exceeds x / 100 by less than 0.008, which
// never reaches the next whole number from a remainder of at most 99/100.
__attribute__((target("ssse3"))) inline __m128i Div100(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(5243)), 3);
}

}  // namespace

// S = 30 R + 59 G + 11 B (at most 25500) in 16-bit lanes; the grey is floor((S + 49) / 100),
// which is S / 100 rounded unless the remainder is exactly 50: there floor((S + 50) / 100)
// differs, and that pixel takes GrayOf's long double evaluation.
__attribute__((target("ssse3"))) void GrayRowSsse3(uint8_t* row, int w) {
  const __m128i bg = _mm_setr_epi8(11, 59, 11, 59, 11, 59, 11, 59, 11, 59, 11, 59, 11, 59, 11, 59);
  const __m128i r0 = _mm_setr_epi8(30, 0, 30, 0, 30, 0, 30, 0, 30, 0, 30, 0, 30, 0, 30, 0);
  const __m128i zero = _mm_setzero_si128(), c49 = _mm_set1_epi16(49), one = _mm_set1_epi16(1);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    uint8_t* p = row + 3 * x;
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i B = Gather(0, v0, v1, v2), G = Gather(1, v0, v1, v2), R = Gather(2, v0, v1, v2);
    const __m128i sLo = _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(B, G), bg),
                                      _mm_maddubs_epi16(_mm_unpacklo_epi8(R, zero), r0));
    const __m128i sHi = _mm_add_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(B, G), bg),
                                      _mm_maddubs_epi16(_mm_unpackhi_epi8(R, zero), r0));
    const __m128i qLo = Div100(_mm_add_epi16(sLo, c49)), qHi = Div100(_mm_add_epi16(sHi, c49));
    const __m128i tLo = _mm_cmpeq_epi16(qLo, Div100(_mm_add_epi16(_mm_add_epi16(sLo, c49), one)));
    const __m128i tHi = _mm_cmpeq_epi16(qHi, Div100(_mm_add_epi16(_mm_add_epi16(sHi, c49), one)));
    __m128i grey = _mm_packus_epi16(qLo, qHi);
    // Lanes whose two quotients agree are not halfway.
    const int halfway = ~_mm_movemask_epi8(_mm_packs_epi16(tLo, tHi)) & 0xFFFF;
    if (halfway) {
      alignas(16) uint8_t g[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(g), grey);
      for (int m = halfway; m; m &= m - 1) {
        const int j = __builtin_ctz(m);
        g[j] = GrayOf(p[3 * j + 2], p[3 * j + 1], p[3 * j]);
      }
      grey = _mm_load_si128(reinterpret_cast<const __m128i*>(g));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(grey, Mask(kMasks.Spread[0])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_shuffle_epi8(grey, Mask(kMasks.Spread[1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm_shuffle_epi8(grey, Mask(kMasks.Spread[2])));
  }
  for (uint8_t* p = row + 3 * x; x < w; ++x, p += 3) p[0] = p[1] = p[2] = GrayOf(p[2], p[1], p[0]);
}

}  // namespace vorbel::fx
