// The save dialog's expected size: the estimate from blocks spread over the picture is within
// 10 % of the written size on pictures whose detail is uneven, and the dialog then shows the
// exact size from a whole encode in the background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSlider>
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "app/SaveQualityDialog.h"
#include "app/SizeEstimate.h"
#include "platform/bitmap.h"
#include "platform/picture_io.h"
#include "qt_app.h"

using namespace vorbel;

namespace {

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  return x ^ (x >> 16);
}

// Pictures whose detail is uneven: what a block from the middle alone misjudges.
enum class TScene { FlatSkyOverGrass, Gradient, Texture, OnceJpeg };

void Scene(TScene s, int w, int h, TBitmap& b) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t n = Hash(uint32_t(y) * 7919u + uint32_t(x));
      int r, g, bl;
      switch (s) {
        case TScene::FlatSkyOverGrass:
          // The upper two thirds a smooth sky, the rest busy grass.
          if (y < h * 2 / 3) {
            r = 90 + y * 60 / h, g = 150 + y * 40 / h, bl = 230;
          } else {
            r = 40 + n % 60, g = 110 + (n >> 8) % 90, bl = 30 + (n >> 16) % 40;
          }
          break;
        case TScene::Gradient: r = x * 255 / w, g = y * 255 / h, bl = 128; break;
        case TScene::Texture:
        case TScene::OnceJpeg:
          r = 128 + static_cast<int>(90 * std::sin(x * 0.07) * std::cos(y * 0.05)) + int(n % 24) - 12;
          g = 100 + static_cast<int>(60 * std::sin((x + y) * 0.03)) + int((n >> 8) % 16) - 8;
          bl = (x / 37 + y / 29) % 2 ? 200 : 60;
          break;
      }
      b.SetPixel(x, y, RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(bl, 0, 255)));
    }
  if (s == TScene::OnceJpeg) {
    // Decoded from a JPEG: its 8 x 8 blocks code smaller on their own grid.
    const std::vector<uint8_t> jpg = EncodePicture(TPictureKind::Jpeg, b, 90);
    TBitmap back;
    DecodePicture(TPictureKind::Jpeg, jpg.data(), jpg.size(), back);
    back.SetPixelFormat(pf24bit);
    b.Assign(std::move(back));
  }
}

}  // namespace

TEST(SizeEstimate, JpegFromSpreadBlocksWithinTenPercent) {
  const char* names[] = {"sky over grass", "gradient", "texture", "once a JPEG"};
  for (TScene s : {TScene::FlatSkyOverGrass, TScene::Gradient, TScene::Texture, TScene::OnceJpeg}) {
    TBitmap pic;
    Scene(s, 1024, 704, pic);
    for (int q : {25, 60, 87, 95}) {
      // A sample of a third of the picture, so the estimate samples rather than encodes it whole.
      const int64_t estimate = EstimateEncodedBytes(TPictureKind::Jpeg, pic, q, false, int64_t(1) << 18);
      const double real = static_cast<double>(EncodePicture(TPictureKind::Jpeg, pic, q).size());
      EXPECT_NEAR(estimate / real, 1.0, 0.10) << names[static_cast<int>(s)] << " q" << q;
    }
  }
  // Small pictures are encoded whole: the exact size.
  TBitmap small;
  Scene(TScene::Texture, 100, 80, small);
  EXPECT_EQ(EstimateEncodedBytes(TPictureKind::Webp, small, 80, true),
            static_cast<int64_t>(EncodePicture(TPictureKind::Webp, small, 80, true).size()));
}

TEST(SizeEstimate, DialogShowsTheExactSizeOnceTheWholeEncodeEnds) {
  TestApp();
  TBitmap pic;
  Scene(TScene::FlatSkyOverGrass, 1024, 640, pic);  // above the dialog's sample
  TSaveQualityDialog dlg(nullptr, true, pic, 80, false);
  EXPECT_TRUE(dlg.Expected->text().startsWith("about ")) << dlg.Expected->text().toStdString();
  QElapsedTimer t;
  t.start();
  while (dlg.ExactBytes() < 0 && t.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  const int64_t real = static_cast<int64_t>(EncodePicture(TPictureKind::Webp, pic, 80).size());
  EXPECT_EQ(dlg.ExactBytes(), real);
  EXPECT_EQ(dlg.Expected->text(), TSaveQualityDialog::SizeText(real, true));
  EXPECT_FALSE(dlg.Expected->text().startsWith("about"));
  // A new quality: the old result is dropped until the new encode ends.
  dlg.Slider->setValue(30);
  EXPECT_EQ(dlg.ExactBytes(), -1);
  EXPECT_EQ(dlg.Expected->text(), "\u2026");
  // Closing while an encode runs cancels it and waits (no result reaches a dialog that is gone).
}
