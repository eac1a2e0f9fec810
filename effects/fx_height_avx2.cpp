// The rising height map's window path with AVX2 (see fx_height.cpp and fx_height_window.h).
#include <immintrin.h>

#include "effects/fx_height_window.h"

namespace vorbel::fx::height {
namespace {

// The rise of eight channel sums as Round(s / 765 * A): in exact arithmetic the value is never
// a half (2 s A + 765 is odd), so it is the floor of (2 s A + 765) / 1530; with A up to
// kFormulaAmount the float terms are exact integers and the product's error stays below the
// distance of the quotient to the next integer. The table is checked against it all the same.
constexpr int64_t kFormulaAmount = 4096;

__attribute__((target("avx2"))) inline __m256i RiseFormula(__m256i sums, __m256 twiceAmount) {
  const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sums), twiceAmount), _mm256_set1_ps(765.0f));
  return _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(1.0f / 1530)));
}

__attribute__((target("avx2"))) bool FormulaGivesTable(const int64_t* rise, float amount) {
  const __m256 twiceAmount = _mm256_set1_ps(2 * amount);
  alignas(32) int32_t got[768];
  for (int s = 0; s < 768; s += 8)
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(got + s),
        RiseFormula(_mm256_add_epi32(_mm256_set1_epi32(s), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)), twiceAmount));
  for (int s = 0; s < 766; ++s)
    if (got[s] != rise[s]) return false;
  return true;
}

// Eight pixels of a row into the window and their targets. The rise comes from the formula or
// from `capped` (the table held at h, beyond every row); rows at or below `early` need no check
// for pixels leaving the picture. Returns the pixels done.
template <bool kFormula, bool kEarly>
__attribute__((target("avx2"))) inline int TakeVector(const uint8_t* src, uint8_t* cur, uint32_t* to, int n, int y,
                                                      int slot, TRing ring, float amount, const int32_t* capped) {
  const __m256 twiceAmount = _mm256_set1_ps(2 * amount);
  // Bytes 0..11 of the first lane and 4..15 of the second (loaded from 8 bytes in) are pixels 0..7.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const __m256i ones8 = _mm256_set1_epi8(1), ones16 = _mm256_set1_epi16(1);
  const __m256i wrap = _mm256_set1_epi32(ring.rows << ring.shift), rows = _mm256_set1_epi32(y);
  const __m128i shift = _mm_cvtsi32_si128(ring.shift);
  __m256i at = _mm256_add_epi32(_mm256_set1_epi32(slot << ring.shift), _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28));
  int j = 0;
  for (; j + 8 <= n; j += 8, at = _mm256_add_epi32(at, _mm256_set1_epi32(32))) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * j));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * j + 8));
    const __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
    _mm256_store_si256(reinterpret_cast<__m256i*>(cur + 4 * j), v);
    const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(v, ones8), ones16);
    __m256i r = kFormula ? RiseFormula(sums, twiceAmount) : _mm256_i32gather_epi32(capped, sums, 4);
    if (kEarly) r = _mm256_andnot_si256(_mm256_cmpgt_epi32(r, rows), r);
    // Slot minus rise, plus the ring's rows when that is below zero (then it is the smaller
    // of the two as unsigned numbers).
    const __m256i t = _mm256_sub_epi32(at, _mm256_sll_epi32(r, shift));
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + j), _mm256_min_epu32(t, _mm256_add_epi32(t, wrap)));
  }
  return j;
}

// Eight window pixels at a time back to three bytes each: 12 bytes from each lane, joined.
__attribute__((target("avx2"))) inline void PackVector(const uint8_t* cur, uint8_t* d, int n) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(cur + 4 * j));
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pack), join);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * j), _mm256_castsi256_si128(b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 3 * j + 16), _mm256_extracti128_si256(b, 1));
  }
  if (j < n) PackPlain(cur + 4 * j, d + 3 * j, n - j);
}

// A row into the window: eight pixels at a time, the rest one by one. Function objects rather
// than lambdas, so that their calls can carry the AVX2 target and the vector steps inline.
struct TVectorTake {
  const int64_t* rise;
  const int32_t* capped;
  float amount;
  bool formula;
  int early;
  __attribute__((target("avx2"))) void operator()(const uint8_t* src, uint8_t* cur, uint32_t* to, int n, int y,
                                                  int slot, TRing ring) const {
    const bool check = y < early;
    const int done = formula ? (check ? TakeVector<true, true>(src, cur, to, n, y, slot, ring, amount, capped)
                                      : TakeVector<true, false>(src, cur, to, n, y, slot, ring, amount, capped))
                             : (check ? TakeVector<false, true>(src, cur, to, n, y, slot, ring, amount, capped)
                                      : TakeVector<false, false>(src, cur, to, n, y, slot, ring, amount, capped));
    for (int j = done; j < n; ++j) {
      const uint8_t* s = src + 3 * j;
      Spread(s, cur + 4 * j);
      to[j] = Target(rise[s[0] + s[1] + s[2]], y, slot, j, ring);
    }
  }
};

struct TVectorPack {
  __attribute__((target("avx2"))) void operator()(const uint8_t* cur, uint8_t* d, int n) const {
    PackVector(cur, d, n);
  }
};

}  // namespace

__attribute__((target("avx2"))) void RaiseVector(uint8_t* p, ptrdiff_t step, int w, int h, const TRises& rises) {
  const int64_t* rise = rises.rise;
  const auto amount = static_cast<float>(rise[765]);
  const bool formula = rise[765] >= 1 && rise[765] <= kFormulaAmount && FormulaGivesTable(rise, amount);
  alignas(32) int32_t capped[766];
  for (int s = 0; s < 766; ++s) capped[s] = static_cast<int32_t>(std::min<int64_t>(rise[s], h));
  RaiseBands(p, step, w, h, rises.reach, TVectorTake{rise, capped, amount, formula, rises.early}, TVectorPack{});
}

}  // namespace vorbel::fx::height
