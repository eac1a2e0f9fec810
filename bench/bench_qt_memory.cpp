// The window's memory over a user's session on the photograph: open the file, run an effect
// from the effects window, Use it, save. Reports the process's peak resident memory during the
// session above what it held before (the photograph the benchmark keeps to write the file
// included there), as a multiple of the picture's 24-bit bytes, and what it still holds after.
//
//   bench_qt_memory          (offscreen platform)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench_qt.h"
#include "app/DravioU.h"
#include "app/QtHost.h"
#include "app/SurfaceView.h"
#include "bench/bench_photo.h"
#include "platform/bitmap.h"
#include "surface/picture_commands.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"

using namespace vorbel;

namespace {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
double StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atof(line.c_str() + n + 1) * 1024;
  return 0;
}

// Starts the peak over again from what is resident now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void BM_OpenEffectUseSave(benchmark::State& state, const char* effect) {
  const TBitmap& photo = bench::Photo();
  const std::string dir = std::filesystem::temp_directory_path() / ("vorbel_mem_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = dir + "/in.bmp", out = dir + "/out.bmp";
  photo.SaveToFile(in);
  const double picture = static_cast<double>(photo.Width()) * photo.Height() * 3;
  double peak = 0, after = 0, opened = 0, previewed = 0, used = 0;
  for (auto _ : state) {
    TQtHost host;
    SetHost(&host);
    {
      auto main = std::make_unique<TDravioF>();
      host.SetWindows(main.get(), main->ArtView());
      host.onShowToolWindow = [&main](TToolWindow w) { main->ShowToolWindow(w); };
      main->show();
      QCoreApplication::processEvents();
      ResetPeak();
      const double before = StatusBytes("VmRSS");
      main->OpenFromCommandLine(in);
      QCoreApplication::processEvents();
      opened = StatusBytes("VmHWM") - before;
      main->ShowToolWindow(TToolWindow::Effects);
      TVorbelEffectsF& fx = *main->EffectsWindow;
      auto found = fx.ETree->findItems(effect, Qt::MatchExactly | Qt::MatchRecursive);
      fx.ETree->setCurrentItem(found.first());
      fx.EListClick();
      // The item's set-up may leave the bar where it was: one step then runs the effect.
      fx.EBar->setValue(fx.EBar->value() + 1);
      QCoreApplication::processEvents();
      previewed = StatusBytes("VmHWM") - before;
      main->PreviewWindow->btnUseClick();
      QCoreApplication::processEvents();
      used = StatusBytes("VmHWM") - before;
      SavePictureFile(main->Art(), out);
      QCoreApplication::processEvents();
      peak = StatusBytes("VmHWM") - before;
      after = StatusBytes("VmRSS") - before;
    }
    SetHost(nullptr);
  }
  std::filesystem::remove_all(dir);
  state.counters["open_x"] = opened / picture;
  state.counters["effect_x"] = previewed / picture;
  state.counters["use_x"] = used / picture;
  state.counters["peak_x_picture"] = peak / picture;
  state.counters["held_x_picture"] = after / picture;
  state.SetLabel(bench::PhotoLabel());
}
BENCHMARK_CAPTURE(BM_OpenEffectUseSave, Twist, "Twist")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenEffectUseSave, Brightness, "Brightness")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vorbel::bench::RunQtBenchmarks(argc, argv); }
