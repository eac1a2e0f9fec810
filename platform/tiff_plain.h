// TIFF pictures of plain layouts read strip by strip straight into the picture: 8-bit RGB,
// grey or palette samples, contiguous, no extra samples, rows from the top left. The pixels are
// the same as through libtiff's RGBA interface, which reads every other layout.
#pragma once
#include <tiffio.h>

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

namespace vorbel {

// Decodes the current directory of tif (a w x h picture whose size was checked; data and size
// the whole file) into dest as a 24-bit picture, colour profile applied. Returns false, leaving
// dest empty, when the layout is not plain or a strip cannot be read (the RGBA interface then
// reads it and reports the damage).
bool DecodeTiffPlainStrips(TIFF* tif, const uint8_t* data, size_t size, uint32_t w, uint32_t h, TBitmap& dest);

// Whether plain layouts are read this way (tests turn it off to compare with the RGBA path).
void SetTiffReadsPlainStrips(bool on);

}  // namespace vorbel
