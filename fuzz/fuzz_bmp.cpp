// Decodes arbitrary bytes as a BMP file. A picture that decodes must survive a write and a
// second read unchanged; anything else must end in one of our exceptions.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_limits.h"
#include "platform/bitmap.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorbel::TBitmap bmp;
  try {
    bmp.LoadFromMemory(data, size);
  } catch (const vorbel::EVorbelError&) {
    return 0;
  }
  std::vector<uint8_t> file = bmp.SaveToMemory();
  vorbel::TBitmap back;
  back.LoadFromMemory(file.data(), file.size());
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height() || back.PixelFormat() != bmp.PixelFormat())
    __builtin_trap();
  for (int y = 0; y < bmp.Height(); ++y)
    if (std::memcmp(back.ScanLine(y), bmp.ScanLine(y), static_cast<size_t>(bmp.Width()) * bmp.BytesPerPixel()) != 0)
      __builtin_trap();
  return 0;
}
