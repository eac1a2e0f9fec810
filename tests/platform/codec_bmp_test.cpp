// BMP writing and reading: round trips, hostile headers and run-length data, and saves that fail
// without harming the old file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/picture_io.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// Stores the low 16 bits of x, low byte first, and drops the rest, which Put32 relies on when it
// passes its whole value. The vector must already reach at + 2, since the index is not checked.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  Put16(v, at, x);
  Put16(v, at + 2, x >> 16);
}
// The top byte is widened before its shift because a uint8_t promotes to int, where 0x80 or more
// shifted by 24 would run into the sign bit.
uint32_t Get32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

// A BMP with a 40-byte header, `extra` bytes after it (palette, masks) and `data` as pixels.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, int bpp, uint32_t compression, const std::vector<uint8_t>& extra,
                             const std::vector<uint8_t>& data) {
  // 14 bytes of file header and 40 of picture header, all zero, so each field not set below reads
  // as 0.
  std::vector<uint8_t> f(54);
  f[0] = 'B', f[1] = 'M';
  for (uint8_t e : extra) f.push_back(e);
  // The pixel offset has to be taken between the two loops: after extra is in, before data is.
  // With the 8-byte palette below it comes to 62.
  Put32(f, 10, static_cast<uint32_t>(f.size()));
  for (uint8_t d : data) f.push_back(d);
  Put32(f, 2, static_cast<uint32_t>(f.size()));
  Put32(f, 14, 40);
  // Negative sizes go in as their two's complement bits, which is how the tests ask for top-down
  // rows or a negative width.
  Put32(f, 18, static_cast<uint32_t>(w));
  Put32(f, 22, static_cast<uint32_t>(h));
  Put16(f, 26, 1);
  Put16(f, 28, static_cast<uint32_t>(bpp));
  Put32(f, 30, compression);
  return f;
}

// Two-entry palette: index 0 black, index 1 red (B, G, R, 0).
const std::vector<uint8_t> kPalette2 = {0, 0, 0, 0, 0, 0, 255, 0};

// Compression 1 is RLE8. The header's colour count stays 0, so only the pixel offset shows that
// the palette holds just two entries.
std::vector<uint8_t> Rle8(int32_t w, int32_t h, const std::vector<uint8_t>& codes) {
  return MakeBmp(w, h, 8, 1, kPalette2, codes);
}

// A picture where every pixel differs.
void FillPattern(TBitmap& b) {
  // Red steps with the column and green with the row, so swapped axes, flipped rows or exchanged
  // channels show up in a comparison.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Canvas().SetPixels(x, y, RGB(x * 40 + 3, y * 50 + 7, (x * 7 + y * 13) & 255));
}

// A failed ASSERT leaves only this helper, and the calling test runs on. The sizes are compared
// first so that the loop never asks b for a pixel it lacks.
void ExpectSamePixels(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

// A folder of its own for each process and test, removed with its contents when the object goes
// out of scope. It must be created inside a running test, because the name comes from the current
// test's info.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("vorbel-codec-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, so that counts of files
    // in the folder start from nothing.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Reads raw bytes without skipping white space. A file that cannot be opened gives an empty vector
// rather than an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// An 8-bit picture is written with 24 bits a pixel and so comes back as pf24bit. The colours
// compared are those the source really holds after drawing, not the ones FillPattern asked for.
TEST(BmpCodec, RoundTripKeepsPixelsAndDepth) {
  struct Case {
    TPixelFormat pf;
    int fileBits;
    TPixelFormat loaded;
  } cases[] = {{pf24bit, 24, pf24bit}, {pf32bit, 32, pf32bit}, {pf8bit, 24, pf24bit}};
  for (auto c : cases) {
    SCOPED_TRACE(c.fileBits);
    TBitmap src(5, 3, c.pf);  // odd width: rows need padding
    FillPattern(src);
    std::vector<uint8_t> file = src.SaveToMemory();
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes with one of padding. The file is then 54 + 48 = 102 bytes.
    const uint32_t stride = (5 * c.fileBits + 31) / 32 * 4;
    EXPECT_EQ(file.size(), 54u + stride * 3);
    EXPECT_EQ(Get32(file, 2), file.size());
    EXPECT_EQ(Get32(file, 10), 54u);
    EXPECT_EQ(file[28], c.fileBits);
    EXPECT_EQ(Get32(file, 22), 3u);  // bottom-up rows

    TBitmap back;
    back.LoadFromMemory(file.data(), file.size());
    EXPECT_EQ(back.PixelFormat(), c.loaded);
    ExpectSamePixels(src, back);
    // Saving again must give the same bytes, which also pins the padding and the header fields not
    // checked above.
    EXPECT_EQ(back.SaveToMemory(), file);
  }
}

TEST(BmpCodec, RowsLongerThanTheReadBufferDecodeInPlace) {
  // Rows of a megabyte or more are read into the picture's own row and widened there; every
  // depth must come out as its bytes say, first pixel to last.
  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A), 0});
  // Palette entries are stored blue, green, red, while RGB takes red first, hence the reversed
  // order.
  auto paletteColour = [](unsigned i) { return RGB(i ^ 0x5A, 255 - i, i); };
  struct Case {
    int bits;
    // Each width gives a row just over 1048576 bytes: 8400000 pixels of 1 bit take 1050000, and
    // 262200 pixels of 32 bits take 1048800.
    int width;
  } cases[] = {{1, 8400000}, {4, 2100000}, {8, 1050000}, {16, 530000}, {24, 350000}, {32, 262200}};
  TempDir dir;
  for (auto c : cases) {
    SCOPED_TRACE(c.bits);
    const size_t stride = (static_cast<size_t>(c.width) * c.bits + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * 2);
    uint32_t seed = 12345;
    // A fixed generator in wrapping unsigned arithmetic, so every run sees the same bytes. The
    // middle bits are used because the low bits of such a generator repeat quickly.
    for (uint8_t& v : rows) v = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    auto file = MakeBmp(c.width, 2, c.bits, 0, c.bits <= 8 ? palette : std::vector<uint8_t>{}, rows);
    const std::string path = dir / "wide.bmp";
    // The stream is a temporary, closed and flushed at the end of this statement, so the load
    // below sees the whole file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), file.size());
    TBitmap b;
    b.LoadFromFile(path);
    ASSERT_EQ(b.Width(), c.width);
    for (int y = 0; y < 2; ++y) {
      const uint8_t* s = rows.data() + stride * (1 - y);  // bottom-up
      for (int x = 0; x < c.width; ++x) {
        TColor want;
        switch (c.bits) {
          // The leftmost pixel sits in the highest bit, or in the high half of the byte for 4
          // bits: x = 0 shifts by 7 here and by 4 below.
          case 1: want = paletteColour((s[x / 8] >> (7 - x % 8)) & 1); break;
          case 4: want = paletteColour((s[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
          case 8: want = paletteColour(s[x]); break;
          case 16: {
            unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
            // Scales 0..31 to 0..255 with rounding: 16 gives 4095 / 31 = 132, and 31 gives 255.
            auto five = [](unsigned f) { return (f * 255 + 15) / 31; };
            want = RGB(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
            break;
          }
          case 24: want = RGB(s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
          // The fourth byte is random here too and must not affect the colour.
          default: want = RGB(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
        }
        ASSERT_EQ(b.GetPixel(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(BmpCodec, FileRoundTripAndLoadKeepsDisplaySettings) {
  TempDir dir;
  TBitmap src(7, 4);
  FillPattern(src);
  src.SaveToFile(dir / "a.bmp");
  // Starts with another size and non-default settings, so the load has to change the size, and
  // report it, without resetting the transparency.
  TBitmap back(1, 1);
  back.SetTransparent(true);
  back.SetTransparentColor(clBlack);
  back.LoadFromFile(dir / "a.bmp");
  ExpectSamePixels(src, back);
  EXPECT_TRUE(back.Transparent());
  EXPECT_EQ(back.TransparentColor(), clBlack);
  EXPECT_TRUE(back.TakeSizeChanged());
}

TEST(BmpCodec, TopDownAndBitFieldsDecode) {
  // 2 x 2, 16 bits 5-6-5 with masks after the header, stored top-down.
  std::vector<uint8_t> masks(12);
  Put32(masks, 0, 0xF800), Put32(masks, 4, 0x07E0), Put32(masks, 8, 0x001F);
  // Pixels are little-endian, so 0xF800 is stored as 00 F8. Two 16-bit pixels fill 4 bytes, and
  // the rows need no padding.
  std::vector<uint8_t> rows = {0x00, 0xF8, 0xE0, 0x07,   // red, green
                               0x1F, 0x00, 0xFF, 0xFF};  // blue, white
  auto f = MakeBmp(2, -2, 16, 3, masks, rows);
  TBitmap b;
  b.LoadFromMemory(f.data(), f.size());
  EXPECT_EQ(b.GetPixel(0, 0), clRed);
  EXPECT_EQ(b.GetPixel(1, 0), clLime);
  EXPECT_EQ(b.GetPixel(0, 1), clBlue);
  EXPECT_EQ(b.GetPixel(1, 1), clWhite);
}

TEST(BmpCodec, RunLengthDataIsClippedToThePicture) {
  // 4 x 2: a run of 6 red pixels on a 4-pixel row (the extra two are dropped), end of line, a
  // move far outside the picture, a run there (dropped), end of picture. The top row is never
  // written and stays black.
  auto f = Rle8(4, 2, {6, 1, 0, 0, 0, 2, 200, 200, 3, 1, 0, 1});
  TBitmap b;
  b.LoadFromMemory(f.data(), f.size());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(b.GetPixel(x, 1), clRed);
    EXPECT_EQ(b.GetPixel(x, 0), clBlack);
  }
  // A literal run of 3 indices, one beyond the palette: that pixel is black.
  auto g = Rle8(3, 1, {0, 3, 1, 7, 1, 0, 0, 1});
  b.LoadFromMemory(g.data(), g.size());
  EXPECT_EQ(b.GetPixel(0, 0), clRed);
  EXPECT_EQ(b.GetPixel(1, 0), clBlack);
  EXPECT_EQ(b.GetPixel(2, 0), clRed);
}

TEST(BmpCodec, HostileFilesThrowAndLeaveTheBitmapAlone) {
  std::vector<uint8_t> overlapping(12);
  // The first two masks share the bits 0x0F00.
  Put32(overlapping, 0, 0xFF00), Put32(overlapping, 4, 0x0FF0), Put32(overlapping, 8, 0x000F);
  std::vector<uint8_t> gappy(12);
  // These masks share no bits, so the hole inside 0xF0F0 is the only reason to refuse the file.
  Put32(gappy, 0, 0xF0F0), Put32(gappy, 4, 0x0F00), Put32(gappy, 8, 0x000F);
  auto offsetPastEnd = MakeBmp(2, 2, 24, 0, {}, std::vector<uint8_t>(16));
  Put32(offsetPastEnd, 10, 0x7FFFFFF0);
  auto offsetInHeader = MakeBmp(2, 2, 24, 0, {}, std::vector<uint8_t>(16));
  // Offset 20 points into the 54 bytes of headers.
  Put32(offsetInHeader, 10, 20);
  auto badHeaderSize = MakeBmp(2, 2, 24, 0, {}, std::vector<uint8_t>(16));
  Put32(badHeaderSize, 14, 124);  // claims more header than the file holds
  auto zeroPlanes = MakeBmp(2, 2, 24, 0, {}, std::vector<uint8_t>(16));
  Put16(zeroPlanes, 26, 0);

  // Most entries break one rule in an otherwise plausible file. "Rows cut off", for example, needs
  // 4 rows of 12 bytes, 48 in all, and gets 40.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool limit;  // ELimitError rather than EInvalidGraphic
  } cases[] = {
      {"too short", {'B', 'M', 0, 0}, false},
      {"not a BMP", std::vector<uint8_t>(64, 'x'), false},
      {"size beyond the pixel limit", MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, std::vector<uint8_t>(46)), true},
      {"huge picture in a tiny file", MakeBmp(16000, 16000, 24, 0, {}, std::vector<uint8_t>(46)), false},
      {"negative width", MakeBmp(-5, 2, 24, 0, {}, std::vector<uint8_t>(32)), false},
      {"most negative height", MakeBmp(2, std::numeric_limits<int32_t>::min(), 24, 0, {}, std::vector<uint8_t>(32)),
       false},
      {"rows cut off", MakeBmp(4, 4, 24, 0, {}, std::vector<uint8_t>(40)), false},
      {"offset past the end", offsetPastEnd, false},
      {"offset inside the header", offsetInHeader, false},
      {"header longer than the file", badHeaderSize, false},
      {"zero planes", zeroPlanes, false},
      {"unknown bit depth", MakeBmp(2, 2, 7, 0, {}, std::vector<uint8_t>(16)), false},
      {"overlapping bit fields", MakeBmp(2, 2, 16, 3, overlapping, std::vector<uint8_t>(8)), false},
      {"bit field with a gap", MakeBmp(2, 2, 16, 3, gappy, std::vector<uint8_t>(8)), false},
      {"bit fields cut off", MakeBmp(2, 2, 16, 3, {1, 2, 3}, {}), false},
      {"run-length data without end marker", Rle8(4, 2, {4, 1, 0, 0, 4, 1}), false},
      {"literal run past the data", Rle8(4, 2, {0, 40, 1, 1, 1}), false},
      {"move cut off", Rle8(4, 2, {0, 2, 1}), false},
      {"run-length picture stored top-down", Rle8(4, -2, {0, 1}), false},
      {"run-length picture far larger than its data", Rle8(16384, 16384, {0, 1}), true},
      {"RLE4 with 8 bits a pixel", MakeBmp(2, 2, 8, 2, kPalette2, {0, 1}), false},
      {"palette missing", MakeBmp(2, 2, 8, 0, {}, std::vector<uint8_t>(8)), false},
  };
  // From memory and streamed from a file: the same checks.
  TempDir dir;
  const std::string path = dir / "hostile.bmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.file.data()), c.file.size());
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "memory");
      // A fresh bitmap with one marked pixel for each load: after the throw its size and that
      // pixel must be unchanged.
      TBitmap b(3, 2);
      b.Canvas().SetPixels(2, 1, clRed);
      auto load = [&] { fromFile ? b.LoadFromFile(path) : b.LoadFromMemory(c.file.data(), c.file.size()); };
      if (c.limit) EXPECT_THROW(load(), ELimitError);
      else EXPECT_THROW(load(), EInvalidGraphic);
      EXPECT_EQ(b.Width(), 3);
      EXPECT_EQ(b.Height(), 2);
      EXPECT_EQ(b.Canvas().Pixels(2, 1), clRed);
    }
  }
}

TEST(BmpCodec, RaisedPixelLimitStillChecksRowSizesWithoutOverflow) {
  // With the limit out of the way, 2^31 - 1 rows of 2^33 bytes would overflow 64 bits.
  int64_t saved = TBitmap::MaxPixels;
  // The limit is static and shared by all bitmaps, so it must be put back. EXPECT_THROW reports a
  // wrong or absent exception and carries on, so the restoring line is still reached.
  TBitmap::MaxPixels = std::numeric_limits<int64_t>::max();
  auto f = MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, {}, std::vector<uint8_t>(64));
  TBitmap b;
  EXPECT_THROW(b.LoadFromMemory(f.data(), f.size()), EInvalidGraphic);
  TBitmap::MaxPixels = saved;
}

TEST(BmpCodec, MissingFileOrFolderIsAFileError) {
  TempDir dir;
  TBitmap b(2, 2);
  EXPECT_THROW(b.LoadFromFile(dir / "none.bmp"), EFileError);
  // A folder exists, so this takes another way to fail than the missing name above.
  EXPECT_THROW(b.LoadFromFile(dir.path.string()), EFileError);
  EXPECT_THROW(b.SaveToFile(dir / "no-such-folder/a.bmp"), EFileError);
  EXPECT_THROW(b.SaveToFile(dir.path.string()), EFileError);
}

TEST(BmpCodec, FailedSaveLeavesTheOldFileIntact) {
  // A file size limit makes the write fail part way, for root as for anyone.
  TempDir dir;
  const std::string target = dir / "old.bmp";
  TBitmap small(4, 4);
  small.SaveToFile(target);
  const std::vector<uint8_t> before = ReadAll(target);
  ::chmod(target.c_str(), 0640);

  // 200 rows of 600 bytes plus 54 make 120054 bytes, well past the 4096 allowed below.
  TBitmap big(200, 200);
  FillPattern(big);
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process. When it is ignored, the write past the limit returns
  // an error that the save can report.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard one stays, so the old value can be restored without
  // privileges.
  struct rlimit lim = old;
  lim.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  // An EXPECT rather than an ASSERT, so that the limit and the signal handler are restored even
  // when the check fails.
  EXPECT_THROW(big.SaveToFile(target), EFileError);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadAll(target), before);
  // Only the target itself may remain in the folder.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "the temporary file was left behind";

  // A save that works replaces the file and keeps its permissions.
  big.SaveToFile(target);
  TBitmap back;
  back.LoadFromFile(target);
  ExpectSamePixels(big, back);
  // These are the bits of the 0640 set on the old file before the failed save.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
