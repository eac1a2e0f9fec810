// The shaded fills of the sphere and rectangle tools (tools_shaded.cpp), exposed for tests.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/colors.h"

namespace vorbel {

// Fills the ellipse of radii rx, ry about (cx, cy) with gradient rows from C1 to C2 (each row
// smoothed at both ends), following an integer ellipse scan from the top row down to the
// centre row, bottom row of each pair first. Rows outside the bitmap are skipped without
// scanning through them.
void ShadeEllipse(TBitmap& Bmp, int64_t cx, int64_t cy, int64_t rx, int64_t ry, TColor C1, TColor C2);
// The half-width of the last span the scan draws on the row ry - j rows from the centre
// (j = 0 is the top and bottom row, j = ry the centre row).
int64_t ShadeEllipseHalfWidth(int64_t rx, int64_t ry, int64_t j);

// The interprect fill of the box x0..x1 x y0..y1 (inclusive, inside Bmp) from its four corner
// pixels in 20-bit fixed point. A box reaching outside Bmp paints nothing.
void InterpolateRect(TBitmap& Bmp, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

}  // namespace vorbel
