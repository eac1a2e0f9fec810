// Opening and saving pictures by file extension, in any case: ".bmp", ".dib", ".jpg", ".jpeg",
// ".jpe", ".jfif", ".png", ".webp", ".tif", ".tiff" (opened and saved), ".gif" (opened), and by
// content where the extension does not fit; and the file and size checks the codecs share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorbel {

class TBitmap;
class TPictureMetadata;

enum class TPictureKind { Unknown, Bmp, Jpeg, Png, Webp, Tiff, Gif };

TPictureKind PictureKindOf(const std::string& path);
// The format the first bytes of a file show (a JPEG, PNG, WebP, TIFF, GIF or BMP signature);
// Unknown when none matches.
TPictureKind SniffPictureKind(const uint8_t* data, size_t size);
// The same for a file's first bytes; Unknown when it cannot be read.
TPictureKind SniffPictureFile(const std::string& path);
// The format LoadPicture reads a file as: its extension's, or for an extension Vorbel does
// not know, its content's.
TPictureKind OpenedPictureKind(const std::string& path);
// What a load found beside the picture.
struct TLoadReport {
  // Part of the file was missing or corrupt; the picture shows what could be decoded and grey
  // for the rest.
  bool Damaged = false;
  // Something beside the pixels could not be used (an unreadable EXIF block): what, for a
  // message after the file's name; empty when all was well.
  std::string Note;
  // The file's EXIF, XMP and IPTC (JPEG, PNG, WebP, TIFF), for saving; null when it has none.
  std::shared_ptr<const TPictureMetadata> Metadata;
};
// Whether Vorbel writes pictures of that kind (GIF is only read).
bool CanSavePictureKind(TPictureKind kind);
// The extensions Vorbel opens, or saves, for messages: ".bmp, .jpg, ..., .tiff or .gif".
std::string OpenedExtensionsText();
std::string SavedExtensionsText();
// Loads into dest; dest stays as it was when the file cannot be read. The extension picks the
// decoder; when that decoder refuses the file, or the extension is not one Vorbel knows, the
// file's first bytes pick it. A file whose content no decoder knows throws EInvalidGraphic (an
// unknown extension) or the named decoder's error. A JPEG is turned upright as its EXIF
// Orientation says.
TLoadReport LoadPicture(const std::string& path, TBitmap& dest);
// Decodes a whole file held in memory, of the given kind (or, when that decoder refuses it, of
// the kind its first bytes show), into dest (untouched on failure).
TLoadReport DecodePicture(TPictureKind kind, const uint8_t* data, size_t size, TBitmap& dest);
// Saves; JPEG and lossy WebP at the given quality, WebP lossless when asked, with the metadata
// when given (JPEG, PNG, WebP and TIFF; left out when exiv2 cannot write it). The old file stays
// intact when writing fails. An extension Vorbel does not save throws EInvalidGraphic and writes
// nothing.
void SavePicture(const std::string& path, const TBitmap& src, int quality = 25, bool lossless = false,
                 const TPictureMetadata* metadata = nullptr);
// The bytes SavePicture writes for that kind.
std::vector<uint8_t> EncodePicture(TPictureKind kind, const TBitmap& src, int quality = 25, bool lossless = false);

// A regular file open for reading. Opening never waits (a FIFO or device named like a picture
// is refused, not read) and throws EFileError for anything but a regular file.
class TInputFile {
 public:
  explicit TInputFile(const std::string& path);
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  const std::string& Path() const { return path_; }
  // The size when opened.
  uint64_t Size() const { return size_; }
  // Reads up to n bytes from offset; fewer only at the end of the file. Throws EFileError.
  size_t ReadAt(uint64_t offset, void* dest, size_t n) const;

 private:
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Where an encoder writes its bytes, in order.
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(const void* data, size_t size) = 0;
};

// Writes a file whose bytes `produce` writes into the sink. Symbolic links are followed: the
// file they lead to is written and the links stay. Normally the bytes go to a temporary file
// in the target's folder, renamed over the target once written and flushed, so a failed save
// leaves the old file intact. When that folder refuses new files but the target exists and is
// writable, the whole file is produced in memory first and then written over the target in
// place (room reserved beforehand); that case is not atomic. An existing target keeps its
// permissions. Failures throw EFileError.
// The temporary file is ".NAME.vorbel-XXXXXX" beside the target; one that a killed save of the
// same target left is removed by the next save. A target with other hard links is written in
// place (as above), so that every name sees the new picture. Saving over a file keeps its owner
// and group where the saver may give them.
void WriteFileSafely(const std::string& path, const std::function<void(TByteSink&)>& produce);
// Ignores SIGXFSZ, so that a write past the file size limit (ulimit -f) fails with EFBIG and the
// save reports it, instead of the signal ending the program. Both programs call it at start.
void LetWritesFailPastFileSizeLimit();
// The same for bytes already in memory.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);

// Reads a whole regular file; throws EFileError when it cannot be read and ELimitError when it
// is larger than maxBytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes);

// Largest picture file the loaders read: room for a MaxPixels picture at 4 bytes a pixel plus
// headers, palettes and embedded profiles.
uint64_t MaxPictureFileBytes();

// Throws ELimitError unless a width x height picture fits TBitmap::MaxPixels. Both sizes must
// be positive.
void CheckPictureSize(int64_t width, int64_t height);

// Compressed data (BMP run lengths, JPEG) can describe a large picture in very few bytes. Beyond
// a floor of CompressedFloorPixels pixels a picture may claim at most CompressedPixelsPerByte
// pixels for every byte of its compressed data; more than that throws ELimitError, so a tiny
// hostile file cannot make the decoder allocate and fill a huge bitmap.
constexpr int64_t CompressedFloorPixels = int64_t(1) << 24;
constexpr int64_t CompressedPixelsPerByte = 1024;
// Formats whose compression reaches further (deflate on 1-bit pixels, LZW) pass their own bound.
void CheckCompressedSize(int64_t width, int64_t height, size_t dataBytes,
                         int64_t pixelsPerByte = CompressedPixelsPerByte);

}  // namespace vorbel
