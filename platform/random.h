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
// Reseeds from the clock.
void Randomize();
void SetRandSeed(uint32_t seed);
uint32_t RandSeed();

}  // namespace vorbel
