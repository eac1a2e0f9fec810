#include "controls/zoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vorbel {

namespace {

constexpr TZoom kSteps[] = {{1, 32}, {1, 16}, {1, 8}, {1, 4},  {1, 3},  {1, 2},  {2, 3},  {1, 1},  {2, 1}, {3, 1},
                            {4, 1},  {6, 1},  {8, 1}, {12, 1}, {16, 1}, {24, 1}, {32, 1}, {48, 1}, {64, 1}};

TZoom Clamp(TZoom z) { return z < kMinZoom ? kMinZoom : kMaxZoom < z ? kMaxZoom : z; }

}  // namespace

TZoom ZoomIn(TZoom z) {
  for (TZoom s : kSteps)
    if (z < s) return s;
  return kMaxZoom;
}

TZoom ZoomOut(TZoom z) {
  for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
    if (*it < z) return *it;
  return kMinZoom;
}

TZoom ZoomOfScale(double scale) {
  if (!(scale > 0)) return TZoom{};
  for (TZoom s : kSteps)
    if (std::fabs(s.Scale() - scale) < 1e-9 * s.Scale()) return s;
  if (scale >= 1) return Clamp(TZoom{static_cast<int>(std::lround(scale * 1024)), 1024});
  return Clamp(TZoom{1024, static_cast<int>(std::lround(1024 / scale))});
}

TZoom FitZoom(int w, int h, int vw, int vh) {
  if (w <= 0 || h <= 0 || vw <= 0 || vh <= 0) return TZoom{};
  // vw / w against vh / h: the smaller ratio fits both ways.
  TZoom z = static_cast<int64_t>(vw) * h <= static_cast<int64_t>(vh) * w ? TZoom{vw, w} : TZoom{vh, h};
  if (!(z < TZoom{1, 1})) z = TZoom{z.Num / z.Den, 1};
  // Keep the ratio's terms small enough for the mapping's 64-bit products.
  while (z.Den > 65536 || z.Num > 65536) z = TZoom{std::max(1, z.Num / 2), std::max(1, z.Den / 2)};
  return Clamp(z);
}

QString ZoomText(TZoom z) {
  int64_t thousandths = static_cast<int64_t>(z.Num) * 100000 / z.Den;
  QString s = QString::number(thousandths / 1000);
  if (int64_t f = thousandths % 1000) {
    QString frac = QString::number(f).rightJustified(3, '0');
    while (frac.endsWith('0')) frac.chop(1);
    // A third and two thirds read as the whole percentages they are known by.
    if (frac.size() == 3 && z.Den % 3 == 0) frac.clear();
    if (!frac.isEmpty()) s += '.' + frac;
  }
  return s + '%';
}

}  // namespace vorbel
