// The source positions of FishEye and Twist, one pixel at a time (fx_sampled.cpp).
#pragma once

namespace vorbel::fx {

// Where Twist samples for the pixel at offset (dx, dy) from the centre (cx, cy). quick: the
// double path, which falls back to the rule wherever it cannot prove the rule's floats; the
// result is the rule's either way.
void TwistSource(float dx, float dy, int Amount, float cx, float cy, bool quick, float& sx, float& sy);
// Where FishEye samples for the pixel at offset (dx, dy) from the centre (mx, my), the lens rim
// at radius f.
void FishEyeSource(float dx, float dy, float f, float mx, float my, bool quick, float& sx, float& sy);

}  // namespace vorbel::fx
