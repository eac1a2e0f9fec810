// TzelPaintFX: whole-bitmap effects on 24-bit bitmaps (rows of blue, green, red bytes).
//
// The class holds no state: every operation works only on the bitmaps it is given, so the
// operations are static and may be called through an instance or through the class.
// Implementations are split by topic: fx_colour.cpp (per-pixel colour operations),
// fx_neighbour.cpp (blurs, mosaics, emboss, seamless tiling, shadows, tracing),
// fx_sampled.cpp, fx_displace.cpp and fx_generators.cpp.
//
// Number rules (platform/numeric.h): Round is ties to even, Trunc and integer division
// truncate toward zero, real arithmetic is long double unless an operation says otherwise.
// Rows are visited from 0 to Height-1 and pixels from 0 to Width-1 unless stated; for in-place
// operations that order decides what a pixel sees of already changed neighbours.
#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/colors.h"
#include "platform/numeric.h"

namespace vorbel {

class TzelPaintFX {
 public:
  TzelPaintFX() = default;

  // 255 above 255, 0 below 0, otherwise the value.
  static constexpr uint8_t ClampByte(int Value) {
    return Value > 255 ? 255 : Value < 0 ? 0 : static_cast<uint8_t>(Value);
  }
  // Hi above Hi, otherwise Lo below Lo (the test against Hi comes first).
  static constexpr int ClampInt(int Value, int Lo, int Hi) { return Value > Hi ? Hi : Value < Lo ? Lo : Value; }

  // ---- Colour operations (fx_colour.cpp) ----
  // In place on a 24-bit bitmap unless noted. A bitmap of width or height 0 is left alone.

  // Channels move away from (or, for negative Amount, toward) the pivot 127.
  static void Contrast(TBitmap& Bmp, int Amount);
  // Channels move away from the pixel's mean; 255 keeps, 0 greys, larger oversaturates.
  static void Saturation(TBitmap& Bmp, int Amount);
  // Channels move toward white (negative Amount: darker).
  static void Lightness(TBitmap& Bmp, int Amount);
  // g = Round(0.3 R + 0.59 G + 0.11 B) in long double.
  static void GrayScale(TBitmap& Bmp);
  // Three draws per pixel (blue, green, red) of Random(Amount) - Amount div 2.
  static void AddColorNoise(TBitmap& Bmp, int Amount);
  // One draw per pixel, added to all three channels.
  static void AddMonoNoise(TBitmap& Bmp, int Amount);
  // Channel 255 when Min < v < Max, else 0; the plain filters zero the other channels,
  // the X filters keep them.
  static void FilterRed(TBitmap& Bmp, int Min, int Max);
  static void FilterGreen(TBitmap& Bmp, int Min, int Max);
  static void FilterBlue(TBitmap& Bmp, int Min, int Max);
  static void FilterXRed(TBitmap& Bmp, int Min, int Max);
  static void FilterXGreen(TBitmap& Bmp, int Min, int Max);
  static void FilterXBlue(TBitmap& Bmp, int Min, int Max);
  // Src to Dst (both set to 24-bit; the caller sizes Dst like Src): pixels whose channel mean
  // exceeds Threshold are inverted, the others copied.
  static void Solarize(TBitmap& Src, TBitmap& Dst, int Threshold);
  // Src to Dst: each channel min(255, Step * Round(v / Step)). Step >= 1.
  static void Posterize(TBitmap& Src, TBitmap& Dst, int Step);
  // Dst gets Src1's size; each channel Round((1 - Amount) * s1 + Amount * s2).
  static void Blend(TBitmap& Src1, TBitmap& Src2, TBitmap& Dst, extended Amount);
  // Keeps the pixels of exactly Color and blackens the rest; transparent on black.
  static void ExtractColor(TBitmap& Bmp, TColor Color);
  // Blackens the pixels of exactly Color; transparent on black.
  static void ExcludeColor(TBitmap& Bmp, TColor Color);

  // ---- Neighbourhood operations (fx_neighbour.cpp) ----
  // In place; where an operation reads pixels it has already changed, that is intended.

  // Each channel becomes the mean of four pixels Amount rows and columns away.
  static void SplitBlur(TBitmap& Bmp, int Amount);
  // SplitBlur(Bmp, 3), Amount + 1 times.
  static void GaussianBlur(TBitmap& Bmp, int Amount);
  // Every pixel but the one-pixel frame becomes the mean of its four direct neighbours.
  static void AntiAlias(TBitmap& Bmp);
  // The same over the corners' box (inclusive), limited to the interior.
  static void AntiAliasRect(TBitmap& Bmp, int X1, int Y1, int X2, int Y2);
  // Changes nothing.
  static void Smooth(TBitmap& Bmp, int Amount);
  // Size x Size blocks take their top-left pixel's colour.
  static void Mosaic(TBitmap& Bmp, int Size);
  // Runs of a row's first pixel colour whose lengths follow two triangle waves.
  static void Triangles(TBitmap& Bmp, int Amount);
  // (v + 255 - n) div 2 with n the pixel 3 right and 1 down.
  static void Emboss(TBitmap& Bmp);
  // Blends the top and right border bands so the picture tiles without seams. Depth >= 1.
  static void MakeSeamless(TBitmap& Bmp, int Depth);
  // Dark shapes repeated 4 pixels toward the named corner over lighter surroundings.
  static void ShadowUpLeft(TBitmap& Bmp);
  static void ShadowUpRight(TBitmap& Bmp);
  static void ShadowDownLeft(TBitmap& Bmp);
  static void ShadowDownRight(TBitmap& Bmp);
  // Black outlines along borders between regions of the picture's 8-bit conversion.
  static void Trace(TBitmap& Bmp);

  // ---- Sampled and displacement distortions (fx_sampled.cpp, fx_displace.cpp) ----
  // Sampled (fx_sampled.cpp): every destination pixel is blended from the source pixels around
  // a computed position. FishEye and Twist keep their intermediate values in single precision
  // and wrap positions outside Src around its edges.

  // Part of a destination: Dst holds the pixels (X, Y) .. (X + Dst.Width - 1, Y + Dst.Height - 1)
  // of a whole destination of FullW x FullH pixels. The sampled distortions compute only those,
  // each exactly as it comes out in the whole; the functions without a part take Dst whole.
  struct TPart {
    int X = 0, Y = 0, FullW = 0, FullH = 0;
  };

  // Radial magnification about Src's centre, over Dst's size: the lens rim lies at a radius of
  // Dst.Width * Amount (callers pass 0.55..1).
  static void FishEye(TBitmap& Src, TBitmap& Dst, extended Amount);
  static void FishEye(TBitmap& Src, TBitmap& Dst, extended Amount, const TPart& Part);
  // Angle of (DX, DY) in -pi/2 .. 3pi/2; -pi/2 for (0, 0).
  static float PolarAngle(float DX, float DY);
  // Swirl about the centre: one radian more every Amount pixels of radius, plus a quarter turn.
  // Writes Dst over Src's size (where Dst has those pixels). Amount >= 1.
  static void Twist(TBitmap& Src, TBitmap& Dst, int Amount);
  static void Twist(TBitmap& Src, TBitmap& Dst, int Amount, const TPart& Part);
  // Turns Src clockwise on screen by Angle degrees about (CX, CY) into Dst (centred when Dst is
  // larger); Dst pixels whose source position lies outside Src keep their value.
  static void RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, extended Angle);
  static void RotateBilinear(TBitmap& Src, TBitmap& Dst, int CX, int CY, extended Angle, const TPart& Part);

  // Displacement (fx_displace.cpp): whole pixels or rows move, nothing is blended.

  // Columns pushed down along a sine: Kind 0 normal, 1 extra, 2 with the Inference frequency.
  // Pictures of at most 3 * Amount rows, and Amount below 1, are left alone.
  static void Wave(TBitmap& Bmp, int Amount, int Kind, int Inference);
  // Forward maps of Src's pixels into Dst (first a copy of Src) along periodic row and column
  // terms; positions left of or above the picture fold back, those beyond it are dropped.
  // Period 0 leaves the copy.
  static void WingsDeep(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsDown(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsUp(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsFold(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsTouche(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsFlyer(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsFlipover(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  static void WingsWavy(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period);
  // Each row of Src stretched into a narrower span of the same row of Dst: Kind 7 horizontal,
  // 8 top, 9 bottom, 10 diamond, 11 waste, 12 round, 13 double round. Dst outside the spans
  // keeps its content. A negative Amount acts as its magnitude.
  static void Squeeze(TBitmap& Src, TBitmap& Dst, int Kind, int Amount);
  // The left and right halves of each row stretched into spans at the two edges of Dst: Kind 14
  // round, 15 waste. Amount 0 draws Src unchanged; a negative Amount acts as its magnitude.
  static void Split(TBitmap& Src, TBitmap& Dst, int Kind, int Amount);
  // Column x moved down by x mod (b + 1), b = min(Height div 2, Amount).
  static void RippleTooth(TBitmap& Bmp, int Amount);
  // Each pixel moved down by a random 0 .. b - 1 (the first of a row not at all); reseeds the
  // generator from the clock.
  static void RippleRandom(TBitmap& Bmp, int Amount);
  // Pixels raised by their brightness: up to Amount rows for white.
  static void HeightMap(TBitmap& Bmp, int Amount);
  // Upside down; left-right reversed.
  static void FlipDown(TBitmap& Bmp);
  static void FlipRight(TBitmap& Bmp);
  // The left half reflected onto the right half; the top half onto the bottom half.
  static void MirrorRight(TBitmap& Bmp);
  static void MirrorDown(TBitmap& Bmp);
  // Dst becomes Src turned a quarter clockwise (width and height exchanged).
  static void TurnRight(TBitmap& Src, TBitmap& Dst);

  // ---- Generators and textures (fx_generators.cpp) ----

  // Fills Bmp (set to 24-bit) with the Mandelbrot set (c the pixel, z from 0) or the Julia set
  // of c = i (z the pixel) over X1..X2 x Y1..Y2, in double precision. Count (raised to 16) bounds
  // the iterations; points that never escape are black, the others take palette colour
  // Round((k - 1) / (Count / 16)) after k steps (white beyond the palette).
  static void Fractal(TBitmap& Bmp, int Count, extended X1, extended Y1, extended X2, extended Y2, bool Mandelbrot);
  // The part of that picture (the whole FullW x FullH) from (Part.X, Part.Y), over Bmp's size.
  static void Fractal(TBitmap& Bmp, int Count, extended X1, extended Y1, extended X2, extended Y2, bool Mandelbrot,
                      const TPart& Part);
  // The 16 colours of Fractal: black, navy, green, aqua, red, purple, maroon, silver, grey,
  // blue, lime, olive, fuchsia, teal, yellow; white for every other index.
  static TColor PaletteColor(int Index);
  // Dst pixel (x, y) becomes Src1's pixel moved by (Round(-Scale sin(b / T)), Round(Scale cos(b / T)))
  // with b the blue byte of Src2 at (x, y); positions outside Src1 keep Dst's pixel. Scale is
  // raised to 5 and Turbulence T to 10. Works over Src1's size, where all three have pixels.
  static void Plasma(TBitmap& Src1, TBitmap& Src2, TBitmap& Dst, extended Scale, extended Turbulence);
  // The picture stretched into a c x c tile (c = min(Amount, W div 2, H div 2)) and drawn at
  // every multiple of c; Overlap steps by Round(2c / 3) so tiles overlap. c below 1 (pictures
  // under 2 pixels, Amount below 1) leaves the picture unchanged.
  static void TexturizeTile(TBitmap& Bmp, int Amount);
  static void TexturizeOverlap(TBitmap& Bmp, int Amount);
};

}  // namespace vorbel
