// Gradient lines and pixel smoothing (gradient_row.h).
#include "surface/gradient_row.h"

#include <algorithm>
#include <utility>

#include "platform/numeric.h"

namespace vorbel {

namespace {

// Running values start at C1 and take one step per pixel. A span that starts far before the
// bitmap's first pixel would spend most of its time on additions that write nothing: up to
// this many are made one by one, so the values stay exactly those of the full walk; past it
// (pen widths of many millions) the value at the first visible pixel is computed directly.
constexpr int64_t kExactLead = int64_t(1) << 24;

struct TRun {
  float v[3];  // blue, green, red
  float d[3];
};

TRun StartRun(TColor C1, TColor C2, int64_t n) {
  const TColor a = ColorToRGB(C1), b = ColorToRGB(C2);
  const int from[3] = {GetBValue(a), GetGValue(a), GetRValue(a)};
  const int to[3] = {GetBValue(b), GetGValue(b), GetRValue(b)};
  TRun r;
  for (int i = 0; i < 3; ++i) {
    r.v[i] = static_cast<float>(from[i]);
    r.d[i] = n == 0 ? 0.0f : static_cast<float>(static_cast<extended>(to[i] - from[i]) / static_cast<extended>(n));
  }
  return r;
}

// Makes `lead` steps without writing.
void Advance(TRun& r, int64_t lead) {
  if (lead <= kExactLead) {
    for (int64_t k = 0; k < lead; ++k)
      for (int i = 0; i < 3; ++i) r.v[i] = r.v[i] + r.d[i];
    return;
  }
  for (int i = 0; i < 3; ++i)
    r.v[i] = static_cast<float>(static_cast<extended>(r.v[i]) + static_cast<extended>(lead) * r.d[i]);
}

// One step, then the pixel's three bytes.
void StepAndWrite(TRun& r, uint8_t* p) {
  for (int i = 0; i < 3; ++i) {
    r.v[i] = r.v[i] + r.d[i];
    p[i] = static_cast<uint8_t>(std::clamp<int64_t>(Round(r.v[i]), 0, 255));
  }
}

// Pixels A1..A2 along a row (Vertical false, Fixed = the row) or a column (Vertical true,
// Fixed = the column) of a 24-bit bitmap.
void GradientLine(TBitmap& Bmp, bool Vertical, int Fixed, int64_t A1, int64_t A2, TColor C1, TColor C2, bool Smooth) {
  if (Fixed < 0 || Fixed >= (Vertical ? Bmp.Width() : Bmp.Height())) return;
  Bmp.SetPixelFormat(pf24bit);
  if (A2 < A1) std::swap(A1, A2);
  TRun run = StartRun(C1, C2, A2 - A1);
  const int64_t first = std::max<int64_t>(A1, 0);
  const int64_t last = std::min<int64_t>(A2, (Vertical ? Bmp.Height() : Bmp.Width()) - 1);
  if (first <= last) {
    Advance(run, first - A1);
    for (int64_t a = first; a <= last; ++a) {
      const int i = static_cast<int>(a);
      StepAndWrite(run, Vertical ? Bmp.ScanLine(i) + 3 * Fixed : Bmp.ScanLine(Fixed) + 3 * i);
    }
    const int f = static_cast<int>(first), l = static_cast<int>(last) + 1;
    Bmp.MarkChanged(Vertical ? TRect{Fixed, f, Fixed + 1, l} : TRect{f, Fixed, l, Fixed + 1});
  }
  if (Smooth) {
    SmoothPixel(Bmp, Vertical ? Fixed : A1 - 1, Vertical ? A1 - 1 : Fixed);
    SmoothPixel(Bmp, Vertical ? Fixed : A2 + 1, Vertical ? A2 + 1 : Fixed);
  }
}

}  // namespace

void SmoothPixel(TBitmap& Bmp, int64_t X, int64_t Y) {
  if (!(X > 0 && X < Bmp.Width() - 1 && Y > 0 && Y < Bmp.Height() - 1)) return;
  Bmp.SetPixelFormat(pf24bit);
  const int x = static_cast<int>(X), y = static_cast<int>(Y);
  const uint8_t* up = Bmp.ScanLine(y - 1) + 3 * x;
  const uint8_t* down = Bmp.ScanLine(y + 1) + 3 * x;
  uint8_t* p = Bmp.ScanLine(y) + 3 * x;
  for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>((up[i] + down[i] + p[i - 3] + p[i + 3]) >> 2);
  Bmp.MarkChanged(TRect{x, y, x + 1, y + 1});
}

void DrawGradientRow(TBitmap& Bmp, int Row, int64_t X1, int64_t X2, TColor C1, TColor C2, bool Smooth) {
  GradientLine(Bmp, false, Row, X1, X2, C1, C2, Smooth);
}

void DrawGradientColumn(TBitmap& Bmp, int Column, int64_t Y1, int64_t Y2, TColor C1, TColor C2, bool Smooth) {
  GradientLine(Bmp, true, Column, Y1, Y2, C1, C2, Smooth);
}

}  // namespace vorbel
