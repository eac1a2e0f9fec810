// Filtered resampling: a separable two-pass rescaler with a choice of reconstruction filters.
// For every destination column (then row) the contributing source pixels and their weights are
// computed once; the passes only multiply and add. Arithmetic is single precision: weights,
// products and sums are floats, each operation rounded to float.
#pragma once
#include <array>

#include "platform/bitmap.h"

namespace vorbel {

// A filter: weight of a source pixel at distance x, zero beyond its support.
using TFilterProc = float (*)(float x);

float BoxFilter(float x);       // 1 for -0.5 < x <= 0.5
float TriangleFilter(float x);  // 1 - |x| inside 1
float HermiteFilter(float x);   // (2|x| - 3) x^2 + 1 inside 1
float BellFilter(float x);      // quadratic bell, support 1.5
float SplineFilter(float x);    // cubic B-spline, support 2
float Sinc(float x);            // sin(pi x) / (pi x), 1 at 0
float Lanczos3Filter(float x);  // Sinc(x) Sinc(x / 3) inside 3
float MitchellFilter(float x);  // Mitchell-Netravali cubic, B = C = 1/3, support 2

struct TFilterEntry {
  const char* Name;
  TFilterProc Filter;
  float Support;
};

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell", in this order.
extern const std::array<TFilterEntry, 7> FilterTable;
// The entry of that name; null when there is none.
const TFilterEntry* FindFilter(const char* Name);

// Resamples Src (set to 24-bit) into Dst at Dst's own width and height; Dst becomes 24-bit.
// Scales map the first and last pixel centres onto each other; source positions beyond the
// edges reflect back into the picture. A destination of width (height) 1 takes the source's
// first column (row). Throws EVorbelError "Source bitmap too small" for a source without
// pixels, before anything changes.
void StretchFiltered(TBitmap& Src, TBitmap& Dst, TFilterProc Filter, float Support);

}  // namespace vorbel
