#include "platform/random.h"

#include <chrono>

namespace vorbel {

namespace {
uint32_t gSeed = DefaultRandSeed;

uint32_t Next() {
  gSeed = gSeed * 134775813u + 1u;
  return gSeed;
}
}  // namespace

int Random(int n) {
  uint32_t r = Next();
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<uint64_t>(r) * static_cast<uint32_t>(n)) >> 32);
}

double RandomReal() { return Next() / 4294967296.0; }

void Randomize() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  gSeed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SetRandSeed(uint32_t seed) { gSeed = seed; }
uint32_t RandSeed() { return gSeed; }

}  // namespace vorbel
