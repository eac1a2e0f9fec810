// The basic tools: line, freehand, polygon, polyline, polybezier, floodfill, paintpick, and the
// presses that turn the last stage of a multi-stage shape back into its base name.
#include <span>

#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// False when the saved pen mode is itself pmNotXor: drawing the same line twice in that mode
// cancels it, so a closing line over an identical one would wipe it out.
bool FinalDrawn(const TzelDrawImage& S) { return S.Stroke.SavedPenMode != pmNotXor; }

void BandLine(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Line, E.X, E.Y); }

// The pen position goes back to the press point in either case; only the line itself depends on
// FinalDrawn.
void LineRelease(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  c.MoveTo(S.Stroke.StartPoint.X, S.Stroke.StartPoint.Y);
  if (FinalDrawn(S)) c.LineTo(E.X, E.Y);
}

// LineTo starts at the canvas's current pen position and advances it, so successive moves join
// into one trail.
void FreehandMove(TzelDrawImage& S, const TToolEvent& E) { S.Canvas().LineTo(E.X, E.Y); }

// A release adds a vertex: the first release keeps the press point, later ones the release
// point. Past the last slot each release overwrites slot MaxPolyPoints, which is never drawn.
void PolyRelease(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  LineRelease(S, E);
  if (st.PolyCount == 0) {
    st.PolyPoints[0] = st.StartPoint;
    st.PolyCount = 1;
    return;
  }
  // The index can equal MaxPolyPoints although the count stops there, so PolyPoints must have one
  // element more than MaxPolyPoints.
  const int i = st.PolyCount < TStrokeState::MaxPolyPoints ? st.PolyCount : TStrokeState::MaxPolyPoints;
  st.PolyPoints[i] = TPoint{E.X, E.Y};
  if (st.PolyCount < TStrokeState::MaxPolyPoints) ++st.PolyCount;
}

void PolygonRight(TzelDrawImage& S, const TToolEvent&) {
  TStrokeState& st = S.Stroke;
  // Fewer than three vertices enclose no area and draw nothing, but the figure is still reset.
  if (st.PolyCount > 2) S.Canvas().Polygon(std::span<const TPoint>(st.PolyPoints, st.PolyCount));
  st.PolyCount = 0;
  st.Drawing = false;
}

// Nothing is drawn here because PolyRelease has already handled each segment; clearing the count
// makes the next release start a new vertex list.
void PolylineRight(TzelDrawImage& S, const TToolEvent&) {
  S.Stroke.PolyCount = 0;
  S.Stroke.Drawing = false;
}

// Unpinned control points make the curve leave P0 vertically and reach P3 horizontally.
void PlaceControls(TStrokeState& st) {
  TPoint* b = st.BezierPoints;
  // With b[0] = (0, 0) and b[3] = (100, 50), the free controls become (0, 50) and (100, 0). A
  // pinned control keeps its place while the end point moves.
  if (!st.BezierCtrl1Fixed) b[1] = TPoint{b[0].X, b[3].Y};
  if (!st.BezierCtrl2Fixed) b[2] = TPoint{b[3].X, b[0].Y};
}

void PolyBezierMove(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  TCanvas& c = S.Canvas();
  TPoint* b = st.BezierPoints;
  c.Pen().SetMode(pmNotXor);
  // Rebuilds the curve as it stood at LastPoint, with the old pins, and draws it again to erase
  // it. This must come before the keys below change the controls, or the old curve would not
  // cancel.
  b[0] = st.StartPoint;
  b[3] = st.LastPoint;
  PlaceControls(st);
  c.PolyBezier(std::span<const TPoint>(b, 4));
  b[3] = TPoint{E.X, E.Y};
  // The control follows the mouse while Ctrl is held, then stays pinned at its last place until
  // the right press. Ctrl and Shift together put both controls on the mouse.
  if (E.Shift.Ctrl()) {
    b[1] = b[3];
    st.BezierCtrl1Fixed = true;
  }
  if (E.Shift.Shift()) {
    b[2] = b[3];
    st.BezierCtrl2Fixed = true;
  }
  PlaceControls(st);
  c.PolyBezier(std::span<const TPoint>(b, 4));
}

void PolyBezierRight(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  st.BezierCtrl1Fixed = st.BezierCtrl2Fixed = false;
  // Moving both points to the click starts the next curve there and collapses the one to be erased
  // to a single point, so the finished curve stays.
  st.StartPoint = st.LastPoint = TPoint{E.X, E.Y};
  if (E.Shift.Alt()) st.Drawing = false;
}

void FloodFillRelease(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  // Alt fills outward until the pen's colour is met; otherwise the fill covers the area matching
  // the colour under the mouse.
  if (E.Shift.Alt()) c.FloodFill(E.X, E.Y, c.Pen().Color(), fsBorder, S.FillTolerance());
  else c.FloodFill(E.X, E.Y, c.Pixels(E.X, E.Y), fsSurface, S.FillTolerance());
}

// Points outside the picture read the nearest edge pixel.
void PaintPickRelease(TzelDrawImage& S, const TToolEvent& E) {
  TBrush& brush = S.Canvas().Brush();
  // Alt mixes the pixels five columns to either side: at X = 2 these are columns -3, read as 0,
  // and 7.
  if (E.Shift.Alt())
    brush.SetColor(TzelDrawImage::MixColors(S.PixelClamped(E.X - 5, E.Y), S.PixelClamped(E.X + 5, E.Y)));
  else brush.SetColor(S.PixelClamped(E.X, E.Y));
  S.DoColorPicked(brush.Color());
  S.SetShape("");
}

// A string literal cannot be a template argument, so the base names are arrays with static
// storage, and each instance is a plain function that needs no captured state.
template <const char* Base>
void ResetStage(TzelDrawImage& S, const TToolEvent&) {
  S.SetShape(Base);
}
constexpr char kArc[] = "arc", kChord[] = "chord", kPie[] = "pie", kBezier[] = "bezier", kSkewRect[] = "skewrect",
               kTriangle[] = "triangle", kCube[] = "cube";

}  // namespace

void RegisterBasicTools(TToolRegistry& reg) {
  reg.Register("line", {.Move = &BandLine, .Release = &LineRelease});
  reg.Register("freehand", {.Move = &FreehandMove});
  reg.Register("polygon",
               {.Move = &BandLine, .Release = &PolyRelease, .Right = &PolygonRight, .KeepsFigureOpen = true});
  reg.Register("polyline",
               {.Move = &BandLine, .Release = &PolyRelease, .Right = &PolylineRight, .KeepsFigureOpen = true});
  // No Release is given because the last move has already left the curve on the canvas.
  reg.Register("polybezier", {.Move = &PolyBezierMove, .Right = &PolyBezierRight, .KeepsFigureOpen = true});
  reg.Register("floodfill", {.Release = &FloodFillRelease});
  reg.Register("paintpick", {.Release = &PaintPickRelease});

  reg.Register("arc3", {.Press = &ResetStage<kArc>});
  reg.Register("chord3", {.Press = &ResetStage<kChord>});
  reg.Register("pie3", {.Press = &ResetStage<kPie>});
  reg.Register("bezier3", {.Press = &ResetStage<kBezier>});
  reg.Register("skewrect2", {.Press = &ResetStage<kSkewRect>});
  reg.Register("triangle2", {.Press = &ResetStage<kTriangle>});
  reg.Register("cube2", {.Press = &ResetStage<kCube>});
}

}  // namespace vorbel
