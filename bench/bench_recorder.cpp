// What recording costs: a freehand stroke of 1,000 moves on the photograph, recorded and not,
// timed alternately in the same run (goal: recorded / plain <= 1.05).
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_photo.h"
#include "surface/recorder.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

constexpr int Moves = 1000;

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
      auto t0 = bench::Clock::now();
      Stroke(art);
      plain += bench::Seconds(t0, bench::Clock::now());
    };
    auto recordedStroke = [&] {
      auto t0 = bench::Clock::now();
      {
        TScriptRecorder rec(art);
        Stroke(art);
        benchmark::DoNotOptimize(rec.Steps());
      }
      recorded += bench::Seconds(t0, bench::Clock::now());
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
BENCHMARK(BM_RecordingOverhead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
