// Reads arbitrary bytes as a picture file's metadata through exiv2 and, when some is found,
// writes it into a small JPEG; whatever comes out must read back. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/metadata.h"
#include "platform/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool unreadable = false;
  auto metadata = vorbel::TPictureMetadata::Read(data, size, &unreadable);
  if (!metadata) return 0;
  (void)metadata->Value("Exif.Image.Make");
  static const std::vector<uint8_t> jpeg = [] {
    vorbel::TBitmap b(8, 8, vorbel::pf24bit);
    return vorbel::EncodePicture(vorbel::TPictureKind::Jpeg, b, 50);
  }();
  std::vector<uint8_t> file = jpeg;
  if (metadata->WriteInto(file, 8, 8) && !vorbel::TPictureMetadata::Read(file.data(), file.size())) __builtin_trap();
  return 0;
}
