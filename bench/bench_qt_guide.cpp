// The thumbnails of the tool palette and the Effects menu: how long all of them take on one
// thread and on every core, and the longest time the window's thread is kept from its events
// while they render (goal: under 16 ms, one frame).
//
//   bench_qt_guide        (offscreen platform; state the core count beside the figures)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench_qt.h"
#include "app/DravioU.h"
#include "app/Thumbnails.h"
#include "app/ToolPalette.h"
#include "platform/host.h"
#include "app/ToolTexts.h"
#include "bench/bench_photo.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/effects_table.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

// Runs one batch to its end while the window's thread goes on with its events; `start` is the
// window's own part (what it does before handing over). Returns the wall time in seconds and the
// longest stretch, in milliseconds, between two turns of the event loop.
std::pair<double, double> RunBatch(TThumbnailRenderer& r, TThumbnailRenderer::TKind kind,
                                   const std::function<void()>& start) {
  bool done = false;
  auto conn = QObject::connect(&r, &TThumbnailRenderer::Done, [&](int k) { done = done || k == kind; });
  const auto t0 = Clock::now();
  auto last = t0;
  double longest = 0;
  start();
  longest = std::max(longest, Seconds(last, Clock::now()) * 1000);
  last = Clock::now();
  while (!done) {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    const auto now = Clock::now();
    longest = std::max(longest, Seconds(last, now) * 1000);
    last = now;
  }
  QObject::disconnect(conn);
  return {Seconds(t0, Clock::now()), longest};
}

void BM_ToolThumbnails(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  TThumbnailRenderer r;
  const TThumbSettings s;
  double longest = 0;
  for (auto _ : state) {
    auto [secs, block] = RunBatch(r, TThumbnailRenderer::Tools, [&] {
      r.Start(TThumbnailRenderer::Tools, static_cast<int>(ToolTexts().size()),
              [s](int i) { return RenderToolThumbnail(ToolTexts()[static_cast<size_t>(i)].Name, s); });
    });
    state.SetIterationTime(secs);
    longest = std::max(longest, block);
  }
  state.counters["window_block_ms"] = longest;
  state.counters["threads"] = ThreadCount();
  SetThreadCount(0);
}
BENCHMARK(BM_ToolThumbnails)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EffectThumbnails(benchmark::State& state) {
  SetThreadCount(static_cast<int>(state.range(0)));
  TThumbnailRenderer r;
  const TBitmap& photo = Photo();
  double longest = 0;
  for (auto _ : state) {
    auto [secs, block] = RunBatch(r, TThumbnailRenderer::Effects, [&] { StartEffectThumbnails(r, photo); });
    state.SetIterationTime(secs);
    longest = std::max(longest, block);
  }
  state.counters["window_block_ms"] = longest;
  state.counters["threads"] = ThreadCount();
  if (PhotoGenerated()) state.SetLabel("generated picture");
  SetThreadCount(0);
}
BENCHMARK(BM_EffectThumbnails)->Arg(1)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window itself from its first frame on: the palette's buttons made, the 100 thumbnails
// arriving and set on the buttons, the list's items and the tooltips. The longest stretch the
// window's thread spends on one turn of its event loop meanwhile.
void BM_WindowPaletteFills(benchmark::State& state) {
  THeadlessHost host;
  SetHost(&host);
  double longest = 0;
  for (auto _ : state) {
    TDravioF win;
    win.show();
    const auto t0 = Clock::now();
    auto last = t0;
    auto all = [&] {
      for (const TToolText& t : ToolTexts())
        if (win.ToolPalette->Thumbnail(t.Name).isNull()) return false;
      return true;
    };
    double block = 0;
    while (!all()) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      const auto now = Clock::now();
      block = std::max(block, Seconds(last, now) * 1000);
      last = now;
    }
    state.SetIterationTime(Seconds(t0, Clock::now()));
    longest = std::max(longest, block);
  }
  state.counters["window_block_ms"] = longest;
  state.counters["threads"] = ThreadCount();
  SetHost(nullptr);
}
BENCHMARK(BM_WindowPaletteFills)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: one copy of the photograph's bytes, the least any whole-picture step costs.
void BM_PhotoCopyFloor(benchmark::State& state) {
  const TBitmap& photo = Photo();
  TBitmap copy;
  for (auto _ : state) {
    copy.Assign(photo);
    benchmark::DoNotOptimize(copy.ScanLine(0));
  }
}
BENCHMARK(BM_PhotoCopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vorbel::bench::RunQtBenchmarks(argc, argv); }
