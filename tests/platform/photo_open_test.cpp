// Opening photographs as their makers meant them: turned upright by their Orientation tag, and
// by content when the extension names another format. The fixtures in photos/ come from
// photos/make_photos.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/jpeg.h"
#include "platform/orientation.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"

using namespace vorbel;

namespace {

// Loads fixture pictures and bitmaps built in memory, then compares what opens with an upright
// reference. Orientation is checked in layers: reading the tag from raw bytes, turning a whole
// bitmap, turning it in bands, and turning it during a JPEG decode. The whole turn is held against
// explicit formulas, and then serves as the reference for the banded and JPEG turns. Fixture paths
// start at VORBEL_SOURCE_DIR, so the working directory does not matter.
std::string Photo(const std::string& name) { return std::string(VORBEL_SOURCE_DIR) + "/tests/platform/photos/" + name; }

// The largest difference of any channel between two pictures of the same size.
int MaxDifference(const TBitmap& a, const TBitmap& b) {
  // Bounds come from `a` alone and three bytes are read per pixel, so callers need equal sizes and
  // 24-bit rows. The bytes widen to int before the subtraction: 3 - 250 gives -247 and counts as
  // 247, with no wrap.
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) worst = std::max(worst, std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]));
  return worst;
}

void ExpectUpright(const std::string& name, int tolerance) {
  TBitmap upright, b;
  LoadPicture(Photo("upright.png"), upright);
  TLoadReport report = LoadPicture(Photo(name), b);
  // The sizes must agree before MaxDifference reads both pictures. A failed ASSERT leaves only
  // this helper, so the caller's loop still goes on to its next fixture.
  ASSERT_EQ(b.Width(), upright.Width()) << name;
  ASSERT_EQ(b.Height(), upright.Height()) << name;
  EXPECT_LE(MaxDifference(b, upright), tolerance) << name;
  EXPECT_TRUE(report.Note.empty()) << name << ": " << report.Note;
}

}  // namespace

TEST(PhotoOpen, EveryOrientationOpensUpright) {
  for (int n = 1; n <= 8; ++n) {
    // JPEG is lossy, so a channel may be off by 4; the TIFF pixels must match exactly.
    ExpectUpright("orient_jpeg_" + std::to_string(n) + ".jpg", 4);
    ExpectUpright("orient_tiff_" + std::to_string(n) + ".tif", 0);
  }
}

TEST(PhotoOpen, AnUnusableExifBlockOpensAsStoredWithANote) {
  for (const char* name : {"orient_jpeg_absurd.jpg", "exif_cut.jpg"}) {
    TBitmap upright, b;
    LoadPicture(Photo("upright.png"), upright);
    TLoadReport report = LoadPicture(Photo(name), b);
    ASSERT_EQ(b.Width(), 16) << name;
    // This holds only if the stored pixels were left unturned: falling back to any other
    // orientation would move them away from the reference.
    EXPECT_LE(MaxDifference(b, upright), 4) << name;
    EXPECT_NE(report.Note.find("EXIF"), std::string::npos) << name;
  }
}

TEST(PhotoOpen, ExifOrientationReadsBothByteOrdersAndRefusesBadOffsets) {
  // A TIFF header and one IFD entry: tag 0x0112, then its type, count and value.
  auto block = [](bool big, unsigned type, uint32_t value, uint32_t ifd = 8, unsigned entries = 1) {
    std::vector<uint8_t> b;
    auto u16 = [&](unsigned v) {
      if (big) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
      else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
      if (big) u16(v >> 16), u16(v & 0xFFFF);
      else u16(v & 0xFFFF), u16(v >> 16);
    };
    // "II" announces little-endian and "MM" big-endian; 42 and the IFD's offset follow. The
    // default offset 8 points straight behind this header.
    b.push_back(big ? 'M' : 'I');
    b.push_back(big ? 'M' : 'I');
    u16(42);
    u32(ifd);
    u16(entries);
    u16(0x0112);
    u16(type);
    u32(1);
    // A SHORT (type 3) fills the first two bytes of the four-byte value field in either byte
    // order. Written as a big-endian u32, 6 would become 00 00 00 06 and its first half would read
    // as 0.
    if (type == 3) u16(value), u16(0);
    else u32(value);
    return b;
  };
  // The first three are accepted: SHORT in both byte orders, and LONG. The others must give 1 and
  // Malformed: values outside 1..8, a wrong type, an offset past the data, two entries announced
  // where the 22 bytes hold one, a header cut short, and an unknown byte order mark.
  struct Case {
    std::vector<uint8_t> data;
    int value;
    bool malformed;
  } cases[] = {
      {block(false, 3, 6), 6, false},
      {block(true, 3, 8), 8, false},
      {block(true, 4, 3), 3, false},
      {block(false, 3, 0), 1, true},
      {block(false, 3, 9), 1, true},
      {block(false, 7, 6), 1, true},
      {block(false, 3, 6, 0xFFFFFFF0), 1, true},
      {block(false, 3, 6, 8, 2), 1, true},
      {{'I', 'I', 42, 0}, 1, true},
      {{'X', 'X', 42, 0, 8, 0, 0, 0}, 1, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TOrientationTag tag = ExifOrientation(cases[i].data.data(), cases[i].data.size());
    EXPECT_EQ(tag.Value, cases[i].value) << i;
    EXPECT_EQ(tag.Malformed, cases[i].malformed) << i;
  }
  // An IFD without the tag is simply upright.
  std::vector<uint8_t> none = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ExifOrientation(none.data(), none.size()).Malformed);
}

TEST(PhotoOpen, OrientUprightMovesEachCornerWhereTheTagSays) {
  // A 3 x 2 picture with a distinct colour at each pixel; where pixel (0, 0) and (2, 0) of the
  // stored picture end up.
  struct Case {
    // o is the tag, w x h the size after the turn. For tag 6 the top row becomes the right column:
    // (0, 0) lands on (1, 0) and (2, 0) on (1, 2).
    int o, w, h, x0, y0, x2, y2;
  } cases[] = {{1, 3, 2, 0, 0, 2, 0}, {2, 3, 2, 2, 0, 0, 0}, {3, 3, 2, 2, 1, 0, 1}, {4, 3, 2, 0, 1, 2, 1},
               {5, 2, 3, 0, 0, 0, 2}, {6, 2, 3, 1, 0, 1, 2}, {7, 2, 3, 1, 2, 1, 0}, {8, 2, 3, 0, 2, 0, 0}};
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    for (const Case& c : cases) {
      TBitmap b(3, 2, pf);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) b.SetPixel(x, y, RGB(x * 100, y * 100, 7));
      OrientUpright(b, c.o);
      ASSERT_EQ(b.Width(), c.w) << c.o;
      ASSERT_EQ(b.Height(), c.h) << c.o;
      EXPECT_EQ(b.GetPixel(c.x0, c.y0), RGB(0, 0, 7)) << c.o;
      EXPECT_EQ(b.GetPixel(c.x2, c.y2), RGB(200, 0, 7)) << c.o;
    }
  }
}

TEST(PhotoOpen, ContentPicksTheDecoderWhenTheNameDoesNot) {
  for (const char* name : {"sniff_png.jpg", "sniff_webp.jpg", "sniff_jpeg_noext", "sniff_jpeg.jfif", "sniff_jpeg.jpe",
                           "sniff_bmp.dib", "sniff_tiff.png"})
    ExpectUpright(name, 4);
  // With no extension the kind comes from the content. A misleading extension still decides the
  // reported kind, even though the picture opens through another decoder.
  EXPECT_EQ(OpenedPictureKind(Photo("sniff_jpeg_noext")), TPictureKind::Jpeg);
  EXPECT_EQ(OpenedPictureKind(Photo("sniff_png.jpg")), TPictureKind::Jpeg);  // the name is tried first
  // Text named .jpg keeps the JPEG decoder's message.
  TBitmap b;
  EXPECT_THROW(LoadPicture(Photo("sniff_text.jpg"), b), EJPEGError);
  // From memory too: the clipboard hands over bytes with a type that may not fit them.
  std::vector<uint8_t> png = ReadFileBytes(Photo("upright.png"), 1 << 20);
  // The kind passed in is only a first guess here. `b` is also the bitmap of the failed load
  // above, which must still be usable.
  DecodePicture(TPictureKind::Jpeg, png.data(), png.size(), b);
  EXPECT_EQ(b.Width(), 16);
}

TEST(PhotoOpen, APngWhoseCriticalChunksFailTheirCrcOpensAsDamaged) {
  for (const char* name : {"damaged_plte.png", "damaged_idat_crc.png"}) {
    TBitmap b;
    TLoadReport report = LoadPicture(Photo(name), b);
    EXPECT_TRUE(report.Damaged) << name;
    EXPECT_EQ(b.Width(), 16) << name;
  }
  TBitmap b;
  // The counter-check: an intact PNG must not raise the flag.
  EXPECT_FALSE(LoadPicture(Photo("upright.png"), b).Damaged);
}

TEST(PhotoOpen, OrientUprightMatchesTheTurnPixelByPixel) {
  // Stored pixel (c, r) of a w x h picture is shown at (x, y):
  auto shownAt = [](int o, int w, int h, int c, int r, int& x, int& y) {
    switch (o) {
      case 1: x = c, y = r; break;
      case 2: x = w - 1 - c, y = r; break;
      case 3: x = w - 1 - c, y = h - 1 - r; break;
      case 4: x = c, y = h - 1 - r; break;
      case 5: x = r, y = c; break;
      case 6: x = h - 1 - r, y = c; break;
      case 7: x = h - 1 - r, y = w - 1 - c; break;
      default: x = r, y = w - 1 - c; break;
    }
  };
  for (auto [w, h] : {std::pair{21, 11}, std::pair{9, 17}, std::pair{1, 1}})
    for (int o = 1; o <= 8; ++o) {
      // Columns reach 20 * 11 = 220 and rows 16 * 13 = 208, so no channel overflows and each
      // pixel's colour is unique.
      TBitmap b(w, h, pf24bit);
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) b.SetPixel(c, r, RGB(c * 11, r * 13, 5));
      OrientUpright(b, o);
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
          int x, y;
          shownAt(o, w, h, c, r, x, y);
          ASSERT_EQ(b.GetPixel(x, y), RGB(c * 11, r * 13, 5)) << o << " " << w << "x" << h << " " << c << "," << r;
        }
    }
}

namespace {

bool SameBytes(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  // Only the pixels' own bytes are compared, not what may pad a row; the fourth byte of 32-bit
  // pixels counts too. The format check above makes this length right for both.
  const size_t row = static_cast<size_t>(a.Width()) * a.BytesPerPixel();
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), row) != 0) return false;
  return true;
}

// Every pixel its own colour, so that any pixel out of place shows.
void Pattern(TBitmap& b, int w, int h, TPixelFormat pf) {
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  for (int r = 0; r < h; ++r) {
    uint8_t* p = b.ScanLine(r);
    // The cast keeps the low byte of the sum. The product term makes the step from row to row vary
    // along the row; byte 1 of row 1 is 7 + 31 + 1 = 39.
    for (int i = 0; i < w * b.BytesPerPixel(); ++i) p[i] = static_cast<uint8_t>(i * 7 + r * 31 + (i * r) % 13);
  }
}

}  // namespace

TEST(PhotoOpen, RowsTurnedBandByBandMatchTheWholeTurn) {
  for (TPixelFormat pf : {pf24bit, pf32bit})
    for (auto [w, h] : {std::pair{23, 11}, std::pair{9, 70}, std::pair{1, 1}, std::pair{5, 130}})
      for (int bandRows : {1, 5, 64})
        for (int o = 2; o <= 8; ++o) {
          TBitmap stored, whole;
          Pattern(stored, w, h, pf);
          whole.Assign(stored);
          OrientUpright(whole, o);
          // The target gets its final size before the first band arrives, with the sides swapped
          // for tags 5 to 8.
          TBitmap banded(o >= 5 ? h : w, o >= 5 ? w : h, pf);
          for (int r0 = 0; r0 < h; r0 += bandRows) {
            // The last band may be shorter: 11 rows in bands of 5 come as 5, 5 and 1.
            const int n = std::min(bandRows, h - r0);
            TBitmap band(w, n, pf);
            for (int k = 0; k < n; ++k)
              std::memcpy(band.ScanLine(k), stored.ScanLine(r0 + k), static_cast<size_t>(w) * band.BytesPerPixel());
            // The band numbers its rows from 0, so r0 and the full size are needed to place them:
            // with tag 3 and h = 11, the band at r0 = 10 lands on row 0.
            OrientRowsUpright(band, r0, n, w, h, o, banded);
          }
          EXPECT_TRUE(SameBytes(banded, whole)) << o << " " << w << "x" << h << " bands of " << bandRows;
        }
}

TEST(PhotoOpen, JpegTurnedOnThePoolWhileDecodingEqualsTheDecodeTurnedAfterwards) {
  // Heights beside and across the decoder's bands of 128 rows; colour and grey; one thread and
  // several (the turns then run beside the decoder).
  for (int threads : {1, 4}) {
    SetThreadCount(threads);
    for (bool grey : {false, true})
      for (auto [w, h] : {std::pair{37, 19}, std::pair{200, 150}, std::pair{64, 256}, std::pair{1, 1}}) {
        TJPEGImage jpg;
        jpg.SetGrayscale(grey);
        TBitmap pattern;
        Pattern(pattern, w, h, pf24bit);
        jpg.Assign(pattern);
        jpg.Compress();
        TBitmap stored;
        // The reference is decoded from the same compressed data, not taken from the pattern, so
        // JPEG loss is on both sides and the bytes can be compared exactly.
        jpg.DecodeTo(stored);
        for (int o = 1; o <= 8; ++o) {
          TBitmap whole, upright;
          whole.Assign(stored);
          OrientUpright(whole, o);
          DecodeJpegUpright(jpg, o, upright);
          EXPECT_TRUE(SameBytes(upright, whole))
              << o << " " << w << "x" << h << (grey ? " grey" : "") << ", threads " << threads;
        }
      }
  }
  // The loops use EXPECT, so a mismatch still reaches this line and later tests do not inherit the
  // four threads.
  SetThreadCount(0);
}
