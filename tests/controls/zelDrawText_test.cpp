/*
 * Checks a rotatable text control from geometry to pixels: where turned text must start to stay
 * centred, how mouse drags turn, size or move the control, how prompts and menu clicks change it,
 * and what drawing leaves on a bitmap. The mouse tests call the handlers directly in press, move,
 * release order, because the press picks the drag mode that later moves follow. The prompt test
 * replaces the global host with a scripted one and must put it back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "controls/zelDrawText.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "surface/text_stamp.h"

using namespace vorbel;

TEST(DrawTextGeometry, StartPointCentresTheTurnedTextBox) {
  // At 0 degrees the start is the top left of the centred 40 x 16 box: (100 - 40) / 2 = 30 and (50
  // - 16) / 2 = 17. At 90 the text runs upward, so it starts half its height left of the centre
  // and half its width below: (50 - 8, 25 + 20) = (42, 45).
  struct Case {
    int angle;
    TPoint start;
  } cases[] = {{0, {30, 17}}, {90, {42, 45}}, {180, {70, 33}}, {-90, {58, 5}}};
  for (const Case& c : cases) EXPECT_EQ(RotatedTextStart(100, 50, 40, 16, c.angle), c.start) << c.angle;
}

TEST(DrawText, CtrlDragTurnsTheBaselineTowardTheMouse) {
  TzelDrawText t;
  t.resize(100, 50);
  struct Case {
    int x, y, angle;
  } cases[] = {{90, 25, 0}, {50, 5, 90}, {10, 25, 180}, {50, 45, -90}};
  for (const Case& c : cases) {
    // The press is on the control's centre. Screen y grows downward, so a mouse at (50, 5),
    // straight above, means +90.
    t.MouseDown(Qt::LeftButton, Qt::ControlModifier, 50, 25);
    t.MouseMove(Qt::ControlModifier, c.x, c.y);
    t.MouseUp(Qt::LeftButton, {}, c.x, c.y);
    EXPECT_EQ(t.CaptionAngle(), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(t.FDragMode, 0);
  }
}

TEST(DrawText, PressNearTheCornerSizesElsewhereMoves) {
  TzelDrawText t;
  t.setGeometry(10, 10, 100, 50);
  t.MouseDown(Qt::LeftButton, {}, 91, 41);  // 9 pixels from the corner
  EXPECT_EQ(t.FDragMode, 2);
  t.MouseMove({}, 101, 46);
  // The size grows by the mouse's travel: (101 - 91, 46 - 41) = (10, 5).
  EXPECT_EQ(t.size(), QSize(110, 55));
  t.MouseUp(Qt::LeftButton, {}, 0, 0);
  t.MouseMove({}, -500, -500);  // no drag: nothing moves
  EXPECT_EQ(t.pos(), QPoint(10, 10));
  t.resize(100, 50);
  t.MouseDown(Qt::LeftButton, {}, 90, 40);  // 10 pixels away
  EXPECT_EQ(t.FDragMode, 1);
  t.MouseMove({}, 95, 43);
  EXPECT_EQ(t.pos(), QPoint(15, 13));
  t.MouseUp(Qt::LeftButton, {}, 0, 0);
  // Sizing never goes below 1 x 1.
  t.MouseDown(Qt::LeftButton, {}, 95, 45);
  t.MouseMove({}, -300, -300);
  EXPECT_EQ(t.size(), QSize(1, 1));
}

TEST(DrawText, AnglePromptRules) {
  THeadlessHost host;
  SetHost(&host);
  TzelDrawText t;
  // Answers are used up in order, one per prompt. 361 is refused silently, while text that is no
  // number brings a message.
  host.answers = {std::string("-360"), std::string("361"), std::string("abc"), std::string("360")};
  t.AngleClick();
  EXPECT_EQ(t.CaptionAngle(), -360);
  t.AngleClick();
  EXPECT_EQ(t.CaptionAngle(), -360);
  EXPECT_TRUE(host.messages.empty());
  t.AngleClick();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "invalid angle");
  t.AngleClick();
  EXPECT_EQ(t.CaptionAngle(), 360);
  EXPECT_EQ(host.prompts[0].caption, "DrawText");
  EXPECT_EQ(host.prompts[0].prompt, "Enter CaptionAngle (-360..+360)");
  host.answers = {std::string("Hello")};
  t.CaptionClick();
  EXPECT_EQ(t.Caption(), "Hello");
  t.CaptionClick();  // Cancel keeps it
  EXPECT_EQ(t.Caption(), "Hello");
  // The host is a local variable, so the global pointer must not outlive it.
  SetHost(nullptr);
}

TEST(DrawText, MenuOutlineAndPaint) {
  TzelDrawText t;
  QStringList items;
  for (QAction* a : t.FMenu->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"Caption...", "Font...", "Angle...", "Outlined", "Paint"}));
  t.PaintClick();  // no handler: nothing happens
  int calls = 0;
  // Counts a call only when the control passes itself.
  t.onPaintReQuest = [&](TzelDrawText& s) { calls += &s == &t; };
  t.PaintClick();
  EXPECT_EQ(calls, 1);
  t.OutlinedClick();
  EXPECT_TRUE(t.Outlined());
  EXPECT_TRUE(t.FOutlinedItem->isChecked());
}

TEST(DrawText, WhiteIsLeftOutAndTheFrameMissesItsBottomLeftPixel) {
  TTextLook look;
  look.Caption = "ab";
  look.Font.SetHeight(-12);
  look.Font.SetColor(clWhite);
  TBitmap target(60, 30, pf24bit);
  target.Canvas().Brush().SetColor(clRed);
  target.Canvas().FillRect(TRect{0, 0, 60, 30});
  DrawTextTo(target.Canvas(), 0, 0, 60, 30, look, true);
  int red = 0, black = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      red += target.GetPixel(x, y) == clRed;
      black += target.GetPixel(x, y) == clBlack;
    }
  EXPECT_EQ(black, 2 * 60 + 2 * 28 - 1);  // the frame only: white text does not show
  EXPECT_EQ(red, 60 * 30 - black);
  EXPECT_EQ(target.GetPixel(0, 29), clRed);
  EXPECT_EQ(target.GetPixel(0, 28), clBlack);
  // The same text in black does show.
  look.Font.SetColor(clBlack);
  // Drawn over the first result: the frame lands on the same pixels, so added black comes from the
  // text.
  DrawTextTo(target.Canvas(), 0, 0, 60, 30, look, true);
  int blackNow = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) blackNow += target.GetPixel(x, y) == clBlack;
  EXPECT_GT(blackNow, black + 10);
}
