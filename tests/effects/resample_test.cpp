// The filtered resampler: the filters and their table, the documented small cases, the error
// for an empty source, one-pixel destinations, and the fast passes against a plain
// transcription of the rules on random pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/resample.h"
#include "fx_test_util.h"
#include "platform/errors.h"

namespace vorbel {
namespace {

using namespace fxtest;

// The three arrays run parallel to FilterTable, so a change to its order or contents needs the
// same change in each of them.
TEST(Filters, TableOrderAndSupports) {
  const char* names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float supports[] = {0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 3.0f, 2.0f};
  const TFilterProc procs[] = {BoxFilter,    TriangleFilter, HermiteFilter, BellFilter,
                               SplineFilter, Lanczos3Filter, MitchellFilter};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_STREQ(FilterTable[i].Name, names[i]);
    EXPECT_EQ(FilterTable[i].Support, supports[i]);
    EXPECT_EQ(FilterTable[i].Filter, procs[i]);
    EXPECT_EQ(FindFilter(names[i]), &FilterTable[i]);
  }
  // Names are matched with regard to case, and a miss gives nullptr.
  EXPECT_EQ(FindFilter("mitchell"), nullptr);
}

TEST(Filters, Values) {
  // The box counts 0.5 but not -0.5, so a centre midway between two source pixels takes one of
  // them, not both.
  EXPECT_EQ(BoxFilter(0.5f), 1.0f);
  EXPECT_EQ(BoxFilter(-0.5f), 0.0f);
  EXPECT_EQ(TriangleFilter(-0.25f), 0.75f);
  EXPECT_EQ(HermiteFilter(0.5f), 0.5f);
  EXPECT_EQ(BellFilter(1.0f), 0.125f);
  EXPECT_EQ(SplineFilter(0.0f), 2.0f / 3.0f);
  EXPECT_EQ(SplineFilter(1.5f), 0.125f / 6.0f);
  EXPECT_EQ(Sinc(0.0f), 1.0f);
  EXPECT_NEAR(Sinc(0.5f), 2 / 3.14159265, 1e-6);
  EXPECT_EQ(Lanczos3Filter(3.0f), 0.0f);
  // At whole offsets the weights are 1/18, 16/18 and 1/18, which add up to 1.
  EXPECT_NEAR(MitchellFilter(0.0f), 16.0 / 18.0, 1e-7);
  EXPECT_NEAR(MitchellFilter(1.0f), 1.0 / 18.0, 1e-6);
  EXPECT_EQ(MitchellFilter(2.0f), 0.0f);
  // Every filter is even and zero at its support.
  for (const TFilterEntry& e : FilterTable) {
    // These samples avoid 0.5, where the box is not even.
    for (float x : {0.1f, 0.7f, 1.3f, 2.2f}) EXPECT_EQ(e.Filter(x), e.Filter(-x)) << e.Name;
    EXPECT_EQ(e.Filter(e.Support + 0.01f), 0.0f) << e.Name;
  }
}

// With equal sizes the scale is 1 and each centre falls on a source pixel, where the triangle
// gives 1 and its neighbours 0.
TEST(StretchFiltered, SameSizeTriangleIsExact) {
  auto src = Noise(13, 7, 1);
  TBitmap dst(13, 7);
  StretchFiltered(*src, dst, TriangleFilter, 1.0f);
  EXPECT_EQ(Bytes(dst), Bytes(*src));
}

// The scale is (4 - 1) / (2 - 1) = 3, so the centres are 0, 1/3, 2/3 and 1: the first two lie
// within half a pixel of source 0, the others of source 1.
TEST(StretchFiltered, BoxEnlargesTwoToFour) {
  auto src = FromPixels(2, 1, {Grey(10), Grey(200)});
  TBitmap dst(4, 1);
  StretchFiltered(*src, dst, BoxFilter, 0.5f);
  EXPECT_EQ(At(dst, 0, 0), Grey(10));
  EXPECT_EQ(At(dst, 1, 0), Grey(10));
  EXPECT_EQ(At(dst, 2, 0), Grey(200));
  EXPECT_EQ(At(dst, 3, 0), Grey(200));
}

TEST(StretchFiltered, MitchellKeepsAUniformGrey) {
  for (auto [w, h] : {std::pair{5, 4}, {1, 1}, {2, 3}, {40, 30}}) {
    auto src = Filled(w, h, Px{77, 128, 201});
    TBitmap dst(w * 3 + 2, h * 2 + 1);
    StretchFiltered(*src, dst, MitchellFilter, 2.0f);
    EXPECT_EQ(Bytes(dst), Bytes(*Filled(dst.Width(), dst.Height(), Px{77, 128, 201}))) << w << "x" << h;
  }
}

TEST(StretchFiltered, EmptySourceRaisesAndChangesNothing) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
    TBitmap src(w, h, pf32bit);
    auto dst = Noise(3, 3, 2);
    const auto before = Bytes(*dst);
    try {
      StretchFiltered(src, *dst, MitchellFilter, 2.0f);
      ADD_FAILURE() << "no error for " << w << "x" << h;
    } catch (const EVorbelError& e) {
      EXPECT_STREQ(e.what(), "Source bitmap too small");
    }
    EXPECT_EQ(Bytes(*dst), before);
    // The source still has its 32-bit format, so the error comes before any conversion.
    EXPECT_EQ(src.PixelFormat(), pf32bit);
  }
}

// Shrinking to one pixel makes the scale 0, which selects index 0 instead of averaging. The column
// and row keep their other side's size, so the triangle copies along it exactly.
TEST(StretchFiltered, OnePixelDestinationsTakeTheFirstColumnOrRow) {
  auto src = Noise(9, 6, 3);
  TBitmap one(1, 1);
  StretchFiltered(*src, one, MitchellFilter, 2.0f);
  EXPECT_EQ(At(one, 0, 0), At(*src, 0, 0));
  TBitmap column(1, 6), row(9, 1);
  StretchFiltered(*src, column, TriangleFilter, 1.0f);
  StretchFiltered(*src, row, TriangleFilter, 1.0f);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(At(column, 0, y), At(*src, 0, y));
  for (int x = 0; x < 9; ++x) EXPECT_EQ(At(row, x, 0), At(*src, x, 0));
  TBitmap empty(0, 4);
  StretchFiltered(*src, empty, MitchellFilter, 2.0f);
  EXPECT_EQ(empty.Width(), 0);
}

// ---- The rules written out plainly ----

struct Contrib {
  int k;
  float w;
};

// Mirrors an index into 0..n-1, differently at the two ends: for n = 5, -1 becomes 1 (pixel 0 is
// not repeated) but 5 becomes 4 (the last pixel is). It loops because a wide filter on a small
// source can land outside again: for n = 1, 2 goes to -1, 1, then 0.
int ReflectPlain(long j, int n) {
  while (j < 0 || j >= n) j = j < 0 ? -j : (n - j) + n - 1;
  return static_cast<int>(j);
}

std::vector<std::vector<Contrib>> Lists(int dst, int src, TFilterProc f, float support) {
  std::vector<std::vector<Contrib>> lists(dst);
  // End pixels map to end pixels: 17 to 40 gives 39 / 16, so i = 39 has centre 16. A one-pixel
  // source would divide by zero, hence its own case.
  const float scale = src == 1 ? static_cast<float>(dst) : static_cast<float>(dst - 1) / static_cast<float>(src - 1);
  for (int i = 0; i < dst; ++i) {
    // Happens when dst is 1 and src is larger; the division for the centre below would fail.
    if (scale == 0) {
      lists[i].push_back({0, 1.0f});
      continue;
    }
    const float center = static_cast<float>(i) / scale;
    if (scale < 1) {
      // When shrinking, the filter is widened by fs and its weights divided by fs, keeping their
      // sum near 1. For 40 to 9, fs is 39 / 8 = 4.875, so a support of 2 reaches 9.75 source
      // pixels each way.
      const float w = support / scale, fs = 1.0f / scale;
      for (long j = static_cast<long>(std::floor(center - w)); j <= static_cast<long>(std::ceil(center + w)); ++j) {
        // The mix of double and float matters: another precision can alter a weight's last bits
        // and with them a rounded byte.
        const float wt = f(static_cast<float>((static_cast<double>(center) - j) / fs)) / fs;
        // Reflected indices are not merged, so one k may appear several times.
        if (wt != 0) lists[i].push_back({ReflectPlain(j, src), wt});
      }
    } else {
      for (long j = static_cast<long>(std::floor(center - support));
           j <= static_cast<long>(std::ceil(center + support)); ++j) {
        const float wt = f(static_cast<float>(static_cast<double>(center) - j));
        if (wt != 0) lists[i].push_back({ReflectPlain(j, src), wt});
      }
    }
  }
  return lists;
}

// Filters with negative lobes can overshoot, so the limits come before the cast. Halves round to
// even by default: 2.5 gives 2.
uint8_t Clamp(float s) { return s > 255 ? 255 : s < 0 ? 0 : static_cast<uint8_t>(std::nearbyint(s)); }

// Columns are resampled first, then rows. The intermediate picture is rounded to bytes, so
// swapping the passes could change the result.
std::unique_ptr<TBitmap> Plain(const TBitmap& src, int dw, int dh, TFilterProc f, float support) {
  const int sw = src.Width(), sh = src.Height();
  TBitmap work(dw, sh);
  auto cols = Lists(dw, sw, f, support);
  for (int y = 0; y < sh; ++y)
    for (int i = 0; i < dw; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        // Floats are added in list order, which affects the rounding.
        float sum = 0;
        for (const Contrib& c : cols[i]) sum = sum + static_cast<float>(src.ScanLine(y)[c.k * 3 + ch]) * c.w;
        work.ScanLine(y)[i * 3 + ch] = Clamp(sum);
      }
  auto out = std::make_unique<TBitmap>(dw, dh);
  auto rows = Lists(dh, sh, f, support);
  for (int x = 0; x < dw; ++x)
    for (int i = 0; i < dh; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0;
        for (const Contrib& c : rows[i]) sum = sum + static_cast<float>(work.ScanLine(c.k)[x * 3 + ch]) * c.w;
        out->ScanLine(i)[x * 3 + ch] = Clamp(sum);
      }
  return out;
}

TEST(StretchFiltered, MatchesThePlainRulesOnRandomPictures) {
  struct Size {
    int sw, sh, dw, dh;
  };
  const Size sizes[] = {{17, 11, 40, 23}, {40, 23, 9, 7}, {3, 2, 2, 3},   {2, 2, 1, 5},
                        {1, 1, 6, 6},     {1, 7, 5, 2},   {31, 5, 31, 5}, {64, 9, 21, 33}};
  uint32_t seed = 10;
  for (const TFilterEntry& e : FilterTable)
    for (const Size& s : sizes) {
      auto src = Noise(s.sw, s.sh, ++seed);
      // Starts as 32-bit to show that the destination is converted to 24-bit.
      TBitmap dst(s.dw, s.dh, pf32bit);
      StretchFiltered(*src, dst, e.Filter, e.Support);
      EXPECT_EQ(dst.PixelFormat(), pf24bit);
      ASSERT_EQ(Bytes(dst), Bytes(*Plain(*src, s.dw, s.dh, e.Filter, e.Support)))
          << e.Name << " " << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
    }
}

}  // namespace
}  // namespace vorbel
