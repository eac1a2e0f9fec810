// Colour profiles through Little CMS: pictures with an embedded ICC profile are converted to
// sRGB when they load, so that they show and save as the file's author saw them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorbel {

class TBitmap;

// Converts bmp's pixels (24- or 32-bit; the fourth byte is left alone) from the colours the
// profile describes to sRGB. RGB profiles are used, grey ones when the pixels are grey
// (greyPixels: R = G = B, read from the blue byte); a profile Little CMS cannot read, or one for
// another colour space (CMYK, Lab...), leaves the pixels as they are, as if the file had none.
void ConvertProfileToSrgb(const uint8_t* profile, size_t size, TBitmap& bmp, bool greyPixels = false);

// The same for 16-bit samples (B, G, R and, with alpha, A a pixel; rows of exactly bmp's width),
// written into bmp's 8-bit pixels (pf32bit with alpha, which is reduced alongside): the
// conversion sees all 16 bits. Returns false, with bmp untouched, when the profile is not used.
bool ConvertProfile16ToSrgb(const uint8_t* profile, size_t size, const uint16_t* samples, bool alpha, bool greyPixels,
                            TBitmap& bmp);
// The plain reduction of a 16-bit sample to 8 bits, rounded.
inline uint8_t Reduce16(uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }

// Converts CMYK pixels (C, M, Y, K a pixel, 8-bit or, when sixteen, 16-bit samples; rows of
// exactly bmp's width; inverted, 255 = no ink, as Adobe applications store them in JPEG files)
// through a CMYK profile into bmp's 24-bit pixels as sRGB. Returns false, with bmp untouched, when
// the profile is not a CMYK one Little CMS reads.
bool ConvertCmykToSrgb(const uint8_t* profile, size_t size, const void* cmyk, bool inverted, TBitmap& bmp,
                       bool sixteen = false);

}  // namespace vorbel
