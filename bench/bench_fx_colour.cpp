// Whole-picture effects on a 5120 x 2880 photograph against a floor measured in the same run:
// one pass of a 256-entry byte table over the same rows. Each benchmark reports floor_ratio
// (its time over the floor's) beside the limit it is held to.
//
// The photograph and its generated stand-in come from bench_photo.h.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "bench_photo.h"
#include "effects/zelPaintFX.h"
#include "platform/bitmap.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

void LutPass(TBitmap& bmp, const uint8_t (&lut)[256]) {
  const size_t n = static_cast<size_t>(bmp.Width()) * 3;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (size_t i = 0; i < n; ++i) p[i] = lut[p[i]];
  }
}

// The floor: the fastest of a few byte-table passes over a copy of the photograph.
double FloorSeconds() {
  static const double floor = [] {
    TBitmap work;
    work.Assign(Photo());
    uint8_t lut[256];
    for (int v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>(255 - v);
    return BestOf(7, [&] { LutPass(work, lut); });
  }();
  return floor;
}

void BM_LutFloor(benchmark::State& state) {
  TBitmap work;
  work.Assign(Photo());
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<uint8_t>(255 - v);
  for (auto _ : state) {
    const auto t0 = Clock::now();
    LutPass(work, lut);
    benchmark::ClobberMemory();
    state.SetIterationTime(Seconds(t0, Clock::now()));
  }
  state.counters["floor_ratio"] = 1;
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_LutFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs op on a fresh copy of the photograph each iteration; only op is timed.
void RunEffect(benchmark::State& state, double limit, const std::function<void(TBitmap&)>& op,
               const std::function<void()>& setup) {
  const double floor = FloorSeconds();
  if (setup) setup();
  state.counters["floor_ratio"] = TimeOnPhotoCopies(state, op) / floor;
  state.counters["limit"] = limit;
}

// Src-to-Dst operations write into a picture of the same size, made once.
std::function<void(TBitmap&)> IntoDst(std::function<void(TBitmap&, TBitmap&)> op) {
  auto dst = std::make_shared<TBitmap>(kPhotoW, kPhotoH, pf24bit);
  return [op, dst](TBitmap& src) { op(src, *dst); };
}

using FX = TzelPaintFX;

void Register(const char* name, double limit, std::function<void(TBitmap&)> op, std::function<void()> setup = {}) {
  benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { RunEffect(s, limit, op, setup); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

const int kRegistered = [] {
  // Per-pixel colour operations: within 2x of the floor.
  Register("Contrast", 2, [](TBitmap& b) { FX::Contrast(b, 100); });
  Register("Saturation", 2, [](TBitmap& b) { FX::Saturation(b, 400); });
  Register("Lightness", 2, [](TBitmap& b) { FX::Lightness(b, 50); });
  Register("GrayScale", 2, [](TBitmap& b) { FX::GrayScale(b); });
  Register("FilterRed", 2, [](TBitmap& b) { FX::FilterRed(b, 60, 200); });
  Register("FilterXGreen", 2, [](TBitmap& b) { FX::FilterXGreen(b, 60, 200); });
  Register("Solarize", 2, IntoDst([](TBitmap& s, TBitmap& d) { FX::Solarize(s, d, 128); }));
  Register("Posterize", 2, IntoDst([](TBitmap& s, TBitmap& d) { FX::Posterize(s, d, 32); }));
  {
    // The second source: the photograph with more contrast, made before timing.
    auto second = std::make_shared<TBitmap>();
    Register("Blend", 2, IntoDst([second](TBitmap& s, TBitmap& d) { FX::Blend(s, *second, d, 37.0L / 100); }),
             [second] {
               second->Assign(Photo());
               FX::Contrast(*second, 200);
             });
  }
  // Neighbourhood operations.
  Register("GaussianBlur4", 8, [](TBitmap& b) { FX::GaussianBlur(b, 4); });
  Register("Mosaic15", 4, [](TBitmap& b) { FX::Mosaic(b, 15); });
  Register("Emboss", 4, [](TBitmap& b) { FX::Emboss(b); });
  Register("ShadowUpLeft", 4, [](TBitmap& b) { FX::ShadowUpLeft(b); });
  Register("ShadowDownRight", 4, [](TBitmap& b) { FX::ShadowDownRight(b); });
  Register("AntiAlias", 4, [](TBitmap& b) { FX::AntiAlias(b); });
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
