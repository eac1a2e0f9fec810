// The program's start-up against a bare Qt window; the view's work per freehand move on a small
// picture and on a big one at several zooms; a repaint of the whole window at 100 % and at Fit.
// Qt runs on its offscreen platform. Compare the ratios within one run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_qt.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

std::string ExeDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  std::string s(buf);
  return s.substr(0, s.find_last_of('/'));
}

// Runs a program to its end with the offscreen platform; false when it fails.
bool RunToEnd(const std::string& exe, const char* arg, bool firstFrameEnv) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (firstFrameEnv) setenv("VORBEL_EXIT_AFTER_FIRST_FRAME", "1", 1);
    execl(exe.c_str(), exe.c_str(), arg, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartBareQtWindow(benchmark::State& state) {
  std::string self = ExeDir() + "/bench_qt_app";
  for (auto _ : state)
    if (!RunToEnd(self, "--bare-window", false)) state.SkipWithError("bare window failed");
}
BENCHMARK(BM_StartBareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartVorbel(benchmark::State& state) {
  std::string vorbel = ExeDir() + "/vorbel";
  if (access(vorbel.c_str(), X_OK) != 0) {
    state.SkipWithError("vorbel is not built");
    return;
  }
  for (auto _ : state)
    if (!RunToEnd(vorbel, nullptr, true)) state.SkipWithError("vorbel failed");
}
BENCHMARK(BM_StartVorbel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view in a scroll box of a usual window's size, showing `pic` at zoom z with picture point
// `at` at the top left of what is shown.
struct TShownView {
  QScrollArea box;
  TSurfaceView* view;
  TShownView(TzelDrawImage& art, TZoom z, TPoint at) {
    box.resize(700, 500);
    view = new TSurfaceView(art);
    box.setWidget(view);
    view->SetZoom(z);
    box.show();
    const QPoint d = view->PictureToDevice(TRect{at.X, at.Y, at.X + 1, at.Y + 1}).topLeft();
    box.horizontalScrollBar()->setValue(d.x());
    box.verticalScrollBar()->setValue(d.y());
    QCoreApplication::processEvents();
  }
};

// One freehand move and the repaint it asks for, at a zoom (Num, Den).
void BM_ViewFreehandMove(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  TzelDrawImage art;
  art.Canvas().Brush().SetColor(clWhite);
  art.Picture().SetSize(w, h);
  TShownView shown(art, TZoom{static_cast<int>(state.range(2)), static_cast<int>(state.range(3))}, TPoint{90, 90});
  art.SetShape("freehand");
  art.MouseDown(mbLeft, {}, 100, 100);
  int i = 0;
  for (auto _ : state) {
    int x = 100 + (i % 50), y = 100 + ((i / 50) % 50);
    ++i;
    art.MouseMove({}, x, y);
    QCoreApplication::processEvents();
  }
  art.MouseUp(mbLeft, {}, 100, 100);
}
BENCHMARK(BM_ViewFreehandMove)
    ->ArgNames({"w", "h", "num", "den"})
    ->Args({256, 256, 1, 1})
    ->Args({5120, 2880, 1, 4})
    ->Args({5120, 2880, 1, 1})
    ->Args({5120, 2880, 8, 1})
    ->Unit(benchmark::kMicrosecond);

// A repaint of everything the window shows of the 5120 x 2880 picture: at 100 % (fit = 0) and
// fitted into the window (fit = 1).
void BM_ViewFullRepaint(benchmark::State& state) {
  TzelDrawImage art;
  art.Canvas().Brush().SetColor(clWhite);
  art.Picture().SetSize(5120, 2880);
  const TZoom fit = FitZoom(5120, 2880, 700, 500);
  TShownView shown(art, state.range(0) ? fit : TZoom{1, 1}, TPoint{0, 0});
  for (auto _ : state) shown.view->repaint();
  state.SetLabel(ZoomText(shown.view->Zoom()).toStdString());
}
BENCHMARK(BM_ViewFullRepaint)->ArgName("fit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first repaint after zooming to Fit: the reduced copy of what is shown is made anew.
void BM_ViewFirstRepaintAtFit(benchmark::State& state) {
  TzelDrawImage art;
  art.Picture().SetSize(5120, 2880);
  const TZoom fit = FitZoom(5120, 2880, 700, 500);
  TShownView shown(art, fit, TPoint{0, 0});
  for (auto _ : state) {
    shown.view->SetZoom(TZoom{1, 1});
    shown.view->SetZoom(fit);
    shown.view->repaint();
  }
}
BENCHMARK(BM_ViewFirstRepaintAtFit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) {
    // The floor: a Qt application showing one window, ended at its first paint.
    QApplication app(argc, argv);
    struct TWindow : QWidget {
      void paintEvent(QPaintEvent*) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
    } window;
    window.resize(700, 530);
    window.show();
    return app.exec();
  }
  return vorbel::bench::RunQtBenchmarks(argc, argv);
}
