// Generators and texturizers on the 5120 x 2880 photograph, each reported as floor_ratio: its
// time over a memcpy of the picture's bytes measured in the same run. The wrapper benchmarks
// compare running an effect through the surface's wrapper with ClipAll plus the effect alone
// (wrapper_ratio): the wrapper adds no whole-picture copy of its own.
#include <functional>
#include <memory>

#include "bench_photo.h"
#include "effects/zelPaintFX.h"
#include "platform/host.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
using namespace vorbel::bench;
using FX = TzelPaintFX;

namespace {

void BM_MemcpyFloor(benchmark::State& state) {
  const TBitmap& p = Photo();
  TBitmap dst(p.Width(), p.Height(), pf24bit);
  const size_t n = static_cast<size_t>(p.RowStep()) * p.Height();
  for (auto _ : state) {
    std::memcpy(dst.ScanLine(0), p.ScanLine(0), n);
    benchmark::ClobberMemory();
  }
  state.counters["floor_ratio"] = 1;
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);

// op on a fresh copy of the photograph each iteration; only op is timed.
void Measure(benchmark::State& state, const std::function<void(TBitmap&)>& op) {
  const double floor = MemcpyFloorSeconds();
  const double per = TimeOnPhotoCopies(state, op);
  state.counters["floor_ratio"] = per / floor;
  state.counters["ns_per_pixel"] = per * 1e9 / (static_cast<double>(Photo().Width()) * Photo().Height());
  state.SetLabel(PhotoLabel());
}

// The effects window's defaults: EBar 0, extrabar 1.
void BM_FractalMandelbrot(benchmark::State& state) {
  Measure(state, [](TBitmap& b) { FX::Fractal(b, 16, 0 * 0.028L - 2.25L, 1 * 0.009L - 1.5L, 0.75L, 1.5L, true); });
}
void BM_FractalJulia(benchmark::State& state) {
  Measure(state, [](TBitmap& b) { FX::Fractal(b, 16, 0 * 0.028L - 2.25L, 1 * 0.009L - 1.5L, 0.75L, 1.5L, false); });
}

void BM_Plasma(benchmark::State& state) {
  TBitmap a, m;
  a.Assign(Photo());
  m.Assign(Photo());
  Measure(state, [&](TBitmap& b) { FX::Plasma(a, m, b, 5, 10); });
}

void BM_TexturizeTile(benchmark::State& state) {
  Measure(state, [](TBitmap& b) { FX::TexturizeTile(b, 3); });
}
void BM_TexturizeOverlap(benchmark::State& state) {
  Measure(state, [](TBitmap& b) { FX::TexturizeOverlap(b, 3); });
}
BENCHMARK(BM_FractalMandelbrot)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FractalJulia)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plasma)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturizeTile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturizeOverlap)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Wrappers: one ClipAll and the effect ----

struct TPhotoSurface {
  THeadlessHost host;
  TzelDrawImage art;
  TPhotoSurface() {
    SetHost(&host);
    art.Picture().Assign(Photo());
  }
  ~TPhotoSurface() { SetHost(nullptr); }
};

// The effect as the wrapper runs it, without the wrapper: ClipAll, then op on FClip.
double DirectSeconds(TPhotoSurface& s, const std::function<void(TzelDrawImage&)>& op) {
  return BestOf(3, [&] {
    s.art.ClipAll();
    op(s.art);
  });
}

void MeasureWrapper(benchmark::State& state, int index, int ebar, const std::function<void(TzelDrawImage&)>& direct) {
  TPhotoSurface s;
  const double floor = DirectSeconds(s, direct);
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    RunEffectAt(s.art, index, ebar, 1, s.art.Width() / 2, s.art.Height() / 2);
    benchmark::ClobberMemory();
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  state.counters["wrapper_ratio"] = best / floor;
  state.SetLabel(PhotoLabel());
}

// An in-place effect (the result is FClip) and one with a result bitmap.
void BM_WrapperTexturizeTile(benchmark::State& state) {
  MeasureWrapper(state, 49, 3, [](TzelDrawImage& a) { FX::TexturizeTile(a.FClip, 3); });
}
void BM_WrapperSolarize(benchmark::State& state) {
  MeasureWrapper(state, 53, 1, [](TzelDrawImage& a) {
    TBitmap r(a.FClip.Width(), a.FClip.Height(), pf24bit);
    FX::Solarize(a.FClip, r, 1);
  });
}
BENCHMARK(BM_WrapperTexturizeTile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapperSolarize)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
