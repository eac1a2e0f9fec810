// Opening and saving pictures by file extension (".bmp", ".jpg", ".jpeg", any case).
#pragma once
#include <string>

namespace vorbel {

class TBitmap;

enum class TPictureKind { Unknown, Bmp, Jpeg };

TPictureKind PictureKindOf(const std::string& path);
// Loads into dest; dest stays as it was when the file cannot be read.
void LoadPicture(const std::string& path, TBitmap& dest);
// Saves; JPEG at the given quality. The old file stays intact when writing fails.
void SavePicture(const std::string& path, const TBitmap& src, int jpegQuality = 25);

// Writes bytes to path through a temporary file in the same folder, renamed over the target
// once everything is written and flushed.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace vorbel
