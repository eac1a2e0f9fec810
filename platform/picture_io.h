// Opening and saving pictures by file extension (".bmp", ".jpg", ".jpeg", any case), and the
// file and size checks the codecs share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorbel {

class TBitmap;

enum class TPictureKind { Unknown, Bmp, Jpeg };

TPictureKind PictureKindOf(const std::string& path);
// Loads into dest; dest stays as it was when the file cannot be read. An extension other than
// .bmp, .jpg or .jpeg throws EInvalidGraphic.
void LoadPicture(const std::string& path, TBitmap& dest);
// Saves; JPEG at the given quality. The old file stays intact when writing fails. An extension
// other than .bmp, .jpg or .jpeg throws EInvalidGraphic and writes nothing.
void SavePicture(const std::string& path, const TBitmap& src, int jpegQuality = 25);

// Writes bytes to path through a temporary file in the same folder, renamed over the target
// once everything is written and flushed. An existing target keeps its permissions.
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
void CheckCompressedSize(int64_t width, int64_t height, size_t dataBytes);

}  // namespace vorbel
