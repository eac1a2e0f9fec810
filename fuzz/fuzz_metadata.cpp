// Reads arbitrary bytes as a picture file's metadata through exiv2 and, when some is found,
// writes it into a small JPEG; whatever comes out must read back and still decode to the same
// size. Nothing may crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"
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
  if (!metadata->WriteInto(file, 8, 8)) {
    if (file != jpeg) __builtin_trap();  // a refused write leaves the bytes as they were
    return 0;
  }
  // What was written reads back (it may hold nothing, when all of it was the old file's own),
  // and the pixels are still there.
  bool bad = false;
  (void)vorbel::TPictureMetadata::Read(file.data(), file.size(), &bad);
  if (bad) __builtin_trap();
  vorbel::TBitmap back;
  try {
    vorbel::DecodePicture(vorbel::TPictureKind::Jpeg, file.data(), file.size(), back);
  } catch (const vorbel::EVorbelError&) {
    __builtin_trap();
  }
  if (back.Width() != 8 || back.Height() != 8) __builtin_trap();
  return 0;
}
