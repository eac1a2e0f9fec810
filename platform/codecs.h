// The picture formats beside BMP and JPEG, one file each: PNG, WebP and TIFF (read and write),
// GIF (read). Every decoder follows the BMP reader's rules: sizes are checked against
// TBitmap::MaxPixels before anything is allocated, a file that cannot be read throws
// (EInvalidGraphic for its contents, ELimitError for its size) and leaves dest as it was, and
// dest's display settings (transparency) stay the caller's. Pictures load as 24-bit bitmaps;
// transparent pixels are composited over white, since a picture has no alpha channel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace vorbel {

// PNG: every bit depth (1, 2, 4, 8, 16), grey, palette and RGB, with or without alpha or a
// transparent colour, interlaced or not; an embedded ICC profile is converted to sRGB. Written as
// 8-bit RGB at a zlib level 0..9.
constexpr int DefaultPngLevel = 6;
void DecodePng(const uint8_t* data, size_t size, TBitmap& dest);
// The same, telling whether a critical chunk failed its CRC (it is used as it is).
void DecodePngReporting(const uint8_t* data, size_t size, TBitmap& dest, bool& damaged);
std::vector<uint8_t> EncodePng(const TBitmap& src, int level = DefaultPngLevel);

// WebP: still pictures, lossy or lossless, with or without alpha, and the first frame of an
// animation on its canvas; an ICCP profile is converted to sRGB. Written lossy at a quality
// 1..100, or lossless; at most WebpMaxSize pixels each way.
constexpr int WebpMaxSize = 16383;
void DecodeWebp(const uint8_t* data, size_t size, TBitmap& dest);
std::vector<uint8_t> EncodeWebp(const TBitmap& src, int quality, bool lossless);

// TIFF: the first page, in any layout libtiff's RGBA interface reads and the layouts of
// tiff_samples.h, turned upright as its Orientation tag says. Strips or tiles whose data does
// not decode show grey, and the result is true (a damaged file); a file none of whose data
// decodes is refused. Written (by Save and the batch) as 8-bit RGB, deflate with the horizontal
// predictor, marked sRGB by an embedded profile.
bool DecodeTiff(const uint8_t* data, size_t size, TBitmap& dest);
std::vector<uint8_t> EncodeTiff(const TBitmap& src);

// GIF: the first frame on its logical screen (white where the frame does not reach or is
// transparent).
void DecodeGif(const uint8_t* data, size_t size, TBitmap& dest);

// ---- shared by the decoders ----

// Makes bmp a w x h picture of format pf, ready to be filled by a decoder; a failed
// allocation throws ELimitError. The size must have passed CheckPictureSize.
void AllocateDecoded(TBitmap& bmp, int width, int height, TPixelFormat pf = pf24bit);
// Hands a decoded picture to dest, keeping dest's transparency settings.
void TakeDecoded(TBitmap& dest, TBitmap& decoded);
// B, G, R, A pixels composited over white into B, G, R (in place is allowed: bgr == bgra).
void CompositeOverWhite(const uint8_t* bgra, uint8_t* bgr, int width);
// A pf32bit picture whose fourth bytes are alpha, composited over white into a pf24bit one.
void FlattenAlpha(TBitmap& bmp);
// The picture as 24-bit rows: src itself when it is pf24bit, otherwise a copy made in scratch.
const TBitmap& As24Bit(const TBitmap& src, TBitmap& scratch);

}  // namespace vorbel
