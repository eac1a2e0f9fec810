/*
 * Drives a whole main window through its click handlers, buttons and menu actions, then checks the
 * picture, the controls and what the user would have been told. The fixture gives each test a new
 * window on a headless host. Answers queued in that host stand for file choices and typed sizes,
 * so they go in before the handler that asks for them. The host also gathers prompts, messages and
 * errors for the tests to read back. Expected pixels and sizes rest on the starting picture, white
 * and 256 x 256.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/DravioU.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/jpeg.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

class MainWindow : public ::testing::Test {
 protected:
  // The application comes first because Qt allows no widget without one, and the host is set
  // before the window is built.
  void SetUp() override {
    TestApp();
    SetHost(&host);
    // The process id keeps test processes that run side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("vorbel_app_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    win = std::make_unique<TDravioF>();
  }
  void TearDown() override {
    // The window goes while its host is still set; the host is a member of the fixture, so the
    // global pointer is cleared before it dies.
    win.reset();
    SetHost(nullptr);
    fs::remove_all(dir);
  }
  std::string File(const char* name) { return (dir / name).string(); }
  // Cutting the string to the count really read makes a short file give fewer bytes and a missing
  // one an empty string, so the comparison fails cleanly.
  static std::string Head(const std::string& path, size_t n) {
    std::ifstream f(path, std::ios::binary);
    std::string s(n, '\0');
    f.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(f.gcount()));
    return s;
  }

  THeadlessHost host;
  fs::path dir;
  std::unique_ptr<TDravioF> win;
};

}  // namespace

TEST_F(MainWindow, LayoutAndStartingState) {
  EXPECT_EQ(win->windowTitle(), "TzelDrawImage Demo");
  EXPECT_EQ(win->cboShapes->count(), 100);
  EXPECT_EQ(win->cboShapes->currentText(), "line");
  // Indexes start at 0, so this pins the 23rd entry and with it the list's order.
  EXPECT_EQ(win->cboShapes->itemText(22), "decooval");
  EXPECT_EQ(win->cbopw->currentText(), "1");
  EXPECT_EQ(win->cbopw->count(), 10);
  EXPECT_EQ(win->btnnew->toolTip(), "New Painting");
  EXPECT_EQ(win->btnOpen->toolTip(), "");
  EXPECT_EQ(win->btnairbrush->geometry(), QRect(656, 8, 23, 22));
  EXPECT_EQ(win->Panel2->width(), 253);
  EXPECT_EQ(win->ArtView()->size(), QSize(256, 256));
  EXPECT_EQ(win->Art().Shape(), "line");
}

TEST_F(MainWindow, ShapesListAndToolButtonsChooseTools) {
  win->cboShapes->setCurrentIndex(win->cboShapes->findText("mbRound"));
  win->cboShapesClick();
  EXPECT_EQ(win->Art().Shape(), "mbRound");
  win->btnairbrush->click();
  EXPECT_EQ(win->Art().Shape(), "airbrush");
  // The choice also runs the other way: a tool button moves the list to its own name.
  EXPECT_EQ(win->cboShapes->currentText(), "airbrush");
  // A name the list does not hold still becomes the tool.
  win->SelectTool("spray");
  EXPECT_EQ(win->Art().Shape(), "spray");
  EXPECT_EQ(win->cboShapes->currentText(), "airbrush");
}

TEST_F(MainWindow, PenWidths) {
  // A reference to the canvas's own pen, so the checks below see what the handler changed.
  TPen& pen = win->Art().Canvas().Pen();
  // The first entry stands for no outline: the style becomes clear and the width stays 1, not 0.
  win->cbopw->setCurrentIndex(0);
  win->cbopwClick();
  EXPECT_EQ(pen.Style(), psClear);
  EXPECT_EQ(pen.Width(), 1);
  win->cbopw->setCurrentIndex(win->cbopw->findText("10"));
  win->cbopwClick();
  EXPECT_EQ(pen.Style(), psSolid);
  EXPECT_EQ(pen.Width(), 10);
}

TEST_F(MainWindow, SavesByExtension) {
  // The magic is compared with the file's first two bytes. In "\x89P" the escape ends by itself,
  // as P is no hex digit.
  struct Case {
    const char* name;
    const char* magic;  // empty: nothing written
  } cases[] = {{"a.bmp", "BM"},    {"b.jpg", "\xFF\xD8"}, {"c.jpeg", "\xFF\xD8"}, {"d.JPG", "\xFF\xD8"},
               {"e.png", "\x89P"}, {"f.gif", ""},         {"g.xcf", ""}};
  for (const Case& c : cases) {
    host.answers.push_back(File(c.name));
    win->btnSaveClick();
    if (*c.magic) {
      EXPECT_EQ(Head(File(c.name), 2), c.magic) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(File(c.name))) << c.name;
      // The newest message is the one to check: when g.xcf is tried, the list already holds the
      // one for f.gif.
      ASSERT_FALSE(host.messages.empty());
      EXPECT_NE(host.messages.back().find("saves only .bmp, .jpg, .jpeg, .png, .webp, .tif or .tiff"), std::string::npos);
    }
  }
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(MainWindow, OpensUpperCaseJpegAndKeepsThePictureOnBadFiles) {
  // 40 x 30 differs from the starting 256 x 256, so the size alone shows that the file was loaded.
  TBitmap red(40, 30, pf24bit);
  red.Canvas().Brush().SetColor(clRed);
  red.Canvas().FillRect(TRect{0, 0, 40, 30});
  TJPEGImage jpg;
  jpg.SetCompressionQuality(95);
  jpg.Assign(red);
  jpg.SaveToFile(File("photo.JPEG"));
  host.answers.push_back(File("photo.JPEG"));
  win->btnOpenClick();
  ASSERT_TRUE(host.errors.empty()) << host.errors.front();
  EXPECT_EQ(win->Art().Picture().Width(), 40);
  EXPECT_EQ(win->ArtView()->size(), QSize(40, 30));
  // JPEG is lossy, so the red is checked within limits and not for equality.
  TColor c = win->Art().Canvas().Pixels(20, 15);
  EXPECT_GT(GetRValue(c), 240);
  EXPECT_LT(GetGValue(c), 15);

  // The first two bytes pass for a bitmap but no valid header follows. The temporary stream closes
  // at the end of the statement, so the file is complete before it is opened.
  std::ofstream(File("broken.bmp"), std::ios::binary) << "BM not really a bitmap";
  host.answers.push_back(File("broken.bmp"));
  // Errors leave the handler for the standard error box, as the toolbar buttons route them.
  win->btnOpen->click();
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(win->Art().Picture().Width(), 40);
}

TEST_F(MainWindow, ResizeAsksHeightThenWidth) {
  // Taken in the order of the prompts: height 300, then a width that is no number and so leaves
  // 256 as it was.
  host.answers = {std::string("300"), std::string("abc")};
  win->btnresizeClick();
  ASSERT_EQ(host.prompts.size(), 2u);
  EXPECT_EQ(host.prompts[0].caption, "Vorbel");
  EXPECT_EQ(host.prompts[0].prompt, "Enter height:");
  EXPECT_EQ(host.prompts[1].prompt, "Enter width:");
  EXPECT_EQ(win->Art().Picture().Height(), 300);
  EXPECT_EQ(win->Art().Picture().Width(), 256);
  // Row 290 lies in the strip added below the old 256 rows, which must come out white.
  EXPECT_EQ(win->Art().Canvas().Pixels(10, 290), clWhite);
  EXPECT_EQ(win->ArtView()->size(), QSize(256, 300));
  EXPECT_EQ(win->Art().Canvas().Brush().Style(), bsSolid);

  // Impossible sizes keep the picture and say why.
  host.answers = {std::string("0"), std::string("99999999")};
  win->btnresizeClick();
  EXPECT_EQ(win->Art().Picture().Height(), 300);
  EXPECT_EQ(win->Art().Picture().Width(), 256);
  // The list is never emptied, so this counts the messages of the whole test.
  EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(MainWindow, NewPaintingClearsToWhiteWithAClearBrush) {
  TCanvas& c = win->Art().Canvas();
  // A blue corner first, so that the white found there later proves the clearing.
  c.Brush().SetColor(clBlue);
  c.FillRect(TRect{0, 0, 50, 50});
  win->btnnewClick();
  EXPECT_EQ(c.Pixels(10, 10), clWhite);
  EXPECT_EQ(c.Brush().Style(), bsClear);
  EXPECT_EQ(c.Brush().Color(), clWhite);
  EXPECT_EQ(c.Pen().Style(), psSolid);

  // The rectangle tool then draws an outline only.
  win->btnRectangle->click();
  // Called on the surface itself, so the points are picture pixels and no view scaling comes in.
  win->Art().MouseDown(mbLeft, {}, 20, 20);
  win->Art().MouseMove({}, 60, 50);
  win->Art().MouseUp(mbLeft, {}, 60, 50);
  // (20, 20) is a corner of the outline; (40, 35) is the middle of the rectangle and stays
  // unfilled.
  EXPECT_EQ(c.Pixels(20, 20), clBlack);
  EXPECT_EQ(c.Pixels(40, 35), clWhite);
}

#include <QAction>
#include <QMenu>

TEST_F(MainWindow, EditMenuRunsItsCommandsOnThePicture) {
  // The picture commands, in their order, beside the selection's commands placed before them.
  const QStringList added{"Cu&t",        "&Copy",         "&Paste",
                          "&Delete",     "Copy &Picture", "Paste as &New Picture",
                          "Select &All", "Select &None",  "Pr&eferences..."};
  QStringList captions;
  for (QAction* a : win->Edit1->actions())
    if (!a->isSeparator() && !added.contains(a->text())) captions << a->text();
  // Undo and Redo head the menu; then the picture commands.
  EXPECT_EQ(captions, (QStringList{"&Undo", "&Redo", "Anti Alias", "Flip", "Grayscale", "Mirror", "Shadow", "Trace",
                                   "TurnRight"}));
  TCanvas& c = win->Art().Canvas();
  // One marked corner is enough: column 0 must land in column 255 - 0 = 255, and its old place
  // turn white.
  c.SetPixels(0, 0, clRed);
  for (QAction* a : win->Edit1->actions())
    if (a->text() == "Flip") a->menu()->actions().at(0)->trigger();  // Flip > Right
  EXPECT_EQ(c.Pixels(255, 0), clRed);
  EXPECT_EQ(c.Pixels(0, 0), clWhite);
}

#include "controls/zelDrawText.h"

TEST_F(MainWindow, ToolsTextTogglesTheOverlayAndPaintStampsIt) {
  // isHidden tells the overlay's own state; isVisible would also be false whenever the main window
  // is not on screen.
  EXPECT_TRUE(win->zelDrawText1->isHidden());
  EXPECT_EQ(win->zelDrawText1->CaptionAngle(), 30);
  win->Text->trigger();
  EXPECT_FALSE(win->zelDrawText1->isHidden());
  EXPECT_TRUE(win->Text->isChecked());
  win->Text->trigger();
  EXPECT_TRUE(win->zelDrawText1->isHidden());
  EXPECT_FALSE(win->Text->isChecked());

  win->zelDrawText1->move(10, 10);
  // The box was made big enough for the caption when shown: at least the laid-out 113 x 89.
  const QRect box = win->zelDrawText1->Box();
  EXPECT_EQ(box.topLeft(), QPoint(10, 10));
  EXPECT_GE(box.width(), 113);
  EXPECT_GE(box.height(), 89);
  // The overlay was switched off above, yet its Paint still stamps the caption at the place it was
  // moved to.
  win->zelDrawText1->PaintClick();
  int painted = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      TColor c = win->Art().Canvas().Pixels(x, y);
      if (c != clWhite) {
        ++painted;
        EXPECT_TRUE(box.contains(x, y)) << x << "," << y;
      }
    }
  // Without a least count, a stamp that drew nothing would pass the loop above.
  EXPECT_GT(painted, 50);
}
