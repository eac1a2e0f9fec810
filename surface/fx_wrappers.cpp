// The surface's effect wrappers behind the effects window, and the two effects the surface
// computes itself (ShearClip, SplitLightClip).
//
// Every wrapper: ClipAll (FClip becomes a 24-bit copy of the picture), the effect on FClip
// or from FClip into a new white result bitmap of its size, then the result handed to the
// preview. The hand-over moves the pixel buffer, so a wrapper costs one ClipAll and its effect.
//
// The bars are read and FClip is taken here, on the caller's thread; only the pixel work goes
// through the host's Compute, which the program runs off the window's thread. A cancelled
// computation shows nothing.
#include <cmath>
#include <cstring>
#include <utility>

#include "effects/zelPaintFX.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

using FX = TzelPaintFX;

void Prepare(TzelDrawImage& S) {
  S.ClipAll();
  if (S.FClip.PixelFormat() != pf24bit) S.FClip.SetPixelFormat(pf24bit);
}

// run(clip) through the host's Compute, on FClip moved out of the surface so that nothing
// done meanwhile on this thread reaches it; FClip gets it back afterwards (and stays empty
// when the computation was cancelled).
template <class F>
void ComputeOnClip(TzelDrawImage& S, F&& run) {
  TBitmap clip;
  clip.Assign(std::move(S.FClip));
  Host().Compute({TWorkKind::Preview, static_cast<int64_t>(clip.Width()) * clip.Height()}, [&] { run(clip); });
  S.FClip.Assign(std::move(clip));
}

// An effect that works on FClip in place; FClip is the result.
template <class F>
void InPlace(TzelDrawImage& S, F run) {
  Prepare(S);
  ComputeOnClip(S, run);
  S.TakePreview(S.FClip);
}

// An effect from FClip into a result bitmap.
template <class F>
void WithResult(TzelDrawImage& S, F run) {
  Prepare(S);
  TBitmap result;
  ComputeOnClip(S, [&](TBitmap& clip) {
    result.Assign(TBitmap(clip.Width(), clip.Height(), pf24bit));
    run(clip, result);
  });
  S.TakePreview(result);
}

using TWingsOp = void (*)(TBitmap&, TBitmap&, extended, int);

void Wings(TzelDrawImage& S, TEffectBars& B, TWingsOp op) {
  WithResult(S, [&](TBitmap& clip, TBitmap& res) { op(clip, res, static_cast<extended>(B.Extra()), B.EBar()); });
}

}  // namespace

void TzelDrawImage::FXContrast(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Contrast(c, B.EBar()); }); }
void TzelDrawImage::FXSaturation(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Saturation(c, B.EBar()); }); }
void TzelDrawImage::FXBrightness(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Lightness(c, B.EBar()); }); }
void TzelDrawImage::FXGaussianBlur(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->GaussianBlur(c, B.EBar()); }); }
void TzelDrawImage::FXSplitBlur(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->SplitBlur(c, B.EBar()); }); }
void TzelDrawImage::FXColorNoise(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->AddColorNoise(c, B.EBar()); }); }
void TzelDrawImage::FXMonoNoise(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->AddMonoNoise(c, B.EBar()); }); }
// Smooth changes nothing: the preview shows the picture as it is.
void TzelDrawImage::FXSmooth(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Smooth(c, B.EBar()); }); }
void TzelDrawImage::FXSeamless(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->MakeSeamless(c, B.EBar()); }); }
void TzelDrawImage::FXMosaic(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Mosaic(c, B.EBar()); }); }

void TzelDrawImage::FXTwist(TEffectBars& B) {
  WithResult(*this, [&](TBitmap& c, TBitmap& r) { FPaintFX->Twist(c, r, B.EBar()); });
}

void TzelDrawImage::FXFishEye(TEffectBars& B) {
  // The quotient is kept in single precision: 60 gives 0.60000002384...
  const float amount = static_cast<float>(static_cast<extended>(B.EBar()) / 100);
  WithResult(*this, [&](TBitmap& c, TBitmap& r) { FPaintFX->FishEye(c, r, amount); });
}

void TzelDrawImage::FXWaveNormal(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Wave(c, B.EBar(), 0, 0); }); }
void TzelDrawImage::FXWaveExtra(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Wave(c, B.EBar(), 1, 0); }); }
void TzelDrawImage::FXWaveInference(TEffectBars& B) {
  InPlace(*this, [&](TBitmap& c) { FPaintFX->Wave(c, B.Extra(), 2, B.EBar()); });
}

void TzelDrawImage::FXRotate(TEffectBars& B) {
  const extended angle = B.EBar();
  WithResult(*this, [&](TBitmap& c, TBitmap& r) { FPaintFX->RotateBilinear(c, r, B.CX(), B.CY(), angle); });
}

void TzelDrawImage::FXSplitLight(TEffectBars& B) {
  Prepare(*this);
  SplitLightClip(B.EBar());
  TakePreview(FClip);
}

void TzelDrawImage::FXWingsDeep(TEffectBars& B) { Wings(*this, B, FX::WingsDeep); }
void TzelDrawImage::FXWingsDown(TEffectBars& B) { Wings(*this, B, FX::WingsDown); }
void TzelDrawImage::FXWingsUp(TEffectBars& B) { Wings(*this, B, FX::WingsUp); }
void TzelDrawImage::FXWingsFold(TEffectBars& B) { Wings(*this, B, FX::WingsFold); }
void TzelDrawImage::FXWingsTouche(TEffectBars& B) { Wings(*this, B, FX::WingsTouche); }
void TzelDrawImage::FXWingsFlyer(TEffectBars& B) { Wings(*this, B, FX::WingsFlyer); }
void TzelDrawImage::FXWingsFlipover(TEffectBars& B) { Wings(*this, B, FX::WingsFlipover); }
void TzelDrawImage::FXWingsWavy(TEffectBars& B) { Wings(*this, B, FX::WingsWavy); }

void TzelDrawImage::FXEmboss(TEffectBars&) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Emboss(c); }); }

// The channel filters: Min from extrabar, Max from EBar.
void TzelDrawImage::FXRed(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->FilterRed(c, B.Extra(), B.EBar()); }); }
void TzelDrawImage::FXGreen(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->FilterGreen(c, B.Extra(), B.EBar()); }); }
void TzelDrawImage::FXBlue(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->FilterBlue(c, B.Extra(), B.EBar()); }); }
void TzelDrawImage::FXXRed(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->FilterXRed(c, B.Extra(), B.EBar()); }); }
void TzelDrawImage::FXXGreen(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->FilterXGreen(c, B.Extra(), B.EBar()); }); }
void TzelDrawImage::FXXBlue(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->FilterXBlue(c, B.Extra(), B.EBar()); }); }

namespace {
void SqueezeKind(TzelDrawImage& S, TEffectBars& B, int kind) {
  WithResult(S, [&](TBitmap& c, TBitmap& r) { S.FPaintFX->Squeeze(c, r, kind, B.EBar()); });
}
void SplitKind(TzelDrawImage& S, TEffectBars& B, int kind) {
  WithResult(S, [&](TBitmap& c, TBitmap& r) { S.FPaintFX->Split(c, r, kind, B.EBar()); });
}
}  // namespace

void TzelDrawImage::FXSqueezeHorizontal(TEffectBars& B) { SqueezeKind(*this, B, 7); }
void TzelDrawImage::FXSqueezeTop(TEffectBars& B) { SqueezeKind(*this, B, 8); }
void TzelDrawImage::FXSqueezeBottom(TEffectBars& B) { SqueezeKind(*this, B, 9); }
void TzelDrawImage::FXSqueezeDiamond(TEffectBars& B) { SqueezeKind(*this, B, 10); }
void TzelDrawImage::FXSqueezeWaste(TEffectBars& B) { SqueezeKind(*this, B, 11); }
void TzelDrawImage::FXSqueezeRound(TEffectBars& B) { SqueezeKind(*this, B, 12); }
void TzelDrawImage::FXSqueezeRound2(TEffectBars& B) { SqueezeKind(*this, B, 13); }
void TzelDrawImage::FXSplitRound(TEffectBars& B) { SplitKind(*this, B, 14); }
void TzelDrawImage::FXSplitWaste(TEffectBars& B) { SplitKind(*this, B, 15); }

void TzelDrawImage::FXShear(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { ShearClip(c, B.EBar()); }); }

void TzelDrawImage::FXPlasma(TEffectBars& B) {
  // Turbulence below 10 first moves extrabar to 10, which runs the effect once through the
  // bar's change handler; this run then goes on with 10.
  int turbulence = B.Extra();
  if (turbulence < 10) {
    B.SetExtra(10);
    turbulence = 10;
  }
  const int scale = B.EBar();
  Prepare(*this);
  ComputeOnClip(*this, [&](TBitmap& clip) {
    const int w = clip.Width(), h = clip.Height();
    TBitmap a(w, h, pf24bit), b(w, h, pf24bit);
    a.Canvas().Draw(0, 0, clip);
    b.Canvas().Draw(0, 0, clip);
    FPaintFX->Plasma(a, b, clip, scale, turbulence);
  });
  TakePreview(FClip);
}

void TzelDrawImage::FXFractal(bool Mandelbrot, TEffectBars& B) {
  const extended x1 = B.EBar() * 0.028L - 2.25L;
  const extended y1 = B.Extra() * 0.009L - 1.5L;
  InPlace(*this, [&](TBitmap& c) { FPaintFX->Fractal(c, 16, x1, y1, 0.75L, 1.5L, Mandelbrot); });
}

void TzelDrawImage::FXTriangles(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->Triangles(c, B.EBar()); }); }
void TzelDrawImage::FXRippleTooth(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->RippleTooth(c, B.EBar()); }); }
// The "Triangle" ripple runs the tooth ripple.
void TzelDrawImage::FXRippleTriangle(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->RippleTooth(c, B.EBar()); }); }
void TzelDrawImage::FXRippleRandom(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->RippleRandom(c, B.EBar()); }); }
void TzelDrawImage::FXTexturizeTile(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->TexturizeTile(c, B.EBar()); }); }
void TzelDrawImage::FXTexturizeOverlap(TEffectBars& B) {
  InPlace(*this, [&](TBitmap& c) { FPaintFX->TexturizeOverlap(c, B.EBar()); });
}
void TzelDrawImage::FXMap(TEffectBars& B) { InPlace(*this, [&](TBitmap& c) { FPaintFX->HeightMap(c, B.EBar()); }); }

void TzelDrawImage::FXBlend(TEffectBars& B) {
  Prepare(*this);
  if (!Host().ClipboardHasBitmap()) return;
  TBitmap other;
  if (!Host().ClipboardGetBitmap(other)) return;
  other.SetPixelFormat(pf24bit);
  if (other.Width() != FClip.Width() || other.Height() != FClip.Height()) return;
  const extended amount = static_cast<extended>(B.EBar()) / 100;
  TBitmap result;
  ComputeOnClip(*this, [&](TBitmap& clip) {
    result.Assign(TBitmap(clip.Width(), clip.Height(), pf24bit));
    FPaintFX->Blend(clip, other, result, amount);
  });
  TakePreview(result);
}

void TzelDrawImage::FXSolarize(TEffectBars& B) {
  WithResult(*this, [&](TBitmap& c, TBitmap& r) { FPaintFX->Solarize(c, r, B.EBar()); });
}
void TzelDrawImage::FXPosterize(TEffectBars& B) {
  WithResult(*this, [&](TBitmap& c, TBitmap& r) { FPaintFX->Posterize(c, r, B.EBar()); });
}

// ---- Effects of the surface itself ----

void TzelDrawImage::ShearClip(TBitmap& Bmp, int Amount) {
  const int w = Bmp.Width(), h = Bmp.Height();
  TBitmap work(w, h, pf24bit);
  if (Bmp.PixelFormat() != pf24bit) Bmp.SetPixelFormat(pf24bit);
  const extended shear = static_cast<extended>(Amount) / 100;
  const extended s = w / (shear * h + w);
  for (int y = 0; y < h; ++y) {
    const extended o = static_cast<extended>(Round(shear * y));
    const uint8_t* src = Bmp.ScanLine(y);
    uint8_t* dst = work.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const extended v = (o + x) * s;
      // Columns outside the row (tall pictures, negative amounts) are dropped.
      if (!(v > -1 && v < w)) continue;
      const int64_t col = Round(v);
      if (col < 0 || col >= w) continue;
      std::memcpy(dst + col * 3, src + static_cast<size_t>(x) * 3, 3);
    }
  }
  Bmp.Assign(std::move(work));
}

void TzelDrawImage::SplitLightClip(int Count) {
  if (Count <= 0) return;
  if (FClip.PixelFormat() != pf24bit) FClip.SetPixelFormat(pf24bit);
  // Count passes through the table are one pass through the table applied Count times; the
  // composition stops changing once every entry has reached its fixed point.
  uint8_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = static_cast<uint8_t>(i);
  for (int n = 0; n < Count; ++n) {
    bool changed = false;
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = FLightTable[lut[i]];
      changed = changed || v != lut[i];
      lut[i] = v;
    }
    if (!changed) break;
  }
  const size_t bytes = static_cast<size_t>(FClip.Width()) * 3;
  for (int y = 0; y < FClip.Height(); ++y) {
    uint8_t* p = FClip.ScanLine(y);
    for (size_t i = 0; i < bytes; ++i) p[i] = lut[p[i]];
  }
  FClip.MarkAllChanged();
}

}  // namespace vorbel
