// The window of rows behind the rising height map (see fx_height.cpp), shared by the plain
// path there and the AVX2 one in fx_height_avx2.cpp.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "effects/fx_rows.h"

namespace vorbel::fx::height {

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

// The window path with AVX2 (fx_height_avx2.cpp), only where the processor has it.
void RaiseVector(uint8_t* p, ptrdiff_t step, int w, int h, const TRises& rises);

}  // namespace vorbel::fx::height
