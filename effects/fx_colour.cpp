// Per-pixel colour operations of TzelPaintFX. Where a channel's new value depends on that
// channel alone, a 256-entry table is built once per call from the plain formula and every
// byte goes through it. Products use 64-bit integers so that no Amount can overflow.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "effects/fx_colour.h"
#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"
#include "platform/random.h"

namespace vorbel {

using fx::Ensure24;
using fx::ForEachPixel;
using fx::IsEmpty;
using fx::MapBytes;
using fx::RowBytes;

namespace {

// a div b on 64-bit values (C++ division truncates toward zero, as div does).
inline int64_t Div(int64_t a, int64_t b) { return a / b; }

inline uint8_t Clamp64(int64_t v) { return v > 255 ? 255 : v < 0 ? 0 : static_cast<uint8_t>(v); }

// One channel of a channel filter: 255 strictly between the bounds, 0 elsewhere.
void BuildBandTable(uint8_t (&lut)[256], int Min, int Max) {
  for (int v = 0; v < 256; ++v) lut[v] = (Min < v && v < Max) ? 255 : 0;
}

// Channel filter on byte `channel` (0 blue, 1 green, 2 red); `zeroOthers` for the plain variants.
void FilterChannel(TBitmap& Bmp, int channel, int Min, int Max, bool zeroOthers) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  uint8_t lut[256];
  BuildBandTable(lut, Min, Max);
  if (zeroOthers) {
    ForEachPixel(Bmp, [&](uint8_t* p) {
      const uint8_t v = lut[p[channel]];
      p[0] = p[1] = p[2] = 0;
      p[channel] = v;
    });
  } else {
    ForEachPixel(Bmp, [&](uint8_t* p) { p[channel] = lut[p[channel]]; });
  }
}

// Pixels written by a Src-to-Dst operation: the part of Src that Dst can hold.
inline int CommonWidth(const TBitmap& a, const TBitmap& b) { return std::min(a.Width(), b.Width()); }
inline int CommonHeight(const TBitmap& a, const TBitmap& b) { return std::min(a.Height(), b.Height()); }

// Keeps (keep = true) or blackens the pixels of exactly `color`, the others the opposite way;
// the bitmap becomes transparent on black.
void SelectColor(TBitmap& Bmp, TColor Color, bool keep) {
  Ensure24(Bmp);
  const TColor rgb = ColorToRGB(Color);
  const uint8_t b = static_cast<uint8_t>(GetBValue(rgb)), g = static_cast<uint8_t>(GetGValue(rgb)),
                r = static_cast<uint8_t>(GetRValue(rgb));
  ForEachPixel(Bmp, [&](uint8_t* p) {
    const bool same = p[0] == b && p[1] == g && p[2] == r;
    if (same != keep) p[0] = p[1] = p[2] = 0;
  });
  Bmp.SetTransparent(true);
  Bmp.SetTransparentColor(clBlack);
}

// A blended channel; amounts outside 0..1 give values beyond a byte, held at its ends.
inline uint8_t BlendByte(extended v) {
  if (!(v > 0)) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(Round(v));
}

// Offsets Random(Amount) - Amount div 2: one draw per channel (blue, green, red), or one per
// pixel for all three when mono, pixel after pixel from the top. A band finds the generator's
// state at its first draw by the generator's leap, so the draws are those of the plain order.
void AddNoise(TBitmap& Bmp, int Amount, bool mono) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int half = Amount / 2, w = Bmp.Width();
  const uint64_t perRow = static_cast<uint64_t>(w) * (mono ? 1 : 3);
  const uint32_t start = RandSeed();
  ParallelRows(0, Bmp.Height(), [&](int b, int e) {
    uint32_t state = RandomLeap(perRow * static_cast<uint64_t>(b)).From(start);
    const TRandomLeap step = RandomLeap(1);
    // Locals, beyond the reach of the byte stores.
    const int amount = Amount, offset = half, width = w;
    auto draw = [&] { return RandomDrawAt(state = step.From(state), amount) - offset; };
    for (int y = b; y < e; ++y) {
      uint8_t* p = Bmp.ScanLine(y);
      for (int x = 0; x < width; ++x, p += 3) {
        const int r = mono ? draw() : 0;
        for (int c = 0; c < 3; ++c) p[c] = TzelPaintFX::ClampByte(p[c] + (mono ? r : draw()));
      }
    }
  });
  SetRandSeed(RandomLeap(perRow * static_cast<uint64_t>(Bmp.Height())).From(start));
}

}  // namespace

void TzelPaintFX::Contrast(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) {
    const int64_t d = Div(static_cast<int64_t>(std::abs(127 - v)) * Amount, 255);
    lut[v] = v > 127 ? Clamp64(v + d) : Clamp64(v - d);
  }
  MapBytes(Bmp, lut);
}

void TzelPaintFX::Saturation(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  // The new channel depends on the pixel's mean m and the channel v only: one table of every
  // (m, v) pair per call.
  std::unique_ptr<uint8_t[]> table(new uint8_t[256 * 256]);
  for (int m = 0; m < 256; ++m)
    for (int v = 0; v < 256; ++v) table[m << 8 | v] = Clamp64(m + Div(static_cast<int64_t>(v - m) * Amount, 255));
  const uint8_t* t = table.get();
  ForEachPixel(Bmp, [t](uint8_t* p) {
    const uint8_t* row = t + ((p[0] + p[1] + p[2]) / 3 << 8);
    p[0] = row[p[0]];
    p[1] = row[p[1]];
    p[2] = row[p[2]];
  });
}

void TzelPaintFX::Lightness(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) lut[v] = Clamp64(v + Div(static_cast<int64_t>(255 - v) * Amount, 255));
  MapBytes(Bmp, lut);
}

void TzelPaintFX::GrayScale(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (fx::QuickPaths() && fx::HasSsse3()) {
    ParallelRows(0, Bmp.Height(), [&Bmp](int b, int e) {
      for (int y = b; y < e; ++y) fx::GrayRowSsse3(Bmp.ScanLine(y), Bmp.Width());
    });
    return;
  }
  ForEachPixel(Bmp, [](uint8_t* p) { p[0] = p[1] = p[2] = fx::GrayOf(p[2], p[1], p[0]); });
}

void TzelPaintFX::AddColorNoise(TBitmap& Bmp, int Amount) { AddNoise(Bmp, Amount, false); }
void TzelPaintFX::AddMonoNoise(TBitmap& Bmp, int Amount) { AddNoise(Bmp, Amount, true); }

void TzelPaintFX::FilterRed(TBitmap& Bmp, int Min, int Max) { FilterChannel(Bmp, 2, Min, Max, true); }
void TzelPaintFX::FilterGreen(TBitmap& Bmp, int Min, int Max) { FilterChannel(Bmp, 1, Min, Max, true); }
void TzelPaintFX::FilterBlue(TBitmap& Bmp, int Min, int Max) { FilterChannel(Bmp, 0, Min, Max, true); }
void TzelPaintFX::FilterXRed(TBitmap& Bmp, int Min, int Max) { FilterChannel(Bmp, 2, Min, Max, false); }
void TzelPaintFX::FilterXGreen(TBitmap& Bmp, int Min, int Max) { FilterChannel(Bmp, 1, Min, Max, false); }
void TzelPaintFX::FilterXBlue(TBitmap& Bmp, int Min, int Max) { FilterChannel(Bmp, 0, Min, Max, false); }

void TzelPaintFX::Solarize(TBitmap& Src, TBitmap& Dst, int Threshold) {
  Ensure24(Src);
  Ensure24(Dst);
  const int w = CommonWidth(Src, Dst), h = CommonHeight(Src, Dst);
  ParallelRows(0, h, [&, w, Threshold](int yb, int ye) {
    const int width = w, threshold = Threshold;
    for (int y = yb; y < ye; ++y) {
      const uint8_t* s = Src.ScanLine(y);
      uint8_t* d = Dst.ScanLine(y);
      for (int x = 0; x < width; ++x, s += 3, d += 3) {
        const int m = (s[0] + s[1] + s[2]) / 3;
        // 255 - v is v xor 255 for a byte.
        const uint8_t flip = m > threshold ? 255 : 0;
        d[0] = s[0] ^ flip;
        d[1] = s[1] ^ flip;
        d[2] = s[2] ^ flip;
      }
    }
  });
}

void TzelPaintFX::Posterize(TBitmap& Src, TBitmap& Dst, int Step) {
  Ensure24(Src);
  Ensure24(Dst);
  // Step 0 would divide by zero; it copies like Step 1.
  if (Step == 0) Step = 1;
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) {
    const int64_t q = Round(static_cast<extended>(v) / Step);
    lut[v] = static_cast<uint8_t>(std::min<int64_t>(255, Step * q));
  }
  const int w = CommonWidth(Src, Dst), h = CommonHeight(Src, Dst);
  const size_t n = static_cast<size_t>(w) * 3;
  ParallelRows(0, h, [&](int yb, int ye) {
    uint8_t t[256];
    std::memcpy(t, lut, 256);
    const size_t count = n;
    for (int y = yb; y < ye; ++y) {
      const uint8_t* s = Src.ScanLine(y);
      uint8_t* d = Dst.ScanLine(y);
      for (size_t i = 0; i < count; ++i) d[i] = t[s[i]];
    }
  });
}

void TzelPaintFX::Blend(TBitmap& Src1, TBitmap& Src2, TBitmap& Dst, extended Amount) {
  Ensure24(Src1);
  Ensure24(Src2);
  Ensure24(Dst);
  const int w = Src1.Width(), h = Src1.Height();
  Dst.SetSize(w, h);
  // The result depends on the two channel values only: one table of every pair per call.
  std::unique_ptr<uint8_t[]> mix(new uint8_t[65536]);
  const extended keep = 1 - Amount;
  extended second[256];
  for (int s2 = 0; s2 < 256; ++s2) second[s2] = Amount * s2;
  for (int s1 = 0; s1 < 256; ++s1) {
    const extended first = keep * s1;
    for (int s2 = 0; s2 < 256; ++s2) mix[s1 << 8 | s2] = BlendByte(first + second[s2]);
  }
  // Where Src2 has no pixel (a caller's mistake) Dst gets Src1's pixel.
  const int w2 = std::min(w, Src2.Width()), h2 = std::min(h, Src2.Height());
  const size_t n = RowBytes(Src1), n2 = static_cast<size_t>(w2) * 3;
  // The fixed-point kernel for amounts strictly between 0 and 1 (its weight a 15-bit number).
  const extended scaled = Amount * 32768;
  const int weight = scaled >= 1 && scaled <= 32767 ? static_cast<int>(Round(scaled)) : 0;
  const bool quick = fx::QuickPaths() && weight > 0 && Amount > 0 && Amount < 1;
  const bool exact = quick && static_cast<extended>(weight) == scaled;
  const auto kernel = fx::HasAvx2() ? fx::BlendBytesAvx2 : fx::BlendBytesSse2;
  ParallelRows(0, h, [&](int yb, int ye) {
    const uint8_t* const table = mix.get();
    const size_t count = n, count2 = n2;
    const int rows2 = h2;
    for (int y = yb; y < ye; ++y) {
      const uint8_t* a = Src1.ScanLine(y);
      uint8_t* d = Dst.ScanLine(y);
      size_t i = 0;
      if (y < rows2) {
        const uint8_t* b = Src2.ScanLine(y);
        if (quick) {
          kernel(a, b, d, count2, weight, exact, table);
          i = count2;
        }
        for (; i < count2; ++i) d[i] = table[a[i] << 8 | b[i]];
      }
      for (; i < count; ++i) d[i] = a[i];
    }
  });
}

void TzelPaintFX::ExtractColor(TBitmap& Bmp, TColor Color) { SelectColor(Bmp, Color, true); }
void TzelPaintFX::ExcludeColor(TBitmap& Bmp, TColor Color) { SelectColor(Bmp, Color, false); }

}  // namespace vorbel
