// The geometric shapes completed at one release: rectangles, rounded rectangles and ellipses
// with concentric copies, maze, globe, blocks, bars, border, star, spiral, spiro, cone and the
// line preview of "rotatetext". The multi-stage shapes are in tools_shapes_multistage.cpp.
//
// Every completion draws with the pen mode current at the release. Where the final outline
// repeats the last rubber band, it is skipped in pmNotXor so that the band stays as the result.
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/host.h"
#include "platform/numeric.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

void RegisterMultiStageShapeTools(TToolRegistry& reg);  // tools_shapes_multistage.cpp

namespace {

bool FinalDrawn(const TzelDrawImage& S) { return S.Stroke.SavedPenMode != pmNotXor; }

// How often a run of identical figures must really be drawn: drawing a figure is idempotent in
// pmCopy and pmMaskNotPen, and two drawings cancel in pmNotXor.
int64_t EffectiveRepeats(TPenMode mode, int64_t count) {
  if (count <= 0) return 0;
  return mode == pmNotXor ? count % 2 : 1;
}

// Erases the line preview of the stroke (drawn from StartPoint to `to`); the pen ends at `to`.
void EraseLineBand(TzelDrawImage& S, TPoint to) {
  TCanvas& c = S.Canvas();
  c.Pen().SetMode(pmNotXor);
  c.MoveTo(S.Stroke.StartPoint.X, S.Stroke.StartPoint.Y);
  c.LineTo(to.X, to.Y);
  c.Pen().SetMode(S.Stroke.SavedPenMode);
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// ---- rectangle, roundrect, ellipse ----

template <TBandKind Kind>
void Figure(TzelDrawImage& S, int l, int t, int r, int b) {
  TCanvas& c = S.Canvas();
  if constexpr (Kind == TBandKind::Rectangle) c.Rectangle(l, t, r, b);
  else if constexpr (Kind == TBandKind::RoundRect) c.RoundRect(l, t, r, b, S.Stroke.RoundCorner, S.Stroke.RoundCorner);
  else c.Ellipse(l, t, r, b);
}

template <TBandKind Kind>
void BandMove(TzelDrawImage& S, const TToolEvent& E) {
  S.RubberBand(Kind, E.X, E.Y);
}

// The outline, then stars - 1 copies stepping inward by (dx, dy) on every side. When the steps
// are zero all copies are the outline itself, drawn as often as it changes the picture.
template <TBandKind Kind>
void FigureRelease(TzelDrawImage& S, const TToolEvent& E) {
  const TPoint s = S.Stroke.StartPoint;
  if (FinalDrawn(S)) Figure<Kind>(S, s.X, s.Y, E.X, E.Y);
  const int n = S.stars();
  if (n <= 1) return;
  const int dx = (E.X - s.X) / 2 / n, dy = (E.Y - s.Y) / 2 / n;
  int64_t copies = n - 1;
  if (dx == 0 && dy == 0) copies = EffectiveRepeats(S.Canvas().Pen().Mode(), copies);
  for (int64_t u = 1; u <= copies; ++u) {
    const int ux = static_cast<int>(u * dx), uy = static_cast<int>(u * dy);
    Figure<Kind>(S, s.X + ux, s.Y + uy, E.X - ux, E.Y - uy);
  }
}

// ---- maze, globe ----

void MazeRelease(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  const TPoint s = S.Stroke.StartPoint;
  const int X = E.X, Y = E.Y;
  if (FinalDrawn(S)) c.Rectangle(s.X, s.Y, X, Y);
  const int dx = (X - s.X) / 10, dy = (Y - s.Y) / 10;
  for (int i = 1; i <= 10; ++i) {
    Line(c, s.X + i * dx, Y, X, Y - i * dy);
    Line(c, X, Y - i * dy, X - i * dx, s.Y);
    Line(c, X - i * dx, s.Y, s.X, s.Y + i * dy);
    Line(c, s.X, s.Y + i * dy, s.X + i * dx, Y);
  }
}

void GlobeRelease(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  const TPoint s = S.Stroke.StartPoint;
  const int X = E.X, Y = E.Y;
  if (FinalDrawn(S)) c.Ellipse(s.X, s.Y, X, Y);
  const int dx = (X - s.X) / 20, dy = (Y - s.Y) / 20;
  for (int i = 1; i <= 10; ++i) {
    c.Ellipse(s.X + i * dx, s.Y, X - i * dx, Y);
    c.Ellipse(s.X, s.Y + i * dy, X, Y - i * dy);
  }
}

// ---- blocks, bars, border ----

// The grid cell under the point, filled with the brush. A grid finer than the picture (cells
// of no pixel) or a count below 1 paints nothing.
void FillBlock(TzelDrawImage& S, const TToolEvent& E) {
  const int n = S.blocks();
  if (n <= 0) return;
  const int cw = S.Picture().Width() / n, ch = S.Picture().Height() / n;
  if (cw <= 0 || ch <= 0) return;
  const int i = E.X / cw, j = E.Y / ch;
  S.Canvas().FillRect(TRect{cw * i, ch * j, cw * (i + 1), ch * (j + 1)});
}

void BandDotted(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::DottedRect, E.X, E.Y); }

void EraseDottedBand(TzelDrawImage& S, const TToolEvent& E) {
  S.DrawBand(TBandKind::DottedRect, S.Stroke.StartPoint, TPoint{E.X, E.Y});
  S.Canvas().Pen().SetMode(S.Stroke.SavedPenMode);
}

void BarsRelease(TzelDrawImage& S, const TToolEvent& E) {
  EraseDottedBand(S, E);
  const int cw = S.Width(), ch = S.Height();
  const int top = S.Stroke.StartPoint.Y > 9 ? S.Stroke.StartPoint.Y : 0;
  const int bottom = E.Y > ch - 10 ? ch : E.Y;
  S.Canvas().FillRect(TRect{0, top, cw, bottom});
}

// A frame round the picture: top and bottom as thick as the drag is high, the sides as thick
// as it is wide.
void BorderRelease(TzelDrawImage& S, const TToolEvent& E) {
  EraseDottedBand(S, E);
  const int cw = S.Width(), ch = S.Height();
  const int h = E.Y - S.Stroke.StartPoint.Y, w = E.X - S.Stroke.StartPoint.X;
  TCanvas& c = S.Canvas();
  c.FillRect(TRect{0, 0, cw, h});
  c.FillRect(TRect{0, ch - h, cw, ch});
  c.FillRect(TRect{0, 0, w, ch});
  c.FillRect(TRect{cw - w, 0, cw, ch});
}

// ---- star ----

void BandLine(TzelDrawImage& S, const TToolEvent& E) { S.RubberBand(TBandKind::Line, E.X, E.Y); }

// Step between joined vertices: star polygons {5/2}, {7/3}, {9/4}, {11/5}, otherwise polygons.
int StarStep(int n, bool polygon) {
  if (polygon) return 1;
  switch (n) {
    case 5: return 2;
    case 7: return 3;
    case 9: return 4;
    case 11: return 5;
    default: return 1;
  }
}

// One star about StartPoint with its first point at `tip`. StarVertices keeps the first 13
// vertices; stars with more points are built in a larger store of their own.
void DrawStar(TzelDrawImage& S, TPoint tip) {
  const int n = S.starpoints();
  if (n <= 0) return;
  TStrokeState& st = S.Stroke;
  constexpr int kKept = static_cast<int>(sizeof(TStrokeState::StarVertices) / sizeof(TPoint));
  std::vector<TPoint> more;
  TPoint* v = st.StarVertices;
  if (n > kKept) {
    more.resize(static_cast<size_t>(n));
    v = more.data();
  }
  const double angle = static_cast<double>(2 * StarStep(n, S.polygonchecked()) * Pi / n);
  v[0] = tip;
  for (int k = 1; k < n; ++k) v[k] = TzelDrawImage::RotatePoint(st.StartPoint, v[k - 1], angle);
  if (n > kKept) std::copy(v, v + kKept, st.StarVertices);
  S.Canvas().Polygon(std::span<const TPoint>(v, static_cast<size_t>(n)));
}

// stars nested stars about the press point, the outermost with its point at the release.
// Consecutive stars with the same tip are one run, drawn as often as it changes the picture.
void StarRelease(TzelDrawImage& S, const TToolEvent& E) {
  EraseLineBand(S, S.Stroke.LastPoint);
  const int n = S.stars();
  const TPoint s = S.Stroke.StartPoint, end{E.X, E.Y};
  const TPenMode mode = S.Canvas().Pen().Mode();
  TPoint runTip{};
  int64_t run = 0;
  auto flush = [&] {
    for (int64_t k = EffectiveRepeats(mode, run); k > 0; --k) DrawStar(S, runTip);
  };
  for (int64_t u = 1; u <= n; ++u) {
    const TPoint tip = TzelDrawImage::ScalePoint(s, end, static_cast<double>(u) / n);
    if (run > 0 && tip == runTip) {
      ++run;
      continue;
    }
    flush();
    runTip = tip;
    run = 1;
  }
  flush();
}

// ---- spiral ----

// Points beyond about 21 million pixels (far outside any picture) saturate instead of
// overflowing.
TPoint Hundredths(TPoint p) {
  auto h = [](int v) { return static_cast<int>(std::clamp<int64_t>(int64_t(v) * 100, INT_MIN, INT_MAX)); };
  return TPoint{h(p.X), h(p.Y)};
}

// spirals * 36 steps, each turning 10 degrees clockwise about the press point and shrinking the
// radius by SpiralFactor, in hundredths of a pixel; each step draws a line to its pixel. The
// steps depend only on the point, so once a point repeats the spiral runs round a cycle: the
// remaining whole cycles are drawn as often as they change the picture.
void SpiralRelease(TzelDrawImage& S, const TToolEvent& E) {
  EraseLineBand(S, S.Stroke.LastPoint);
  TStrokeState& st = S.Stroke;
  TCanvas& c = S.Canvas();
  const TPoint C = Hundredths(st.StartPoint);
  const double angle = static_cast<double>(st.SpiralStep * Pi / 18);
  const double factor = st.SpiralFactor;
  auto step = [&](TPoint p) { return TzelDrawImage::ScalePoint(C, TzelDrawImage::RotatePoint(C, p, angle), factor); };
  auto draw = [&](TPoint p) { c.LineTo(p.X / 100, p.Y / 100); };
  auto key = [](TPoint p) { return (uint64_t(uint32_t(p.X)) << 32) | uint32_t(p.Y); };

  const int64_t total = int64_t(S.spirals()) * 36;
  std::unordered_map<uint64_t, int64_t> seen;  // point -> index of the step that starts there
  std::vector<TPoint> path;                    // path[i] = the point step i starts from
  TPoint p = Hundredths(TPoint{E.X, E.Y});
  for (int64_t i = 0; i < total; ++i) {
    if (i > 0) {
      // Step 0 starts at the pen's position after the erase, not at its point's pixel.
      auto [it, fresh] = seen.try_emplace(key(p), i);
      if (!fresh) {
        const int64_t first = it->second, len = i - first, left = total - i;
        for (int64_t k = EffectiveRepeats(c.Pen().Mode(), left / len) * len + left % len, j = 0; j < k; ++j) {
          const TPoint q = path[static_cast<size_t>(first + j % len)];
          draw(step(q));
        }
        return;
      }
    }
    path.push_back(p);
    p = step(p);
    draw(p);
  }
}

// ---- spiro ----

int RoundedDistance(TPoint a, TPoint b) {
  const extended dx = extended(b.X) - a.X, dy = extended(b.Y) - a.Y;
  return static_cast<int>(Round(std::sqrt(dx * dx + dy * dy)));
}

// A spirograph round the centre of a square picture: an arm of R2 (the drag's length) turning
// 10 degrees a step at the end of an arm of R1 (the press point's distance from the centre)
// turning R2 / R1 times as fast, SpiroTurns * 36 steps.
void SpiroRelease(TzelDrawImage& S, const TToolEvent& E) {
  EraseLineBand(S, TPoint{E.X, E.Y});
  const int hw = S.Picture().Width() / 2, hh = S.Picture().Height() / 2;
  if (hw != hh) {
    Host().ShowMessage("image must be square for spirographs");
    return;
  }
  const int R1 = RoundedDistance(TPoint{hw, hh}, S.Stroke.StartPoint);
  const int R2 = RoundedDistance(S.Stroke.StartPoint, TPoint{E.X, E.Y});
  if (int64_t(hw) < int64_t(R1) + R2) {
    Host().ShowMessage("sum of radi to large");
    return;
  }
  if (R1 <= 5 || R2 <= 5) {
    Host().ShowMessage("both radi must be >5");
    return;
  }
  TCanvas& c = S.Canvas();
  c.MoveTo(hw + R1 + R2, hh);
  double g = 0, h = 0;
  const double dg = static_cast<double>(Pi / 18);
  const double dh = static_cast<double>(extended(R2) / R1 * Pi / 18);
  const int64_t steps = int64_t(S.Stroke.SpiroTurns) * 36;
  for (int64_t i = 0; i < steps; ++i) {
    const extended x = hw + R1 * std::cos(extended(h)) + R2 * std::cos(extended(g));
    const extended y = hh + R1 * std::sin(extended(h)) + R2 * std::sin(extended(g));
    c.LineTo(static_cast<int>(Round(x)), static_cast<int>(Round(y)));
    g = g + dg;
    h = h + dh;
  }
}

// ---- cone ----

// Eleven lines on each side of the picture's vertical centre line, from the press row to the
// release row, and the top and bottom edges.
void ConeRelease(TzelDrawImage& S, const TToolEvent& E) {
  EraseLineBand(S, TPoint{E.X, E.Y});
  TCanvas& c = S.Canvas();
  const int W = S.Picture().Width();
  const int sy = S.Stroke.StartPoint.Y, Y = E.Y;
  const int a = (W - 2 * S.Stroke.StartPoint.X) / 20, r = (W - 2 * E.X) / 20, cx = W / 2;
  for (int i = 0; i <= 10; ++i) {
    Line(c, cx + i * a, sy, cx + i * r, Y);
    Line(c, cx - i * a, sy, cx - i * r, Y);
  }
  Line(c, cx + 10 * a, sy, cx - 10 * a, sy);
  Line(c, cx + 10 * r, Y, cx - 10 * r, Y);
}

}  // namespace

void RegisterShapeTools(TToolRegistry& reg) {
  reg.Register("rectangle", {.Move = &BandMove<TBandKind::Rectangle>, .Release = &FigureRelease<TBandKind::Rectangle>});
  reg.Register("roundrect", {.Move = &BandMove<TBandKind::RoundRect>, .Release = &FigureRelease<TBandKind::RoundRect>});
  reg.Register("ellipse", {.Move = &BandMove<TBandKind::Ellipse>, .Release = &FigureRelease<TBandKind::Ellipse>});
  reg.Register("maze", {.Move = &BandMove<TBandKind::Rectangle>, .Release = &MazeRelease});
  reg.Register("globe", {.Move = &BandMove<TBandKind::Ellipse>, .Release = &GlobeRelease});
  reg.Register("blocks", {.Move = &FillBlock, .Release = &FillBlock});
  reg.Register("bars", {.Move = &BandDotted, .Release = &BarsRelease});
  reg.Register("border", {.Move = &BandDotted, .Release = &BorderRelease});
  reg.Register("star", {.Move = &BandLine, .Release = &StarRelease});
  reg.Register("spiral", {.Move = &BandLine, .Release = &SpiralRelease});
  reg.Register("spiro", {.Move = &BandLine, .Release = &SpiroRelease});
  reg.Register("cone", {.Move = &BandLine, .Release = &ConeRelease});
  // The line preview only: the last band stays on the picture.
  reg.Register("rotatetext", {.Move = &BandLine});
  RegisterMultiStageShapeTools(reg);
}

}  // namespace vorbel
