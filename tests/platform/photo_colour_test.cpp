// Colour profiles on pictures with alpha: the colours are converted first and composited over
// white afterwards, as the profile describes the colours, not the composite.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <png.h>

#include <cstdlib>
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
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  if (keep) *keep = p;
  else cmsCloseProfile(p);
  return bytes;
}

}  // namespace

TEST(PhotoColour, AlphaIsCompositedAfterTheProfileConversion) {
  cmsHPROFILE in = nullptr;
  const std::vector<uint8_t> icc = LinearRgbProfile(&in);
  // The pixel's colour in sRGB, through Little CMS directly.
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  const uint8_t colour[3] = {200, 50, 30};
  uint8_t srgb[3];
  cmsDoTransform(t, colour, srgb, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(out);
  cmsCloseProfile(in);
  const int w = 4, h = 4;
  for (int alpha : {255, 128, 40}) {
    std::vector<uint16_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {200, 50, 30, static_cast<uint16_t>(alpha)});
    std::vector<uint8_t> png = WritePng(w, h, {PNG_COLOR_TYPE_RGBA, 8}, rgba, {}, icc);
    TBitmap got;
    DecodePng(png.data(), png.size(), got);
    uint8_t want[4] = {srgb[2], srgb[1], srgb[0], static_cast<uint8_t>(alpha)};
    CompositeOverWhite(want, want, 1);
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
  for (int y = 0; y < got.Height(); ++y)
    ASSERT_EQ(std::memcmp(got.ScanLine(y), want.ScanLine(y), static_cast<size_t>(got.Width()) * 3), 0) << y;
}
