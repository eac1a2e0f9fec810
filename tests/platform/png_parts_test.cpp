// PNG saved in parts on the pool: one valid zlib stream, the same pixels, the same bytes for
// any thread count, much the size of the single stream.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/parallel.h"
#include "platform/png_parallel.h"

using namespace vorbel;

namespace {

// A picture like a photograph: smooth gradients with a little noise.
const TBitmap& Smooth(TBitmap& b, int w, int h, uint32_t seed) {
  b.Allocate(w, h, pf24bit);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const int n = static_cast<int>(rng() % 7) - 3;
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + n, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + n, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp((x + y) * 127 / (w + h) + 64 + n, 0, 255));
    }
  }
  return b;
}

// Noise whose rows repeat every three rows: the filtered data repeats at a distance of three
// rows, so the first rows of every part are copies of the part before's (its dictionary).
const TBitmap& RepeatingNoise(TBitmap& b, int w, int h) {
  b.Allocate(w, h, pf24bit);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    if (y >= 3) std::memcpy(p, b.ScanLine(y - 3), static_cast<size_t>(w) * 3);
    else
      for (int i = 0; i < w * 3; ++i) p[i] = static_cast<uint8_t>(rng());
  }
  return b;
}

void ExpectSamePixels(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * 3), 0) << "row " << y;
}

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct TChunks {
  size_t headerBytes = 0;  // up to the first IDAT
  int idats = 0;
  std::vector<uint8_t> stream;  // the IDATs' data joined
  bool crcsHold = true;
};

TChunks ReadChunks(const std::vector<uint8_t>& file) {
  TChunks c;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t n = Big32(&file[at]);
    const bool idat = std::memcmp(&file[at + 4], "IDAT", 4) == 0;
    if (idat && c.idats++ == 0) c.headerBytes = at;
    if (idat) c.stream.insert(c.stream.end(), file.begin() + at + 8, file.begin() + at + 8 + n);
    c.crcsHold = c.crcsHold && crc32(0, &file[at + 4], n + 4) == Big32(&file[at + 8 + n]);
    at += 12 + n;
  }
  return c;
}

}  // namespace

TEST(PngParts, PicturesOfSeveralPartsRoundTripAsOneValidStream) {
  struct TCase {
    int w, h, level;
  } cases[] = {
      {800, 600, 6},   // six parts
      {800, 546, 6},   // a last part of one row
      {700, 700, 1},   // other levels: the stream header's level class
      {700, 700, 9},   //
      {640, 560, 0},   // stored blocks
      {30000, 12, 6},  // rows wider than a part: a row a part
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " level " << c.level);
    ASSERT_TRUE(PngSavesInParts(c.w, c.h));
    TBitmap store;
    const TBitmap& pic = Smooth(store, c.w, c.h, static_cast<uint32_t>(c.w + c.h));
    const std::vector<uint8_t> file = EncodePng(pic, c.level);
    const std::vector<uint8_t> whole = EncodePngWhole(pic, c.level);
    TChunks parts = ReadChunks(file), one = ReadChunks(whole);
    const int expected = (c.h + PngRowsPerPart(c.w) - 1) / PngRowsPerPart(c.w);
    EXPECT_EQ(parts.idats, expected);
    EXPECT_TRUE(parts.crcsHold);
    // Everything before the pixels (signature, header, sRGB) is libpng's own, and the file
    // ends as libpng ends it.
    ASSERT_EQ(parts.headerBytes, one.headerBytes);
    EXPECT_EQ(std::memcmp(file.data(), whole.data(), parts.headerBytes), 0);
    EXPECT_EQ(std::memcmp(file.data() + file.size() - 12, whole.data() + whole.size() - 12, 12), 0);
    // zlib checks the stream's header and its Adler-32; the data is the rows, a filter byte each.
    std::vector<uint8_t> raw(static_cast<size_t>(c.w * 3 + 1) * c.h + 1);
    uLongf got = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &got, parts.stream.data(), static_cast<uLong>(parts.stream.size())), Z_OK);
    EXPECT_EQ(got, raw.size() - 1);
    TBitmap back;
    DecodePng(file.data(), file.size(), back);
    ExpectSamePixels(back, pic);
    // Within 1 % of the single stream's size.
    EXPECT_LE(file.size(), whole.size() * 101 / 100);
  }
}

TEST(PngParts, EveryPartIsPrimedWithTheDataBeforeIt) {
  TBitmap store;
  const TBitmap& pic = RepeatingNoise(store, 900, 700);
  const std::vector<uint8_t> file = EncodePng(pic), whole = EncodePngWhole(pic, DefaultPngLevel);
  const int parts = ReadChunks(file).idats;
  ASSERT_GT(parts, 4);
  TBitmap back;
  DecodePng(file.data(), file.size(), back);
  ExpectSamePixels(back, pic);
  // Unprimed, every part would hold its first three rows of noise again.
  EXPECT_LE(file.size(), whole.size() * 101 / 100);
  EXPECT_LT(file.size(), static_cast<size_t>(parts) * 900 * 3 * 3 / 2);
}

TEST(PngParts, TheSameBytesForAnyThreadCountOnThePool) {
  TBitmap store;
  const TBitmap& pic = Smooth(store, 1000, 900, 3);
  SetThreadCount(1);
  const std::vector<uint8_t> one = EncodePng(pic);
  for (int threads : {2, 5, 8}) {
    SetThreadCount(threads);
    EXPECT_EQ(EncodePng(pic), one) << threads << " threads";
  }
  SetThreadCount(0);
}

TEST(PngParts, SmallPicturesKeepTheSingleStream) {
  TBitmap store;
  const TBitmap& pic = Smooth(store, 300, 200, 5);
  ASSERT_FALSE(PngSavesInParts(300, 200));
  EXPECT_EQ(EncodePng(pic), EncodePngWhole(pic, DefaultPngLevel));
}

TEST(PngParts, ACancelledJobStopsTheSave) {
  TBitmap store;
  const TBitmap& pic = Smooth(store, 800, 600, 9);
  TJob job;
  job.cancelled = true;
  TJobScope scope(&job);
  EXPECT_THROW(EncodePng(pic), ECancelled);
}
