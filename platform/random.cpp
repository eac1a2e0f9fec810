#include "platform/random.h"

#include "platform/host.h"

namespace vorbel {

namespace {
uint32_t gGlobalSeed = DefaultRandSeed;
thread_local uint32_t* tSeed = nullptr;
// The generator of this thread: its own under a TRandomScope, else the program's one.
inline uint32_t& Seed() { return tSeed ? *tSeed : gGlobalSeed; }

constexpr uint32_t kMul = 134775813u, kAdd = 1u;
inline uint32_t Step(uint32_t seed) { return seed * kMul + kAdd; }

// A draw of 0..n-1 from the generator's new state.
inline int Scale(uint32_t r, int n) { return RandomDrawAt(r, n); }

uint32_t Next() {
  uint32_t& seed = Seed();
  seed = Step(seed);
  return seed;
}
}  // namespace

int Random(int n) { return Scale(Next(), n); }

void RandomFill(int n, int* out, size_t count) {
  uint32_t& state = Seed();
  uint32_t seed = state;
  for (size_t i = 0; i < count; ++i) out[i] = Scale(seed = Step(seed), n);
  state = seed;
}

double RandomReal() { return Next() / 4294967296.0; }

void Randomize() {
  // The clock is the host's: the program's counts real milliseconds, a script's moves only with
  // its `wait`, so a script gives the same picture every run.
  Seed() = Host().GetTickCount();
}

TRandomLeap RandomLeap(uint64_t n) {
  // Squaring the one-step map halves what is left to do.
  TRandomLeap result, power{kMul, kAdd};
  for (; n; n >>= 1) {
    if (n & 1) result = {power.Mul * result.Mul, power.Mul * result.Add + power.Add};
    power = {power.Mul * power.Mul, power.Mul * power.Add + power.Add};
  }
  return result;
}

void SetRandSeed(uint32_t seed) { Seed() = seed; }
uint32_t RandSeed() { return Seed(); }

TRandomScope::TRandomScope(uint32_t seed) : Own(seed), Previous(tSeed) { tSeed = &Own; }
TRandomScope::~TRandomScope() { tSeed = Previous; }

}  // namespace vorbel
