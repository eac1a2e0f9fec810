/*
 * Exercises a window's autosave end to end: when a recovery copy is written, when it goes away,
 * and how a later start deals with copies left behind. The fixture gives its tests a private
 * folder, a headless host and a window; a test changes the picture through Draw, triggers a copy
 * with SaveNow or a short timer interval, then checks the files on disk. Waiting goes through
 * WaitFor, which keeps the event loop running, or through WaitIdle before the files are checked.
 * Recovery questions are modal, so Answer must be called before OfferRecovery. One test starts
 * this same program as a child and kills it, so that its copy comes from a process that really
 * ended.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/Autosave.h"
#include "app/DravioU.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/recovery_file.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

extern char** environ;

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

// Carries the parent's temporary folder to the child process. When it is unset, the child's test
// skips itself, so an ordinary run never reaches its endless wait.
constexpr const char* kChildEnv = "VORBEL_AUTOSAVE_CHILD";

// A rectangle drawn with the mouse: one step.
void Draw(TDravioF& win, int x = 20) {
  // Press, move and release must come in this order: a move counts only while a stroke is open,
  // and the release ends it. With x = 20 the corners are (20, 20) and (50, 50).
  TzelDrawImage& a = win.Art();
  a.SetShape("rectangle");
  a.MouseDown(mbLeft, {}, x, 20);
  a.MouseMove({}, x + 30, 50);
  a.MouseUp(mbLeft, {}, x + 30, 50);
}

// Runs the event loop until done() holds (false after a few seconds).
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the clock, so one that already holds returns true at once, and
  // one that comes true late still gets a last look. Tests also use the false result as evidence
  // that nothing happened within the given time.
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Compares only the pixel bytes of each row, so padding at the row ends cannot make equal pictures
// differ: a 24-bit row 40 pixels wide compares 120 bytes. The size and format check comes first
// because the row loop relies on both bitmaps having the same layout.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width()) * a.BytesPerPixel()) != 0)
      return false;
  return true;
}

class Autosave : public ::testing::Test {
 public:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    // The process id keeps test programs running at the same time out of each other's folders;
    // remove_all clears what an earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("vorbel_autosave_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "recovery");
    // Set before the window exists, so that its autosave works in the test folder from the start.
    TAutosave::SetFolder(QString::fromStdString((dir / "recovery").string()));
    win = std::make_unique<TDravioF>();
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    // The window goes first, while its host and its folder still exist.
    win.reset();
    TAutosave::SetFolder({});
    SetHost(nullptr);
    fs::remove_all(dir);
  }
  std::string File(const char* name) const { return (dir / name).string(); }
  // The recovery files in the folder.
  std::vector<std::string> Copies() const {
    std::vector<std::string> v;
    // Only the last extension counts, so lock files and copies renamed to end in .damaged are left
    // out.
    for (const auto& e : fs::directory_iterator(dir / "recovery"))
      if (e.path().extension() == ".vorbel-recovery") v.push_back(e.path().string());
    return v;
  }
  bool HasOwnFile() const { return fs::exists(win->Autosave->Path().toStdString()); }
  // The next recovery questions get these answers (button texts), in order; their texts go to
  // `asked`.
  void Answer(QStringList buttons) {
    answers = std::move(buttons);
    // OfferRecovery blocks while a question is open, so the click has to come from a timer that
    // fires inside the box's own event loop. The window owns the timer, which therefore stops with
    // it.
    auto* poll = new QTimer(win.get());
    QObject::connect(poll, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != "RecoverPicture" || !box->isVisible() || answers.isEmpty()) return;
      asked << box->text();
      // Taken before the click, so each question uses up one answer. The & that marks a button's
      // shortcut key is removed before the texts are compared.
      const QString button = answers.takeFirst();
      for (QAbstractButton* b : box->buttons())
        if (b->text().remove('&') == button) b->click();
    });
    poll->start(5);
  }
  // A recovery file of a process that has ended, written directly.
  std::string Orphan(const char* name, const TRecoveryInfo& info, TColor colour = clRed) {
    // Needs no window: a fresh history over a 40 x 30 bitmap supplies the snapshot. The function
    // takes no lock itself; a test that wants the copy to look in use must hold the lock file.
    TBitmap b(40, 30, pf24bit);
    b.Canvas().Brush().SetColor(colour);
    b.Canvas().FillRect(TRect{0, 0, 40, 30});
    THistory h(b);
    const std::string path = (dir / "recovery" / name).string() + ".vorbel-recovery";
    WriteRecoveryFile(path, h.Snapshot(), info);
    return path;
  }

  THeadlessHost host;
  fs::path dir;
  std::unique_ptr<TDravioF> win;
  QStringList asked, answers;
};

TEST_F(Autosave, TimerCopiesAfterAChangeAndNotWithoutOne) {
  win->Autosave->SetIntervalMs(5);
  // At 5 ms an interval, 150 ms leaves room for many ticks, none of which may write while the
  // picture is unchanged.
  ASSERT_FALSE(WaitFor([&] { return HasOwnFile(); }, 150));
  EXPECT_EQ(win->Autosave->Written(), 0);

  Draw(*win);
  ASSERT_TRUE(WaitFor([&] { return win->Autosave->Written() == 1; }));
  TBitmap back;
  const TRecoveryInfo info = ReadRecoveryFile(win->Autosave->Path().toStdString(), back);
  EXPECT_TRUE(SamePixels(back, win->Art().Picture()));
  // The picture was never saved to a file, so the copy records no original path.
  EXPECT_EQ(info.OriginalPath, "");
  EXPECT_LE(std::abs(info.Time - QDateTime::currentSecsSinceEpoch()), 5);

  // Ticks without a change write nothing; the next change is copied again.
  EXPECT_FALSE(WaitFor([&] { return win->Autosave->Written() > 1; }, 150));
  // Another position, because the same rectangle again would change no pixels.
  Draw(*win, 60);
  ASSERT_TRUE(WaitFor([&] { return win->Autosave->Written() == 2; }));
  win->Autosave->WaitIdle();
  ReadRecoveryFile(win->Autosave->Path().toStdString(), back);
  EXPECT_TRUE(SamePixels(back, win->Art().Picture()));
  // How long the window's thread is held is a figure of bench_qt_autosave, not a test's.
  EXPECT_GT(win->Autosave->LastBlockNs(), 0);
}

TEST_F(Autosave, IntervalFollowsTheSetting) {
  // Minutes become milliseconds, so "5" gives 300000. Surrounding blanks are accepted and 0 stays
  // 0. A negative number, a word, or anything above 1440 falls back to the default of 2 minutes,
  // 120000 ms; 1440 and 1441 test both sides of that limit.
  struct Case {
    const char* value;
    int ms;
  } cases[] = {{nullptr, 2 * 60000}, {"5", 5 * 60000},    {" 1 ", 60000},      {"0", 0},
               {"-3", 2 * 60000},    {"soon", 2 * 60000}, {"1441", 2 * 60000}, {"1440", 1440 * 60000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) QSettings().setValue("autosave/intervalMinutes", c.value);
    else QSettings().remove("autosave/intervalMinutes");
    win->Autosave->ReadSettings();
    EXPECT_EQ(win->Autosave->IntervalMs(), c.ms);
  }
  // Settings outlive the window, so the key is removed to give later tests the default again.
  QSettings().remove("autosave/intervalMinutes");
}

TEST_F(Autosave, SaveDiscardAndACleanEndRemoveTheCopy) {
  int x = 0;
  auto copied = [&] {
    Draw(*win, x += 15);  // a new rectangle each time: redrawing one changes nothing
    win->Autosave->SaveNow();
    win->Autosave->WaitIdle();
    return HasOwnFile();
  };
  ASSERT_TRUE(copied());
  // Queued beforehand: the host hands this name to the Save As question.
  host.answers.push_back(File("saved.bmp"));
  ASSERT_TRUE(win->FileSaveAs());
  win->Autosave->WaitIdle();
  EXPECT_FALSE(HasOwnFile());

  // Discard in the question before New.
  ASSERT_TRUE(copied());
  // FileNew blocks in its question, so the click is queued first and runs once the box's event
  // loop is turning.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    box->button(QMessageBox::Discard)->click();
  });
  win->FileNew();
  win->Autosave->WaitIdle();
  EXPECT_FALSE(HasOwnFile());

  // Undone back to the saved picture: nothing left to recover.
  ASSERT_TRUE(copied());
  // The picture was fresh after New, so undoing the single rectangle brings it back to the
  // unmodified state.
  win->EditUndo();
  win->Autosave->WaitIdle();
  EXPECT_FALSE(HasOwnFile());

  // Closing the window (a clean end) takes its copy and its lock along.
  ASSERT_TRUE(copied());
  win.reset();
  EXPECT_TRUE(fs::is_empty(dir / "recovery"));
}

TEST_F(Autosave, LongBackgroundWorkCopiesWhenItsStepEnds) {
  // Turns the timer off, leaving the end of the step as the only thing that can cause a copy.
  win->Autosave->SetIntervalMs(0);
  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  // The jobs object is shared by the whole process, so its threshold is put back before the last
  // check.
  const int64_t inlineBelow = jobs.InlineBelowPixels;
  jobs.InlineBelowPixels = 0;
  auto longStep = [&] {
    TStepScope step(win->Art(), "Slow");
    jobs.Compute(TWork{TWorkKind::Picture, 1}, [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); });
    win->Art().Picture().Canvas().SetPixels(3, 3, clBlue);
    win->Art().Picture().MarkChanged(TRect{3, 3, 4, 4});
    win->Art().NotifyChanges();
  };
  // The step takes at least 60 ms: well under 10000, so no copy is made, then over 30, so one is.
  win->Autosave->LongStepMs = 10000;
  longStep();
  win->Autosave->WaitIdle();
  EXPECT_FALSE(HasOwnFile());
  win->Autosave->LongStepMs = 30;
  longStep();
  win->Autosave->WaitIdle();
  jobs.InlineBelowPixels = inlineBelow;
  EXPECT_TRUE(HasOwnFile());
}

TEST_F(Autosave, AFolderThatRefusesFilesTurnsAutosaveOffWithOneMessage) {
  win.reset();
  // A plain file stands where a parent folder is needed, so nothing can be created below it,
  // whatever the user's permissions.
  std::ofstream(File("plain")) << "x";
  TAutosave::SetFolder(QString::fromStdString(File("plain") + "/recovery"));
  win = std::make_unique<TDravioF>();
  int shown = 0;
  // Clearing the status bar also emits this signal, with an empty text, so only real messages are
  // counted.
  QObject::connect(win->statusBar(), &QStatusBar::messageChanged, [&](const QString& m) { shown += !m.isEmpty(); });
  Draw(*win);
  win->Autosave->SaveNow();
  ASSERT_TRUE(WaitFor([&] { return !win->Autosave->Enabled(); }));
  EXPECT_TRUE(win->statusBar()->currentMessage().startsWith("Autosave is off for this session"));
  for (int i = 0; i < 3; ++i) {
    Draw(*win, 30 + i * 10);
    win->Autosave->SaveNow();
    win->Autosave->WaitIdle();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(win->Autosave->Written(), 0);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(Autosave, StartOffersWhatIsLeftAndSortsOutTheRest) {
  const int64_t now = QDateTime::currentSecsSinceEpoch();
  // Saved since the copy, thirty-one days old, damaged, held by a running window, and two
  // left behind (the newer asked first).
  std::ofstream(File("saved.bmp")) << "newer than the copy";
  // The original was written just now, 100 seconds after the time given to the copy, which makes
  // the copy outdated.
  const std::string saved = Orphan("a", TRecoveryInfo{File("saved.bmp"), "saved.bmp", now - 100});
  const std::string old = Orphan("b", TRecoveryInfo{"", "", now - 31 * 86400});
  const std::string damaged = Orphan("c", TRecoveryInfo{"", "", now - 10});
  fs::resize_file(damaged, fs::file_size(damaged) - 10);
  const std::string live = Orphan("d", TRecoveryInfo{"", "", now - 30});
  // A flock lock belongs to the opened file, not to the process, so this descriptor can play
  // another running window from within the same process.
  const int liveLock = ::open((dir / "recovery" / "d.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
  const std::string older = Orphan("e", TRecoveryInfo{"/pics/old.png", "old.png", now - 50}, clGreen);
  // By name "e" would come before "f"; asking about "f" first shows that the order follows the
  // time.
  const std::string newer = Orphan("f", TRecoveryInfo{"", "", now - 40});
  // Temporaries of writes: one a kill cut short an hour ago, one under way.
  const fs::path cut = dir / "recovery" / ".vorbel-Ab12Cd", writing = dir / "recovery" / ".vorbel-Ef34Gh";
  std::ofstream(cut) << "part";
  std::ofstream(writing) << "part";
  // Only this file's time is moved back, so age alone separates the two temporaries.
  fs::last_write_time(cut, fs::last_write_time(cut) - std::chrono::hours(2));

  Answer({"Discard", "Later"});
  OfferRecovery(*win);
  ::close(liveLock);

  ASSERT_EQ(asked.size(), 2);
  const QString at = QDateTime::fromSecsSinceEpoch(now - 40).toString("HH:mm");
  EXPECT_EQ(asked[0], "Vorbel was not closed properly. Recover the new picture from " + at + "?");
  EXPECT_EQ(asked[1], "Vorbel was not closed properly. Recover the picture 'old.png' from " +
                          QDateTime::fromSecsSinceEpoch(now - 50).toString("HH:mm") + "?");
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(fs::exists(newer));  // discarded
  EXPECT_TRUE(fs::exists(older));   // later
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(cut));
  EXPECT_TRUE(fs::exists(writing));
  EXPECT_FALSE(fs::exists(damaged));
  EXPECT_TRUE(fs::exists(damaged + ".damaged"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("c.vorbel-recovery"), std::string::npos);
  EXPECT_NE(host.errors[0].find("kept as c.vorbel-recovery.damaged"), std::string::npos);
  EXPECT_FALSE(win->Art().Modified());
}

// The child of KilledProcessLeavesACopyTheNextStartRecovers: copies a change, records the
// picture it copied, changes it once more and waits to be killed.
TEST(AutosaveChild, CopiesThenWaitsToBeKilled) {
  const char* folder = std::getenv(kChildEnv);
  if (!folder) GTEST_SKIP() << "runs as the child process of Autosave.KilledProcessLeavesACopy...";
  TestApp();
  THeadlessHost host;
  SetHost(&host);
  const std::string at(folder);
  TAutosave::SetFolder(QString::fromStdString(at + "/recovery"));
  TDravioF win;
  TBitmap start(120, 90, pf24bit);
  start.SaveToFile(at + "/photo.bmp");
  win.OpenFile(at + "/photo.bmp");
  win.Autosave->SetIntervalMs(5);
  Draw(win);
  ASSERT_TRUE(WaitFor([&] { return win.Autosave->Written() == 1; }));
  // Saved before the next rectangle, as the reference the parent compares the recovered picture
  // with.
  win.Art().Picture().SaveToFile(at + "/copied.bmp");
  // Stops further copies, so the second rectangle can never reach the recovery file.
  win.Autosave->SetIntervalMs(0);
  Draw(win, 70);  // lost with the process
  // Written last: once the parent sees this file, the copy and its reference are both complete.
  std::ofstream(at + "/ready") << "ready";
  for (;;) ::pause();
}

TEST_F(Autosave, KilledProcessLeavesACopyTheNextStartRecovers) {
  // The child: this test program again, running only the test above.
  const std::string env = std::string(kChildEnv) + "=" + dir.string();
  // Built before the fork, because between fork and exec a child of a process with threads may
  // only make async-signal-safe calls, which rules out allocating memory.
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(env.c_str()));
  envp.push_back(nullptr);
  char filter[] = "--gtest_filter=AutosaveChild.CopiesThenWaitsToBeKilled";
  char name[] = "test_app";
  char* argv[] = {name, filter, nullptr};
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  // Kept in a variable and asserted only after the kill and waitpid, so a timeout leaves no child
  // running.
  const bool ready = WaitFor([&] { return fs::exists(dir / "ready"); }, 20000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(ready);
  ASSERT_TRUE(WIFSIGNALED(status));

  const std::string original = (dir / "photo.bmp").string();
  ASSERT_EQ(Copies().size(), 1u);
  Answer({"Recover"});
  OfferRecovery(*win);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith("Vorbel was not closed properly. Recover the picture 'photo.bmp' from "));

  TBitmap copied;
  copied.LoadFromFile((dir / "copied.bmp").string());
  EXPECT_TRUE(SamePixels(win->Art().Picture(), copied));
  EXPECT_EQ(win->FileName(), original);
  // Recovered work counts as unsaved, yet there is no step to undo: the history starts at the
  // recovered picture.
  EXPECT_TRUE(win->Art().Modified());
  EXPECT_FALSE(win->Art().CanUndo());
  EXPECT_TRUE(win->windowTitle().startsWith("photo.bmp"));
  // The window took the file over as its own copy.
  EXPECT_EQ(Copies(), std::vector<std::string>{win->Autosave->Path().toStdString()});

  // Save writes the original file; the copy goes.
  ASSERT_TRUE(win->FileSave());
  win->Autosave->WaitIdle();
  EXPECT_TRUE(Copies().empty());
  TBitmap written;
  written.LoadFromFile(original);
  EXPECT_TRUE(SamePixels(written, copied));
  EXPECT_FALSE(win->Art().Modified());
}

TEST_F(Autosave, ScriptRunsWriteNoCopies) {
  const fs::path home = dir / "home";
  fs::create_directories(home);
  std::ofstream(File("s.vs")) << "picture 50 50\nshape rectangle\ndrag 5 5 40 40 steps=3\n";
  // Both variables point into the empty test home, so a copy written to the user's data folder
  // would show up there.
  const std::string cmd = "HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() + " " +
                          VORBEL_BINARY_DIR "/vorbel-script --out " + File("s.bmp") + " " + File("s.vs") +
                          " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(File("s.bmp")));
  EXPECT_TRUE(fs::is_empty(home));
}

}  // namespace
