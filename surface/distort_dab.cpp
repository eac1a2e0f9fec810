// The drag gesture, the snapshot stroke and DistortDab of the disc brushes (distort_dab.h).
#include "surface/distort_dab.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

#include "effects/fx_rows.h"
#include "effects/zelPaintFX.h"

namespace vorbel {

namespace {

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Rounds a real amount to an int, saturating at the ends of the range (NaN gives 0).
int RoundToInt(extended v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<extended>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<extended>(INT_MIN)) return INT_MIN;
  return static_cast<int>(Round(v));
}

// Per surface: whether its snapshot belongs to the stroke in progress, and what the dabs
// placed since the last restore covered. The program has one surface; tests make many, some
// at once, hence the map. An entry lives from a snapshot press to the stroke's release.
struct TDabState {
  TRect Placed;
};
// Surfaces on different threads (thumbnails render on the pool) each reach only their own
// entry, whose node never moves; the lock guards the map's own structure.
std::map<const TzelDrawImage*, TDabState>& DabStates() {
  static std::map<const TzelDrawImage*, TDabState> states;
  return states;
}
std::mutex& DabStatesLock() {
  static std::mutex lock;
  return lock;
}
TDabState* StateOf(const TzelDrawImage& S) {
  std::lock_guard<std::mutex> hold(DabStatesLock());
  auto it = DabStates().find(&S);
  return it == DabStates().end() ? nullptr : &it->second;
}

TRect BoundsOf(const TBitmap& b) { return TRect{0, 0, b.Width(), b.Height()}; }

}  // namespace

// ---- The drag gesture ----

int DragRadius(const TzelDrawImage& S, int X, int Y) {
  const extended dx = static_cast<extended>(X) - S.Stroke.StartPoint.X;
  const extended dy = static_cast<extended>(Y) - S.Stroke.StartPoint.Y;
  const int64_t r = Round(std::sqrt(dx * dx + dy * dy));
  return static_cast<int>(std::clamp<int64_t>(r, 10, INT_MAX));
}

void DragCentre(TzelDrawImage& S, int X, int Y) {
  TStrokeState& st = S.Stroke;
  st.StartPoint.X = ClampToInt(int64_t(st.StartPoint.X) + (int64_t(X) - st.LastPoint.X));
  st.StartPoint.Y = ClampToInt(int64_t(st.StartPoint.Y) + (int64_t(Y) - st.LastPoint.Y));
}

TDragGesture DragGesture(TzelDrawImage& S, const TToolEvent& E) {
  if (E.Shift.Alt()) DragCentre(S, E.X, E.Y);
  const TPoint c = S.Stroke.StartPoint;
  extended dx = static_cast<extended>(E.X) - c.X;
  const extended dy = static_cast<extended>(E.Y) - c.Y;
  if (dx == 0) dx = 0.01L;
  TDragGesture g;
  g.Centre = c;
  g.Theta = std::atan2(dy, dx);
  g.R = DragRadius(S, E.X, E.Y);
  return g;
}

// ---- The snapshot stroke ----

void BeginSnapshotStroke(TzelDrawImage& S) {
  std::lock_guard<std::mutex> hold(DabStatesLock());
  DabStates()[&S] = TDabState{};
}
void EndSnapshotStroke(TzelDrawImage& S) {
  std::lock_guard<std::mutex> hold(DabStatesLock());
  DabStates().erase(&S);
}
bool SnapshotLive(const TzelDrawImage& S) { return StateOf(S) != nullptr; }

void DistortPress(TzelDrawImage& S, const TToolEvent&) {
  S.ClipAll();
  BeginSnapshotStroke(S);
}

void DistortRelease(TzelDrawImage& S, const TToolEvent&) { EndSnapshotStroke(S); }

// ---- The dab steps ----

int DabRadiusLimit(const TBitmap& Clip) {
  const int64_t side = std::max<int64_t>(2 * int64_t(std::max(Clip.Width(), Clip.Height())), 50);
  // (2R)^2 pixels must stay within MaxPixels.
  const int64_t byPixels = static_cast<int64_t>(std::sqrt(static_cast<long double>(TBitmap::MaxPixels))) / 2;
  return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(side, byPixels)));
}

TDabSquare KeepSquareInside(const TBitmap& Clip, int CX, int CY, int R) {
  const int64_t r = std::min(R, DabRadiusLimit(Clip));
  int64_t cx = CX, cy = CY;
  if (cx < r) cx = r;
  if (cy < r) cy = r;
  if (cx + r > Clip.Width() - 1) cx = Clip.Width() - r - 1;
  if (cy + r > Clip.Height() - 1) cy = Clip.Height() - r - 1;
  // After these rules cx and cy lie between -r - 1 and the picture's size, so all fits an int.
  TDabSquare sq;
  sq.CX = static_cast<int>(cx);
  sq.CY = static_cast<int>(cy);
  sq.R = static_cast<int>(r);
  sq.Rect =
      TRect{static_cast<int>(cx - r), static_cast<int>(cy - r), static_cast<int>(cx + r), static_cast<int>(cy + r)};
  return sq;
}

void CopySquare(const TBitmap& Clip, const TRect& Square, TBitmap& Work) {
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(Square.Width(), Square.Height());
  TCanvas& c = Work.Canvas();
  c.Brush().SetColor(clWhite);
  c.Brush().SetStyle(bsSolid);
  c.FillRect(BoundsOf(Work));
  c.SetCopyMode(cmSrcCopy);
  // Source columns and rows outside Clip are left alone by the copy, so they stay white.
  c.CopyRect(BoundsOf(Work), Clip.Canvas(), Square);
}

void MaskDisc(TBitmap& Dst, TBitmap& Scratch) {
  MaskDisc(Dst, Scratch, TzelPaintFX::TPart{0, 0, Dst.Width(), Dst.Height()});
}

void MaskDisc(TBitmap& Dst, TBitmap& Scratch, const TzelPaintFX::TPart& Part) {
  const int w = Dst.Width(), h = Dst.Height();
  if (w <= 0 || h <= 0) return;
  TBitmap& mask = Scratch;
  mask.SetPixelFormat(pf24bit);
  mask.SetSize(w, h);
  TCanvas& m = mask.Canvas();
  m.Brush().SetStyle(bsSolid);
  m.Brush().SetColor(clWhite);
  m.FillRect(BoundsOf(mask));
  m.Pen().SetMode(pmCopy);
  m.Pen().SetStyle(psSolid);
  m.Pen().SetWidth(1);
  m.Pen().SetColor(clBlack);
  m.Brush().SetColor(clBlack);
  // The whole bitmap's ellipse, moved by the part's offset; the canvas clips it to the part.
  m.Ellipse(-Part.X, -Part.Y, Part.FullW - 1 - Part.X, Part.FullH - 1 - Part.Y);
  Dst.SetPixelFormat(pf24bit);
  for (int y = 0; y < h; ++y) {
    const uint8_t* k = mask.ScanLine(y);
    uint8_t* d = Dst.ScanLine(y);
    for (int x = 0; x < w; ++x, k += 3, d += 3)
      if (k[0] | k[1] | k[2]) d[0] = d[1] = d[2] = 255;  // not black: outside the disc
  }
}

void RestoreDab(TzelDrawImage& S) {
  TDabState* st = StateOf(S);
  if (!st) return;
  const TRect r = IntersectRect(IntersectRect(st->Placed, BoundsOf(S.FClip)), BoundsOf(S.Picture()));
  st->Placed = TRect{};
  if (!r.IsEmpty()) S.Canvas().CopyRect(r, S.FClip.Canvas(), r);
}

void PlaceDab(TzelDrawImage& S, const TBitmap& Dab, int X, int Y) {
  TDabState* st = StateOf(S);
  if (!st) return;
  const TRect r = IntersectRect(TRect{X, Y, X + Dab.Width(), Y + Dab.Height()}, BoundsOf(S.Picture()));
  if (r.IsEmpty()) return;
  S.Canvas().Draw(X, Y, Dab);
  st->Placed = UnionRect(st->Placed, r);
}

// ---- The distortions ----

void DistortDab(TzelDrawImage& S, int CX, int CY, int Kind, extended Amount, int R) {
  if (!SnapshotLive(S)) return;
  RestoreDab(S);
  const TBitmap& clip = S.FClip;
  if (R <= 0 || clip.Width() <= 0 || clip.Height() <= 0) return;
  const TDabSquare sq = KeepSquareInside(clip, CX, CY, R);
  const TRect shown = IntersectRect(sq.Rect, BoundsOf(S.Picture()));
  if (shown.IsEmpty()) return;

  const int n = 2 * sq.R;
  // The sampled kinds and the ripple compute only the shown part of the square; the squeezes
  // and splits work on whole rows, so they take the square whole.
  const bool byPart = Kind >= 3 && Kind <= 6;
  const TzelPaintFX::TPart part = byPart ? TzelPaintFX::TPart{shown.Left - sq.Rect.Left, shown.Top - sq.Rect.Top, n, n}
                                         : TzelPaintFX::TPart{0, 0, n, n};
  TBitmap src, dst(byPart ? shown.Width() : n, byPart ? shown.Height() : n, pf24bit);  // dst white
  CopySquare(clip, sq.Rect, src);
  switch (Kind) {
    case 3: TzelPaintFX::FishEye(src, dst, Amount, part); break;
    case 4: TzelPaintFX::RotateBilinear(src, dst, sq.R, sq.R, Amount, part); break;
    case 5: TzelPaintFX::Twist(src, dst, std::max(RoundToInt(Amount), 1), part); break;
    case 6: RippleDisc(src, dst, Amount, part); break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: TzelPaintFX::Squeeze(src, dst, Kind, RoundToInt(Amount)); break;
    case 14:
    case 15: TzelPaintFX::Split(src, dst, Kind, RoundToInt(Amount)); break;
    default: break;
  }
  MaskDisc(dst, src, part);  // src is done with: it holds the mask
  dst.SetTransparent(true);
  dst.SetTransparentColor(clWhite);
  PlaceDab(S, dst, sq.Rect.Left + part.X, sq.Rect.Top + part.Y);
}

void RippleDisc(const TBitmap& Src, TBitmap& Dst, extended Amount) {
  RippleDisc(Src, Dst, Amount, TzelPaintFX::TPart{0, 0, Dst.Width(), Dst.Height()});
}

namespace {

enum class TRippleTarget { Pixel, None, Unsure };

// The ripple's target in double where that provably gives the rule's: the radius is exact to a
// rounding (u^2 + v^2 is a whole number), the sine's argument (below a few hundred) is off by a
// few units in its last place, the sine by about as much again, and the cosine and sine of the
// angle are u / f and v / f, which the rule's atan2, cos and sin reach within a unit of long
// double. The bound taken, 2^-40 of the sizes involved, is thousands of times that; a target
// within it of a rounding edge (or of the radius test's ends) is left to the rule.
class TQuickRipple {
 public:
  TQuickRipple(extended A, extended k, int c, int m)
      : a_(static_cast<double>(A)), k_(static_cast<double>(k)), c_(c), m_(m) {}
  TRippleTarget Target(double u, double v, int64_t& tx, int64_t& ty) const {
    const double f = std::sqrt(u * u + v * v);
    const double arg = a_ * (f / c_) * 2 * 3.14159265358979323846;
    const double fr = f + k_ * std::sin(arg);
    const double e = (f + std::fabs(k_) * (std::fabs(arg) + 1) + c_ + 1) * 0x1p-40;
    if (!std::isfinite(fr) || !std::isfinite(e) || e > 0x1p-20) return TRippleTarget::Unsure;
    if (fr < -e || fr > c_ + e) return TRippleTarget::None;
    if (!(fr > e && fr < c_ - e) || f == 0) return TRippleTarget::Unsure;
    const double px = fr * (u / f), py = fr * (v / f);
    const double rx = std::nearbyint(px), ry = std::nearbyint(py);
    if (!(std::fabs(px - rx) < 0.5 - e && std::fabs(py - ry) < 0.5 - e)) return TRippleTarget::Unsure;
    tx = c_ + static_cast<int64_t>(rx);
    ty = m_ + static_cast<int64_t>(ry);
    return TRippleTarget::Pixel;
  }

 private:
  double a_, k_;
  int c_, m_;
};

}  // namespace

void RippleDisc(const TBitmap& Src, TBitmap& Dst, extended Amount, const TzelPaintFX::TPart& Part) {
  const int W = Src.Width(), H = Src.Height();
  const int c = W / 2, m = H / 2;
  if (c <= 0 || H <= 0) return;
  const extended A = Amount < 1 ? 1.0L : Amount;
  const extended k = c / A;
  // Targets that count: inside the part and inside the whole destination.
  const int X0 = std::max(Part.X, 0), X1 = std::min(Part.X + Dst.Width(), Part.FullW);
  const int Y0 = std::max(Part.Y, 0), Y1 = std::min(Part.Y + Dst.Height(), Part.FullH);
  if (X0 >= X1 || Y0 >= Y1) return;

  // A source (u, v) lands at (c, m) + Round((u, v) * fr / f) with |fr - f| <= k: on its own ray,
  // k or less from its own radius. The box of such offsets that reach the targets (a pixel
  // wider each way for the rounding, and one more for the arithmetic), its nearest and
  // farthest radius and, seen from the centre, the cone it spans bound the sources that count.
  const double P0 = X0 - c - 1.5, P1 = X1 - 1 - c + 1.5, Q0 = Y0 - m - 1.5, Q1 = Y1 - 1 - m + 1.5;
  const double nearP = std::clamp(0.0, P0, P1), nearQ = std::clamp(0.0, Q0, Q1);
  const double farP = std::max(-P0, P1), farQ = std::max(-Q0, Q1);
  const double kd = static_cast<double>(k);
  const double fmin = std::hypot(nearP, nearQ) - kd - 1, fmax = std::hypot(farP, farQ) + kd + 1;
  const bool cone = !(P0 <= 0 && 0 <= P1 && Q0 <= 0 && 0 <= Q1);
  double loP = 0, loQ = 0, hiP = 0, hiQ = 0;
  if (cone) {
    // The corners' angles about the direction of the box's middle (the span is below a half
    // turn, the box being off the centre), widened a little.
    const double midP = (P0 + P1) / 2, midQ = (Q0 + Q1) / 2;
    const double mid = std::atan2(midQ, midP);
    double lo = 0, hi = 0;
    for (double p : {P0, P1})
      for (double q : {Q0, Q1}) {
        const double a = std::atan2(midP * q - midQ * p, midP * p + midQ * q);
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    lo -= 1e-9, hi += 1e-9;
    loP = std::cos(mid + lo), loQ = std::sin(mid + lo), hiP = std::cos(mid + hi), hiQ = std::sin(mid + hi);
  }
  const double fmin2 = fmin > 0 ? fmin * fmin : -1;
  const bool quick = fx::QuickPaths();
  const TQuickRipple ripple(A, k, c, m);
  for (int y = 0; y < H; ++y) {
    const extended v = c - y;  // counts upward from row c
    const double vd = static_cast<double>(v);
    if (std::fabs(vd) > fmax) continue;
    const double reach = std::sqrt(std::max(0.0, fmax * fmax - vd * vd)) + 1;
    const int xb = static_cast<int>(std::max(0.0, std::floor(c - reach)));
    const int xe = static_cast<int>(std::min(static_cast<double>(W), std::ceil(c + reach + 1)));
    const uint8_t* s = Src.ScanLine(y) + static_cast<size_t>(xb) * 3;
    for (int x = xb; x < xe; ++x, s += 3) {
      const double ud = x - c;
      if (ud * ud + vd * vd < fmin2) continue;
      if (cone && (loP * vd - loQ * ud < 0 || ud * hiQ - vd * hiP < 0)) continue;
      int64_t tx, ty;
      const TRippleTarget quickTarget = quick ? ripple.Target(ud, vd, tx, ty) : TRippleTarget::Unsure;
      if (quickTarget == TRippleTarget::None) continue;
      if (quickTarget == TRippleTarget::Unsure) {
        const extended u = x - c;
        const extended f = std::sqrt(u * u + v * v);
        const extended fr = f + k * std::sin(A * (f / c) * 2 * Pi);
        if (!(fr > 0 && fr < c)) continue;
        const extended phi = std::atan2(v, u);
        tx = c + Round(fr * std::cos(phi));
        ty = m + Round(fr * std::sin(phi));
      }
      if (tx < X0 || ty < Y0 || tx >= X1 || ty >= Y1) continue;
      uint8_t* d = Dst.ScanLine(static_cast<int>(ty - Part.Y)) + static_cast<size_t>(tx - Part.X) * 3;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

}  // namespace vorbel
