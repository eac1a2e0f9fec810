// StretchFiltered with the Mitchell filter on the 5120 x 2880 photograph, shrinking to
// 1280 x 720 and enlarging to 7680 x 4320. With libvips available (VORBEL_HAVE_VIPS) each
// reports vips_ratio: its time over libvips' Mitchell resize of the same picture on one
// thread, measured in the same run (the best of three runs, operation cache off). Without it
// the ratio is against a memcpy of the source bytes (floor_ratio).
#include <cstring>
#include <vector>

#include "bench_photo.h"
#include "effects/resample.h"

#ifdef VORBEL_HAVE_VIPS
#include <vips/vips.h>
#endif

using namespace vorbel;
using namespace vorbel::bench;

namespace {

#ifdef VORBEL_HAVE_VIPS
// The photograph as libvips sees it: packed 8-bit RGB rows.
struct TVipsSource {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  TVipsSource() {
    static bool started = false;
    if (!started) {
      started = true;
      if (VIPS_INIT("bench_resample")) vips_error_exit(nullptr);
      vips_concurrency_set(1);
      vips_cache_set_max(0);
    }
    const TBitmap& p = Photo();
    w = p.Width();
    h = p.Height();
    rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = p.ScanLine(y);
      uint8_t* d = rgb.data() + static_cast<size_t>(y) * w * 3;
      for (int x = 0; x < w; ++x) {
        d[x * 3] = s[x * 3 + 2];
        d[x * 3 + 1] = s[x * 3 + 1];
        d[x * 3 + 2] = s[x * 3];
      }
    }
  }
};

// One resize to scale, written out to memory so that every pixel is computed.
void VipsResize(const TVipsSource& src, double scale) {
  VipsImage* in = vips_image_new_from_memory(src.rgb.data(), src.rgb.size(), src.w, src.h, 3, VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  if (vips_resize(in, &out, scale, "kernel", VIPS_KERNEL_MITCHELL, "gap", 0.0, nullptr)) vips_error_exit(nullptr);
  size_t size = 0;
  void* mem = vips_image_write_to_memory(out, &size);
  benchmark::DoNotOptimize(mem);
  g_free(mem);
  g_object_unref(out);
  g_object_unref(in);
}

void BM_VipsMitchell(benchmark::State& state, double scale) {
  TVipsSource src;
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
  TVipsSource src;
  const double scale = static_cast<double>(dw) / src.w;
  return BestOf(3, [&] { VipsResize(src, scale); });
#else
  (void)dw;
  (void)dh;
  return MemcpyFloorSeconds();
#endif
}

void BM_StretchFilteredMitchell(benchmark::State& state) {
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
}
BENCHMARK(BM_StretchFilteredMitchell)
    ->Args({1280, 720})
    ->Args({7680, 4320})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
