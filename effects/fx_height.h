// The moves behind TzelPaintFX::HeightMap for rising pixels, on raw 24-bit rows. Its paths are
// declared here so that the tests can run each of them against the plain rule.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorbel::fx {

// In place on the w x h picture at p (rows step bytes apart), rows from the top and pixels from
// the left: pixel (x, y), as it was before any move, is copied to (x, y - rise[B + G + R]) when
// that row is not above the picture. Every rise must be >= 0. Chooses the fastest path for the
// processor.
void RaisePixels(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t (&rise)[766]);

// The same on a chosen path: through a window of rows with vector instructions (used only when
// the processor has AVX2) or with plain code, or straight in the picture (for windows whose
// offsets would not fit 31 bits).
enum class RaisePath { kVector, kWindow, kDirect };
void RaisePixelsWith(uint8_t* p, ptrdiff_t step, int w, int h, const int64_t (&rise)[766], RaisePath path);

}  // namespace vorbel::fx
