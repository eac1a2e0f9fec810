/*
 * Computes a slow double-precision picture resize and scores a finished bitmap against it.
 * AxisWeights builds one normalised weight table per axis; ScaleAreaExact applies the row table,
 * then the column table, and returns values neither rounded nor clamped. PsnrAgainst walks that
 * same packed layout, so its bitmap must have the size the values were computed for. Three bytes
 * per pixel are read with no format conversion.
 */
#include "effects/reference/scale_reference.h"

#include <algorithm>
#include <cmath>

namespace vorbel::reference {

namespace {

// Weights of every source pixel for each destination pixel of one axis, normalised.
std::vector<std::vector<double>> AxisWeights(int n, int m, TFilterProc filter) {
  const double scale = static_cast<double>(m) / n, widen = scale < 1 ? 1 / scale : 1;
  std::vector<std::vector<double>> w(static_cast<size_t>(m), std::vector<double>(static_cast<size_t>(n)));
  for (int i = 0; i < m; ++i) {
    // Source position with pixel j's centre at j + 0.5. For n = 4, m = 2, pixel 0 has centre 1 and
    // widen 2, so a box of half-width 0.5 weighs sources 0 and 1 equally.
    const double centre = (i + 0.5) / scale;
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      const double x = (j + 0.5 - centre) / widen;
      sum += w[i][j] = filter(static_cast<float>(x));
    }
    // Without any weight the division below would fail, so the source pixel under the centre
    // counts alone.
    if (sum == 0) {
      w[i][std::clamp(static_cast<int>(std::floor(centre)), 0, n - 1)] = sum = 1;
    }
    for (double& v : w[i]) v /= sum;
  }
  return w;
}

}  // namespace

std::vector<double> ScaleAreaExact(const TBitmap& src, int dw, int dh, TFilterProc filter) {
  const int sw = src.Width(), sh = src.Height();
  const auto wx = AxisWeights(sw, dw, filter), wy = AxisWeights(sh, dh, filter);
  // Down first, in double, then across.
  std::vector<double> down(static_cast<size_t>(dh) * sw * 3, 0.0), out(static_cast<size_t>(dh) * dw * 3, 0.0);
  for (int y = 0; y < dh; ++y)
    for (int j = 0; j < sh; ++j) {
      const double w = wy[y][j];
      if (w == 0) continue;
      const uint8_t* s = src.ScanLine(j);
      double* d = down.data() + static_cast<size_t>(y) * sw * 3;
      for (int i = 0; i < sw * 3; ++i) d[i] += w * s[i];
    }
  // The non-zero span of each column's weights.
  std::vector<std::pair<int, int>> span(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) {
    int lo = 0, hi = sw - 1;
    while (lo < hi && wx[x][lo] == 0) ++lo;
    while (hi > lo && wx[x][hi] == 0) --hi;
    span[x] = {lo, hi};
  }
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int j = span[x].first; j <= span[x].second; ++j) {
        // Zeros can still lie inside the span, where a filter crosses zero.
        const double w = wx[x][j];
        if (w == 0) continue;
        const double* s = down.data() + (static_cast<size_t>(y) * sw + j) * 3;
        double* d = out.data() + (static_cast<size_t>(y) * dw + x) * 3;
        for (int c = 0; c < 3; ++c) d[c] += w * s[c];
      }
  return out;
}

double PsnrAgainst(const TBitmap& b, const std::vector<double>& exact) {
  double se = 0;
  size_t n = 0;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* p = b.ScanLine(y);
    // n runs on across rows, as exact has no row padding.
    for (int i = 0; i < b.Width() * 3; ++i, ++n) {
      const double e = p[i] - exact[n];
      se += e * e;
    }
  }
  const double mse = se / static_cast<double>(n);
  // Equal pictures would divide by zero, so they score a fixed 200; an mse of 1 gives about 48.1.
  return mse == 0 ? 200.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vorbel::reference
