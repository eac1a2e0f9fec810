#include "platform/bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/parallel.h"

namespace vorbel {

// Pictures from kHugeFrom on get huge pages (a 1280 x 720 picture has about 2.6 MB).
using pixel_memory::kHugeFrom;
using pixel_memory::kHugePage;

uint8_t* TPixelAllocator::allocate(size_t n) {
  if (n < kHugeFrom) return std::allocator<uint8_t>().allocate(n);
  const size_t bytes = (n + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, bytes);
  if (!p) throw std::bad_alloc();
  // Before the first touch, so that the pages are huge from the start; a refusal costs nothing.
  madvise(p, bytes, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(p);
}

void TPixelAllocator::deallocate(uint8_t* p, size_t n) noexcept {
  if (n < kHugeFrom) std::allocator<uint8_t>().deallocate(p, n);
  else std::free(p);
}

int64_t TBitmap::MaxPixels = int64_t(1) << 28;

namespace {

std::array<TColor, 256> BuildPalette() {
  std::array<TColor, 256> p{};
  int i = 0;
  const TColor vga[16] = {clBlack, clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clSilver,
                          clGray,  clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
  for (TColor c : vga) p[i++] = c;
  for (TColor c : {clMoneyGreen, clSkyBlue, clCream, clMedGray}) p[i++] = c;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p[i++] = RGB(r * 51, g * 51, b * 51);
  // 20 evenly spaced greys between black and white fill the rest.
  for (int k = 1; i < 256; ++k) {
    int v = (k * 255 + 10) / 21;
    p[i++] = RGB(v, v, v);
  }
  return p;
}

const std::array<TColor, 256> kPalette = BuildPalette();

inline int Dist2(TColor a, TColor b) {
  int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b), db = GetBValue(a) - GetBValue(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

const TColor* TBitmap::Palette8() { return kPalette.data(); }

uint8_t TBitmap::NearestIndex(TColor rgb) {
  rgb = ColorToRGB(rgb);
  // The nearest cube entry is the nearest level per channel; the 40 other entries are checked
  // one by one, lower indices winning ties.
  auto level = [](int v) { return (v + 25) / 51; };
  int cube = 20 + level(GetRValue(rgb)) * 36 + level(GetGValue(rgb)) * 6 + level(GetBValue(rgb));
  int best = cube, bestD = Dist2(rgb, kPalette[cube]);
  for (int i = 0; i < 256; ++i) {
    if (i == 20) i = 236;  // skip the cube
    int d = Dist2(rgb, kPalette[i]);
    if (d < bestD || (d == bestD && i < best)) {
      best = i;
      bestD = d;
    }
  }
  // A VGA or fixed colour equal in distance to the cube entry wins by its lower index; greys
  // above the cube lose ties to it. Both are handled by the comparison above.
  return static_cast<uint8_t>(best);
}

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>(*this)) {}

TBitmap::TBitmap(int width, int height, TPixelFormat pf) : TBitmap() {
  format_ = pf;
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

int TBitmap::StrideFor(int w, TPixelFormat pf) {
  int bpp = pf == pf8bit ? 8 : pf == pf24bit ? 24 : 32;
  return static_cast<int>(((static_cast<int64_t>(w) * bpp + 31) / 32) * 4);
}

void TBitmap::Reallocate(int w, int h, TPixelFormat pf, bool keep, bool fillRest) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (static_cast<int64_t>(w) * h > MaxPixels)
    throw ELimitError("Picture of " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels is larger than Vorbel accepts");
  int stride = StrideFor(w, pf);
  const size_t bytes = static_cast<size_t>(stride) * h;
  TPixelBytes data;
  // With no pixels to keep, memory of about the right size is written over where it lies:
  // new memory costs a page fault per page on top of the writing.
  if (!keep && bytes <= data_.capacity() && data_.capacity() - bytes <= bytes / 8) data = std::move(data_);
  try {
    data.resize(bytes);  // undefined bytes: every one is written below
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory for a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels");
  }
  int oldW = width_, oldH = height_, oldStride = stride_;
  TPixelBytes old = std::move(data_);
  data_ = std::move(data);
  width_ = w;
  height_ = h;
  stride_ = stride;
  format_ = pf;
  if (w != oldW || h != oldH) sizeChanged_ = true;
  MarkAllChanged();
  if (!fillRest) {
    MemoryRows(0, h, bytes, [&](int b, int e) { std::memset(ScanLine(b), 0, static_cast<size_t>(e - b) * stride); });
    return;
  }

  TColor fill = ColorToRGB(canvas_->Brush().Color());
  int keepW = keep ? std::min(oldW, w) : 0, keepH = keep ? std::min(oldH, h) : 0;
  int bpp = BytesPerPixel();
  uint8_t px[4] = {0, 0, 0, 0};
  if (pf == pf8bit) {
    px[0] = NearestIndex(fill);
  } else {
    px[0] = static_cast<uint8_t>(GetBValue(fill));
    px[1] = static_cast<uint8_t>(GetGValue(fill));
    px[2] = static_cast<uint8_t>(GetRValue(fill));
  }
  // One row of fill colour, copied into every row's new part; the row padding is zero.
  const size_t rowBytes = static_cast<size_t>(w) * bpp, padding = static_cast<size_t>(stride) - rowBytes;
  std::vector<uint8_t> fillRow(rowBytes);
  for (int x = 0; x < w; ++x) std::memcpy(fillRow.data() + static_cast<size_t>(x) * bpp, px, bpp);
  MemoryRows(0, h, bytes, [&](int b, int e) {
    for (int y = b; y < e; ++y) {
      size_t from = 0;
      uint8_t* row = ScanLine(y);
      if (y < keepH && keepW > 0) {
        from = static_cast<size_t>(keepW) * bpp;
        std::memcpy(row, old.data() + static_cast<size_t>(y) * oldStride, from);
      }
      if (from < rowBytes) std::memcpy(row + from, fillRow.data() + from, rowBytes - from);
      if (padding > 0) std::memset(row + rowBytes, 0, padding);
    }
  });
}

void TBitmap::Allocate(int w, int h, TPixelFormat pf) { Reallocate(w, h, pf, false, false); }

void TBitmap::SetWidth(int w) { SetSize(w, height_); }
void TBitmap::SetHeight(int h) { SetSize(width_, h); }

void TBitmap::SetSize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width_ && h == height_ && !data_.empty()) return;
  Reallocate(w, h, format_, true);
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  if (pf == format_) return;
  TBitmap tmp;
  tmp.format_ = pf;
  // Zeroed, not filled: the conversion writes every pixel.
  tmp.Reallocate(width_, height_, pf, false, false);
  // Every pixel converts on its own: bands of rows on the pool.
  ParallelRows(0, height_, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      const uint8_t* s = ScanLine(y);
      uint8_t* d = tmp.ScanLine(y);
      for (int x = 0; x < width_; ++x) {
        TColor c;
        if (format_ == pf8bit) {
          c = kPalette[s[x]];
        } else {
          const uint8_t* p = s + x * BytesPerPixel();
          c = RGB(p[2], p[1], p[0]);
        }
        if (pf == pf8bit) {
          d[x] = NearestIndex(c);
        } else {
          uint8_t* q = d + x * (pf == pf24bit ? 3 : 4);
          q[0] = static_cast<uint8_t>(GetBValue(c));
          q[1] = static_cast<uint8_t>(GetGValue(c));
          q[2] = static_cast<uint8_t>(GetRValue(c));
        }
      }
    }
  });
  data_ = std::move(tmp.data_);
  stride_ = tmp.stride_;
  format_ = pf;
  MarkAllChanged();
}

void TBitmap::Assign(const TBitmap& src) {
  if (&src == this) return;
  const size_t bytes = src.data_.size();
  if (bytes > data_.capacity()) {
    TPixelBytes fresh;
    fresh.resize(bytes);
    data_.swap(fresh);
  } else {
    data_.resize(bytes);
  }
  // Padding included: the copy is src's buffer byte for byte.
  const size_t stride = static_cast<size_t>(src.stride_);
  MemoryRows(0, src.height_, bytes, [&](int b, int e) {
    std::memcpy(data_.data() + b * stride, src.data_.data() + b * stride, (e - b) * stride);
  });
  TakeShape(src);
}

void TBitmap::Assign(TBitmap&& src) {
  if (&src == this) return;
  data_ = std::move(src.data_);
  TakeShape(src);
  src.data_.clear();
  src.width_ = src.height_ = src.stride_ = 0;
}

void TBitmap::TakeShape(const TBitmap& src) {
  if (src.width_ != width_ || src.height_ != height_) sizeChanged_ = true;
  width_ = src.width_;
  height_ = src.height_;
  stride_ = src.stride_;
  format_ = src.format_;
  transparent_ = src.transparent_;
  transparentColor_ = src.transparentColor_;
  MarkAllChanged();
}

TColor TBitmap::GetPixel(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case pf8bit: return kPalette[row[x]];
    case pf24bit: {
      const uint8_t* p = row + x * 3;
      return RGB(p[2], p[1], p[0]);
    }
    default: {
      const uint8_t* p = row + x * 4;
      return RGB(p[2], p[1], p[0]);
    }
  }
}

void TBitmap::SetPixel(int x, int y, TColor rgb) {
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case pf8bit: row[x] = NearestIndex(rgb); break;
    case pf24bit: {
      uint8_t* p = row + x * 3;
      p[0] = static_cast<uint8_t>(GetBValue(rgb));
      p[1] = static_cast<uint8_t>(GetGValue(rgb));
      p[2] = static_cast<uint8_t>(GetRValue(rgb));
      break;
    }
    default: {
      uint8_t* p = row + x * 4;
      p[0] = static_cast<uint8_t>(GetBValue(rgb));
      p[1] = static_cast<uint8_t>(GetGValue(rgb));
      p[2] = static_cast<uint8_t>(GetRValue(rgb));
      break;
    }
  }
}

void TBitmap::MarkChanged(const TRect& r) {
  TRect c = IntersectRect(r, TRect{0, 0, width_, height_});
  changed_ = UnionRect(changed_, c);
}

}  // namespace vorbel
