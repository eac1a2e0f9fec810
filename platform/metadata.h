// What a photograph carries beside its pixels: EXIF (camera, date, GPS), XMP and IPTC (rights,
// captions), read and written through exiv2. A picture opened from a file keeps its metadata;
// saving writes it back, changed to fit the new file: Orientation 1 (the pixels were turned
// upright on opening), the new pixel size, colour space sRGB, no thumbnail.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorbel {

class TPictureMetadata {
 public:
  struct TImpl;
  explicit TPictureMetadata(std::unique_ptr<TImpl> impl);
  ~TPictureMetadata();
  TPictureMetadata(const TPictureMetadata&) = delete;
  TPictureMetadata& operator=(const TPictureMetadata&) = delete;

  // The metadata of a picture file held in memory (JPEG, PNG, WebP, TIFF); null when it has
  // none. When exiv2 refuses the file's metadata, *unreadable (when given) is set and the
  // result is null.
  static std::shared_ptr<const TPictureMetadata> Read(const uint8_t* data, size_t size, bool* unreadable = nullptr);

  // One value as exiv2 prints it, by its key ("Exif.Image.Make", "Exif.GPSInfo.GPSLatitude",
  // "Xmp.dc.rights", "Iptc.Application2.Copyright"); "" when absent.
  std::string Value(const std::string& key) const;

  // Writes the metadata into a picture file's bytes (JPEG, PNG, WebP, TIFF; each as its format
  // allows) for a picture of width x height. Returns false, with the bytes as they were, when
  // exiv2 refuses to write or to read back the result.
  bool WriteInto(std::vector<uint8_t>& file, int width, int height) const;

 private:
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vorbel
