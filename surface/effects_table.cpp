// The effects window's effects: one row each, with the wrapper that runs it on the surface.
//
// Every wrapper: ClipAll (FClip becomes a 24-bit copy of the picture), the effect on FClip
// or from FClip into a new white result bitmap of its size, then the result handed to the
// preview. The hand-over moves the pixel buffer, so a wrapper costs one ClipAll and its effect;
// FClip holds no result afterwards. Blend needs a clipboard bitmap of the picture's size and
// otherwise shows nothing.
//
// The bars are read and FClip is taken on the caller's thread; only the pixel work goes
// through the host's Compute, which the program runs off the window's thread. A cancelled
// computation shows nothing.
#include "surface/effects_table.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

void TFixedBars::SetExtra(int Position) {
  const int held = HoldInBar(Position, ExtraBarMin, ExtraBarMax);
  if (held == extra_) return;
  extra_ = held;
  if (OnExtraChanged) OnExtraChanged();
}

// ---- Effects of the surface itself ----

namespace {

// Row y of the shear (w pixels, src into dst, which starts white): the row moves within itself,
// later pixels winning, in order.
void ShearRow(const uint8_t* src, uint8_t* dst, int w, int y, extended shear, extended s) {
  const extended o = static_cast<extended>(Round(shear * y));
  for (int x = 0; x < w; ++x) {
    const extended v = (o + x) * s;
    // Columns outside the row (tall pictures, negative amounts) are dropped.
    if (!(v > -1 && v < w)) continue;
    const int64_t col = Round(v);
    if (col < 0 || col >= w) continue;
    std::memcpy(dst + col * 3, src + static_cast<size_t>(x) * 3, 3);
  }
}

}  // namespace

void ShearClip(TBitmap& Bmp, int Amount) {
  const int w = Bmp.Width(), h = Bmp.Height();
  TBitmap work(w, h, pf24bit);
  if (Bmp.PixelFormat() != pf24bit) Bmp.SetPixelFormat(pf24bit);
  const extended shear = static_cast<extended>(Amount) / 100;
  const extended s = w / (shear * h + w);
  // Rows are independent: bands of rows on the pool.
  ParallelRows(0, h, [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) ShearRow(Bmp.ScanLine(y), work.ScanLine(y), w, y, shear, s);
  });
  Bmp.Assign(std::move(work));
}

void ShearClipPart(const TBitmap& Src, TBitmap& Dst, int Amount, const TzelPaintFX::TPart& Part) {
  const int w = Src.Width(), h = Src.Height();
  if (Src.PixelFormat() != pf24bit || Dst.PixelFormat() != pf24bit || Part.X < 0 || Part.Y < 0) return;
  const int pw = std::min(Dst.Width(), w - Part.X), ph = std::min(Dst.Height(), h - Part.Y);
  if (pw <= 0 || ph <= 0) return;
  const extended shear = static_cast<extended>(Amount) / 100;
  const extended s = w / (shear * h + w);
  ParallelRows(0, ph, [&](int yb, int ye) {
    TBitmap row(w, 1, pf24bit);  // white
    for (int py = yb; py < ye; ++py) {
      if (py > yb) std::memset(row.ScanLine(0), 255, static_cast<size_t>(w) * 3);
      ShearRow(Src.ScanLine(Part.Y + py), row.ScanLine(0), w, Part.Y + py, shear, s);
      std::memcpy(Dst.ScanLine(py), row.ScanLine(0) + static_cast<size_t>(Part.X) * 3, static_cast<size_t>(pw) * 3);
    }
  });
}

void SplitLightClip(TBitmap& Bmp, const std::array<uint8_t, 256>& Table, int Count) {
  if (Count <= 0) return;
  if (Bmp.PixelFormat() != pf24bit) Bmp.SetPixelFormat(pf24bit);
  // Count passes through the table are one pass through the table applied Count times; the
  // composition stops changing once every entry has reached its fixed point.
  uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
  for (int n = 0; n < Count; ++n) {
    bool changed = false;
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = Table[lut[i]];
      changed = changed || v != lut[i];
      lut[i] = v;
    }
    if (!changed) break;
  }
  const size_t bytes = static_cast<size_t>(Bmp.Width()) * 3;
  ParallelRows(0, Bmp.Height(), [&](int yb, int ye) {
    // Locals: the byte stores could change the captured values as far as the compiler knows.
    uint8_t t[256];
    std::memcpy(t, lut, 256);
    const size_t count = bytes;
    for (int y = yb; y < ye; ++y) {
      uint8_t* p = Bmp.ScanLine(y);
      for (size_t i = 0; i < count; ++i) p[i] = t[p[i]];
    }
  });
  Bmp.MarkAllChanged();
}

namespace {

using FX = TzelPaintFX;
using S_ = TzelDrawImage;
using B_ = TEffectBars;

void Prepare(S_& S) {
  S.ClipAll();
  if (S.FClip.PixelFormat() != pf24bit) S.FClip.SetPixelFormat(pf24bit);
}

// run(clip) through the host's Compute, on FClip moved out of the surface so that nothing
// done meanwhile on this thread reaches it; FClip gets it back afterwards (and stays empty
// when the computation was cancelled).
template <class F>
void ComputeOnClip(S_& S, F&& run) {
  TBitmap clip;
  clip.Assign(std::move(S.FClip));
  Host().Compute({TWorkKind::Preview, static_cast<int64_t>(clip.Width()) * clip.Height()}, [&] { run(clip); });
  S.FClip.Assign(std::move(clip));
}

// An effect that works on FClip in place; FClip is the result.
template <class F>
void InPlace(S_& S, F run) {
  Prepare(S);
  ComputeOnClip(S, run);
  S.TakePreview(S.FClip);
}

// An effect from FClip into a result bitmap.
template <class F>
void WithResult(S_& S, F run) {
  Prepare(S);
  TBitmap result;
  ComputeOnClip(S, [&](TBitmap& clip) {
    result.Assign(TBitmap(clip.Width(), clip.Height(), pf24bit));
    run(clip, result);
  });
  S.TakePreview(result);
}

// For an effect that can compute any part of its result (part(clip, piece, where) gives the
// pixels of `where` as the whole would have them): when the preview window shows a small part
// of a preview of FClip's size, that part is computed and put on screen first. True when it was.
template <class P>
bool ShowPartFirst(S_& S, P part) {
  TRect shown;
  if (!Host().PreviewShownPart(S.FClip.Width(), S.FClip.Height(), shown)) return false;
  TBitmap piece;
  ComputeOnClip(S, [&](TBitmap& clip) {
    piece.Assign(TBitmap(shown.Width(), shown.Height(), pf24bit));
    part(clip, piece, FX::TPart{shown.Left, shown.Top, clip.Width(), clip.Height()});
  });
  Host().ShowPreviewPart(piece, shown.Left, shown.Top);
  return true;
}

// The whole after an early part: as ComputeOnClip, and a cancel has the window show the
// preview as it is again (the part shown early belongs to no preview).
template <class F>
void ComputeWhole(S_& S, bool early, F&& run) {
  try {
    ComputeOnClip(S, run);
  } catch (const ECancelled&) {
    if (early) Host().ShowToolWindow(TToolWindow::Preview);
    throw;
  }
}

// WithResult with the part in view first (the preview itself changes only with the whole).
template <class P, class F>
void WithResultShownFirst(S_& S, P part, F run) {
  Prepare(S);
  const bool early = ShowPartFirst(S, part);
  TBitmap result;
  ComputeWhole(S, early, [&](TBitmap& clip) {
    result.Assign(TBitmap(clip.Width(), clip.Height(), pf24bit));
    run(clip, result);
  });
  S.TakePreview(result);
}

// InPlace with the part in view first.
template <class P, class F>
void InPlaceShownFirst(S_& S, P part, F run) {
  Prepare(S);
  const bool early = ShowPartFirst(S, part);
  ComputeWhole(S, early, run);
  S.TakePreview(S.FClip);
}

// The pixels of FClip under `where` into piece (both 24-bit; piece has where's size).
void CopyWindowInto(const TBitmap& clip, TBitmap& piece, const FX::TPart& where) {
  const int w = std::min(piece.Width(), clip.Width() - where.X), h = std::min(piece.Height(), clip.Height() - where.Y);
  for (int y = 0; y < h; ++y)
    std::memcpy(piece.ScanLine(y), clip.ScanLine(where.Y + y) + static_cast<size_t>(where.X) * 3,
                static_cast<size_t>(w) * 3);
}

// A per-pixel rule in place, taking the main bar's position: any part is the rule on that
// part's pixels.
template <void (*Op)(TBitmap&, int)>
void PerPixelByMainBar(S_& S, B_& B) {
  const int amount = B.EBar();
  InPlaceShownFirst(
      S,
      [&](TBitmap& c, TBitmap& r, const FX::TPart& p) {
        CopyWindowInto(c, r, p);
        Op(r, amount);
      },
      [&](TBitmap& c) { Op(c, amount); });
}

// A per-pixel rule from FClip into a result, taking the main bar's position.
template <void (*Op)(TBitmap&, TBitmap&, int)>
void PerPixelIntoResultByMainBar(S_& S, B_& B) {
  const int amount = B.EBar();
  WithResultShownFirst(
      S,
      [&](TBitmap& c, TBitmap& r, const FX::TPart& p) {
        TBitmap window(r.Width(), r.Height(), pf24bit);
        CopyWindowInto(c, window, p);
        Op(window, r, amount);
      },
      [&](TBitmap& c, TBitmap& r) { Op(c, r, amount); });
}

// An in-place engine operation that takes the main bar's position.
template <void (*Op)(TBitmap&, int)>
void ByMainBar(S_& S, B_& B) {
  InPlace(S, [&](TBitmap& c) { Op(c, B.EBar()); });
}

// A result-producing engine operation that takes the main bar's position.
template <void (*Op)(TBitmap&, TBitmap&, int)>
void IntoResultByMainBar(S_& S, B_& B) {
  WithResult(S, [&](TBitmap& c, TBitmap& r) { Op(c, r, B.EBar()); });
}

// The wings: extrabar is the amount, the main bar the rule's parameter.
template <void (*Op)(TBitmap&, TBitmap&, extended, int)>
void Wings(S_& S, B_& B) {
  WithResult(S, [&](TBitmap& c, TBitmap& r) { Op(c, r, static_cast<extended>(B.Extra()), B.EBar()); });
}

// The channel filters: Min from extrabar, Max from the main bar; per pixel, so parts first.
template <void (*Op)(TBitmap&, int, int)>
void Channel(S_& S, B_& B) {
  const int lo = B.Extra(), hi = B.EBar();
  InPlaceShownFirst(
      S,
      [&](TBitmap& c, TBitmap& r, const FX::TPart& p) {
        CopyWindowInto(c, r, p);
        Op(r, lo, hi);
      },
      [&](TBitmap& c) { Op(c, lo, hi); });
}

template <int Kind>
void Squeeze(S_& S, B_& B) {
  WithResult(S, [&](TBitmap& c, TBitmap& r) { FX::Squeeze(c, r, Kind, B.EBar()); });
}

template <int Kind>
void Split(S_& S, B_& B) {
  WithResult(S, [&](TBitmap& c, TBitmap& r) { FX::Split(c, r, Kind, B.EBar()); });
}

template <int Kind>
void Wave(S_& S, B_& B) {
  InPlace(S, [&](TBitmap& c) { FX::Wave(c, B.EBar(), Kind, 0); });
}

void WaveInference(S_& S, B_& B) {
  InPlace(S, [&](TBitmap& c) { FX::Wave(c, B.Extra(), 2, B.EBar()); });
}

void Twist(S_& S, B_& B) {
  const int amount = B.EBar();
  WithResultShownFirst(
      S, [&](TBitmap& c, TBitmap& r, const FX::TPart& p) { FX::Twist(c, r, amount, p); },
      [&](TBitmap& c, TBitmap& r) { FX::Twist(c, r, amount); });
}

void FishEye(S_& S, B_& B) {
  // The quotient is kept in single precision: 60 gives 0.60000002384...
  const float amount = static_cast<float>(static_cast<extended>(B.EBar()) / 100);
  WithResultShownFirst(
      S, [&](TBitmap& c, TBitmap& r, const FX::TPart& p) { FX::FishEye(c, r, amount, p); },
      [&](TBitmap& c, TBitmap& r) { FX::FishEye(c, r, amount); });
}

void Rotate(S_& S, B_& B) {
  const extended angle = B.EBar();
  const int cx = B.CX(), cy = B.CY();
  WithResultShownFirst(
      S, [&](TBitmap& c, TBitmap& r, const FX::TPart& p) { FX::RotateBilinear(c, r, cx, cy, angle, p); },
      [&](TBitmap& c, TBitmap& r) { FX::RotateBilinear(c, r, cx, cy, angle); });
}

void SplitLight(S_& S, B_& B) {
  Prepare(S);
  SplitLightClip(S.FClip, S.FLightTable, B.EBar());
  S.TakePreview(S.FClip);
}

void Emboss(S_& S, B_&) {
  InPlace(S, [](TBitmap& c) { FX::Emboss(c); });
}

void Shear(S_& S, B_& B) {
  const int amount = B.EBar();
  InPlaceShownFirst(
      S, [&](TBitmap& c, TBitmap& r, const FX::TPart& p) { ShearClipPart(c, r, amount, p); },
      [&](TBitmap& c) { ShearClip(c, amount); });
}

void Plasma(S_& S, B_& B) {
  // Turbulence below 10 first moves extrabar to 10, which runs the effect once through the
  // bar's change handler; this run then goes on with 10.
  int turbulence = B.Extra();
  if (turbulence < 10) {
    B.SetExtra(10);
    turbulence = 10;
  }
  const int scale = B.EBar();
  Prepare(S);
  ComputeOnClip(S, [&](TBitmap& clip) {
    const int w = clip.Width(), h = clip.Height();
    TBitmap a(w, h, pf24bit), b(w, h, pf24bit);
    a.Canvas().Draw(0, 0, clip);
    b.Canvas().Draw(0, 0, clip);
    FX::Plasma(a, b, clip, scale, turbulence);
  });
  S.TakePreview(S.FClip);
}

// Mandelbrot (true) and the Julia set.
template <bool Mandelbrot>
void Fractal(S_& S, B_& B) {
  const extended x1 = B.EBar() * 0.028L - 2.25L;
  const extended y1 = B.Extra() * 0.009L - 1.5L;
  InPlaceShownFirst(
      S, [&](TBitmap&, TBitmap& r, const FX::TPart& p) { FX::Fractal(r, 16, x1, y1, 0.75L, 1.5L, Mandelbrot, p); },
      [&](TBitmap& c) { FX::Fractal(c, 16, x1, y1, 0.75L, 1.5L, Mandelbrot); });
}

void Blend(S_& S, B_& B) {
  Prepare(S);
  if (!Host().ClipboardHasBitmap()) return;
  TBitmap other;
  if (!Host().ClipboardGetBitmap(other)) return;
  other.SetPixelFormat(pf24bit);
  if (other.Width() != S.FClip.Width() || other.Height() != S.FClip.Height()) return;
  const extended amount = static_cast<extended>(B.EBar()) / 100;
  TBitmap result;
  ComputeOnClip(S, [&](TBitmap& clip) {
    result.Assign(TBitmap(clip.Width(), clip.Height(), pf24bit));
    FX::Blend(clip, other, result, amount);
  });
  S.TakePreview(result);
}

constexpr uint8_t M = ReadsMainOnly, E = ReadsExtra, C = ReadsCentre;

constexpr auto kTable = std::to_array<TEffectEntry>({
    {0, "Contrast", "", {100, 0, 0}, M, PerPixelByMainBar<FX::Contrast>},
    {1, "Saturation", "", {255, 0, 0}, M, PerPixelByMainBar<FX::Saturation>},
    {2, "Brightness", "", {100, 0, 0}, M, PerPixelByMainBar<FX::Lightness>},
    {3, "Gaussian Blur", "Blur", {20, 0, 0}, M, ByMainBar<FX::GaussianBlur>},
    {4, "Split Blur", "Blur", {30, 0, 0}, M, ByMainBar<FX::SplitBlur>},
    {5, "Color", "Noise", {200, 0, 0}, M, ByMainBar<FX::AddColorNoise>},
    {6, "Mono", "Noise", {200, 0, 0}, M, ByMainBar<FX::AddMonoNoise>},
    // Smooth changes nothing: the preview shows the picture as it is.
    {7, "Smooth", "", {20, 0, 0}, M, ByMainBar<FX::Smooth>},
    {8, "Seamless", "", {15, 3, 5}, M, ByMainBar<FX::MakeSeamless>},
    {9, "Mosaic", "", {30, 2, 15}, M, ByMainBar<FX::Mosaic>},
    {10, "Twist", "", {50, 1, 10}, M, Twist},
    {11, "Fisheye", "", {100, 55, 60}, M, FishEye},
    {12, "Normal", "Wave", {200, 1, 15}, M, Wave<0>},
    {13, "Extra", "Wave", {200, 1, 15}, M, Wave<1>},
    {14, "Inference", "Wave", {10, 1, 1}, E, WaveInference},
    {15, "Rotate", "", {360, 0, 0}, C, Rotate},
    {16, "Split Light", "", {10, 1, 1}, M, SplitLight},
    {17, "Deep", "Wings", {400, 1, 1}, E, Wings<FX::WingsDeep>},
    {18, "Down", "Wings", {400, 1, 1}, E, Wings<FX::WingsDown>},
    {19, "Up", "Wings", {400, 1, 1}, E, Wings<FX::WingsUp>},
    {20, "Fold", "Wings", {400, 1, 1}, E, Wings<FX::WingsFold>},
    {21, "Touche", "Wings", {400, 1, 1}, E, Wings<FX::WingsTouche>},
    {22, "Flyer", "Wings", {400, 1, 1}, E, Wings<FX::WingsFlyer>},
    {23, "Flipover", "Wings", {400, 1, 1}, E, Wings<FX::WingsFlipover>},
    {24, "Wavy", "Wings", {400, 1, 1}, E, Wings<FX::WingsWavy>},
    // Emboss reads no bar; choosing it still sets the main bar.
    {25, "Emboss", "", {100, 0, 0}, M, Emboss},
    {26, "Red", "Colors", {255, 0, 128}, E, Channel<FX::FilterRed>},
    {27, "Green", "Colors", {255, 0, 128}, E, Channel<FX::FilterGreen>},
    {28, "Blue", "Colors", {255, 0, 128}, E, Channel<FX::FilterBlue>},
    {29, "XRed", "Colors", {255, 0, 128}, E, Channel<FX::FilterXRed>},
    {30, "XGreen", "Colors", {255, 0, 128}, E, Channel<FX::FilterXGreen>},
    {31, "XBlue", "Colors", {255, 0, 128}, E, Channel<FX::FilterXBlue>},
    {32, "Horizontal", "Squeeze", {255, 0, 0}, M, Squeeze<7>},
    {33, "Top", "Squeeze", {255, 0, 0}, M, Squeeze<8>},
    {34, "Bottom", "Squeeze", {255, 0, 0}, M, Squeeze<9>},
    {35, "Diamond", "Squeeze", {255, 0, 0}, M, Squeeze<10>},
    {36, "Waste", "Squeeze", {255, 0, 0}, M, Squeeze<11>},
    {37, "Round", "Squeeze", {255, 0, 0}, M, Squeeze<12>},
    {38, "Double Round", "Squeeze", {255, 0, 0}, M, Squeeze<13>},
    {39, "Round", "Split", {255, 0, 0}, M, Split<14>},
    {40, "Waste", "Split", {255, 0, 0}, M, Split<15>},
    {41, "Shear", "", {100, 0, 0}, M, Shear},
    {42, "Plasma", "", {100, 1, 1}, E, Plasma},
    {43, "MandelBrot", "", {100, 0, 0}, E, Fractal<true>},
    {44, "Julia", "", {100, 0, 0}, E, Fractal<false>},
    {45, "Triangles", "", {127, 5, 19}, M, ByMainBar<FX::Triangles>},
    {46, "Tooth", "Ripple", {100, 3, 3}, M, ByMainBar<FX::RippleTooth>},
    // The "Triangle" ripple runs the tooth ripple.
    {47, "Triangle", "Ripple", {100, 3, 3}, M, ByMainBar<FX::RippleTooth>},
    {48, "Random", "Ripple", {100, 3, 3}, M, ByMainBar<FX::RippleRandom>},
    {49, "Tile", "Texturize", {100, 3, 3}, M, ByMainBar<FX::TexturizeTile>},
    {50, "Overlap", "Texturize", {100, 3, 3}, M, ByMainBar<FX::TexturizeOverlap>},
    {51, "Map", "", {100, 1, 1}, M, ByMainBar<FX::HeightMap>},
    {52, "Blend", "", {100, 0, 0}, M, Blend},
    {53, "Solarize", "", {255, 0, 1}, M, PerPixelIntoResultByMainBar<FX::Solarize>},
    {54, "Posterize", "", {255, 1, 1}, M, PerPixelIntoResultByMainBar<FX::Posterize>},
});

constexpr bool IndicesInOrder() {
  for (size_t i = 0; i < kTable.size(); ++i)
    if (kTable[i].Index != static_cast<int>(i)) return false;
  return true;
}
static_assert(IndicesInOrder());

}  // namespace

std::span<const TEffectEntry> EffectsTable() { return kTable; }

bool RunEffect(TzelDrawImage& S, int Index, TEffectBars& Bars) {
  TRecordScope rec(S);
  if (rec) rec->Preview(TScriptRecorder::EffectLine(Index, Bars.EBar(), Bars.Extra(), Bars.CX(), Bars.CY()));
  if (Index < 0 || Index >= EffectCount()) return false;
  kTable[static_cast<size_t>(Index)].Run(S, Bars);
  S.SetPreviewName(kTable[static_cast<size_t>(Index)].Caption);
  return true;
}

bool RunEffectAt(TzelDrawImage& S, int Index, int EBar, int Extra, int CX, int CY) {
  if (Index < 0 || Index >= EffectCount()) return false;
  const TBarSetup& bar = kTable[static_cast<size_t>(Index)].Bar;
  TFixedBars bars(HoldInBar(EBar, bar.Min, bar.Max), HoldInBar(Extra, ExtraBarMin, ExtraBarMax),
                  HoldInBar(CX, 0, S.Width()), HoldInBar(CY, 0, S.Height()));
  bars.OnExtraChanged = [&S, &bars, Index] { RunEffect(S, Index, bars); };
  RunEffect(S, Index, bars);
  return true;
}

}  // namespace vorbel
