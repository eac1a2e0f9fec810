// The source positions of FishEye and Twist, one pixel at a time (fx_sampled.cpp).
#pragma once
#include <cstdint>

#include "platform/bitmap.h"

namespace vorbel::fx {

// Where Twist samples for the pixel at offset (dx, dy) from the centre (cx, cy). quick: the
// double path, which falls back to the rule wherever it cannot prove the rule's floats; the
// result is the rule's either way.
void TwistSource(float dx, float dy, int Amount, float cx, float cy, bool quick, float& sx, float& sy);
// Where FishEye samples for the pixel at offset (dx, dy) from the centre (mx, my), the lens rim
// at radius f.
void FishEyeSource(float dx, float dy, float f, float mx, float my, bool quick, float& sx, float& sy);

// Writes the wrapped bilinear sample of Src at (sx, sy) to the pixel d (Src not empty).
void SampleWrapped(const TBitmap& Src, float sx, float sy, uint8_t* d);

// One row's run of FishEye or Twist on the quick path, in picture coordinates.
struct TSampledSpan {
  const TBitmap* Src;
  bool Twist;  // Twist about (CX, CY) by Amount (not 0), or FishEye about it with rim F
  float CX, CY, F;
  int Amount;
};
// The pixels x0 .. x1 - 1 of row y into out (3 bytes each), the same bytes as the rule's, in
// vector lanes (fx_sampled_hwy.cpp). Src's pixels must fit 31-bit byte offsets.
void SampledSpan(const TSampledSpan& s, int y, int x0, int x1, uint8_t* out);

}  // namespace vorbel::fx
