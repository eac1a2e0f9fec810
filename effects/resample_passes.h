// The filtered resampler's passes: the contributor lists they read and the two pass kernels,
// plain (resample.cpp) and SSE2 (resample_sse2.cpp), chosen once.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace vorbel::resample {

struct TContributor {
  int k;     // source index
  float w;   // weight
};

// The lists of one pass: list i is items[start[i] .. start[i + 1]).
struct TContributorLists {
  std::vector<size_t> start;
  std::vector<TContributor> items;
  size_t Count(size_t i) const { return start[i + 1] - start[i]; }
  const TContributor* List(size_t i) const { return items.data() + start[i]; }
};

inline uint8_t ClampRound(float sum) {
  if (sum > 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<uint8_t>(std::nearbyint(sum));
}

// Source rows yb .. ye - 1 of Src into Work (the destination's width), through the column lists.
using THorizontalPass = void (*)(const TBitmap& Src, TBitmap& Work, const TContributorLists& L, int yb, int ye);
// Destination rows ib .. ie - 1 of Dst from Work, through the row lists.
using TVerticalPass = void (*)(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie);

void HorizontalPassSse2(const TBitmap& Src, TBitmap& Work, const TContributorLists& L, int yb, int ye);
void VerticalPassSse2(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie);

}  // namespace vorbel::resample
