// The turn a photograph is stored with: the EXIF Orientation tag of JPEG files (and TIFF's own
// Orientation tag, the same numbers), and the bitmap turned upright.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vorbel {

class TBitmap;

// Orientation values 1..8, as cameras write them: 1 upright; 2 mirrored left to right; 3 turned
// half round; 4 mirrored top to bottom; 5 mirrored along the main diagonal; 6 stored turned a
// quarter anticlockwise (shown turned a quarter clockwise); 7 mirrored along the other diagonal;
// 8 stored turned a quarter clockwise.
struct TOrientationTag {
  int Value = 1;  // 1 when there is none or it cannot be used
  // An EXIF block was found but could not be read, or held a value outside 1..8.
  bool Malformed = false;
};

// Reads the Orientation tag of IFD0 from an EXIF block: the bytes after "Exif\0\0", starting
// with the TIFF header.
TOrientationTag ExifOrientation(const uint8_t* tiff, size_t size);
// Finds the first EXIF APP1 segment of a JPEG file before its picture data and reads its tag.
TOrientationTag JpegOrientation(const uint8_t* jpeg, size_t size);

// Turns a 24-bit (or 32-bit) bitmap stored with that orientation upright; 5..8 swap width and
// height. Values outside 2..8 leave it as it is.
void OrientUpright(TBitmap& bmp, int orientation);

// The same turn for a few stored rows at a time, as a decoder gives them: rows [row0, row0 +
// rows) of a w x h picture stored with orientation 2..8 are written where they show in `upright`
// (already sized upright, same pixel format); `band` holds those rows from its row 0.
// Mirrors rows [y0, y1) left to right where they are.
void MirrorRows(TBitmap& bmp, int y0, int y1);
void OrientRowsUpright(const TBitmap& band, int row0, int rows, int w, int h, int orientation, TBitmap& upright);

}  // namespace vorbel
