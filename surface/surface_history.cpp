// The surface's side of the history: named steps around gestures and commands, and undo in
// the middle of a figure.
#include <cctype>

#include "surface/history.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

namespace {

// The tools whose figure takes several strokes and keeps its stage in Shape ("arc1", ...).
constexpr std::string_view kStaged[] = {"arc", "chord", "pie", "bezier", "triangle", "skewrect", "cube"};

std::string_view StageBase(std::string_view shape) {
  if (!shape.empty() && std::isdigit(static_cast<unsigned char>(shape.back())))
    for (std::string_view base : kStaged)
      if (shape.substr(0, shape.size() - 1) == base) return base;
  return shape;
}

}  // namespace

std::string TzelDrawImage::StepNameOfTool(std::string_view shape) {
  std::string name(StageBase(shape));
  if (name.empty()) return "Change";
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

void TzelDrawImage::FireHistory() {
  if (FOnHistory) FOnHistory();
}

// The stages between a figure's first stroke and the stroke that completes it; the tools
// that keep their figure open after a release (polygon, polyline, polybezier) stay
// unfinished while they are drawing.
bool TzelDrawImage::MidFigure() const {
  if (FTool && FTool->KeepsFigureOpen) return Stroke.Drawing;
  const std::string_view base = StageBase(FShape);
  if (base == FShape) return false;
  const char stage = FShape.back();
  const bool twoStrokes = base == "triangle" || base == "skewrect" || base == "cube";
  return twoStrokes ? stage == '1' : stage == '1' || stage == '2';
}

void TzelDrawImage::BeginGesture() {
  if (FGestureStep && StageBase(FShape) != FGestureTool) EndGesture();
  if (FGestureStep || FHistory->Open()) return;  // inside a command's step: part of it
  FHistory->Begin(StepNameOfTool(FShape));
  FGestureStep = true;
  FGestureTool = StageBase(FShape);
}

void TzelDrawImage::EndGesture() {
  if (!FGestureStep) return;
  FGestureStep = false;
  Announce(true);
  FHistory->End();
  FireHistory();
}

void TzelDrawImage::EndGestureIfComplete() {
  if (FGestureStep && !MidFigure()) EndGesture();
}

void TzelDrawImage::ResetFigure() {
  Stroke.Drawing = false;
  Stroke.PolyCount = 0;
  Stroke.BezierCtrl1Fixed = Stroke.BezierCtrl2Fixed = false;
  SetShape(StageBase(FShape));
}

void TzelDrawImage::CancelGesture() {
  FHistory->Cancel();
  FGestureStep = false;
  FGestureCancelled = true;
  ResetFigure();
  Announce(false);
  FireHistory();
}

void TzelDrawImage::BeginStep(std::string_view name) {
  if (FGestureStep) EndGesture();
  FHistory->Begin(name);
}

void TzelDrawImage::EndStep() {
  if (!FHistory->Open()) return;
  Announce(true);
  const bool outermost = FHistory->Depth() == 1;
  FHistory->End();
  if (outermost) FireHistory();
}

bool TzelDrawImage::CanUndo() const {
  if (FGestureStep) return FHistory->Touched() || FHistory->CanUndo();
  return !FHistory->Open() && FHistory->CanUndo();
}

bool TzelDrawImage::CanRedo() const {
  if (FGestureStep) return !FHistory->Touched() && FHistory->CanRedo();
  return !FHistory->Open() && FHistory->CanRedo();
}

std::string TzelDrawImage::UndoName() const {
  if (FGestureStep && FHistory->Touched()) return FHistory->OpenName();
  return CanUndo() ? FHistory->UndoName() : std::string();
}

std::string TzelDrawImage::RedoName() const { return CanRedo() ? FHistory->RedoName() : std::string(); }

void TzelDrawImage::Undo() {
  TRecordScope rec(*this);
  if (rec) rec->Operation("undo");
  if (FGestureStep) {
    Announce(true);
    const bool touched = FHistory->Touched();
    CancelGesture();
    if (touched) return;
  }
  const std::string step = FHistory->UndoName();
  if (FHistory->Open() || !FHistory->Undo()) return;
  // The step of a figure still waiting for a stroke (a command had closed it) taken back: the
  // figure is gone with its preview, so its tool starts afresh instead of going on with it.
  if (MidFigure() && step == StepNameOfTool(FShape)) ResetFigure();
  Announce(false);
  SelectionSawUndo(*this, step);
  FireHistory();
}

void TzelDrawImage::Redo() {
  TRecordScope rec(*this);
  if (rec) rec->Operation("redo");
  if (FGestureStep) {
    if (FHistory->Touched()) return;
    CancelGesture();
  }
  const std::string step = FHistory->RedoName();
  if (FHistory->Open() || !FHistory->Redo()) return;
  Announce(false);
  SelectionSawUndo(*this, step);
  FireHistory();
}

bool TzelDrawImage::Modified() const { return FHistory->Modified() || FHistory->Touched(); }

void TzelDrawImage::MarkSaved() {
  FHistory->MarkSaved();
  FireHistory();
}

void TzelDrawImage::ClearHistory() {
  FGestureStep = false;
  FGestureCancelled = false;
  FHistory->Reset();
  FireHistory();
}

}  // namespace vorbel
