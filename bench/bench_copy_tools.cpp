// A move event of the copy tools costs what it paints, not what the picture holds: "rangesmear"
// (one xor copy of a 48 x 48 range) and "cloneall" (one 24 x 24 square at pen width 24) should
// take about the same time on 256 x 256 and on 5120 x 2880. The floors are the same copies made
// straight on the canvas in the same run.
#include <benchmark/benchmark.h>

#include "bench_photo.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using vorbel::bench::AlternateMoves;

namespace {

constexpr int kRange = 48, kPen = 24;
// The mouse alternates between two points; the press is at kStart.
constexpr TPoint kStart{100, 100}, kA{150, 130}, kB{130, 170};

void Prepare(TzelDrawImage& s, const benchmark::State& state) {
  s.Picture().SetSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (int y = 0; y < 200; ++y)  // some colour where the tools read
    for (int x = 0; x < 200; ++x) s.Picture().SetPixel(x, y, RGB(x, y, x ^ y));
}

void MoveEvents(benchmark::State& state, TzelDrawImage& s) { AlternateMoves(state, s, kB, kA); }

void BM_RangeSmearMove(benchmark::State& state) {
  TzelDrawImage s;
  Prepare(s, state);
  s.Stroke.RangeRect = Rect(10, 10, 10 + kRange - 1, 10 + kRange - 1);
  s.SetShape("rangesmear");
  s.MouseDown(mbLeft, {}, kStart.X, kStart.Y);
  MoveEvents(state, s);
}
BENCHMARK(BM_RangeSmearMove)->Args({256, 256})->Args({5120, 2880});

void BM_CloneAllMove(benchmark::State& state) {
  TzelDrawImage s;
  Prepare(s, state);
  s.MouseDown(mbRight, {}, 20, 30);
  s.MouseUp(mbRight, {}, 20, 30);
  s.Canvas().Pen().SetWidth(kPen);
  s.SetShape("cloneall");
  s.MouseDown(mbLeft, {}, kStart.X, kStart.Y);
  MoveEvents(state, s);
}
BENCHMARK(BM_CloneAllMove)->Args({256, 256})->Args({5120, 2880});

// Floor of rangesmear: a bitmap of the range's size and the picture's format drawn with xor
// straight on the canvas.
void BM_XorDrawFloor(benchmark::State& state) {
  TzelDrawImage s;
  Prepare(s, state);
  TBitmap clip(kRange, kRange, s.Picture().PixelFormat());
  TCanvas& c = s.Canvas();
  c.SetCopyMode(cmSrcInvert);
  bool flip = false;
  for (auto _ : state) {
    const TPoint p = flip ? kA : kB;
    flip = !flip;
    c.Draw(p.X, p.Y, clip);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_XorDrawFloor)->Args({256, 256})->Args({5120, 2880});

// Floor of cloneall: the square copied straight on the canvas.
void BM_CopyRectFloor(benchmark::State& state) {
  TzelDrawImage s;
  Prepare(s, state);
  TCanvas& c = s.Canvas();
  bool flip = false;
  for (auto _ : state) {
    const TPoint p = flip ? kA : kB;
    flip = !flip;
    c.CopyRect(Rect(p.X, p.Y, p.X + kPen, p.Y + kPen), c, Rect(p.X - 80, p.Y - 70, p.X - 80 + kPen, p.Y - 70 + kPen));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyRectFloor)->Args({256, 256})->Args({5120, 2880});

}  // namespace
BENCHMARK_MAIN();
