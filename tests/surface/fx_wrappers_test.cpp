// The effects table and the wrappers' particular rules: shared items, the unchanged Smooth,
// the surface's own shear and split light, the bars the wrappers read and the one they move,
// and Blend's clipboard check.
#include "fx_wrappers_test.h"

#include <string>

#include "effects/zelPaintFX.h"
#include "platform/canvas.h"

namespace vorbel::fxwrap {
namespace {

using FX = TzelPaintFX;

TEST(EffectsTable, TreeOrderCaptionsAndBars) {
  // The tree as the window shows it: group items appear where the group changes.
  std::string tree, group;
  for (const TEffectEntry& e : EffectsTable()) {
    if (e.Group != group) {
      group = e.Group;
      if (!group.empty()) tree += "[" + group + "] ";
    }
    tree += std::string(e.Caption) + (group.empty() ? "; " : ", ");
  }
  EXPECT_EQ(tree,
            "Contrast; Saturation; Brightness; [Blur] Gaussian Blur, Split Blur, [Noise] Color, Mono, Smooth; "
            "Seamless; Mosaic; Twist; Fisheye; [Wave] Normal, Extra, Inference, Rotate; Split Light; [Wings] Deep, "
            "Down, Up, Fold, Touche, Flyer, Flipover, Wavy, Emboss; [Colors] Red, Green, Blue, XRed, XGreen, XBlue, "
            "[Squeeze] Horizontal, Top, Bottom, Diamond, Waste, Round, Double Round, [Split] Round, Waste, Shear; "
            "Plasma; MandelBrot; Julia; Triangles; [Ripple] Tooth, Triangle, Random, [Texturize] Tile, Overlap, "
            "Map; Blend; Solarize; Posterize; ");
  auto triple = [](int i) {
    const TBarSetup& b = EffectsTable()[static_cast<size_t>(i)].Bar;
    return std::vector<int>{b.Max, b.Min, b.Position};
  };
  EXPECT_EQ(triple(11), (std::vector<int>{100, 55, 60}));
  EXPECT_EQ(triple(45), (std::vector<int>{127, 5, 19}));
  EXPECT_EQ(triple(53), (std::vector<int>{255, 0, 1}));
  EXPECT_EQ(HoldInBar(500, 55, 100), 100);
  EXPECT_EQ(HoldInBar(0, 55, 100), 55);
}

TEST_F(EffectSurface, IndicesOutsideTheTableDoNothing) {
  TFixedBars bars(0, 1, 0, 0);
  EXPECT_FALSE(RunEffect(art, -1, bars));
  EXPECT_FALSE(RunEffect(art, 55, bars));
  EXPECT_FALSE(RunEffectAt(art, 55, 0, 1, 0, 0));
  EXPECT_EQ(PreviewsShown(), 0);
}

TEST_F(EffectSurface, EachRowNamesTheBarsItsEffectReads) {
  // Changing a bar the row does not name leaves the result alone; changing one it names
  // changes it. Effects that differ between two identical runs (noise, random seeds) are
  // left out; the ranges keep Plasma's turbulence at or above 10 so it moves no bar.
  SetPicture(*Noise(64, 48, 5));
  const int w = art.Width(), h = art.Height();
  for (const TEffectEntry& e : EffectsTable()) {
    const int ebar = (e.Bar.Min + e.Bar.Max) / 2;
    auto result = [&](int extra, int cx, int cy) {
      RunEffectAt(art, e.Index, ebar, extra, cx, cy);
      return Bytes(art.PreviewBitmap());
    };
    const auto base = result(10, w / 2, h / 2);
    if (result(10, w / 2, h / 2) != base) continue;
    const std::string what = std::string(e.Caption) + " (" + std::to_string(e.Index) + ")";
    EXPECT_EQ(result(14, w / 2, h / 2) != base, (e.Reads & ReadsExtra) != 0) << what;
    EXPECT_EQ(result(10, 3, h - 2) != base, (e.Reads & ReadsCentre) != 0) << what;
  }
}

TEST_F(EffectSurface, RippleTriangleIsTheToothRipple) {
  SetPicture(*Noise(23, 17, 1));
  Run(46, 7);
  const auto tooth = Bytes(art.PreviewBitmap());
  Run(47, 7);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), tooth);
  auto direct = Noise(23, 17, 1);
  FX::RippleTooth(*direct, 7);
  EXPECT_EQ(tooth, Bytes(*direct));
}

TEST_F(EffectSurface, SmoothShowsThePictureUnchangedAndThePictureStays) {
  auto pic = Noise(19, 11, 2);
  SetPicture(*pic);
  Run(7, 20);
  EXPECT_EQ(PreviewsShown(), 1);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(*pic));
  EXPECT_EQ(art.PreviewBitmap().PixelFormat(), pf24bit);
  EXPECT_EQ(Bytes(art.Picture()), Bytes(*pic));
  EXPECT_EQ(art.Stroke.RangeRect, (TRect{0, 0, 18, 10}));
}

TEST_F(EffectSurface, SplitLightTable) {
  const int in[] = {0, 1, 85, 128, 255}, out[] = {0, 2, 128, 181, 255};
  TBitmap pic(5, 1);
  for (int i = 0; i < 5; ++i) pic.SetPixel(i, 0, RGB(in[i], in[i], in[i]));
  SetPicture(pic);
  art.ClipAll();
  SplitLightClip(art.FClip, art.FLightTable, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(art.FClip.GetPixel(i, 0), RGB(out[i], out[i], out[i])) << in[i];
  // Each pass goes through the table once more; Count <= 0 changes nothing.
  art.ClipAll();
  SplitLightClip(art.FClip, art.FLightTable, 3);
  for (int i = 0; i < 5; ++i) {
    int v = in[i];
    for (int n = 0; n < 3; ++n) v = art.FLightTable[v];
    EXPECT_EQ(art.FClip.GetPixel(i, 0), RGB(v, v, v));
  }
  art.ClipAll();
  SplitLightClip(art.FClip, art.FLightTable, -2);
  EXPECT_EQ(Bytes(art.FClip), Bytes(pic));
  // The wrapper: "Split Light" with EBar 1.
  Run(16, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(art.PreviewBitmap().GetPixel(i, 0), RGB(out[i], out[i], out[i]));
}

TEST_F(EffectSurface, ShearZeroKeepsAHundredHalvesEachRowIntoItsSide) {
  auto pic = Noise(10, 10, 3);
  TBitmap b;
  b.Assign(*pic);
  ShearClip(b, 0);
  EXPECT_EQ(Bytes(b), Bytes(*pic));

  b.Assign(*pic);
  ShearClip(b, 100);
  // s = 1/2: the top row lands on columns 0..4 (a later x wins a shared column), the bottom
  // row, shifted by 9, on columns 4..9.
  EXPECT_EQ(b.GetPixel(0, 0), pic->GetPixel(1, 0));
  EXPECT_EQ(b.GetPixel(1, 0), pic->GetPixel(2, 0));
  EXPECT_EQ(b.GetPixel(4, 0), pic->GetPixel(9, 0));
  for (int x = 5; x < 10; ++x) EXPECT_EQ(b.GetPixel(x, 0), clWhite) << x;
  for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, 9), clWhite) << x;
  EXPECT_EQ(b.GetPixel(9, 9), pic->GetPixel(9, 9));
}

TEST_F(EffectSurface, ShearOfATallPictureWritesNothingOutsideARow) {
  // 4 x 20 at 100: row 18's last pixel computes column 4, one past the row; it is dropped
  // instead of landing on row 19's first pixel, where nothing else lands.
  auto pic = Noise(4, 20, 4);
  TBitmap b;
  b.Assign(*pic);
  ShearClip(b, 100);
  EXPECT_EQ(b.GetPixel(0, 19), clWhite);
  EXPECT_EQ(b.GetPixel(3, 18), pic->GetPixel(2, 18));
  for (int amount : {-100, -40, 1000, 1 << 30}) {
    b.Assign(*pic);
    ShearClip(b, amount);
    EXPECT_EQ(b.Width(), 4);
  }
}

TEST_F(EffectSurface, RotateTurnsAboutThePictureCentre) {
  TBitmap pic(400, 300);
  pic.Canvas().Brush().SetColor(clRed);
  pic.Canvas().FillRect(TRect{150, 100, 250, 200});
  pic.Canvas().Brush().SetColor(clBlue);
  pic.Canvas().FillRect(TRect{200, 150, 260, 170});
  SetPicture(pic);
  Run(15, 37);
  auto src = Copy(pic);
  src->SetPixelFormat(pf24bit);
  TBitmap want(400, 300);
  FX::RotateBilinear(*src, want, 200, 150, 37.0L);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(want));
  EXPECT_EQ(art.PreviewBitmap().GetPixel(201, 151), clBlue);
}

TEST_F(EffectSurface, FishEyeTakesTheSinglePrecisionQuotient) {
  auto pic = Noise(30, 20, 5);
  SetPicture(*pic);
  Run(11, 60);
  TBitmap want(30, 20);
  FX::FishEye(*Copy(*pic), want, static_cast<extended>(0.6f));
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(want));
  // Positions outside the bar's range are held in it: 10 runs as 55.
  Run(11, 10);
  TBitmap held(30, 20);
  FX::FishEye(*Copy(*pic), held, static_cast<extended>(0.55f));
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(held));
}

TEST_F(EffectSurface, PlasmaMovesALowTurbulenceTo10AndRunsOnceMore) {
  auto pic = Noise(24, 16, 6);
  SetPicture(*pic);
  int changes = 0;
  TFixedBars bars(5, 3, 12, 8);
  bars.OnExtraChanged = [&] {
    ++changes;
    RunEffect(art, 42, bars);
  };
  RunEffect(art, 42, bars);
  EXPECT_EQ(bars.Extra(), 10);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(PreviewsShown(), 2);
  auto dst = Copy(*pic);
  FX::Plasma(*Copy(*pic), *Copy(*pic), *dst, 5, 10);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(*dst));
  // At 10 and above the bar stays where it is.
  TFixedBars high(5, 40, 12, 8);
  RunEffect(art, 42, high);
  EXPECT_EQ(high.Extra(), 40);
}

TEST_F(EffectSurface, FractalItemsPassTheirFlagAndRegion) {
  auto pic = Noise(33, 21, 7);
  for (bool mandel : {true, false}) {
    SetPicture(*pic);
    Run(mandel ? 43 : 44, 50, 100);
    TBitmap want(33, 21);
    FX::Fractal(want, 16, 50 * 0.028L - 2.25L, 100 * 0.009L - 1.5L, 0.75L, 1.5L, mandel);
    EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(want)) << mandel;
  }
}

TEST_F(EffectSurface, BlendNeedsAClipboardBitmapOfThePictureSize) {
  auto pic = Noise(12, 9, 8);
  SetPicture(*pic);
  Run(52, 50);
  EXPECT_EQ(PreviewsShown(), 0);
  host.clipboard = Noise(11, 9, 9);
  Run(52, 50);
  EXPECT_EQ(PreviewsShown(), 0);
  EXPECT_EQ(art.PreviewBitmap().Width(), 0);

  auto other = Noise(12, 9, 9);
  host.clipboard = Copy(*other);
  host.clipboard->SetPixelFormat(pf32bit);
  Run(52, 50);
  ASSERT_EQ(PreviewsShown(), 1);
  TBitmap want;
  FX::Blend(*Copy(*pic), *Copy(*other), want, 0.5L);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(want));
}

TEST_F(EffectSurface, GaussianBlurAfterFisheyeRunsWithZero) {
  // Choosing "Gaussian Blur" after "Fisheye" puts EBar at 0: the blur runs once with 0.
  auto pic = Noise(15, 12, 10);
  SetPicture(*pic);
  Run(11, EffectsTable()[11].Bar.Position);
  Run(3, EffectsTable()[3].Bar.Position);
  auto want = Copy(*pic);
  FX::GaussianBlur(*want, 0);
  EXPECT_EQ(Bytes(art.PreviewBitmap()), Bytes(*want));
}

}  // namespace
}  // namespace vorbel::fxwrap
