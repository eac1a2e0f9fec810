// Decodes arbitrary bytes as a WebP file, checked by a lossless WebP round trip.
#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDecoder(
      data, size, vorbel::DecodeWebp, [](const vorbel::TBitmap& b) { return vorbel::EncodeWebp(b, 75, true); },
      vorbel::DecodeWebp);
}
