// Per-colour functions of the colour operations, shared with the tests that prove them equal
// to the plain formulas.
#pragma once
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

}  // namespace vorbel::fx
