// Decodes arbitrary bytes as a JPEG file and turns it as its EXIF block says (also band by band
// while decoding, which must give the same bytes); a small picture that decodes is encoded again, grey or
// in colour, and the result must decode to the same size. Failures must be our exceptions.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_limits.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/jpeg.h"
#include "platform/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The EXIF walk reads any bytes, as a whole file and as a bare EXIF block.
  const int orientation = vorbel::JpegOrientation(data, size).Value;
  if (orientation < 1 || orientation > 8 || vorbel::ExifOrientation(data, size).Value < 1) __builtin_trap();
  vorbel::TBitmap bmp;
  try {
    vorbel::TJPEGImage jpg;
    jpg.LoadFromMemory(data, size);
    jpg.DecodeTo(bmp);
  } catch (const vorbel::EVorbelError&) {
    return 0;
  }
  if (bmp.Width() * int64_t(bmp.Height()) > 4096) return 0;
  const int w = bmp.Width(), h = bmp.Height();
  vorbel::OrientUpright(bmp, orientation);
  if ((orientation >= 5 ? bmp.Height() : bmp.Width()) != w || (orientation >= 5 ? bmp.Width() : bmp.Height()) != h)
    __builtin_trap();
  {
    // Turned band by band while decoding: the same bytes, for every orientation.
    vorbel::TJPEGImage jpg;
    jpg.LoadFromMemory(data, size);
    const int o = 1 + data[0] % 8;
    vorbel::TBitmap whole, banded;
    jpg.DecodeTo(whole);
    vorbel::OrientUpright(whole, o);
    vorbel::DecodeJpegUpright(jpg, o, banded);
    if (banded.Width() != whole.Width() || banded.Height() != whole.Height()) __builtin_trap();
    for (int y = 0; y < whole.Height(); ++y)
      for (int x = 0; x < whole.Width() * 3; ++x)
        if (banded.ScanLine(y)[x] != whole.ScanLine(y)[x]) __builtin_trap();
  }
  vorbel::TJPEGImage again;
  again.SetCompressionQuality(1 + data[size / 2] % 100);
  again.SetGrayscale(data[size - 1] & 1);
  again.Assign(bmp);
  vorbel::TBitmap back;
  again.DecodeTo(back);
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height()) __builtin_trap();
  return 0;
}
