// Small 24-bit bitmaps for effect tests.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "platform/bitmap.h"

namespace vorbel::fxtest {

// Members follow the byte order in a row, so Px{10, 20, 30} is blue 10, red 30.
struct Px {
  int b, g, r;
  friend bool operator==(const Px&, const Px&) = default;
};

// GoogleTest finds this by argument-dependent lookup when an assertion fails, so it must stay in
// the namespace of Px.
inline void PrintTo(const Px& p, std::ostream* os) { *os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ")"; }

inline Px Grey(int v) { return Px{v, v, v}; }

// Assumes three bytes per pixel and coordinates inside the bitmap; neither is checked here.
inline Px At(const TBitmap& bmp, int x, int y) {
  const uint8_t* p = bmp.ScanLine(y) + x * 3;
  return Px{p[0], p[1], p[2]};
}

inline void Put(TBitmap& bmp, int x, int y, Px c) {
  uint8_t* p = bmp.ScanLine(y) + x * 3;
  // The casts keep the low eight bits: 300 is stored as 44, and At then returns 44.
  p[0] = static_cast<uint8_t>(c.b);
  p[1] = static_cast<uint8_t>(c.g);
  p[2] = static_cast<uint8_t>(c.r);
}

inline std::unique_ptr<TBitmap> Filled(int w, int h, Px c) {
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(*bmp, x, y, c);
  return bmp;
}

// Pixels given row by row.
inline std::unique_ptr<TBitmap> FromPixels(int w, int h, const std::vector<Px>& px) {
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  // px needs at least w * h entries; with w = 3, pixel (2, 1) comes from px[5].
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(*bmp, x, y, px[static_cast<size_t>(y) * w + x]);
  return bmp;
}

// Equal sizes and seeds give equal pixels, so two calls can prepare identical destinations for
// comparison.
inline std::unique_ptr<TBitmap> Noise(int w, int h, uint32_t seed) {
  std::mt19937 gen(seed);
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bmp->ScanLine(y);
    for (int i = 0; i < w * 3; ++i) p[i] = static_cast<uint8_t>(gen());
  }
  return bmp;
}

// Pixel bytes of every row (the padding left out).
inline std::vector<uint8_t> Bytes(const TBitmap& bmp) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* p = bmp.ScanLine(y);
    out.insert(out.end(), p, p + static_cast<size_t>(bmp.Width()) * bmp.BytesPerPixel());
  }
  return out;
}

}  // namespace vorbel::fxtest
