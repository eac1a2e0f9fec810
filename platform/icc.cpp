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
  // A context of its own and the embedded profile; false when Little CMS refuses it.
  bool Open(const uint8_t* profile, size_t size) {
    context = cmsCreateContext(nullptr, nullptr);
    if (!context) return false;
    cmsSetLogErrorHandlerTHR(context, IgnoreLog);
    in = cmsOpenProfileFromMemTHR(context, profile, static_cast<cmsUInt32Number>(size));
    return in != nullptr;
  }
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
  if (!h.Open(profile, size)) return;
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

bool ConvertProfile16ToSrgb(const uint8_t* profile, size_t size, const uint16_t* samples, bool alpha, bool greyPixels,
                            TBitmap& bmp) {
  if (!profile || size < 132 || !samples || bmp.Width() <= 0 || bmp.Height() <= 0 ||
      bmp.PixelFormat() != (alpha ? pf32bit : pf24bit))
    return false;
  Handles h;
  if (!h.Open(profile, size)) return false;
  const int channels = alpha ? 4 : 3;
  cmsUInt32Number inFormat;
  switch (cmsGetColorSpace(h.in)) {
    case cmsSigRgbData: inFormat = alpha ? TYPE_BGRA_16 : TYPE_BGR_16; break;
    case cmsSigGrayData:
      if (!greyPixels) return false;
      // The blue sample as the grey value, the other samples skipped.
      inFormat = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(2) | EXTRA_SH(channels - 1);
      break;
    default: return false;
  }
  h.out = cmsCreate_sRGBProfileTHR(h.context);
  if (!h.out) return false;
  // Alpha is left to the loop below: the transform writes B, G, R.
  const cmsUInt32Number outFormat = alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
  h.transform = cmsCreateTransformTHR(h.context, h.in, inFormat, h.out, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!h.transform) return false;
  const int w = bmp.Width();
  const cmsUInt32Number inStride = static_cast<cmsUInt32Number>(w) * channels * 2,
                        outStride = static_cast<cmsUInt32Number>(bmp.RowStep());
  InBands(w, bmp.Height(), [&](int b, int e) {
    const uint16_t* in = samples + static_cast<size_t>(b) * w * channels;
    cmsDoTransformLineStride(h.transform, in, bmp.ScanLine(b), static_cast<cmsUInt32Number>(w),
                             static_cast<cmsUInt32Number>(e - b), inStride, outStride, 0, 0);
    if (alpha)
      for (int y = b; y < e; ++y) {
        const uint16_t* a = samples + static_cast<size_t>(y) * w * 4 + 3;
        uint8_t* d = bmp.ScanLine(y) + 3;
        for (int x = 0; x < w; ++x) d[4 * x] = Reduce16(a[4 * x]);
      }
  });
  return true;
}

bool ConvertCmykToSrgb(const uint8_t* profile, size_t size, const void* cmyk, bool inverted, TBitmap& bmp,
                       bool sixteen) {
  if (!profile || size < 132 || !cmyk || bmp.Width() <= 0 || bmp.Height() <= 0 || bmp.PixelFormat() != pf24bit)
    return false;
  Handles h;
  if (!h.Open(profile, size) || cmsGetColorSpace(h.in) != cmsSigCmykData) return false;
  h.out = cmsCreate_sRGBProfileTHR(h.context);
  if (!h.out) return false;
  // Inverted values (255 = no ink) are the reversed flavour of Little CMS's CMYK.
  const cmsUInt32Number inFormat =
      sixteen ? (inverted ? TYPE_CMYK_16_REV : TYPE_CMYK_16) : (inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
  h.transform =
      cmsCreateTransformTHR(h.context, h.in, inFormat, h.out, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  if (!h.transform) return false;
  const int w = bmp.Width();
  const size_t inRow = static_cast<size_t>(w) * 4 * (sixteen ? 2 : 1);
  const cmsUInt32Number outStride = static_cast<cmsUInt32Number>(bmp.RowStep());
  InBands(w, bmp.Height(), [&](int b, int e) {
    cmsDoTransformLineStride(h.transform, static_cast<const uint8_t*>(cmyk) + b * inRow, bmp.ScanLine(b),
                             static_cast<cmsUInt32Number>(w), static_cast<cmsUInt32Number>(e - b),
                             static_cast<cmsUInt32Number>(inRow), outStride, 0, 0);
  });
  return true;
}

}  // namespace vorbel
