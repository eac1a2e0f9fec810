// A move event of a colour brush costs what its brush covers, not what the picture holds: each
// brush below should take about the same time on 256 x 256 and on 5120 x 2880 (a press and a
// first move, outside the timing, make the picture 24-bit and take the snapshot). The floor,
// measured in the same run, copies the bytes of one 50 x 50 square of the picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_photo.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using vorbel::bench::Fill;

namespace {

// Pen width 25 (radius 25 for the channel brushes); the adjust brushes drag 25 pixels, left
// and down in turn, so each event renders a new disc and takes the previous one off.
void MoveEvents(benchmark::State& state, const char* tool) {
  TzelDrawImage s;
  s.Picture().SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Fill(s.Picture());
  s.Canvas().Pen().SetWidth(25);
  s.SetShape(tool);
  s.MouseDown(mbLeft, {}, 128, 128);
  s.MouseMove({}, 128, 128);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    s.MouseMove({}, flip ? 103 : 128, flip ? 128 : 153);
    benchmark::ClobberMemory();
  }
  s.MouseUp(mbLeft, {}, 128, 128);
}

#define COLOUR_BRUSH(fn, tool)                                  \
  void fn(benchmark::State& state) { MoveEvents(state, tool); } \
  BENCHMARK(fn)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);
COLOUR_BRUSH(BM_BlueBrushMove, "bluebrush")
COLOUR_BRUSH(BM_DarkerBrushMove, "darkerbrush")
COLOUR_BRUSH(BM_SmoothBrushMove, "smoothbrush")
COLOUR_BRUSH(BM_BrightnessBrushMove, "brightnessbrush")
COLOUR_BRUSH(BM_SaturationBrushMove, "saturationbrush")
COLOUR_BRUSH(BM_GradientBrushMove, "gradientbrush")

void BM_SquareCopyFloor(benchmark::State& state) {
  std::vector<uint8_t> a(50 * 50 * 3, 1), b(50 * 50 * 3);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SquareCopyFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
