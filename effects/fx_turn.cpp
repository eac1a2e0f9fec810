// The quarter turn. It reads the source along rows and writes the target down columns, so done
// pixel by pixel every pixel touches a new cache line of the target. Here the picture is cut
// into blocks of 64 x 64 pixels: a block is turned into a small buffer that stays in the L1
// cache, and each of the buffer's rows is then written to its target row in one piece. Blocks
// are taken in bands of 256 source columns, top to bottom, so that the band's source rows are
// read in runs; each block fetches the block below it while it is turned.
//
// Large pictures are written with streaming stores, which send whole cache lines to memory
// without reading them first. A line is streamed only once all its bytes are known: the bytes of
// a block that share a line with the next block of the same target row (the block row below)
// are carried over to it. The first block row ends where a block boundary falls on the start of
// a cache line in target row 0, so nothing needs carrying when the row step is a multiple of 64.
#include "effects/fx_turn.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/fx_rows.h"

namespace vorbel::fx {
namespace {

constexpr int kBlock = 64;   // source rows and columns of a block
constexpr int kBand = 256;   // source columns of a band
constexpr size_t kLine = 64;
// A turned row of the block buffer, with room after it for the bytes carried over.
constexpr size_t kOutStep = 3 * kBlock + kLine;
// Targets smaller than this stay in the caches for whatever reads them next: no streaming.
constexpr size_t kStreamBytes = size_t{1} << 20;

// Asks for the lines of a full block's row (3 * kBlock bytes at p) into the L2 cache.
inline void PrefetchBlockRow(const uint8_t* p) {
  for (size_t k = 0; k < 3 * kBlock; k += kLine) __builtin_prefetch(p + k, 0, 2);
  __builtin_prefetch(p + 3 * kBlock - 1, 0, 2);
}

// Turns the block of nx source columns by ny source rows at s (rows step bytes apart) into out:
// row c of out is source column c read from the bottom up. The source row has left pixels from
// the block's first column on, which bounds the reads that go past a pixel. While source row r
// is turned, row r of the full block at next (the block below, or null) is fetched.
using TurnBlockFn = void (*)(uint8_t* out, const uint8_t* s, size_t step, int nx, int ny, int left,
                             const uint8_t* next);

void TurnBlockPlain(uint8_t* out, const uint8_t* s, size_t step, int nx, int ny, int left,
                    const uint8_t* next) {
  // Row by row through the source, so that each source line is read once; the buffer takes
  // 4-byte copies whose extra byte the next pixel of the turned row (or the slack) receives.
  const int wide = std::min(nx, left - 1);  // columns with a byte after the pixel in the row
  for (int k = 0; k < ny; ++k) {
    const size_t r = static_cast<size_t>(ny - 1 - k);
    if (next) PrefetchBlockRow(next + r * step);
    const uint8_t* p = s + r * step;
    uint8_t* o = out + 3 * k;
    int c = 0;
    for (; c < wide; ++c) std::memcpy(o + c * kOutStep, p + 3 * c, 4);
    for (; c < nx; ++c) std::memcpy(o + c * kOutStep, p + 3 * c, 3);
  }
}

// 4 x 4 pixels at a time: four source rows are loaded 16 bytes each (4 pixels and 4 bytes of
// the next), spread to one pixel per 32-bit lane, transposed as 32-bit lanes, packed back to
// 12 bytes and stored 16 bytes wide into the buffer (the next 4 bytes are written again later
// or lie in the slack). What the tiles leave (the last rows and columns) is copied pixel by pixel.
__attribute__((target("ssse3"))) void TurnBlockShuffled(uint8_t* out, const uint8_t* s, size_t step, int nx,
                                                        int ny, int left, const uint8_t* next) {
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
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + kOutStep), _mm_shuffle_epi8(_mm_unpackhi_epi64(lo01, lo23), pack));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * kOutStep), _mm_shuffle_epi8(_mm_unpacklo_epi64(hi01, hi23), pack));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * kOutStep), _mm_shuffle_epi8(_mm_unpackhi_epi64(hi01, hi23), pack));
    }
  }
  if (tileCols == nx && tileRows == ny) return;
  for (int k = 0; k < ny; ++k) {
    const uint8_t* p = s + static_cast<size_t>(ny - 1 - k) * step;
    for (int c = k < tileRows ? tileCols : 0; c < nx; ++c) std::memcpy(out + c * kOutStep + 3 * k, p + 3 * c, 3);
  }
}

inline uint8_t* LineUp(uint8_t* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + kLine - 1) & ~uintptr_t{kLine - 1});
}
inline uint8_t* LineDown(uint8_t* p) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{kLine - 1});
}

// Writes a block's turned row (n bytes at row) to the target at to, together with the bytes the
// block before carried over (they belong right after it). Whole cache lines are streamed; the
// bytes in front of the first line boundary are carried on to the next block, or written now
// when this block ends the target row. Ordinary stores take the rest: the end of the target row
// (from the row's first block) and the start of the row.
inline void StreamRow(uint8_t* to, uint8_t* row, size_t n, uint8_t* carry, uint8_t& carried, bool endsRow) {
  if (carried > 0) {
    std::memcpy(row + n, carry, kLine);
    n += carried;
  }
  uint8_t* const end = to + n;
  uint8_t* const head = std::min(LineUp(to), end);
  uint8_t* const tail = std::max(head, LineDown(end));
  for (uint8_t* q = head; q < tail; q += kLine) {
    const uint8_t* p = row + (q - to);
    for (size_t i = 0; i < kLine; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(q + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  }
  if (tail < end) std::memcpy(tail, row + (tail - to), static_cast<size_t>(end - tail));
  carried = 0;
  if (to == head) return;
  if (endsRow) {
    std::memcpy(to, row, static_cast<size_t>(head - to));
  } else {
    carried = static_cast<uint8_t>(head - to);
    std::memcpy(carry, row, kLine);
  }
}

}  // namespace

void TurnPixelsWith(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep,
                    bool shuffles, bool stream) {
  if (w <= 0 || h <= 0) return;
  const TurnBlockFn turnBlock = shuffles && HasSsse3() ? TurnBlockShuffled : TurnBlockPlain;
  std::vector<uint8_t> out(kBlock * kOutStep);
  std::vector<uint8_t> carry(kBand * kLine);
  std::vector<uint8_t> carried(kBand);
  // Target column whose first byte starts a cache line in target row 0 (43 * 3 = 1 mod 64),
  // and the rows of the first block row, so that later blocks begin at such columns.
  const int lineColumn = static_cast<int>((kLine - reinterpret_cast<uintptr_t>(dst) % kLine) * 43 % kLine);
  const int firstRows = ((h - lineColumn) % kBlock + kBlock) % kBlock;
  for (int band = 0; band < w; band += kBand) {
    const int bandEnd = std::min(w, band + kBand);
    for (int y0 = 0, y1; y0 < h; y0 = y1) {
      y1 = std::min(h, y0 == 0 && firstRows > 0 ? firstRows : y0 + kBlock);
      const int ny = y1 - y0;
      for (int x0 = band; x0 < bandEnd; x0 += kBlock) {
        const int nx = std::min(kBlock, bandEnd - x0);
        const uint8_t* block = src + y0 * srcStep + 3 * x0;
        const uint8_t* below = nx == kBlock && y1 + kBlock <= h ? block + ny * srcStep : nullptr;
        turnBlock(out.data(), block, srcStep, nx, ny, w - x0, below);
        for (int c = 0; c < nx; ++c) {
          uint8_t* row = out.data() + c * kOutStep;
          uint8_t* to = dst + (x0 + c) * dstStep + 3 * size_t(h - y1);
          const size_t n = 3 * size_t(ny);
          const int i = x0 + c - band;
          if (stream)
            StreamRow(to, row, n, carry.data() + i * kLine, carried[i], y1 == h);
          else
            std::memcpy(to, row, n);
        }
      }
    }
  }
  if (stream) _mm_sfence();
}

void TurnPixels(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep) {
  // Streaming stores are vector stores: the plain path keeps to ordinary ones.
  const bool large = static_cast<size_t>(w) * h * 3 >= kStreamBytes && SimdAllowed();
  TurnPixelsWith(src, srcStep, w, h, dst, dstStep, true, large);
}

}  // namespace vorbel::fx
