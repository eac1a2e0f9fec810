// TIFF layouts that libtiff's RGBA interface gets wrong or refuses, read from their samples:
// grey with alpha (associated or not, 8 or 16 bits), 32-bit float grey (0..1), CMYK of 8 or 16
// bits (through an embedded CMYK profile when there is one), CIELab of 8 or 16 bits (the CIE
// formula, white D65), and RGB with a profile and alpha or 16-bit samples (converted before the
// alpha meets white and before the samples become 8 bits).
#pragma once
#include <tiffio.h>

#include "platform/bitmap.h"

namespace vorbel {

// Decodes the current directory of tif, a w x h picture whose size was checked, into dest as
// a 24-bit picture in the file's stored orientation; returns false, touching nothing, when the
// layout is none of the above (the RGBA interface reads it). Damaged data throws EInvalidGraphic.
bool DecodeTiffSamples(TIFF* tif, uint32_t w, uint32_t h, TBitmap& dest);

}  // namespace vorbel
