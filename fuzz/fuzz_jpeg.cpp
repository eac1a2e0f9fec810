// Decodes arbitrary bytes as a JPEG file; a small picture that decodes is encoded again, grey or
// in colour, and the result must decode to the same size. Failures must be our exceptions.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_limits.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorbel::TBitmap bmp;
  try {
    vorbel::TJPEGImage jpg;
    jpg.LoadFromMemory(data, size);
    jpg.DecodeTo(bmp);
  } catch (const vorbel::EVorbelError&) {
    return 0;
  }
  if (bmp.Width() * int64_t(bmp.Height()) > 4096) return 0;
  vorbel::TJPEGImage again;
  again.SetCompressionQuality(1 + data[size / 2] % 100);
  again.SetGrayscale(data[size - 1] & 1);
  again.Assign(bmp);
  vorbel::TBitmap back;
  again.DecodeTo(back);
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height()) __builtin_trap();
  return 0;
}
