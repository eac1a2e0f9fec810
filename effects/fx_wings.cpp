// The eight wings of TzelPaintFX: every pixel of Src moves to a place given by a row term and a
// column term that repeat with the period. Where every term sum rounds the same way for every
// pixel, the inside of the picture is gathered: the remainders of a target's row and column name
// the last source that lands on it. Otherwise the moves of a row are planned once per remainder
// of the row by the period.
// The wings stay on one thread: where several sources land on one target the last in visiting
// order wins, and the in-place passes read what earlier ones wrote.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "effects/fx_rows.h"
#include "effects/fx_wings_kernels.h"
#include "effects/zelPaintFX.h"
#include "platform/canvas.h"

namespace vorbel {

using fx::CopyPixel;
using fx::Ensure24;
using fx::IsEmpty;
using fx::kAhead;
using fx::Prefetch;

namespace {

// Round(|v|) when that is an index below n, else -1 (also for NaN and infinities).
inline int64_t AbsRoundIndex(extended v, int n) {
  const extended a = std::fabs(v);
  if (!(a < n)) return -1;
  const int64_t r = Round(a);
  return r < n ? r : -1;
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

// Every rule moves ny by sign = XC YC times the move of nx (YR = sign XR, and YC = sign XC as
// both are 1 or -1): the y sum of a pixel is sign times its x sum, in double as in long double.
// The planning below relies on it.
constexpr bool Linked(const TWingsRule& r) { return r.YR == r.XC * r.YC * r.XR; }
static_assert(Linked(kDeep) && Linked(kDown) && Linked(kUp) && Linked(kFold) && Linked(kTouche) && Linked(kFlyer) &&
              Linked(kFlipover) && Linked(kWavy));

// How a sum of the two terms is rounded for every pixel of one row: the same way for all
// (Quick), by the long double rule pixel by pixel (Exact), or to a place outside the picture.
enum class TNx : uint8_t { Quick, Exact, Never };

// v rounded to an integer, halves to even, for |v| < 2^51: adding 1.5 * 2^52 leaves no fraction
// bits, under the default rounding.
inline double RoundSmall(double v) {
  constexpr double kShift = 0x1.8p52;
  return (v + kShift) - kShift;
}

// For a rule that moves ny by sign times the move of nx: the double sum c = a + b of a column
// and a row term, rounded to n, when it lies clear of a half-integer by more than the roundings
// of c and of the long double sums with any x, y below wh can move it; then nx = |x + n| and
// ny = |y + sign n| for every pixel.
inline bool LinkedQuick(double a, double b, int wh, double& n) {
  const double c = a + b;
  n = RoundSmall(c);
  return (std::fabs(c) < 0x1p40) & (std::fabs(c - n) < 0.5 - (wh + std::fabs(a) + std::fabs(b) + 1) * 0x1p-48);
}

// Where the pixels of one column term go in one row: row ny (none when ny < 0), column |x + n|
// when Quick, else by the long double rule.
struct TWingsTerm {
  int64_t n;
  int ny;
  TNx how;
};

// How an interior pixel of a term is moved: not at all, with a four-byte store reaching into the
// target of its left or right neighbour, or alone.
enum class TMove : uint8_t { None, Left, Right, Lone };

// A pixel move within a block of a row, packed into 64 bits: the target address less the row's
// own address in Dst and 3 bx (signed, in the upper 40 bits), and the offset of the source bytes
// from the byte before the block's first pixel (in the lower 24).
using TPixelMove = uint64_t;
constexpr int kFromBits = 24;
constexpr int64_t kMoveReach = int64_t{1} << (63 - kFromBits);

inline bool Packs(int64_t to, uint32_t from) {
  return to >= -kMoveReach && to < kMoveReach && from < (1u << kFromBits);
}
inline TPixelMove PackMove(int64_t to, uint32_t from) { return static_cast<uint64_t>(to) << kFromBits | from; }

// A run of pixels of a block that land side by side in one row: its target less the row's own
// address in Dst and 3 bx, the offset of its first source byte from the block's first pixel, and
// its length.
struct TRunMove {
  uintptr_t to;
  uint32_t from, bytes;
};

// n bytes (3 or more) from s to d, which do not overlap, with at most two moves up to 32 bytes.
inline void CopyFew(uint8_t* d, const uint8_t* s, size_t n) {
  if (n > 32) {
    std::memcpy(d, s, n);
  } else if (n > 16) {
    uint8_t a[16], b[16];
    std::memcpy(a, s, 16);
    std::memcpy(b, s + n - 16, 16);
    std::memcpy(d, a, 16);
    std::memcpy(d + n - 16, b, 16);
  } else if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n > 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    CopyPixel(d, s);
  }
}

// The listed moves of a block, each reading four source bytes: Wide stores all four, else the
// first three. The loads of four moves come before their stores, so that they need not wait
// for the store addresses, which come from loads themselves.
template <bool Wide>
inline void MoveListed(const TPixelMove* m, const TPixelMove* end, const uint8_t* sp, uintptr_t at) {
  const auto load = [&](TPixelMove mv, uint8_t*& d, uint32_t& v) {
    d = reinterpret_cast<uint8_t*>(at + static_cast<uintptr_t>(static_cast<int64_t>(mv) >> kFromBits));
    std::memcpy(&v, sp + (mv & ((1u << kFromBits) - 1)), 4);
  };
  const auto store = [](uint8_t* d, uint32_t v) {
    if (Wide) {
      std::memcpy(d, &v, 4);
    } else {
      std::memcpy(d, &v, 2);
      d[2] = static_cast<uint8_t>(v >> 16);
    }
  };
  for (; end - m >= 4; m += 4) {
    uint8_t* d[4];
    uint32_t v[4];
    for (int k = 0; k < 4; ++k) load(m[k], d[k], v[k]);
    for (int k = 0; k < 4; ++k) store(d[k], v[k]);
  }
  for (; m < end; ++m) {
    uint8_t* d;
    uint32_t v;
    load(*m, d, v);
    store(d, v);
  }
}

// Visits x from x0 up to x1 - 1 (or down from x1 - 1 to x0), passing each x with q = x mod P.
template <class F>
inline void ForColumns(int x0, int x1, int64_t P, bool backward, F f) {
  if (x0 >= x1) return;
  if (!backward) {
    for (int x = x0, q = static_cast<int>(x0 % P); x < x1; ++x) {
      f(x, q);
      if (++q == P) q = 0;
    }
  } else {
    for (int x = x1 - 1, q = static_cast<int>((x1 - 1) % P); x >= x0; --x) {
      f(x, q);
      q = q == 0 ? static_cast<int>(P - 1) : q - 1;
    }
  }
}

// Dst's rows get Src's bytes (row padding too, as a whole-bitmap copy would) before the first
// pixel lands in them; the rows in use stay one contiguous range, so each row is copied once,
// while it is still in the cache for the moves that follow. Finish copies the rest.
class TRowsOnDemand {
 public:
  TRowsOnDemand(const TBitmap& src, TBitmap& dst, bool all_there)
      : src_(src), dst_(dst), lo_(0), hi_(all_there ? src.Height() : 0) {}
  void Need(int a, int b) {  // rows a .. b
    if (lo_ == hi_) {
      Copy(a, b + 1);
      lo_ = a;
      hi_ = b + 1;
      return;
    }
    if (a < lo_) Copy(a, std::exchange(lo_, a));
    if (b >= hi_) Copy(std::exchange(hi_, b + 1), b + 1);
  }
  void Finish() {
    if (lo_ == hi_) lo_ = hi_ = 0;
    Copy(0, lo_);
    Copy(hi_, src_.Height());
  }

 private:
  void Copy(int a, int b) {
    const size_t n = a < b ? static_cast<size_t>(b - a) * src_.RowStep() : 0;
    if (n > 0) std::memcpy(dst_.ScanLine(a), src_.ScanLine(a), n);
  }
  const TBitmap& src_;
  TBitmap& dst_;
  int lo_, hi_;  // rows lo_ .. hi_ - 1 hold Src's bytes or later moves
};

// How the pixels of one row y move when every column term is quick and no two pixels of the row
// share a target: pixel x of term q lands at column |x + n[q]| of row y + d[q] (nowhere when
// d[q] is kNowhere). Columns x0 .. x1 - 1 (the interior) land inside the row for every term;
// they end one pixel short of the last, whose four-byte read could pass the end of the bitmap.
// Pixels left and right of them (the edges) go one by one, before and after the interior in
// the visiting order. A plan made from terms that depend on p = y mod P alone holds for every
// row ylo <= y < yhi of that remainder.
struct TWingsPlan {
  static constexpr int32_t kNowhere = INT32_MIN;
  enum class TKind : uint8_t { OneRun, Runs, Moves, Plain };
  int ylo = 0, yhi = 0;
  int x0 = 0, x1 = 0;
  int dlo = 0, dhi = 0;  // the pixels land in rows y + dlo .. y + dhi
  TKind kind = TKind::Moves;
  std::vector<int32_t> n, d;
  std::vector<TRunMove> runs;
  // The `wide` moves of pixels with a run neighbour, then (after a spare slot) those of lone
  // pixels; the first wideRest and narrowRest of each are those of a row's last block.
  std::vector<TPixelMove> moves;
  int wide = 0, wideRest = 0, narrowRest = 0;
};

// Makes the interior moves of a plan whose n, d, x0 and x1 are set, for blocks of Pe pixels (a
// multiple of the nq terms' period, or all nq = W terms) in rows stride bytes apart.
void PlanMoves(TWingsPlan& plan, int Pe, ptrdiff_t stride, std::vector<TMove>& kind, std::vector<int64_t>& at) {
  const int nq = static_cast<int>(plan.n.size());
  // at[q]: where pixel 0 of term q would land, relative to its own row; kind[q]: how it moves.
  // Pixels that land side by side (a term and the one before it of the same target row and n)
  // form runs; in blocks that begin at multiples of Pe (pixel j of term j mod nq), every term
  // without a left neighbour starts one, and so does pixel 0.
  kind.resize(nq);
  at.resize(nq);
  int lone = 0;
  bool packs = true;
  for (int q = 0; q < nq; ++q) {
    const int ql = q == 0 ? nq - 1 : q - 1, qr = q == nq - 1 ? 0 : q + 1;
    const bool lands = plan.d[q] != TWingsPlan::kNowhere;
    const bool left = lands && plan.d[ql] == plan.d[q] && plan.n[ql] == plan.n[q];
    const bool right = lands && plan.d[qr] == plan.d[q] && plan.n[qr] == plan.n[q];
    kind[q] = !lands ? TMove::None : left ? TMove::Left : right ? TMove::Right : TMove::Lone;
    at[q] = lands ? plan.d[q] * static_cast<int64_t>(stride) + 3 * static_cast<int64_t>(plan.n[q]) : 0;
    packs = packs && Packs(at[q] - 1, 0) && Packs(at[q] + 3 * static_cast<int64_t>(Pe), 3 * Pe);
    lone += !left;
  }
  const int nruns = Pe / nq * lone + (kind[0] == TMove::Left);
  if (nruns == 1) {
    plan.kind = TWingsPlan::TKind::OneRun;
    return;
  }
  if (Pe >= 4 * nruns) {
    // Long runs: each a copy of whole bytes, in blocks at multiples of Pe.
    plan.kind = TWingsPlan::TKind::Runs;
    plan.runs.clear();
    for (int j = 0, q = 0; j < Pe; ++j) {
      if (j > 0 && kind[q] == TMove::Left) {
        plan.runs.back().bytes += 3;
      } else if (kind[q] != TMove::None) {
        plan.runs.push_back(TRunMove{static_cast<uintptr_t>(at[q] + 3 * j), static_cast<uint32_t>(3 * j), 3});
      }
      if (++q == nq) q = 0;
    }
    return;
  }
  // Short runs, pixel by pixel: a pixel with a run neighbour is moved with one four-byte store
  // whose extra byte falls on that neighbour's target and gets the neighbour's own byte (the
  // store begins one byte early for a left neighbour); lone pixels take a plain copy. This holds
  // for c0 = x0 + 1 <= x < c1 = x1 - 1, where both neighbours land inside the row. The blocks
  // begin at c0, pixel j of a block being of term (c0 + j) mod nq; the last block of a row,
  // of (c1 - c0) mod Pe pixels, takes the first wideRest and narrowRest moves.
  plan.kind = TWingsPlan::TKind::Moves;
  const int c0 = plan.x0 + 1, c1 = std::max(plan.x1 - 1, c0), rest = (c1 - c0) % Pe;
  int nw = 0, nn = 0;
  for (int q = 0; q < nq; ++q) {
    nw += kind[q] == TMove::Left || kind[q] == TMove::Right;
    nn += kind[q] == TMove::Lone;
  }
  nw *= Pe / nq;
  nn *= Pe / nq;
  plan.moves.resize(nw + nn + 2);
  plan.wide = nw;
  TPixelMove* wide = plan.moves.data();
  TPixelMove* narrow = wide + nw + 1;
  // Moves beyond the packed reach (pictures of gigabytes) go one by one.
  if (!packs) {
    plan.kind = TWingsPlan::TKind::Plain;
    return;
  }
  for (int j = 0, q = c0 % nq, iw = 0, in = 0; j < Pe; ++j) {
    if (j == rest) {
      plan.wideRest = iw;
      plan.narrowRest = in;
    }
    const TMove k = kind[q];
    const uint32_t from = 3 * j + 1 - (k == TMove::Left);
    // Both slots are written: each list has a spare slot after it.
    wide[iw] = narrow[in] = PackMove(at[q] + from - 1, from);
    iw += k == TMove::Left || k == TMove::Right;
    in += k == TMove::Lone;
    if (++q == nq) q = 0;
  }
}

// Moves row y of Src by its plan, in the visiting order (see TWingsPlan).
void RunPlan(const TWingsPlan& plan, const TBitmap& Src, TBitmap& Dst, int y, int64_t P, int Pe, bool backward) {
  const int W = Src.Width(), x0 = plan.x0, x1 = plan.x1;
  const uint8_t* s = Src.ScanLine(y);
  const uintptr_t row = reinterpret_cast<uintptr_t>(Dst.ScanLine(y));
  const auto edge = [&](int x, int q) {
    if (plan.d[q] == TWingsPlan::kNowhere) return;
    const int64_t nx = std::abs(x + static_cast<int64_t>(plan.n[q]));
    if (nx < W) CopyPixel(Dst.ScanLine(y + plan.d[q]) + 3 * nx, s + 3 * x);
  };
  // Interior pixels a .. e - 1 one by one.
  const auto inOrder = [&](int a, int e) {
    ForColumns(a, e, P, backward, [&](int x, int q) {
      if (plan.d[q] == TWingsPlan::kNowhere) return;
      CopyPixel(Dst.ScanLine(y + plan.d[q]) + 3 * (x + static_cast<ptrdiff_t>(plan.n[q])), s + 3 * x);
    });
  };
  // The blocks of Pe pixels (bx a multiple of Pe) that meet columns a .. e - 1, each given the
  // part of 0 .. Pe - 1 that lies there. The interior's pixels share no target, so the order of
  // the moves within it does not matter.
  const auto forBlocks = [&](int a, int e, auto f) {
    for (int bx = a / Pe * Pe; bx < e; bx += Pe) {
      f(s + 3 * static_cast<size_t>(bx), row + 3 * static_cast<uintptr_t>(bx), std::max(a - bx, 0),
        std::min(e - bx, Pe));
    }
  };
  const auto interior = [&] {
    if (x0 >= x1) return;
    switch (plan.kind) {
      case TWingsPlan::TKind::OneRun: {
        const size_t b = 3 * static_cast<size_t>(x0);
        CopyFew(Dst.ScanLine(y + plan.d[0]) + 3 * static_cast<ptrdiff_t>(plan.n[0]) + b, s + b,
                3 * static_cast<size_t>(x1 - x0));
        break;
      }
      case TWingsPlan::TKind::Runs:
        forBlocks(x0, x1, [&](const uint8_t* sp, uintptr_t at, int ja, int jb) {
          const uint32_t a = 3 * ja, e = 3 * jb;
          for (const TRunMove& m : plan.runs) {
            const uint32_t ra = std::max(m.from, a), re = std::min(m.from + m.bytes, e);
            if (ra < re) CopyFew(reinterpret_cast<uint8_t*>(m.to + at) + (ra - m.from), sp + ra, re - ra);
          }
        });
        break;
      case TWingsPlan::TKind::Plain: inOrder(x0, x1); break;
      case TWingsPlan::TKind::Moves: {
        const int c0 = x0 + 1, c1 = std::max(x1 - 1, c0);
        const TPixelMove* wide = plan.moves.data();
        const TPixelMove* narrow = wide + plan.wide + 1;
        const TPixelMove* narrowEnd = plan.moves.data() + plan.moves.size() - 1;
        inOrder(x0, std::min(c0, x1));
        int bx = c0;
        for (; bx + Pe <= c1; bx += Pe) {
          const uint8_t* sp = s + 3 * static_cast<size_t>(bx) - 1;
          const uintptr_t at = row + 3 * static_cast<uintptr_t>(bx);
          MoveListed<true>(wide, narrow - 1, sp, at);
          MoveListed<false>(narrow, narrowEnd, sp, at);
        }
        if (bx < c1) {
          const uint8_t* sp = s + 3 * static_cast<size_t>(bx) - 1;
          const uintptr_t at = row + 3 * static_cast<uintptr_t>(bx);
          MoveListed<true>(wide, wide + plan.wideRest, sp, at);
          MoveListed<false>(narrow, narrow + plan.narrowRest, sp, at);
        }
        inOrder(c1, x1);
        break;
      }
    }
  };
  if (!backward) {
    ForColumns(0, x0, P, false, edge);
    interior();
    ForColumns(x1, W, P, false, edge);
  } else {
    ForColumns(x1, W, P, true, edge);
    interior();
    ForColumns(0, x0, P, true, edge);
  }
}

// Column terms repeat every P pixels; rows are moved in blocks of a multiple of P at least this
// wide, so that short periods still give long inner loops.
constexpr int kWingsBlock = 256;

// Plans kept per remainder p take at most this many bytes in all.
constexpr size_t kWingsPlanBytes = size_t{16} << 20;

// ---- Wings by gathering ----
//
// When every term sum is quick, pixel (x, y) lands at (|x + n|, |y + m|), with n of the pair of
// remainders (y mod P, x mod P) and m = sign n. Inside a frame as wide as the largest |n|, a Dst
// pixel (X, Y) can only receive from (X - n, Y - m) for the n of the table, all of which exist,
// and which of them do land there depends on (Y mod P, X mod P) alone: one table of remainder
// pairs names the last of them in visiting order (the latest row; none leaves the pixel itself,
// as the copy would). The inside is gathered row by row, each Dst byte written once and in
// order, with no copy first. The frame takes Src's bytes and then the moves of the source pixels
// that can reach it, in visiting order, kept to the frame.

using fx::wings::kNoLanding;

struct TWingsGather {
  int np = 0, nq = 0, Pe = 0;  // remainders met: min(P, H) of rows, min(P, W) of columns
  std::vector<int8_t> n;       // np x nq: n of each pair, or kNoLanding
  // np x Pe: by row remainder, the source of each inside pixel of a block of Pe columns, as its
  // bytes less the pixel's own place in Src.
  std::vector<int32_t> lines;
  std::vector<uint8_t> uniform;            // by row remainder: every pixel of the row has the same source
  int xa = 0, xb = 0, ya = 0, yb = 0;      // the inside: columns xa .. xb, rows ya .. yb
  int nlo = 0, nhi = 0, mlo = 0, mhi = 0;  // ranges of n and of m, both taking 0 in
};

// v mod k for k > 0, without a division: v lies a few k from 0 .. k - 1.
inline int Wrap(int v, int k) {
  while (v < 0) v += k;
  while (v >= k) v -= k;
  return v;
}

// One row of pairs of PlanGather: t[q] = Round(colX[q] + b) for a quick sum, kNoLanding for a
// sum of 2^40 or more (an infinite one too), which lands nowhere (as in Wings); nlo and nhi take
// in the values. False when a sum is NaN, not quick, or of more than 127. The vector kernel,
// chosen once, takes the sums it can; the rest go one by one.
inline bool RowOfPairs(const double* colX, double b, int nq, int wh, int8_t* t, int& nlo, int& nhi) {
  using TKernel = int (*)(const double*, double, int, int, int8_t*, bool&, int&, int&);
#if VORBEL_X86
  static const TKernel kVector = SimdAllowed() ? fx::wings::RowOfPairsSse2 : nullptr;
#else
  static const TKernel kVector = nullptr;
#endif
  bool ok = true;
  int lo = nlo, hi = nhi;
  int q = kVector ? kVector(colX, b, nq, wh, t, ok, lo, hi) : 0;
  for (; q < nq; ++q) {
    const double c = colX[q] + b;
    double r;
    const bool far = !(std::fabs(c) < 0x1p40), quick = LinkedQuick(colX[q], b, wh, r);
    ok &= (!std::isnan(c)) & (far | (quick & (std::fabs(r) <= 127)));
    const int n = far ? 0 : static_cast<int>(std::clamp(r, -127.0, 127.0));
    t[q] = far ? kNoLanding : static_cast<int8_t>(n);
    lo = std::min(lo, n);
    hi = std::max(hi, n);
  }
  nlo = lo;
  nhi = hi;
  return ok;
}

// Fills g for a rule with ny moved by sign times the move of nx, for blocks of Pe columns (see
// Wings); false (g unusable) when a sum is not quick, a move is too long for the tables, or the
// inside would be small.
bool PlanGather(TWingsGather& g, const TBitmap& Src, extended T, int64_t P, int Pe, const TWingsRule& rule,
                const std::vector<double>& colX, int sign) {
  const int W = Src.Width(), H = Src.Height();
  const int np = static_cast<int>(std::min<int64_t>(P, H)), nq = static_cast<int>(std::min<int64_t>(P, W));
  // The tables cost a small part of the pixels.
  if (static_cast<int64_t>(np) * nq > std::min<int64_t>(int64_t{1} << 20, static_cast<int64_t>(W) * H / 8))
    return false;
  g.np = np;
  g.nq = nq;
  g.Pe = Pe;
  g.n.resize(static_cast<size_t>(np) * nq);
  int nlo = 0, nhi = 0;
  for (int p = 0; p < np; ++p) {
    const double b = static_cast<double>(rule.XR * rule.Row(T, p));
    if (!RowOfPairs(colX.data(), b, nq, std::max(W, H), g.n.data() + static_cast<size_t>(p) * nq, nlo, nhi))
      return false;
  }
  const int mlo = sign > 0 ? nlo : -nhi, mhi = sign > 0 ? nhi : -nlo;
  // Inside, every source X - n, Y - m of a move in the table lies in the picture (so it lands
  // there) and no folded one reaches there; every source reaching the frame lies near it (a
  // folded one cannot cross the inside).
  g.xa = std::max(nhi, 1 - nlo);
  g.xb = W - 1 + nlo;
  g.ya = std::max(mhi, 1 - mlo);
  g.yb = H - 1 + mlo;
  if (g.xa > g.xb || g.ya > g.yb || -2 * nlo > W - 1 || -2 * mlo > H - 1) return false;
  if (4 * static_cast<int64_t>(g.xb - g.xa + 1) * (g.yb - g.ya + 1) < static_cast<int64_t>(W) * H) return false;
  const int64_t stride = Src.RowStep();
  if (std::max(-nlo, nhi) * (stride + 3) > INT32_MAX) return false;
  g.nlo = nlo;
  g.nhi = nhi;
  g.mlo = mlo;
  g.mhi = mhi;

  // The last source to land on each pair of remainders: of the latest row when rows are visited
  // from the top (the smallest m), else of the earliest; a pair has one source per n. The winner
  // has the smallest key, n - nlo or nhi - n; a pair without a move keeps kNone. The tables go by
  // the byte of n, kNoLanding moving nothing.
  constexpr uint8_t kNone = UINT8_MAX;
  const bool smallest = rule.Backward == (sign < 0);
  const bool wrapRows = P < H, wrapCols = P < W;
  int da[256] = {}, db[256] = {};
  uint8_t key[256];
  std::fill(std::begin(key), std::end(key), kNone);
  for (int n = nlo; n <= nhi; ++n) {
    const uint8_t u = static_cast<uint8_t>(n);
    da[u] = wrapRows ? Wrap(sign * n, np) : sign * n;
    db[u] = wrapCols ? Wrap(n, nq) : n;
    key[u] = static_cast<uint8_t>(smallest ? n - nlo : nhi - n);
  }
  std::vector<uint8_t> from(g.n.size(), kNone);
  size_t row[256];
  for (int p = 0; p < np; ++p) {
    const uint8_t* t = reinterpret_cast<const uint8_t*>(g.n.data()) + static_cast<size_t>(p) * nq;
    if (wrapRows && wrapCols) {
      // Where the row of the pairs of p lands, by n.
      row[static_cast<uint8_t>(kNoLanding)] = static_cast<size_t>(p) * nq;
      for (int n = nlo; n <= nhi; ++n) {
        const int a = p + da[static_cast<uint8_t>(n)];
        row[static_cast<uint8_t>(n)] = static_cast<size_t>(a - (a >= np ? np : 0)) * nq;
      }
      for (int q = 0; q < nq; ++q) {
        const uint8_t u = t[q];
        const int b = q + db[u];
        uint8_t& f = from[row[u] + (b - (b >= nq ? nq : 0))];
        f = std::min(f, key[u]);
      }
      continue;
    }
    for (int q = 0; q < nq; ++q) {
      const uint8_t u = t[q];
      int a = p + da[u], b = q + db[u];
      a = wrapRows ? a - (a >= np ? np : 0) : a;
      b = wrapCols ? b - (b >= nq ? nq : 0) : b;
      // Beyond the last row or column: the pair lands outside the picture.
      if (a < 0 || a >= np || b < 0 || b >= nq) continue;
      uint8_t& f = from[static_cast<size_t>(a) * nq + b];
      f = std::min(f, key[u]);
    }
  }
  // The source offset of each key; kNone leaves the pixel itself.
  int32_t off[256] = {};
  for (int k = 0; k <= nhi - nlo; ++k) {
    const int n = smallest ? nlo + k : nhi - k;
    off[k] = static_cast<int32_t>(-3 * n - sign * n * stride);
  }
  g.lines.resize(static_cast<size_t>(np) * Pe);
  g.uniform.resize(np);
  for (int a = 0; a < np; ++a) {
    const uint8_t* f = from.data() + static_cast<size_t>(a) * nq;
    int32_t* line = g.lines.data() + static_cast<size_t>(a) * Pe;
    bool same = true;
    for (int b = 0; b < nq; ++b) {
      line[b] = off[f[b]];
      same &= line[b] == line[0];
    }
    for (int j = nq; j < Pe; j += nq) std::memcpy(line + j, line, nq * sizeof(int32_t));
    g.uniform[a] = same;
  }
  return true;
}

// Pixels 0 .. n - 1 of d get the three bytes at s + 3 k + o[k], each read with four bytes; four
// pixels go out as one eight- and one four-byte store. The byte after the last pixel may be
// overwritten.
inline void GatherPixels(uint8_t* d, const uint8_t* s, const int32_t* o, int n) {
  const auto at = [&](int k) {
    uint32_t v;
    std::memcpy(&v, s + 3 * static_cast<ptrdiff_t>(k) + o[k], 4);
    return v;
  };
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const uint32_t v0 = at(k), v1 = at(k + 1), v2 = at(k + 2), v3 = at(k + 3);
    const uint64_t lo =
        (v0 & 0xFFFFFFu) | static_cast<uint64_t>(v1 & 0xFFFFFFu) << 24 | static_cast<uint64_t>(v2) << 48;
    const uint32_t hi = (v2 >> 16 & 0xFFu) | v3 << 8;
    std::memcpy(d + 3 * static_cast<ptrdiff_t>(k), &lo, 8);
    std::memcpy(d + 3 * static_cast<ptrdiff_t>(k) + 8, &hi, 4);
  }
  for (; k < n; ++k) {
    const uint32_t v = at(k);
    std::memcpy(d + 3 * static_cast<ptrdiff_t>(k), &v, 4);
  }
}

// Runs the wings by g (see TWingsGather) from Src to Dst of the same size and row step.
void RunGather(const TWingsGather& g, const TBitmap& Src, TBitmap& Dst, int64_t P, int sign, bool backward) {
  const int W = Src.Width(), H = Src.Height(), np = g.np, nq = g.nq, Pe = g.Pe;
  const size_t step = Src.RowStep();
  const int xa = g.xa, xb = g.xb, ya = g.ya, yb = g.yb;
  // The frame: Src's bytes first (row padding too).
  std::memcpy(Dst.ScanLine(0), Src.ScanLine(0), ya * step);
  std::memcpy(Dst.ScanLine(yb + 1), Src.ScanLine(yb + 1), (H - 1 - yb) * step);
  for (int y = ya; y <= yb; ++y) {
    std::memcpy(Dst.ScanLine(y), Src.ScanLine(y), 3 * static_cast<size_t>(xa));
    std::memcpy(Dst.ScanLine(y) + 3 * static_cast<size_t>(xb + 1), Src.ScanLine(y) + 3 * static_cast<size_t>(xb + 1),
                step - 3 * static_cast<size_t>(xb + 1));
  }
  // Then the moves landing in it, of the source pixels that can reach it: those of the columns
  // x < l and x >= r, whose pixels may land left or right of the inside (the others land in its
  // columns), and in the bands of rows whose pixels may land above or below the inside, every
  // pixel (the others land in its rows). In the rows where no pixel folds over the top edge, two
  // pixels share a target only when both fold over the left edge: the pixels landing in the
  // inside's columns go in any order, term by term, and only those landing in the frame.
  const int l = std::min(W, xa - g.nlo), r = std::max(l, xb - g.nhi + 1);
  uint8_t* const base = Dst.ScanLine(0);
  uint8_t spare[3];
  for (int i = 0; i < H; ++i) {
    const int y = backward ? H - 1 - i : i;
    const int8_t* nr = g.n.data() + static_cast<size_t>(y % np) * nq;
    const uint8_t* s = Src.ScanLine(y);
    // Columns x0 .. x1 - 1 in visiting order. Whether a move lands in the frame follows no
    // pattern: the others go to a spare pixel rather than through a branch. Cols and Rows tell
    // whether a move may leave the inside's columns or rows.
    const auto land = [&](int x0, int x1, auto Cols, auto Rows) {
      ForColumns(x0, x1, P, backward, [&](int x, int q) {
        const int n = nr[q];
        const int X = Cols ? std::abs(x + n) : x + n, Y = Rows ? std::abs(y + sign * n) : y + sign * n;
        const bool out = (Cols && static_cast<unsigned>(X - xa) > static_cast<unsigned>(xb - xa)) ||
                         (Rows && static_cast<unsigned>(Y - ya) > static_cast<unsigned>(yb - ya));
        const bool lands = n != kNoLanding && (!Cols || X < W) && (!Rows || Y < H) && out;
        const size_t at = lands ? static_cast<size_t>(Y) * step + 3 * static_cast<size_t>(X) : 0;
        CopyPixel(lands ? base + at : spare, s + 3 * static_cast<size_t>(x));
      });
    };
    constexpr std::true_type kMay;
    constexpr std::false_type kNot;
    const bool band = y < ya - g.mlo || y > yb - g.mhi;
    if (band && y < -g.mlo) {
      land(backward ? r : 0, backward ? W : l, kMay, kMay);
      land(l, r, kNot, kMay);
      land(backward ? 0 : r, backward ? l : W, kMay, kMay);
      continue;
    }
    if (!band) {
      land(0, l, kMay, kNot);
      land(r, W, kMay, kNot);
      continue;
    }
    land(0, l, kMay, kMay);
    land(r, W, kMay, kMay);
    for (int q = 0; q < nq; ++q) {
      const int n = nr[q], Y = y + sign * n;
      if (n == kNoLanding || (Y >= ya && Y <= yb) || Y >= H) continue;
      uint8_t* d = Dst.ScanLine(Y) + 3 * static_cast<ptrdiff_t>(n);
      for (int64_t x = l + ((q - l % P) % P + P) % P; x < r; x += P) CopyPixel(d + 3 * x, s + 3 * x);
    }
  }
  // The inside. The last source row a Dst row reads from is first needed there by few of its
  // pixels, far apart: it is fetched ahead.
  for (int y = ya; y <= yb; ++y) {
    if (y - g.mlo + kAhead < H) Prefetch(Src.ScanLine(y - g.mlo + kAhead), step);
    const int a = y % np;
    const int32_t* line = g.lines.data() + static_cast<size_t>(a) * Pe;
    const uint8_t* s = Src.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    if (g.uniform[a]) {
      const size_t b = 3 * static_cast<size_t>(xa);
      std::memcpy(d + b, s + b + line[0], 3 * static_cast<size_t>(xb - xa + 1));
      continue;
    }
    int x = xa, j = xa % Pe;
    while (x < xb) {
      const int len = std::min(Pe - j, xb - x);
      GatherPixels(d + 3 * static_cast<size_t>(x), s + 3 * static_cast<size_t>(x), line + j, len);
      x += len;
      j = 0;
    }
    // The last one stores three bytes: the frame follows.
    CopyPixel(d + 3 * static_cast<size_t>(xb), s + 3 * static_cast<size_t>(xb) + line[xb % Pe]);
  }
}

// What Wings knows of the picture, the period and the rule for every row.
struct TWingsJob {
  TBitmap& Src;
  TBitmap& Dst;
  const TWingsRule& rule;
  extended T;
  int W, H;
  int64_t P;                  // |Period|, at least 1
  int nq, Pe;                 // column remainders met; pixels of a block of moves
  int sign;                   // ny moves by sign times the move of nx
  bool alias;                 // Src is Dst: every pixel goes by the rule in order, plain copies only
  std::vector<extended> col;  // the column term of each remainder
  std::vector<double> colX;   // XC times it, in double
};

// Step 1: Dst takes Src's size and pixels. A Dst of Src's size and format keeps its buffer and
// takes Src's rows as they are needed (rows.Need); otherwise it becomes a whole copy first.
TRowsOnDemand PrepareTarget(TWingsJob& j) {
  const bool onDemand = !j.alias && j.Dst.Width() == j.W && j.Dst.Height() == j.H && j.Dst.PixelFormat() == pf24bit &&
                        j.Dst.RowStep() == j.Src.RowStep();
  if (onDemand) {
    j.Dst.SetTransparent(j.Src.Transparent());
    j.Dst.SetTransparentColor(j.Src.TransparentColor());
    j.Dst.MarkAllChanged();
  } else {
    j.Dst.Assign(j.Src);
  }
  return TRowsOnDemand(j.Src, j.Dst, !onDemand);
}

// The terms of one row y (remainder p) for every column remainder, and what they allow.
struct TRowTerms {
  extended B;       // XR times the row term: the x sum is (x + XC col) + B
  bool quick;       // nx = |x + n| for every term that lands
  bool distinct;    // ny = y + sign n for every term that lands: no two pixels share a target
  bool fixed;       // every term lands, in a row y + d with d depending on p alone
  int top, bottom;  // the rows the pixels land in (bottom < 0: none lands)
  int64_t lo, hi;   // the interior: columns whose every term lands inside the row
};

// Step 3: the terms of row y. A term whose double sum is quick (LinkedQuick) lands at |x + n|,
// |y + sign n|; any other goes by the long double rule: its row once for the whole row, its
// column pixel by pixel.
TRowTerms RowTerms(const TWingsJob& j, int y, int p, std::vector<TWingsTerm>& term) {
  const TWingsRule& rule = j.rule;
  const int W = j.W, H = j.H;
  const extended ry = rule.Row(j.T, p);
  TRowTerms r{rule.XR * ry, !j.alias, true, true, H, -1, 0, W - 1};
  const extended R = rule.YR * ry;
  const double b = static_cast<double>(r.B);
  for (int q = 0; q < j.nq; ++q) {
    TWingsTerm& t = term[q];
    double n;
    if (LinkedQuick(j.colX[q], b, std::max(W, H), n)) {
      t.n = static_cast<int64_t>(n);
      const int64_t ny = std::abs(y + j.sign * t.n);
      t.how = t.n < W && t.n > 1 - 2 * static_cast<int64_t>(W) && ny < H ? TNx::Quick : TNx::Never;
      t.ny = t.how == TNx::Quick ? static_cast<int>(ny) : -1;
    } else {
      t.ny = static_cast<int>(AbsRoundIndex((static_cast<extended>(y) + R) + rule.YC * j.col[q], H));
      t.how = t.ny < 0 ? TNx::Never : TNx::Exact;
      r.fixed = false;
    }
    if (t.how == TNx::Never) {
      t.ny = -1;
      r.fixed = false;
      continue;
    }
    r.top = std::min(r.top, t.ny);
    r.bottom = std::max(r.bottom, t.ny);
    if (t.how == TNx::Exact) {
      r.quick = false;
      continue;
    }
    r.lo = std::max(r.lo, -t.n);
    r.hi = std::min(r.hi, W - t.n);
    if (t.ny != y + j.sign * t.n) r.distinct = false;
  }
  return r;
}

// Step 4a: row y pixel by pixel in visiting order, for rows whose pixels may share targets or
// whose columns need the long double rule.
void MoveRowByPixels(const TWingsJob& j, int y, const TRowTerms& r, const std::vector<TWingsTerm>& term) {
  // In locals: the pixel stores could alias anything reached through j.
  const int W = j.W, XC = j.rule.XC;
  const extended B = r.B;
  const extended* const col = j.col.data();
  const TWingsTerm* const terms = term.data();
  TBitmap& Dst = j.Dst;
  const uint8_t* s = j.Src.ScanLine(y);
  ForColumns(0, W, j.P, j.rule.Backward, [&](int x, int q) {
    const TWingsTerm& t = terms[q];
    if (t.ny < 0) return;
    const int64_t nx =
        t.how == TNx::Quick ? std::abs(x + t.n) : AbsRoundIndex((static_cast<extended>(x) + XC * col[q]) + B, W);
    if (nx >= 0 && nx < W) CopyPixel(Dst.ScanLine(t.ny) + 3 * nx, s + 3 * x);
  });
}

// Step 4b: the plan of row y's moves (see TWingsPlan) from its quick, distinct terms.
void PlanRow(const TWingsJob& j, int y, const TRowTerms& r, const std::vector<TWingsTerm>& term, TWingsPlan& plan,
             std::vector<TMove>& kinds, std::vector<int64_t>& starts) {
  plan.n.resize(j.nq);
  plan.d.resize(j.nq);
  for (int q = 0; q < j.nq; ++q) {
    plan.n[q] = static_cast<int32_t>(term[q].n);
    plan.d[q] = term[q].ny < 0 ? TWingsPlan::kNowhere : term[q].ny - y;
  }
  const int64_t lo = r.lo < r.hi ? r.lo : 0, hi = r.lo < r.hi ? r.hi : 0;
  plan.x0 = static_cast<int>(lo);
  plan.x1 = static_cast<int>(hi);
  plan.dlo = r.top - y;
  plan.dhi = r.bottom - y;
  // The rows for which every term lands.
  plan.ylo = y - r.top;
  plan.yhi = j.H - (r.bottom - y);
  PlanMoves(plan, j.Pe, j.Dst.RowStep(), kinds, starts);
}

void Wings(TBitmap& Src, TBitmap& Dst, extended T, int Period, const TWingsRule& rule) {
  Ensure24(Src);
  const int W = Src.Width(), H = Src.Height();
  // For x, y >= 0 the remainders by Period and by |Period| are the same.
  const int64_t P = Period == 0 ? 1 : std::abs(static_cast<int64_t>(Period));
  const int nq = static_cast<int>(std::clamp<int64_t>(P, 1, std::max(W, 1)));
  const int Pe = P >= W ? nq : static_cast<int>(P * ((kWingsBlock + P - 1) / P));
  TWingsJob j{Src, Dst, rule, T, W, H, P, nq, Pe, rule.XC * rule.YC, &Src == &Dst, {}, {}};
  TRowsOnDemand rows = PrepareTarget(j);
  // Period 0 has no remainders: nothing moves.
  if (IsEmpty(Src) || Period == 0) {
    rows.Finish();
    return;
  }
  // Step 2: the column terms; then, where the whole inside can be gathered, that is all.
  j.col.resize(nq);
  j.colX.resize(nq);
  for (int q = 0; q < nq; ++q) {
    j.col[q] = rule.Col(T, q);
    j.colX[q] = static_cast<double>(rule.XC * j.col[q]);
  }
  if (!j.alias) {
    TWingsGather g;
    if (PlanGather(g, Src, T, P, Pe, rule, j.colX, j.sign)) {
      RunGather(g, Src, Dst, P, j.sign, rule.Backward);
      return;
    }
  }

  // Steps 3 and 4, row by row in visiting order. Rows of one remainder repeat only when P < H:
  // then the plans of rows whose every term lands in a fixed row are kept for the next rows.
  const bool keep =
      !j.alias && P < H && static_cast<size_t>(P) * (16 * nq + 32 * static_cast<size_t>(Pe)) <= kWingsPlanBytes;
  std::vector<TWingsPlan> plans(keep ? P : 0);
  TWingsPlan once;
  std::vector<TWingsTerm> term(nq);
  std::vector<TMove> kinds;
  std::vector<int64_t> starts;
  for (int i = 0; i < H; ++i) {
    const int y = rule.Backward ? H - 1 - i : i;
    const int p = static_cast<int>(y % P);
    if (keep && y >= plans[p].ylo && y < plans[p].yhi) {
      const TWingsPlan& plan = plans[p];
      rows.Need(y + plan.dlo, y + plan.dhi);
      RunPlan(plan, Src, Dst, y, P, Pe, rule.Backward);
      continue;
    }
    const TRowTerms r = RowTerms(j, y, p, term);
    if (r.bottom < 0) continue;
    rows.Need(r.top, r.bottom);
    if (!r.quick || !r.distinct) {
      MoveRowByPixels(j, y, r, term);
      continue;
    }
    TWingsPlan& plan = keep && r.fixed ? plans[p] : once;
    PlanRow(j, y, r, term, plan, kinds, starts);
    RunPlan(plan, Src, Dst, y, P, Pe, rule.Backward);
  }
  rows.Finish();
}

}  // namespace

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

}  // namespace vorbel
