// The mouse frame: the common steps of MouseDown, MouseMove, MouseUp and RightClickAt around
// the current tool's branches, and the shared rubber-band preview.
#include "platform/host.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

// Closes the gesture's step after a release or a right click when the figure is complete, also
// when the tool's branch left by an exception (a cancelled computation): the next press then
// starts a step of its own.
struct TzelDrawImage::TGestureEnd {
  TzelDrawImage& S;
  ~TGestureEnd() {
    try {
      S.EndGestureIfComplete();
    } catch (...) {}
  }
};

void TzelDrawImage::FinishHandler() {
  Canvas().Pen().SetMode(Stroke.SavedPenMode);
  NotifyChanges();
}

void TzelDrawImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TRecordScope rec(*this);
  if (rec) rec->Mouse("down", Button, Shift, X, Y);
  TCanvas& c = Canvas();
  Stroke.DownPenColor = c.Pen().Color();
  Stroke.DownBrushColor = c.Brush().Color();
  if (Button == mbRight) {
    RightClickAt(X, Y, Shift);
    return;
  }
  FGestureCancelled = false;
  BeginGesture();
  if (Shift.Ctrl() && Shift.Shift()) {
    X = Stroke.AnchorPoint.X;
    Y = Stroke.AnchorPoint.Y;
    Host().MoveCursorTo(Stroke.AnchorPoint);
  }
  c.MoveTo(X, Y);
  Stroke.StartPoint = Stroke.LastPoint = TPoint{X, Y};
  Stroke.LineDirection = "none";
  Stroke.Drawing = true;
  Stroke.SavedPenMode = c.Pen().Mode();
  if (FTool && FTool->Press) FTool->Press(*this, TToolEvent{Button, Shift, X, Y});
  FinishHandler();
}

void TzelDrawImage::MouseMove(TShiftState Shift, int X, int Y) {
  TRecordScope rec(*this);
  if (rec) rec->Mouse("move", mbLeft, Shift, X, Y);
  if (Shift.Ctrl() && Shift.Alt()) return;
  Stroke.SavedPenMode = Canvas().Pen().Mode();
  if (Stroke.Drawing && FTool && FTool->Move) {
    BeginGesture();
    FTool->Move(*this, TToolEvent{mbLeft, Shift, X, Y});
  }
  Stroke.LastPoint = TPoint{X, Y};
  FinishHandler();
}

void TzelDrawImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TRecordScope rec(*this);
  if (rec) rec->Mouse("up", Button, Shift, X, Y);
  if ((Shift.Ctrl() && Shift.Alt()) || Button == mbRight) return;
  if (FGestureCancelled) {  // an undo took this drag back already
    FGestureCancelled = false;
    return;
  }
  BeginGesture();
  TGestureEnd end{*this};
  Stroke.SavedPenMode = Canvas().Pen().Mode();
  if (FTool && FTool->Release) FTool->Release(*this, TToolEvent{Button, Shift, X, Y});
  Canvas().Pen().SetMode(Stroke.SavedPenMode);
  if (!FTool || !FTool->KeepsFigureOpen) Stroke.Drawing = false;
  NotifyChanges();
}

void TzelDrawImage::RightClickAt(int X, int Y, TShiftState Shift) {
  // Stored here as in every handler, so that a pen mode chosen since the last event survives.
  Stroke.SavedPenMode = Canvas().Pen().Mode();
  BeginGesture();
  TGestureEnd end{*this};
  if (FTool && FTool->Right) FTool->Right(*this, TToolEvent{mbRight, Shift, X, Y});
  Canvas().Pen().SetMode(Stroke.SavedPenMode);
  Stroke.AnchorPoint = TPoint{X, Y};
  NotifyChanges();
}

void TzelDrawImage::DrawBand(TBandKind Kind, TPoint a, TPoint b) {
  TCanvas& c = Canvas();
  c.Pen().SetMode(pmNotXor);
  switch (Kind) {
    case TBandKind::Line:
      c.MoveTo(a.X, a.Y);
      c.LineTo(b.X, b.Y);
      break;
    case TBandKind::Rectangle: c.Rectangle(a.X, a.Y, b.X, b.Y); break;
    case TBandKind::RoundRect: c.RoundRect(a.X, a.Y, b.X, b.Y, Stroke.RoundCorner, Stroke.RoundCorner); break;
    case TBandKind::Ellipse: c.Ellipse(a.X, a.Y, b.X, b.Y); break;
    case TBandKind::DottedRect:
      c.Pen().SetStyle(psDot);
      c.Rectangle(a.X, a.Y, b.X, b.Y);
      c.Pen().SetStyle(psSolid);
      break;
  }
}

void TzelDrawImage::RubberBand(TBandKind Kind, int X, int Y) {
  DrawBand(Kind, Stroke.StartPoint, Stroke.LastPoint);
  DrawBand(Kind, Stroke.StartPoint, TPoint{X, Y});
  Stroke.LastPoint = TPoint{X, Y};
}

}  // namespace vorbel
