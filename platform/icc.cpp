#include "platform/icc.h"

#include <lcms2.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/bitmap.h"

namespace vorbel {

namespace {

// Little CMS reports refused profiles through a log handler; a refused profile is simply not
// used, so the messages are dropped.
void IgnoreLog(cmsContext, cmsUInt32Number, const char*) {}

struct Handles {
  cmsContext context = nullptr;
  cmsHPROFILE in = nullptr, out = nullptr;
  cmsHTRANSFORM transform = nullptr;
  ~Handles() {
    if (transform) cmsDeleteTransform(transform);
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
    if (context) cmsDeleteContext(context);
  }
};

// Runs band(b, e) over the rows [0, rows): large photographs in bands on several threads (the
// transform is a lookup per pixel and each row is independent).
template <class F>
void InBands(int w, int rows, F&& band) {
  const int64_t pixels = static_cast<int64_t>(w) * rows;
  int threads = static_cast<int>(std::min<int64_t>(
      {std::max(1u, std::thread::hardware_concurrency()), 16, pixels / (int64_t(1) << 18) + 1, rows}));
  if (threads <= 1) {
    band(0, rows);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t)
    pool.emplace_back([&, t] {
      const int b = static_cast<int>(int64_t(rows) * t / threads),
                e = static_cast<int>(int64_t(rows) * (t + 1) / threads);
      if (b < e) band(b, e);
    });
  if (rows / threads > 0) band(0, rows / threads);
  for (auto& t : pool) t.join();
}

}  // namespace

void ConvertProfileToSrgb(const uint8_t* profile, size_t size, TBitmap& bmp, bool greyPixels) {
  if (!profile || size < 132 || bmp.Width() <= 0 || bmp.Height() <= 0 || bmp.PixelFormat() == pf8bit) return;
  Handles h;
  h.context = cmsCreateContext(nullptr, nullptr);
  if (!h.context) return;
  cmsSetLogErrorHandlerTHR(h.context, IgnoreLog);
  h.in = cmsOpenProfileFromMemTHR(h.context, profile, static_cast<cmsUInt32Number>(size));
  if (!h.in) return;
  const bool wide = bmp.PixelFormat() == pf32bit;
  cmsUInt32Number inFormat;
  switch (cmsGetColorSpace(h.in)) {
    case cmsSigRgbData: inFormat = wide ? TYPE_BGRA_8 : TYPE_BGR_8; break;
    case cmsSigGrayData:
      if (!greyPixels) return;
      // The blue byte as the grey value, the other bytes of the pixel skipped.
      inFormat = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(wide ? 3 : 2);
      break;
    default: return;
  }
  h.out = cmsCreate_sRGBProfileTHR(h.context);
  if (!h.out) return;
  // No cache: the bands below share the transform from several threads.
  h.transform = cmsCreateTransformTHR(h.context, h.in, inFormat, h.out, wide ? TYPE_BGRA_8 : TYPE_BGR_8,
                                      INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!h.transform) return;

  const cmsUInt32Number stride = static_cast<cmsUInt32Number>(bmp.RowStep());
  InBands(bmp.Width(), bmp.Height(), [&](int b, int e) {
    cmsDoTransformLineStride(h.transform, bmp.ScanLine(b), bmp.ScanLine(b), static_cast<cmsUInt32Number>(bmp.Width()),
                             static_cast<cmsUInt32Number>(e - b), stride, stride, 0, 0);
  });
}

bool ConvertCmykToSrgb(const uint8_t* profile, size_t size, const uint8_t* cmyk, bool inverted, TBitmap& bmp) {
  if (!profile || size < 132 || !cmyk || bmp.Width() <= 0 || bmp.Height() <= 0 || bmp.PixelFormat() != pf24bit)
    return false;
  Handles h;
  h.context = cmsCreateContext(nullptr, nullptr);
  if (!h.context) return false;
  cmsSetLogErrorHandlerTHR(h.context, IgnoreLog);
  h.in = cmsOpenProfileFromMemTHR(h.context, profile, static_cast<cmsUInt32Number>(size));
  if (!h.in || cmsGetColorSpace(h.in) != cmsSigCmykData) return false;
  h.out = cmsCreate_sRGBProfileTHR(h.context);
  if (!h.out) return false;
  // Inverted values (255 = no ink) are the reversed flavour of Little CMS's CMYK.
  h.transform = cmsCreateTransformTHR(h.context, h.in, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, h.out, TYPE_BGR_8,
                                      INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!h.transform) return false;
  const int w = bmp.Width();
  const cmsUInt32Number inStride = static_cast<cmsUInt32Number>(w) * 4,
                        outStride = static_cast<cmsUInt32Number>(bmp.RowStep());
  InBands(w, bmp.Height(), [&](int b, int e) {
    cmsDoTransformLineStride(h.transform, cmyk + static_cast<size_t>(b) * inStride, bmp.ScanLine(b),
                             static_cast<cmsUInt32Number>(w), static_cast<cmsUInt32Number>(e - b), inStride, outStride,
                             0, 0);
  });
  return true;
}

}  // namespace vorbel
