// Mouse events on the surface cost what they draw, not what the picture holds: a move event of
// "line" (erase and redraw of the band) and of "freehand" (one segment) should take about the
// same time on 256 x 256 and on 5120 x 2880. The floor is the same lines drawn straight on the
// canvas in the same run. BM_DispatchMove is the frame's own cost: a move event reaching a tool
// whose branch does nothing.
#include <benchmark/benchmark.h>

#include "bench_photo.h"
#include "platform/canvas.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using vorbel::bench::AlternateMoves;

namespace {

// The two points the mouse alternates between; both lines are about 60 pixels long.
constexpr TPoint kStart{100, 100}, kA{160, 130}, kB{130, 160};

void Size(TzelDrawImage& s, const benchmark::State& state) {
  s.Picture().SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void MoveEvents(benchmark::State& state, const char* tool) {
  TzelDrawImage s;
  Size(s, state);
  s.SetShape(tool);
  s.MouseDown(mbLeft, {}, kStart.X, kStart.Y);
  AlternateMoves(state, s, kB, kA);
}

void BM_LineMove(benchmark::State& state) { MoveEvents(state, "line"); }
void BM_FreehandMove(benchmark::State& state) { MoveEvents(state, "freehand"); }
BENCHMARK(BM_LineMove)->Args({256, 256})->Args({5120, 2880});
BENCHMARK(BM_FreehandMove)->Args({256, 256})->Args({5120, 2880});

// Floor: the band's two not-xor lines drawn directly on the picture's canvas.
void BM_BandLinesFloor(benchmark::State& state) {
  TzelDrawImage s;
  Size(s, state);
  TCanvas& c = s.Canvas();
  c.Pen().SetMode(pmNotXor);
  bool flip = false;
  for (auto _ : state) {
    const TPoint a = flip ? kA : kB, b = flip ? kB : kA;
    flip = !flip;
    c.MoveTo(kStart.X, kStart.Y);
    c.LineTo(a.X, a.Y);
    c.MoveTo(kStart.X, kStart.Y);
    c.LineTo(b.X, b.Y);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BandLinesFloor)->Args({256, 256})->Args({5120, 2880});

void BM_DispatchMove(benchmark::State& state) {
  static const bool registered = [] {
    ToolRegistry().Register("bench.noop", {.Move = [](TzelDrawImage&, const TToolEvent&) {}});
    return true;
  }();
  (void)registered;
  TzelDrawImage s;
  s.SetShape("bench.noop");
  s.MouseDown(mbLeft, {}, 10, 10);
  int x = 0;
  for (auto _ : state) {
    s.MouseMove({}, x & 127, 20);
    ++x;
  }
}
BENCHMARK(BM_DispatchMove);

}  // namespace
BENCHMARK_MAIN();
