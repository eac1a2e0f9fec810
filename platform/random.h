// The one global pseudo-random generator. It starts from the same seed at every program start.
#pragma once
#include <cstdint>

namespace vorbel {

constexpr uint32_t DefaultRandSeed = 0;

// Uniform integer 0..n-1; 0 when n <= 0.
int Random(int n);
// Uniform real in [0, 1).
double RandomReal();
// Reseeds from the clock.
void Randomize();
void SetRandSeed(uint32_t seed);
uint32_t RandSeed();

}  // namespace vorbel
