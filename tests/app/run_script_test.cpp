// File > Run Script…: a script on the window's picture as one undoable step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <filesystem>
#include <fstream>

#include "app/DravioU.h"
#include "app/RunScript.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// The program's host as far as a run needs it: Cancel pressed on the first long work when asked.
struct TCancellingHost : THeadlessHost {
  bool cancel = false;
  int computed = 0;
  // Counts before it throws, so a cancelled run still shows how many long works were started.
  void Compute(const TWork& what, const std::function<void()>& work) override {
    ++computed;
    if (cancel) throw ECancelled();
    work();
  }
};

class RunScript : public ::testing::Test {
 protected:
  // Paints a red block of 100 x 80 as a known starting picture. The history is emptied last, so a
  // step found later can only come from the script.
  void SetUp() override {
    TestApp();
    SetHost(&host);
    win = std::make_unique<TDravioF>();
    dir = fs::temp_directory_path() / ("vorbel-runscript-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    TCanvas& c = win->Art().Canvas();
    c.Brush().SetColor(RGB(200, 10, 10));
    c.FillRect(TRect{0, 0, 100, 80});
    win->Art().NotifyChanges();
    win->Art().ClearHistory();
  }
  void TearDown() override {
    win.reset();
    fs::remove_all(dir);
    SetHost(nullptr);
  }
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned.
  std::string Script(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
  TCancellingHost host;
  std::unique_ptr<TDravioF> win;
  fs::path dir;
};

}  // namespace

TEST_F(RunScript, TheScriptIsOneStepNamedAfterTheFile) {
  TzelDrawImage& art = win->Art();
  TBitmap before;
  // A copy to compare with after the undo.
  before.Assign(art.Picture());
  // Through the menu item, the dialog answered.
  const std::string path = Script("half size.vs", "scale 50%\neffect 3 ebar=0\nuse\nshape rectangle\ndrag 1 1 20 20\n");
  // Stands in for the dialog: fills in the path and returns true, as if accepted.
  win->RunScript->Ask = [&](QString& p, bool& absolute) {
    p = QString::fromStdString(path);
    absolute = false;
    return true;
  };
  win->RunScript->Action->trigger();
  // 50% of 256 is 128.
  EXPECT_EQ(art.Picture().Width(), 128);
  EXPECT_EQ(art.Picture().Height(), 128);
  EXPECT_GT(host.computed, 0);  // long work went through the program's host
  EXPECT_EQ(art.UndoName(), "half size");
  EXPECT_TRUE(host.messages.empty());
  win->UndoAction->trigger();
  EXPECT_EQ(art.Picture().Width(), 256);
  // Every fifth pixel both ways, 52 x 52 of them, and ASSERT stops at the first difference.
  for (int y = 0; y < 256; y += 5)
    for (int x = 0; x < 256; x += 5) ASSERT_EQ(art.Picture().GetPixel(x, y), before.GetPixel(x, y));
  // One undo used up the history, so the five script lines made a single step.
  EXPECT_FALSE(art.CanUndo());
}

TEST_F(RunScript, FileLinesAndMalformedScriptsAreRefusedBeforeAnythingRuns) {
  TzelDrawImage& art = win->Art();
  const std::string out = (dir / "x.png").string();
  win->RunScript->Run(QString::fromStdString(Script("w.vs", "scale 50%\nsave " + out + "\n")), false);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0],
            "w.vs cannot run: line 2: save reads or writes a file, which a script run on pictures may not do");
  EXPECT_EQ(art.Picture().Width(), 256);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(art.CanUndo());
  // A file that cannot be found is also told in a message.
  win->RunScript->Run(QString::fromStdString((dir / "missing.vs").string()), false);
  EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(RunScript, CancelLeavesThePictureAsItWas) {
  TzelDrawImage& art = win->Art();
  host.cancel = true;
  win->RunScript->Ask = [&](QString& p, bool&) {
    p = QString::fromStdString(Script("c.vs", "brush color=#00FF00\nselect 0 0 50 50\ndelete\nscale 20 20\n"));
    return true;
  };
  win->RunScript->Action->trigger();
  // The run ends at the first long work and does not go on to another.
  EXPECT_EQ(host.computed, 1);
  EXPECT_EQ(art.Picture().Width(), 256);
  // (10, 10) lies in the red block and in the area the script selects and deletes, so red here
  // means no part of the run stayed.
  EXPECT_EQ(art.Picture().GetPixel(10, 10), RGB(200, 10, 10));
  EXPECT_FALSE(art.CanUndo());
  // Cancelling is the user's own choice and brings up neither a message nor an error.
  EXPECT_TRUE(host.messages.empty() && host.errors.empty());
}
