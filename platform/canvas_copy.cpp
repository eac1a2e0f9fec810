// TCanvas operations that ignore the pen mode: rectangle fills, flood fill and bitmap copies.
#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/parallel.h"
#include "platform/raster.h"

namespace vorbel {

using namespace raster;

namespace {

TRect Normalized(const TRect& r) {
  return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
               std::max(r.Top, r.Bottom)};
}

// Result of a ternary raster operation on one byte: bit i of the operation's index byte gives
// the result for pattern, source, destination bits (p << 2 | s << 1 | d) = i.
uint8_t Rop3(uint32_t rop, uint8_t p, uint8_t s, uint8_t d) {
  uint8_t index = uint8_t(rop >> 16), r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((index >> i) & 1)) continue;
    uint8_t m = uint8_t((i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d));
    r |= m;
  }
  return r;
}

struct CopyOptions {
  TCopyMode rop = cmSrcCopy;
  bool keyed = false;  // leave out source pixels of colour `key`
  TColor key = 0;
  bool replace = false;  // source pixels of colour `from` become `to`, or are left out if `dropTo`
  TColor from = 0;
  TColor to = 0;
  bool dropTo = false;
  TColor brush = 0;  // the pattern of other raster operations
};

// The samples of an axis map, stepped from the first one: sx and the remainder r of the quotient
// (2d + 1) * sLen / den advance by stepQ and stepR per destination index (go back, mirrored).
struct TMapStep {
  int64_t sx, r, stepQ, stepR, den;
  int srcSize;
};

// Fills out[0 .. n) from st; with Checked, samples outside the source become -1 and the result
// says whether any lies inside. The carries follow no pattern a branch predictor could learn:
// they are added, not branched on.
template <bool Mirror, bool Checked>
bool StepMap(int* out, int64_t n, TMapStep st) {
  bool any = !Checked;
  int64_t sx = st.sx, r = st.r;
  for (int64_t i = 0; i < n; ++i) {
    if constexpr (Checked) {
      const bool in = sx >= 0 && sx < st.srcSize;
      out[i] = in ? static_cast<int>(sx) : -1;
      any |= in;
    } else {
      out[i] = static_cast<int>(sx);
    }
    if constexpr (Mirror) {
      sx -= st.stepQ;
      r -= st.stepR;
      const bool borrow = r < 0;
      r += borrow ? st.den : 0;
      sx -= borrow;
    } else {
      sx += st.stepQ;
      r += st.stepR;
      const bool carry = r >= st.den;
      r -= carry ? st.den : 0;
      sx += carry;
    }
  }
  return any;
}

// Source index for destination index d: floor((2d + 1) * srcLen / (2 * dstLen)); when the two
// lengths differ in sign, d counts from the far end. -1 where the source lies outside the source bitmap.
// Returns the first clipped destination index; fills `map` for the clipped destination range.
bool AxisMap(int64_t d0, int64_t dLen, int64_t s0, int64_t sLen, int dstSize, int srcSize, int& first,
             std::vector<int>& map) {
  bool mirror = (dLen < 0) != (sLen < 0);
  if (dLen < 0) {
    d0 += dLen;
    dLen = -dLen;
  }
  if (sLen < 0) {
    s0 += sLen;
    sLen = -sLen;
  }
  int64_t lo = std::max<int64_t>(d0, 0), hi = std::min<int64_t>(d0 + dLen, dstSize);
  if (lo >= hi) return false;
  first = int(lo);
  map.resize(size_t(hi - lo));
  // A mirrored copy is the reflection of the unmirrored one: d runs down from the far end.
  // The quotient and remainder of (2d + 1) * sLen / (2 * dLen) are stepped, not divided anew.
  int64_t d = mirror ? dLen - 1 - (lo - d0) : lo - d0;
  const int64_t den = 2 * dLen, stepQ = (2 * sLen) / den, stepR = (2 * sLen) % den;
  __int128 num = static_cast<__int128>(2 * d + 1) * sLen;
  int64_t q = static_cast<int64_t>(num / den), r = static_cast<int64_t>(num % den);
  // The map is monotonic, so when its two ends lie inside the source every entry does.
  const int64_t n = hi - lo;
  const int64_t dLast = mirror ? d - (n - 1) : d + (n - 1);
  const auto sampleAt = [&](int64_t k) {
    return s0 + static_cast<int64_t>(static_cast<__int128>(2 * k + 1) * sLen / den);
  };
  const int64_t sFirst = s0 + q, sLast = sampleAt(dLast);
  const bool inside = std::min(sFirst, sLast) >= 0 && std::max(sFirst, sLast) < srcSize;
  const TMapStep st{sFirst, r, stepQ, stepR, den, srcSize};
  int* out = map.data();
  // The common case (every sample inside) and each direction get loops of their own.
  if (inside) return mirror ? StepMap<true, false>(out, n, st) : StepMap<false, false>(out, n, st);
  return mirror ? StepMap<true, true>(out, n, st) : StepMap<false, true>(out, n, st);
}

TColor ReadRgb(const uint8_t* row, int x, int bpp) {
  if (bpp == 1) return TBitmap::Palette8()[row[x]];
  const uint8_t* p = row + size_t(x) * bpp;
  return RGB(p[2], p[1], p[0]);
}

// ---- Copies with stretching, mirroring, clipping and the raster operation; source and
// destination may be one bitmap (the source pixels are then read in full before anything is
// written) ----

// A rectangle by corner and signed size, wide enough for any sum of two ints.
struct Box {
  int64_t x, y, w, h;
};
// One axis's map with the arguments it was built from; building it again for the same arguments
// does nothing.
struct TAxisMap {
  std::vector<int> map;
  int first = 0;
  bool Build(int64_t d0, int64_t dLen, int64_t s0, int64_t sLen, int dstSize, int srcSize) {
    const std::array<int64_t, 6> key{d0, dLen, s0, sLen, dstSize, srcSize};
    if (!valid_ || key != key_) {
      valid_ = true;
      key_ = key;
      any_ = AxisMap(d0, dLen, s0, sLen, dstSize, srcSize, first, map);
    }
    return any_;
  }

 private:
  std::array<int64_t, 6> key_{};
  bool valid_ = false, any_ = false;
};

Box BoxOf(const TRect& r) { return Box{r.Left, r.Top, int64_t(r.Right) - r.Left, int64_t(r.Bottom) - r.Top}; }

// band(b, e) over rows 0 .. n - 1: in bands on the pool when the copy is large enough to gain
// (a dab or one stretched row is not), else on this thread.
template <class F>
void CopyRows(int n, int64_t pixels, F&& band) {
  if (pixels >= (int64_t{1} << 16)) ParallelRows(0, n, band);
  else if (n > 0) band(0, n);
}

// The destination pixels a stretch copy writes and the source pixel of each: columns x0 ..
// x0 + nx - 1 and rows y0 .. y0 + ny - 1 of the destination take source column cols[j] and row
// rows[i] (-1 where that lies outside the source).
struct TCopyMaps {
  const std::vector<int>& cols;
  const std::vector<int>& rows;
  int x0, y0, nx, ny;
  int dbpp, sbpp;
  bool same;  // one bitmap is source and destination
};

// Same size and direction, same format, no keys: whole row pieces, moved as bytes (xored for
// cmSrcInvert).
void CopyRowPieces(TBitmap& dst, const TBitmap& src, const Box& dr, const Box& sr, const TCopyMaps& m,
                   const CopyOptions& o) {
  const std::vector<int>& cols = m.cols;
  const std::vector<int>& rows = m.rows;
  const int x0 = m.x0, y0 = m.y0, nx = m.nx, ny = m.ny, dbpp = m.dbpp, sbpp = m.sbpp;
  const bool same = m.same;
  const int64_t dh = dr.h, sh = sr.h;
  // The valid run of source columns (a contiguous range when nothing is stretched).
  int a = 0, b = nx;
  while (a < b && cols[a] < 0) ++a;
  while (b > a && cols[b - 1] < 0) --b;
  if (a >= b) return;
  size_t bytes = size_t(b - a) * dbpp;
  // Source above destination in one bitmap: copy the bottom rows first.
  bool up = same && (sh < 0 ? sr.y + sh : sr.y) < (dh < 0 ? dr.y + dh : dr.y);
  // Within one bitmap the rows go in the order that reads each source row before it is written;
  // between two bitmaps every row is a piece of its own.
  auto pieces = [&](int kb, int ke) {
    std::vector<uint8_t> tmp;
    for (int k = kb; k < ke; ++k) {
      int i = up ? ny - 1 - k : k;
      if (rows[i] < 0) continue;
      uint8_t* d = dst.ScanLine(y0 + i) + size_t(x0 + a) * dbpp;
      const uint8_t* s = src.ScanLine(rows[i]) + size_t(cols[a]) * sbpp;
      if (o.rop == cmSrcCopy) {
        std::memmove(d, s, bytes);
      } else {
        if (same) {
          tmp.assign(s, s + bytes);
          s = tmp.data();
        }
        if (dbpp == 4) {
          for (size_t j = 0; j < bytes; j += 4)
            for (int c = 0; c < 3; ++c) d[j + c] ^= s[j + c];
        } else {
          for (size_t j = 0; j < bytes; ++j) d[j] ^= s[j];
        }
      }
    }
  };
  if (same) pieces(0, ny);
  else CopyRows(ny, int64_t(b - a) * ny, pieces);
  dst.MarkChanged(TRect{x0 + a, y0, x0 + b, y0 + ny});
}

// Stretched, keyed or replacing copies between two bitmaps of one colour format (24 or 32 bits)
// in cmSrcCopy or cmSrcInvert: bytes only, no colour conversion.
void CopyStretchedBytes(TBitmap& dst, const TBitmap& src, const TCopyMaps& m, const CopyOptions& o) {
  const std::vector<int>& cols = m.cols;
  const std::vector<int>& rows = m.rows;
  const int x0 = m.x0, y0 = m.y0, nx = m.nx, ny = m.ny, dbpp = m.dbpp, sbpp = m.sbpp;
  auto bytes = [](TColor c) {
    return std::array<uint8_t, 4>{uint8_t(GetBValue(c)), uint8_t(GetGValue(c)), uint8_t(GetRValue(c)), 0};
  };
  std::array<uint8_t, 4> key = bytes(o.key), from = bytes(o.from), to = bytes(o.to);
  auto is = [](const uint8_t* p, const std::array<uint8_t, 4>& c) {
    return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
  };
  bool invert = o.rop == cmSrcInvert;
  // Columns whose source lies inside: a run [ja, jb) (the map is monotonic).
  int ja = 0, jb = nx;
  while (ja < jb && cols[ja] < 0) ++ja;
  while (jb > ja && cols[jb - 1] < 0) --jb;
  // Two bitmaps: every destination row on its own.
  CopyRows(ny, int64_t(nx) * ny, [&](int ib, int ie) {
    for (int i = ib; i < ie; ++i) {
      if (rows[i] < 0) continue;
      const uint8_t* srow = src.ScanLine(rows[i]);
      uint8_t* d = dst.ScanLine(y0 + i) + size_t(x0) * dbpp;
      if (!invert && !o.keyed && !o.replace) {
        // Plain stretch: three bytes a pixel from the column map.
        if (dbpp == 3) {
          // Four-byte moves, each spare byte overwritten by the next pixel; the last pixel, and
          // reads of the source's last column (its spare byte may lie past the row), move 3 bytes.
          // The map is monotonic: the last column's pixels lie at one end of the run.
          const int lastCol = src.Width() - 1;
          int wa = ja, wb = jb - 1;
          while (wa < wb && cols[wa] == lastCol) ++wa;
          while (wb > wa && cols[wb - 1] == lastCol) --wb;
          for (int j = ja; j < wa; ++j) std::memcpy(d + size_t(j) * 3, srow + size_t(cols[j]) * 3, 3);
          for (int j = wa; j < wb; ++j) {
            uint32_t v;
            std::memcpy(&v, srow + size_t(cols[j]) * 3, 4);
            std::memcpy(d + size_t(j) * 3, &v, 4);
          }
          for (int j = wb; j < jb; ++j) std::memcpy(d + size_t(j) * 3, srow + size_t(cols[j]) * 3, 3);
        } else {
          for (int j = ja; j < jb; ++j) std::memcpy(d + size_t(j) * 4, srow + size_t(cols[j]) * 4, 3);
        }
        continue;
      }
      for (int j = 0; j < nx; ++j, d += dbpp) {
        if (cols[j] < 0) continue;
        const uint8_t* s = srow + size_t(cols[j]) * sbpp;
        if (o.keyed && is(s, key)) continue;
        if (o.replace && is(s, from)) {
          if (o.dropTo) continue;
          s = to.data();
        }
        if (invert) {
          for (int c = 0; c < 3; ++c) d[c] ^= s[c];
        } else {
          std::memcpy(d, s, 3);
        }
      }
    }
  });
  dst.MarkChanged(TRect{x0, y0, x0 + nx, y0 + ny});
  return;
}

// Any other copy: each destination pixel's source value through colours (palettes, formats,
// keys, replacements, every raster operation); one bitmap as both reads all its source pixels
// before writing.
void CopyThroughColours(TBitmap& dst, const TBitmap& src, const TCopyMaps& m, const CopyOptions& o) {
  const std::vector<int>& cols = m.cols;
  const std::vector<int>& rows = m.rows;
  const int x0 = m.x0, y0 = m.y0, nx = m.nx, ny = m.ny, dbpp = m.dbpp, sbpp = m.sbpp;
  const bool same = m.same;
  // Each destination pixel's source value, in the destination's representation (palette index
  // or 0x00BBGGRR), or -1 to leave the pixel alone. The last conversion is remembered per band.
  struct TLast {
    TColor rgb = -1;
    uint8_t idx = 0;
  };
  auto toDst = [&](TColor rgb, TLast& last) -> int32_t {
    if (dbpp != 1) return rgb;
    if (rgb != last.rgb) {
      last.rgb = rgb;
      last.idx = TBitmap::NearestIndex(rgb);
    }
    return last.idx;
  };
  TLast first;
  int32_t toValue = o.replace && !o.dropTo ? toDst(o.to, first) : 0;
  auto gatherRow = [&](int i, int32_t* out, TLast& last) {
    const uint8_t* row = src.ScanLine(rows[i]);
    for (int j = 0; j < nx; ++j) {
      int sx = cols[j];
      if (sx < 0) {
        out[j] = -1;
        continue;
      }
      if (sbpp == 1 && dbpp == 1 && !o.keyed && !o.replace) {
        out[j] = row[sx];
        continue;
      }
      TColor c = ReadRgb(row, sx, sbpp);
      if (o.keyed && c == o.key) {
        out[j] = -1;
      } else if (o.replace && c == o.from) {
        out[j] = o.dropTo ? -1 : toValue;
      } else {
        out[j] = sbpp == 1 && dbpp == 1 ? int32_t(row[sx]) : toDst(c, last);
      }
    }
  };
  uint8_t pat[3] = {uint8_t(GetBValue(o.brush)), uint8_t(GetGValue(o.brush)), uint8_t(GetRValue(o.brush))};
  uint8_t patIdx = dbpp == 1 ? TBitmap::NearestIndex(o.brush) : 0;
  auto writeRow = [&](int i, const int32_t* v) {
    uint8_t* row = dst.ScanLine(y0 + i);
    for (int j = 0; j < nx; ++j) {
      if (v[j] < 0) continue;
      uint8_t* p = row + size_t(x0 + j) * dbpp;
      if (dbpp == 1) {
        uint8_t s = uint8_t(v[j]);
        *p = o.rop == cmSrcCopy ? s : o.rop == cmSrcInvert ? uint8_t(*p ^ s) : Rop3(o.rop, patIdx, s, *p);
        continue;
      }
      uint8_t s[3] = {uint8_t(GetBValue(v[j])), uint8_t(GetGValue(v[j])), uint8_t(GetRValue(v[j]))};
      for (int c = 0; c < 3; ++c)
        p[c] = o.rop == cmSrcCopy     ? s[c]
               : o.rop == cmSrcInvert ? uint8_t(p[c] ^ s[c])
                                      : Rop3(o.rop, pat[c], s[c], p[c]);
    }
  };
  // Rows are gathered and written on their own (within one bitmap all are gathered first).
  const int64_t pixels = int64_t(nx) * ny;
  if (same) {
    std::vector<int32_t> buf(size_t(nx) * ny);
    CopyRows(ny, pixels, [&](int ib, int ie) {
      TLast last;
      for (int i = ib; i < ie; ++i)
        if (rows[i] >= 0) gatherRow(i, buf.data() + size_t(i) * nx, last);
    });
    CopyRows(ny, pixels, [&](int ib, int ie) {
      for (int i = ib; i < ie; ++i)
        if (rows[i] >= 0) writeRow(i, buf.data() + size_t(i) * nx);
    });
  } else {
    CopyRows(ny, pixels, [&](int ib, int ie) {
      std::vector<int32_t> buf(static_cast<size_t>(nx));
      TLast last;
      for (int i = ib; i < ie; ++i) {
        if (rows[i] < 0) continue;
        gatherRow(i, buf.data(), last);
        writeRow(i, buf.data());
      }
    });
  }
  dst.MarkChanged(TRect{x0, y0, x0 + nx, y0 + ny});
}

// Copies with stretching, mirroring, clipping and the raster operation by one of the three ways
// above.
void StretchCopy(TBitmap& dst, const Box& dr, const TBitmap& src, const Box& sr, const CopyOptions& o) {
  const int64_t dw = dr.w, dh = dr.h, sw = sr.w, sh = sr.h;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // The axis maps of the last copy this thread made, kept for the next one: callers that copy
  // row by row (stretching many rows alike) would otherwise build, and allocate, the same column
  // map again for every row. One per thread, so that copies on several threads at once never
  // share one; a map is rebuilt whenever its arguments differ.
  thread_local TAxisMap xs, ys;
  if (!xs.Build(dr.x, dw, sr.x, sw, dst.Width(), src.Width())) return;
  if (!ys.Build(dr.y, dh, sr.y, sh, dst.Height(), src.Height())) return;
  const TCopyMaps m{xs.map,
                    ys.map,
                    xs.first,
                    ys.first,
                    int(xs.map.size()),
                    int(ys.map.size()),
                    dst.BytesPerPixel(),
                    src.BytesPerPixel(),
                    &dst == &src};
  const bool bytes = !o.keyed && !o.replace && m.dbpp == m.sbpp && (o.rop == cmSrcCopy || o.rop == cmSrcInvert);
  const bool straight = bytes && std::abs(dw) == std::abs(sw) && (dw < 0) == (sw < 0) && std::abs(dh) == std::abs(sh) &&
                        (dh < 0) == (sh < 0);
  if (straight) CopyRowPieces(dst, src, dr, sr, m, o);
  else if (!m.same && m.dbpp == m.sbpp && m.dbpp != 1 && (o.rop == cmSrcCopy || o.rop == cmSrcInvert))
    CopyStretchedBytes(dst, src, m, o);
  else CopyThroughColours(dst, src, m, o);
}

// Which pixels a fill has taken, one bit each, in blocks made on first use: the memory follows
// the part of the picture the region touches.
class TTakenPixels {
 public:
  TTakenPixels(int w, int h) : width_(w), blocks_(static_cast<size_t>(((int64_t(w) * h) >> kBlockBits) + 1)) {}
  bool Has(int x, int y) const {
    const uint64_t i = Index(x, y);
    const auto& block = blocks_[i >> kBlockBits];
    return block && ((block[(i & kBlockMask) >> 6] >> (i & 63)) & 1);
  }
  void Take(int x0, int x1, int y) {  // x0..x1-1
    for (uint64_t i = Index(x0, y), end = Index(x1, y); i < end; ++i) {
      auto& block = blocks_[i >> kBlockBits];
      if (!block) block = std::make_unique<uint64_t[]>(kBlockWords);  // zeroed
      block[(i & kBlockMask) >> 6] |= uint64_t(1) << (i & 63);
    }
  }

 private:
  static constexpr int kBlockBits = 18;  // 32 KB a block
  static constexpr uint64_t kBlockMask = (uint64_t(1) << kBlockBits) - 1;
  static constexpr size_t kBlockWords = (size_t(1) << kBlockBits) / 64;
  uint64_t Index(int x, int y) const { return uint64_t(y) * uint64_t(width_) + uint64_t(x); }
  int width_;
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

// Fills the 4-connected region of member pixels around (x, y), handing its maximal runs to
// paint in batches. Pixels are taken (marked) before they are painted and only untaken pixels
// are tested, so membership comes from the pixels as they were before the fill, whatever paint
// does to them. Work and memory follow the region: a bit per pixel in the blocks it touches,
// and a stack of row segments where a run is pushed on toward the side it was found from and
// only its overhang past its parent is pushed back (a scanline seed fill).
template <class Member, class Paint>
void FloodRegion(const TBitmap& bitmap, int x, int y, Member member, Paint paint) {
  const int W = bitmap.Width(), H = bitmap.Height();
  if (!member(bitmap.ScanLine(y), x)) return;
  TTakenPixels taken(W, H);
  Spans batch;
  auto take = [&](int y0, int l, int r) {  // l..r inclusive
    taken.Take(l, r + 1, y0);
    batch.push_back(Span{y0, l, r + 1});
    if (batch.size() >= 4096) {
      paint(batch);
      batch.clear();
    }
  };
  struct Segment {
    int y, l, r, dy;  // row y is scanned under the run l..r of row y - dy
  };
  std::vector<Segment> stack;
  auto push = [&](int sy, int l, int r, int dy) {
    if (sy >= 0 && sy < H && l <= r) stack.push_back(Segment{sy, l, r, dy});
  };
  {
    const uint8_t* row = bitmap.ScanLine(y);
    int l = x, r = x;
    while (l > 0 && member(row, l - 1)) --l;
    while (r + 1 < W && member(row, r + 1)) ++r;
    take(y, l, r);
    push(y + 1, l, r, 1);
    push(y - 1, l, r, -1);
  }
  while (!stack.empty()) {
    const Segment s = stack.back();
    stack.pop_back();
    const uint8_t* row = bitmap.ScanLine(s.y);
    auto inside = [&](int px) { return !taken.Has(px, s.y) && member(row, px); };
    for (int px = s.l; px <= s.r;) {
      if (!inside(px)) {
        ++px;
        continue;
      }
      int l = px, r = px;
      if (l == s.l)
        while (l > 0 && inside(l - 1)) --l;
      while (r + 1 < W && inside(r + 1)) ++r;
      take(s.y, l, r);
      push(s.y + s.dy, l, r, s.dy);
      push(s.y - s.dy, l, s.l - 1, -s.dy);
      push(s.y - s.dy, s.r + 1, r, -s.dy);
      px = r + 2;
    }
  }
  if (!batch.empty()) paint(batch);
}

}  // namespace

void TCanvas::FillRect(const TRect& r) {
  if (brush_.Style() == bsClear) return;
  TRect c = IntersectRect(Normalized(r), TRect{0, 0, bitmap_.Width(), bitmap_.Height()});
  if (c.IsEmpty()) return;
  // The first row is written span-wise, the others copied from it.
  Spans first{Span{c.Top, c.Left, c.Right}};
  WriteSpans(bitmap_, first, ColorToRGB(brush_.Color()), pmCopy);
  size_t bytes = size_t(c.Width()) * bitmap_.BytesPerPixel(), off = size_t(c.Left) * bitmap_.BytesPerPixel();
  const uint8_t* src = bitmap_.ScanLine(c.Top) + off;
  MemoryRows(c.Top + 1, c.Bottom, bytes * c.Height(), [&](int b, int e) {
    for (int y = b; y < e; ++y) std::memcpy(bitmap_.ScanLine(y) + off, src, bytes);
  });
  bitmap_.MarkChanged(c);
}

void TCanvas::FrameRect(const TRect& r) {
  if (brush_.Style() == bsClear) return;
  TRect n = Normalized(r);
  if (n.IsEmpty()) return;
  TPoint path[4] = {{n.Left, n.Top}, {n.Right - 1, n.Top}, {n.Right - 1, n.Bottom - 1}, {n.Left, n.Bottom - 1}};
  Spans s;
  ThinPath(s, path, true, Clip{bitmap_.Width(), bitmap_.Height()}, false);
  WriteSpans(bitmap_, s, ColorToRGB(brush_.Color()), pmCopy);
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style, int tolerance) {
  int W = bitmap_.Width(), H = bitmap_.Height();
  if (x < 0 || y < 0 || x >= W || y >= H) return;
  TColor key = ColorToRGB(color);
  bool surface = style == fsSurface;
  // Membership: matching the key for fsSurface, not matching it for fsBorder; a channel matches
  // within the tolerance (0: equal).
  const int tol = std::clamp(tolerance, 0, 255);
  uint8_t kb = uint8_t(GetBValue(key)), kg = uint8_t(GetGValue(key)), kr = uint8_t(GetRValue(key));
  auto near = [tol](int a, int b) { return std::abs(a - b) <= tol; };
  auto rgbMember = [=](auto bpp) {
    return [=](const uint8_t* row, int px) {
      const uint8_t* p = row + size_t(px) * decltype(bpp)::value;
      const bool match =
          tol == 0 ? p[0] == kb && p[1] == kg && p[2] == kr : near(p[0], kb) && near(p[1], kg) && near(p[2], kr);
      return match == surface;
    };
  };
  std::array<bool, 256> member8{};
  for (int i = 0; i < 256; ++i) {
    const TColor c = TBitmap::Palette8()[i];
    const bool match = near(GetRValue(c), kr) && near(GetGValue(c), kg) && near(GetBValue(c), kb);
    member8[i] = match == surface;
  }
  // A clear brush paints nothing, so there is nothing to find.
  if (brush_.Style() == bsClear) return;
  const TColor fill = ColorToRGB(brush_.Color());
  auto paint = [&](const Spans& spans) { WriteSpans(bitmap_, spans, fill, pmCopy); };
  switch (bitmap_.BytesPerPixel()) {
    case 1:
      FloodRegion(
          bitmap_, x, y, [&](const uint8_t* row, int px) { return member8[row[px]]; }, paint);
      break;
    case 3: FloodRegion(bitmap_, x, y, rgbMember(std::integral_constant<int, 3>{}), paint); break;
    default: FloodRegion(bitmap_, x, y, rgbMember(std::integral_constant<int, 4>{}), paint); break;
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
  CopyOptions o;
  o.rop = copyMode_;
  o.keyed = src.Transparent();
  o.key = ColorToRGB(src.TransparentColor());
  o.brush = ColorToRGB(brush_.Color());
  StretchCopy(bitmap_, Box{x, y, src.Width(), src.Height()}, src, Box{0, 0, src.Width(), src.Height()}, o);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& src) {
  CopyOptions o;
  o.rop = copyMode_;
  o.keyed = src.Transparent();
  o.key = ColorToRGB(src.TransparentColor());
  o.brush = ColorToRGB(brush_.Color());
  StretchCopy(bitmap_, BoxOf(dest), src, Box{0, 0, src.Width(), src.Height()}, o);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& src, const TRect& srcRect) {
  CopyOptions o;
  o.rop = copyMode_;
  o.brush = ColorToRGB(brush_.Color());
  StretchCopy(bitmap_, BoxOf(dest), src.Bitmap(), BoxOf(srcRect), o);
}

void TCanvas::BitBlt(int x, int y, int w, int h, const TCanvas& src, int sx, int sy, TCopyMode rop) {
  CopyOptions o;
  o.rop = rop;
  o.brush = ColorToRGB(brush_.Color());
  StretchCopy(bitmap_, Box{x, y, w, h}, src.Bitmap(), Box{sx, sy, w, h}, o);
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& src, const TRect& srcRect, TColor color) {
  CopyOptions o;
  o.rop = copyMode_;
  o.replace = true;
  o.from = ColorToRGB(color);
  o.to = ColorToRGB(brush_.Color());
  o.dropTo = brush_.Style() == bsClear;
  o.brush = o.to;
  StretchCopy(bitmap_, BoxOf(dest), src, BoxOf(srcRect), o);
}

}  // namespace vorbel
