// The resampler of Image > Scale, built as photo programs build theirs: destination pixel i
// covers source positions [i / s, (i + 1) / s) for a scale s = destination / source size, its
// centre (i + 0.5) / s; a shrinking filter is widened by 1 / s so that every source pixel
// counts; weights are normalised to sum to 1 (taps beyond the edges are dropped), so a flat
// picture stays flat. The vertical pass runs first, in single precision, straight into the
// horizontal pass of the same row: no rounding to 8 bits between the passes.
#pragma once
#include "effects/resample.h"
#include "platform/bitmap.h"

namespace vorbel {

// Resamples src (other formats through a 24-bit copy) into dst at dst's own width and height; dst becomes 24-bit. Rows are
// computed in bands on the pool; the result is the same for every thread count. A source or
// destination without pixels leaves dst as it is.
void ScaleArea(const TBitmap& src, TBitmap& dst, TFilterProc filter, float support);

}  // namespace vorbel
