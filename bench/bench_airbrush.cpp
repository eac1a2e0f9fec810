// One airbrush dab of size 200 costs in proportion to its area, not to the picture: the dab on
// a 256 x 256 picture and on a 5120 x 2880 picture should take about the same time. The floor
// is a plain copy of the dab's bytes in and out of the picture, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "surface/kwAirBrush.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"

using namespace vorbel;

namespace {

constexpr int kDab = 200;

std::unique_ptr<TBitmap> WhitePicture(int w, int h) {
  auto pic = std::make_unique<TBitmap>(w, h, pf32bit);
  pic->Canvas().Brush().SetColor(clWhite);
  pic->Canvas().FillRect(TRect{0, 0, w, h});
  return pic;
}

void BM_Dab(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  auto pic = WhitePicture(w, h);
  TkwAirBrush ab;
  ab.SetSize(kDab);
  for (auto _ : state) {
    ab.DrawDab(pic->Canvas(), w / 2, h / 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDab * kDab);
}
BENCHMARK(BM_Dab)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);

// Floor: the dab's rectangle copied out of the picture and back, row by row.
void BM_DabAreaCopyFloor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  auto pic = WhitePicture(w, h);
  std::vector<uint8_t> back(static_cast<size_t>(kDab) * kDab * 4);
  const int left = w / 2 - kDab / 2, top = h / 2 - kDab / 2, bpp = pic->BytesPerPixel();
  for (auto _ : state) {
    for (int y = 0; y < kDab; ++y)
      std::memcpy(back.data() + static_cast<size_t>(y) * kDab * bpp, pic->ScanLine(top + y) + left * bpp,
                  static_cast<size_t>(kDab) * bpp);
    benchmark::ClobberMemory();
    for (int y = 0; y < kDab; ++y)
      std::memcpy(pic->ScanLine(top + y) + left * bpp, back.data() + static_cast<size_t>(y) * kDab * bpp,
                  static_cast<size_t>(kDab) * bpp);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDab * kDab);
}
BENCHMARK(BM_DabAreaCopyFloor)->Args({256, 256})->Args({5120, 2880})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
