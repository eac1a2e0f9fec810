#include "platform/random.h"

#include <chrono>

namespace vorbel {

namespace {
uint32_t gSeed = DefaultRandSeed;

inline uint32_t Step(uint32_t seed) { return seed * 134775813u + 1u; }

// A draw of 0..n-1 from the generator's new state.
inline int Scale(uint32_t r, int n) {
  return n <= 0 ? 0 : static_cast<int>((static_cast<uint64_t>(r) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t Next() {
  gSeed = Step(gSeed);
  return gSeed;
}
}  // namespace

int Random(int n) { return Scale(Next(), n); }

void RandomFill(int n, int* out, size_t count) {
  uint32_t seed = gSeed;
  for (size_t i = 0; i < count; ++i) out[i] = Scale(seed = Step(seed), n);
  gSeed = seed;
}

double RandomReal() { return Next() / 4294967296.0; }

void Randomize() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  gSeed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetRandSeed(uint32_t seed) { gSeed = seed; }
uint32_t RandSeed() { return gSeed; }

}  // namespace vorbel
