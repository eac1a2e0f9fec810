// Displacement distortions of TzelPaintFX: whole pixels or rows move to new places, nothing is
// blended. Offsets that depend on the column only (waves, ripples) or on a colour sum only
// (height map) are tabled once per call. The wings live in fx_wings.cpp.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/fx_height.h"
#include "effects/fx_ripple_kernels.h"
#include "effects/fx_rows.h"
#include "effects/fx_turn.h"
#include "effects/reference/fx_reference.h"
#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/parallel.h"
#include "platform/random.h"

namespace vorbel {

using fx::CopyPixel;
using fx::CopyPixelWide;
using fx::Ensure24;
using fx::HasAvx2;
using fx::HasSsse3;
using fx::IsEmpty;
using fx::kAhead;
using fx::Prefetch;
using fx::RowBytes;

namespace {

// Bytes a window of rows may take: a quarter of the second-level cache.
constexpr size_t kWindowBytes = 128 * 1024;

// A window of recent rows of one column band, kept in a contiguous buffer: rows of the bitmap a
// multiple of four kilobytes apart share cache sets, rows of the window do not. The window slides
// by moving its newest rows back to the start when it is full.
class TRowWindow {
 public:
  TRowWindow(int keep, size_t rowBytes)
      : keep_(keep), rows_(2 * static_cast<size_t>(keep) + 32), bytes_(rowBytes), buf_(rows_ * rowBytes + 1) {}
  // Makes row r the newest slot (rows come in order, one at a time) and returns it; the `keep`
  // rows before it stay readable at negative multiples of Bytes().
  uint8_t* Next(int64_t r) {
    if (first_ < 0) first_ = r;
    if (static_cast<size_t>(r - first_) >= rows_) {
      const int64_t from = r - keep_;
      std::memmove(buf_.data(), Slot(from), static_cast<size_t>(keep_) * bytes_);
      first_ = from;
    }
    return Slot(r);
  }
  size_t Bytes() const { return bytes_; }

 private:
  uint8_t* Slot(int64_t r) { return buf_.data() + static_cast<size_t>(r - first_) * bytes_; }
  int64_t keep_;
  size_t rows_, bytes_;
  std::vector<uint8_t> buf_;
  int64_t first_ = -1;
};

// Column bands for windowed row work: as wide as keeps a window of `rows` rows near `bytes`.
inline int BandFor(int rows, size_t bytes) {
  return static_cast<int>(std::clamp<size_t>(bytes / (3 * static_cast<size_t>(rows)), 16, 1024));
}

// The source rows first down to last (first >= last) move down within their columns, pixel x
// by shift[x] >= 0 rows; pixels that receive nothing keep their values. Band by band, target
// rows are built top-down: each row's original is kept in a window before it is overwritten, so
// the rows above it can still be read as they were, and each target row gathers from them.
void ShiftColumnsDown(TBitmap& Bmp, int64_t first, int64_t last, const std::vector<int>& shift) {
  const int W = Bmp.Width();
  const int S = *std::max_element(shift.begin(), shift.end());
  int band = BandFor(2 * S + 33, kWindowBytes);
  // On the pool, bands of whole cache lines (64 pixels are 192 bytes, so that no two bands write
  // one line) and at least two per thread (so that the last round leaves few threads idle).
  const int threads = ThreadCount(), perThread = W / (2 * threads) / 64 * 64;
  if (threads > 1 && perThread >= 64 && perThread < band) band = perThread;
  // Column bands touch only their own columns: they run in parallel, each with its own window.
  ParallelRows(0, (W + band - 1) / band, [&](int bb, int be) {
    std::vector<ptrdiff_t> from(static_cast<size_t>(band));
    for (int x0 = bb * band; x0 < std::min(W, be * band); x0 += band) {
      const int x1 = std::min(W, x0 + band), n = x1 - x0;
      const auto [lo, hi] = std::minmax_element(shift.begin() + x0, shift.begin() + x1);
      TRowWindow win(*hi, 3 * static_cast<size_t>(n));
      const ptrdiff_t rb = static_cast<ptrdiff_t>(win.Bytes());
      for (int i = 0; i < n; ++i) from[i] = 3 * static_cast<ptrdiff_t>(i) - shift[x0 + i] * rb;
      for (int64_t r = last; r <= first + *hi; ++r) {
        uint8_t* row = Bmp.ScanLine(static_cast<int>(r)) + 3 * x0;
        if (r + kAhead <= first + *hi) Prefetch(row + kAhead * Bmp.RowStep(), 3 * static_cast<size_t>(n));
        uint8_t* w = win.Next(r);
        std::memcpy(w, row, 3 * static_cast<size_t>(n));
        if (r - *hi >= last && r - *lo <= first) {
          int i = 0;
// Unrolled: a loop this short runs at half speed when it straddles a 64-byte fetch block.
#pragma GCC unroll 4
          for (; i + 1 < n; ++i) CopyPixelWide(row + 3 * i, w + from[i]);
          CopyPixel(row + 3 * i, w + from[i]);
        } else {
          for (int i = 0; i < n; ++i) {
            const int64_t y = r - shift[x0 + i];
            if (y >= last && y <= first) CopyPixel(row + 3 * i, w + from[i]);
          }
        }
      }
    }
  });
}

// Position on the curve of Squeeze and Split: y / (H - 1), and 0 for a one-row picture.
inline extended CurveAt(int y, int h) { return h > 1 ? static_cast<extended>(y) / (h - 1) : 0; }

// A magnitude no larger than `limit` (>= 0); INT_MIN has no int magnitude but is beyond it.
inline int MagnitudeUpTo(int amount, int limit) {
  return static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(amount)), limit));
}

}  // namespace

void TzelPaintFX::Wave(TBitmap& Bmp, int Amount, int Kind, int Inference) {
  Ensure24(Bmp);
  const int W = Bmp.Width(), H = Bmp.Height();
  // Amounts below 1 would move pixels out of the picture.
  if (Amount < 1 || W <= 0) return;
  const int a = Amount;
  const int64_t first = static_cast<int64_t>(H) - 1 - 2 * static_cast<int64_t>(a);
  if (first < a) return;
  // The offset depends on the column only: pixel x moves down by a + d, d computed at x - 1 (0
  // for column 0, and for every column of an unknown kind).
  const double f = static_cast<double>((Pi / 2) / a);
  std::vector<int> shift(W);
  shift[0] = a;
  // Each d takes extended-precision sines, a millisecond for a wide picture on one thread: the
  // columns in bands.
  if (Kind >= 0 && Kind <= 2)
    ParallelRowsQuiet(0, W - 1, [&, Kind, Inference, a, f](int b, int e) {
      for (int x = b; x < e; ++x) {
        const extended xf = x * static_cast<extended>(f);
        double s;
        if (Kind == 0) s = static_cast<double>(std::sin(xf));
        else if (Kind == 1) s = static_cast<double>(std::sin(xf) * std::cos(xf));
        else s = static_cast<double>(std::sin(xf) * std::sin(Inference * static_cast<extended>(f) * x));
        shift[x + 1] = a + static_cast<int>(Round(static_cast<double>(a * static_cast<extended>(s))));
      }
    });
  else std::fill(shift.begin(), shift.end(), a);
  // Source rows bottom-up: each target lies at or below its source row, and every row is read
  // before anything lands in it, so working in place reads what a copy would hold.
  ShiftColumnsDown(Bmp, first, a, shift);
}

// Squeeze and Split draw each row through Dst's canvas, which belongs to one thread at a time:
// they stay sequential (each row costs one stretch of one row).
void TzelPaintFX::Squeeze(TBitmap& Src, TBitmap& Dst, int Kind, int Amount) {
  Ensure24(Src);
  Ensure24(Dst);
  if (IsEmpty(Src) || Kind < 7 || Kind > 13) return;
  const int W = Src.Width(), H = Src.Height(), c = W / 2;
  const int a = MagnitudeUpTo(Amount, c);
  TBitmap strip(W, 1, pf24bit);
  for (int y = 0; y < H; ++y) {
    std::memcpy(strip.ScanLine(0), Src.ScanLine(y), RowBytes(Src));
    const extended t = CurveAt(y, H);
    int left, right;
    if (Kind >= 12) {
      const extended turn = Kind == 12 ? t * Pi : t * Pi * 2;
      const int e = static_cast<int>(Round(a * std::fabs(std::sin(turn))));
      left = c - e;
      right = c + e;
    } else {
      int64_t m;
      switch (Kind) {
        case 7: m = a; break;
        case 8: m = Round(static_cast<extended>(static_cast<int64_t>(a) * (H - 1 - y)) / H); break;
        case 9: m = Round(static_cast<extended>(static_cast<int64_t>(a) * y) / H); break;
        case 10: m = Round(a * std::fabs(std::cos(t * Pi))); break;
        default: m = Round(a * std::fabs(std::sin(t * Pi))); break;
      }
      left = static_cast<int>(m);
      right = W - left;
    }
    Dst.Canvas().StretchDraw(Rect(left, y, right, y + 1), strip);
  }
}

void TzelPaintFX::Split(TBitmap& Src, TBitmap& Dst, int Kind, int Amount) {
  Ensure24(Src);
  Ensure24(Dst);
  if (Amount == 0) {
    Dst.Canvas().Draw(0, 0, Src);
    return;
  }
  const int W = Src.Width(), H = Src.Height(), h = W / 2;
  // A picture one pixel wide has no halves to stretch.
  if (h == 0 || H == 0 || (Kind != 14 && Kind != 15)) return;
  const int a = MagnitudeUpTo(Amount, h);
  TBitmap left(h, 1, pf24bit), right(h, 1, pf24bit);
  const size_t half = static_cast<size_t>(h) * 3;
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = Src.ScanLine(y);
    std::memcpy(left.ScanLine(0), s, half);
    std::memcpy(right.ScanLine(0), s + half, half);
    const extended turn = CurveAt(y, H) * Pi;
    const int c = static_cast<int>(Round(a * std::fabs(Kind == 14 ? std::sin(turn) : std::cos(turn))));
    Dst.Canvas().StretchDraw(Rect(0, y, c, y + 1), left);
    Dst.Canvas().StretchDraw(Rect(W - c, y, W, y + 1), right);
  }
}

void TzelPaintFX::RippleTooth(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  // A negative Amount moves nothing, like 0.
  const int b = std::max(0, std::min(H / 2, Amount));
  std::vector<int> shift(W);
  for (int x = 0; x < W; ++x) shift[x] = x % (b + 1);
  ShiftColumnsDown(Bmp, H - 1 - b, 0, shift);
}

namespace {

// Band rows lie a picture row apart, each on a page of its own. Measured: prefetches alone did
// not help where the page's address translation was not cached, so one real load of the row
// comes first; and prefetches that keep the lines out of the cache's long-lived ways leave the
// ring where it is.
inline void FetchRowAhead(const uint8_t* p, size_t bytes) {
  (void)*static_cast<const volatile uint8_t*>(p);
  const uint8_t* const end = p + bytes;
  for (p -= reinterpret_cast<uintptr_t>(p) & 63; p < end; p += 64) __builtin_prefetch(p, 0, 0);
}

}  // namespace

void TzelPaintFX::RippleRandom(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  Randomize();
  fx::RippleWithDraws(Bmp, Amount);
}

// Every path of the ripple is vector code (SSE2 at least): the plain path is the rule itself.
void fx::RippleWithDraws(TBitmap& Bmp, int Amount) {
  if (HasSse2()) RippleWithDrawsOn(Bmp, Amount, true);
  else reference::RippleRandom(Bmp, Amount);
}

void fx::RippleWithDrawsOn(TBitmap& Bmp, int Amount, bool avx2) {
#if !VORBEL_X86
  // No vector kernels here: the rule itself.
  (void)avx2;
  reference::RippleRandom(Bmp, Amount);
}
#else
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  // A negative Amount moves nothing, like 0 (the draws still happen).
  const int b = std::max(0, std::min(H / 2, Amount));
  // Source rows first down to 0, each making W draws: pixel 0 stays in place, after each pixel
  // the next one's offset is drawn.
  const int first = H - 1 - b, rows = first + 1;
  const uint32_t start = RandSeed();
  SetRandSeed(RandomLeap(static_cast<uint64_t>(rows) * W).From(start));
  const int S = b - 1;  // the largest offset Random(b) gives
  if (S <= 0) return;
  // The state each row starts from.
  std::vector<uint32_t> rowStart(static_cast<size_t>(rows));
  const TRandomLeap perRow = RandomLeap(W);
  for (int i = 0; i < rows; ++i) rowStart[i] = i == 0 ? start : perRow.From(rowStart[i - 1]);
  // Bands of a multiple of eight columns (the vector groups), at least eight; the ring starts
  // on a cache line, and so does every slot.
  const int slots = S + 1;
  const int band =
      std::min(W, std::max(8, static_cast<int>(ripple::kRingBytes / (4 * static_cast<size_t>(slots))) & ~7));
  const size_t slotBytes = 4 * static_cast<size_t>((band + 15) & ~15);
  const size_t ringBytes = static_cast<size_t>(slots) * slotBytes + 63;
  // The AVX2 kernels keep ring offsets in 32-bit lanes.
  const ripple::TRippleKernels& kern =
      avx2 && HasAvx2() && ringBytes < size_t{1} << 31 ? ripple::kRippleAvx2 : ripple::kRippleSse2;
  const size_t step = static_cast<size_t>(Bmp.RowStep());
  // Column bands are independent (each finds its draws by the leap): they run in parallel, each
  // with a ring of its own.
  ParallelRows(0, (W + band - 1) / band, [&](int bb, int be) {
    std::vector<uint8_t> ringBuf(ringBytes);
    uint8_t* const ring = ringBuf.data() + (-reinterpret_cast<uintptr_t>(ringBuf.data()) & 63);
    auto slotOf = [&](int r) { return ring + static_cast<size_t>(r % slots) * slotBytes; };
    ripple::TRippleBand k{ring, slots, slotBytes, 0, b, false, RandomLeap(1), RandomLeap(4), RandomLeap(8), {}, {}};
    for (int l = 0; l < 8; ++l) {
      const TRandomLeap leap = RandomLeap(l);
      k.laneMul[l] = leap.Mul;
      k.laneAdd[l] = leap.Add;
    }
    for (int x0 = bb * band; x0 < std::min(W, be * band); x0 += band) {
      const int n = std::min(W, x0 + band) - x0;
      const size_t bytes = 3 * static_cast<size_t>(n);
      k.n = n;
      k.holdFirst = x0 == 0;
      const TRandomLeap toBand = RandomLeap(x0);
      // The rows below the first source row receive pixels too.
      for (int r = first + 1; r <= first + S; ++r) {
        const uint8_t* src = Bmp.ScanLine(r) + 3 * x0;
        kern.Widen(slotOf(r), src, n);
      }
      // Bottom-up; after source row y no row left reaches row y + S, whose slot row y - 1 takes.
      int slot = first % slots;
      for (int i = 0; i < rows; ++i) {
        const int y = first - i;
        const uint8_t* src = Bmp.ScanLine(y) + 3 * x0;
        if (y >= kAhead) FetchRowAhead(src - kAhead * step, bytes);
        const uint32_t state = toBand.From(rowStart[i]);
        kern.Row(k, src, slot, state);
        slot = slot == 0 ? slots - 1 : slot - 1;
        uint8_t* done = Bmp.ScanLine(y + S) + 3 * x0;
        const uint8_t* w = ring + static_cast<size_t>(slot) * slotBytes;
        kern.Narrow(done, w, n);
      }
      for (int r = S - 1; r >= 0; --r) {
        uint8_t* dst = Bmp.ScanLine(r) + 3 * x0;
        kern.Narrow(dst, slotOf(r), n);
      }
    }
  });
}
#endif

// One thread: a pixel lands on a row that other pixels read or land on, and where several land
// on one place the last in visiting order wins.
void TzelPaintFX::HeightMap(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  // Amount 0 moves every pixel onto itself.
  if (IsEmpty(Bmp) || Amount == 0) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  // The rise depends on the channel sum only.
  int64_t rise[766];
  for (int s = 0; s < 766; ++s) rise[s] = Round(static_cast<extended>(s) / 3 / 255 * Amount);
  if (Amount < 0) {
    // Sinking pixels land in rows still to come: they are read from a copy. Rows below the
    // picture are dropped like those above it.
    TBitmap copy;
    copy.Assign(Bmp);
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = copy.ScanLine(y);
      for (int x = 0; x < W; ++x, s += 3) {
        const int64_t ny = y - rise[s[0] + s[1] + s[2]];
        if (ny >= 0 && ny < H) CopyPixel(Bmp.ScanLine(static_cast<int>(ny)) + 3 * x, s);
      }
    }
    return;
  }
  // Rising pixels land in rows already read: in place, in row order.
  fx::RaisePixels(Bmp.ScanLine(0), Bmp.RowStep(), W, H, rise);
}

void TzelPaintFX::FlipDown(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int H = Bmp.Height();
  const size_t n = RowBytes(Bmp);
  // Pairs of rows swap on their own: bands of pairs on the pool.
  ParallelRows(0, H / 2, [&](int yb, int ye) {
    std::vector<uint8_t> tmp(n);
    for (int y = yb; y < ye; ++y) {
      uint8_t* a = Bmp.ScanLine(y);
      uint8_t* b = Bmp.ScanLine(H - 1 - y);
      std::memcpy(tmp.data(), a, n);
      std::memcpy(a, b, n);
      std::memcpy(b, tmp.data(), n);
    }
  });
}

namespace {

// Writes the W pixels of row to out in reverse order; out has 16 bytes of slack after 3 W.
void ReverseRowPlain(uint8_t* out, const uint8_t* row, int W) {
  // Each wide copy's extra byte is overwritten by the next; the row's last pixel (the first
  // read) is a plain copy, as nothing may follow it.
  CopyPixel(out, row + 3 * (W - 1));
  for (int k = 1; k < W; ++k) CopyPixelWide(out + 3 * k, row + 3 * (W - 1 - k));
}

}  // namespace

void fx::ReversePixels(uint8_t* out, const uint8_t* row, int W, bool shuffles) {
#if VORBEL_X86
  (shuffles ? fx::ReverseRowShuffled : ReverseRowPlain)(out, row, W);
#else
  (void)shuffles;
  ReverseRowPlain(out, row, W);
#endif
}

void TzelPaintFX::FlipRight(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width();
  const size_t n = RowBytes(Bmp);
  // The reversed row is built in a buffer and copied back, by the kernel chosen once.
#if VORBEL_X86
  static const auto kReverse = HasSsse3() ? fx::ReverseRowShuffled : ReverseRowPlain;
#else
  static const auto kReverse = ReverseRowPlain;
#endif
  // Rows are independent: bands of them on the pool, each with its buffer.
  ParallelRows(0, Bmp.Height(), [&](int yb, int ye) {
    std::vector<uint8_t> tmp(n + 16);
    for (int y = yb; y < ye; ++y) {
      uint8_t* row = Bmp.ScanLine(y);
      kReverse(tmp.data(), row, W);
      std::memcpy(row, tmp.data(), n);
    }
  });
}

void TzelPaintFX::MirrorRight(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width();
  // For x from 0 to W div 2 pixel W - 1 - x takes pixel x; only the pairs with x < W - 1 - x
  // change anything, and their sources and targets are apart, so they may run from the middle
  // outward: each wide copy's extra byte lands on the next target, and the outermost one (the
  // row's last pixel) is a plain copy.
  const int pairs = W / 2;  // the x with x < W - 1 - x
  ParallelRows(0, Bmp.Height(), [&, W, pairs](int yb, int ye) {
    const int width = W, count = pairs;  // locals, beyond the reach of the stores
    for (int y = yb; y < ye; ++y) {
      uint8_t* row = Bmp.ScanLine(y);
      for (int x = count - 1; x >= 1; --x) CopyPixelWide(row + 3 * (width - 1 - x), row + 3 * x);
      if (count > 0) CopyPixel(row + 3 * (width - 1), row);
    }
  });
}

void TzelPaintFX::MirrorDown(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int H = Bmp.Height();
  const size_t n = RowBytes(Bmp);
  // Row y goes to row H - 1 - y for y up to H div 2. The last of these is the middle row of an
  // odd height, left alone, or for an even height row H / 2, which by then holds row H / 2 - 1
  // and copies it back onto itself: the rows above the middle do all there is, the top half
  // only read and the bottom half only written, so bands of them run in parallel.
  ParallelRows(0, H / 2, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) std::memcpy(Bmp.ScanLine(H - 1 - y), Bmp.ScanLine(y), n);
  });
}

void TzelPaintFX::TurnRight(TBitmap& Src, TBitmap& Dst) {
  if (&Src == &Dst) {
    // Sizing Dst would resize the source under the copy.
    TBitmap copy;
    copy.Assign(Src);
    TurnRight(copy, Dst);
    return;
  }
  Ensure24(Src);
  const int W = Src.Width(), H = Src.Height();
  // Every pixel of Dst is written below: a new size needs fresh zeroed memory only (no
  // conversion, no fill).
  if (Dst.Width() != H || Dst.Height() != W || W == 0 || H == 0) Dst.Allocate(H, W, pf24bit);
  else Ensure24(Dst);
  // Source (x, y) goes to Dst (H - 1 - y, x).
  fx::TurnPixels(Src.ScanLine(0), Src.RowStep(), W, H, Dst.ScanLine(0), Dst.RowStep());
}

}  // namespace vorbel
