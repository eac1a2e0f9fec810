/*
 * Checks the JPEG preview window against the picture in the main window: the size it reports, the
 * grey option, the files it saves and the way it follows later drawing. Its controls are set
 * directly, and the results are read back from its labels, its preview image and the files on
 * disk. The expected size comes from encoding the same picture separately. Painting is followed
 * with a delay, so that check runs the event loop until the label changes or a time limit passes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/DravioU.h"
#include "app/JpegPreviewU.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/jpeg.h"
#include "platform/random.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

class JpegWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    dir = fs::temp_directory_path() / ("vorbel_jpegwin_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    win = std::make_unique<TDravioF>();
    jpeg = std::make_unique<TJpegPreviewF>(win->Art(), win.get());
    // The main window's button shows the preview through this pointer, so it must be set before
    // btnjpgClick is called.
    win->JpegPreviewF = jpeg.get();
  }
  void TearDown() override {
    // The preview was built on the window and its picture, so it is released while both still
    // exist.
    jpeg.reset();
    win.reset();
    SetHost(nullptr);
    fs::remove_all(dir);
  }
  // Skips the five characters of "Size=". Text without a number after them gives 0.
  size_t ShownSize() const { return jpeg->jpegsize->text().mid(5).toULongLong(); }
  void PaintNoise() {
    TCanvas& c = win->Art().Canvas();
    // A fixed seed repeats the same noise, so sizes do not vary from run to run. Noise compresses
    // badly, which makes the effect of quality and grey clearly visible.
    SetRandSeed(3);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) c.SetPixels(x, y, RGB(Random(256), x, y));
  }
  // Number of components in the file's start-of-frame marker.
  static int Components(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(f)), {});
    // Starts after the two-byte start marker and looks for 0xFF followed by 0xC0 to 0xCF, leaving
    // out 0xC4 and 0xCC, which are tables and not frames. After the marker come length (2 bytes),
    // precision (1), height (2) and width (2), so the component count is at offset 9. It is 1 for
    // grey and 3 for colour; -1 means no frame was found.
    for (size_t i = 2; i + 9 < d.size(); ++i)
      if (static_cast<unsigned char>(d[i]) == 0xFF && (static_cast<unsigned char>(d[i + 1]) & 0xF0) == 0xC0 &&
          static_cast<unsigned char>(d[i + 1]) != 0xC4 && static_cast<unsigned char>(d[i + 1]) != 0xCC)
        return static_cast<unsigned char>(d[i + 9]);
    return -1;
  }

  THeadlessHost host;
  fs::path dir;
  std::unique_ptr<TDravioF> win;
  std::unique_ptr<TJpegPreviewF> jpeg;
};

}  // namespace

TEST_F(JpegWindow, ShowsTheSizeAtQualityTen) {
  EXPECT_FALSE(jpeg->isVisible());
  EXPECT_EQ(jpeg->windowTitle(), "JPEG Preview");
  win->btnjpgClick();
  EXPECT_TRUE(jpeg->isVisible());
  // Encodes the same picture at quality 10 on its own, to compare the window's number with.
  TJPEGImage ref;
  ref.SetCompressionQuality(10);
  ref.Assign(win->Art().Picture());
  ref.Compress();
  EXPECT_EQ(jpeg->jpegsize->text(), "Size=" + QString::number(ref.Size()));
  EXPECT_EQ(jpeg->jpg->size(), QSize(256, 256));
}

TEST_F(JpegWindow, QualityAndGreyChangeTheSize) {
  PaintNoise();
  win->btnjpgClick();
  size_t at10 = ShownSize();
  jpeg->quality->setValue(100);  // fires the change handler, as a move of the bar does
  size_t at100 = ShownSize();
  EXPECT_GT(at100, at10);
  // click() toggles the box and also runs its handler, so the size is fresh on the next line.
  jpeg->jpgGray->click();
  EXPECT_LT(ShownSize(), at100);
  QImage shown = jpeg->jpg->pixmap().toImage();
  QRgb p = shown.pixel(100, 100);
  // Equal channels mean the preview itself is grey, not just the number beside it.
  EXPECT_EQ(qRed(p), qGreen(p));
  EXPECT_EQ(qGreen(p), qBlue(p));
}

TEST_F(JpegWindow, SavesAsJpgAndGreyWithOneComponent) {
  PaintNoise();
  jpeg->jpgGray->setChecked(true);
  host.answers.push_back((dir / "out.jpeg").string());
  jpeg->jpegSaveClick();
  // The name given ends in .jpeg, yet the file is written as out.jpg.
  EXPECT_FALSE(fs::exists(dir / "out.jpeg"));
  ASSERT_TRUE(fs::exists(dir / "out.jpg"));
  EXPECT_EQ(jpeg->jpegsize->text(), "jpeg size");
  EXPECT_EQ(Components((dir / "out.jpg").string()), 1);

  jpeg->jpgGray->setChecked(false);
  // A name without an extension gets .jpg as well.
  host.answers.push_back((dir / "colour").string());
  jpeg->jpegSaveClick();
  EXPECT_EQ(Components((dir / "colour.jpg").string()), 3);
}

TEST_F(JpegWindow, LongSizesFitTheQualityNumberShowsAndThePreviewFollowsThePicture) {
  // A seven-digit size (and longer) fits its label, clear of the quality bar.
  const QFontMetrics m(jpeg->jpegsize->font());
  // Nine digits are more than a 256 x 256 picture needs, which leaves room for larger ones.
  EXPECT_GE(jpeg->jpegsize->width(), m.horizontalAdvance("Size=123456789"));
  EXPECT_FALSE(jpeg->jpegsize->geometry().intersects(jpeg->quality->geometry()));
  // The quality's number, beside the bar's top, follows the bar.
  EXPECT_EQ(jpeg->qualityValue->text(), "10");
  jpeg->quality->setValue(57);
  EXPECT_EQ(jpeg->qualityValue->text(), "57");
  const QRect n = jpeg->qualityValue->geometry(), bar = jpeg->quality->geometry();
  // The number ends left of the bar and at most 8 pixels from it, and the next check makes the two
  // overlap in height.
  EXPECT_LE(n.right(), bar.left());
  EXPECT_GE(n.right(), bar.left() - 8);
  EXPECT_TRUE(n.top() <= bar.bottom() && n.bottom() >= bar.top());

  // Painted while the window is open, the preview follows once the painting pauses.
  win->btnjpgClick();
  const size_t before = ShownSize();
  TzelDrawImage& a = win->Art();
  a.SetShape("rectangle");
  a.Canvas().Brush().SetColor(clRed);
  a.MouseDown(mbLeft, {}, 10, 10);
  a.MouseMove({}, 200, 200);
  a.MouseUp(mbLeft, {}, 200, 200);
  QElapsedTimer t;
  // The update comes from the event loop, so events must be processed while waiting. Thirty
  // seconds is the limit for a slow machine; the loop ends as soon as the size differs.
  t.start();
  while (ShownSize() == before && t.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_NE(ShownSize(), before);
  // (100, 100) lies inside the filled rectangle. JPEG does not keep colours exactly, so a strong
  // red is enough.
  EXPECT_EQ(QColor(jpeg->jpg->pixmap().toImage().pixel(100, 100)).red() > 200, true);
}
