// Short colour gradients along one row or column of a 24-bit bitmap, and the four-neighbour
// smoothing of one pixel. The gradient brush paints with them; the shaded shapes fill with
// DrawGradientRow.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/colors.h"

namespace vorbel {

// Pixels X1..X2 of Row (swapped when X2 < X1) run from C1 toward C2: single-precision steps
// (C2 - C1) / (X2 - X1) per channel are added before each pixel is written, so the first pixel
// already carries one step and the last lies one step beyond C2 (each channel rounded, ties to
// even, and held to 0..255). Pixels outside the bitmap are skipped; a row outside it draws
// nothing. With Smooth, the pixels just left and right of the span are smoothed. Bmp is made
// 24-bit; the written pixels are marked changed.
void DrawGradientRow(TBitmap& Bmp, int Row, int64_t X1, int64_t X2, TColor C1, TColor C2, bool Smooth = true);
// The same down Column, rows Y1..Y2, smoothing the pixels just above and below.
void DrawGradientColumn(TBitmap& Bmp, int Column, int64_t Y1, int64_t Y2, TColor C1, TColor C2, bool Smooth = true);
// An interior pixel of a 24-bit bitmap becomes, channel by channel, (up + down + left + right)
// shr 2 of its four neighbours; pixels on the border rows and columns (and outside) stay.
void SmoothPixel(TBitmap& Bmp, int64_t X, int64_t Y);

}  // namespace vorbel
