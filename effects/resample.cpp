// The filtered resampler. Contributor lists are built once per destination column and row;
// the horizontal pass writes a work bitmap of the destination's width and the source's
// height, the vertical pass reads it into Dst.
//
// Every channel sum starts at 0 and adds channel x weight in list order, each product and
// each sum rounded to float. The fast loops keep exactly that order: the horizontal pass runs
// the three channels of a pixel in the lanes of one SSE register (four source rows at a time,
// which share one list), the vertical pass runs sixteen channel values of a destination row
// side by side. Lanes never mix, so each value sees the operations of the plain loop.
#include "effects/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/resample_passes.h"
#include "platform/errors.h"
#include "platform/parallel.h"
#include "platform/simd.h"

namespace vorbel {

using namespace resample;

// ---- Filters (single precision) ----

float BoxFilter(float x) { return x > -0.5f && x <= 0.5f ? 1.0f : 0.0f; }

float TriangleFilter(float x) {
  const float a = std::fabs(x);
  return a < 1.0f ? 1.0f - a : 0.0f;
}

float HermiteFilter(float x) {
  const float a = std::fabs(x);
  if (a >= 1.0f) return 0.0f;
  const float sq = a * a;
  return (2.0f * a - 3.0f) * sq + 1.0f;
}

float BellFilter(float x) {
  const float a = std::fabs(x);
  if (a < 0.5f) return 0.75f - x * x;
  if (a < 1.5f) {
    const float t = a - 1.5f;
    return 0.5f * (t * t);
  }
  return 0.0f;
}

float SplineFilter(float x) {
  const float a = std::fabs(x);
  if (a < 1.0f) {
    const float sq = x * x;
    return 0.5f * (sq * a) - sq + 2.0f / 3.0f;
  }
  if (a < 2.0f) {
    const float t = 2.0f - a;
    return t * t * t / 6.0f;
  }
  return 0.0f;
}

float Sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float t = static_cast<float>(3.14159265358979323846 * static_cast<double>(x));
  return static_cast<float>(std::sin(static_cast<double>(t)) / static_cast<double>(t));
}

float Lanczos3Filter(float x) {
  if (std::fabs(x) >= 3.0f) return 0.0f;
  return Sinc(x) * Sinc(x / 3.0f);
}

float MitchellFilter(float x) {
  const float a = std::fabs(x);
  const float sq = a * a;
  if (a < 1.0f) return (7.0f * (sq * a) - 12.0f * sq + 16.0f / 3.0f) / 6.0f;
  if (a < 2.0f) return (-7.0f / 3.0f * (sq * a) + 12.0f * sq - 20.0f * a + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

const std::array<TFilterEntry, 7> FilterTable = {{
    {"Box", BoxFilter, 0.5f},
    {"Triangle", TriangleFilter, 1.0f},
    {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},
    {"B-Spline", SplineFilter, 2.0f},
    {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f},
}};

const TFilterEntry* FindFilter(const char* Name) {
  for (const TFilterEntry& e : FilterTable)
    if (std::strcmp(e.Name, Name) == 0) return &e;
  return nullptr;
}

namespace {

// j reflected into 0 .. n - 1: -j left of the picture, 2n - 1 - j right of it, repeated until
// it lies inside (far-reaching filters on tiny pictures need more than one reflection). The
// two reflections compose to a shift by 2n - 1.
inline int Reflect(int64_t j, int n) {
  if (j >= 0 && j < n) return static_cast<int>(j);
  const int64_t p = 2 * static_cast<int64_t>(n) - 1;
  int64_t m = j % p;
  if (m < 0) m += p;
  return static_cast<int>(m < n ? m : p - m);
}

TContributorLists BuildLists(int dstLen, int srcLen, TFilterProc Filter, float Support) {
  TContributorLists L;
  L.start.reserve(static_cast<size_t>(dstLen) + 1);
  L.start.push_back(0);
  // The scale maps the first and last pixel centres onto each other.
  const float scale =
      srcLen == 1 ? static_cast<float>(dstLen) : static_cast<float>(static_cast<double>(dstLen - 1) / (srcLen - 1));
  if (scale == 0.0f) {
    // One destination pixel from a longer source: it takes the first source pixel.
    for (int i = 0; i < dstLen; ++i) {
      L.items.push_back(TContributor{0, 1.0f});
      L.start.push_back(L.items.size());
    }
    return L;
  }
  const bool shrinking = scale < 1.0f;
  const float width = shrinking ? Support / scale : Support;
  const float fscale = shrinking ? 1.0f / scale : 1.0f;
  // Room for Trunc(2 width + 1) entries a list, within reason; the vectors grow as needed.
  const double per = std::min(std::max(1.0, std::trunc(2.0 * width + 1.0)), 4096.0);
  L.items.reserve(static_cast<size_t>(dstLen) * static_cast<size_t>(per));
  for (int i = 0; i < dstLen; ++i) {
    const float center = static_cast<float>(i) / scale;
    const int64_t left = static_cast<int64_t>(std::floor(center - width));
    const int64_t right = static_cast<int64_t>(std::ceil(center + width));
    for (int64_t j = left; j <= right; ++j) {
      // center - j is exact in double; the quotient rounds once to float.
      const double d = static_cast<double>(center) - static_cast<double>(j);
      float weight;
      if (shrinking) weight = Filter(static_cast<float>(d / fscale)) / fscale;
      else weight = Filter(static_cast<float>(d));
      if (weight == 0.0f) continue;
      L.items.push_back(TContributor{Reflect(j, srcLen), weight});
    }
    L.start.push_back(L.items.size());
  }
  return L;
}

// HorizontalPass one channel at a time, with the same sums in the same order.
void HorizontalPassPlain(const TBitmap& Src, TBitmap& Work, const TContributorLists& L, int yb, int ye) {
  const int dw = Work.Width();
  for (int y = yb; y < ye; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Work.ScanLine(y);
    for (int i = 0; i < dw; ++i) {
      const TContributor* c = L.List(static_cast<size_t>(i));
      const size_t cnt = L.Count(static_cast<size_t>(i));
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (size_t t = 0; t < cnt; ++t)
          sum = sum + static_cast<float>(s[3 * static_cast<size_t>(c[t].k) + ch]) * c[t].w;
        d[3 * static_cast<size_t>(i) + ch] = ClampRound(sum);
      }
    }
  }
}

// VerticalPass byte by byte, with the same sums in the same order.
void VerticalPassPlain(const TBitmap& Work, TBitmap& Dst, const TContributorLists& L, int ib, int ie) {
  ForEachVerticalRow(Work, Dst, L, ib, ie,
                     [](uint8_t* d, const uint8_t* const* rows, const TContributor* c, size_t cnt, size_t n) {
                       VerticalBytes(d, rows, c, cnt, 0, n);
                     });
}

}  // namespace

void StretchFiltered(TBitmap& Src, TBitmap& Dst, TFilterProc Filter, float Support) {
  if (Src.Width() < 1 || Src.Height() < 1) throw EVorbelError("Source bitmap too small");
  if (Src.PixelFormat() != pf24bit) Src.SetPixelFormat(pf24bit);
  if (Dst.PixelFormat() != pf24bit) Dst.SetPixelFormat(pf24bit);
  const int sw = Src.Width(), sh = Src.Height(), dw = Dst.Width(), dh = Dst.Height();
  if (dw < 1 || dh < 1) return;
  TBitmap work(dw, sh, pf24bit);
  // The pass kernels, chosen once: SSE2 (every x86-64 processor) unless VORBEL_NO_SIMD=1.
#if VORBEL_X86
  static const THorizontalPass kHorizontal = SimdAllowed() ? HorizontalPassSse2 : HorizontalPassPlain;
  static const TVerticalPass kVertical = SimdAllowed() ? VerticalPassSse2 : VerticalPassPlain;
#else
  static const THorizontalPass kHorizontal = HorizontalPassPlain;
  static const TVerticalPass kVertical = VerticalPassPlain;
#endif
  {
    const TContributorLists cols = BuildLists(dw, sw, Filter, Support);
    // Every row (then every column) is computed on its own: bands run in parallel.
    ParallelRows(0, sh, [&](int b, int e) { kHorizontal(Src, work, cols, b, e); });
  }
  const TContributorLists rows = BuildLists(dh, sh, Filter, Support);
  ParallelRows(0, dh, [&](int b, int e) { kVertical(work, Dst, rows, b, e); });
  Dst.MarkAllChanged();
}

}  // namespace vorbel
