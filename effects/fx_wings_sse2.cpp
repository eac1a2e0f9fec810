// The wings' SSE2 kernel (see fx_wings_kernels.h).
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/fx_wings_kernels.h"

namespace vorbel::fx::wings {

// Entries of t are written even for sums that fail, so they count only while ok holds. The last nq
// % 4 sums are left undone; below four, the result is 0.
int RowOfPairsSse2(const double* colX, double b, int nq, int wh, int8_t* t, bool& ok, int& lo, int& hi) {
  int q = 0;
  const __m128d vb = _mm_set1_pd(b), vab = _mm_set1_pd(std::fabs(b)), vwh = _mm_set1_pd(wh);
  const __m128d shift = _mm_set1_pd(0x1.8p52), one = _mm_set1_pd(1), tiny = _mm_set1_pd(0x1p-48),
                half = _mm_set1_pd(0.5);
  const __m128d big = _mm_set1_pd(0x1p40), top = _mm_set1_pd(127), bottom = _mm_set1_pd(-127);
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d bad = _mm_setzero_pd(), vlo = _mm_setzero_pd(), vhi = _mm_setzero_pd();
  for (; q + 4 <= nq; q += 4) {
    __m128i n[2], huge[2];
    for (int h = 0; h < 2; ++h) {
      const __m128d a = _mm_loadu_pd(colX + q + 2 * h), c = _mm_add_pd(a, vb);
      // Adding 1.5 * 2^52 leaves no room for a fraction, so subtracting it again gives c rounded
      // to nearest, ties to even in the default mode.
      const __m128d r = _mm_sub_pd(_mm_add_pd(c, shift), shift);
      // The margin below a half grows with the operands: 3.4 rounds to 3 and passes, while 2.5 is
      // exactly a half away and fails.
      const __m128d lim =
          _mm_sub_pd(half, _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(vwh, _mm_andnot_pd(sign, a)), vab), one), tiny));
      const __m128d far = _mm_cmpnlt_pd(_mm_andnot_pd(sign, c), big);
      const __m128d quick = _mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, _mm_sub_pd(c, r)), lim),
                                       _mm_cmple_pd(_mm_andnot_pd(sign, r), top));
      // Good: far ? not NaN : quick.
      const __m128d good = _mm_or_pd(_mm_andnot_pd(_mm_cmpunord_pd(c, c), far), _mm_andnot_pd(far, quick));
      // A true mask read as a double is NaN, which never equals zero, so just the failed lanes
      // match.
      bad = _mm_or_pd(bad, _mm_cmpeq_pd(good, _mm_setzero_pd()));
      const __m128d rc = _mm_andnot_pd(far, _mm_min_pd(_mm_max_pd(r, bottom), top));
      vlo = _mm_min_pd(vlo, rc);
      vhi = _mm_max_pd(vhi, rc);
      n[h] = _mm_cvttpd_epi32(rc);
      huge[h] = _mm_shuffle_epi32(_mm_castpd_si128(far), _MM_SHUFFLE(2, 0, 2, 0));
    }
    const __m128i hm = _mm_unpacklo_epi64(huge[0], huge[1]);
    __m128i n4 = _mm_unpacklo_epi64(n[0], n[1]);
    // Landings were clamped to -127..127, so -128 stays distinct, and it survives both saturating
    // packs.
    n4 = _mm_or_si128(_mm_andnot_si128(hm, n4), _mm_and_si128(hm, _mm_set1_epi32(kNoLanding)));
    const __m128i n16 = _mm_packs_epi32(n4, n4);
    const int bytes = _mm_cvtsi128_si32(_mm_packs_epi16(n16, n16));
    std::memcpy(t + q, &bytes, 4);
  }
  ok = ok && _mm_movemask_pd(bad) == 0;
  // Both vectors start at zero, so lo ends at most 0 and hi at least 0.
  lo = std::min(lo, static_cast<int>(std::min(_mm_cvtsd_f64(vlo), _mm_cvtsd_f64(_mm_unpackhi_pd(vlo, vlo)))));
  hi = std::max(hi, static_cast<int>(std::max(_mm_cvtsd_f64(vhi), _mm_cvtsd_f64(_mm_unpackhi_pd(vhi, vhi)))));
  return q;
}

}  // namespace vorbel::fx::wings
