// The one global pseudo-random generator. It starts from the same seed at every program start.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorbel {

constexpr uint32_t DefaultRandSeed = 0;

// Uniform integer 0..n-1; 0 when n <= 0.
int Random(int n);
// count successive draws of Random(n) into out, in order (for whole-picture loops).
void RandomFill(int n, int* out, size_t count);
// Uniform real in [0, 1).
double RandomReal();
// Reseeds from the clock: the host's millisecond tick count.
void Randomize();
void SetRandSeed(uint32_t seed);
uint32_t RandSeed();

// The generator's state n draws later is Mul * state + Add (mod 2^32). Whole-picture loops use it
// to find the draws of any pixel without making every draw before it.
struct TRandomLeap {
  uint32_t Mul = 1, Add = 0;
  uint32_t From(uint32_t state) const { return Mul * state + Add; }
};
TRandomLeap RandomLeap(uint64_t n);
// What Random(n) gives when the generator steps to `state`.
inline int RandomDrawAt(uint32_t state, int n) {
  return n <= 0 ? 0 : static_cast<int>((static_cast<uint64_t>(state) * static_cast<uint32_t>(n)) >> 32);
}

}  // namespace vorbel
