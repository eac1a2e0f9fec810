// Row helpers shared by the effects files: format checks and whole-bitmap byte passes.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "platform/simd.h"

namespace vorbel::fx {

// Operations read 24-bit rows; a bitmap in another format is converted first, so that no
// row is ever read past its end.
inline void Ensure24(TBitmap& bmp) {
  if (bmp.PixelFormat() != pf24bit) bmp.SetPixelFormat(pf24bit);
}

inline bool IsEmpty(const TBitmap& bmp) { return bmp.Width() <= 0 || bmp.Height() <= 0; }

// Bytes of pixel data in one 24-bit row.
inline size_t RowBytes(const TBitmap& bmp) { return static_cast<size_t>(bmp.Width()) * 3; }

// f(p) for every pixel, p pointing at its blue, green and red bytes. A pixel's new value may
// depend on that pixel alone (f runs on bands of rows in parallel).
// The band functions of the effects copy what their inner loops use into locals first: values
// reached through the captures could be changed by the loops' byte stores as far as the compiler
// knows, and would be loaded again for every byte.
template <class F>
inline void ForEachPixel(TBitmap& bmp, F f) {
  ParallelRows(0, bmp.Height(), [&bmp, f](int b, int e) {
    F g = f;
    const int w = bmp.Width();
    for (int y = b; y < e; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) g(p);
    }
  });
}

// Every byte of every row through a 256-entry table.
inline void MapBytes(TBitmap& bmp, const uint8_t (&lut)[256]) {
  ParallelRows(0, bmp.Height(), [&](int b, int e) {
    uint8_t t[256];
    std::memcpy(t, lut, 256);
    const size_t n = RowBytes(bmp);
    for (int y = b; y < e; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (size_t i = 0; i < n; ++i) p[i] = t[p[i]];
    }
  });
}

// Whether the checked quick paths run (not under VORBEL_NO_SIMD=1, which runs every operation by
// its plain rule).
inline std::atomic<bool>& QuickPathsSwitch() {
  static std::atomic<bool> quick{SimdAllowed()};
  return quick;
}
inline bool QuickPaths() { return QuickPathsSwitch().load(std::memory_order_relaxed); }
// Tests compare the two paths in one process.
inline void SetQuickPaths(bool on) { QuickPathsSwitch().store(on, std::memory_order_relaxed); }

// What the processor offers beyond baseline x86-64, asked once; nothing under VORBEL_NO_SIMD=1
// and nothing on other processors (whose builds hold no x86 kernels).
inline bool HasSse2() { return VORBEL_X86 && SimdAllowed(); }
#if VORBEL_X86
inline bool HasSsse3() {
  static const bool has = SimdAllowed() && __builtin_cpu_supports("ssse3");
  return has;
}
inline bool HasAvx2() {
  static const bool has = SimdAllowed() && __builtin_cpu_supports("avx2");
  return has;
}
#else
inline bool HasSsse3() { return false; }
inline bool HasAvx2() { return false; }
#endif

// ---- Pixel moves shared by the displacement files ----

// All three bytes are read before any is written: source and target may share a bitmap, and
// byte-wise copies would make every load wait for the store before it.
inline void CopyPixel(uint8_t* d, const uint8_t* s) {
  uint16_t lo;
  std::memcpy(&lo, s, 2);
  const uint8_t hi = s[2];
  std::memcpy(d, &lo, 2);
  d[2] = hi;
}

// Copies a pixel with one 4-byte move; the byte after it is overwritten with the byte after the
// source pixel. Loops use it where that byte is written again afterwards.
inline void CopyPixelWide(uint8_t* d, const uint8_t* s) {
  uint32_t v;
  std::memcpy(&v, s, 4);
  std::memcpy(d, &v, 4);
}

// Band rows lie a whole bitmap row apart, too far for the hardware to fetch ahead on its own:
// windowed loops ask for the row they will need this many rows later.
constexpr int kAhead = 8;
inline void Prefetch(const uint8_t* p, size_t bytes) {
  for (size_t o = 0; o < bytes; o += 64) __builtin_prefetch(p + o);
}

// Writes the W pixels at row to out in reverse order (FlipRight's rows); out needs 16 bytes of
// room after 3 W. Byte shuffles (only where the processor has SSSE3) or plain copies.
void ReversePixels(uint8_t* out, const uint8_t* row, int W, bool shuffles);
// Its SSSE3 kernel (fx_flip_ssse3.cpp), for rows of at least one pixel.
void ReverseRowShuffled(uint8_t* out, const uint8_t* row, int W);

// RippleRandom with the generator as it stands (RippleRandom reseeds it from the clock first).
void RippleWithDraws(TBitmap& Bmp, int Amount);
// The same on a chosen path: AVX2 (taken only where the processor has it) or code for any
// x86-64 processor.
void RippleWithDrawsOn(TBitmap& Bmp, int Amount, bool avx2);

}  // namespace vorbel::fx
