// Image > Scale's resampler: flat pictures stay flat, pixels land where their area maps, the
// result is near the double precision rule and the same for every thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/reference/scale_reference.h"
#include "effects/scale_area.h"
#include "platform/parallel.h"

using namespace vorbel;

namespace {

void Fill(TBitmap& b, auto&& colour) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, colour(x, y));
}

// A picture with edges, ramps and fine detail, the same for every run.
void Busy(TBitmap& b) {
  Fill(b, [](int x, int y) {
    const int v = static_cast<int>(127.5 + 127.5 * std::sin(x * 0.37) * std::cos(y * 0.23));
    return RGB(v, (x * 9 + y * 5) & 255, ((x / 7 + y / 5) & 1) ? 230 : 20);
  });
}

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{7, 5}, {64, 40}, {33, 97}, {3, 1}, {1, 3}, {128, 128}};

}  // namespace

TEST(ScaleArea, FlatPicturesStayFlatWithEveryFilter) {
  // Unnormalised weights turned flat #808080 into a grid of 72..161 (Box) or ripples of
  // 124..136 (Triangle).
  TBitmap flat(50, 30, pf24bit);
  Fill(flat, [](int, int) { return RGB(128, 128, 128); });
  for (const TFilterEntry& f : FilterTable)
    for (Size s : kSizes) {
      TBitmap out(s.w, s.h, pf24bit);
      ScaleArea(flat, out, f.Filter, f.Support);
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
          ASSERT_EQ(out.GetPixel(x, y), RGB(128, 128, 128))
              << f.Name << " " << s.w << "x" << s.h << " at " << x << "," << y;
    }
}

TEST(ScaleArea, PixelsLandWhereTheirAreaMaps) {
  // A one-pixel line at x = 4 of 64, scaled 4 times: its area is [16, 20), its centre 17.5.
  TBitmap line(64, 4, pf24bit);
  Fill(line, [](int x, int) { return x == 4 ? clWhite : clBlack; });
  for (const char* name : {"Triangle", "Lanczos3", "Mitchell", "B-Spline", "Box"}) {
    const TFilterEntry& f = *FindFilter(name);
    TBitmap out(256, 16, pf24bit);
    ScaleArea(line, out, f.Filter, f.Support);
    double sum = 0, moment = 0;
    for (int x = 0; x < 256; ++x) {
      const double v = out.ScanLine(8)[x * 3];
      sum += v, moment += v * x;
    }
    EXPECT_NEAR(moment / sum, 17.5, 0.05) << name;
  }
  // Box shrinking by whole factors is the mean of each block.
  TBitmap blocks(8, 2, pf24bit);
  Fill(blocks, [](int x, int y) { return RGB(x * 20 + y * 10, 0, 0); });
  TBitmap mean(2, 1, pf24bit);
  ScaleArea(blocks, mean, BoxFilter, 0.5f);
  EXPECT_EQ(GetRValue(mean.GetPixel(0, 0)), 35);   // (0+20+40+60 + 10+30+50+70) / 8
  EXPECT_EQ(GetRValue(mean.GetPixel(1, 0)), 115);  // the same plus 80
}

TEST(ScaleArea, ComesNearTheDoublePrecisionRuleAndIsTheSameOnEveryThreadCount) {
  TBitmap src(90, 70, pf24bit);
  Busy(src);
  for (const TFilterEntry& f : FilterTable)
    for (Size s : kSizes) {
      TBitmap one(s.w, s.h, pf24bit), many(s.w, s.h, pf24bit);
      SetThreadCount(1);
      ScaleArea(src, one, f.Filter, f.Support);
      SetThreadCount(4);
      ScaleArea(src, many, f.Filter, f.Support);
      SetThreadCount(0);
      for (int y = 0; y < s.h; ++y)
        ASSERT_EQ(std::memcmp(one.ScanLine(y), many.ScanLine(y), static_cast<size_t>(s.w) * 3), 0) << f.Name;
      const std::vector<double> exact = reference::ScaleAreaExact(src, s.w, s.h, f.Filter);
      double worst = 0;
      for (int y = 0, n = 0; y < s.h; ++y)
        for (int i = 0; i < s.w * 3; ++i, ++n) {
          // Rounding to bytes moves a value by 0.5; clamping to 0..255 more where a filter
          // with negative lobes overshoots.
          const double e = std::clamp(exact[n], 0.0, 255.0);
          worst = std::max(worst, std::fabs(one.ScanLine(y)[i] - e));
        }
      EXPECT_LT(worst, 0.51) << f.Name << " " << s.w << "x" << s.h;
    }
}
