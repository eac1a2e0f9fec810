// TBitmap: a picture in memory. Rows are 4-byte aligned, row 0 at the top.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors.h"
#include "platform/parallel.h"
#include "platform/types.h"

namespace vorbel {

enum TPixelFormat { pf8bit, pf24bit, pf32bit };

// Pixel memory. Large pictures are placed on 2 MB boundaries and offered to the kernel for huge
// pages: operations that sample a picture at scattered places (turns, lenses, swirls) would
// otherwise miss the address translation cache at almost every pixel.
// Growing the vector leaves the new bytes undefined (no zeroing pass): TBitmap writes every
// byte itself, large pictures in bands of rows on the pool.
struct TPixelAllocator {
  using value_type = uint8_t;
  template <class U>
  struct rebind {
    static_assert(sizeof(U) == 1, "pixel memory holds bytes");
    using other = TPixelAllocator;
  };
  TPixelAllocator() = default;
  uint8_t* allocate(size_t n);
  void deallocate(uint8_t* p, size_t n) noexcept;
  void construct(uint8_t*) {}
  void construct(uint8_t* p, uint8_t v) { *p = v; }
  friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) { return true; }
};
using TPixelBytes = std::vector<uint8_t, TPixelAllocator>;

namespace pixel_memory {
// Pixel memory from which a pass over it (zeroing, filling, copying) pays for bands on the pool:
// below it (brushes, dabs, tiles) the pool's overhead would cost more than it spreads.
constexpr size_t kBandsFrom = size_t{1} << 20;
// Buffers from kHugeFrom bytes on start on a kHugePage boundary.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kHugeFrom = 2 * kHugePage;
}  // namespace pixel_memory

// A pass over `bytes` bytes of pixel memory in rows [begin, end), its rows equally long: quiet
// bands on the pool (ParallelRowsQuiet) from pixel_memory::kBandsFrom bytes on, else
// band(begin, end) on this thread. A band holds about half a huge page of rows (small buffers
// an eighth): a page of new memory is then faulted in by about two bands, not by several that
// touch it at once and wait for each other's fault, and warm memory still has bands for every
// core.
template <class F>
void MemoryRows(int begin, int end, size_t bytes, F&& band) {
  using namespace pixel_memory;
  if (begin >= end || bytes == 0) return;
  if (bytes < kBandsFrom) {
    band(begin, end);
    return;
  }
  const int64_t rows = end - begin;
  const size_t piece = bytes >= kHugeFrom ? kHugePage / 2 : kHugePage / 8;
  const int64_t per = std::max<int64_t>(1, static_cast<int64_t>(piece * rows / bytes));
  ParallelRowsQuiet(0, static_cast<int>((rows + per - 1) / per), [&](int b, int e) {
    band(static_cast<int>(begin + b * per), static_cast<int>(std::min<int64_t>(end, begin + e * per)));
  });
}

class TCanvas;
class TBmpSource;

class TBitmap {
 public:
  // Largest picture accepted, in pixels; raised or lowered by tests and settings.
  static int64_t MaxPixels;

  TBitmap();
  TBitmap(int width, int height, TPixelFormat pf = pf24bit);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps the old pixels at the top left and fills new area with the canvas brush
  // colour. Sizes below zero count as zero; sizes above MaxPixels throw ELimitError.
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);
  // A fresh w x h picture of format pf, every byte zero (no brush fill): for decoders, which
  // write every pixel next. Sizes above MaxPixels throw ELimitError.
  void Allocate(int w, int h, TPixelFormat pf);

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the existing pixels (to 8 bits through the fixed palette, nearest colour).
  void SetPixelFormat(TPixelFormat pf);
  int BytesPerPixel() const { return format_ == pf8bit ? 1 : format_ == pf24bit ? 3 : 4; }
  // Bytes from one row to the next.
  int RowStep() const { return stride_; }

  uint8_t* ScanLine(int y) { return data_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_.data() + static_cast<size_t>(y) * stride_; }

  // Copies size, format, pixels and transparency.
  void Assign(const TBitmap& src);
  // The same, taking src's pixels without a copy; src is left empty (0 x 0).
  void Assign(TBitmap&& src);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t) { transparent_ = t; }
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor c) { transparentColor_ = c; }

  TCanvas& Canvas() { return *canvas_; }
  const TCanvas& Canvas() const { return *canvas_; }

  // BMP files. A file that cannot be read leaves the bitmap as it was and throws.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  void LoadFromMemory(const uint8_t* data, size_t size);
  std::vector<uint8_t> SaveToMemory() const;

  // Any-format pixel access for the canvas; (x, y) must lie inside.
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor rgb);

  // The fixed 256-entry palette of 8-bit bitmaps and the nearest entry to a colour
  // (smallest squared RGB distance, ties to the lowest index).
  static const TColor* Palette8();
  static uint8_t NearestIndex(TColor rgb);

  // What changed since the last TakeChanged: a rectangle of pixels, and whether the size did.
  void MarkChanged(const TRect& r);
  void MarkAllChanged() { MarkChanged(TRect{0, 0, width_, height_}); }
  TRect TakeChanged() {
    TRect r = changed_;
    changed_ = TRect{};
    return r;
  }
  bool TakeSizeChanged() {
    bool s = sizeChanged_;
    sizeChanged_ = false;
    return s;
  }

 private:
  void LoadBmp(const TBmpSource& src);
  // New memory for w x h pixels of pf; keep: the old pixels at the top left; fillRest: the rest in
  // the brush colour (otherwise zero).
  void Reallocate(int w, int h, TPixelFormat pf, bool keep, bool fillRest = true);
  // Size, format and transparency of src, for Assign.
  void TakeShape(const TBitmap& src);
  static int StrideFor(int w, TPixelFormat pf);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf24bit;
  int stride_ = 0;
  TPixelBytes data_;
  bool transparent_ = false;
  TColor transparentColor_ = clWhite;
  TRect changed_{};
  bool sizeChanged_ = false;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace vorbel
