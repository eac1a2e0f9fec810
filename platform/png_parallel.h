// PNG pixel data written in parallel: the rows are filtered and deflated in parts of a fixed
// number of rows on the pool, and the parts are joined into one valid zlib stream. Every part
// but the first starts with the 32 KB of filtered data before it as its dictionary and every
// part but the last ends on a byte boundary, so the file is the same for any thread count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace vorbel {

// Rows a part holds for pictures this wide (the parts never depend on the thread count).
int PngRowsPerPart(int width);

// Whether a picture of this size is written in parts; smaller ones go through libpng whole.
bool PngSavesInParts(int width, int height);

// Appends the IDAT chunks of the 24-bit picture's pixels at zlib level `level`, one chunk a
// part: rows filtered as libpng's adaptive choice does (the least sum of the bytes as signed
// values), one zlib stream across all chunks. With a job, throws ECancelled when cancelled.
void AppendPngPixelChunks(const TBitmap& picture, int level, std::vector<uint8_t>& out);

// The picture encoded through libpng as one stream, whatever its size (for comparison).
std::vector<uint8_t> EncodePngWhole(const TBitmap& src, int level);

}  // namespace vorbel
