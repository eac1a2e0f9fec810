// StretchFiltered with the Mitchell filter on the 5120 x 2880 photograph, shrinking to
// 1280 x 720 and enlarging to 7680 x 4320. With libvips available (VORBEL_HAVE_VIPS) each
// reports vips_ratio: its time over libvips' Mitchell resize of the same picture on one
// thread, measured in the same run (the best of three runs, operation cache off). Without it
// the ratio is against a memcpy of the source bytes (floor_ratio).
#include <cstring>
#include <vector>

#include "bench_photo.h"
#include "effects/resample.h"
#include "platform/parallel.h"

#include "bench_vips.h"

using namespace vorbel;
using namespace vorbel::bench;

namespace {

#ifdef VORBEL_HAVE_VIPS
void BM_VipsMitchell(benchmark::State& state, double scale) {
  TVipsSource src;
  vips_concurrency_set(1);
  for (auto _ : state) VipsResize(src, scale);
  state.counters["vips_ratio"] = 1;
  state.SetLabel(PhotoLabel());
}
BENCHMARK_CAPTURE(BM_VipsMitchell, shrink_to_1280x720, 0.25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VipsMitchell, enlarge_to_7680x4320, 1.5)->Unit(benchmark::kMillisecond);
#endif

// The reference time of a resize to dw x dh.
double ReferenceSeconds(int dw, int dh) {
#ifdef VORBEL_HAVE_VIPS
  (void)dh;
  return VipsMitchellSeconds(1, dw);
#else
  (void)dw;
  (void)dh;
  return MemcpyFloorSeconds();
#endif
}

void BM_StretchFilteredMitchell(benchmark::State& state) {
  // One thread against libvips' one thread (bench_parallel compares all cores).
  SetThreadCount(1);
  const int dw = static_cast<int>(state.range(0)), dh = static_cast<int>(state.range(1));
  const double reference = ReferenceSeconds(dw, dh);
  TBitmap src;
  src.Assign(Photo());
  TBitmap dst(dw, dh, pf24bit);
  const TFilterEntry& mitchell = *FindFilter("Mitchell");
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    StretchFiltered(src, dst, mitchell.Filter, mitchell.Support);
    benchmark::ClobberMemory();
    const double t = Seconds(t0, Clock::now());
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
#ifdef VORBEL_HAVE_VIPS
  state.counters["vips_ratio"] = best / reference;
  state.counters["limit"] = 1.5;
#else
  state.counters["floor_ratio"] = best / reference;
#endif
  state.SetLabel(PhotoLabel());
  SetThreadCount(0);
}
BENCHMARK(BM_StretchFilteredMitchell)
    ->Args({1280, 720})
    ->Args({7680, 4320})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
