// Streaming stores of the quarter turn (see fx_turn_kernels.h).
#include <emmintrin.h>

#include "effects/fx_turn_kernels.h"

namespace vorbel::fx::turn {

void StreamLines(uint8_t* q, const uint8_t* p, size_t lines) {
  for (size_t l = 0; l < lines; ++l, q += kLine, p += kLine)
    for (size_t i = 0; i < kLine; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(q + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
}

void StreamFence() { _mm_sfence(); }

}  // namespace vorbel::fx::turn
