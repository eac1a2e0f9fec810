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

// Gives this thread a generator of its own, starting at `seed`, until the scope ends: work
// rendered for the windows' own use (thumbnails) neither disturbs the program's sequence nor
// shares it with another thread.
class TRandomScope {
 public:
  explicit TRandomScope(uint32_t seed);
  ~TRandomScope();
  TRandomScope(const TRandomScope&) = delete;
  TRandomScope& operator=(const TRandomScope&) = delete;

 private:
  uint32_t Own;
  uint32_t* Previous;
};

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
