// Displacement distortions of TzelPaintFX: whole pixels or rows move to new places, nothing is
// blended. Offsets that depend on the column only (waves, ripples) or on a colour sum only
// (height map) are tabled once per call; the wings table their row and column terms.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/random.h"

namespace vorbel {

using fx::Ensure24;
using fx::IsEmpty;
using fx::RowBytes;

namespace {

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

// Moves pixels x0 .. x1 - 1 of a row to their own address plus to[x] (a whole number of rows
// down, or 0). The targets lie in this row only at the pixel itself, so the row is read
// unchanged.
inline void ScatterSpan(uint8_t* row, int x0, int x1, const ptrdiff_t* to) {
  for (int x = x0; x < x1; ++x) CopyPixel(row + 3 * x + to[x], row + 3 * x);
}

// Pixels that move within their own column can be moved band by band: a band a few hundred
// pixels wide keeps the rows it reads and writes in the cache.
constexpr int kBand = 1024;

// HeightMap scatters each band over up to Amount rows above it: narrower bands stay cached.
constexpr int kHeightBand = 1024;

// The source rows first down to last (first >= last) move down within their columns, pixel x
// by shift[x] >= 0 rows; pixels that receive nothing keep their values. Each target row is
// gathered from the rows above it, bottom-up: those still hold what they held, so this gives
// what moving the source rows bottom-up gives, with every row written in order.
void ShiftColumnsDown(TBitmap& Bmp, int64_t first, int64_t last, const std::vector<int>& shift) {
  const int W = Bmp.Width();
  const auto [lo, hi] = std::minmax_element(shift.begin(), shift.end());
  const ptrdiff_t step = Bmp.RowStep();
  std::vector<ptrdiff_t> from(shift.size());
  for (int x = 0; x < W; ++x) from[x] = 3 * static_cast<ptrdiff_t>(x) - shift[x] * step;
  for (int64_t r = first + *hi; r >= last + *lo; --r) {
    uint8_t* row = Bmp.ScanLine(static_cast<int>(r));
    if (r - *hi >= last && r - *lo <= first) {
      for (int x = 0; x < W; ++x) CopyPixel(row + 3 * x, row + from[x]);
    } else {
      for (int x = 0; x < W; ++x) {
        const int64_t y = r - shift[x];
        if (y >= last && y <= first) CopyPixel(row + 3 * x, row + from[x]);
      }
    }
  }
}

// Round(|v|) when that is an index below n, else -1 (also for NaN and infinities).
inline int64_t AbsRoundIndex(extended v, int n) {
  const extended a = std::fabs(v);
  if (!(a < n)) return -1;
  const int64_t r = Round(a);
  return r < n ? r : -1;
}

// Position on the curve of Squeeze and Split: y / (H - 1), and 0 for a one-row picture.
inline extended CurveAt(int y, int h) { return h > 1 ? static_cast<extended>(y) / (h - 1) : 0; }

// A magnitude no larger than `limit` (>= 0); INT_MIN has no int magnitude but is beyond it.
inline int MagnitudeUpTo(int amount, int limit) {
  return static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(amount)), limit));
}

// ---- Wings ----

using TTerm = extended (*)(extended T, int64_t i);

extended CosRow(extended T, int64_t p) { return T * std::cos(p / T); }
extended SinRow(extended T, int64_t p) { return T * std::sin(p / T); }
extended WavyRow(extended T, int64_t p) { return T * std::sin(p / T) * std::cos(1.5L * p / T); }
extended NegSinCol(extended T, int64_t q) { return -T * std::sin(q / T); }
extended NegCosCol(extended T, int64_t q) { return -T * std::cos(q / T); }
extended FlyerCol(extended T, int64_t q) { return -std::tan(q / T) / T; }
extended FlipoverCol(extended T, int64_t q) { return -std::tan(q / T) / (T * T); }
extended WavyCol(extended T, int64_t q) { return -T * std::sin(2 * q / T) * std::cos(q / T); }

// nx = Round(|(x + XC * cx) + XR * ry|), ny = Round(|(y + YR * ry) + YC * cx|).
struct TWingsRule {
  TTerm Row, Col;
  int XC, XR, YR, YC;
  bool Backward;  // rows from the bottom, pixels from the right
};

constexpr TWingsRule kDeep{CosRow, NegSinCol, 1, 1, 1, 1, false};
constexpr TWingsRule kDown{CosRow, NegSinCol, 1, -1, 1, -1, false};
constexpr TWingsRule kUp{CosRow, NegSinCol, -1, 1, -1, 1, false};
constexpr TWingsRule kFold{SinRow, NegCosCol, 1, 1, 1, 1, false};
constexpr TWingsRule kTouche{CosRow, NegSinCol, 1, 1, 1, 1, true};
constexpr TWingsRule kFlyer{CosRow, FlyerCol, 1, 1, 1, 1, false};
constexpr TWingsRule kFlipover{SinRow, FlipoverCol, 1, 1, 1, 1, false};
constexpr TWingsRule kWavy{WavyRow, WavyCol, 1, 1, 1, 1, false};

// How nx is found for the pixels of one column term in one row.
enum class TNx : uint8_t { Quick, Exact, Never };

void Wings(TBitmap& Src, TBitmap& Dst, extended T, int Period, const TWingsRule& rule) {
  Ensure24(Src);
  Dst.Assign(Src);
  const int W = Src.Width(), H = Src.Height();
  // Period 0 has no remainders: nothing moves.
  if (IsEmpty(Src) || Period == 0) return;
  // For x, y >= 0 the remainders by Period and by |Period| are the same.
  const int64_t P = std::abs(static_cast<int64_t>(Period));
  const int nq = static_cast<int>(std::min<int64_t>(P, W));
  std::vector<extended> col(nq);
  for (int q = 0; q < nq; ++q) col[q] = rule.Col(T, q);

  // Per row and column term: the target row (or none), and nx = |x + dn| where the sum of the
  // two terms lies clear of a half-integer by more than the long double rounding of x + terms
  // can move it (any x of the row); other terms take the rule pixel by pixel.
  std::vector<uint8_t*> target(nq);
  std::vector<int64_t> dn(nq);
  std::vector<TNx> how(nq);
  for (int i = 0; i < H; ++i) {
    const int y = rule.Backward ? H - 1 - i : i;
    const extended ry = rule.Row(T, y % P);
    const extended B = rule.XR * ry;
    for (int q = 0; q < nq; ++q) {
      const extended A = rule.XC * col[q];
      const int64_t ny = AbsRoundIndex((static_cast<extended>(y) + rule.YR * ry) + rule.YC * col[q], H);
      target[q] = ny < 0 ? nullptr : Dst.ScanLine(static_cast<int>(ny));
      const double a = static_cast<double>(A), b = static_cast<double>(B), c = a + b;
      if (!(std::fabs(c) < 0x1p40)) {
        // Far beyond the picture for every x (an infinite term too); NaN goes by the rule.
        how[q] = std::fabs(c) > 2.0 * W + 2 ? TNx::Never : TNx::Exact;
        continue;
      }
      const double margin = (W + std::fabs(a) + std::fabs(b) + 1) * 0x1p-48;
      const double n = std::nearbyint(c);
      if (std::fabs(c - n) < 0.5 - margin) {
        how[q] = TNx::Quick;
        dn[q] = static_cast<int64_t>(n);
      } else {
        how[q] = TNx::Exact;
      }
    }
    const uint8_t* s = Src.ScanLine(y);
    const auto visit = [&](int x, int q) {
      uint8_t* d = target[q];
      if (!d) return;
      int64_t nx;
      switch (how[q]) {
        case TNx::Quick:
          nx = std::abs(x + dn[q]);
          if (nx >= W) return;
          break;
        case TNx::Exact:
          nx = AbsRoundIndex((static_cast<extended>(x) + rule.XC * col[q]) + B, W);
          if (nx < 0) return;
          break;
        default:
          return;
      }
      CopyPixel(d + 3 * nx, s + 3 * x);
    };
    if (!rule.Backward) {
      for (int x = 0, q = 0; x < W; ++x) {
        visit(x, q);
        if (++q == P) q = 0;
      }
    } else {
      for (int x = W - 1, q = static_cast<int>((W - 1) % P); x >= 0; --x) {
        visit(x, q);
        q = q == 0 ? static_cast<int>(P - 1) : q - 1;
      }
    }
  }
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
  // The offset depends on the column only: pixel x moves down by a + d, d computed at x - 1.
  const double f = static_cast<double>((Pi / 2) / a);
  std::vector<int> shift(W);
  int d = 0;
  for (int x = 0; x < W; ++x) {
    shift[x] = a + d;
    if (x + 1 == W) break;
    const extended xf = x * static_cast<extended>(f);
    double s;
    switch (Kind) {
      case 0: s = static_cast<double>(std::sin(xf)); break;
      case 1: s = static_cast<double>(std::sin(xf) * std::cos(xf)); break;
      case 2: s = static_cast<double>(std::sin(xf) * std::sin(Inference * static_cast<extended>(f) * x)); break;
      default: continue;
    }
    d = static_cast<int>(Round(static_cast<double>(a * static_cast<extended>(s))));
  }
  // Source rows bottom-up: each target lies at or below its source row, and every row is read
  // before anything lands in it, so working in place reads what a copy would hold.
  ShiftColumnsDown(Bmp, first, a, shift);
}

void TzelPaintFX::WingsDeep(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kDeep);
}
void TzelPaintFX::WingsDown(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kDown);
}
void TzelPaintFX::WingsUp(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kUp);
}
void TzelPaintFX::WingsFold(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kFold);
}
void TzelPaintFX::WingsTouche(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kTouche);
}
void TzelPaintFX::WingsFlyer(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kFlyer);
}
void TzelPaintFX::WingsFlipover(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kFlipover);
}
void TzelPaintFX::WingsWavy(TBitmap& Src, TBitmap& Dst, extended Turbulence, int Period) {
  Wings(Src, Dst, Turbulence, Period, kWavy);
}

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

void TzelPaintFX::RippleRandom(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  Randomize();
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  // A negative Amount moves nothing, like 0 (the draws still happen).
  const int b = std::max(0, std::min(H / 2, Amount));
  const ptrdiff_t step = Bmp.RowStep();
  // The draws of a few rows at a time (row by row, pixel by pixel: pixel 0 stays in place,
  // after each pixel the next one's offset is drawn), then those rows band by band.
  constexpr int kRows = 8;
  std::vector<int> draws(static_cast<size_t>(W));
  std::vector<ptrdiff_t> to(static_cast<size_t>(W) * kRows);
  for (int top = H - 1 - b; top >= 0; top -= kRows) {
    const int rows = std::min(kRows, top + 1);
    for (int r = 0; r < rows; ++r) {
      RandomFill(b, draws.data(), draws.size());
      ptrdiff_t* t = to.data() + static_cast<size_t>(r) * W;
      t[0] = 0;
      for (int x = 1; x < W; ++x) t[x] = draws[x - 1] * step;
    }
    for (int x0 = 0; x0 < W; x0 += kBand) {
      const int x1 = std::min(W, x0 + kBand);
      for (int r = 0; r < rows; ++r) ScatterSpan(Bmp.ScanLine(top - r), x0, x1, to.data() + static_cast<size_t>(r) * W);
    }
  }
}

void TzelPaintFX::HeightMap(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  // The rise depends on the channel sum only.
  int64_t rise[766];
  for (int s = 0; s < 766; ++s) rise[s] = Round(static_cast<extended>(s) / 3 / 255 * Amount);
  // Rising pixels land in rows already read (in row order), so for Amount >= 0 the picture is
  // its own copy; a negative Amount sinks them into rows still to come and needs the copy.
  TBitmap copy;
  const TBitmap* from = &Bmp;
  if (Amount < 0) {
    copy.Assign(Bmp);
    from = &copy;
  }
  // Rows whose every possible target lies inside the picture move each pixel by a tabled
  // address offset without a check; the few rows near the edge check each target row.
  const auto [lo, hi] = std::minmax_element(rise, rise + 766);
  const ptrdiff_t step = Bmp.RowStep();
  ptrdiff_t to[766];
  for (int s = 0; s < 766; ++s) to[s] = std::llabs(rise[s]) <= H ? -rise[s] * step : 0;
  uint8_t* const top = Bmp.ScanLine(0);
  uint8_t span[3 * kHeightBand];
  for (int x0 = 0; x0 < W; x0 += kHeightBand) {
    const int x1 = std::min(W, x0 + kHeightBand);
    for (int y = 0; y < H; ++y) {
      const uint8_t* s = from->ScanLine(y) + 3 * x0;
      if (y - *hi >= 0 && y - *lo < H) {
        // The span is read in one copy first: its pixels then come from a buffer whose
        // addresses do not meet the scattered stores four kilobytes apart.
        std::memcpy(span, s, 3 * static_cast<size_t>(x1 - x0));
        s = span;
        uint8_t* d = Bmp.ScanLine(y) + 3 * x0;
        for (int x = x0; x < x1; ++x, s += 3, d += 3) CopyPixel(d + to[s[0] + s[1] + s[2]], s);
        continue;
      }
      for (int x = x0; x < x1; ++x, s += 3) {
        const int64_t ny = y - rise[s[0] + s[1] + s[2]];
        // Rows below the picture (a negative Amount) are dropped like those above it.
        if (ny >= 0 && ny < H) CopyPixel(top + ny * step + 3 * x, s);
      }
    }
  }
}

void TzelPaintFX::FlipDown(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int H = Bmp.Height();
  const size_t n = RowBytes(Bmp);
  std::vector<uint8_t> tmp(n);
  for (int y = 0; y < H / 2; ++y) {
    uint8_t* a = Bmp.ScanLine(y);
    uint8_t* b = Bmp.ScanLine(H - 1 - y);
    std::memcpy(tmp.data(), a, n);
    std::memcpy(a, b, n);
    std::memcpy(b, tmp.data(), n);
  }
}

void TzelPaintFX::FlipRight(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width();
  const size_t n = RowBytes(Bmp);
  // The reversed row is built in a buffer, left to right, each wide copy's extra byte
  // overwritten by the next; the last pixel of the row is read with a plain copy.
  std::vector<uint8_t> tmp(n + 1);
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* row = Bmp.ScanLine(y);
    CopyPixel(tmp.data(), row + 3 * (W - 1));
    for (int k = 1; k < W; ++k) CopyPixelWide(tmp.data() + 3 * k, row + 3 * (W - 1 - k));
    std::memcpy(row, tmp.data(), n);
  }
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
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* row = Bmp.ScanLine(y);
    for (int x = pairs - 1; x >= 1; --x) CopyPixelWide(row + 3 * (W - 1 - x), row + 3 * x);
    if (pairs > 0) CopyPixel(row + 3 * (W - 1), row);
  }
}

void TzelPaintFX::MirrorDown(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int H = Bmp.Height();
  const size_t n = RowBytes(Bmp);
  for (int y = 0; y <= H / 2; ++y)
    if (H - 1 - y != y) std::memcpy(Bmp.ScanLine(H - 1 - y), Bmp.ScanLine(y), n);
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
  Ensure24(Dst);
  const int W = Src.Width(), H = Src.Height();
  Dst.SetSize(H, W);
  // Source (x, y) goes to Dst (H - 1 - y, x). Tiles of 8 source rows by 512 columns keep the
  // rows they read and the Dst rows they fill in the cache (few source rows, so their equal
  // address offsets cannot crowd one cache set); each Dst row of a tile is filled left to right with
  // wide copies whose extra byte the next pixel overwrites, the last one a plain copy. The
  // wide reads stay inside the row: the rightmost source column is read with plain copies.
  constexpr int kRows = 8, kCols = 512;
  const uint8_t* from[kRows];
  for (int x0 = 0; x0 < W; x0 += kCols) {
    const int x1 = std::min(W, x0 + kCols);
    for (int y0 = 0; y0 < H; y0 += kRows) {
      const int ny = std::min(kRows, H - y0);
      for (int i = 0; i < ny; ++i) from[i] = Src.ScanLine(y0 + i);
      const size_t col = static_cast<size_t>(H - y0 - ny) * 3;
      for (int x = x0; x < x1; ++x) {
        uint8_t* d = Dst.ScanLine(x) + col;
        const size_t sx = 3 * static_cast<size_t>(x);
        int i = ny - 1;
        if (x + 1 < W)
          for (; i >= 1; --i, d += 3) CopyPixelWide(d, from[i] + sx);
        for (; i >= 0; --i, d += 3) CopyPixel(d, from[i] + sx);
      }
    }
  }
}

}  // namespace vorbel
