// The quarter turn behind TzelPaintFX::TurnRight, on raw 24-bit rows. Its paths are declared
// here so that the tests can run each of them against the plain rule.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorbel::fx {

// Pixel (x, y) of the w x h picture at src (rows srcStep bytes apart) goes to pixel (h - 1 - y, x)
// of the h x w picture at dst (rows dstStep bytes apart). The two pictures must not overlap.
// Chooses the fastest path for the processor and the size.
void TurnPixels(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep);

// The same on a chosen path: byte shuffles (used only when the processor has SSSE3) or plain
// copies, and streaming stores that send whole cache lines to memory without reading them first,
// or ordinary stores.
void TurnPixelsWith(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep, bool shuffles,
                    bool stream);

}  // namespace vorbel::fx
