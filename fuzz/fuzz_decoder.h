// The body of the picture decoder fuzzers: a picture that decodes must be 24-bit and survive a
// lossless write and a second read unchanged; anything else must end in one of our exceptions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "platform/codecs.h"
#include "platform/errors.h"

template <class Decode, class Encode, class DecodeBack>
int FuzzDecoder(const uint8_t* data, size_t size, Decode decode, Encode encode, DecodeBack decodeBack) {
  vorbel::TBitmap bmp;
  try {
    decode(data, size, bmp);
  } catch (const vorbel::EVorbelError&) {
    return 0;
  }
  if (bmp.PixelFormat() != vorbel::pf24bit) __builtin_trap();
  std::vector<uint8_t> file = encode(bmp);
  vorbel::TBitmap back;
  decodeBack(file.data(), file.size(), back);
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height()) __builtin_trap();
  for (int y = 0; y < bmp.Height(); ++y)
    if (std::memcmp(back.ScanLine(y), bmp.ScanLine(y), static_cast<size_t>(bmp.Width()) * 3) != 0) __builtin_trap();
  return 0;
}

// Lossless PNG at the fastest level, for the decoders of formats Vorbel does not write.
inline std::vector<uint8_t> FuzzPng(const vorbel::TBitmap& b) { return vorbel::EncodePng(b, 1); }
