// Colour profiles on pictures with alpha: the colours are converted first and composited over
// white afterwards, as the profile describes the colours, not the composite.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec_formats_writers.h"
#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/picture_io.h"

using namespace vorbel;
using namespace vorbel::testing;

namespace {

// An RGB profile with sRGB's primaries and white but linear curves (gamma 1).
std::vector<uint8_t> LinearRgbProfile(cmsHPROFILE* keep = nullptr) {
  cmsCIExyY white;
  // 6504 K is the daylight white of sRGB, so the profile differs from sRGB in its curves alone.
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // One curve serves all three channels, so it is freed once, after the profile has been built
  // from it.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsUInt32Number size = 0;
  // The first call, with no buffer, only reports the size; the second fills the vector made to
  // that size.
  cmsSaveProfileToMem(p, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  // With keep set, the open handle passes to the caller, who must close it or hand it to ToSrgb,
  // which does.
  if (keep) *keep = p;
  else cmsCloseProfile(p);
  return bytes;
}

// One pixel of the given Little CMS type from that profile to sRGB's R, G, B.
std::array<uint8_t, 3> ToSrgb(cmsHPROFILE in, cmsUInt32Number type, const void* pixel) {
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, type, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  std::array<uint8_t, 3> rgb{};
  // The last argument counts pixels, not bytes, so one pixel is read in the layout that type
  // describes.
  cmsDoTransform(t, pixel, rgb.data(), 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(out);
  // The input handle is closed here too, so each handle serves one call; a caller with two pixels
  // to convert opens the profile twice.
  cmsCloseProfile(in);
  return rgb;
}

}  // namespace

// Decodes a uniform PNG at three alphas and compares one pixel with a reference built in the order
// the decoder must follow: Little CMS first, CompositeOverWhite second. Blending before the
// conversion would send the white share through the linear curve as well and give other colours at
// alpha 128 and 40.
TEST(PhotoColour, AlphaIsCompositedAfterTheProfileConversion) {
  cmsHPROFILE in = nullptr;
  const std::vector<uint8_t> icc = LinearRgbProfile(&in);
  // The pixel's colour in sRGB, through Little CMS directly.
  const uint8_t colour[3] = {200, 50, 30};
  const std::array<uint8_t, 3> srgb = ToSrgb(in, TYPE_RGB_8, colour);
  const int w = 4, h = 4;
  for (int alpha : {255, 128, 40}) {
    std::vector<uint16_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {200, 50, 30, static_cast<uint16_t>(alpha)});
    std::vector<uint8_t> png = WritePng(w, h, {PNG_COLOR_TYPE_RGBA, 8}, rgba, {}, icc);
    TBitmap got;
    DecodePng(png.data(), png.size(), got);
    // Scan lines hold blue, green, red, so the reference is put in that order, with alpha fourth
    // for CompositeOverWhite.
    uint8_t want[4] = {srgb[2], srgb[1], srgb[0], static_cast<uint8_t>(alpha)};
    CompositeOverWhite(want, want, 1);
    // The second pixel of the second row, at three bytes a pixel; an inner pixel also catches
    // errors in row or pixel steps.
    const uint8_t* p = got.ScanLine(1) + 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], want[c], 1) << "alpha " << alpha << " channel " << c;
  }
}

namespace {

std::string Photo(const std::string& name) { return std::string(VORBEL_SOURCE_DIR) + "/tests/platform/photos/" + name; }

}  // namespace

TEST(PhotoColour, CmykJpegConvertsThroughItsProfile) {
  // Blocks of cyan, red, yellow, dark brown, white and sky blue inks; the reference from Little CMS
  // through Pillow's ImageCms. The plain ink formula misses the dark and light blocks by 40 and more.
  TBitmap got, want;
  LoadPicture(Photo("cmyk_profile.jpg"), got);
  LoadPicture(Photo("cmyk_profile_expected.png"), want);
  ASSERT_EQ(got.Width(), want.Width());
  // The picture is a grid of blocks 8 pixels a side, two across and three down. Sampling at + 4
  // takes the middle of each, away from the edges where JPEG blurs neighbours together.
  for (int by = 0; by < 3; ++by)
    for (int bx = 0; bx < 2; ++bx) {
      const TColor g = got.GetPixel(bx * 8 + 4, by * 8 + 4), w = want.GetPixel(bx * 8 + 4, by * 8 + 4);
      EXPECT_NEAR(GetRValue(g), GetRValue(w), 4) << bx << "," << by;
      EXPECT_NEAR(GetGValue(g), GetGValue(w), 4) << bx << "," << by;
      EXPECT_NEAR(GetBValue(g), GetBValue(w), 4) << bx << "," << by;
    }
  // A profile Little CMS refuses leaves the plain formula: white ink stays white.
  LoadPicture(Photo("cmyk_bad_profile.jpg"), got);
  EXPECT_EQ(got.GetPixel(4, 20), RGB(255, 255, 255));
  EXPECT_NEAR(GetRValue(got.GetPixel(12, 4)), 0, 4);
}

TEST(PhotoColour, WebpUsesItsProfileAndOpensTheFirstFrameOfAnAnimation) {
  TBitmap got, want;
  LoadPicture(Photo("profile.webp"), got);
  LoadPicture(Photo("profile_webp_expected.png"), want);
  ASSERT_EQ(got.Width(), want.Width());
  int worst = 0;
  for (int y = 0; y < got.Height(); ++y)
    for (int i = 0; i < got.Width() * 3; ++i)
      worst = std::max(worst, std::abs(got.ScanLine(y)[i] - want.ScanLine(y)[i]));
  EXPECT_LE(worst, 2);

  LoadPicture(Photo("animated.webp"), got);
  LoadPicture(Photo("upright.png"), want);
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  // The first frame has to match exactly, with no tolerance. Just the pixel bytes are compared,
  // leaving out any padding at the row's end.
  for (int y = 0; y < got.Height(); ++y)
    ASSERT_EQ(std::memcmp(got.ScanLine(y), want.ScanLine(y), static_cast<size_t>(got.Width()) * 3), 0) << y;
}

TEST(PhotoColour, SixteenBitSamplesConvertBeforeTheyAreReduced) {
  // Dark linear values: reduced to 8 bits first, 100 / 65535 becomes 0 and stays black; converted
  // from 16 bits it is sRGB 5.
  cmsHPROFILE in = nullptr;
  const std::vector<uint8_t> icc = LinearRgbProfile(&in);
  const uint16_t colour[3] = {100, 2000, 40000};
  const std::array<uint8_t, 3> srgb = ToSrgb(in, TYPE_RGB_16, colour);
  // Guards the test itself: were the reference black, a decoder that cut the samples to 8 bits
  // first would pass as well.
  ASSERT_GE(srgb[0], 3);
  const int w = 3, h = 2;
  for (bool alpha : {false, true}) {
    std::vector<uint16_t> samples;
    for (int i = 0; i < w * h; ++i) {
      samples.insert(samples.end(), {colour[0], colour[1], colour[2]});
      // Fully opaque, so compositing changes nothing and both rounds expect the same colour.
      if (alpha) samples.push_back(65535);
    }
    std::vector<uint8_t> png = WritePng(w, h, {alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 16}, samples, {}, icc);
    TBitmap got;
    DecodePng(png.data(), png.size(), got);
    const TColor c = got.GetPixel(2, 1);
    EXPECT_NEAR(GetRValue(c), srgb[0], 1) << alpha;
    EXPECT_NEAR(GetGValue(c), srgb[1], 1) << alpha;
    EXPECT_NEAR(GetBValue(c), srgb[2], 1) << alpha;
  }
  // Grey, with and without alpha, through a linear grey profile.
  const std::vector<uint8_t> greyIcc = LinearGreyProfile();
  const uint16_t greyValue = 1000;
  // The profile is opened in the call because ToSrgb closes it.
  const std::array<uint8_t, 3> greySrgb = ToSrgb(
      cmsOpenProfileFromMem(greyIcc.data(), static_cast<cmsUInt32Number>(greyIcc.size())), TYPE_GRAY_16, &greyValue);
  for (bool alpha : {false, true}) {
    std::vector<uint16_t> samples;
    for (int i = 0; i < w * h; ++i) {
      samples.push_back(greyValue);
      // Half alpha in 16 bits: 32768 * 255 / 65535 is just over 127.5 and rounds to the 128 used
      // in the reference below.
      if (alpha) samples.push_back(32768);
    }
    std::vector<uint8_t> png =
        WritePng(w, h, {alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, 16}, samples, {}, greyIcc);
    TBitmap got;
    DecodePng(png.data(), png.size(), got);
    // Grey has equal channels, so the first one of the converted colour stands for all three. The
    // blend is done in 8 bits after the conversion, as in the RGB test.
    uint8_t want[4] = {greySrgb[0], greySrgb[0], greySrgb[0], static_cast<uint8_t>(alpha ? 128 : 255)};
    CompositeOverWhite(want, want, 1);
    const TColor c = got.GetPixel(1, 1);
    EXPECT_NEAR(GetRValue(c), want[0], 1) << alpha;
    // The channels must agree exactly, even where the level itself may be off by one; otherwise
    // grey would take on a tint.
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetRValue(c), GetBValue(c));
  }
  // Without a profile the samples are simply reduced.
  std::vector<uint16_t> plain = {65535, 32768, 0};
  std::vector<uint8_t> png = WritePng(1, 1, {PNG_COLOR_TYPE_RGB, 16}, plain);
  TBitmap got;
  DecodePng(png.data(), png.size(), got);
  EXPECT_EQ(got.GetPixel(0, 0), RGB(255, 128, 0));
}

namespace {

// A one-row TIFF of the given samples, decoded.
void DecodeTiffOf(const TTiffLayout& layout, const std::vector<uint16_t>& samples, int w, TBitmap& got) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::string path = ::testing::TempDir() + "vorbel-photo-" + std::to_string(::getpid()) + ".tif";
  WriteTiff(path, w, 1, layout, samples);
  const std::vector<uint8_t> file = ReadFileBytes(path, 1 << 24);
  // The bytes are in memory by now, so the file goes before decoding and a decoder that throws
  // leaves nothing behind.
  std::remove(path.c_str());
  DecodeTiff(file.data(), file.size(), got);
}

// Checks a one-row picture whose width is the number of wanted colours, so samples must hold that
// many pixels times the layout's samples per pixel. The name tells the cases apart in a failure.
void ExpectPixels(const TTiffLayout& layout, const std::vector<uint16_t>& samples, const std::vector<TColor>& want,
                  int tolerance, const char* name) {
  TBitmap got;
  DecodeTiffOf(layout, samples, static_cast<int>(want.size()), got);
  ASSERT_EQ(got.Width(), static_cast<int>(want.size())) << name;
  for (size_t x = 0; x < want.size(); ++x) {
    const TColor g = got.GetPixel(static_cast<int>(x), 0), e = want[x];
    EXPECT_NEAR(GetRValue(g), GetRValue(e), tolerance) << name << " at " << x << std::hex << " got " << g;
    EXPECT_NEAR(GetGValue(g), GetGValue(e), tolerance) << name << " at " << x << std::hex << " got " << g;
    EXPECT_NEAR(GetBValue(g), GetBValue(e), tolerance) << name << " at " << x << std::hex << " got " << g;
  }
}

// Blends one channel over white, with 127 added to round to nearest: Over(200, 100) is (20000 +
// 39525 + 127) / 255 = 233. Both arguments must be at most 255, since 255 - a is unsigned and
// would wrap.
uint8_t Over(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }
TColor Grey(uint8_t v) { return RGB(v, v, v); }

}  // namespace

// Each case writes its samples in one layout and states the colours they must open as. The grey
// alpha cases reach the same 233 by different routes: 200 at alpha 100 directly, 78 as 200 already
// multiplied by 100 / 255, and 55 as 255 - 200 where zero is white. In 16-bit CIELab, L* spans
// 0..65535 and a* and b* are in 1/256 steps, so 34891, 20503 and 17203 are 53.24, 80.09 and 67.20.
TEST(PhotoTiff, GreyAlphaFloatCmykAndLabLayoutsOpen) {
  const uint8_t over = Over(200, 100);
  struct Case {
    const char* name;
    TTiffLayout layout;
    std::vector<uint16_t> samples;
    std::vector<TColor> want;
    // Largest difference allowed per channel; zero where the expected value is exact, more where a
    // conversion rounds.
    int tolerance;
  } cases[] = {
      // Grey + alpha: straight alpha was taken as premultiplied (8 bits) or dropped (16 bits).
      {"grey alpha 8", {2, 8}, {200, 100, 0, 0, 255, 255}, {Grey(over), clWhite, clWhite}, 1},
      {"grey alpha 8 associated",
       {2, 8, 1, false, 1, -1, EXTRASAMPLE_ASSOCALPHA},
       {78, 100, 0, 255},
       {Grey(over), clBlack},
       1},
      {"grey alpha 16", {2, 16}, {200 * 257, 100 * 257, 9 * 257, 65535}, {Grey(over), Grey(9)}, 1},
      {"white is zero, grey alpha 8", {2, 8, 1, false, 1, PHOTOMETRIC_MINISWHITE}, {55, 100}, {Grey(over)}, 1},
      // Float grey: 0..1, beyond clamped.
      {"float grey",
       {1, 32, 1, false, 1, -1, 2, true},
       {250, 500, 1000, 1500, static_cast<uint16_t>(-500)},
       {Grey(64), Grey(128), clWhite, clWhite, clBlack},
       0},
      // CMYK without a profile: the ink formula, 8 and 16 bits.
      {"cmyk 8",
       {4, 8, 1, false, 1, PHOTOMETRIC_SEPARATED},
       {0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0},
       {clRed, clBlack, clWhite},
       0},
      {"cmyk 16",
       {4, 16, 1, false, 1, PHOTOMETRIC_SEPARATED},
       {0, 65535, 65535, 0, 32768, 0, 0, 0},
       {clRed, RGB(127, 255, 255)},
       1},
      // CIELab, white D65: white, mid grey (L* 50 is sRGB 119) and sRGB red (53.24, 80.09, 67.20).
      {"lab 8",
       {3, 8, 1, false, 1, PHOTOMETRIC_CIELAB},
       {255, 0, 0, 128, 0, 0, 136, 80, 67},
       {clWhite, Grey(119), clRed},
       3},
      {"lab 16",
       {3, 16, 1, false, 1, PHOTOMETRIC_CIELAB},
       {65535, 0, 0, 32768, 0, 0, 34891, 20503, 17203},
       {clWhite, Grey(119), clRed},
       2},
  };
  for (const Case& c : cases) {
    ExpectPixels(c.layout, c.samples, c.want, c.tolerance, c.name);
  }
}

TEST(PhotoTiff, ProfilesConvertCmykAlphaAndSixteenBitRgb) {
  // CMYK through its profile (8 and 16 bits), against Little CMS directly.
  const std::vector<uint8_t> cmykIcc = ReadFileBytes("/usr/share/color/icc/ghostscript/ps_cmyk.icc", 1 << 20);
  const uint8_t ink8[4] = {40, 30, 20, 200};
  // Multiplying by 257 maps 0..255 exactly onto 0..65535, so both depths describe the same inks.
  const uint16_t ink16[4] = {40 * 257, 30 * 257, 20 * 257, 200 * 257};
  const auto p8 =
      ToSrgb(cmsOpenProfileFromMem(cmykIcc.data(), static_cast<cmsUInt32Number>(cmykIcc.size())), TYPE_CMYK_8, ink8);
  const auto p16 =
      ToSrgb(cmsOpenProfileFromMem(cmykIcc.data(), static_cast<cmsUInt32Number>(cmykIcc.size())), TYPE_CMYK_16, ink16);
  TTiffLayout cmyk{4, 8, 1, false, 1, PHOTOMETRIC_SEPARATED};
  cmyk.icc = cmykIcc;
  ExpectPixels(cmyk, {ink8[0], ink8[1], ink8[2], ink8[3]}, {RGB(p8[0], p8[1], p8[2])}, 1, "cmyk 8");
  // Only the depth changes; the profile and the ink layout carry over from the 8-bit case.
  cmyk.bits = 16;
  ExpectPixels(cmyk, {ink16[0], ink16[1], ink16[2], ink16[3]}, {RGB(p16[0], p16[1], p16[2])}, 1, "cmyk 16");

  // RGBA with a linear profile: converted, then over white; 16-bit RGB from all 16 bits.
  cmsHPROFILE in = nullptr;
  const std::vector<uint8_t> linear = LinearRgbProfile(&in);
  const uint16_t deep[3] = {100, 2000, 40000};
  // This call closes the handle from LinearRgbProfile, which is why the 8-bit colour below opens
  // the profile again from its bytes.
  const auto d16 = ToSrgb(in, TYPE_RGB_16, deep);
  const uint8_t colour[3] = {200, 50, 30};
  const auto c8 =
      ToSrgb(cmsOpenProfileFromMem(linear.data(), static_cast<cmsUInt32Number>(linear.size())), TYPE_RGB_8, colour);
  TTiffLayout rgba{4, 8};
  rgba.icc = linear;
  // Over is applied to the converted channels, so a decoder that blends before converting fails
  // here.
  ExpectPixels(rgba, {200, 50, 30, 128}, {RGB(Over(c8[0], 128), Over(c8[1], 128), Over(c8[2], 128))}, 1, "rgba 8");
  TTiffLayout rgb16{3, 16};
  rgb16.icc = linear;
  ExpectPixels(rgb16, {deep[0], deep[1], deep[2]}, {RGB(d16[0], d16[1], d16[2])}, 1, "rgb 16");
}

// Looks at the saved file twice: through libtiff for the tags other programs rely on, then through
// LoadPicture for the pixels.
TEST(PhotoTiff, SavesDeflatedRgbMarkedSrgb) {
  TBitmap pic(70, 45, pf24bit);
  // The largest values are 69 * 3 = 207, 44 * 5 = 220 and 127, so no channel wraps. Each follows
  // its own pattern, which makes swapped channels or shifted rows visible.
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 70; ++x) pic.SetPixel(x, y, RGB(x * 3, y * 5, (x ^ y) & 255));
  const std::string path = ::testing::TempDir() + "vorbel-save-" + std::to_string(::getpid()) + ".tiff";
  SavePicture(path, pic);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t compression = 0, spp = 0, bits = 0, photometric = 0;
  uint32_t iccSize = 0;
  void* icc = nullptr;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc));
  EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
  EXPECT_EQ(spp, 3);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
  // The profile's bytes belong to the open TIFF, so they are used before TIFFClose.
  cmsHPROFILE p = cmsOpenProfileFromMem(icc, iccSize);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(cmsGetColorSpace(p), cmsSigRgbData);
  cmsCloseProfile(p);
  TIFFClose(tif);
  TBitmap back;
  LoadPicture(path, back);
  std::remove(path.c_str());
  ASSERT_EQ(back.Width(), 70);
  // Deflate loses nothing, and the embedded sRGB profile must not shift any colour on the way back
  // in, so the rows have to be identical.
  for (int y = 0; y < 45; ++y) ASSERT_EQ(std::memcmp(back.ScanLine(y), pic.ScanLine(y), 70 * 3), 0) << y;
}

TEST(PngSave, AVeryTallPictureSaves) {
  // libpng writes at most a million pixels a side unless told otherwise; Vorbel opens taller.
  TBitmap tall(2, 1'000'001, pf24bit);
  // Marks column 1 in every 100,000th row, from 0 to 1,000,000, the last row; the check below
  // reads one of these far down the picture.
  for (int y = 0; y < tall.Height(); y += 100'000) tall.SetPixel(1, y, clRed);
  const std::vector<uint8_t> png = EncodePng(tall, 1);
  TBitmap back;
  DecodePng(png.data(), png.size(), back);
  ASSERT_EQ(back.Height(), 1'000'001);
  EXPECT_EQ(back.GetPixel(1, 900'000), clRed);
}
