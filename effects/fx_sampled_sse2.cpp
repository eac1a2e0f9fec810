// RotateBilinear's quick spans with SSE2 (see fx_sampled_rotate.h).
#include <emmintrin.h>

#include <cstring>

#include "effects/fx_sampled_rotate.h"

namespace vorbel::fx::rotate {
namespace {

// A pixel's blue, green and red bytes (and the byte after them, which is never used) as four
// float lanes. The caller makes sure four bytes can be read.
inline __m128 LoadPixel4(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
  return _mm_cvtepi32_ps(b);
}

}  // namespace

void RotateSpanSse2(const TRotation& r, const TQuickRotation& q, uint8_t* d, int y, int x0, int x1) {
  const uint8_t* const src = r.Src->ScanLine(0);
  const ptrdiff_t step = r.Src->RowStep();
  const int SW = r.SW, SH = r.SH;
  const __m128d half = _mm_set1_pd(0.5 - q.E);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128 limit = _mm_set1_ps(0.5f - q.Ev);
  const __m128 signBitF = _mm_set1_ps(-0.0f);
  // sx = u C / 2 + ((-v S - 1) / 2 + CX - OX), sy = u S / 2 + ((v C - 1) / 2 + CY - OY).
  const __m128d slope = _mm_set_pd(r.S / 2, r.C / 2);
  const double v = static_cast<double>(2 * (y - r.CY) + 1);
  const __m128d base = _mm_set_pd((v * r.C - 1) / 2 + static_cast<double>(r.CY - r.OY),
                                  (-v * r.S - 1) / 2 + static_cast<double>(r.CX - r.OX));
  // The position advances by (C, S) per pixel; the sums drift from the products by at most one
  // rounding of a value below K per pixel of the span, which QuickRotation allows for.
  const __m128d advance = _mm_set_pd(r.S, r.C);
  __m128d pos = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(static_cast<double>(2 * (x0 - r.CX) + 1)), slope), base);
  for (int x = x0; x < x1; ++x, d += 3, pos = _mm_add_pd(pos, advance)) {
    // Far or undefined positions convert to INT_MIN and fail the fraction test.
    const __m128i ixy = _mm_cvtpd_epi32(pos);
    const __m128d frac = _mm_sub_pd(pos, _mm_cvtepi32_pd(ixy));
    if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(signBit, frac), half)) != 3) {
      RotatePixelExact(r, x, y, d);
      continue;
    }
    const int ix = _mm_cvtsi128_si32(ixy), iy = _mm_cvtsi128_si32(_mm_shuffle_epi32(ixy, 1));
    if (static_cast<unsigned>(ix) >= static_cast<unsigned>(SW) ||
        static_cast<unsigned>(iy) >= static_cast<unsigned>(SH))
      continue;
    const int ix1 = ix + 1 < SW ? ix + 1 : SW - 1, iy1 = iy + 1 < SH ? iy + 1 : SH - 1;
    if (!q.padded && ix1 == SW - 1 && iy1 == SH - 1) {
      RotatePixelExact(r, x, y, d);
      continue;
    }
    const uint8_t* row0 = src + iy * step;
    const uint8_t* row1 = src + iy1 * step;
    const __m128 c00 = LoadPixel4(row0 + 3 * ix), c10 = LoadPixel4(row0 + 3 * ix1);
    const __m128 c01 = LoadPixel4(row1 + 3 * ix), c11 = LoadPixel4(row1 + 3 * ix1);
    const __m128 f = _mm_cvtpd_ps(frac);
    const __m128 fx = _mm_shuffle_ps(f, f, 0x00), fy = _mm_shuffle_ps(f, f, 0x55);
    const __m128 top = _mm_add_ps(_mm_mul_ps(fx, _mm_sub_ps(c10, c00)), c00);
    const __m128 bottom = _mm_add_ps(_mm_mul_ps(fx, _mm_sub_ps(c11, c01)), c01);
    const __m128 val = _mm_add_ps(top, _mm_mul_ps(fy, _mm_sub_ps(bottom, top)));
    const __m128i n = _mm_cvtps_epi32(val);
    const __m128 off = _mm_andnot_ps(signBitF, _mm_sub_ps(val, _mm_cvtepi32_ps(n)));
    if ((_mm_movemask_ps(_mm_cmplt_ps(off, limit)) & 7) != 7) {
      RotatePixelChecked(r, q, x, y, d);
      continue;
    }
    // Saturating packs hold the channels in 0..255, as ClampByte does.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(n, n), _mm_setzero_si128());
    const int bytes = _mm_cvtsi128_si32(packed);
    std::memcpy(d, &bytes, 3);
  }
}

}  // namespace vorbel::fx::rotate
