// Per-colour functions of the colour operations, shared with the tests that prove them equal
// to the plain formulas.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/numeric.h"

namespace vorbel::fx {

// Round(0.3 R + 0.59 G + 0.11 B) with long double weights. In exact arithmetic the sum is
// S / 100 with S = 30 R + 59 G + 11 B; the long double error (under 1e-16) cannot move a value
// across a rounding boundary unless S / 100 lies exactly halfway, so only those colours need
// the long double evaluation.
inline uint8_t GrayOf(int r, int g, int b) {
  const int s = 30 * r + 59 * g + 11 * b;
  const int q = s / 100, rem = s - q * 100;
  if (rem != 50) return static_cast<uint8_t>(q + (rem > 50));
  return static_cast<uint8_t>(Round(0.3L * r + 0.59L * g + 0.11L * b));
}

// GrayScale of the w pixels at row, 16 at a time with byte shuffles (SSSE3 only; fx_colour_ssse3.cpp):
// the rounding of S / 100 in 16-bit lanes, the halfway colours through GrayOf.
void GrayRowSsse3(uint8_t* row, int w);

// Blend of n bytes, d = Round(keep a + amount b) for 0 < amount < 1, in 32-bit fixed point with
// weights summing to 2^15 (SSE2 only; fx_colour_sse2.cpp). The fixed-point value lies within
// 1/256 of the exact one; a byte whose value lies that close to a rounding edge takes the entry
// of `table` (the rule's value of every pair, a << 8 | b). exact: amount is weight / 2^15
// exactly, the fixed-point value is the rule's, and halves round to even.
void BlendBytesSse2(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, int weight, bool exact,
                    const uint8_t* table);
// The same 32 bytes at a time (AVX2 only; fx_colour_avx2.cpp).
void BlendBytesAvx2(const uint8_t* a, const uint8_t* b, uint8_t* d, size_t n, int weight, bool exact,
                    const uint8_t* table);

}  // namespace vorbel::fx
