// The plain per-pixel rules of the pixel-moving effects, written as the rule reads, with no
// shortcut: every value in long double where the rule says so, one pixel at a time, in the
// rule's visiting order. The fast operations of TzelPaintFX must give the same bytes; the tests,
// the distortion fuzzer and the benchmarks run them side by side, and VORBEL_NO_SIMD=1 sends the
// operations that have no plain path of their own here.
//
// Every function works on 24-bit bitmaps (others are converted first) and writes only inside
// them, whatever the numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/numeric.h"

namespace vorbel::reference {

// Columns pushed down along a sine, from a copy, source rows bottom-up, each pixel written
// below its row; Kind 0 normal, 1 extra, 2 with the Inference frequency, others by the amount
// alone. Pictures of at most 3 * A rows, and A below 1, are left alone.
void Wave(TBitmap& Bmp, int A, int Kind, int Inference);

// One wing rule: the row term of row remainder p and the column term of column remainder q,
// the signs that add them to x and y, and whether pixels are visited from the last one back.
struct TWingsRule {
  const char* Name;
  void (*Fast)(TBitmap&, TBitmap&, extended, int);  // the TzelPaintFX operation it describes
  long double (*Row)(long double T, long double p);
  long double (*Col)(long double T, long double q);
  int xc, xr, yr, yc;
  bool Backward;
};
// Deep, Down, Up, Fold, Touche, Flyer, Flipover, Wavy.
const std::vector<TWingsRule>& WingsRules();
// Dst becomes a copy of Src; then each pixel of Src moves to the rounded magnitudes of its
// position plus the terms, dropped where that lies outside the picture. Src may be Dst.
// Period 0 leaves the copy; a negative period acts as its magnitude.
void Wings(const TWingsRule& Rule, TBitmap& Src, TBitmap& Dst, long double T, int Period);

// Columns shifted down in a saw tooth, in place: source rows bottom-up, pixel x moved down by
// x mod (b + 1), b the amount held in 0 .. H / 2.
void RippleTooth(TBitmap& Bmp, int Amount);
// RippleRandom from the generator as it stands: source rows bottom-up, each pixel moved down by
// the previous draw of Random(b), one draw per pixel after it is moved.
void RippleRandom(TBitmap& Bmp, int Amount);
// From a copy, in row order, each pixel raised by Round(brightness / 255 * Amount) rows.
void HeightMap(TBitmap& Bmp, int Amount);

// Dst's pixels sampled bilinearly from Src turned by Angle degrees about (CX, CY); positions
// whose rounded source pixel lies outside Src leave Dst. Src and Dst are different bitmaps.
void RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, long double Angle);

// Pixel (x, y) of the w x h picture at src goes to pixel (h - 1 - y, x) of the h x w picture
// at dst (rows srcStep and dstStep bytes apart).
void TurnPixels(const uint8_t* src, size_t srcStep, int w, int h, uint8_t* dst, size_t dstStep);
// Dst sized h x w and filled by TurnPixels from a copy of Src (Src may be Dst).
void TurnRight(TBitmap& Src, TBitmap& Dst);

}  // namespace vorbel::reference
