// Rising pixels of the height map. A pixel moves only within its column, up by at most K rows,
// and a row's pixels land only in rows already read, so the moves work in place in row order.
// The picture is taken in bands of columns, each band top to bottom: the band's last K + 1 rows
// live in a ring of rows (the window), pixels move within it, and a row goes back to the picture
// once no row left can reach it. Rows of a wide picture a few rows apart share cache sets; rows of
// the window do not.
//
// The window keeps each pixel in four bytes, so that a pixel moves with one 4-byte store whose
// spare byte belongs to no other pixel. A row goes through three passes: its pixels enter the
// window while the window offset of each one's target is worked out, then the pixels move, then
// the row that no row left can reach goes back to the picture in three bytes a pixel. With AVX2
// the first and last passes take eight pixels at a time; the rise then comes from the channel sum
// by float arithmetic when that gives the table's value for every sum, or else from the table.
#include "effects/fx_height.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "effects/fx_rows.h"

namespace vorbel::fx {
namespace {

// The window takes at most this many bytes (bands get narrower as K grows) and a band at most
// kMaxBand pixels: the widest bands measured fastest although the window then outgrows the
// first-level cache.
constexpr size_t kWindowBytes = 64 * 1024;
constexpr int kMaxBand = 256;
constexpr int kMaxShift = 10;  // log2 of 4 * kMaxBand

// The ring of rows: row y of the band sits in slot y % rows, slot s at offset s << shift.
struct TRing {
  int rows;
  int shift;
};

// The window offset that pixel j of the row in `slot` moves to: rise r rows up, or onto itself
// when that would leave the picture (row y is the r-th row at most).
inline uint32_t Target(int64_t r, int y, int slot, int j, TRing ring) {
  if (r > y) r = 0;
  int64_t t = slot - r;
  if (t < 0) t += ring.rows;
  return static_cast<uint32_t>((t << ring.shift) + 4 * j);
}

// Puts the pixel at s into four bytes at c.
inline void Spread(const uint8_t* s, uint8_t* c) {
  const uint8_t v[4] = {s[0], s[1], s[2], 0};
  std::memcpy(c, v, 4);
}

// Moves the n pixels of the row at cur to their window offsets. A row's pixels land in other rows,
// or onto themselves with their own value, so cur holds the row throughout; pairs of pixels and
// of offsets are read with one load each.
inline void Move(uint8_t* win, const uint8_t* cur, const uint32_t* to, int n) {
  int j = 0;
  for (; j + 2 <= n; j += 2) {
    uint64_t v, t;
    std::memcpy(&v, cur + 4 * j, 8);
    std::memcpy(&t, to + j, 8);
    const auto a = static_cast<uint32_t>(v), b = static_cast<uint32_t>(v >> 32);
    std::memcpy(win + static_cast<uint32_t>(t), &a, 4);
    std::memcpy(win + (t >> 32), &b, 4);
  }
  if (j < n) std::memcpy(win + to[j], cur + 4 * j, 4);
}

// Writes the n window pixels at cur back to the picture row at d. Each 4-byte store's extra byte
// goes to the next pixel, written after it.
inline void PackPlain(const uint8_t* cur, uint8_t* d, int n) {
  for (int j = 0; j + 1 < n; ++j) std::memcpy(d + 3 * j, cur + 4 * j, 4);
  std::memcpy(d + 3 * (n - 1), cur + 4 * (n - 1), 3);
}

// Rises from the table, and how far they reach.
struct TRises {
  const int64_t* rise;
  int reach;  // K: the most rows any pixel can rise within the picture
  int early;  // rows above this one may have pixels that would leave the picture
};

TRises RisesOf(const int64_t (&rise)[766], int h) {
  const int64_t top = *std::max_element(rise, rise + 766);
  return {rise, static_cast<int>(std::min<int64_t>(top, h - 1)), static_cast<int>(std::min<int64_t>(top, h))};
}

// Band by band, row by row, through the window; take(src, cur, to, n, y, slot, ring) fills the
// window row at cur and the pixels' targets, pack(cur, d, n) writes a window row back.
template <class Take, class Pack>
__attribute__((always_inline)) inline void RaiseBands(uint8_t* p, ptrdiff_t step, int w, int h, int reach, Take take,
                                                      Pack pack) {
  // Bands of a power of two pixels (8 at least), the widest whose window fits kWindowBytes.
  TRing ring{reach + 1, 5};
  while (ring.shift < kMaxShift && static_cast<size_t>(ring.rows) << (ring.shift + 1) <= kWindowBytes) ++ring.shift;
  const int band = 1 << (ring.shift - 2);
  const size_t bytes = static_cast<size_t>(ring.rows) << ring.shift;
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes + 32]);
  uint8_t* const win = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buffer.get()) + 31) & ~uintptr_t{31});
  alignas(32) uint32_t to[kMaxBand];
  for (int x0 = 0; x0 < w; x0 += band) {
    const int n = std::min(band, w - x0);
    const size_t rowBytes = 3 * static_cast<size_t>(n);
    int slot = 0;
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = p + y * step + 3 * x0;
      if (y + kAhead < h) Prefetch(src + kAhead * step, rowBytes);
      uint8_t* cur = win + (static_cast<size_t>(slot) << ring.shift);
      take(src, cur, to, n, y, slot, ring);
      Move(win, cur, to, n);
      const int next = slot + 1 == ring.rows ? 0 : slot + 1;
      // Row y - K is reached by no row left: back to the picture.
      if (y >= reach) pack(win + (static_cast<size_t>(next) << ring.shift), p + (y - reach) * step + 3 * x0, n);
      slot = next;
    }
    // The last K rows are still in the window.
    for (int r = h - reach; r < h; ++r)
      pack(win + (static_cast<size_t>(r % ring.rows) << ring.shift), p + r * step + 3 * x0, n);
  }
}

// Windows too tall for 31-bit offsets: straight in the picture (row y is still as it was when
// it is read, since rows before it only write rows above it).
void RaiseDirect(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t* rise) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = p + y * step + 3 * x;
      const int64_t r = rise[s[0] + s[1] + s[2]];
      if (r <= y) {
        const uint8_t v[3] = {s[0], s[1], s[2]};
        std::memcpy(p + (y - r) * step + 3 * x, v, 3);
      }
    }
}

void RaisePlain(uint8_t* p, ptrdiff_t step, int w, int h, const TRises& rises) {
  const int64_t* rise = rises.rise;
  RaiseBands(
      p, step, w, h, rises.reach,
      [rise](const uint8_t* src, uint8_t* cur, uint32_t* to, int n, int y, int slot, TRing ring) {
        for (int j = 0; j < n; ++j) {
          const uint8_t* s = src + 3 * j;
          Spread(s, cur + 4 * j);
          to[j] = Target(rise[s[0] + s[1] + s[2]], y, slot, j, ring);
        }
      },
      PackPlain);
}

// ---- AVX2 ----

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
    _mm256_store_si256(reinterpret_cast<__m256i*>(got + s),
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
  __attribute__((target("avx2"))) void operator()(const uint8_t* cur, uint8_t* d, int n) const { PackVector(cur, d, n); }
};

__attribute__((target("avx2"))) void RaiseVector(uint8_t* p, ptrdiff_t step, int w, int h, const TRises& rises) {
  const int64_t* rise = rises.rise;
  const auto amount = static_cast<float>(rise[765]);
  const bool formula = rise[765] >= 1 && rise[765] <= kFormulaAmount && FormulaGivesTable(rise, amount);
  alignas(32) int32_t capped[766];
  for (int s = 0; s < 766; ++s) capped[s] = static_cast<int32_t>(std::min<int64_t>(rise[s], h));
  RaiseBands(p, step, w, h, rises.reach, TVectorTake{rise, capped, amount, formula, rises.early}, TVectorPack{});
}

}  // namespace

void RaisePixelsWith(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t (&rise)[766], RaisePath path) {
  if (w <= 0 || h <= 0) return;
  const TRises rises = RisesOf(rise, h);
  if (path == RaisePath::kDirect || static_cast<int64_t>(rises.reach + 1) << 5 > INT32_MAX)
    RaiseDirect(p, step, w, h, rise);
  else if (path == RaisePath::kVector && HasAvx2())
    RaiseVector(p, step, w, h, rises);
  else
    RaisePlain(p, step, w, h, rises);
}

void RaisePixels(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t (&rise)[766]) {
  RaisePixelsWith(p, step, w, h, rise, RaisePath::kVector);
}

}  // namespace vorbel::fx
