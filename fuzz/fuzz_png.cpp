// Decodes arbitrary bytes as a PNG file, checked by a PNG round trip.
#include "fuzz/fuzz_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDecoder(data, size, vorbel::DecodePng, FuzzPng, vorbel::DecodePng);
}
