// The view's zoom as an exact ratio (device pixels per picture pixel = Num / Den), the steps
// Zoom In and Zoom Out walk, and the mapping between device and picture pixels. Exact integer
// arithmetic, so a device pixel always lands on the same picture pixel at every zoom.
#pragma once
#include <QString>
#include <cstdint>

namespace vorbel {

struct TZoom {
  int Num = 1;
  int Den = 1;
  double Scale() const { return static_cast<double>(Num) / Den; }
  friend bool operator==(const TZoom& a, const TZoom& b) {
    return static_cast<int64_t>(a.Num) * b.Den == static_cast<int64_t>(b.Num) * a.Den;
  }
  friend bool operator<(const TZoom& a, const TZoom& b) {
    return static_cast<int64_t>(a.Num) * b.Den < static_cast<int64_t>(b.Num) * a.Den;
  }
};

constexpr TZoom kMinZoom{1, 32};
constexpr TZoom kMaxZoom{64, 1};

// floor(a / b) for b > 0, negative a included.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// The first device pixel of picture pixel p: ceil(p * Num / Den).
inline int64_t DeviceStart(int64_t p, TZoom z) { return -FloorDiv(-p * z.Num, z.Den); }
// The picture pixel under device pixel d: floor(d * Den / Num).
inline int64_t PictureAt(int64_t d, TZoom z) { return FloorDiv(d * z.Den, z.Num); }

// The next step above / below z (z itself need not be a step); kMaxZoom / kMinZoom at the ends.
TZoom ZoomIn(TZoom z);
TZoom ZoomOut(TZoom z);
// The nearest ratio to a scale (a step when within rounding of one), clamped to the range.
TZoom ZoomOfScale(double scale);
// The largest zoom that shows the whole w x h picture in a vw x vh area. Above 100 % it is a
// whole multiple, so that every picture pixel gets the same number of device pixels.
TZoom FitZoom(int w, int h, int vw, int vh);
// "25%", "6.25%", "33%", "800%": the percentage, cut (not rounded) to at most three decimals.
QString ZoomText(TZoom z);

}  // namespace vorbel
