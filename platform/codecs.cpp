// What the PNG, WebP, TIFF and GIF codecs share: making room for a decoded picture, handing it
// over, and flattening alpha over white.
#include "platform/codecs.h"

#include <new>
#include <string>

#include "platform/errors.h"

namespace vorbel {

void AllocateDecoded(TBitmap& bmp, int width, int height, TPixelFormat pf) {
  try {
    bmp.Allocate(width, height, pf);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory for a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels");
  }
}

void TakeDecoded(TBitmap& dest, TBitmap& decoded) {
  bool transparent = dest.Transparent();
  TColor transparentColor = dest.TransparentColor();
  dest.Assign(std::move(decoded));
  dest.SetTransparent(transparent);
  dest.SetTransparentColor(transparentColor);
}

void CompositeOverWhite(const uint8_t* bgra, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
    const unsigned a = bgra[3], white = 255 * (255 - a) + 127;
    // Read all four bytes before writing: in place, bgr trails bgra.
    const unsigned b = bgra[0], g = bgra[1], r = bgra[2];
    bgr[0] = static_cast<uint8_t>((b * a + white) / 255);
    bgr[1] = static_cast<uint8_t>((g * a + white) / 255);
    bgr[2] = static_cast<uint8_t>((r * a + white) / 255);
  }
}

void FlattenAlpha(TBitmap& bmp) {
  TBitmap flat;
  AllocateDecoded(flat, bmp.Width(), bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) CompositeOverWhite(bmp.ScanLine(y), flat.ScanLine(y), bmp.Width());
  bmp.Assign(std::move(flat));
}

const TBitmap& As24Bit(const TBitmap& src, TBitmap& scratch) {
  if (src.PixelFormat() == pf24bit) return src;
  try {
    scratch.Assign(src);
    scratch.SetPixelFormat(pf24bit);
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to save the picture");
  }
  return scratch;
}

}  // namespace vorbel
