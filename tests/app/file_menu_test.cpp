#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>

#include "app/DravioU.h"
#include "app/QtHost.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/history.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// Holds the host, a scratch folder and the window for one test. The helpers are public because the
// act table below calls them through a FileMenu reference.
class FileMenu : public ::testing::Test {
 public:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    dir = fs::temp_directory_path() / ("vorbel_file_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    win = std::make_unique<TDravioF>();
  }
  void TearDown() override {
    // An Answer timer holds a pointer to this fixture, so leftovers must run before the fixture is
    // gone.
    QCoreApplication::processEvents();
    win.reset();
    SetHost(nullptr);
    fs::remove_all(dir);
  }
  std::string File(const char* name) { return (dir / name).string(); }

  // A rectangle drawn with the mouse: one step.
  void Draw(int x = 20) {
    TzelDrawImage& a = win->Art();
    a.SetShape("rectangle");
    a.MouseDown(mbLeft, {}, x, 20);
    a.MouseMove({}, x + 30, 50);
    a.MouseUp(mbLeft, {}, x + 30, 50);
  }
  // The next unsaved-changes box gets this answer; `asked` counts the boxes that came.
  void Answer(QMessageBox::StandardButton b) {
    // If no box is open the callback returns before counting, so an answer that was not needed
    // leaves `asked` as it was.
    QTimer::singleShot(0, [this, b] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      ++asked;
      // The answer is clicked only after this check, so each box that is answered is also shown to
      // offer exactly these three choices.
      EXPECT_EQ(box->standardButtons(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
      box->button(b)->click();
    });
  }
  // Writes the bitmap directly, so neither the window's file name nor the host's queue is
  // involved.
  void SaveBmp(const std::string& path, int w, int h, TColor c) {
    TBitmap b(w, h, pf24bit);
    b.Canvas().Brush().SetColor(c);
    b.Canvas().FillRect(TRect{0, 0, w, h});
    b.SaveToFile(path);
  }

  THeadlessHost host;
  fs::path dir;
  std::unique_ptr<TDravioF> win;
  int asked = 0;
};

TEST_F(FileMenu, MenusShortcutsAndUndoRedo) {
  QStringList file;
  for (QAction* a : win->File1->actions()) file << a->text();
  EXPECT_EQ(file, (QStringList{"&New...", "&Open...", "Open &Recent", "&Save", "Save &As...", "", "Run Script…",
                               "Batch…", "", "&Quit"}));
  EXPECT_EQ(win->NewAction->shortcut(), QKeySequence(QKeySequence::New));
  EXPECT_EQ(win->OpenAction->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(win->SaveAction->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(win->SaveAsAction->shortcut(), QKeySequence(QKeySequence::SaveAs));
  EXPECT_EQ(win->QuitAction->shortcut(), QKeySequence(QKeySequence::Quit));
  EXPECT_EQ(win->UndoAction->shortcut(), QKeySequence(QKeySequence::Undo));
  EXPECT_EQ(win->RedoAction->shortcut(), QKeySequence(QKeySequence::Redo));

  EXPECT_FALSE(win->UndoAction->isEnabled());
  EXPECT_FALSE(win->RedoAction->isEnabled());
  Draw();
  EXPECT_TRUE(win->UndoAction->isEnabled());
  EXPECT_EQ(win->UndoAction->text(), "&Undo Rectangle");
  EXPECT_EQ(win->Art().Canvas().Pixels(20, 20), clBlack);
  win->UndoAction->trigger();
  EXPECT_EQ(win->Art().Canvas().Pixels(20, 20), clWhite);
  EXPECT_FALSE(win->UndoAction->isEnabled());
  EXPECT_EQ(win->UndoAction->text(), "&Undo");
  EXPECT_EQ(win->RedoAction->text(), "&Redo Rectangle");
  win->RedoAction->trigger();
  EXPECT_EQ(win->Art().Canvas().Pixels(20, 20), clBlack);
  EXPECT_FALSE(win->RedoAction->isEnabled());
  EXPECT_EQ(asked, 0);
}

TEST_F(FileMenu, TitleShowsTheFileAndTheModifiedMarker) {
  EXPECT_EQ(win->windowTitle(), "TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  Draw();
  EXPECT_TRUE(win->isWindowModified());
  EXPECT_EQ(win->windowTitle(), "TzelDrawImage Demo[*]");
  win->Art().Undo();
  EXPECT_FALSE(win->isWindowModified());
  EXPECT_EQ(win->windowTitle(), "TzelDrawImage Demo");
  win->Art().Redo();

  host.answers.push_back(File("photo.bmp"));
  win->SaveAsAction->trigger();
  EXPECT_TRUE(fs::exists(File("photo.bmp")));
  EXPECT_EQ(win->windowTitle(), "photo.bmp[*] \u2014 TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  Draw(80);
  EXPECT_TRUE(win->isWindowModified());
  win->UndoAction->trigger();  // back to the saved picture
  EXPECT_FALSE(win->isWindowModified());
  win->UndoAction->trigger();
  EXPECT_TRUE(win->isWindowModified());
  win->RedoAction->trigger();
  EXPECT_FALSE(win->isWindowModified());
  Draw(80);
  win->SaveAction->trigger();  // to the same file, no dialog
  EXPECT_FALSE(win->isWindowModified());
  EXPECT_TRUE(host.answers.empty());

  // Open names the window after the file; the toolbar's Save saves under a new name.
  SaveBmp(File("other.bmp"), 30, 20, clBlue);
  host.answers.push_back(File("other.bmp"));
  win->OpenAction->trigger();
  EXPECT_EQ(win->windowTitle(), "other.bmp[*] \u2014 TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  win->UndoAction->trigger();  // the open taken back: the saved photo again, under its own name
  EXPECT_EQ(win->Art().Picture().Width(), 256);
  EXPECT_EQ(win->ArtView()->size(), QSize(256, 256));  // the view follows the size undone
  EXPECT_EQ(win->windowTitle(), "photo.bmp[*] \u2014 TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  host.answers.push_back(File("third.jpg"));
  win->btnSaveClick();
  EXPECT_EQ(win->windowTitle(), "third.jpg[*] \u2014 TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  EXPECT_EQ(asked, 0);
}

// Undo of a step that began another document (Open, New, Paste as New) brings back the one
// before with its name and saved state: Save then writes the picture to its own file, never over
// the file just opened.
TEST_F(FileMenu, UndoOfOpenOrNewBringsBackTheDocumentBefore) {
  SaveBmp(File("a.bmp"), 40, 30, clRed);
  SaveBmp(File("b.bmp"), 50, 20, clBlue);
  win->OpenFile(File("a.bmp"));
  win->OpenFile(File("b.bmp"));
  EXPECT_EQ(win->windowTitle(), "b.bmp[*] \u2014 TzelDrawImage Demo");
  win->UndoAction->trigger();
  EXPECT_EQ(win->UndoAction->text(), "&Undo Open");
  EXPECT_EQ(win->windowTitle(), "a.bmp[*] \u2014 TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  Draw();
  win->SaveAction->trigger();
  TBitmap a, b;
  a.LoadFromFile(File("a.bmp"));
  b.LoadFromFile(File("b.bmp"));
  EXPECT_EQ(a.Width(), 40);
  EXPECT_EQ(a.GetPixel(20, 20), clBlack);  // the drawing went to a.bmp
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(b.GetPixel(20, 10), clBlue);  // b.bmp untouched

  // New: undo brings back a.bmp, saved; redo the unnamed new picture.
  win->btnnewClick();  // the toolbar's New Painting: no questions
  EXPECT_EQ(win->windowTitle(), "TzelDrawImage Demo");
  win->UndoAction->trigger();
  EXPECT_EQ(win->windowTitle(), "a.bmp[*] \u2014 TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  win->RedoAction->trigger();
  EXPECT_EQ(win->windowTitle(), "TzelDrawImage Demo");
  EXPECT_FALSE(win->isWindowModified());
  EXPECT_EQ(asked, 0);
}

// A history/budgetMiB past the address space means no limit; garbage keeps the default.
TEST_F(FileMenu, TheHistoryBudgetSettingSaturates) {
  for (auto [text, budget] : {std::pair<const char*, int64_t>{"99999999999999", INT64_MAX},
                              {"garbage", DefaultHistoryBudget},
                              {"64", int64_t(64) << 20}}) {
    QSettings().setValue("history/budgetMiB", text);
    TDravioF other;
    EXPECT_EQ(other.Art().History().Budget(), budget) << text;
  }
  QSettings().remove("history/budgetMiB");
}

// The program lets a write past the file size limit fail (and the save report it) instead of
// being ended by SIGXFSZ.
TEST_F(FileMenu, TheProgramIgnoresTheFileSizeSignal) {
  SetUpApplication();
  struct sigaction now {};
  ::sigaction(SIGXFSZ, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// New, Open and closing the window, each with every answer to the unsaved-changes question.
TEST_F(FileMenu, UnsavedChangesAskSaveDiscardOrCancel) {
  SaveBmp(File("open.bmp"), 30, 20, clBlue);
  // One way of leaving the current picture, paired with a check that it took effect. Both take the
  // fixture as an argument, so they see the window that is current when they run.
  struct TAct {
    const char* name;
    std::function<void(FileMenu&)> run;
    std::function<bool(FileMenu&)> done;  // the act went through
  };
  const TAct acts[] = {
      {"new", [](FileMenu& t) { t.win->btnnewClick(); },
       [](FileMenu& t) { return t.win->Art().Canvas().Pixels(20, 20) == clWhite; }},
      {"open",
       [](FileMenu& t) {
         t.host.answers.push_back(t.File("open.bmp"));
         t.win->OpenAction->trigger();
       },
       [](FileMenu& t) { return t.win->Art().Picture().Width() == 30; }},
      {"close", [](FileMenu& t) { t.win->close(); }, [](FileMenu& t) { return !t.win->isVisible(); }},
  };
  for (const TAct& act : acts) {
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard, QMessageBox::Save}) {
      SCOPED_TRACE(std::string(act.name) + " " + std::to_string(answer));
      // A new window for each pair of act and answer, since a completed close or open would affect
      // the next round.
      win = std::make_unique<TDravioF>();
      win->show();
      // A cancelled Open leaves its queued name behind, which would otherwise be used as the
      // answer in the next round.
      host.answers.clear();
      host.errors.clear();
      fs::remove(File("saved.bmp"));
      Draw();
      asked = 0;
      Answer(answer);
      // The save asks for its name before Open asks for its own, so saved.bmp must be ahead of
      // open.bmp in the queue.
      if (answer == QMessageBox::Save) host.answers.push_front(File("saved.bmp"));  // Save As: no file yet
      act.run(*this);
      QCoreApplication::processEvents();
      EXPECT_EQ(asked, 1);
      const bool done = act.done(*this);
      // Discard and Save both let the act go on; Cancel alone stops it.
      EXPECT_EQ(done, answer != QMessageBox::Cancel);
      EXPECT_EQ(fs::exists(File("saved.bmp")), answer == QMessageBox::Save);
      if (answer == QMessageBox::Cancel) {
        EXPECT_EQ(win->Art().Canvas().Pixels(20, 20), clBlack);
        EXPECT_TRUE(win->isWindowModified());
      }
      EXPECT_TRUE(host.errors.empty());
    }
  }
}

TEST_F(FileMenu, FailedSaveKeepsTheWindowAndThePicture) {
  win->show();
  Draw();
  // Round 0 closes the window and round 1 starts a new picture. Both must stop when the save they
  // asked for fails.
  for (int round = 0; round < 2; ++round) {
    Answer(QMessageBox::Save);
    // The folder "missing" is not created, so the file cannot be written.
    host.answers.push_back((dir / "missing" / "x.bmp").string());
    if (round == 0) win->close();
    else win->btnnewClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->Art().Canvas().Pixels(20, 20), clBlack);
    EXPECT_TRUE(win->isWindowModified());
    EXPECT_EQ(host.errors.size(), static_cast<size_t>(round + 1));
  }
  // A Save As cancelled in its dialog keeps everything as well.
  Answer(QMessageBox::Save);
  win->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(win->isVisible());
  // Two failed rounds and this cancelled one make three boxes.
  EXPECT_EQ(asked, 3);
  // Unmodified: no question.
  win->Art().Undo();
  // Armed in case a box appears; the count below stays at 3 because none does.
  Answer(QMessageBox::Cancel);
  win->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(win->isVisible());
  EXPECT_EQ(asked, 3);
}

}  // namespace
