// RippleRandom's row kernels: the ring band they share, the plain row moves, and the two
// kernel sets (SSE2 in fx_ripple_sse2.cpp, AVX2 in fx_ripple_avx2.cpp), chosen once by
// fx_displace.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/random.h"

namespace vorbel::fx::ripple {

// RippleRandom goes band by band through a ring of the S + 1 rows a source row can reach, four
// bytes a pixel: every pixel then moves with a single 4-byte store, and the stores are what the
// work is bound by. A band's ring is sized to stay in the first-level cache.
constexpr size_t kRingBytes = 25 * 1024;

// One column band of RippleRandom. Picture row r lives in ring slot r % slots.
struct TRippleBand {
  uint8_t* ring;
  int slots;
  size_t slotBytes;
  int n;
  int b;
  bool holdFirst;                               // the band starts the row: its pixel 0 has no draw before it and stays
  TRandomLeap next, next4, next8;               // one, four and eight draws on
  alignas(32) uint32_t laneMul[8], laneAdd[8];  // l draws on, for lane l
};

inline uint32_t Widen(const uint8_t* s) { return s[0] | s[1] << 8 | static_cast<uint32_t>(s[2]) << 16; }

// Pixels from..n-1 of a band row into 4-byte ring pixels, and back.
inline void WidenRowPlain(uint8_t* w, const uint8_t* src, int from, int n) {
  int j = from;
  for (; j + 2 <= n; j += 2) {
    const uint64_t two = Widen(src + 3 * j) | static_cast<uint64_t>(Widen(src + 3 * j + 3)) << 32;
    std::memcpy(w + 4 * j, &two, 8);
  }
  if (j < n) {
    const uint32_t v = Widen(src + 3 * j);
    std::memcpy(w + 4 * j, &v, 4);
  }
}
inline void NarrowRowPlain(uint8_t* dst, const uint8_t* w, int from, int n) {
  int j = from;
  for (; j + 4 <= n; j += 4) {
    uint64_t a, c;
    std::memcpy(&a, w + 4 * j, 8);
    std::memcpy(&c, w + 4 * j + 8, 8);
    const uint64_t lo = (a & 0xFFFFFF) | (a >> 8 & 0xFFFFFF000000) | c << 48;
    const auto hi = static_cast<uint32_t>((c >> 16 & 0xFF) | (c >> 32) << 8);
    std::memcpy(dst + 3 * j, &lo, 8);
    std::memcpy(dst + 3 * j + 8, &hi, 4);
  }
  for (; j < n; ++j) std::memcpy(dst + 3 * j, w + 4 * j, 3);
}

// One kernel set: a band row widened into its ring slot, a ring slot narrowed into a band row,
// and the moves of one source row (see RippleRowSse2).
struct TRippleKernels {
  void (*Widen)(uint8_t* w, const uint8_t* src, int n);
  void (*Narrow)(uint8_t* dst, const uint8_t* w, int n);
  void (*Row)(const TRippleBand& band, const uint8_t* src, int slot, uint32_t state);
};
extern const TRippleKernels kRippleSse2;  // any x86-64 processor
extern const TRippleKernels kRippleAvx2;  // only where the processor has AVX2

// The SSE2 row from pixel `from` on; the AVX2 row ends with it.
void RippleRowSse2(const TRippleBand& band, const uint8_t* src, int slot, uint32_t state, int from);

}  // namespace vorbel::fx::ripple
