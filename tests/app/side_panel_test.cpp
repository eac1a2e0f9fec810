/*
 * Builds the main window with a headless host and checks that the side panel's sliders and colour
 * grid reach the airbrush, the surface and its canvas. Slider moves mostly call the handler
 * directly, while one test goes through the slider's own mouse handling; colours are picked by
 * mouse releases on grid cells. The last test opens a file to see the picked colours applied
 * again. The window must be destroyed before the host is withdrawn.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <filesystem>

#include "app/DravioU.h"
#include "surface/kwAirBrush.h"
#include "controls/zelColorListBox.h"
#include "controls/zelTracker.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

class SidePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    win = std::make_unique<TDravioF>();
  }
  void TearDown() override {
    win.reset();
    SetHost(nullptr);
  }
  // What a user's drag of the slider hands on.
  static void Move(TzelTracker* t, int value) { t->onChangedValue(t, value); }

  THeadlessHost host;
  std::unique_ptr<TDravioF> win;
};

}  // namespace

TEST_F(SidePanel, SlidersStartAtTheirValuesButHandNothingOnUntilMoved) {
  // The sliders differ from the settings they control: 12 against an airbrush intensity of 10, 30
  // against a size of 40, 3 against 5 star points. Had building the window handed them on, the
  // checks further down would find the sliders' numbers.
  EXPECT_EQ(win->zelTracker1->Value(), 12);
  EXPECT_EQ(win->zelTracker2->Value(), 30);
  EXPECT_EQ(win->zelTracker3->Value(), 3);
  EXPECT_EQ(win->zelTracker5->Minimum(), 4);
  EXPECT_EQ(win->zelTracker5->Maximum(), 65);
  EXPECT_EQ(win->GroupBox1->title(), "Airbrush");
  // The surface and the airbrush keep their own defaults.
  EXPECT_EQ(win->Art().starpoints(), 5);
  EXPECT_EQ(win->Art().blocks(), 32);
  EXPECT_EQ(win->Art().FAirBrush->Size(), 40);
  EXPECT_EQ(win->Art().FAirBrush->Intensity(), 10);
}

TEST_F(SidePanel, MovedSlidersSetTheAirbrushAndTheSurface) {
  Move(win->zelTracker2, 7);  // below the airbrush's smallest size: ignored by it
  EXPECT_EQ(win->Art().FAirBrush->Size(), 40);
  Move(win->zelTracker2, 10);
  EXPECT_EQ(win->Art().FAirBrush->Size(), 10);
  Move(win->zelTracker1, 55);
  EXPECT_EQ(win->Art().FAirBrush->Intensity(), 55);
  Move(win->zelTracker3, 3);
  EXPECT_EQ(win->Art().starpoints(), 3);
  Move(win->zelTracker4, 4);
  Move(win->zelTracker5, 20);
  Move(win->zelTracker6, 9);
  EXPECT_EQ(win->Art().stars(), 4);
  EXPECT_EQ(win->Art().blocks(), 20);
  EXPECT_EQ(win->Art().spirals(), 9);
}

TEST_F(SidePanel, DragOnTheSliderReachesTheHandler) {
  TzelTracker* t = win->zelTracker6;
  TRect hit = t->HitRect();
  // Right is exclusive, so one less is the last column of the hit area.
  t->MouseMove(Qt::LeftButton, {}, hit.Right - 1, (hit.Top + hit.Bottom) / 2);
  EXPECT_EQ(win->Art().spirals(), t->Value());
  EXPECT_GT(t->Value(), 1);
}

TEST_F(SidePanel, DropDownColoursReachPenBrushAndAirbrush) {
  TzelColorGrid* grid = win->zelColorDropDown1->FGrid;
  // Right button: the brush, made solid, so closed shapes are filled.
  grid->MouseUp(Qt::RightButton, {}, 11 * 12 + 5, 5 * 12 + 5);
  TCanvas& c = win->Art().Canvas();
  EXPECT_EQ(c.Brush().Color(), 0x0000FF);
  EXPECT_EQ(c.Brush().Style(), bsSolid);
  c.Rectangle(10, 10, 30, 30);
  EXPECT_EQ(c.Pixels(20, 20), 0x0000FF);
  EXPECT_EQ(c.Pixels(10, 10), clBlack);
  // Left button: the pen; Shift + left: the airbrush.
  grid->MouseUp(Qt::LeftButton, {}, 5, 5);
  EXPECT_EQ(c.Pen().Color(), 0xFFFFF0);
  grid->MouseUp(Qt::LeftButton, Qt::ShiftModifier, 11 * 12 + 5, 5 * 12 + 5);
  EXPECT_EQ(win->Art().FAirBrush->Color(), 0x0000FF);
  EXPECT_EQ(win->zelColorDropDown1->toolTip(),
            "Left-click ForeColor\nRight-click BackColor\nShift-Click AirBrushColor");
}

TEST_F(SidePanel, OpeningAppliesTheDropDownColours) {
  // The process id keeps tests that run side by side from sharing the file.
  fs::path file = fs::temp_directory_path() / ("vorbel_panel_" + std::to_string(::getpid()) + ".bmp");
  TBitmap small(20, 10, pf24bit);
  small.SaveToFile(file.string());
  win->zelColorDropDown1->FGrid->MouseUp(Qt::RightButton, {}, 11 * 12 + 5, 5 * 12 + 5);
  // Cleared after the colour is picked, so that a solid brush at the end has to come from the
  // opening.
  win->Art().Canvas().Brush().SetStyle(bsClear);
  host.answers.push_back(file.string());
  win->btnOpenClick();
  fs::remove(file);
  EXPECT_EQ(win->Art().Picture().Width(), 20);
  EXPECT_EQ(win->Art().Canvas().Brush().Style(), bsSolid);
  EXPECT_EQ(win->Art().Canvas().Brush().Color(), 0x0000FF);
  EXPECT_EQ(win->Art().Canvas().Pen().Color(), clBlack);
}
