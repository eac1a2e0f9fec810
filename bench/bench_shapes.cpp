// The completion of a shape costs what it draws, not what the picture holds: one whole stroke
// (press, move, release) of star, spiral and globe should take about the same time on
// 256 x 256 and on 5120 x 2880 with the same drag. Spiro needs a square picture and centres on
// it, so it runs on 256 x 256 and on 2880 x 2880 with the same radii. Compare each tool's two
// times; BM_StrokeFloor is the same stroke of "line" for scale.
#include <benchmark/benchmark.h>

#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

void Stroke(benchmark::State& state, const char* tool, TPoint from, TPoint to, bool centred) {
  TzelDrawImage s;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  s.Picture().SetSize(w, h);
  s.SetShape(tool);
  s.SetStars(3);
  // Centred drags keep their place relative to the picture centre (the spiro's radii).
  const TPoint d = centred ? TPoint{w / 2 - 128, h / 2 - 128} : TPoint{};
  for (auto _ : state) {
    s.MouseDown(mbLeft, {}, from.X + d.X, from.Y + d.Y);
    s.MouseMove({}, to.X + d.X, to.Y + d.Y);
    s.MouseUp(mbLeft, {}, to.X + d.X, to.Y + d.Y);
    benchmark::ClobberMemory();
  }
}

void BM_Star(benchmark::State& state) { Stroke(state, "star", {128, 128}, {128, 28}, false); }
void BM_Spiral(benchmark::State& state) { Stroke(state, "spiral", {128, 128}, {228, 128}, false); }
void BM_Globe(benchmark::State& state) { Stroke(state, "globe", {28, 28}, {228, 228}, false); }
void BM_Spiro(benchmark::State& state) { Stroke(state, "spiro", {168, 128}, {168, 151}, true); }
void BM_StrokeFloor(benchmark::State& state) { Stroke(state, "line", {28, 28}, {228, 228}, false); }

BENCHMARK(BM_Star)->Args({256, 256})->Args({5120, 2880});
BENCHMARK(BM_Spiral)->Args({256, 256})->Args({5120, 2880});
BENCHMARK(BM_Globe)->Args({256, 256})->Args({5120, 2880});
BENCHMARK(BM_Spiro)->Args({256, 256})->Args({2880, 2880});
BENCHMARK(BM_StrokeFloor)->Args({256, 256})->Args({5120, 2880});

}  // namespace
BENCHMARK_MAIN();
