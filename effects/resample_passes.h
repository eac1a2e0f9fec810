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
  int k;    // source index
  float w;  // weight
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

// Destination rows ib .. ie - 1 of Dst: for each, the Work rows of its list, then
// fill(d, rows, c, cnt, n) computes its n bytes at d from them with the weights c.
template <class Fill>
inline void ForEachVerticalRow(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie,
                               Fill fill) {
  const size_t n = static_cast<size_t>(Dst.Width()) * 3;
  std::vector<const uint8_t*> rows;
  for (int i = ib; i < ie; ++i) {
    const TContributor* c = L.List(static_cast<size_t>(i));
    const size_t cnt = L.Count(static_cast<size_t>(i));
    rows.resize(cnt);
    for (size_t t = 0; t < cnt; ++t) rows[t] = Work.ScanLine(c[t].k);
    fill(Dst.ScanLine(i), rows.data(), c, cnt, n);
  }
}

// Bytes from .. n - 1 of a destination row, one by one.
inline void VerticalBytes(uint8_t* d, const uint8_t* const* rows, const TContributor* c, size_t cnt, size_t from,
                          size_t n) {
  for (size_t x = from; x < n; ++x) {
    float sum = 0.0f;
    for (size_t t = 0; t < cnt; ++t) sum = sum + static_cast<float>(rows[t][x]) * c[t].w;
    d[x] = ClampRound(sum);
  }
}

// Source rows yb .. ye - 1 of Src into Work (the destination's width), through the column lists.
using THorizontalPass = void (*)(const TBitmap& Src, TBitmap& Work, const TContributorLists& L, int yb, int ye);
// Destination rows ib .. ie - 1 of Dst from Work, through the row lists.
using TVerticalPass = void (*)(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie);

void HorizontalPassSse2(const TBitmap& Src, TBitmap& Work, const TContributorLists& L, int yb, int ye);
void VerticalPassSse2(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie);

}  // namespace vorbel::resample
