// Decodes arbitrary bytes as a WebP file, checked by a lossless WebP round trip (PNG for an
// animation canvas wider or higher than a WebP picture can be written).
#include <cstring>

#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto encode = [](const vorbel::TBitmap& b) {
    if (b.Width() > vorbel::WebpMaxSize || b.Height() > vorbel::WebpMaxSize) return FuzzPng(b);
    return vorbel::EncodeWebp(b, 75, true);
  };
  auto decodeBack = [](const uint8_t* d, size_t n, vorbel::TBitmap& b) {
    if (n >= 4 && std::memcmp(d, "RIFF", 4) == 0) vorbel::DecodeWebp(d, n, b);
    else vorbel::DecodePng(d, n, b);
  };
  return FuzzDecoder(data, size, vorbel::DecodeWebp, encode, decodeBack);
}
