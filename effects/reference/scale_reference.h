// The rule of Image > Scale's resampler written plainly: every destination value is the double
// precision sum over the source pixels of filter((j + 0.5 - centre) / widen) times the pixel,
// both axes at once, divided by the sum of the weights, rounded once at the end. ScaleArea
// follows it in single precision, separably; the tests and the benchmark measure how closely.
#pragma once
#include <vector>

#include "effects/resample.h"
#include "platform/bitmap.h"

namespace vorbel::reference {

// The exact (unrounded) values of src scaled to dw x dh, B, G, R per pixel, row after row.
// Separable (the weights are products), so it runs as two passes in double precision without
// rounding in between. Every source pixel is weighed: the filter is zero beyond its support.
std::vector<double> ScaleAreaExact(const TBitmap& src, int dw, int dh, TFilterProc filter);

// Peak signal-to-noise ratio in dB of a 24-bit picture against exact values (255 peak); a
// picture equal to the rounded values scores about 59 dB, as rounding alone costs that much.
double PsnrAgainst(const TBitmap& b, const std::vector<double>& exact);

}  // namespace vorbel::reference
