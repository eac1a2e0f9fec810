// Image > Scale's resampler (ScaleArea) on the 5120 x 2880 photograph, shrunk to 1280 x 720
// with Lanczos-3: its time over libvips' Lanczos-3 resize of the same picture at the same
// thread count (vips_ratio; one thread and all cores, measured in the same run), and the PSNR
// of every filter against the double precision rule (psnr_db), libvips' and the effects'
// resampler's (StretchFiltered) beside it. Without
// libvips the time is against a memcpy of the source bytes (floor_ratio).
#include <cmath>
#include <thread>
#include <vector>

#include "bench_photo.h"
#include "effects/reference/scale_reference.h"
#include "effects/scale_area.h"
#include "platform/parallel.h"

#include "bench_vips.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

constexpr int kW = 1280, kH = 720;

// The exact values of the photograph shrunk with that filter, computed once per filter.
const std::vector<double>& Exact(const TFilterEntry& f) {
  static std::vector<std::pair<const TFilterEntry*, std::vector<double>>> done;
  for (auto& [e, v] : done)
    if (e == &f) return v;
  done.emplace_back(&f, reference::ScaleAreaExact(Photo(), kW, kH, f.Filter));
  return done.back().second;
}

#ifdef VORBEL_HAVE_VIPS
double VipsLanczosSeconds(int threads) {
  TVipsSource src;
  vips_concurrency_set(threads);
  return BestOf(3, [&] { VipsResize(src, static_cast<double>(kW) / src.w, VIPS_KERNEL_LANCZOS3); });
}
#endif

void BM_ScaleAreaLanczos3(benchmark::State& state) {
  const int threads =
      state.range(0) ? static_cast<int>(state.range(0)) : static_cast<int>(std::thread::hardware_concurrency());
  SetThreadCount(threads);
#ifdef VORBEL_HAVE_VIPS
  const double reference = VipsLanczosSeconds(threads);
#else
  const double reference = MemcpyFloorSeconds();
#endif
  const TFilterEntry& f = *FindFilter("Lanczos3");
  TBitmap dst(kW, kH, pf24bit);
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ScaleArea(Photo(), dst, f.Filter, f.Support);
    benchmark::ClobberMemory();
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  state.counters[
#ifdef VORBEL_HAVE_VIPS
      "vips_ratio"
#else
      "floor_ratio"
#endif
  ] = best / reference;
  state.counters["threads"] = threads;
  state.SetLabel(PhotoLabel());
  SetThreadCount(0);
}
BENCHMARK(BM_ScaleAreaLanczos3)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScaleAreaPsnr(benchmark::State& state) {
  const TFilterEntry& f = FilterTable[static_cast<size_t>(state.range(0))];
  TBitmap dst(kW, kH, pf24bit);
  for (auto _ : state) ScaleArea(Photo(), dst, f.Filter, f.Support);
  state.counters["psnr_db"] = reference::PsnrAgainst(dst, Exact(f));
  state.SetLabel(std::string(f.Name) + ", " + PhotoLabel());
}
BENCHMARK(BM_ScaleAreaPsnr)
    ->DenseRange(0, static_cast<int>(FilterTable.size()) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The specified resampler, which the effects use (corner-to-corner mapping), beside it.
void BM_StretchFilteredLanczos3Psnr(benchmark::State& state) {
  const TFilterEntry& f = *FindFilter("Lanczos3");
  TBitmap src, dst(kW, kH, pf24bit);
  src.Assign(Photo());
  for (auto _ : state) StretchFiltered(src, dst, f.Filter, f.Support);
  state.counters["psnr_db"] = reference::PsnrAgainst(dst, Exact(f));
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_StretchFilteredLanczos3Psnr)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef VORBEL_HAVE_VIPS
void BM_VipsLanczos3Psnr(benchmark::State& state) {
  TVipsSource src;
  vips_concurrency_set(0);
  std::vector<uint8_t> rgb;
  for (auto _ : state) VipsResize(src, static_cast<double>(kW) / src.w, VIPS_KERNEL_LANCZOS3, &rgb);
  TBitmap got(kW, kH, pf24bit);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c) got.ScanLine(y)[x * 3 + c] = rgb[(static_cast<size_t>(y) * kW + x) * 3 + 2 - c];
  state.counters["psnr_db"] = reference::PsnrAgainst(got, Exact(*FindFilter("Lanczos3")));
  state.SetLabel(PhotoLabel());
}
BENCHMARK(BM_VipsLanczos3Psnr)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
