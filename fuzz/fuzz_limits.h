// Shared set-up of the picture decoder fuzzers.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"

// The decoders run at Vorbel's own pixel limit (TBitmap::MaxPixels as the program has it): with
// the fuzzer's memory limit (scripts/fuzz.sh gives them 512 MB) a small file that makes a decoder
// allocate far more than its data can describe is found as a failure.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }
