// The morph brushes: a square or disc around the press point squeezed, split or stretched from
// the snapshot taken at the press. All of them follow the drag gesture (distort_dab.h): centre
// at the press, radius from the drag distance, strength from the drag angle in degrees.
// Squeezes and splits are DistortDab kinds 7 to 15; the four band brushes stretch a thin band
// of the snapshot across the whole square with the Mitchell filter (MorphDab).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/resample.h"
#include "surface/distort_dab.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

TRect BoundsOf(const TBitmap& b) { return TRect{0, 0, b.Width(), b.Height()}; }

// Half the band's thickness: |Degrees| (at least 1) as a share of a half turn of R, kept
// within 5..R.
int BandHalf(extended Degrees, int R) {
  extended x = std::fabs(Degrees);
  if (!(x >= 1)) x = 1;  // NaN counts as 1 too
  if (x > 180) x = 180;  // the band is the whole square from here on; keeps the product finite
  int64_t e = Round(x * R / 180);
  if (e < 5) e = 5;
  if (e > R) e = R;
  return static_cast<int>(e);
}

// One band brush dab of radius R centred near (CX, CY), rendered from FClip. Kind 0 stretches a
// horizontal band to a square, 1 a vertical band to a square, 2 and 3 the same to a disc. The
// discs take the previous dab off first and show the snapshot outside their circle; the
// squares are opaque and painted over whatever the picture holds, so earlier squares stay
// where the new one does not cover them.
void MorphDab(TzelDrawImage& S, int CX, int CY, int Kind, extended Degrees, int R) {
  if (!SnapshotLive(S)) return;
  const bool oval = Kind == 2 || Kind == 3;
  if (oval) RestoreDab(S);
  const TBitmap& clip = S.FClip;
  if (R <= 0 || clip.Width() <= 0 || clip.Height() <= 0 || Kind < 0 || Kind > 3) return;
  const TDabSquare sq = KeepSquareInside(clip, CX, CY, R);
  if (IntersectRect(sq.Rect, BoundsOf(S.Picture())).IsEmpty()) return;

  const int r = sq.R, e = BandHalf(Degrees, r);
  const TRect band = (Kind == 1 || Kind == 3) ? TRect{sq.CX - e, sq.Rect.Top, sq.CX + e, sq.Rect.Bottom}
                                              : TRect{sq.Rect.Left, sq.CY - e, sq.Rect.Right, sq.CY + e};
  TBitmap src, dst(2 * r, 2 * r, pf24bit);
  CopySquare(clip, band, src);  // the band, white where it lies outside the snapshot
  StretchFiltered(src, dst, MitchellFilter, 2.0f);
  if (oval) {
    MaskDisc(dst, src);  // src is done with: it holds the mask
    dst.SetTransparent(true);
    dst.SetTransparentColor(clWhite);
  }
  PlaceDab(S, dst, sq.Rect.Left, sq.Rect.Top);
}

using TDab = void (*)(TzelDrawImage& S, int CX, int CY, int Kind, extended Degrees, int R);

// A move event of the drag gesture: the dab centred at the press point, its radius the drag
// distance, its amount the drag angle in degrees.
template <TDab Dab, int Kind>
void GestureMove(TzelDrawImage& S, const TToolEvent& E) {
  if (!SnapshotLive(S)) return;
  const TDragGesture g = DragGesture(S, E);
  Dab(S, g.Centre.X, g.Centre.Y, Kind, g.Theta * 180 / Pi, g.R);
}

}  // namespace

void RegisterMorphTools(TToolRegistry& reg) {
  struct {
    const char* name;
    TToolHandler move;
  } const tools[] = {
      {"mbVerBox", &GestureMove<&MorphDab, 0>},        {"mbHorBox", &GestureMove<&MorphDab, 1>},
      {"mbVerOval", &GestureMove<&MorphDab, 2>},       {"mbHorOval", &GestureMove<&MorphDab, 3>},
      {"mbHor", &GestureMove<&DistortDab, 7>},         {"mbTop", &GestureMove<&DistortDab, 8>},
      {"mbBottom", &GestureMove<&DistortDab, 9>},      {"mbDiamond", &GestureMove<&DistortDab, 10>},
      {"mbWaste", &GestureMove<&DistortDab, 11>},      {"mbRound", &GestureMove<&DistortDab, 12>},
      {"mbRound2", &GestureMove<&DistortDab, 13>},     {"mbSplitRound", &GestureMove<&DistortDab, 14>},
      {"mbSplitWaste", &GestureMove<&DistortDab, 15>},
  };
  for (const auto& t : tools)
    reg.Register(t.name, {.Press = &DistortPress, .Move = t.move, .Release = &DistortRelease});
}

}  // namespace vorbel
