// The shapes that take several strokes and keep their stage in Shape between them: arc, chord
// and pie (box, start ray, end ray), triangle and skewrect (first edge, then the third corner),
// cube (front face, then the depth) and bezier (end points, then the two control points).
// The presses that turn the last stage back into the base name are the frame's
// (tools_basic.cpp).
#include <span>
#include <string>

#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

bool FinalDrawn(const TzelDrawImage& S) { return S.Stroke.SavedPenMode != pmNotXor; }

// ---- arc, chord, pie ----

enum class TArcKind { Arc, Chord, Pie };

template <TArcKind Kind>
const char* ArcBase() {
  if constexpr (Kind == TArcKind::Arc) return "arc";
  else if constexpr (Kind == TArcKind::Chord) return "chord";
  else return "pie";
}

void EllipseBand(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Ellipse, E.X, E.Y); }

template <TArcKind Kind>
void ArcBoxRelease(TzelDrawImage& S, const TToolEvent& E) {
  const TPoint s = S.Stroke.StartPoint;
  S.Stroke.ArcRect = TRect{s.X, s.Y, E.X, E.Y};
  S.SetShape(std::string(ArcBase<Kind>()) + "1");
}

template <TArcKind Kind>
void ArcStartRelease(TzelDrawImage& S, const TToolEvent& E) {
  S.Stroke.ArcStart = TPoint{E.X, E.Y};
  S.SetShape(std::string(ArcBase<Kind>()) + "2");
}

// The third release fixes the end ray, erases the first stroke's ellipse and draws the figure.
template <TArcKind Kind>
void ArcEndRelease(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  st.ArcEnd = TPoint{E.X, E.Y};
  S.SetShape(std::string(ArcBase<Kind>()) + "3");
  TCanvas& c = S.Canvas();
  const TRect& r = st.ArcRect;
  c.Pen().SetMode(pmNotXor);
  c.Ellipse(r);
  c.Pen().SetMode(st.SavedPenMode);
  const TPoint a = st.ArcStart, b = st.ArcEnd;
  if constexpr (Kind == TArcKind::Arc) c.Arc(r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
  else if constexpr (Kind == TArcKind::Chord) c.Chord(r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
  else c.Pie(r.Left, r.Top, r.Right, r.Bottom, a.X, a.Y, b.X, b.Y);
}

template <TArcKind Kind>
void RegisterArc(TToolRegistry& reg) {
  const std::string base = ArcBase<Kind>();
  reg.Register(base, {.Move = &EllipseBand, .Release = &ArcBoxRelease<Kind>});
  reg.Register(base + "1", {.Release = &ArcStartRelease<Kind>});
  reg.Register(base + "2", {.Release = &ArcEndRelease<Kind>});
}

// ---- triangle, skewrect ----

void LineBand(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Line, E.X, E.Y); }

// The closed outline through the first `corners` shape points.
void DrawOutline(TzelDrawImage& S, int corners) {
  const TPoint* p = S.Stroke.ShapePoints;
  TPoint path[5];
  for (int i = 0; i < corners; ++i) path[i] = p[i];
  path[corners] = p[0];
  S.Canvas().Polyline(std::span<const TPoint>(path, static_cast<size_t>(corners + 1)));
}

template <int Corners>
const char* OutlineBase() {
  return Corners == 3 ? "triangle" : "skewrect";
}

// The first stroke draws the first edge and makes every free corner its end.
template <int Corners>
void FirstEdgeRelease(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  TCanvas& c = S.Canvas();
  c.MoveTo(st.StartPoint.X, st.StartPoint.Y);
  if (FinalDrawn(S)) c.LineTo(E.X, E.Y);
  TPoint* p = st.ShapePoints;
  p[0] = st.StartPoint;
  p[1] = p[2] = TPoint{E.X, E.Y};
  if constexpr (Corners == 4) p[3] = p[0];
  S.SetShape(std::string(OutlineBase<Corners>()) + "1");
}

// The second stroke drags the third corner; a skewrect's fourth corner completes the
// parallelogram.
template <int Corners>
void CornerMove(TzelDrawImage& S, const TToolEvent& E) {
  S.Canvas().Pen().SetMode(pmNotXor);
  DrawOutline(S, Corners);
  TPoint* p = S.Stroke.ShapePoints;
  p[2] = TPoint{E.X, E.Y};
  if constexpr (Corners == 4) p[3] = TPoint{p[2].X + p[0].X - p[1].X, p[2].Y + p[0].Y - p[1].Y};
  DrawOutline(S, Corners);
}

template <int Corners>
void CornerRelease(TzelDrawImage& S, const TToolEvent&) {
  if (FinalDrawn(S)) DrawOutline(S, Corners);
  S.SetShape(std::string(OutlineBase<Corners>()) + "2");
}

// ---- cube ----

void RectBand(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Rectangle, E.X, E.Y); }

TPoint Add(TPoint a, TPoint v) { return TPoint{a.X + v.X, a.Y + v.Y}; }

// The front face P0..P3 and, for the depth v = P4 - P2, the back edges seen from the side of v:
// a polyline q, q + v, p + v, q2 + v, q2 and the edge p to p + v. A depth straight to the left
// shows the front face only.
void DrawCube(TzelDrawImage& S) {
  TCanvas& c = S.Canvas();
  const TPoint* P = S.Stroke.ShapePoints;
  const TPoint front[5] = {P[0], P[1], P[2], P[3], P[0]};
  c.Polyline(front);
  const TPoint v{P[4].X - P[2].X, P[4].Y - P[2].Y};
  const int a = v.X, cy = v.Y;
  int q, p;
  if (a >= 0 && cy <= 0) q = 0, p = 1;
  else if (a >= 0) q = 1, p = 2;
  else if (cy > 0) q = 0, p = 3;
  else if (cy < 0) q = 1, p = 0;
  else return;
  const int q2 = q + 2;
  const TPoint back[5] = {P[q], Add(P[q], v), Add(P[p], v), Add(P[q2], v), P[q2]};
  c.Polyline(back);
  c.MoveTo(P[p].X, P[p].Y);
  c.LineTo(P[p].X + v.X, P[p].Y + v.Y);
}

void CubeFaceRelease(TzelDrawImage& S, const TToolEvent& E) {
  TPoint* P = S.Stroke.ShapePoints;
  P[0] = S.Stroke.StartPoint;
  P[2] = P[4] = TPoint{E.X, E.Y};
  P[1] = TPoint{P[2].X, P[0].Y};
  P[3] = TPoint{P[0].X, P[2].Y};
  DrawCube(S);
  S.SetShape("cube1");
}

void CubeDepthMove(TzelDrawImage& S, const TToolEvent& E) {
  S.Canvas().Pen().SetMode(pmNotXor);
  DrawCube(S);
  S.Stroke.ShapePoints[4] = TPoint{E.X, E.Y};
  DrawCube(S);
}

void CubeDepthRelease(TzelDrawImage& S, const TToolEvent&) {
  if (FinalDrawn(S)) DrawCube(S);
  S.SetShape("cube2");
}

// ---- bezier ----

void DrawCurve(TzelDrawImage& S) { S.Canvas().PolyBezier(std::span<const TPoint>(S.Stroke.BezierPoints, 4)); }

// A new curve starts as the press point, so that a click without a drag leaves no earlier
// curve's points for the control stages to erase.
void CurvePress(TzelDrawImage& S, const TToolEvent&) {
  for (TPoint& b : S.Stroke.BezierPoints) b = S.Stroke.StartPoint;
}

// First stroke: the end points, both controls on them.
void CurveEndsMove(TzelDrawImage& S, const TToolEvent& E) {
  TPoint* b = S.Stroke.BezierPoints;
  S.Canvas().Pen().SetMode(pmNotXor);
  b[0] = b[1] = S.Stroke.StartPoint;
  b[2] = b[3] = S.Stroke.LastPoint;
  DrawCurve(S);
  b[2] = b[3] = TPoint{E.X, E.Y};
  DrawCurve(S);
}

void CurveEndsRelease(TzelDrawImage& S, const TToolEvent&) { S.SetShape("bezier1"); }

// Second and third strokes: the press and every move place control point I.
template <int I>
void ControlDrag(TzelDrawImage& S, const TToolEvent& E) {
  S.Canvas().Pen().SetMode(pmNotXor);
  DrawCurve(S);
  S.Stroke.BezierPoints[I] = TPoint{E.X, E.Y};
  DrawCurve(S);
}

void Control1Release(TzelDrawImage& S, const TToolEvent&) { S.SetShape("bezier2"); }

void Control2Release(TzelDrawImage& S, const TToolEvent& E) {
  if (FinalDrawn(S)) {
    S.Stroke.BezierPoints[2] = TPoint{E.X, E.Y};
    DrawCurve(S);
  }
  S.SetShape("bezier3");
  S.SetShape("bezier");
}

}  // namespace

void RegisterMultiStageShapeTools(TToolRegistry& reg) {
  RegisterArc<TArcKind::Arc>(reg);
  RegisterArc<TArcKind::Chord>(reg);
  RegisterArc<TArcKind::Pie>(reg);

  reg.Register("triangle", {.Move = &LineBand, .Release = &FirstEdgeRelease<3>});
  reg.Register("triangle1", {.Move = &CornerMove<3>, .Release = &CornerRelease<3>});
  reg.Register("skewrect", {.Move = &LineBand, .Release = &FirstEdgeRelease<4>});
  reg.Register("skewrect1", {.Move = &CornerMove<4>, .Release = &CornerRelease<4>});

  reg.Register("cube", {.Move = &RectBand, .Release = &CubeFaceRelease});
  reg.Register("cube1", {.Move = &CubeDepthMove, .Release = &CubeDepthRelease});

  reg.Register("bezier", {.Press = &CurvePress, .Move = &CurveEndsMove, .Release = &CurveEndsRelease});
  reg.Register("bezier1", {.Press = &ControlDrag<1>, .Move = &ControlDrag<1>, .Release = &Control1Release});
  reg.Register("bezier2", {.Press = &ControlDrag<2>, .Move = &ControlDrag<2>, .Release = &Control2Release});
}

}  // namespace vorbel
