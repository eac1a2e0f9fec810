// The table of the effects window's 55 effects and the ways to run them.
#include "surface/effects_table.h"

#include "surface/zelDrawImage.h"

namespace vorbel {

void TFixedBars::SetExtra(int Position) {
  const int held = HoldInBar(Position, ExtraBarMin, ExtraBarMax);
  if (held == extra_) return;
  extra_ = held;
  if (OnExtraChanged) OnExtraChanged();
}

namespace {

template <void (TzelDrawImage::*Wrapper)(TEffectBars&)>
void Call(TzelDrawImage& S, TEffectBars& B) {
  (S.*Wrapper)(B);
}

void Mandelbrot(TzelDrawImage& S, TEffectBars& B) { S.FXFractal(true, B); }
void Julia(TzelDrawImage& S, TEffectBars& B) { S.FXFractal(false, B); }

using D = TzelDrawImage;

constexpr std::array<TEffectEntry, EffectCount> kTable = {{
    {0, "Contrast", "", {100, 0, 0}, Call<&D::FXContrast>},
    {1, "Saturation", "", {255, 0, 0}, Call<&D::FXSaturation>},
    {2, "Brightness", "", {100, 0, 0}, Call<&D::FXBrightness>},
    {3, "Gaussian Blur", "Blur", {20, 0, 0}, Call<&D::FXGaussianBlur>},
    {4, "Split Blur", "Blur", {30, 0, 0}, Call<&D::FXSplitBlur>},
    {5, "Color", "Noise", {200, 0, 0}, Call<&D::FXColorNoise>},
    {6, "Mono", "Noise", {200, 0, 0}, Call<&D::FXMonoNoise>},
    {7, "Smooth", "", {20, 0, 0}, Call<&D::FXSmooth>},
    {8, "Seamless", "", {15, 3, 5}, Call<&D::FXSeamless>},
    {9, "Mosaic", "", {30, 2, 15}, Call<&D::FXMosaic>},
    {10, "Twist", "", {50, 1, 10}, Call<&D::FXTwist>},
    {11, "Fisheye", "", {100, 55, 60}, Call<&D::FXFishEye>},
    {12, "Normal", "Wave", {200, 1, 15}, Call<&D::FXWaveNormal>},
    {13, "Extra", "Wave", {200, 1, 15}, Call<&D::FXWaveExtra>},
    {14, "Inference", "Wave", {10, 1, 1}, Call<&D::FXWaveInference>},
    {15, "Rotate", "", {360, 0, 0}, Call<&D::FXRotate>},
    {16, "Split Light", "", {10, 1, 1}, Call<&D::FXSplitLight>},
    {17, "Deep", "Wings", {400, 1, 1}, Call<&D::FXWingsDeep>},
    {18, "Down", "Wings", {400, 1, 1}, Call<&D::FXWingsDown>},
    {19, "Up", "Wings", {400, 1, 1}, Call<&D::FXWingsUp>},
    {20, "Fold", "Wings", {400, 1, 1}, Call<&D::FXWingsFold>},
    {21, "Touche", "Wings", {400, 1, 1}, Call<&D::FXWingsTouche>},
    {22, "Flyer", "Wings", {400, 1, 1}, Call<&D::FXWingsFlyer>},
    {23, "Flipover", "Wings", {400, 1, 1}, Call<&D::FXWingsFlipover>},
    {24, "Wavy", "Wings", {400, 1, 1}, Call<&D::FXWingsWavy>},
    {25, "Emboss", "", {100, 0, 0}, Call<&D::FXEmboss>},
    {26, "Red", "Colors", {255, 0, 128}, Call<&D::FXRed>},
    {27, "Green", "Colors", {255, 0, 128}, Call<&D::FXGreen>},
    {28, "Blue", "Colors", {255, 0, 128}, Call<&D::FXBlue>},
    {29, "XRed", "Colors", {255, 0, 128}, Call<&D::FXXRed>},
    {30, "XGreen", "Colors", {255, 0, 128}, Call<&D::FXXGreen>},
    {31, "XBlue", "Colors", {255, 0, 128}, Call<&D::FXXBlue>},
    {32, "Horizontal", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeHorizontal>},
    {33, "Top", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeTop>},
    {34, "Bottom", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeBottom>},
    {35, "Diamond", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeDiamond>},
    {36, "Waste", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeWaste>},
    {37, "Round", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeRound>},
    {38, "Double Round", "Squeeze", {255, 0, 0}, Call<&D::FXSqueezeRound2>},
    {39, "Round", "Split", {255, 0, 0}, Call<&D::FXSplitRound>},
    {40, "Waste", "Split", {255, 0, 0}, Call<&D::FXSplitWaste>},
    {41, "Shear", "", {100, 0, 0}, Call<&D::FXShear>},
    {42, "Plasma", "", {100, 1, 1}, Call<&D::FXPlasma>},
    {43, "MandelBrot", "", {100, 0, 0}, Mandelbrot},
    {44, "Julia", "", {100, 0, 0}, Julia},
    {45, "Triangles", "", {127, 5, 19}, Call<&D::FXTriangles>},
    {46, "Tooth", "Ripple", {100, 3, 3}, Call<&D::FXRippleTooth>},
    {47, "Triangle", "Ripple", {100, 3, 3}, Call<&D::FXRippleTriangle>},
    {48, "Random", "Ripple", {100, 3, 3}, Call<&D::FXRippleRandom>},
    {49, "Tile", "Texturize", {100, 3, 3}, Call<&D::FXTexturizeTile>},
    {50, "Overlap", "Texturize", {100, 3, 3}, Call<&D::FXTexturizeOverlap>},
    {51, "Map", "", {100, 1, 1}, Call<&D::FXMap>},
    {52, "Blend", "", {100, 0, 0}, Call<&D::FXBlend>},
    {53, "Solarize", "", {255, 0, 1}, Call<&D::FXSolarize>},
    {54, "Posterize", "", {255, 1, 1}, Call<&D::FXPosterize>},
}};

constexpr bool IndicesInOrder() {
  for (int i = 0; i < EffectCount; ++i)
    if (kTable[static_cast<size_t>(i)].Index != i) return false;
  return true;
}
static_assert(IndicesInOrder());

}  // namespace

const std::array<TEffectEntry, EffectCount>& EffectsTable() { return kTable; }

bool RunEffect(TzelDrawImage& S, int Index, TEffectBars& Bars) {
  if (Index < 0 || Index >= EffectCount) return false;
  kTable[static_cast<size_t>(Index)].Run(S, Bars);
  S.SetPreviewName(kTable[static_cast<size_t>(Index)].Caption);
  return true;
}

bool RunEffectAt(TzelDrawImage& S, int Index, int EBar, int Extra, int CX, int CY) {
  if (Index < 0 || Index >= EffectCount) return false;
  const TBarSetup& bar = kTable[static_cast<size_t>(Index)].Bar;
  TFixedBars bars(HoldInBar(EBar, bar.Min, bar.Max), HoldInBar(Extra, ExtraBarMin, ExtraBarMax),
                  HoldInBar(CX, 0, S.Width()), HoldInBar(CY, 0, S.Height()));
  bars.OnExtraChanged = [&S, &bars, Index] { RunEffect(S, Index, bars); };
  RunEffect(S, Index, bars);
  return true;
}

}  // namespace vorbel
