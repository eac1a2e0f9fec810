/*
 * Paints a soft brush mark by blending a prepared bitmap, the dab, into a canvas. Size, colour and
 * shape are baked into the dab, so their setters redraw it, while intensity is read only when a
 * mark is drawn. Drawing copies the background under the mark, mixes the dab into it and draws the
 * mixture back with white left out. White thus means "outside the shape" through the whole path. A
 * separate tick check paces repeated marks.
 */
#include "surface/kwAirBrush.h"

#include <array>

#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/numeric.h"

namespace vorbel {

TkwAirBrush::TkwAirBrush() : FDab(std::make_unique<TBitmap>()), FLastTick(Host().GetTickCount()) { BuildDab(); }

TkwAirBrush::~TkwAirBrush() = default;

void TkwAirBrush::SetSize(int value) {
  // A size outside 10..200 is ignored, not clamped, so the old dab stays in use.
  if (value == FSize || value < 10 || value > 200) return;
  FSize = value;
  BuildDab();
}

void TkwAirBrush::SetColor(TColor value) {
  FColor = value;
  BuildDab();
}

void TkwAirBrush::SetIntensity(int value) {
  if (value == FIntensity || value < 1 || value > 100) return;
  FIntensity = value;
}

void TkwAirBrush::SetShape(TAirBrushShape value) {
  FShape = value;
  BuildDab();
}

bool TkwAirBrush::TimeToDraw() {
  uint32_t now = Host().GetTickCount();
  // Unsigned difference: right across the counter's wrap for gaps below 49.7 days.
  int64_t elapsed = static_cast<uint32_t>(now - FLastTick);
  // The gap must exceed the interval: with an interval of 50, 50 ticks give false and 51 give
  // true. A refusal leaves FLastTick alone, so waiting time adds up across calls.
  if (elapsed <= static_cast<int64_t>(FInterval)) return false;
  FLastTick = now;
  return true;
}

void TkwAirBrush::BuildDab() {
  const int w = FSize, h = FSize;
  TBitmap& dab = *FDab;
  dab.SetPixelFormat(pf24bit);
  dab.SetSize(w, h);
  TCanvas& c = dab.Canvas();
  c.Pen().SetMode(pmCopy);
  c.Brush().SetColor(clWhite);
  c.FillRect(TRect{0, 0, w, h});
  // Without an outline, the shapes consist of FColor alone on the white ground.
  c.Pen().SetStyle(psClear);
  c.Brush().SetColor(FColor);
  switch (FShape) {
    case absRound: c.Ellipse(0, 0, w, h); break;
    case absSquare: c.Rectangle(0, 0, w, h); break;
    case absLeftSlash: {
      // For w = h = 40 the corners are (0,0), (10,0), (39,39) and (29,39): a diagonal band a
      // quarter of the width across.
      const std::array<TPoint, 4> p{{{0, 0}, {w / 4, 0}, {w - 1, h - 1}, {w - w / 4 - 1, h - 1}}};
      c.Polygon(p);
      break;
    }
    case absRightSlash: {
      const std::array<TPoint, 4> p{{{0, h - 1}, {w / 4, h - 1}, {w - 1, 0}, {w - w / 4 - 1, 0}}};
      c.Polygon(p);
      break;
    }
    case absHorizontal: c.Rectangle(0, h / 4, w - 1, h - h / 4 - 1); break;
    case absVertical: c.Rectangle(w / 4, 0, w - w / 4 - 1, h - 1); break;
    case absSpray: BuildSprayDab(); break;
  }
  dab.SetTransparentColor(clWhite);
  dab.SetTransparent(true);
}

void TkwAirBrush::BuildSprayDab() {
  TBitmap& dab = *FDab;
  const int a = dab.Width() / 2, b = dab.Height() / 2;
  // Dots sit on a fixed grid, every third pixel strictly inside the circle. At size 10 (a = b =
  // 5), (3,3) gives 8 < 25 and is set; (0,3) gives 29 and is not.
  for (int i = 0; i < dab.Height(); i += 3)
    for (int j = 0; j < dab.Width(); j += 3)
      if ((j - a) * (j - a) + (i - b) * (i - b) < a * a) dab.Canvas().SetPixels(j, i, FColor);
}

void TkwAirBrush::DrawDab(TCanvas& canvas, int x, int y) {
  const int s = FSize;
  const int left = x - s / 2, top = y - s / 2;
  TBitmap back(s, s, pf24bit);
  TBitmap result(s, s, pf24bit);
  back.Canvas().CopyRect(TRect{0, 0, s, s}, canvas, TRect{left, top, left + s, top + s});
  FDab->SetPixelFormat(pf24bit);
  BlendDab(back, *FDab, static_cast<extended>(FIntensity) / 100, result);
  result.SetTransparentColor(clWhite);
  result.SetTransparent(true);
  canvas.Draw(left, top, result);
}

// Every channel moves `amount` of the way from back to dab, rounded halves to even, in
// extended precision (10 % black over white: 0.9 * 255 is exactly 229.5 there, giving 230).
// A white dab pixel gives white, which the transparent draw then leaves out. The results for
// one dab channel value are worked out once per call, for all 256 back values, when first met.
void TkwAirBrush::BlendDab(const TBitmap& back, const TBitmap& dab, extended amount, TBitmap& result) {
  result.SetPixelFormat(pf24bit);
  result.SetSize(back.Width(), back.Height());
  const extended keep = 1 - amount;
  std::array<std::array<uint8_t, 256>, 256> mix;  // mix[dab][back]
  std::array<bool, 256> known{};
  auto mixRow = [&](uint8_t d) -> const uint8_t* {
    if (!known[d]) {
      for (int b = 0; b < 256; ++b) mix[d][b] = static_cast<uint8_t>(Round(keep * b + amount * d));
      known[d] = true;
    }
    return mix[d].data();
  };
  const int w = back.Width();
  for (int y = 0; y < back.Height(); ++y) {
    const uint8_t* b = back.ScanLine(y);
    const uint8_t* d = dab.ScanLine(y);
    uint8_t* r = result.ScanLine(y);
    for (int x = 0; x < w; ++x, b += 3, d += 3, r += 3) {
      // All three channels must be 255. Blending white instead would lighten the surroundings: at
      // 10 %, a background of 204 would become 209.
      if (d[0] == 255 && d[1] == 255 && d[2] == 255) {
        r[0] = r[1] = r[2] = 255;
        continue;
      }
      for (int k = 0; k < 3; ++k) r[k] = mixRow(d[k])[b[k]];
    }
  }
  result.MarkAllChanged();
}

}  // namespace vorbel
