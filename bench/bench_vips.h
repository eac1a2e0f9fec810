// libvips as the resampling benchmarks' reference: the photograph handed over as packed 8-bit RGB
// rows, resized with its Mitchell kernel and written out to memory so that every pixel is computed.
#pragma once
#ifdef VORBEL_HAVE_VIPS
#include <vips/vips.h>

#include <vector>

#include "bench_photo.h"

namespace vorbel::bench {

// The photograph as libvips sees it; libvips is started once, its operation cache off.
struct TVipsSource {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  TVipsSource() {
    static bool started = false;
    if (!started) {
      started = true;
      if (VIPS_INIT("vorbel-bench")) vips_error_exit(nullptr);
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

// One resize to scale with that kernel, into `kept` when given (packed R, G, B rows).
inline void VipsResize(const TVipsSource& src, double scale, VipsKernel kernel = VIPS_KERNEL_MITCHELL,
                       std::vector<uint8_t>* kept = nullptr) {
  VipsImage* in = vips_image_new_from_memory(src.rgb.data(), src.rgb.size(), src.w, src.h, 3, VIPS_FORMAT_UCHAR);
  VipsImage* out = nullptr;
  if (vips_resize(in, &out, scale, "kernel", kernel, "gap", 0.0, nullptr)) vips_error_exit(nullptr);
  size_t size = 0;
  void* mem = vips_image_write_to_memory(out, &size);
  benchmark::DoNotOptimize(mem);
  if (kept) kept->assign(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + size);
  g_free(mem);
  g_object_unref(out);
  g_object_unref(in);
}

// The best of three resizes of the photograph to width dw, on `threads` threads (0: libvips'
// default concurrency).
inline double VipsMitchellSeconds(int threads, int dw) {
  TVipsSource src;
  if (threads > 0) vips_concurrency_set(threads);
  const double scale = static_cast<double>(dw) / src.w;
  return BestOf(3, [&] { VipsResize(src, scale); });
}

}  // namespace vorbel::bench
#endif
