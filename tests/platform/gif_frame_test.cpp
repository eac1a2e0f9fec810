// The first GIF frame widened into the picture in place: every placement on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "codec_formats_writers.h"
#include "platform/bitmap.h"
#include "platform/codecs.h"

using namespace vorbel;
using vorbel::testing::TGifLayout;
using vorbel::testing::WriteGif;

// Builds small GIFs with WriteGif, one per layout in a table, and checks the whole decoded bitmap
// against colours worked out by hand. The expected picture is as wide as the screen or the frame's
// far edge, whichever is further, white outside the frame and at transparent pixels. SCOPED_TRACE
// names the layout in a failure.
TEST(GifFrame, EveryPlacementDecodesToItsColours) {
  const std::vector<uint8_t> table = {0, 0,  0,   255, 0, 0, 0,   255, 0,   0, 0, 255,
                                      9, 99, 199, 1,   2, 3, 250, 251, 252, 7, 8, 9};
  const TGifLayout layouts[] = {
      {20, 10, 0, 0, 20, 10},         // the whole screen
      {20, 10, 0, 0, 20, 10, 5},      // transparent colour
      {10, 8, 6, 5, 9, 7, -1, true},  // past the right and bottom edges: the screen widens
      {9, 30, 4, 0, 1, 30, 3, true},  // one pixel wide, interlaced
      {300, 3, 1, 1, 299, 2},         // long rows
  };
  for (const TGifLayout& l : layouts) {
    SCOPED_TRACE(::testing::Message() << l.frameW << " x " << l.frameH << " at " << l.left << "," << l.top);
    std::vector<uint8_t> indices;
    // Steps of 3 and 5 modulo the 8 table entries make neighbours differ both ways, so a shifted
    // pixel or swapped row shows up.
    for (int y = 0; y < l.frameH; ++y)
      for (int x = 0; x < l.frameW; ++x) indices.push_back(static_cast<uint8_t>((3 * x + 5 * y) % 8));
    const std::vector<uint8_t> file = WriteGif(l, table, indices);
    TBitmap got;
    ASSERT_NO_THROW(DecodeGif(file.data(), file.size(), got));
    // For the third layout this gives max(10, 6 + 9) = 15 by max(8, 5 + 7) = 12.
    const int w = std::max(l.screenW, l.left + l.frameW), h = std::max(l.screenH, l.top + l.frameH);
    ASSERT_EQ(got.Width(), w);
    ASSERT_EQ(got.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        TColor want = clWhite;
        const int fx = x - l.left, fy = y - l.top;
        if (fx >= 0 && fy >= 0 && fx < l.frameW && fy < l.frameH) {
          const int i = indices[fy * l.frameW + fx];
          if (i != l.transparent) want = RGB(table[3 * i], table[3 * i + 1], table[3 * i + 2]);
        }
        ASSERT_EQ(got.GetPixel(x, y), want) << x << "," << y;
      }
  }
}
