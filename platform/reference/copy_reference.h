// The plain per-pixel rule of the canvas's stretch copies (CopyRect, StretchDraw, BrushCopy),
// one pixel at a time through Pixels and SetPixels, for the tests and the benchmarks to hold
// the fast copies of canvas_copy.cpp against.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/colors.h"
#include "platform/types.h"

namespace vorbel::reference {

// The source position for destination position p along one axis: the destination runs from d0
// over dl pixels, the source from s0 over sl (either length negative mirrors). The centre of
// each destination pixel is sampled: slo + (2d + 1) * |sl| / (2 |dl|). INT64_MIN where p lies
// outside the destination run.
int64_t StretchSample(int64_t p, int64_t d0, int64_t dl, int64_t s0, int64_t sl);

enum class TCopyRule { Copy, BrushCopy, Invert };

// Every pixel of Dst inside Dest (a rectangle of any orientation) takes its sample of Src in
// SrcRect, where it lies inside Src: copied, with Key replaced by Brush (BrushCopy), or xored
// with Dst's pixel (Invert). Nothing when either rectangle is empty. Src must not be Dst.
void StretchCopy(TBitmap& Dst, const TRect& Dest, const TBitmap& Src, const TRect& SrcRect, TCopyRule Rule,
                 TColor Brush = 0, TColor Key = 0);

}  // namespace vorbel::reference
