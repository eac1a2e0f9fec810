#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "cli/runner.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/random.h"
#include "surface/edit_commands.h"
#include "surface/effects_table.h"
#include "surface/kwAirBrush.h"
#include "surface/picture_commands.h"
#include "surface/quick_backgrounds.h"
#include "surface/recorder.h"
#include "surface/selection.h"
#include "surface/text_stamp.h"
#include "surface/zelDrawImage.h"
#include "tests/platform/text_helpers.h"

using namespace vorbel;

namespace {

// The window's host, as far as recording sees it: a clock that runs on its own.
struct TClockHost : THeadlessHost {
  uint32_t GetTickCount() override { return tick += 7; }
};

void Stroke(TzelDrawImage& art, std::initializer_list<TPoint> points, TMouseButton b = mbLeft, TShiftState s = {}) {
  auto p = points.begin();
  art.MouseDown(b, s, p->X, p->Y);
  for (++p; p != points.end(); ++p) art.MouseMove(s, p->X, p->Y);
  art.MouseUp(b, s, (points.end() - 1)->X, (points.end() - 1)->Y);
}

// Runs a recording as vorbel-script would, from its start; the final picture in `out`.
int Replay(const std::string& script, TBitmap& out, std::string& printed) {
  script::TRunOptions o;
  o.FinalPicture = &out;
  std::ostringstream text, err;
  const int rc = script::RunScript(script, o, text, err);
  printed = text.str() + err.str();
  return rc;
}

}  // namespace

TEST(Recorder, ReplayGivesTheBytesOfTheRecordedSurface) {
  TClockHost host;
  SetHost(&host);
  SetRandSeed(4242);
  TzelDrawImage art;
  host.tick = 1000;  // a recording starts at any time of the clock
  std::string script;
  {
    TScriptRecorder rec(art);
    TCanvas& c = art.Canvas();
    // A background first: it covers the whole picture.
    TQuickBackState qb;
    qb.RedFormula = 3;
    qb.GreenFormula = 7;
    qb.BlueFormula = 12;
    qb.Factor = 100;
    QuickBack(art, qb);
    art.UsePreview();
    // Tool families, settings changed as they are used.
    c.Pen().SetColor(RGB(200, 20, 20));
    c.Pen().SetWidth(5);
    art.SetShape("line");
    Stroke(art, {{10, 10}, {60, 30}, {120, 90}});
    art.SetShape("star");
    art.SetStars(3);
    c.Brush().SetColor(RGB(250, 220, 0));
    Stroke(art, {{30, 30}, {90, 100}}, mbLeft, ssShift);
    art.SetShape("airbrush");
    art.FAirBrush->SetSize(12);
    art.FAirBrush->SetShape(absSpray);
    Stroke(art, {{150, 40}, {160, 50}, {170, 70}, {180, 75}});
    art.SetShape("twistbrush");
    Stroke(art, {{100, 100}, {120, 110}, {130, 140}});
    art.SetShape("bezier");
    for (TPoint p : {TPoint{20, 200}, TPoint{80, 150}, TPoint{140, 230}, TPoint{200, 180}}) {
      art.MouseDown(mbLeft, {}, p.X, p.Y);
      art.MouseMove({}, p.X + 3, p.Y - 2);
      art.MouseUp(mbLeft, {}, p.X + 3, p.Y - 2);
    }
    art.SetShape("floodfill");
    Stroke(art, {{250, 250}}, mbRight);
    art.SetFillTolerance(60);
    Stroke(art, {{5, 250}});
    // An effect whose bars moved twice (one line kept), a preview never used, then a tool that
    // draws at random: the generator must be where the window's is.
    RunEffectAt(art, 5, 40, 1, 128, 128);
    RunEffectAt(art, 5, 90, 1, 128, 128);
    art.UsePreview();
    RunEffectAt(art, 6, 50, 1, 128, 128);
    art.SetShape("airbrush");
    Stroke(art, {{60, 60}, {64, 66}});
    RunEditCommand(art, TEditCommand::MirrorRight);
    // A selection drawn in steps, copied, pasted and moved before it is put down.
    SelectCorners(art, {5, 5}, {20, 20});
    SelectCorners(art, {5, 5}, {70, 50});
    TBitmap clip;
    CopySelection(art, clip);
    PasteFloating(art, clip, {100, 20});
    MoveSelectionTo(art, {140, 160});
    CommitSelection(art);
    // A resting selection dragged (two moves), one nudged three times, one dragged as a copy.
    SelectCorners(art, {150, 150}, {200, 190});
    LiftSelection(art, false);
    MoveSelectionTo(art, {100, 30});
    MoveSelectionTo(art, {120, 40});
    CommitSelection(art);
    SelectCorners(art, {10, 200}, {60, 240});
    for (int i = 0; i < 3; ++i) NudgeSelection(art, 4, -1);
    SelectCorners(art, {0, 0}, {40, 40});
    LiftSelection(art, true);
    MoveSelectionTo(art, {200, 90});
    SelectNone(art);
    TTextLook look;
    look.Caption = "Hi \"there\"";
    look.Font.SetHeight(-20);
    look.Font.SetColor(RGB(0, 0, 255));
    look.CaptionAngle = 30;
    StampText(art, 20, 120, 120, 60, look);
    art.SetShape("line");
    Stroke(art, {{0, 255}, {255, 0}});
    art.Undo();
    art.Undo();
    art.Redo();
    RotatePicture(art, 90);
    FlipPicture(art, true);
    ScalePicture(art, 300, 200, "lanczos3");
    art.SetShape("rectangle");
    Stroke(art, {{10, 10}, {250, 180}});
    script = rec.Text();
    EXPECT_GT(rec.Steps(), 30);
  }
  EXPECT_EQ(art.Recorder, nullptr);
  SetHost(nullptr);
  TBitmap replayed;
  std::string printed;
  ASSERT_EQ(Replay(script, replayed, printed), script::ExitOk) << printed << script;
  EXPECT_TRUE(vorbel::testing::SamePixels(replayed, art.Picture())) << script;
  if (std::getenv("SHOW")) std::cout << script;
  // The bar moves left one effect line; the text's quotes survive.
  EXPECT_EQ(script.find("effect 5 ebar=40"), std::string::npos) << script;
  EXPECT_NE(script.find("effect 5 ebar=90"), std::string::npos) << script;
  EXPECT_NE(script.find("text \"Hi \\\"there\\\"\""), std::string::npos) << script;
  EXPECT_NE(script.find("paste 140 160\n"), std::string::npos) << script;
  EXPECT_NE(script.find("moveselection 120 40\n"), std::string::npos) << script;
  EXPECT_NE(script.find("moveselection 22 197\n"), std::string::npos) << script;
  EXPECT_NE(script.find("moveselection 200 90 copy\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("not recorded"), std::string::npos) << script;
}

TEST(Recorder, MovesWithoutAGestureAndCancelledWorkAreLeftOut) {
  TzelDrawImage art;
  TScriptRecorder rec(art);
  const std::string start = rec.Text();
  art.MouseMove({}, 5, 5);  // no button: not recorded
  EXPECT_EQ(rec.Text(), start);
  EXPECT_EQ(rec.Steps(), 0);
  art.Canvas().Pen().SetWidth(3);
  art.MouseDown(mbLeft, {}, 1, 2);
  art.MouseMove({}, 3, 4);
  art.MouseUp(mbLeft, {}, 3, 4);
  EXPECT_EQ(rec.Text(), start + "pen width=3\ndown 1 2\nmove 3 4\nup 3 4\n");
  // An operation that throws (a cancel, an error) leaves no line; the settings are written in
  // full before the next one.
  EXPECT_ANY_THROW(RotatePicture(art, 45));
  EXPECT_EQ(rec.Text(), start + "pen width=3\ndown 1 2\nmove 3 4\nup 3 4\n");
  art.MouseDown(mbLeft, {}, 7, 8);
  const std::string after = rec.Text();
  EXPECT_EQ(after.find("rotate"), std::string::npos);
  EXPECT_NE(after.find("up 3 4\npen color=#000000\nbrush color=#FFFFFF\nbrush clear\n"), std::string::npos) << after;
  EXPECT_NE(after.find("shape \"line\"\nset stars 1\n"), std::string::npos) << after;
  art.MouseUp(mbLeft, {}, 7, 8);
  EXPECT_EQ(rec.Steps(), 5);
  // A paste of pixels no recorded copy put on the clipboard is marked; a copied one is not.
  TBitmap outside(6, 4, pf24bit);
  outside.Canvas().Brush().SetColor(RGB(1, 2, 3));
  outside.Canvas().FillRect(TRect{0, 0, 6, 4});
  PasteFloating(art, outside, {2, 3});
  CommitSelection(art);
  EXPECT_NE(rec.Text().find("# not recorded: the picture pasted next came from outside the recording"),
            std::string::npos);
  EXPECT_NE(rec.Text().find("paste 2 3\n"), std::string::npos);
  TBitmap copied;
  SelectCorners(art, {0, 0}, {9, 9});
  CopySelection(art, copied);
  const size_t marks = rec.Text().find("# not recorded");
  PasteFloating(art, copied, {20, 20});
  CommitSelection(art);
  EXPECT_EQ(rec.Text().find("# not recorded", marks + 1), std::string::npos) << rec.Text();
}
