// Plain TIFF strips read directly give the same pixels as libtiff's RGBA interface.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codec_formats_writers.h"
#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/tiff_plain.h"

using namespace vorbel;

namespace {

// Writes small TIFF files with libtiff, decodes each through DecodeTiff with the direct strip
// reader off and then on, and expects the same pixels and the same damage flag. A TLayout
// describes one file, Write turns it into bytes, and ReadsDirectly runs the strip reader on those
// bytes by itself, because the result of DecodeTiff tells only of damage and not which way was
// taken. The switch set by SetTiffReadsPlainStrips outlasts a call, so the tests end with it on.
// The second test spoils one strip and expects both ways to fail alike.
struct TLayout {
  const char* name;
  int photometric, spp;
  int compression = COMPRESSION_NONE;
  int rowsPerStrip = 0;  // 0: libtiff's default
  int predictor = 1;
  bool wideMap = true;  // 16-bit palette entries (else entries of 0..255)
  std::vector<uint8_t> icc = {};
  int orientation = ORIENTATION_TOPLEFT;
  bool tiled = false;
  bool plain = true;  // read directly
};

// Goes through a temporary file whose name holds the process id, so test processes running side by
// side do not overwrite each other. Calls within one process share the name, which works because
// each removes its file before returning.
std::vector<uint8_t> Write(const TLayout& l, int w, int h) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vorbel-tiff-plain-" + std::to_string(::getpid()) + ".tif")).string();
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
  TIFFSetField(t, TIFFTAG_ORIENTATION, l.orientation);
  // The predictor tag belongs to the LZW and Deflate codecs, so libtiff accepts it only once the
  // compression is set.
  if (l.predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, l.predictor);
  // The count travels through variable arguments, where nothing converts it, hence the cast to the
  // exact type libtiff reads.
  if (!l.icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(l.icc.size()), l.icc.data());
  std::vector<uint16_t> r(256), g(256), b(256);
  for (int i = 0; i < 256; ++i) {
    r[i] = static_cast<uint16_t>(l.wideMap ? i * 257 : i);
    // The added low bits keep most wide entries from being exact multiples of 257 without touching
    // the high byte: i = 10 gives 245 * 257 + 2 = 0xF5F7, still 245 on top.
    g[i] = static_cast<uint16_t>(l.wideMap ? (255 - i) * 257 + (i & 7) : 255 - i);
    b[i] = static_cast<uint16_t>(l.wideMap ? (i * 37 % 256) * 257 + 200 : i * 37 % 256);
  }
  // libtiff takes 2^bits entries from each array, so the bits per sample must already be set; 8
  // bits need the 256 entries filled above.
  if (l.photometric == PHOTOMETRIC_PALETTE) TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  // Seeded from the size alone, so a failing case repeats with the same pixels: 37 x 29 gives seed
  // 1176.
  std::mt19937 rng(static_cast<uint32_t>(w * 31 + h));
  std::vector<uint8_t> row(static_cast<size_t>(w) * l.spp);
  auto fillRow = [&](int y) {
    // With three samples red is noise while green and blue are ramps, so exchanged channels show
    // up. The cast wraps the ramp at 256.
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i % 3 == 0 ? rng() : (i + y) * 5);
  };
  if (l.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    // A tile is passed whole even where it overhangs the picture: at width 37 the third one covers
    // columns 32 to 47.
    std::vector<uint8_t> tile(16 * 16 * static_cast<size_t>(l.spp));
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        for (auto& v : tile) v = static_cast<uint8_t>(rng());
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    // The default strip size is worked out from the width and sample layout, so this has to follow
    // those tags.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip ? l.rowsPerStrip : TIFFDefaultStripSize(t, 0));
    for (int y = 0; y < h; ++y) {
      fillRow(y);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  }
  // Closing flushes the last strip and writes the directory; read any earlier, the file would be
  // incomplete.
  TIFFClose(t);
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// Compares only the pixel bytes of each row, leaving out any padding. A failed ASSERT here leaves
// this function, not the calling test.
void ExpectSame(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  ASSERT_EQ(a.PixelFormat(), b.PixelFormat());
  for (int y = 0; y < a.Height(); ++y)
    ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * a.BytesPerPixel()), 0)
        << "row " << y;
}

struct TMem {
  const std::vector<uint8_t>* f;
  toff_t pos = 0;
};

// The handle keeps the address of mem, so mem and the vector it points to must outlive it. Writing
// and mapping report 0, which makes libtiff fetch everything through the read callback.
TIFF* OpenInMemory(TMem& mem) {
  return TIFFClientOpen(
      "t", "r", &mem,
      [](thandle_t h, void* buf, tmsize_t n) -> tmsize_t {
        auto* m = static_cast<TMem*>(h);
        // A position past the end is held to the size, so such a read returns 0 bytes. With 500
        // bytes, position 480 and n = 40, k is 20.
        const size_t at = std::min<size_t>(m->pos, m->f->size());
        const tmsize_t k = std::min<tmsize_t>(n, static_cast<tmsize_t>(m->f->size() - at));
        if (k > 0) std::memcpy(buf, m->f->data() + at, static_cast<size_t>(k));
        m->pos = at + static_cast<toff_t>(std::max<tmsize_t>(k, 0));
        return k;
      },
      [](thandle_t, void*, tmsize_t) -> tmsize_t { return 0; },
      [](thandle_t h, toff_t off, int whence) -> toff_t {
        auto* m = static_cast<TMem*>(h);
        m->pos = (whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->f->size() : 0) + off;
        return m->pos;
      },
      [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return static_cast<TMem*>(h)->f->size(); },
      [](thandle_t, void**, toff_t*) { return 0; }, [](thandle_t, void*, toff_t) {});
}

// Whether the direct read takes the file.
bool ReadsDirectly(const std::vector<uint8_t>& file) {
  TMem mem{&file};
  TIFF* t = OpenInMemory(mem);
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TBitmap probe;
  // The pixels in probe are thrown away; only whether the reader accepted the file counts.
  const bool plain = DecodeTiffPlainStrips(t, file.data(), file.size(), w, h, probe);
  TIFFClose(t);
  return plain;
}

// Decoded with and without the direct read; whether the direct read took the file.
bool DecodeBothWays(const std::vector<uint8_t>& file, TBitmap& direct, TBitmap& rgba, bool& damagedDirect,
                    bool& damagedRgba) {
  SetTiffReadsPlainStrips(false);
  damagedRgba = DecodeTiff(file.data(), file.size(), rgba);
  SetTiffReadsPlainStrips(true);
  damagedDirect = DecodeTiff(file.data(), file.size(), direct);
  return ReadsDirectly(file);
}

}  // namespace

TEST(TiffPlainStrips, EveryLayoutDecodesAsThroughTheRgbaInterface) {
  const TLayout layouts[] = {
      {"RGB", PHOTOMETRIC_RGB, 3},
      {"RGB, a row a strip", PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, 1},
      {"RGB, one strip", PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, 1000},
      {"RGB, LZW", PHOTOMETRIC_RGB, 3, COMPRESSION_LZW, 7},
      {"RGB, LZW with predictor", PHOTOMETRIC_RGB, 3, COMPRESSION_LZW, 5, 2},
      {"RGB, Deflate", PHOTOMETRIC_RGB, 3, COMPRESSION_ADOBE_DEFLATE, 9},
      {"RGB, PackBits", PHOTOMETRIC_RGB, 3, COMPRESSION_PACKBITS, 4},
      {"RGB with a profile", PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, 8, 1, true, vorbel::testing::SwappedProfile()},
      {"grey", PHOTOMETRIC_MINISBLACK, 1, COMPRESSION_NONE, 3},
      {"grey, LZW", PHOTOMETRIC_MINISBLACK, 1, COMPRESSION_LZW, 6},
      {"grey, white is zero", PHOTOMETRIC_MINISWHITE, 1, COMPRESSION_PACKBITS, 5},
      {"grey with a profile", PHOTOMETRIC_MINISBLACK, 1, COMPRESSION_NONE, 0, 1, true,
       vorbel::testing::LinearGreyProfile()},
      {"palette, 16-bit entries", PHOTOMETRIC_PALETTE, 1, COMPRESSION_NONE, 10},
      {"palette, 8-bit entries", PHOTOMETRIC_PALETTE, 1, COMPRESSION_LZW, 10, 1, false},
      // Read the RGBA way: another orientation, tiles.
      {"RGB, bottom left", PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, 4, 1, true, {}, ORIENTATION_BOTLEFT, false, false},
      {"RGB, tiled", PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, 0, 1, true, {}, ORIENTATION_TOPLEFT, true, false},
  };
  for (const TLayout& l : layouts)
    for (const auto& size : {std::pair{37, 29}, std::pair{1, 1}, std::pair{64, 3}}) {
      SCOPED_TRACE(::testing::Message() << l.name << ", " << size.first << " x " << size.second);
      const std::vector<uint8_t> file = Write(l, size.first, size.second);
      TBitmap direct, rgba;
      bool damagedDirect = true, damagedRgba = true;
      EXPECT_EQ(DecodeBothWays(file, direct, rgba, damagedDirect, damagedRgba), l.plain);
      EXPECT_FALSE(damagedDirect);
      EXPECT_FALSE(damagedRgba);
      ExpectSame(direct, rgba);
    }
  SetTiffReadsPlainStrips(true);
}

TEST(TiffPlainStrips, DamagedStripsGoTheRgbaWay) {
  // Cut inside the pixel data: the direct read refuses it, the RGBA interface greys out what is
  // missing and says the picture is damaged, either way.
  for (const TLayout& l : {TLayout{"RGB", PHOTOMETRIC_RGB, 3, COMPRESSION_NONE, 4},
                           TLayout{"RGB, LZW", PHOTOMETRIC_RGB, 3, COMPRESSION_LZW, 4}}) {
    SCOPED_TRACE(l.name);
    std::vector<uint8_t> file = Write(l, 40, 40);
    // A strip of the middle: its data spoilt (LZW) or its offset moved past the file's end.
    TMem mem{&file};
    TIFF* t = OpenInMemory(mem);
    // 40 rows at 4 a strip make 10 strips; index 4 holds rows 16 to 19.
    const uint32_t offset = static_cast<uint32_t>(TIFFGetStrileOffset(t, 4));
    TIFFClose(t);
    if (l.compression == COMPRESSION_LZW) {
      // Read as nine-bit LZW codes these bytes are all 511, while a fresh table assigns new codes
      // from 258 up, so the decoder meets an undefined code at once.
      std::fill(file.begin() + offset, file.begin() + offset + 40, 0xFF);
    } else {
      // The offsets are stored after the strips: the last match of the value is the entry.
      uint8_t le[4] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24)};
      auto it = std::find_end(file.begin(), file.end(), le, le + 4);
      ASSERT_NE(it, file.end());
      const uint32_t beyond = static_cast<uint32_t>(file.size() + 1000);
      for (int k = 0; k < 4; ++k) it[k] = static_cast<uint8_t>(beyond >> (8 * k));
    }
    TBitmap direct, rgba;
    bool damagedDirect = false, damagedRgba = false;
    bool threw = false, threwRgba = false;
    // Checked first, so that the comparison below really covers a file the direct reader has
    // turned down.
    ASSERT_FALSE(ReadsDirectly(file));
    try {
      SetTiffReadsPlainStrips(false);
      damagedRgba = DecodeTiff(file.data(), file.size(), rgba);
    } catch (const EInvalidGraphic&) {
      threwRgba = true;
    }
    try {
      SetTiffReadsPlainStrips(true);
      damagedDirect = DecodeTiff(file.data(), file.size(), direct);
    } catch (const EInvalidGraphic&) {
      threw = true;
    }
    EXPECT_TRUE(threwRgba || damagedRgba);
    EXPECT_EQ(threw, threwRgba);
    // After a throw both flags still hold their initial false, so this compares real results only
    // when both decodes returned.
    EXPECT_EQ(damagedDirect, damagedRgba);
    if (!threw) ExpectSame(direct, rgba);
  }
  SetTiffReadsPlainStrips(true);
}
