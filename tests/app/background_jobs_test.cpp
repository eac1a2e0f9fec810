// Long work off the window's thread: the newest bar change wins, bar changes from code keep
// their order and results, Cancel leaves the picture as it was, the window answers while work
// runs, a texture's release runs after its gesture, the JPEG window shows the newest quality.
// Every computation goes to the worker here (no picture is too small), and a gate on the worker
// holds a computation as long as a test needs it running.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/DravioU.h"
#include "app/JpegPreviewU.h"
#include "app/SurfaceView.h"
#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/picture_io.h"
#include "platform/random.h"
#include "qt_app.h"
#include "surface/effects_table.h"
#include "surface/picture_commands.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"

using namespace vorbel;

namespace {

// The headless host with the program's Compute.
class TJobsHost : public THeadlessHost {
 public:
  void Compute(const TWork& what, const std::function<void()>& work) override {
    TBackgroundJobs::Instance().Compute(what, work);
  }
  bool MayCancel(const TWork& what) override { return TBackgroundJobs::Instance().MayCancel(what); }
};

std::vector<uint8_t> Bytes(const TBitmap& b) {
  std::vector<uint8_t> v;
  for (int y = 0; y < b.Height(); ++y) v.insert(v.end(), b.ScanLine(y), b.ScanLine(y) + b.Width() * b.BytesPerPixel());
  return v;
}

void Scribble(TzelDrawImage& art, uint32_t seed) {
  SetRandSeed(seed);
  for (int y = 0; y < art.Picture().Height(); ++y)
    for (int x = 0; x < art.Picture().Width(); ++x)
      art.Canvas().SetPixels(x, y, static_cast<TColor>(Random(256) | Random(256) << 8 | Random(256) << 16));
}

void Click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

class BackgroundJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    jobs.InlineBelowPixels = 0;
    win = std::make_unique<TDravioF>();
    win->Art().Picture().SetSize(48, 40);
    Scribble(win->Art(), 7);
    win->Art().NotifyChanges();
    fx = win->EffectsWindow;
  }
  void TearDown() override {
    jobs.BeforeWork = nullptr;
    jobs.InlineBelowPixels = int64_t{1} << 18;
    win.reset();
    SetHost(nullptr);
  }
  // Selects the item without running it (EListClick would move the main bar).
  void Select(const char* caption) {
    auto found = fx->ETree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    fx->ETree->setCurrentItem(found.first());
  }
  // The first computation waits on the worker until it is cancelled (or `until` holds); the
  // others run at once. Counts the computations.
  void HoldFirst(std::function<bool()> until = nullptr) {
    jobs.BeforeWork = [this, until](TJob& job) {
      if (computations++ > 0) return;
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!job.cancelled && !(until && until()) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  int Previews() const {
    int n = 0;
    for (TToolWindow w : host.shownWindows) n += w == TToolWindow::Preview;
    return n;
  }

  TJobsHost host;
  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  std::unique_ptr<TDravioF> win;
  TVorbelEffectsF* fx = nullptr;
  std::atomic<int> computations{0};
};

}  // namespace

TEST_F(BackgroundJobs, ANewerBarMoveCancelsTheRunningPreviewAndTheShownOneMatchesTheBars) {
  Select("Brightness");
  HoldFirst();
  // Inside the first computation's wait, as a user's move: two more positions.
  bool useDuring = true;
  QTimer::singleShot(0, [&] {
    useDuring = win->PreviewWindow->btnUse->isEnabled();  // the preview shown is out of date
    fx->EBar->setValue(50);
    fx->EBar->setValue(70);
  });
  fx->EBar->setValue(30);
  EXPECT_FALSE(jobs.Busy());
  EXPECT_FALSE(useDuring);
  EXPECT_TRUE(win->PreviewWindow->btnUse->isEnabled());
  // The held computation (30) was cancelled, 50 was passed over, 70 ran and is shown.
  EXPECT_EQ(computations, 2);
  EXPECT_EQ(Previews(), 1);
  TBitmap expected;
  expected.Assign(win->Art().Picture());
  expected.SetPixelFormat(pf24bit);
  TzelPaintFX::Lightness(expected, 70);
  EXPECT_EQ(Bytes(win->Art().PreviewBitmap()), Bytes(expected));
  EXPECT_EQ(fx->EBar->value(), 70);
}

TEST_F(BackgroundJobs, BarsMovedFromCodeRunNestedInOrderWithTheResultsOfRunningAtOnce) {
  // Plasma with turbulence below 10 moves extrabar to 10, which runs the effect once more
  // inside the first run; then the first run goes on. Off the thread as at once: the same two
  // previews, the same last picture, the same draws from the random generator.
  TzelDrawImage reference;
  reference.Picture().Assign(win->Art().Picture());
  THeadlessHost plain;
  SetHost(&plain);
  SetRandSeed(99);
  ASSERT_TRUE(RunEffectAt(reference, 42, 40, 1, 0, 0));
  const uint32_t seedAfter = RandSeed();
  SetHost(&host);

  Select("Plasma");
  ASSERT_EQ(fx->extrabar->value(), 1);  // Plasma moves it: two runs
  SetRandSeed(99);
  const int before = Previews();
  fx->EBar->setValue(40);
  EXPECT_EQ(fx->extrabar->value(), 10);
  EXPECT_EQ(Previews() - before, 2);
  EXPECT_EQ(plain.shownWindows.size(), 2u);
  EXPECT_EQ(Bytes(win->Art().PreviewBitmap()), Bytes(reference.PreviewBitmap()));
  EXPECT_EQ(RandSeed(), seedAfter);
}

TEST_F(BackgroundJobs, CancelLeavesThePictureByteIdenticalAndOtherInputWaits) {
  const std::vector<uint8_t> before = Bytes(win->Art().Picture());
  const std::string undoBefore = win->Art().UndoName();
  auto trace = [&] {
    for (QAction* a : win->Edit1->actions())
      if (a->text() == "Trace") a->trigger();
  };
  // The progress's Cancel, and Escape.
  const std::function<void()> cancels[] = {[&] { Click(win->JobProgress->CancelButton); },
                                           [&] {
                                             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                             QApplication::sendEvent(win->EffectsWindow, &esc);
                                           }};
  for (const auto& cancel : cancels) {
    computations = 0;
    HoldFirst();
    QTimer::singleShot(0, [&] {
      Click(win->btnnew);  // a new painting would clear the picture: held back meanwhile
      cancel();
    });
    trace();
    EXPECT_FALSE(jobs.Busy());
    EXPECT_EQ(Bytes(win->Art().Picture()), before);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(win->Art().UndoName(), undoBefore);  // no step recorded
  }
  // Afterwards the commands run as before.
  trace();
  EXPECT_NE(Bytes(win->Art().Picture()), before);
  EXPECT_EQ(win->Art().UndoName(), "Trace");
}

// Saving is computation too: Cancel while it runs leaves the old file and the picture unsaved,
// with no error; a save that runs to its end writes the file and clears the modified marker.
TEST_F(BackgroundJobs, ASaveRunsOffThreadAndCancelKeepsTheOldFile) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vorbel-jobs-save-" + std::to_string(::getpid()) + ".png")).string();
  { std::ofstream(path, std::ios::binary) << "old"; }
  ASSERT_TRUE(win->isWindowModified());
  computations = 0;
  HoldFirst();
  QTimer::singleShot(0, [&] { Click(win->JobProgress->CancelButton); });
  host.answers.push_back(path);
  EXPECT_FALSE(win->FileSaveAs());
  std::ifstream f(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "old");
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(win->isWindowModified());
  EXPECT_EQ(computations.load(), 1);

  host.answers.push_back(path);
  EXPECT_TRUE(win->FileSaveAs());
  EXPECT_FALSE(win->isWindowModified());
  TBitmap back;
  LoadPicture(path, back);
  TBitmap want;
  want.Assign(win->Art().Picture());
  want.SetPixelFormat(pf24bit);  // the start picture has 32 bits; PNG keeps the colours
  EXPECT_EQ(Bytes(back), Bytes(want));
  std::filesystem::remove(path);
}

// A click delivered as the window system delivers it (to the window first, which hands it to
// the widget under the pointer) reaches the progress's Cancel while modal work runs.
TEST_F(BackgroundJobs, TheProgressCancelTakesClicksFromTheWindowSystem) {
  win->show();
  QCoreApplication::processEvents();
  const std::vector<uint8_t> before = Bytes(win->Art().Picture());
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  computations = 0;
  HoldFirst([giveUp] { return std::chrono::steady_clock::now() > giveUp; });
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!win->JobProgress->isVisible()) return;
    poll.stop();
    QWidget* b = win->JobProgress->CancelButton;
    const QPointF at = b->mapTo(win.get(), QPointF(b->width() / 2.0, b->height() / 2.0));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(t, at, win->mapToGlobal(at), Qt::LeftButton,
                    t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(win->windowHandle(), &e);
    }
  });
  poll.start();
  for (QAction* a : win->Edit1->actions())
    if (a->text() == "Trace") a->trigger();
  EXPECT_EQ(Bytes(win->Art().Picture()), before);
  EXPECT_NE(win->Art().UndoName(), "Trace");
}

TEST_F(BackgroundJobs, TheWindowAnswersWhileWorkRunsAndNoGestureStarts) {
  win->show();
  TSurfaceView* view = win->ArtView();
  std::atomic<bool> painted{false}, pressed{false};
  std::atomic<int> ticks{0};
  int progressPaints = 0;
  struct TPaints : QObject {
    int* count;
    std::atomic<bool>* flag;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++*count;
        *flag = true;
      }
      return false;
    }
  } paints;
  paints.count = &progressPaints;
  paints.flag = &painted;
  win->JobProgress->Bar->installEventFilter(&paints);
  // A timer of the window's thread: it counts its ticks and, on the first one while the work
  // runs, presses on the picture.
  bool pressedDuring = true;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++ticks;
    if (pressed || !jobs.Busy()) return;
    win->Art().SetShape("rectangle");
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    pressedDuring = win->Art().Stroke.Drawing;
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    pressed = true;
  });
  tick.start(10);
  // The computation holds until the progress has painted, the press was made and the timer
  // ticked more than once: all of it only can happen if the loop runs meanwhile.
  HoldFirst([&] { return painted.load() && pressed.load() && ticks.load() > 1; });
  Select("Contrast");
  fx->EBar->setValue(20);
  tick.stop();
  win->JobProgress->Bar->removeEventFilter(&paints);
  EXPECT_TRUE(painted);
  EXPECT_GT(progressPaints, 0);
  EXPECT_GT(ticks, 1);  // timers fire meanwhile
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(pressedDuring);
  EXPECT_EQ(Previews(), 1);
}

TEST_F(BackgroundJobs, ATextureReleaseRunsOffThreadAsAtOnceAndCancelPutsEverythingBack) {
  TSurfaceView* view = win->ArtView();
  TzelDrawImage& art = win->Art();
  auto mouse = [&](QEvent::Type t, int x, int y) {
    const QPointF at(x, y);
    const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(t, at, view->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  };
  auto gesture = [&] {
    mouse(QEvent::MouseButtonPress, 4, 4);
    mouse(QEvent::MouseMove, 20, 16);
    mouse(QEvent::MouseButtonRelease, 20, 16);
  };
  art.SetShape("blurlines");
  art.Canvas().Pen().SetColor(clRed);
  // The same gesture run at once on a copy gives the reference picture.
  TzelDrawImage reference;
  reference.Picture().Assign(art.Picture());
  reference.SetShape("blurlines");
  reference.Canvas().Pen().SetColor(clRed);
  THeadlessHost plain;
  SetHost(&plain);
  SetRandSeed(5);
  reference.MouseDown(mbLeft, {}, 4, 4);
  reference.MouseMove({}, 20, 16);
  reference.MouseUp(mbLeft, {}, 20, 16);
  const uint32_t seedAfter = RandSeed();
  SetHost(&host);

  const std::vector<uint8_t> before = Bytes(art.Picture());
  ASSERT_NE(Bytes(reference.Picture()), before);
  const std::string undoBefore = art.UndoName();
  const uint32_t seedBefore = 5;
  SetRandSeed(seedBefore);
  HoldFirst();
  QTimer::singleShot(0, [&] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(win.get(), &esc);
  });
  gesture();
  EXPECT_EQ(computations, 1);  // off the thread, then cancelled
  EXPECT_EQ(Bytes(art.Picture()), before);
  EXPECT_EQ(art.Canvas().Pen().Color(), clRed);
  EXPECT_EQ(art.UndoName(), undoBefore);
  EXPECT_EQ(RandSeed(), seedBefore);
  EXPECT_FALSE(art.Stroke.Drawing);

  computations = 0;
  jobs.BeforeWork = [this](TJob&) { ++computations; };
  gesture();
  EXPECT_EQ(computations, 1);
  EXPECT_EQ(Bytes(art.Picture()), Bytes(reference.Picture()));
  EXPECT_EQ(RandSeed(), seedAfter);
}

TEST_F(BackgroundJobs, TheJpegWindowShowsTheNewestQuality) {
  TJpegPreviewF jpeg(win->Art(), win.get());
  jpeg.show();
  HoldFirst();
  QTimer::singleShot(0, [&] {
    jpeg.quality->setValue(30);
    jpeg.quality->setValue(90);
  });
  jpeg.quality->setValue(20);
  EXPECT_EQ(computations, 2);  // 20 cancelled, 30 passed over, 90 shown
  TBitmap shown;
  const size_t size = JpegPreview(win->Art().Picture(), 90, false, shown);
  EXPECT_EQ(jpeg.jpegsize->text(), "Size=" + QString::number(static_cast<qulonglong>(size)));
  jpeg.hide();
}
