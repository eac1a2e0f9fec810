// The distortion brushes: zoom views, fisheye lenses, twists, rotations and ripples under the
// mouse. Each move event renders anew from the copy taken at the press, so effects never pile
// up; what the last move left stays at the release. The disc brushes work through DistortDab
// and the drag gesture (distort_dab.h); the zoom brushes enlarge a square of FZoomSource over
// the whole picture.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "surface/distort_dab.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// The size of "zoombrush", "zoomkeepbrush" and "fisheyebrush": the pen width from 5 up, else 50.
int BrushSize(TzelDrawImage& S) {
  const int w = S.Canvas().Pen().Width();
  return w >= 5 ? w : 50;
}

// Stretches Part of Src (a box) over (0, 0, Src.Width, Src.Height) of the picture, as
// StretchDraw of a bitmap holding Part does. Destination rows that take the same source row
// (the canvas's row of (2d + 1) * h / (2 * H)) are stretched once and then copied.
void StretchPart(TzelDrawImage& S, TBitmap& Src, const TRect& Part) {
  TCanvas& c = S.Canvas();
  const TRect dest{0, 0, Src.Width(), Src.Height()};
  if (c.CopyMode() != cmSrcCopy) {  // a combining copy needs every row combined
    c.CopyRect(dest, Src.Canvas(), Part);
    return;
  }
  TBitmap& pic = S.Picture();
  const int rows = std::min(dest.Bottom, pic.Height());
  const size_t bytes = static_cast<size_t>(std::min(dest.Right, pic.Width())) * pic.BytesPerPixel();
  const int64_t h = Part.Height();
  int64_t last = -1;
  for (int d = 0; d < rows; ++d) {
    const int64_t sy = Part.Top + (2 * int64_t(d) + 1) * h / (2 * int64_t(dest.Bottom));
    if (sy == last) {
      std::memcpy(pic.ScanLine(d), pic.ScanLine(d - 1), bytes);
      continue;
    }
    last = sy;
    c.CopyRect(TRect{0, d, dest.Right, d + 1}, Src.Canvas(), TRect{Part.Left, int(sy), Part.Right, int(sy) + 1});
  }
  pic.MarkChanged(IntersectRect(dest, TRect{0, 0, pic.Width(), pic.Height()}));
}

// Enlarges the square of side 2h + 1 around (X, Y), clipped to FZoomSource (Right and Bottom
// inclusive), over the whole picture. The view always comes from the press's copy. A mouse
// more than h beyond the copy's edges gives an empty square, and the picture keeps its view.
void ZoomView(TzelDrawImage& S, int X, int Y, extended Half) {
  TBitmap& src = S.FZoomSource;
  const int64_t h = std::clamp<int64_t>(Round(Half), 0, INT_MAX);
  const int64_t l = std::max<int64_t>(X - h, 0), t = std::max<int64_t>(Y - h, 0);
  const int64_t r = std::min<int64_t>(X + h, src.Width() - 1), b = std::min<int64_t>(Y + h, src.Height() - 1);
  // Each bound is either the mouse's own coordinate moved toward the copy or an edge of it.
  TRect& z = S.Stroke.ZoomRect;
  z = TRect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
  if (r < l || b < t) return;
  StretchPart(S, src, TRect{z.Left, z.Top, z.Right + 1, z.Bottom + 1});
}

void ZoomPress(TzelDrawImage& S, const TToolEvent&) {
  S.SaveZoomSource();
  BeginSnapshotStroke(S);
}

void ZoomMove(TzelDrawImage& S, const TToolEvent& E) {
  if (SnapshotLive(S)) ZoomView(S, E.X, E.Y, BrushSize(S));
}

// "zoombrush": the picture as it was at the press.
void ZoomRelease(TzelDrawImage& S, const TToolEvent&) {
  if (SnapshotLive(S)) S.Canvas().Draw(0, 0, S.FZoomSource);
  EndSnapshotStroke(S);
}

// "zoomkeepbrush": the enlarged view stays; fine freehand strokes follow on it.
void ZoomKeepRelease(TzelDrawImage& S, const TToolEvent&) {
  EndSnapshotStroke(S);
  S.SetShape("freehand");
  S.Canvas().Pen().SetWidth(2);
}

void FishEyeMove(TzelDrawImage& S, const TToolEvent& E) { DistortDab(S, E.X, E.Y, 3, 0.9L, BrushSize(S)); }

// Amounts of the drag-gesture brushes from the drag angle.
extended FishEyeFixAmount(extended t) {
  extended a = t / Pi * 0.5L + 0.5L;
  if (a < 0.55L) a = 0.55L;
  if (a > 0.99L) a = 0.99L;
  return a;
}
extended TwistAmount(extended t) { return static_cast<extended>(Round(std::fabs(t * 25 / Pi) + 1)); }
extended RotateAmount(extended t) { return t * 180 / Pi; }
extended RippleAmount(extended t) { return t * 10 / Pi + 1; }

template <int Kind, extended (*AmountOf)(extended)>
void GestureMove(TzelDrawImage& S, const TToolEvent& E) {
  if (!SnapshotLive(S)) return;
  const TDragGesture g = DragGesture(S, E);
  DistortDab(S, g.Centre.X, g.Centre.Y, Kind, AmountOf(g.Theta), g.R);
}

}  // namespace

void RegisterDistortTools(TToolRegistry& reg) {
  reg.Register("zoombrush", {.Press = &ZoomPress, .Move = &ZoomMove, .Release = &ZoomRelease});
  reg.Register("zoomkeepbrush", {.Press = &ZoomPress, .Move = &ZoomMove, .Release = &ZoomKeepRelease});
  reg.Register("fisheyebrush", {.Press = &DistortPress, .Move = &FishEyeMove, .Release = &DistortRelease});
  reg.Register("fisheyefixbrush",
               {.Press = &DistortPress, .Move = &GestureMove<3, &FishEyeFixAmount>, .Release = &DistortRelease});
  reg.Register("twistbrush",
               {.Press = &DistortPress, .Move = &GestureMove<5, &TwistAmount>, .Release = &DistortRelease});
  reg.Register("rotatebrush",
               {.Press = &DistortPress, .Move = &GestureMove<4, &RotateAmount>, .Release = &DistortRelease});
  reg.Register("rimplebrush",
               {.Press = &DistortPress, .Move = &GestureMove<6, &RippleAmount>, .Release = &DistortRelease});
}

}  // namespace vorbel
