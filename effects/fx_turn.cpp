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

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/fx_turn_kernels.h"

namespace vorbel::fx {

using namespace turn;

namespace turn {

void TurnBlockPlain(uint8_t* out, const uint8_t* s, size_t step, int nx, int ny, int left, const uint8_t* next) {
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

#if !VORBEL_X86
// Streaming stores are x86 vector stores; elsewhere the stream path is never taken (see
// TurnPixels) and these ordinary copies only stand in for it.
void StreamLines(uint8_t* q, const uint8_t* p, size_t lines) { std::memcpy(q, p, lines * kLine); }
void StreamFence() {}
#endif

}  // namespace turn

namespace {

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
  StreamLines(head, row + (head - to), static_cast<size_t>(tail - head) / kLine);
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

void TurnPixelsWith(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep, bool shuffles,
                    bool stream) {
  if (w <= 0 || h <= 0) return;
    // The kernel, chosen once for the processor.
#if VORBEL_X86
  static const TurnBlockFn kChosen = HasSsse3() ? TurnBlockShuffled : TurnBlockPlain;
#else
  static const TurnBlockFn kChosen = TurnBlockPlain;
#endif
  const TurnBlockFn turnBlock = shuffles ? kChosen : TurnBlockPlain;
  // Target column whose first byte starts a cache line in target row 0 (43 * 3 = 1 mod 64),
  // and the rows of the first block row, so that later blocks begin at such columns.
  const int lineColumn = static_cast<int>((kLine - reinterpret_cast<uintptr_t>(dst) % kLine) * 43 % kLine);
  const int firstRows = ((h - lineColumn) % kBlock + kBlock) % kBlock;
  // A band of source columns fills target rows of its own: bands run in parallel, each with its
  // own buffers, and each fences its streaming stores before it ends.
  ParallelRows(0, (w + kBand - 1) / kBand, [&](int bb, int be) {
    std::vector<uint8_t> out(kBlock * kOutStep);
    std::vector<uint8_t> carry(kBand * kLine);
    std::vector<uint8_t> carried(kBand);
    for (int band = bb * kBand; band < std::min(w, be * kBand); band += kBand) {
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
            if (stream) StreamRow(to, row, n, carry.data() + i * kLine, carried[i], y1 == h);
            else std::memcpy(to, row, n);
          }
        }
      }
    }
    if (stream) StreamFence();
  });
}

void TurnPixels(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep) {
  // Streaming stores are vector stores: the plain path keeps to ordinary ones.
  const bool large = static_cast<size_t>(w) * h * 3 >= kStreamBytes && HasSse2();
  TurnPixelsWith(src, srcStep, w, h, dst, dstStep, true, large);
}

}  // namespace vorbel::fx
