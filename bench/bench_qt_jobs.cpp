// Long work in the window on the photograph: how soon the progress answers a bar move while an
// effect's preview computes on every core, and how soon the newest preview starts.
//
//   bench_qt_jobs                     the benchmark (offscreen platform)
//   bench_qt_jobs --shots DIR         under a display (xvfb-run): screenshots of the progress
//                                     while Twist, FishEye, Edit > Trace, a JPEG step and a
//                                     blurred texture's release run
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/DravioU.h"
#include "app/JpegPreviewU.h"
#include "app/QtHost.h"
#include "app/preview_parts.h"
#include "app/SurfaceView.h"
#include "bench/bench_photo.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/BackgroundJob.h"
#include "toolwindows/VorbelEffectsU.h"

using namespace vorbel;
using Clock = std::chrono::steady_clock;

namespace {

struct TApp {
  TQtHost host;
  std::unique_ptr<TDravioF> main;
  std::unique_ptr<TJpegPreviewF> jpeg;
  TApp() {
    SetHost(&host);
    main = std::make_unique<TDravioF>();
    host.SetWindows(main.get(), main->ArtView());
    host.onShowToolWindow = [this](TToolWindow w) { main->ShowToolWindow(w); };
    ConnectPreviewParts(host, *main);
    jpeg = std::make_unique<TJpegPreviewF>(main->Art(), main.get());
    main->JpegPreviewF = jpeg.get();
    main->Art().Picture().Assign(bench::Photo());
    main->Art().NotifyChanges();
    main->show();
    QCoreApplication::processEvents();
  }
  TVorbelEffectsF& Fx() { return *main->EffectsWindow; }
  void Choose(const char* caption) {
    auto found = Fx().ETree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    Fx().ETree->setCurrentItem(found.first());
    Fx().EListClick();
  }
};

std::unique_ptr<TApp> gApp;  // ended before the QApplication

TApp& App() {
  if (!gApp) gApp = std::make_unique<TApp>();
  return *gApp;
}

// Records when the progress bar first paints the restarted state (after the move was handled:
// a repaint the bar had asked for before does not count).
class TPaintWatch : public QObject {
 public:
  Clock::time_point painted{};
  bool armed = false, restarted = false;
  QProgressBar* bar = nullptr;
  bool eventFilter(QObject*, QEvent* e) override {
    if (armed && restarted && e->type() == QEvent::Paint && bar->value() == 0) {
      painted = Clock::now();
      armed = false;
    }
    return false;
  }
};

// Busy threads at normal priority, one per core, for as long as it lives: the window then competes
// for the processor with them and with its own computation, as on a loaded machine.
class TLoad {
 public:
  explicit TLoad(int n) {
    for (int i = 0; i < n; ++i)
      threads_.emplace_back([this] {
        volatile double x = 1;
        while (!stop_.load(std::memory_order_relaxed))
          for (int k = 0; k < 10000; ++k) x = x * 1.0000001 + 1e-9;
      });
  }
  ~TLoad() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// A Twist preview on all cores, with as many busy threads again as load. Once the progress shows
// (0.3 s in), the main bar moves one step by its arrow key. Times from that key press: the
// progress's first repaint, and the newest preview's computation starting (once the cancelled one
// has stopped; it is then cancelled too, so that an iteration costs well under a whole Twist).
void BM_BarMoveToProgressRepaint(benchmark::State& state) {
  TApp& app = App();
  if (bench::PhotoGenerated()) state.SetLabel("generated picture");
  app.Fx().ShowEffects();
  app.Choose("Twist");
  TLoad load(ThreadCount());
  TPaintWatch watch;
  watch.bar = app.main->JobProgress->Bar;
  watch.bar->installEventFilter(&watch);
  auto onRestart =
      QObject::connect(&TBackgroundJobs::Instance(), &TBackgroundJobs::Restarted, [&] { watch.restarted = true; });
  double repaint = 0, restart = 0;
  int n = 0, missed = 0;
  for (auto _ : state) {
    Clock::time_point moved{}, started{};
    auto onStart = QObject::connect(&TBackgroundJobs::Instance(), &TBackgroundJobs::Started, [&] {
      if (moved == Clock::time_point{} || started != Clock::time_point{}) return;
      started = Clock::now();
      QTimer::singleShot(0, [] { TBackgroundJobs::Instance().Cancel(); });
    });
    // Watches for the progress every 2 ms; it belongs to this iteration and stops with it.
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!app.main->JobProgress->isVisible()) return;
      poll.stop();
      watch.armed = true;
      watch.restarted = false;
      moved = Clock::now();
      QKeyEvent* key = new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QCoreApplication::postEvent(app.Fx().EBar, key);
    });
    poll.start();
    QScrollBar* bar = app.Fx().EBar;
    bar->setValue(bar->value() >= 40 ? 10 : bar->value() + 5);
    poll.stop();
    QObject::disconnect(onStart);
    if (moved == Clock::time_point{} || watch.armed || started == Clock::time_point{}) {
      ++missed;
      watch.armed = false;
      state.SetIterationTime(0.35);
      continue;
    }
    const double r = std::chrono::duration<double>(watch.painted - moved).count();
    state.SetIterationTime(r);
    repaint += r;
    restart += std::chrono::duration<double>(started - moved).count();
    ++n;
  }
  app.main->JobProgress->Bar->removeEventFilter(&watch);
  QObject::disconnect(onRestart);
  if (n > 0) {
    state.counters["repaint_ms"] = repaint / n * 1e3;
    state.counters["restart_ms"] = restart / n * 1e3;
  }
  state.counters["missed"] = missed;
  state.counters["threads"] = ThreadCount();
  state.counters["load_threads"] = ThreadCount();
}
BENCHMARK(BM_BarMoveToProgressRepaint)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Bar move to the new preview on screen, effect by effect ----

// Notes when the preview's picture first paints a new pixmap after being armed (a repaint of
// the picture shown before does not count).
class TPreviewPaint : public QObject {
 public:
  Clock::time_point painted{};
  bool armed = false;
  QLabel* label = nullptr;
  qint64 before = 0;
  void Arm() {
    armed = true;
    before = label->pixmap().cacheKey();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (armed && e->type() == QEvent::Paint && label->pixmap().cacheKey() != before) {
      painted = Clock::now();
      armed = false;
    }
    return false;
  }
};

// The photograph in the window, the effect chosen, then its main bar moved one step back and
// forth: the time from the move to the preview's first repaint with the new result (all cores,
// no other load). Every effect computes its whole preview before it shows.
void BM_BarMoveToPreview(benchmark::State& state, int index) {
  TApp& app = App();
  if (bench::PhotoGenerated()) state.SetLabel("generated picture");
  app.Fx().ShowEffects();
  const TEffectEntry& e = EffectsTable()[static_cast<size_t>(index)];
  app.Choose(e.Caption);
  QCoreApplication::processEvents();
  TPreviewPaint watch;
  QLabel* image = app.main->PreviewWindow->Image1;
  watch.label = image;
  image->installEventFilter(&watch);
  QScrollBar* bar = app.Fx().EBar;
  const int base = bar->value(), other = base < bar->maximum() ? base + 1 : base - 1;
  double total = 0;
  int n = 0, missed = 0;
  for (auto _ : state) {
    watch.Arm();
    const Clock::time_point moved = Clock::now();
    bar->setValue(bar->value() == base ? other : base);
    // The repaint follows from the events the result posted.
    for (int k = 0; k < 50 && watch.armed; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (watch.armed) {
      ++missed;
      watch.armed = false;
      state.SetIterationTime(0);
      continue;
    }
    const double t = std::chrono::duration<double>(watch.painted - moved).count();
    state.SetIterationTime(t);
    total += t;
    ++n;
  }
  image->removeEventFilter(&watch);
  if (n > 0) state.counters["preview_ms"] = total / n * 1e3;
  state.counters["missed"] = missed;
  state.counters["threads"] = ThreadCount();
}

const bool kPreviewsRegistered = [] {
  for (const TEffectEntry& e : EffectsTable())
    benchmark::RegisterBenchmark((std::string("BM_BarMoveToPreview/") + e.Caption).c_str(), BM_BarMoveToPreview,
                                 e.Index)
        ->Iterations(6)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

// ---- Screenshots ----

void Grab(const std::string& dir, const char* name) {
  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  const std::string path = dir + "/" + name + ".png";
  shot.save(QString::fromStdString(path), "PNG");
  std::printf("wrote %s\n", path.c_str());
}

// Runs start (which computes, waiting inside), grabbing the screen `after` ms in.
void ShotDuring(const std::string& dir, const char* name, int after, const std::function<void()>& start) {
  QTimer::singleShot(after, [dir, name] { Grab(dir, name); });
  const Clock::time_point t0 = Clock::now();
  start();
  std::printf("%s: %.0f ms\n", name, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}

int Shots(const std::string& dir) {
  TApp& app = App();
  app.main->resize(1000, 700);
  app.main->move(0, 0);
  QCoreApplication::processEvents();
  app.Fx().ShowEffects();
  QCoreApplication::processEvents();
  ShotDuring(dir, "twist", 500, [&] { app.Choose("Twist"); });
  ShotDuring(dir, "fisheye", 400, [&] { app.Choose("Fisheye"); });
  app.Fx().hide();
  for (QAction* a : app.main->Edit1->actions())
    if (a->text() == "Trace") ShotDuring(dir, "trace", 400, [&] { a->trigger(); });
  app.jpeg->show();
  app.jpeg->move(300, 100);
  ShotDuring(dir, "jpeg", 350, [&] { app.jpeg->quality->setValue(60); });
  app.jpeg->hide();
  // A texture's release: the drag sets the texture's scale, the release paints it.
  app.main->Art().SetShape("blurrects");
  QWidget* view = app.main->ArtView();
  auto mouse = [&](QEvent::Type t, int x, int y) {
    const QPointF at(x, y);
    QMouseEvent e(t, at, view->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  };
  mouse(QEvent::MouseButtonPress, 100, 100);
  mouse(QEvent::MouseMove, 160, 140);
  ShotDuring(dir, "blurrects", 350, [&] { mouse(QEvent::MouseButtonRelease, 160, 140); });
  QCoreApplication::processEvents();
  Grab(dir, "blurrects-after");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--shots") == 0) {
    QApplication qt(argc, argv);
    const int rc = Shots(argv[2]);
    gApp.reset();
    return rc;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gApp.reset();
  return 0;
}
