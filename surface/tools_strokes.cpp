// The continuous stroke tools: they paint straight into the picture on every move of a stroke
// and have no press or release work of their own. "sline" and "airbrush" are offered to the
// user; "spray", the wave lines and "decoline" work when a host sets Shape to them.
#include <cstdlib>

#include "surface/kwAirBrush.h"
#include "platform/random.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// Axis-locked line. The lock switches only when one event jumps more than SLineThreshold
// across it; both tests run on the same event, so a jump beyond it on both axes ends in "h".
// A segment ends at the previous event's cross coordinate, so small cross movements show one
// event late.
void SLineMove(TzelDrawImage& S, const TToolEvent& E) {
  TStrokeState& st = S.Stroke;
  std::string& dir = st.LineDirection;
  if (dir == "none") {
    const int dx = E.X - st.StartPoint.X, dy = E.Y - st.StartPoint.Y;
    dir = std::abs(dx) < std::abs(dy) ? "v" : "h";
  }
  if (dir == "h" && std::abs(E.Y - st.LastPoint.Y) > st.SLineThreshold) dir = "v";
  if (dir == "v" && std::abs(E.X - st.LastPoint.X) > st.SLineThreshold) dir = "h";
  if (dir == "h") S.Canvas().LineTo(E.X, st.LastPoint.Y);
  else if (dir == "v") S.Canvas().LineTo(st.LastPoint.X, E.Y);
}

// One dab at the mouse when the airbrush's interval has run out.
void AirBrushMove(TzelDrawImage& S, const TToolEvent& E) {
  if (S.FAirBrush->TimeToDraw()) S.FAirBrush->DrawDab(S.Canvas(), E.X, E.Y);
}

// Ten dots in the brush colour, offsets -15..14 on both axes (the x draw first).
void SprayMove(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  for (int i = 0; i < 10; ++i) {
    const int dx = Random(30) - 15;
    const int dy = Random(30) - 15;
    c.SetPixels(E.X + dx, E.Y + dy, c.Brush().Color());
  }
}

void WaveLineMove(TzelDrawImage& S, const TToolEvent& E) { S.Canvas().LineTo(E.X, E.Y); }

// The segment and its point mirror through the centre (W - x, H - y); the pen ends mirrored.
void BorderWaveLineMove(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  const TPoint last = S.Stroke.LastPoint;
  const int w = S.Width(), h = S.Height();
  c.MoveTo(last.X, last.Y);
  c.LineTo(E.X, E.Y);
  c.MoveTo(w - last.X, h - last.Y);
  c.LineTo(w - E.X, h - E.Y);
}

// A narrow segment in the press colour, then the same at double width masked with not-pen:
// the core ends black (pen and not pen), the band around it loses the pen colour's bits.
void DecoLineMove(TzelDrawImage& S, const TToolEvent& E) {
  TCanvas& c = S.Canvas();
  TPen& pen = c.Pen();
  const TPoint last = S.Stroke.LastPoint;
  const int w = pen.Width();
  pen.SetColor(S.Stroke.DownPenColor);
  pen.SetMode(pmCopy);
  c.MoveTo(last.X, last.Y);
  c.LineTo(E.X, E.Y);
  pen.SetWidth(2 * w);
  pen.SetMode(pmMaskNotPen);
  c.MoveTo(last.X, last.Y);
  c.LineTo(E.X, E.Y);
  pen.SetWidth(w);
  pen.SetMode(S.Stroke.SavedPenMode);
}

}  // namespace

void RegisterStrokeTools(TToolRegistry& reg) {
  reg.Register("sline", {.Move = &SLineMove});
  reg.Register("airbrush", {.Move = &AirBrushMove});
  reg.Register("spray", {.Move = &SprayMove});
  for (const char* name : {"waveline", "fastwaveline", "colorwaveline"}) reg.Register(name, {.Move = &WaveLineMove});
  reg.Register("borderwaveline", {.Move = &BorderWaveLineMove});
  reg.Register("decoline", {.Move = &DecoLineMove});
}

}  // namespace vorbel
