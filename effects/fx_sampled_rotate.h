// RotateBilinear's shared pieces: the rotation, the long double rule for one pixel
// (fx_sampled.cpp) and the quick span kernels (SSE2, fx_sampled_sse2.cpp; AVX2,
// fx_sampled_avx2.cpp).
#pragma once
#include <cstdint>

#include "platform/bitmap.h"

namespace vorbel::fx::rotate {

struct TRotation {
  const TBitmap* Src;
  int SW, SH;
  double S, C;
  int64_t CX, CY, OX, OY;
};

// The rule for one destination pixel in long double; false (d untouched) when the source
// position lies outside Src.
bool RotatePixelExact(const TRotation& r, int x, int y, uint8_t* d);

// Constants of the quick rotation path. It computes the source position in double and the
// blend in float, and takes a pixel's bytes only where both provably round as the long double
// rule does:
// - the position is within E of the rule's: a handful of operations on magnitudes up to K,
//   each off by at most K * 2^-53 (the long double ones by K * 2^-64), and (SSE2 kernel) one
//   addition per pixel of a span; the AVX2 kernel computes every position as the first pixel's
//   (product and sum from whole-number u), so its positions stay within the first term alone;
// - each channel is bilinear in (fx, fy) with slopes of at most 510, so the position moves it
//   by at most 1020 E; the float blend adds less than 2^-13 (fx and fy rounded to float, five
//   operations on values below 512), allowed for four times over.
// A pixel whose float blend is too close to a half is blended again in double (Evd: the same
// 1020 E, and five double operations on values below 1024, each off by less than 2^-43);
// any other pixel is computed by the rule itself.

// Longest span of a row the quick path computes in one go.
constexpr int kSpan = 256;

struct TQuickRotation {
  bool usable;
  double E;
  float Ev;
  double Evd;
  bool padded;  // four bytes can be read at every pixel (rows longer than their pixels; SSE2 kernel)
};

// The rule for one pixel with the position and the blend in double, where both provably round
// as the long double rule does; else RotatePixelExact. For the pixels a kernel cannot prove.
bool RotatePixelChecked(const TRotation& r, const TQuickRotation& q, int x, int y, uint8_t* d);

// The constants for destination size DW x DH.
TQuickRotation QuickRotation(const TRotation& r, int DW, int DH);

// Destination pixels x0 .. x1 - 1 of row y (at most kSpan of them), written from d on, by the
// quick path; each pixel it cannot prove by RotatePixelExact.
void RotateSpanSse2(const TRotation& r, const TQuickRotation& q, uint8_t* d, int y, int x0, int x1);
// The same eight pixels a step, for a processor with AVX2, on a Src that FitsAvx2: its byte
// offsets are 32-bit, and it holds the eight bytes every lane reads.
void RotateSpanAvx2(const TRotation& r, const TQuickRotation& q, uint8_t* d, int y, int x0, int x1);
inline bool FitsAvx2(const TBitmap& src) {
  const int64_t bytes = static_cast<int64_t>(src.RowStep()) * src.Height();
  return bytes >= 8 && bytes < (int64_t{1} << 31);
}

}  // namespace vorbel::fx::rotate
