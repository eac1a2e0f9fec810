// Image > Scale's resampler: per axis a table of taps (first source pixel, count, normalised
// weights padded to one length), then for every destination row the vertical sum of its source
// rows into a float row and the horizontal sums of that row into the destination.
#include "effects/scale_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/codecs.h"
#include "platform/parallel.h"

namespace vorbel {

namespace {

struct TTaps {
  int size = 0;  // taps per destination pixel (the padding weights are 0)
  std::vector<int> first;
  std::vector<float> weight;  // size per destination pixel
};

TTaps MakeTaps(int srcSize, int dstSize, TFilterProc filter, float support) {
  const double scale = static_cast<double>(dstSize) / srcSize;
  const double widen = scale < 1 ? 1 / scale : 1;
  const double reach = std::max(0.5, support * widen);
  TTaps t;
  t.size = std::min(srcSize, static_cast<int>(std::ceil(2 * reach)) + 2);
  t.first.resize(static_cast<size_t>(dstSize));
  t.weight.assign(static_cast<size_t>(dstSize) * t.size, 0.0f);
  std::vector<double> w;
  for (int i = 0; i < dstSize; ++i) {
    const double centre = (i + 0.5) / scale;
    int lo = std::max(0, static_cast<int>(std::floor(centre - reach)));
    int hi = std::min(srcSize - 1, static_cast<int>(std::ceil(centre + reach)));
    w.assign(static_cast<size_t>(hi - lo + 1), 0.0);
    double sum = 0;
    for (int j = lo; j <= hi; ++j) sum += w[j - lo] = filter(static_cast<float>((j + 0.5 - centre) / widen));
    // Trim zero weights at both ends so that the taps fit the padded length.
    while (lo < hi && w[0] == 0) w.erase(w.begin()), ++lo;
    while (hi > lo && w.back() == 0) w.pop_back(), --hi;
    if (sum == 0) {  // a filter narrower than the pixel spacing: the nearest pixel
      lo = std::clamp(static_cast<int>(std::floor(centre)), 0, srcSize - 1);
      w.assign(1, 1.0);
      sum = 1;
    }
    const int n = static_cast<int>(w.size());
    // Keep the pixel's taps inside [first, first + size) and inside the picture.
    const int first = std::clamp(lo, 0, srcSize - t.size);
    t.first[i] = first;
    float* dw = t.weight.data() + static_cast<size_t>(i) * t.size;
    for (int k = 0; k < n && lo + k - first < t.size; ++k) dw[lo + k - first] = static_cast<float>(w[k] / sum);
  }
  return t;
}

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

void ScaleArea(const TBitmap& picture, TBitmap& dst, TFilterProc filter, float support) {
  TBitmap copy;
  const TBitmap& src = As24Bit(picture, copy);
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  dst.SetPixelFormat(pf24bit);
  const TTaps across = MakeTaps(sw, dw, filter, support), down = MakeTaps(sh, dh, filter, support);
  const int rowValues = sw * 3;
  ParallelRows(0, dh, [&](int y0, int y1) {
    std::vector<float> row(static_cast<size_t>(rowValues));
    for (int y = y0; y < y1; ++y) {
      // Down: the source rows of this destination row, weighted, two at a time.
      const float* wy = down.weight.data() + static_cast<size_t>(y) * down.size;
      const int fy = down.first[y];
      std::fill(row.begin(), row.end(), 0.0f);
      float* r = row.data();
      int k = 0;
      for (; k + 1 < down.size; k += 2) {
        const float w0 = wy[k], w1 = wy[k + 1];
        if (w0 == 0 && w1 == 0) continue;
        const uint8_t* s0 = src.ScanLine(fy + k);
        const uint8_t* s1 = src.ScanLine(fy + k + 1);
        for (int i = 0; i < rowValues; ++i) r[i] += w0 * s0[i] + w1 * s1[i];
      }
      if (k < down.size && wy[k] != 0) {
        const float w0 = wy[k];
        const uint8_t* s0 = src.ScanLine(fy + k);
        for (int i = 0; i < rowValues; ++i) r[i] += w0 * s0[i];
      }
      // Across: each destination pixel from its taps of the row.
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x < dw; ++x, d += 3) {
        const float* wx = across.weight.data() + static_cast<size_t>(x) * across.size;
        const float* p = r + static_cast<size_t>(across.first[x]) * 3;
        float b = 0, g = 0, rr = 0;
        for (int t = 0; t < across.size; ++t, p += 3) {
          b += wx[t] * p[0];
          g += wx[t] * p[1];
          rr += wx[t] * p[2];
        }
        d[0] = ToByte(b);
        d[1] = ToByte(g);
        d[2] = ToByte(rr);
      }
    }
  });
  dst.MarkAllChanged();
}

}  // namespace vorbel
