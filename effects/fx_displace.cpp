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

inline void CopyPixel(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// Moves every pixel x of a row to its own address plus to[x] (a whole number of rows down,
// or 0). The targets lie in this row only at the pixel itself, so the row is read unchanged.
inline void ScatterRow(uint8_t* row, int w, const ptrdiff_t* to) {
  for (int x = 0; x < w; ++x) CopyPixel(row + 3 * x + to[x], row + 3 * x);
}

// Byte offsets of shifts down by shift[x] rows.
std::vector<ptrdiff_t> RowsDown(const TBitmap& bmp, const std::vector<int>& shift) {
  std::vector<ptrdiff_t> to(shift.size());
  for (size_t x = 0; x < shift.size(); ++x) to[x] = static_cast<ptrdiff_t>(shift[x]) * bmp.RowStep();
  return to;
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
  const std::vector<ptrdiff_t> to = RowsDown(Bmp, shift);
  for (int64_t y = first; y >= a; --y) ScatterRow(Bmp.ScanLine(static_cast<int>(y)), W, to.data());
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
  const std::vector<ptrdiff_t> to = RowsDown(Bmp, shift);
  for (int y = H - 1 - b; y >= 0; --y) ScatterRow(Bmp.ScanLine(y), W, to.data());
}

void TzelPaintFX::RippleRandom(TBitmap& Bmp, int Amount) {
  Ensure24(Bmp);
  Randomize();
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width(), H = Bmp.Height();
  // A negative Amount moves nothing, like 0 (the draws still happen).
  const int b = std::max(0, std::min(H / 2, Amount));
  const ptrdiff_t step = Bmp.RowStep();
  std::vector<ptrdiff_t> to(W);
  for (int y = H - 1 - b; y >= 0; --y) {
    // Pixel 0 stays in place; after each pixel the next one's offset is drawn.
    ptrdiff_t off = 0;
    for (int x = 0; x < W; ++x) {
      to[x] = off;
      off = Random(b) * step;
    }
    ScatterRow(Bmp.ScanLine(y), W, to.data());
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
  for (int y = 0; y < H; ++y) {
    const uint8_t* s = from->ScanLine(y);
    for (int x = 0; x < W; ++x, s += 3) {
      const int64_t ny = y - rise[s[0] + s[1] + s[2]];
      // Rows below the picture (a negative Amount) are dropped like those above it.
      if (ny >= 0 && ny < H) CopyPixel(Bmp.ScanLine(static_cast<int>(ny)) + 3 * x, s);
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
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* a = Bmp.ScanLine(y);
    uint8_t* b = a + 3 * (W - 1);
    for (; a < b; a += 3, b -= 3) {
      uint8_t t[3];
      CopyPixel(t, a);
      CopyPixel(a, b);
      CopyPixel(b, t);
    }
  }
}

void TzelPaintFX::MirrorRight(TBitmap& Bmp) {
  Ensure24(Bmp);
  if (IsEmpty(Bmp)) return;
  const int W = Bmp.Width();
  for (int y = 0; y < Bmp.Height(); ++y) {
    uint8_t* row = Bmp.ScanLine(y);
    for (int x = 0; x <= W / 2; ++x) CopyPixel(row + 3 * (W - 1 - x), row + 3 * x);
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
  // Source (x, y) goes to Dst (H - 1 - y, x), in tiles that stay in the cache.
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < H; y0 += kTile) {
    const int y1 = std::min(H, y0 + kTile);
    for (int x0 = 0; x0 < W; x0 += kTile) {
      const int x1 = std::min(W, x0 + kTile);
      for (int x = x0; x < x1; ++x) {
        uint8_t* d = Dst.ScanLine(x) + 3 * (H - 1 - y0);
        for (int y = y0; y < y1; ++y, d -= 3) CopyPixel(d, Src.ScanLine(y) + 3 * x);
      }
    }
  }
}

}  // namespace vorbel
