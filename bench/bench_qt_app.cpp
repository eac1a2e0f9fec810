// The program's start-up against a bare Qt window, and the view's work per freehand move on a
// small and on a big picture. Qt runs on its offscreen platform.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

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

// One freehand move and the repaint it asks for.
void BM_ViewFreehandMove(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  TzelDrawImage art;
  art.Canvas().Brush().SetColor(clWhite);
  art.Picture().SetSize(w, h);
  TSurfaceView view(art);
  view.show();
  QCoreApplication::processEvents();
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
BENCHMARK(BM_ViewFreehandMove)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);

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
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
