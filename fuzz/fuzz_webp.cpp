// Decodes arbitrary bytes as a WebP file (the first frame of an animation), checked by a
// lossless round trip.
#include "fuzz/fuzz_decoder.h"
#include "platform/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDecoder(
      data, size, vorbel::DecodeWebp,
      [](const vorbel::TBitmap& b) {
        // An animation's canvas may be larger than a WebP picture can be: checked through PNG.
        return b.Width() <= vorbel::WebpMaxSize && b.Height() <= vorbel::WebpMaxSize ? vorbel::EncodeWebp(b, 75, true)
                                                                                     : FuzzPng(b);
      },
      [](const uint8_t* d, size_t n, vorbel::TBitmap& b) {
        vorbel::DecodePicture(vorbel::SniffPictureKind(d, n), d, n, b);
      });
}
