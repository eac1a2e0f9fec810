// An autosave of the photograph in the window: each iteration draws a rectangle (one step,
// untimed) and times what the copy costs the window's thread (TAutosave::SaveNow: the snapshot
// and handing it to the writer); the writer's own time to encode and write the file follows.
// Counters: the longest block of the window's thread (max_block_ms), the writer's mean time
// (write_ms), the file's size, and memcpy_ms, a memcpy of the picture's bytes, as the floor.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "bench_qt.h"
#include "app/Autosave.h"
#include "app/DravioU.h"
#include "bench_photo.h"
#include "platform/host.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

void BM_AutosavePhoto(benchmark::State& state) {
  QTemporaryDir folder;
  TAutosave::SetFolder(folder.path());
  THeadlessHost host;
  SetHost(&host);
  {
    TDravioF win;
    win.Art().SetAutoSize(true);
    win.Art().Picture().Assign(Photo());
    win.Art().NotifyChanges();
    win.Art().ClearHistory();
    win.Art().SetShape("rectangle");
    TAutosave& autosave = *win.Autosave;
    autosave.SetIntervalMs(0);
    double longest = 0, written = 0;
    int i = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const int x = 100 + (i++ % 50) * 20;
      win.Art().MouseDown(mbLeft, {}, x, 100);
      win.Art().MouseMove({}, x + 300, 400);
      win.Art().MouseUp(mbLeft, {}, x + 300, 400);
      state.ResumeTiming();
      const auto t0 = Clock::now();
      autosave.SaveNow();
      const auto t1 = Clock::now();
      autosave.WaitIdle();
      const auto t2 = Clock::now();
      longest = std::max(longest, Seconds(t0, t1));
      written += Seconds(t1, t2);
      state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["max_block_ms"] = longest * 1e3;
    state.counters["write_ms"] = written * 1e3 / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(autosave.Path().toStdString())) / 1e6;
    state.counters["memcpy_ms"] = MemcpyFloorSeconds() * 1e3;
    state.SetLabel(PhotoLabel());
  }
  SetHost(nullptr);
  TAutosave::SetFolder({});
}
BENCHMARK(BM_AutosavePhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return vorbel::bench::RunQtBenchmarks(argc, argv); }
