// The completion of the texture tools costs per pixel of the picture about the same on
// 256 x 256 and on 5120 x 2880 for the same drag (the number of cells grows with the picture).
// Each run reports items = picture pixels, so items/s compares directly across sizes and with
// BM_CopyFloor, a memcpy of the same 24-bit picture bytes measured in the same run.
// Drags: "cells" is a (10, 8) drag, "click" a release at the press point (the finest cells),
// "tall" a drag straight down the picture (long figures mostly outside it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/canvas.h"
#include "platform/random.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

void Release(benchmark::State& state, const char* tool, int dx, int dy, int pen = 1, bool inOrder = false) {
  // In order: every figure drawn one after another, as with the shape store off (VORBEL_NO_SIMD=1).
  TCanvas::SetOutlineStore(!inOrder);
  TzelDrawImage s;
  s.Canvas().Pen().SetWidth(pen);
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  s.Picture().SetSize(w, h);
  s.Canvas().Pen().SetColor(RGB(40, 120, 200));
  s.SetShape(tool);
  if (dy < 0) dy = h;
  SetRandSeed(1);
  for (auto _ : state) {
    s.MouseDown(mbLeft, {}, 10, 0);
    s.MouseUp(mbLeft, {}, 10 + dx, dy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w) * h);
  TCanvas::SetOutlineStore(true);
}

void BM_TexLinesCells(benchmark::State& st) { Release(st, "texlines", 10, 8); }
void BM_TexLinesClick(benchmark::State& st) { Release(st, "texlines", 0, 0); }
void BM_TexLinesTall(benchmark::State& st) { Release(st, "texlines", 0, -1); }
void BM_BlurRectsCells(benchmark::State& st) { Release(st, "blurrects", 10, 8); }
void BM_BlurRectsClick(benchmark::State& st) { Release(st, "blurrects", 0, 0); }
void BM_TexCurvesTall(benchmark::State& st) { Release(st, "texcurves", 0, -1); }
// A pen of 25 and a (5, 0) drag: hundreds of thousands of small wide-pen ovals of a few shapes.
void BM_TexOvalsWidePen(benchmark::State& st) { Release(st, "texovals", 5, 0, 25); }
// One click with a wide pen: millions of figures, each as wide as the pen, that later ones
// mostly cover. Painted back to front, against the same drawn in order on a small picture.
void BM_BlurRectsPen200Click(benchmark::State& st) { Release(st, "blurrects", 0, 0, 200); }
void BM_BlurRectsPen200ClickInOrder(benchmark::State& st) { Release(st, "blurrects", 0, 0, 200, true); }
void BM_TexOvalsPen1000Click(benchmark::State& st) { Release(st, "texovals", 0, 0, 1000); }
void BM_TexOvalsPen1000ClickInOrder(benchmark::State& st) { Release(st, "texovals", 0, 0, 1000, true); }

void BM_CopyFloor(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0)) * state.range(1) * 3;
  std::vector<uint8_t> a(n, 1), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

#define SIZES ->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_TexLinesCells) SIZES;
BENCHMARK(BM_TexLinesClick) SIZES;
BENCHMARK(BM_TexLinesTall) SIZES;
BENCHMARK(BM_BlurRectsCells) SIZES;
BENCHMARK(BM_BlurRectsClick) SIZES;
BENCHMARK(BM_TexCurvesTall) SIZES;
BENCHMARK(BM_TexOvalsWidePen)->Args({2000, 1500})->Unit(benchmark::kMillisecond)->Iterations(3);
#define WIDE_PEN ->Args({200, 150})->Args({2000, 1500})->Unit(benchmark::kMillisecond)->Iterations(3)
#define IN_ORDER ->Args({200, 150})->Unit(benchmark::kMillisecond)->Iterations(1)
BENCHMARK(BM_BlurRectsPen200Click) WIDE_PEN;
BENCHMARK(BM_BlurRectsPen200ClickInOrder) IN_ORDER;
BENCHMARK(BM_TexOvalsPen1000Click) WIDE_PEN;
BENCHMARK(BM_TexOvalsPen1000ClickInOrder) IN_ORDER;
BENCHMARK(BM_CopyFloor) SIZES;
BENCHMARK(BM_CopyFloor)->Args({200, 150})->Args({2000, 1500})->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
