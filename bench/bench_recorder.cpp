// What recording costs: a freehand stroke of 1,000 moves on the photograph, recorded and not,
// timed alternately in the same run (goal: recorded / plain <= 1.05). For the figure run it with
// --benchmark_min_time=2 --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>

#include "bench/bench_photo.h"
#include "surface/recorder.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

constexpr int Moves = 1000;

// The stroke runs on this thread (a stroke's segments are too small for the pool): its CPU time
// leaves out what other processes on the machine take.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

void Stroke(TzelDrawImage& art) {
  art.MouseDown(mbLeft, {}, 100, 100);
  for (int i = 1; i <= Moves; ++i) {
    // A stroke that wanders over the picture as a hand does: every move draws.
    const double t = static_cast<double>(i) / Moves;
    art.MouseMove({}, static_cast<int>(100 + 4900 * t), static_cast<int>(1440 + 1200 * std::sin(t * 25)));
  }
  art.MouseUp(mbLeft, {}, 5000, 1440);
}

void BM_RecordingOverhead(benchmark::State& state) {
  TzelDrawImage art;
  art.Picture().Assign(bench::Photo());
  art.SetShape("freehand");
  art.Canvas().Pen().SetWidth(3);
  // Undo steps would grow with every stroke; both sides keep none.
  art.History().SetRecording(false);
  double plain = 0, recorded = 0;
  bool recordFirst = false;
  for (auto _ : state) {
    // Each side goes first every other time, so that neither gains from what the other left in
    // the caches.
    auto plainStroke = [&] {
      const double t0 = ThreadSeconds();
      Stroke(art);
      plain += ThreadSeconds() - t0;
    };
    auto recordedStroke = [&] {
      const double t0 = ThreadSeconds();
      {
        TScriptRecorder rec(art);
        Stroke(art);
        benchmark::DoNotOptimize(rec.Steps());
      }
      recorded += ThreadSeconds() - t0;
    };
    if (recordFirst) recordedStroke();
    plainStroke();
    if (!recordFirst) recordedStroke();
    recordFirst = !recordFirst;
  }
  state.counters["plain_ms"] = 1000 * plain / static_cast<double>(state.iterations());
  state.counters["recorded_ms"] = 1000 * recorded / static_cast<double>(state.iterations());
  state.counters["ratio"] = recorded / plain;
  state.SetLabel(bench::PhotoLabel());
}
BENCHMARK(BM_RecordingOverhead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
