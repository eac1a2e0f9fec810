// PNG, WebP, TIFF and GIF: every layout decodes to its colours (transparency over white), what
// Vorbel writes reads back, embedded colour profiles convert to sRGB, and hostile files end in a
// clear error with the picture untouched.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "codec_formats_writers.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/icc.h"
#include "platform/jpeg.h"
#include "platform/picture_io.h"

using namespace vorbel;
using namespace vorbel::testing;
namespace fs = std::filesystem;

namespace {

// The empty second iterator marks end of stream, so the bytes are copied unchanged up to the end
// of the file. A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Makes a path and creates nothing. The process id keeps test programs running side by side apart,
// but within one process the same name gives the same path, so callers remove the file before the
// name is used again.
std::string TempFile(const std::string& name) {
  return (fs::temp_directory_path() / ("vorbel-formats-" + std::to_string(::getpid()) + "-" + name)).string();
}

// Blends a channel over white, adding 127 before the division so that it rounds to nearest. For c
// = 200 and a = 128 the sum is 25600 + 32385 + 127 = 58112, and 58112 / 255 gives 227. Alpha 255
// returns c itself and alpha 0 returns 255.
uint8_t Over(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// A picture that differs in every pixel and channel.
void Pattern(TBitmap& b, int w, int h, TPixelFormat pf = pf24bit) {
  // The tests compare results with what GetPixel reads from this picture, not with the formula
  // below, so a format that cannot hold each of these colours still serves as a reference.
  b.SetPixelFormat(pf);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB((x * 37 + y) & 255, (y * 53 + x * 3) & 255, (x * y + 90) & 255));
}

// The sizes are asserted first so that the loop stays inside both pictures. A failed ASSERT
// returns from this helper alone: the calling test is marked as failed but runs on.
void ExpectSamePixels(const TBitmap& got, const TBitmap& want) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x) ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << "at " << x << "," << y;
}

// The mean absolute difference per channel, in 8-bit steps. The loop bounds come from a, so b must
// be at least as large, and a must have pixels because the sum is divided by their number. One
// pixel that is off by 3 in red alone gives 1.0.
double MeanError(const TBitmap& a, const TBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      TColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
             std::abs(GetBValue(p) - GetBValue(q));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

}  // namespace

// Each case computes the same samples twice over: once as raw values for WritePng, once as the
// final colours in want. The decoder is thus checked against arithmetic done here and not against
// another decoder.
TEST(PngCodec, EveryLayoutDecodesToItsColours) {
  const int w = 13, h = 7;  // odd sizes: partial bytes at row ends, every interlace pass partly filled
  struct Case {
    const char* name;
    // The palette flag must agree with the colour type in the layout: it decides both whether a
    // table is built and whether a sample is read as an index or as a grey level.
    TPngLayout layout;
    bool palette = false, paletteAlpha = false;
  } cases[] = {
      {"grey1", {PNG_COLOR_TYPE_GRAY, 1}},
      {"grey2", {PNG_COLOR_TYPE_GRAY, 2}},
      {"grey4", {PNG_COLOR_TYPE_GRAY, 4}},
      {"grey8", {PNG_COLOR_TYPE_GRAY, 8}},
      {"grey16", {PNG_COLOR_TYPE_GRAY, 16}},
      {"grey8 tRNS", {PNG_COLOR_TYPE_GRAY, 8, false, 20}},
      {"grey-alpha8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}},
      {"grey-alpha16", {PNG_COLOR_TYPE_GRAY_ALPHA, 16}},
      {"palette1", {PNG_COLOR_TYPE_PALETTE, 1}, true},
      {"palette2", {PNG_COLOR_TYPE_PALETTE, 2}, true},
      {"palette4", {PNG_COLOR_TYPE_PALETTE, 4}, true},
      {"palette8", {PNG_COLOR_TYPE_PALETTE, 8}, true},
      {"palette4 alpha", {PNG_COLOR_TYPE_PALETTE, 4}, true, true},
      {"rgb8", {PNG_COLOR_TYPE_RGB, 8}},
      {"rgb16", {PNG_COLOR_TYPE_RGB, 16}},
      {"rgba8", {PNG_COLOR_TYPE_RGB_ALPHA, 8}},
      {"rgba16", {PNG_COLOR_TYPE_RGB_ALPHA, 16}},
      {"grey1 interlaced", {PNG_COLOR_TYPE_GRAY, 1, true}},
      {"palette2 interlaced", {PNG_COLOR_TYPE_PALETTE, 2, true}, true},
      {"rgb8 interlaced", {PNG_COLOR_TYPE_RGB, 8, true}},
      {"rgba16 interlaced", {PNG_COLOR_TYPE_RGB_ALPHA, 16, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPngLayout& l = c.layout;
    // A palette pixel carries a single sample, its index, so it counts as one channel like grey.
    const int channels = l.colorType == PNG_COLOR_TYPE_GRAY || l.colorType == PNG_COLOR_TYPE_PALETTE ? 1
                         : l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA                                  ? 2
                         : l.colorType == PNG_COLOR_TYPE_RGB                                         ? 3
                                                                                                     : 4;
    // The number of distinct sample values: 2, 4, 16 or 256. Depth 16 also uses 256, since its
    // samples are made from 8-bit values.
    const int levels = l.depth == 16 ? 256 : 1 << l.depth;
    TPngPalette pal;
    // The casts wrap modulo 256, which keeps the entries varied: entry 7 is (280, 192, 539),
    // stored as (24, 192, 27). Without a palette the loop ends at once and the table stays empty.
    for (int i = 0; i < levels && c.palette; ++i)
      pal.rgb.insert(pal.rgb.end(), {uint8_t(i * 40), uint8_t(255 - i * 9), uint8_t(i * 77)});
    // Shorter than the 16-entry palette on purpose of the format: PNG lets the alpha table stop
    // early, and entries 4 to 15 then count as opaque.
    if (c.paletteAlpha) pal.alpha = {0, 128, 255, 30};
    // Samples in 8-bit steps; 16-bit files hold v * 257, which scales back to v exactly.
    std::vector<uint16_t> samples;
    // Holds the expected result after blending, since the decoded bitmap has no alpha left.
    TBitmap want(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int v[4];
        for (int k = 0; k < channels; ++k) {
          // The extra x * 31 goes to the last channel when the channel count is even, which is the
          // alpha of grey-alpha and RGBA, so that alpha does not simply follow the colours. In an
          // RGBA8 file, pixel (1, 0) gets alpha 7 + 15 + 31 = 53.
          v[k] = (x * 7 + y * 13 + k * 5 + (k == channels - 1 && channels % 2 == 0 ? x * 31 : 0)) % levels;
          samples.push_back(static_cast<uint16_t>(l.depth == 16 ? v[k] * 257 : v[k]));
        }
        // Spreads a low-depth grey over the full range: 2-bit samples 0 to 3 become 0, 85, 170 and
        // 255, and 4-bit samples are multiplied by 17. Palette indices must not pass through it.
        auto scale = [&](int s) { return l.depth >= 8 ? s : s * 255 / (levels - 1); };
        uint8_t r, g, b;
        unsigned a = 255;
        if (c.palette) {
          r = pal.rgb[3 * v[0]], g = pal.rgb[3 * v[0] + 1], b = pal.rgb[3 * v[0] + 2];
          // Indices beyond the end of the alpha table keep a = 255.
          if (static_cast<size_t>(v[0]) < pal.alpha.size()) a = pal.alpha[v[0]];
        } else if (channels <= 2) {
          r = g = b = static_cast<uint8_t>(scale(v[0]));
          if (channels == 2) a = static_cast<unsigned>(v[1]);
          // The comparison uses the sample as it was before scaling. In the tRNS case every pixel
          // of grey 20 turns fully transparent and is therefore expected as white.
          if (v[0] == l.transparentGrey) a = 0;
        } else {
          r = static_cast<uint8_t>(v[0]), g = static_cast<uint8_t>(v[1]), b = static_cast<uint8_t>(v[2]);
          if (channels == 4) a = static_cast<unsigned>(v[3]);
        }
        // The comparison below has no tolerance, so the decoder must round its blending exactly as
        // Over does.
        want.SetPixel(x, y, RGB(Over(r, a), Over(g, a), Over(b, a)));
      }
    std::vector<uint8_t> file = WritePng(w, h, l, samples, pal);
    // Starts with another size than the file's, so the decoder has to replace the dimensions as
    // well as the pixels.
    TBitmap got(2, 2);
    ASSERT_NO_THROW(DecodePng(file.data(), file.size(), got));
    EXPECT_EQ(got.PixelFormat(), pf24bit);
    ExpectSamePixels(got, want);
  }
}

TEST(PngCodec, WritesEightBitRgbThatReadsBackFromEveryPixelFormat) {
  for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(pf);
    TBitmap pic;
    Pattern(pic, 21, 9, pf);
    std::vector<uint8_t> file = EncodePng(pic);
    // IHDR: depth 8, colour type 2 (RGB), not interlaced.
    ASSERT_GT(file.size(), 33u);
    // The offsets follow from the fixed start of a PNG: 8 bytes of signature, 4 of length and 4 of
    // type put the IHDR body at 16. Width and height take 8 bytes, so depth is at 24, colour type
    // at 25 and interlace at 28. With its CRC the chunk ends at 33, which is why the size is
    // asserted first.
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(file[28], 0);
    TBitmap back;
    DecodePng(file.data(), file.size(), back);
    ExpectSamePixels(back, pic);
  }
  TBitmap photo;
  Pattern(photo, 64, 64);
  // The second argument sets the compression effort: level 0 has to give a larger file than level
  // 9 for the same picture.
  EXPECT_GT(EncodePng(photo, 0).size(), EncodePng(photo, 9).size());
  TBitmap empty;
  // A default-constructed bitmap has no pixels, and encoding it must throw instead of producing a
  // file.
  EXPECT_THROW(EncodePng(empty), EInvalidGraphic);
}

TEST(PngCodec, SavePictureWritesPngAtomicallyAndLoadPictureReadsIt) {
  // A folder of its own: whatever else runs meanwhile, the saved file is all it may hold.
  const fs::path dir = TempFile("save");
  fs::create_directories(dir);
  // The upper-case extension requires SavePicture and LoadPicture to recognise the format whatever
  // the case of the letters.
  const std::string path = (dir / "save.PNG").string();
  TBitmap pic;
  Pattern(pic, 30, 20);
  SavePicture(path, pic);
  // Compares whole files, so SavePicture must encode with the same settings as EncodePng's
  // defaults.
  EXPECT_EQ(ReadAll(path), EncodePng(pic));
  TBitmap back(1, 1);
  // Set before loading, because the check below is that a load replaces the pixels but leaves this
  // flag alone.
  back.SetTransparent(true);
  LoadPicture(path, back);
  ExpectSamePixels(back, pic);
  EXPECT_TRUE(back.Transparent());  // the caller's display settings stay
  // Nothing of the temporary file is left beside it.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string(), path);
  fs::remove_all(dir);
}

TEST(WebpCodec, LosslessIsExactLossyIsCloseAndAlphaGoesOverWhite) {
  for (TPixelFormat pf : {pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(pf);
    TBitmap pic;
    Pattern(pic, 33, 17, pf);
    // The low quality value is passed together with lossless = true: the pixels must come back
    // exactly all the same.
    std::vector<uint8_t> file = EncodeWebp(pic, 25, true);
    TBitmap back;
    DecodeWebp(file.data(), file.size(), back);
    EXPECT_EQ(back.PixelFormat(), pf24bit);
    ExpectSamePixels(back, pic);
  }
  // A gentle gradient, which lossy coding can follow closely, unlike Pattern with its jumps. The
  // largest values are 252 and 235 and the smallest blue is 200 - 63 - 47 = 90, so no channel
  // wraps round.
  TBitmap smooth(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) smooth.SetPixel(x, y, RGB(x * 4, y * 5, 200 - x - y));
  std::vector<uint8_t> high = EncodeWebp(smooth, 95, false), low = EncodeWebp(smooth, 5, false);
  EXPECT_LT(low.size(), high.size());
  TBitmap back;
  DecodeWebp(high.data(), high.size(), back);
  EXPECT_LT(MeanError(back, smooth), 2.0);

  // A file with alpha from another writer: B, G, R, A rows.
  const uint8_t bgra[2 * 4] = {10, 20, 200, 255, 10, 20, 200, 0};
  uint8_t* out = nullptr;
  // The arguments after the pixels are width 2, height 1 and a stride of 8 bytes. A size of 0
  // means that the encoder failed. On success the buffer belongs to the caller and must be
  // released with WebPFree, hence the copy into a vector first.
  size_t size = WebPEncodeLosslessBGRA(bgra, 2, 1, 8, &out);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> alpha(out, out + size);
  WebPFree(out);
  DecodeWebp(alpha.data(), alpha.size(), back);
  EXPECT_EQ(back.GetPixel(0, 0), RGB(200, 20, 10));
  // Lossless WebP encoding may alter the colour hidden under alpha 0. That cannot disturb this
  // check, as a fully transparent pixel ends up white whatever its colour.
  EXPECT_EQ(back.GetPixel(1, 0), RGB(255, 255, 255));

  // One pixel past the limit is enough for the refusal, and a height of 1 keeps the test picture
  // small.
  TBitmap wide(WebpMaxSize + 1, 1);
  EXPECT_THROW(EncodeWebp(wide, 50, false), ELimitError);
}

TEST(TiffCodec, LayoutsDecodeTheirFirstPage) {
  const int w = 37, h = 21;  // more than one tile and strip, partly filled
  struct Case {
    const char* name;
    // The values are samples per pixel, bits per sample, compression, tiled and number of pages,
    // with the later ones left at their defaults where a case does not need them.
    TTiffLayout layout;
  } cases[] = {
      {"grey8", {1, 8}},
      {"grey16", {1, 16}},
      {"rgb8", {3, 8}},
      {"rgb16", {3, 16}},
      {"rgba8", {4, 8}},
      {"rgb8 tiled", {3, 8, COMPRESSION_NONE, true}},
      {"rgb8 lzw", {3, 8, COMPRESSION_LZW}},
      {"rgba8 deflate tiled", {4, 8, COMPRESSION_ADOBE_DEFLATE, true}},
      {"rgb8 packbits, three pages", {3, 8, COMPRESSION_PACKBITS, false, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTiffLayout& l = c.layout;
    std::vector<uint16_t> samples;
    TBitmap want(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int v[4] = {};
        for (int k = 0; k < l.spp; ++k) {
          // The step of 60 between channels makes a swapped channel order visible. Pixel (0, 0) of
          // an RGB file is (0, 60, 120).
          v[k] = (x * 11 + y * 7 + k * 60) & 255;
          samples.push_back(static_cast<uint16_t>(l.bits == 16 ? v[k] * 257 : v[k]));
        }
        // A grey file stores one sample, which the decoder is expected to repeat in all three
        // channels.
        if (l.spp == 1) v[1] = v[2] = v[0];
        unsigned a = l.spp == 4 ? static_cast<unsigned>(v[3]) : 255;
        want.SetPixel(x, y, RGB(Over(v[0], a), Over(v[1], a), Over(v[2], a)));
      }
    // The same path serves each case in turn. DecodeTiff works from memory, so the file can go as
    // soon as its bytes have been read.
    const std::string path = TempFile(std::string("layout.tif"));
    WriteTiff(path, w, h, l, samples);
    std::vector<uint8_t> file = ReadAll(path);
    fs::remove(path);
    TBitmap got;
    ASSERT_NO_THROW(DecodeTiff(file.data(), file.size(), got));
    ASSERT_EQ(got.Width(), w);
    ASSERT_EQ(got.Height(), h);
    // libtiff premultiplies unassociated alpha with its own rounding: one step either way.
    const int tolerance = l.spp == 4 ? 1 : 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        TColor g = got.GetPixel(x, y), e = want.GetPixel(x, y);
        ASSERT_LE(std::abs(GetRValue(g) - GetRValue(e)), tolerance) << x << "," << y;
        ASSERT_LE(std::abs(GetGValue(g) - GetGValue(e)), tolerance) << x << "," << y;
        ASSERT_LE(std::abs(GetBValue(g) - GetBValue(e)), tolerance) << x << "," << y;
      }
  }
}

// Sides past libpng's default limit of a million pixels write and read back like any other.
TEST(PngCodec, PicturesMoreThanAMillionPixelsLongWrite) {
  for (auto [w, h] : {std::pair{1000001, 2}, std::pair{3, 1200000}}) {
    TBitmap pic(w, h);
    // Marks the far corner. If rows or columns were dropped at the long end, this pixel would be
    // lost or end up elsewhere.
    pic.Canvas().SetPixels(w - 1, h - 1, clRed);
    const std::vector<uint8_t> file = EncodePng(pic, 1);
    TBitmap back;
    DecodePng(file.data(), file.size(), back);
    EXPECT_EQ(back.Width(), w);
    EXPECT_EQ(back.Height(), h);
    EXPECT_EQ(back.GetPixel(w - 1, h - 1), clRed);
  }
}

// A TIFF whose data does not decode: strips or tiles that fail show grey and the load says the
// file is damaged; when none decodes, or the compression is unknown, the file is refused.
TEST(TiffCodec, UndecodableDataIsReportedNotShownBlack) {
  const int w = 40, h = 30;  // strips of 3 rows, tiles of 16 x 16
  std::vector<uint16_t> samples;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) samples.push_back(static_cast<uint16_t>((x * 5 + y * 3 + k * 70) & 255));
  // The undamaged colour at a position in the stored picture, taken from the same samples that
  // WriteTiff receives.
  auto pixel = [&](int x, int y) {
    const uint16_t* v = &samples[(static_cast<size_t>(y) * w + x) * 3];
    return RGB(v[0], v[1], v[2]);
  };
  // The file with the data of the given strips or tiles overwritten by bytes no coding accepts;
  // the orientation tag turns the picture half round.
  auto damaged = [&](const TTiffLayout& layout, const std::vector<uint32_t>& blocks, bool halfRound = false) {
    const std::string path = TempFile("damaged.tif");
    WriteTiff(path, w, h, layout, samples);
    if (halfRound) {
      // The tag is changed before the file is read into memory, and the image data stays as it was
      // stored. The offsets looked up below come from a fresh open, so they match the rewritten
      // file.
      TIFF* t = TIFFOpen(path.c_str(), "r+");
      TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT);
      TIFFRewriteDirectory(t);
      TIFFClose(t);
    }
    std::vector<uint8_t> file = ReadAll(path);
    // The intact file on disk is opened just to ask where each block lies and how long it is. The
    // damage is done to the copy in memory, so the lookups do not depend on it.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    for (uint32_t b : blocks) {
      const uint64_t at = TIFFGetStrileOffset(tif, b), n = TIFFGetStrileByteCount(tif, b);
      std::fill(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + n), 0xFF);
    }
    // Returned along with the bytes so that the caller can name every block. At 40 x 30 there are
    // 10 strips of 3 rows, or 6 tiles in 2 rows of 3.
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    TIFFClose(tif);
    fs::remove(path);
    return std::pair{file, count};
  };
  const TColor grey = RGB(128, 128, 128);
  struct Case {
    const char* name;
    TTiffLayout layout;
    uint32_t block;
    // Right and Bottom are exclusive. Strip 4 covers rows 12 to 14. Tile 4 is the middle one of
    // the second row, so it starts at (16, 16) and is clipped at the picture's bottom, 30. In the
    // half-round case, rows 12 to 14 land on rows 15 to 17, which is h - 15 up to h - 12.
    TRect area;  // the block's pixels, upright
    bool halfRound = false;
  } cases[] = {
      {"lzw strips", {3, 8, COMPRESSION_LZW}, 4, TRect{0, 12, w, 15}},
      {"deflate strips", {3, 8, COMPRESSION_ADOBE_DEFLATE}, 0, TRect{0, 0, w, 3}},
      {"deflate tiles", {3, 8, COMPRESSION_ADOBE_DEFLATE, true}, 4, TRect{16, 16, 32, 30}},
      {"lzw strips half round", {3, 8, COMPRESSION_LZW}, 4, TRect{0, h - 15, w, h - 12}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [file, count] = damaged(c.layout, {c.block}, c.halfRound);
    TBitmap got;
    TLoadReport report;
    // Damage to one block must not throw: the call returns normally and the damage is told through
    // the report.
    ASSERT_NO_THROW(report = DecodePicture(TPictureKind::Tiff, file.data(), file.size(), got));
    EXPECT_TRUE(report.Damaged);
    ASSERT_EQ(got.Width(), w);
    // Outside the damaged area each pixel must still be exact, so a failed block may not spoil its
    // neighbours. When the picture is turned half round, (0, 0) shows the stored pixel (39, 29).
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(got.GetPixel(x, y), x >= c.area.Left && x < c.area.Right && y >= c.area.Top && y < c.area.Bottom
                                          ? grey
                                      : c.halfRound ? pixel(w - 1 - x, h - 1 - y)
                                                    : pixel(x, y))
            << x << "," << y;

    std::vector<uint32_t> all(count);
    for (uint32_t i = 0; i < count; ++i) all[i] = i;
    // With every block overwritten nothing can be shown, so the result changes from a damaged load
    // to a refusal, and the destination must keep its size.
    const std::vector<uint8_t> hopeless = damaged(c.layout, all).first;
    TBitmap untouched(3, 2);
    EXPECT_THROW(DecodePicture(TPictureKind::Tiff, hopeless.data(), hopeless.size(), untouched), EInvalidGraphic);
    EXPECT_EQ(untouched.Width(), 3);
  }

  // A compression libtiff does not know.
  const std::string path = TempFile("unknown.tif");
  WriteTiff(path, w, h, {3, 8, COMPRESSION_NONE}, samples);
  std::vector<uint8_t> file = ReadAll(path);
  fs::remove(path);
  // Bytes 4 to 7 of a TIFF header hold the offset of the first directory. They are put together
  // lowest byte first, so this patch relies on WriteTiff producing a little-endian file.
  const uint32_t ifd = file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24;
  const int entries = file[ifd] | file[ifd + 1] << 8;
  for (int i = 0; i < entries; ++i) {
    // A directory starts with a 2-byte count, followed by entries of 12 bytes each: tag at 0, type
    // at 2, count at 4 and value at 8.
    uint8_t* e = &file[ifd + 2 + 12 * i];
    // 12345 is 0x3039, stored with the low byte 0x39 first.
    if ((e[0] | e[1] << 8) == TIFFTAG_COMPRESSION) e[8] = 0x39, e[9] = 0x30;  // 12345
  }
  TBitmap got;
  // Written as try and catch because the message is checked too: it has to name the compression
  // number found in the file.
  try {
    DecodePicture(TPictureKind::Tiff, file.data(), file.size(), got);
    ADD_FAILURE() << "decoded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("compression (12345)"), std::string::npos) << e.what();
  }
  EXPECT_EQ(got.Width(), 0);
}

TEST(GifCodec, FirstFrameOnItsScreenWithTransparencyOverWhite) {
  const std::vector<uint8_t> table = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199};
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    // A 12 x 11 screen with a 7 x 9 frame at (3, 2) and index 2 transparent. The frame leaves a
    // border on the left, right and top, which must come out white. Nine rows are enough for each
    // of GIF's four interlace passes to hold at least one.
    TGifLayout l{12, 11, 3, 2, 7, 9, 2, interlaced};
    std::vector<uint8_t> indices;
    // The indices are in picture order for both runs, so the expected picture does not depend on
    // interlacing.
    for (int y = 0; y < l.frameH; ++y)
      for (int x = 0; x < l.frameW; ++x) indices.push_back(static_cast<uint8_t>((x + 2 * y) % 5));
    std::vector<uint8_t> file = WriteGif(l, table, indices);
    TBitmap got;
    ASSERT_NO_THROW(DecodeGif(file.data(), file.size(), got));
    ASSERT_EQ(got.Width(), 12);
    ASSERT_EQ(got.Height(), 11);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 12; ++x) {
        TColor want = clWhite;
        // Moves from screen to frame coordinates. Screen (4, 2) is frame (1, 0) with index 1,
        // which is red; screen (5, 2) has index 2, which is transparent and stays white.
        int fx = x - l.left, fy = y - l.top;
        if (fx >= 0 && fy >= 0 && fx < l.frameW && fy < l.frameH) {
          int i = indices[fy * l.frameW + fx];
          if (i != l.transparent) want = RGB(table[3 * i], table[3 * i + 1], table[3 * i + 2]);
        }
        ASSERT_EQ(got.GetPixel(x, y), want) << x << "," << y;
      }
  }
}

TEST(ColourProfiles, EmbeddedProfilesConvertToSrgb) {
  const std::vector<uint8_t> swapped = SwappedProfile();
  // A picture whose file says "red and green are the other way round".
  const int w = 16, h = 16;
  std::vector<uint8_t> bgr;
  std::vector<uint16_t> rgb;
  // One flat colour, (200, 50, 30), in the channel order each writer takes. A flat area loses
  // little in JPEG coding, so a small tolerance is enough to tell converted from unconverted
  // colours.
  for (int i = 0; i < w * h; ++i) {
    bgr.insert(bgr.end(), {30, 50, 200});
    rgb.insert(rgb.end(), {200, 50, 30});
  }
  std::vector<uint8_t> jpeg = WriteJpegWithProfile(w, h, bgr, swapped);
  TJPEGImage j;
  j.LoadFromMemory(jpeg.data(), jpeg.size());
  TBitmap got;
  j.DecodeTo(got);
  TColor c = got.GetPixel(8, 8);
  // Red and green have changed places compared with the stored 200 and 50. JPEG is allowed 3 steps
  // because its coding is lossy; the PNG below is allowed 1 for the conversion alone.
  EXPECT_NEAR(GetRValue(c), 50, 3);
  EXPECT_NEAR(GetGValue(c), 200, 3);
  EXPECT_NEAR(GetBValue(c), 30, 3);

  std::vector<uint8_t> png = WritePng(w, h, {PNG_COLOR_TYPE_RGB, 8}, rgb, {}, swapped);
  DecodePng(png.data(), png.size(), got);
  c = got.GetPixel(3, 3);
  EXPECT_NEAR(GetRValue(c), 50, 1);
  EXPECT_NEAR(GetGValue(c), 200, 1);
  EXPECT_NEAR(GetBValue(c), 30, 1);

  // Grey 128 in a linear grey profile is sRGB's 188.
  std::vector<uint16_t> grey(w * h, 128);
  png = WritePng(w, h, {PNG_COLOR_TYPE_GRAY, 8}, grey, {}, LinearGreyProfile());
  DecodePng(png.data(), png.size(), got);
  c = got.GetPixel(0, 0);
  // 128 / 255 is 0.502 of full light, and the sRGB curve gives 1.055 * 0.502^(1 / 2.4) - 0.055 =
  // 0.737, which is 188 of 255. An unconverted picture would still show 128.
  EXPECT_NEAR(GetRValue(c), 188, 1);
  // Exact equality: the conversion may be off by a step in brightness but must not tint a grey.
  EXPECT_EQ(GetRValue(c), GetGValue(c));
  EXPECT_EQ(GetRValue(c), GetBValue(c));

  // A grey profile on colour pixels, or a profile that is not one, changes nothing.
  png = WritePng(w, h, {PNG_COLOR_TYPE_RGB, 8}, rgb);
  DecodePng(png.data(), png.size(), got);
  std::vector<uint8_t> grey1 = LinearGreyProfile(), junk(400, 7);
  // Both calls work on the same bitmap in turn and must return without throwing. The exact check
  // afterwards covers the two together.
  ConvertProfileToSrgb(grey1.data(), grey1.size(), got, false);
  ConvertProfileToSrgb(junk.data(), junk.size(), got, false);
  EXPECT_EQ(got.GetPixel(0, 0), RGB(200, 50, 30));
}

namespace {

// A PNG chunk with its length and CRC.
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> c;
  uint32_t n = static_cast<uint32_t>(body.size());
  c.insert(c.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  c.insert(c.end(), type, type + 4);
  c.insert(c.end(), body.begin(), body.end());
  // Skips the 4 length bytes at the front, which are not part of a PNG chunk's CRC.
  uint32_t crc = static_cast<uint32_t>(crc32(0, c.data() + 4, static_cast<uInt>(c.size() - 4)));
  c.insert(c.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  return c;
}

// Most significant byte first, as PNG stores its integers: 10 becomes 0, 0, 0, 10.
std::vector<uint8_t> Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A PNG whose header claims w x h RGB pixels, followed by a little real data.
std::vector<uint8_t> PngClaiming(uint32_t w, uint32_t h) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr = Be32(w);
  for (uint8_t b : Be32(h)) ihdr.push_back(b);
  // The rest of the 13-byte header: depth 8, colour type 2, then the compression, filter and
  // interlace methods, all 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  // Chunk computes matching CRCs, so a decoder cannot turn the file down for a bad checksum before
  // it looks at the claimed size.
  for (auto& c : {Chunk("IHDR", ihdr), Chunk("IDAT", {0x78, 0x9C, 0x03, 0x00}), Chunk("IEND", {})})
    f.insert(f.end(), c.begin(), c.end());
  return f;
}

// A minimal uncompressed grey TIFF claiming w x h pixels, its one strip of `stripBytes` at
// `stripOffset`.
std::vector<uint8_t> TiffClaiming(uint32_t w, uint32_t h, uint32_t stripOffset = 8, uint32_t stripBytes = 1) {
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  auto le32 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
  };
  // The offset becomes 8 + 4 = 12. The resize then drops the four placeholder bytes, le32 writes
  // the real offset in their place, and four zero bytes fill positions 8 to 11. The default strip
  // offset of 8 points at those bytes.
  uint32_t ifd = static_cast<uint32_t>(f.size()) + 4;
  f.resize(4);
  le32(f, ifd);
  f.insert(f.end(), {0, 0, 0, 0});  // room: the header is 8 bytes, the IFD follows at 12
  // Must equal the number of tag calls below, because a reader uses it to find the end of the
  // directory.
  const uint16_t count = 9;
  f.insert(f.end(), {uint8_t(count), 0});
  // Writes one 12-byte entry with a count of 1. Type 3 is a 16-bit and type 4 a 32-bit value; in a
  // little-endian file a short value sits in the first bytes of the field, so le32 suits both.
  auto tag = [&](uint16_t t, uint16_t type, uint32_t value) {
    f.insert(f.end(), {uint8_t(t), uint8_t(t >> 8), uint8_t(type), 0});
    le32(f, 1);
    le32(f, value);
  };
  // TIFF requires the entries in ascending order of tag, so a new one has to go in its place and
  // not at the end.
  tag(256, 4, w);
  tag(257, 4, h);
  tag(258, 3, 8);
  tag(259, 3, 1);
  tag(262, 3, 1);
  tag(273, 4, stripOffset);
  tag(277, 3, 1);
  // Rows per strip equal to the height makes the whole picture one strip, which is why a single
  // offset and byte count are enough.
  tag(278, 4, h);
  tag(279, 4, stripBytes);
  // A next-directory offset of 0 ends the chain: the file has one page.
  le32(f, 0);
  return f;
}

// The 44-byte PNG: a 10 x 10 header, then a chunk of that type claiming `length` bytes, of
// which the file holds three.
std::vector<uint8_t> PngWithChunk(const char* type, uint32_t length) {
  std::vector<uint8_t> f = PngClaiming(10, 10);
  // IHDR takes 25 bytes: 4 of length, 4 of type, 13 of body and 4 of CRC. Cutting here removes
  // IDAT and IEND, so the oversized chunk comes directly after a valid header.
  f.resize(8 + 25);  // the signature and IHDR
  for (uint8_t b : Be32(length)) f.push_back(b);
  f.insert(f.end(), type, type + 4);
  f.insert(f.end(), {'a', 'b', 'c'});
  return f;
}

}  // namespace

TEST(HostileFiles, EveryDecoderRefusesClearlyAndLeavesThePictureUntouched) {
  using Decoder = std::function<void(const uint8_t*, size_t, TBitmap&)>;
  // Valid files are made first, and most of the hostile ones are derived from them by a small
  // change, so each case has one known thing wrong with it.
  TBitmap sample;
  Pattern(sample, 40, 30);
  const std::vector<uint8_t> png = EncodePng(sample), webp = EncodeWebp(sample, 80, false),
                             webpLossless = EncodeWebp(sample, 80, true);
  const std::string tiffPath = TempFile("hostile.tif");
  std::vector<uint16_t> samples(40 * 30 * 3, 77);
  WriteTiff(tiffPath, 40, 30, {3, 8, COMPRESSION_LZW}, samples);
  const std::vector<uint8_t> tiff = ReadAll(tiffPath);
  fs::remove(tiffPath);
  const std::vector<uint8_t> gif =
      WriteGif({40, 30, 0, 0, 40, 30}, {0, 0, 0, 255, 255, 255}, std::vector<uint8_t>(1200, 1));

  auto cut = [](std::vector<uint8_t> f, size_t keep) {
    f.resize(keep);
    return f;
  };
  auto padded = [](std::vector<uint8_t> f, size_t size) {
    f.resize(size);
    return f;
  };
  // XOR with a non-zero value is certain to change the byte, whatever it was. The position must
  // lie inside the file.
  auto flip = [](std::vector<uint8_t> f, size_t at) {
    f[at] ^= 0x5A;
    return f;
  };
  auto webpSized = [&](int w, int h) {
    // The VP8L header: 14 bits of width - 1, 14 of height - 1.
    std::vector<uint8_t> f = webpLossless;
    uint32_t bits =
        static_cast<uint32_t>(w - 1) | (static_cast<uint32_t>(h - 1) << 14) | (uint32_t(f[24] & 0xF0) << 24);
    for (int i = 0; i < 4; ++i) f[21 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return f;
  };
  auto gifScreen = [&](int w, int h) {
    std::vector<uint8_t> f = gif;
    // The screen size is at bytes 6 to 9, low byte first: 16000 is 0x3E80, stored as 0x80, 0x3E.
    // The frame itself keeps its 40 x 30 pixels.
    f[6] = uint8_t(w), f[7] = uint8_t(w >> 8), f[8] = uint8_t(h), f[9] = uint8_t(h >> 8);
    return f;
  };
  // Keeps the 13 bytes of signature and screen descriptor and the 6 bytes of the two-colour table.
  // The trailer byte added next ends the file properly, so the missing frame is what the decoder
  // has to report.
  std::vector<uint8_t> gifNoFrame(gif.begin(), gif.begin() + 13 + 6);
  gifNoFrame.push_back(0x3B);

  // Limit stands for ELimitError and Invalid for EInvalidGraphic. Files that claim too much for
  // their size and files that are broken must be told apart by the exception type.
  enum Kind { Limit, Invalid };
  struct Case {
    const char* name;
    Decoder decode;
    std::vector<uint8_t> file;
    Kind kind;
  } cases[] = {
      {"png: more pixels than allowed", DecodePng, PngClaiming(100000, 100000), Limit},
      {"png: a large picture from a few bytes", DecodePng, PngClaiming(16000, 16000), Limit},
      {"png: cut off", DecodePng, cut(png, png.size() / 2), Invalid},
      {"png: damaged image data", DecodePng, flip(png, png.size() / 2), Invalid},
      {"png: a zero width", DecodePng, PngClaiming(0, 10), Invalid},
      {"png: not a PNG", DecodePng, webp, Invalid},
      {"png: a text chunk longer than the file", DecodePng, PngWithChunk("tEXt", 0x7FFFFFFF), Invalid},
      {"webp: a large picture from a few bytes", DecodeWebp, webpSized(16383, 16383), Limit},
      {"webp: cut off", DecodeWebp, cut(webp, webp.size() / 2), Invalid},
      {"webp: only the header", DecodeWebp, cut(webp, 16), Invalid},
      {"webp: damaged lossless data", DecodeWebp, flip(webpLossless, 30), Invalid},
      {"tiff: more pixels than allowed", DecodeTiff, TiffClaiming(100000, 100000), Limit},
      {"tiff: a large picture from a few bytes", DecodeTiff, TiffClaiming(16000, 16000), Limit},
      {"tiff: strip past the end", DecodeTiff, TiffClaiming(40, 30, 1 << 20, 1200), Invalid},
      {"tiff: cut off", DecodeTiff, cut(tiff, tiff.size() / 3), Invalid},
      {"tiff: only the header", DecodeTiff, cut(tiff, 8), Invalid},
      {"tiff: an uncompressed 16384 x 16384 picture in 4.4 KB", DecodeTiff, padded(TiffClaiming(16384, 16384), 4400),
       Limit},
      {"gif: more pixels than allowed", DecodeGif, gifScreen(65535, 65535), Limit},
      {"gif: a large screen from a few bytes", DecodeGif, gifScreen(16000, 16000), Limit},
      {"gif: cut off", DecodeGif, cut(gif, gif.size() / 2), Invalid},
      {"gif: no frame", DecodeGif, gifNoFrame, Invalid},
      {"gif: not a GIF", DecodeGif, png, Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap dest(3, 2);
    // A marker pixel: a decoder that resized or cleared the destination before failing would lose
    // it.
    dest.Canvas().SetPixels(1, 1, clRed);
    try {
      // Returning normally counts as a failure. An exception of a type not caught below leaves the
      // test body and fails the test as well.
      c.decode(c.file.data(), c.file.size(), dest);
      ADD_FAILURE() << "decoded";
    } catch (const ELimitError& e) {
      EXPECT_EQ(c.kind, Limit) << e.what();
      EXPECT_NE(std::string(e.what()).find(" x "), std::string::npos) << e.what();  // says what size was refused
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(c.kind, Invalid) << e.what();
      // Asks for a message of more than 20 characters, so that a bare word such as a library's
      // error name does not pass as an explanation.
      EXPECT_GT(std::string(e.what()).size(), 20u) << e.what();
    }
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Height(), 2);
    EXPECT_EQ(dest.Canvas().Pixels(1, 1), clRed);
  }
}

// A few bytes never cost much memory: a chunk that claims 2 GiB, an uncompressed header that
// claims 16384 x 16384 pixels. Each runs in a child, whose peak resident memory is measured.
TEST(HostileFiles, SmallFilesCannotMakeTheDecodersTakeMuchMemory) {
  // At one byte per grey pixel the header claims 268435456 bytes, or 256 MiB, while the file is
  // filled up with zeros to 4400 bytes.
  std::vector<uint8_t> tiff = TiffClaiming(16384, 16384);
  tiff.resize(4400);
  struct Case {
    const char* name;
    std::function<void(const uint8_t*, size_t, TBitmap&)> decode;
    std::vector<uint8_t> file;
  } cases[] = {
      {"png tEXt", DecodePng, PngWithChunk("tEXt", 0x7FFFFFFF)},
      {"png zTXt", DecodePng, PngWithChunk("zTXt", 0x7FFFFFFF)},
      {"png iTXt", DecodePng, PngWithChunk("iTXt", 0x7FFFFFFF)},
      {"png eXIf", DecodePng, PngWithChunk("eXIf", 0x7FFFFFFF)},
      {"png unknown", DecodePng, PngWithChunk("vpAg", 0x7FFFFFFF)},
      {"tiff", DecodeTiff, tiff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns the child's exit code: 0 when the file was refused and memory stayed low, 1
    // otherwise.
    auto run = [&] {
      struct rusage before {};
      struct rusage after {};
      ::getrusage(RUSAGE_SELF, &before);
      TBitmap got;
      bool refused = false;
      try {
        c.decode(c.file.data(), c.file.size(), got);
      } catch (const EVorbelError&) {
        refused = true;
      }
      ::getrusage(RUSAGE_SELF, &after);
      // ru_maxrss is a peak, given in KiB on Linux, and does not fall when memory is freed. Within
      // one process an earlier large case would hide a later one, so each case has a child of its
      // own and takes the difference from its own start.
      const long grownKiB = after.ru_maxrss - before.ru_maxrss;
      // The bound is 64 MiB, a quarter of what the TIFF claims, so reserving the claimed size and
      // touching it would show.
      return refused && grownKiB < 64 * 1024 ? 0 : 1;
    };
    // _exit ends the child without running destructors or exit handlers inherited from the test
    // program. The empty pattern accepts whatever the child prints to stderr.
    EXPECT_EXIT(::_exit(run()), ::testing::ExitedWithCode(0), "");
  }
}
