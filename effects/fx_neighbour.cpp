// Neighbourhood operations of TzelPaintFX: blurs, mosaics, emboss, seamless tiling, shadows and
// contour tracing. All work in place; where a pixel reads neighbours that the same pass has
// already changed, the visiting order below is what decides the result.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"
#include "platform/parallel.h"

namespace vorbel {

using fx::Ensure24;
using fx::IsEmpty;
using fx::RowBytes;

namespace {

// d[i] = (u[i - off] + l[i - off] + u[i + off] + l[i + off]) div 4 over n bytes, for a row d
// that is neither u nor l (so the order of the writes does not matter and the loop vectorises).
void Mean4Apart(uint8_t* __restrict d, const uint8_t* __restrict u, const uint8_t* __restrict l, size_t n, size_t off) {
  if (n == 0) return;
  // The partners as pointers of their own: an unsigned index i - off would wrap below zero.
  const uint8_t* __restrict ul = u - off;
  const uint8_t* __restrict ur = u + off;
  const uint8_t* __restrict ll = l - off;
  const uint8_t* __restrict lr = l + off;
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((ul[i] + ll[i] + ur[i] + lr[i]) >> 2);
}

// The blur of one row through the column tables, pixel by pixel from the left, reading the
// rows as they are at that moment (u or l may be the row being written).
void Mean4InOrder(uint8_t* d, const uint8_t* u, const uint8_t* l, const int* left, const int* right, int from, int to) {
  for (int x = from; x < to; ++x) {
    const int a = left[x] * 3, b = right[x] * 3;
    uint8_t* p = d + x * 3;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((u[a + c] + l[a + c] + u[b + c] + l[b + c]) >> 2);
  }
}

// SplitBlur in place, on the pool, with the bytes of the row-by-row order (h > 2a); false, with
// nothing done, for a picture too narrow.
// Row y reads rows y - a (already new) and y + a (still old). The first a rows read themselves
// (in order) and the row a below; they depend on nothing new and go first. Every middle row y
// (a <= y < h - a) reads new row y - a and old row y + a only, so the rows of one remainder
// y mod a form a chain and the a chains are independent. The last a rows read a middle row and
// one of rows 1 .. a, all new by then; they go last.
// Within a chain each pixel reads columns x - a .. x + a of the two rows, except the last a
// columns, which also read columns 1 .. a (w - x). The chains are taken in groups of neighbouring
// chains, whose rows a group visits in order, and a group's steps are cut into blocks of hs steps
// and column tiles. In a block, tile j first computes a trapezoid that loses a columns on each
// side per step (so all it reads of the previous step it computed itself, and all it reads of the
// next row is still old); then the triangle about each inner tile edge grows back, reading what
// the two trapezoids beside it left. The last a columns are the triangle at the right edge; the
// old columns 1 .. a that it reads of the row below are saved by tile 0 before it changes them.
// Each trapezoid waits only for the two triangles beside it in the block before, each triangle
// for the two trapezoids beside it, so the blocks overlap without a barrier between them.
bool SplitBlurBands(TBitmap& Bmp, int a, const int* left, const int* right) {
  constexpr int kAheadSteps = 4;
  constexpr int64_t kMaxTasks = 1 << 20;
  const int w = Bmp.Width(), h = Bmp.Height();
  // Too narrow for a tile that keeps columns 0 .. a for one step: the rows in order.
  if (w - 2 * a - 1 < a) return false;
  const size_t ra = static_cast<size_t>(a) * 3;
  // Old columns 1 .. a of the rows, for the last columns of the row above.
  std::vector<uint8_t> saved(static_cast<size_t>(h) * ra);
  // One middle row's pixels from .. to - 1.
  auto segment = [&](int y, int from, int to) {
    uint8_t* d = Bmp.ScanLine(y);
    const uint8_t* u = Bmp.ScanLine(y - a);
    const uint8_t* l = Bmp.ScanLine(y + a);
    const int m0 = std::clamp(a, from, to), m1 = std::clamp(w - a, from, to);
    Mean4InOrder(d, u, l, left, right, from, m0);
    Mean4Apart(d + m0 * 3, u + m0 * 3, l + m0 * 3, static_cast<size_t>(m1 - m0) * 3, ra);
    const uint8_t* ls = saved.data() + static_cast<size_t>(y + a) * ra - 3;  // column c at ls + 3 c
    for (int x = m1; x < to; ++x) {
      const int p = left[x] * 3, q = right[x] * 3;
      uint8_t* o = d + x * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>((u[p + c] + l[p + c] + u[q + c] + ls[q + c]) >> 2);
    }
  };
  // Tiles cut columns 0 .. w - a - 1; the triangle at the right edge also takes the last a.
  const int mid = w - a;
  const int threads = ThreadCount();
  // About one task per thread runs at once: groups times tiles. Wider tiles cost less per
  // pixel (less that a neighbour computed is read across), so the chains make the groups first.
  const int slots = threads;
  const int maxTiles = std::max(1, mid / (5 * a + 1));
  const int groups = std::min(a, slots);
  const int tiles = std::min(maxTiles, (slots + groups - 1) / groups);
  // One tile loses a columns per step on its right only.
  const int hs = tiles == 1 ? (mid - a - 1) / a : (mid / tiles - a - 1) / (2 * a);
  auto bound = [&](int j) { return static_cast<int>(static_cast<int64_t>(mid) * j / tiles); };
  auto steps = [&](int c) { return (h - a - 1 - c) / a; };
  auto firstChain = [&](int g) { return static_cast<int>(static_cast<int64_t>(a) * g / groups); };
  // Tasks: the first rows (a), the last rows (a), then per group and block its tiles' trapezoids
  // and its triangles (tiles of each).
  std::vector<int> base(groups + 1), blocks(groups);
  base[0] = 2 * a;
  const int perBlock = 2 * tiles;
  int64_t count = base[0];
  for (int g = 0; g < groups; ++g) {
    blocks[g] = (steps(firstChain(g)) + hs - 1) / hs;
    count += static_cast<int64_t>(blocks[g]) * perBlock;
  }
  // Blocks of a few steps on a tall and narrow picture: tasks too many and too small to pay.
  if (count > kMaxTasks) return false;
  for (int g = 0; g < groups; ++g) base[g + 1] = base[g] + blocks[g] * perBlock;
  auto trapezoid = [&](int g, int K, int j) { return base[g] + K * perBlock + j; };
  auto triangle = [&](int g, int K, int j) { return base[g] + K * perBlock + tiles + j - 1; };  // j = 1 .. tiles
  std::vector<int> waits(base[groups], 0);
  int lastWaits = a;
  for (int g = 0; g < groups; ++g) {
    const int chains = firstChain(g + 1) - firstChain(g);
    for (int K = 0; K < blocks[g]; ++K) {
      for (int j = 0; j < tiles; ++j) waits[trapezoid(g, K, j)] = K == 0 ? chains : (j > 0) + 1;
      for (int j = 1; j <= tiles; ++j) waits[triangle(g, K, j)] = j < tiles ? 2 : tiles > 1 ? 2 : 1;
    }
    lastWaits += blocks[g] > 0 ? tiles : 0;
  }
  for (int y = 0; y < a; ++y) waits[a + y] = lastWaits;
  auto releaseLast = [&](auto& release) {
    for (int y = 0; y < a; ++y) release(a + y);
  };
  std::vector<int> chainsFrom(groups + 1);
  for (int g = 0; g <= groups; ++g) chainsFrom[g] = firstChain(g);
  auto groupOf = [&](int c) {
    return static_cast<int>(std::upper_bound(chainsFrom.begin(), chainsFrom.end(), c) - chainsFrom.begin()) - 1;
  };
  RunTaskGraph(waits, [&](int t, auto& release) {
    if (t < a) {
      // First row t, in order.
      Mean4InOrder(Bmp.ScanLine(t), Bmp.ScanLine(t), Bmp.ScanLine(t + a), left, right, 0, w);
      const int g = groupOf(t);
      if (blocks[g] > 0)
        for (int j = 0; j < tiles; ++j) release(trapezoid(g, 0, j));
      releaseLast(release);
      return;
    }
    if (t < 2 * a) {
      // Last row h - a + (t - a).
      const int y = h - a + (t - a);
      const int ly = std::min(h - y, h - 1);
      uint8_t* d = Bmp.ScanLine(y);
      const uint8_t* u = Bmp.ScanLine(y - a);
      const uint8_t* l = Bmp.ScanLine(ly);
      Mean4InOrder(d, u, l, left, right, 0, a);
      Mean4Apart(d + ra, u + ra, l + ra, static_cast<size_t>(w - 2 * a) * 3, ra);
      Mean4InOrder(d, u, l, left, right, w - a, w);
      return;
    }
    const int g = static_cast<int>(std::upper_bound(base.begin(), base.end(), t) - base.begin()) - 1;
    const int K = (t - base[g]) / perBlock, r = (t - base[g]) % perBlock;
    const int c0 = firstChain(g), c1 = firstChain(g + 1), k0 = 1 + K * hs;
    const bool isTrapezoid = r < tiles;
    const int j = isTrapezoid ? r : r - tiles + 1;
    for (int i = 0; i < hs; ++i)
      for (int c = c0; c < c1 && k0 + i <= steps(c); ++c) {
        const int y = c + a * (k0 + i);
        int lo, hi;
        if (isTrapezoid) {
          // Tile 0 is the only one to change columns 1 .. a: it keeps them of the row below first.
          if (j == 0) std::memcpy(saved.data() + static_cast<size_t>(y + a) * ra, Bmp.ScanLine(y + a) + 3, ra);
          lo = j == 0 ? 0 : bound(j) + a * i;
          hi = bound(j + 1) - a * i;
        } else {
          lo = bound(j) - a * i;
          hi = j == tiles ? w : bound(j) + a * i;
        }
        if (lo >= hi) continue;
        // The old row that this chain reads a few steps on: rows a steps apart are too far apart
        // for the processor to fetch ahead by itself.
        const int ahead = y + a * (1 + kAheadSteps);
        if (ahead < h) {
          const int pl = std::max(0, lo - a * kAheadSteps), ph = std::min(w, hi + a * kAheadSteps);
          fx::Prefetch(Bmp.ScanLine(ahead) + 3 * pl, 3 * static_cast<size_t>(ph - pl));
        }
        segment(y, lo, hi);
      }
    const bool lastBlock = K + 1 == blocks[g];
    if (isTrapezoid) {
      release(triangle(g, K, j + 1));
      if (j > 0) release(triangle(g, K, j));
      // The right edge's triangle reads the columns 1 .. a that tile 0 saved and changed.
      if (j == 0 && tiles > 1) release(triangle(g, K, tiles));
    } else {
      if (!lastBlock) {
        if (j < tiles) release(trapezoid(g, K + 1, j));
        release(trapezoid(g, K + 1, j - 1));
      } else {
        releaseLast(release);
      }
    }
  });
  return true;
}

// One row of a shadow: p takes n + 1 where n's blue is lower. Written as masks, without a
// branch: a photograph's comparisons are too irregular to predict.
void ShadowRow(uint8_t* __restrict p, const uint8_t* __restrict n, int count) {
  for (int x = 0; x < count; ++x, p += 3, n += 3) {
    const uint32_t m = 0u - static_cast<uint32_t>(n[0] < p[0]);
    const uint32_t nv = n[0] | n[1] << 8 | static_cast<uint32_t>(n[2]) << 16;
    const uint32_t pv = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    // Each byte of nv plus one, modulo 256, without carries between the bytes.
    const uint32_t inc = ((nv & 0x7F7F7Fu) + 0x010101u) ^ (nv & 0x808080u);
    const uint32_t r = pv ^ ((pv ^ inc) & m);
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(r >> 8);
    p[2] = static_cast<uint8_t>(r >> 16);
  }
}

// f(y, partner) for the rows y of y0 .. y1 - 1, where row y is computed from the old row
// partner = y + d (d != 0), which the row-by-row order reads before it changes (it visits the
// rows from the top for d > 0, from the bottom for d < 0). On the pool the rows go in chunks,
// each in that order; the partner rows that a neighbouring chunk changes are saved first.
template <class F>
void RowsFromOldPartner(TBitmap& Bmp, int y0, int y1, int d, F f) {
  if (y0 >= y1) return;
  const int ad = std::abs(d);
  if (ThreadCount() == 1) {
    for (int k = 0; k < y1 - y0; ++k) {
      const int y = d > 0 ? y0 + k : y1 - 1 - k;
      f(y, Bmp.ScanLine(y + d));
    }
    return;
  }
  const int chunk = std::max(32, 4 * ad), chunks = (y1 - y0 + chunk - 1) / chunk;
  const size_t rb = RowBytes(Bmp);
  // Chunk c's saved rows are the partners just past its end (d > 0) or before its start.
  auto savedFirst = [&](int c) { return d > 0 ? y0 + (c + 1) * chunk : y0 + c * chunk - ad; };
  std::vector<uint8_t> saved(static_cast<size_t>(chunks) * ad * rb);
  auto savedRow = [&](int c, int y) { return saved.data() + (static_cast<size_t>(c) * ad + (y - savedFirst(c))) * rb; };
  ParallelRows(0, chunks, [&](int b, int e) {
    for (int c = b; c < e; ++c)
      for (int y = savedFirst(c); y < savedFirst(c) + ad; ++y)
        if (y >= y0 && y < y1) std::memcpy(savedRow(c, y), Bmp.ScanLine(y), rb);
  });
  ParallelRows(0, chunks, [&](int b, int e) {
    for (int c = b; c < e; ++c) {
      const int from = y0 + c * chunk, to = std::min(y1, from + chunk);
      for (int k = 0; k < to - from; ++k) {
        const int y = d > 0 ? from + k : to - 1 - k;
        const int p = y + d;
        const bool elsewhere = p >= y0 && p < y1 && (p < from || p >= to);
        f(y, elsewhere ? static_cast<const uint8_t*>(savedRow(c, p)) : Bmp.ScanLine(p));
      }
    }
  });
}

// Shadow on a 24-bit bitmap: pixel p takes n + 1 (each channel modulo 256) when n's blue is
// lower, n being the pixel (dx, dy) away. Rows are visited so that the row holding n is never
// one already changed, which makes the in-place result equal to comparing on the old picture.
void Shadow(TBitmap& Bmp, int dx, int dy) {
  Ensure24(Bmp);
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w < 5 || h < 5) return;
  const int x0 = dx > 0 ? 0 : 4, x1 = dx > 0 ? w - 5 : w - 1;
  const int y0 = dy > 0 ? 0 : 4, y1 = dy > 0 ? h - 4 : h;
  RowsFromOldPartner(Bmp, y0, y1, dy, [&](int y, const uint8_t* partner) {
    ShadowRow(Bmp.ScanLine(y) + x0 * 3, partner + (x0 + dx) * 3, x1 - x0 + 1);
  });
}

// "Extended precision, rounded to double, then to an integer" for the seamless bands.
inline uint8_t BandValue(int far, int near, int depth, int step) {
  const extended v = (static_cast<extended>(far - near) / depth) * step + near;
  return static_cast<uint8_t>(RoundViaDouble(v));
}

}  // namespace

void TzelPaintFX::SplitBlur(TBitmap& Bmp, int Amount) {
  if (Amount == 0) return;
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int w = Bmp.Width(), h = Bmp.Height();
  // A negative amount names the same four pixels wherever they lie inside the picture (upper
  // and lower swap); beyond the larger side every amount reads the same pixels.
  const int a = static_cast<int>(std::min<int64_t>(std::llabs(static_cast<int64_t>(Amount)), std::max(w, h)));

  // Column tables; the text's right column W - x is W at x = 0 when a >= W: the last column.
  std::vector<int> left(w), right(w);
  for (int x = 0; x < w; ++x) {
    left[x] = x - a >= 0 ? x - a : x;
    right[x] = x + a < w ? x + a : std::min(w - x, w - 1);
  }
  if (ThreadCount() > 1 && h > 2 * a && SplitBlurBands(Bmp, a, left.data(), right.data())) return;
  // Pixels a..w-a-1 have both partners a columns away.
  const int mid0 = std::min(a, w), mid1 = std::max(mid0, w - a);

  for (int y = 0; y < h; ++y) {
    const int uy = y - a >= 0 ? y - a : y;
    const int ly = y + a < h ? y + a : std::min(h - y, h - 1);
    uint8_t* d = Bmp.ScanLine(y);
    const uint8_t* u = Bmp.ScanLine(uy);
    const uint8_t* l = Bmp.ScanLine(ly);
    if (uy == y || ly == y) {
      Mean4InOrder(d, u, l, left.data(), right.data(), 0, w);
    } else {
      Mean4InOrder(d, u, l, left.data(), right.data(), 0, mid0);
      Mean4Apart(d + mid0 * 3, u + mid0 * 3, l + mid0 * 3, static_cast<size_t>(mid1 - mid0) * 3,
                 static_cast<size_t>(a) * 3);
      Mean4InOrder(d, u, l, left.data(), right.data(), mid1, w);
    }
  }
}

void TzelPaintFX::GaussianBlur(TBitmap& Bmp, int Amount) {
  for (int64_t i = 0; i <= Amount; ++i) SplitBlur(Bmp, 3);
}

void TzelPaintFX::AntiAlias(TBitmap& Bmp) { AntiAliasRect(Bmp, 0, 0, Bmp.Width(), Bmp.Height()); }

void TzelPaintFX::AntiAliasRect(TBitmap& Bmp, int X1, int Y1, int X2, int Y2) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  const int w = Bmp.Width(), h = Bmp.Height();
  X1 = std::max(X1, 1);
  Y1 = std::max(Y1, 1);
  X2 = std::min(X2, w - 2);
  Y2 = std::min(Y2, h - 2);
  Ensure24(Bmp);
  if (X1 > X2 || Y1 > Y2) return;
  // Per row: the sum of the upper (already new), lower and right (both still old) neighbours
  // first, then the running chain with the left neighbour, which is new. Every pixel depends on
  // the new pixels above and to the left, so the rows stay on one thread, in order.
  const size_t n = static_cast<size_t>(X2 - X1 + 1) * 3;
  std::vector<uint16_t> sum(n);
  for (int y = Y1; y <= Y2; ++y) {
    uint8_t* d = Bmp.ScanLine(y) + X1 * 3;
    const uint8_t* u = Bmp.ScanLine(y - 1) + X1 * 3;
    const uint8_t* l = Bmp.ScanLine(y + 1) + X1 * 3;
    uint16_t* s = sum.data();
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<uint16_t>(u[i] + l[i] + d[i + 3]);
    // The left neighbour's new channels are carried in registers, not read back from the row.
    unsigned b = d[-3], g = d[-2], r = d[-1];
    for (size_t i = 0; i < n; i += 3) {
      d[i] = static_cast<uint8_t>(b = (s[i] + b) >> 2);
      d[i + 1] = static_cast<uint8_t>(g = (s[i + 1] + g) >> 2);
      d[i + 2] = static_cast<uint8_t>(r = (s[i + 2] + r) >> 2);
    }
  }
}

void TzelPaintFX::Smooth(TBitmap& Bmp, int Amount) {}

void TzelPaintFX::Mosaic(TBitmap& Bmp, int Size) {
  if (Size <= 1) return;
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int w = Bmp.Width(), h = Bmp.Height();
  const size_t n = RowBytes(Bmp);
  // A block larger than the picture is the whole picture (and the steps cannot overflow).
  const int sx = std::min(Size, w), sy = std::min(Size, h);
  // Rows of blocks are independent: bands of them on the pool.
  ParallelRows(0, (h + sy - 1) / sy, [&](int bb, int be) {
    for (int by = bb * sy; by < std::min(h, be * sy); by += sy) {
      // The block's first row: runs of each block's first pixel, which itself stays.
      uint8_t* top = Bmp.ScanLine(by);
      for (int bx = 0; bx < w; bx += sx) {
        const uint8_t* c = top + bx * 3;
        const int end = bx + std::min(sx, w - bx);
        for (int x = bx + 1; x < end; ++x) std::memcpy(top + x * 3, c, 3);
      }
      // The block's other rows repeat it.
      const int last = by + std::min(sy, h - by);
      for (int y = by + 1; y < last; ++y) std::memcpy(Bmp.ScanLine(y), top, n);
    }
  });
}

void TzelPaintFX::Triangles(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int w = Bmp.Width(), h = Bmp.Height();
  int A = std::max(Amount, 5);
  A = (A / 2) * 2 + 1;
  const int half = A / 2;
  // A row reads only itself: bands of rows on the pool.
  ParallelRows(0, h, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      int t = y % (A - 1);
      if (t > half) t = 2 * half - t;
      if (t == 0) t = A;
      const int s = std::abs(half - y % A) + half;
      uint8_t* row = Bmp.ScanLine(y);
      uint8_t colour[3] = {row[0], row[1], row[2]};
      // x mod t and x mod s, kept as counters.
      int mt = 0, ms = 0;
      for (int x = 0; x < w; ++x) {
        uint8_t* p = row + x * 3;
        if (mt == 0 || ms == 1) std::memcpy(colour, p, 3);
        else std::memcpy(p, colour, 3);
        if (++mt == t) mt = 0;
        if (++ms == s) ms = 0;
      }
    }
  });
}

void TzelPaintFX::Emboss(TBitmap& Bmp) {
  Ensure24(Bmp);
  const int w = Bmp.Width(), h = Bmp.Height();
  if (w < 4 || h < 2) return;
  const size_t n = static_cast<size_t>(w - 3) * 3;
  RowsFromOldPartner(Bmp, 0, h - 1, 1, [&](int y, const uint8_t* below) {
    uint8_t* __restrict d = Bmp.ScanLine(y);
    const uint8_t* __restrict nb = below + 9;
    const size_t count = n;
    for (size_t i = 0; i < count; ++i) d[i] = static_cast<uint8_t>((d[i] + 255 - nb[i]) >> 1);
  });
}

void TzelPaintFX::MakeSeamless(TBitmap& Bmp, int Depth) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int w = Bmp.Width(), h = Bmp.Height();
  // Depth 0 would divide by zero; like a negative depth it leaves no bands, only the copies.
  const int hb = Depth > 0 ? h / Depth : 0, wb = Depth > 0 ? w / Depth : 0;
  const size_t n = RowBytes(Bmp);

  std::memmove(Bmp.ScanLine(0), Bmp.ScanLine(h - 1), n);
  if (hb > 1) {
    // Depth 1 makes the band's far row the row below the picture: the last row stands in.
    const uint8_t* t = Bmp.ScanLine(0);
    // The band's rows read rows 0 and hb (or, for depth 1, the last row, itself in the band:
    // each of its bytes is read before it is written, so the copy holds what they read).
    const std::vector<uint8_t> far(Bmp.ScanLine(std::min(hb, h - 1)), Bmp.ScanLine(std::min(hb, h - 1)) + n);
    const uint8_t* m = far.data();
    ParallelRows(1, hb, [&](int rb, int re) {
      for (int r = rb; r < re; ++r) {
        uint8_t* d = Bmp.ScanLine(r);
        for (size_t i = 0; i < n; ++i) d[i] = BandValue(m[i], t[i], hb, r);
      }
    });
  }
  // Each row's right band reads only that row.
  ParallelRows(0, h, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      uint8_t* row = Bmp.ScanLine(y);
      uint8_t* l = row + (w - 1) * 3;
      std::memmove(l, row, 3);
      const uint8_t* f = row + (w - wb) * 3;
      for (int c = 1; c < wb; ++c) {
        uint8_t* d = row + (w - 1 - c) * 3;
        uint8_t v[3];
        for (int k = 0; k < 3; ++k) v[k] = BandValue(f[k], l[k], wb, c);
        std::memcpy(d, v, 3);
      }
    }
  });
}

void TzelPaintFX::ShadowUpLeft(TBitmap& Bmp) { Shadow(Bmp, 4, 4); }
void TzelPaintFX::ShadowUpRight(TBitmap& Bmp) { Shadow(Bmp, -4, 4); }
void TzelPaintFX::ShadowDownLeft(TBitmap& Bmp) { Shadow(Bmp, 4, -4); }
void TzelPaintFX::ShadowDownRight(TBitmap& Bmp) { Shadow(Bmp, -4, -4); }

void TzelPaintFX::Trace(TBitmap& Bmp) {
  // The regions are those of the picture's 8-bit conversion.
  TBitmap m;
  m.Assign(Bmp);
  m.SetPixelFormat(pf8bit);
  Ensure24(Bmp);
  const int w = Bmp.Width(), h = Bmp.Height();
  auto black = [&](int x, int y) { std::memset(Bmp.ScanLine(y) + x * 3, 0, 3); };
  // The scan goes row by row, pixel by pixel, to the right neighbour and then the one below.
  // Its first difference fixes the colour c and blackens its pixel; from then on each
  // difference blackens the neighbour when the pixel is of colour c and the pixel itself
  // otherwise. Only blackening follows, read from the 8-bit copy, so after the first difference
  // the order no longer matters: bands of rows then blacken the pixels of their own rows.
  int fy = -1, fx = 0, fk = 0;
  uint8_t c = 0;
  for (int y = 0; y + 1 < h && fy < 0; ++y) {
    const uint8_t* row = m.ScanLine(y);
    const uint8_t* below = m.ScanLine(y + 1);
    for (int x = 0; x + 2 < w && fy < 0; ++x)
      for (int k = 0; k < 2 && fy < 0; ++k)
        if ((k == 0 ? row[x + 1] : below[x]) != row[x]) {
          fy = y;
          fx = x;
          fk = k;
          c = k == 0 ? row[x + 1] : below[x];
        }
  }
  if (fy < 0) return;
  black(fx, fy);
  // Whether the difference at (x, y), neighbour k, comes after the first one.
  auto later = [&](int y, int x, int k) { return y != fy ? y > fy : x != fx ? x > fx : k > fk; };
  ParallelRows(fy, h, [&](int b, int e) {
    for (int t = b; t < e; ++t) {
      // Row t's own differences, where they blacken a pixel of row t.
      if (t + 1 < h) {
        const uint8_t* row = m.ScanLine(t);
        const uint8_t* below = m.ScanLine(t + 1);
        for (int x = 0; x + 2 < w; ++x) {
          const uint8_t v = row[x];
          if (row[x + 1] != v && later(t, x, 0)) black(v == c ? x + 1 : x, t);
          if (below[x] != v && v != c && later(t, x, 1)) black(x, t);
        }
      }
      // The differences of the row above with the pixel below, of colour c above.
      if (t > 0) {
        const uint8_t* above = m.ScanLine(t - 1);
        const uint8_t* row = m.ScanLine(t);
        for (int x = 0; x + 2 < w; ++x)
          if (above[x] == c && row[x] != c && later(t - 1, x, 1)) black(x, t);
      }
    }
  });
}

}  // namespace vorbel
