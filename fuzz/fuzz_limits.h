// Shared set-up of the picture decoder fuzzers.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Small pictures keep the fuzzers fast; the size checks work the same at any limit.
  vorbel::TBitmap::MaxPixels = int64_t(1) << 22;
  return 0;
}
