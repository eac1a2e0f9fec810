// The texture tools' colour tones and their 5 x 5 kernel filter (tools_texture.cpp).
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/colors.h"

namespace vorbel {

using TBlurKernel = int16_t[5][5];

// Per channel Trunc(p * a / 100) + Trunc(b * (100 - p) / 100), with p = |p| capped at 100 and
// both colours resolved to RGB first.
TColor MixPercent(TColor a, TColor b, int p);
// The bevel's light and dark tones of a colour.
TColor LightTone(TColor c);
TColor DarkTone(TColor c);

// Ones on the 16 border cells, zeros on the 9 inner ones (sum 16).
void FillRingKernel(TBlurKernel& kernel);

// Every pixel and channel becomes (sum of kernel[i][j] * pixel (x + i - 2, y + j - 2)) div the
// kernel's sum (1 when it is 0), clamped to 0..255; i counts columns, j rows, and positions
// outside the bitmap repeat the nearest edge pixel. All reads are of the bitmap as it was.
// The bitmap ends 24-bit.
void Convolve5x5(TBitmap& bitmap, const TBlurKernel& kernel);

}  // namespace vorbel
