// The quarter turn's block kernels, shared by fx_turn.cpp (the algorithm and the plain kernel)
// and fx_turn_ssse3.cpp (the byte-shuffling one); streaming whole cache lines is in
// fx_turn_sse2.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorbel::fx::turn {

constexpr int kBlock = 64;  // source rows and columns of a block
constexpr int kBand = 256;  // source columns of a band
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

// The kernels: plain 4-byte copies, and 4 x 4 tiles through byte shuffles (SSSE3 only).
void TurnBlockPlain(uint8_t* out, const uint8_t* s, size_t step, int nx, int ny, int left, const uint8_t* next);
void TurnBlockShuffled(uint8_t* out, const uint8_t* s, size_t step, int nx, int ny, int left, const uint8_t* next);

// Streams `lines` whole cache lines from p to the line-aligned q; StreamFence orders them
// before later stores.
void StreamLines(uint8_t* q, const uint8_t* p, size_t lines);
void StreamFence();

}  // namespace vorbel::fx::turn
