/*
 * Turns mouse and key input on the view into changes of the picture's selection. Press chooses
 * between resizing, moving and selecting anew, Move applies the drag at each mouse position, and
 * Release applies the last position and ends it. The box itself lives in the surface's selection,
 * whose OnChange callback repaints the outline; this class keeps the drag's state and the box last
 * shown. A timer shifts the dashes while a selection is active, and Paint draws them as an overlay
 * of the view.
 */
#include "app/SelectionTool.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstdlib>

#include "app/AppErrors.h"
#include "surface/history.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

constexpr int kHandle = 7;    // device pixels of a handle's square
constexpr int kDash = 4;      // device pixels of a dash and of a gap
constexpr int kAntsMs = 120;  // the dashes move a pixel this often

}  // namespace

TSelectionTool::TSelectionTool(TSurfaceView& view) : QObject(&view), view_(view), art_(view.Art()) {
  view_.AddOverlay([this](QPainter& p, const TSurfaceView& v) { Paint(p, v); });
  art_.Selection().OnChange = [this] {
    RepaintOutline();
    if (onSelectionChanged) onSelectionChanged();
  };
  ants_.setInterval(kAntsMs);
  connect(&ants_, &QTimer::timeout, this, [this] {
    // One dash and one gap are 8 pixels together, so the offset runs from 0 to 7 and wraps without
    // a jump.
    dashOffset_ = (dashOffset_ + 1) % (2 * kDash);
    if (!art_.Selection().Active()) ants_.stop();
    RepaintOutline();
  });
}

// The callback captures this, so it must not stay on the selection once the tool is gone.
TSelectionTool::~TSelectionTool() { art_.Selection().OnChange = nullptr; }

void TSelectionTool::Activate() {
  active_ = true;
  view_.SetViewTool(this);
  view_.setCursor(Qt::CrossCursor);
  view_.setFocus();
  RepaintOutline();
}

void TSelectionTool::Deactivate() {
  // Destroying the step first keeps the commit below outside the scope of a move drag that was cut
  // short.
  step_.reset();
  drag_ = TDrag::None;
  CommitSelection(art_);
  if (view_.ViewTool() == this) view_.SetViewTool(nullptr);
  view_.unsetCursor();
  active_ = false;
  RepaintOutline();
}

// Right and Bottom lie just outside the box, hence the - 1: Left 10 and Right 20 put the handles
// at 10, 14 and 19. The reach t shrinks as the zoom grows: 2 picture pixels at scale 2, 0 at scale
// 8. A floating selection offers no handles.
int TSelectionTool::HandleAt(TPoint pic) const {
  const TSelection& s = art_.Selection();
  if (!s.Active() || s.Floating()) return 0;
  const TRect& r = s.Rect();
  // Within a few device pixels of a handle, and never less than the handle's own pixel.
  const int t = std::max(0, static_cast<int>(4.0 / view_.Scale()));
  const int xs[3] = {r.Left, (r.Left + r.Right - 1) / 2, r.Right - 1};
  const int ys[3] = {r.Top, (r.Top + r.Bottom - 1) / 2, r.Bottom - 1};
  const int xe[3] = {kLeft, 0, kRight}, ye[3] = {kTop, 0, kBottom};
  // Corners first: on a small box they win over the middles.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int edges = xe[i] | ye[j];
        const bool corner = xe[i] && ye[j];
        if (!edges || corner != (pass == 0)) continue;
        if (std::abs(pic.X - xs[i]) <= t && std::abs(pic.Y - ys[j]) <= t) return edges;
      }
  return 0;
}

bool TSelectionTool::Press(TPoint pic, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (button != Qt::LeftButton) return true;
  view_.setFocus();
  Guarded([&] {
    const TSelection& s = art_.Selection();
    const TRect& r = s.Rect();
    if (int edges = HandleAt(pic)) {
      drag_ = TDrag::Resize;
      edges_ = edges;
      // A copy, because r refers to the live selection, which the drag changes; Move computes each
      // new box from this starting one.
      resizeFrom_ = r;
    } else if (s.Active() && pic.X >= r.Left && pic.X < r.Right && pic.Y >= r.Top && pic.Y < r.Bottom) {
      drag_ = TDrag::Move;
      // Grabbing X 14 in a box whose Left is 10 stores 4; with the mouse at 30, Move then asks for
      // Left at 26.
      anchor_ = TPoint{pic.X - r.Left, pic.Y - r.Top};
      step_ = std::make_unique<TStepScope>(art_, "Move");
      LiftSelection(art_, mods.testFlag(Qt::ControlModifier));
    } else {
      // A click outside commits and selects nothing; a drag selects anew.
      SelectNone(art_);
      drag_ = TDrag::Select;
      anchor_ = pic;
      moved_ = false;
    }
  });
  return true;
}

bool TSelectionTool::Move(TPoint pic, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  if (drag_ == TDrag::None || !buttons.testFlag(Qt::LeftButton)) {
    int edges = HandleAt(pic);
    const TSelection& s = art_.Selection();
    const TRect& r = s.Rect();
    const bool inside = s.Active() && pic.X >= r.Left && pic.X < r.Right && pic.Y >= r.Top && pic.Y < r.Bottom;
    Qt::CursorShape shape = Qt::CrossCursor;
    if (edges == (kLeft | kTop) || edges == (kRight | kBottom)) shape = Qt::SizeFDiagCursor;
    else if (edges == (kRight | kTop) || edges == (kLeft | kBottom)) shape = Qt::SizeBDiagCursor;
    else if (edges == kLeft || edges == kRight) shape = Qt::SizeHorCursor;
    else if (edges) shape = Qt::SizeVerCursor;
    else if (inside) shape = Qt::SizeAllCursor;
    view_.setCursor(shape);
    return true;
  }
  Guarded([&] {
    switch (drag_) {
      case TDrag::Select: {
        if (pic == anchor_ && !moved_) break;  // a click selects nothing
        moved_ = true;
        TPoint corner = pic;
        if (mods.testFlag(Qt::ShiftModifier)) {
          const int dx = pic.X - anchor_.X, dy = pic.Y - anchor_.Y;
          // The longer side wins: from (10, 10) to (4, 13) side is 6 and the corner becomes (4,
          // 16).
          const int side = std::max(std::abs(dx), std::abs(dy));
          corner = TPoint{anchor_.X + (dx < 0 ? -side : side), anchor_.Y + (dy < 0 ? -side : side)};
        }
        SelectCorners(art_, anchor_, corner);
        break;
      }
      case TDrag::Resize: {
        const TRect& f = resizeFrom_;
        // Both corners are pixels inside the box. A left edge dragged past the right one makes a.X
        // larger than b.X, so SelectCorners has to take its corners in either order.
        TPoint a{f.Left, f.Top}, b{f.Right - 1, f.Bottom - 1};
        if (edges_ & kLeft) a.X = pic.X;
        if (edges_ & kTop) a.Y = pic.Y;
        if (edges_ & kRight) b.X = pic.X;
        if (edges_ & kBottom) b.Y = pic.Y;
        SelectCorners(art_, a, b);
        break;
      }
      case TDrag::Move: MoveSelectionTo(art_, TPoint{pic.X - anchor_.X, pic.Y - anchor_.Y}); break;
      case TDrag::None: break;
    }
  });
  return true;
}

bool TSelectionTool::Release(TPoint pic, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (button != Qt::LeftButton || drag_ == TDrag::None) return true;
  // Runs while drag_ is still set, or Move would only choose a cursor. The left button is passed
  // explicitly because Move does not apply the drag without it.
  Move(pic, Qt::LeftButton, mods);
  drag_ = TDrag::None;
  Guarded([&] { step_.reset(); });
  return true;
}

bool TSelectionTool::Key(QKeyEvent* e) {
  const TSelection& s = art_.Selection();
  const int step = e->modifiers().testFlag(Qt::ShiftModifier) ? 10 : 1;
  int dx = 0, dy = 0;
  switch (e->key()) {
    case Qt::Key_Escape: Guarded([&] { SelectNone(art_); }); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: Guarded([&] { CommitSelection(art_); }); return true;
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    default: return false;
  }
  // Arrows are taken even when there is nothing to nudge; during a drag they must not shift the
  // box under the mouse.
  if (!s.Active() || drag_ != TDrag::None) return true;
  Guarded([&] { NudgeSelection(art_, dx, dy); });
  return true;
}

QRect TSelectionTool::OutlineArea(const TRect& box) const {
  return view_.PictureToDevice(box).adjusted(-kHandle, -kHandle, kHandle, kHandle);
}

void TSelectionTool::RepaintOutline() {
  const TSelection& s = art_.Selection();
  const TRect now = s.Active() ? s.Rect() : TRect{};
  QRegion area;
  for (const TRect& box : {shown_, now}) {
    if (box.IsEmpty()) continue;
    // The four bands the outline and its handles cover, not the pixels inside.
    const QRect outer = OutlineArea(box);
    const QRect inner = view_.PictureToDevice(box).adjusted(kHandle, kHandle, -kHandle, -kHandle);
    // A box under 15 device pixels in either direction has no valid inner part and is repainted
    // whole.
    area += inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer);
  }
  // Kept so that the next call can erase this outline; after a deselection now is empty and only
  // the old one is repainted.
  shown_ = now;
  if (!area.isEmpty()) view_.update(area);
  if (s.Active() && !ants_.isActive()) ants_.start();
}

void TSelectionTool::Paint(QPainter& p, const TSurfaceView& view) {
  const TSelection& s = art_.Selection();
  if (!s.Active()) return;
  const QRect d = view.PictureToDevice(s.Rect());
  if (d.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  // Around the selected pixels: white under black dashes that move, seen on any picture.
  const QRect outline = d.adjusted(0, 0, -1, -1);
  QPen white(Qt::white, 0);
  p.setPen(white);
  p.drawRect(outline);
  QPen dashes(Qt::black, 0, Qt::CustomDashLine);
  dashes.setDashPattern({static_cast<qreal>(kDash), static_cast<qreal>(kDash)});
  dashes.setDashOffset(dashOffset_);
  p.setPen(dashes);
  p.drawRect(outline);
  if (active_ && !s.Floating()) {
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    const int xs[3] = {d.left(), (d.left() + d.right()) / 2, d.right()};
    const int ys[3] = {d.top(), (d.top() + d.bottom()) / 2, d.bottom()};
    // drawRect covers one pixel more than the size given, so 6 draws a 7 pixel square, 3 to each
    // side of its centre.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != 1 || j != 1) p.drawRect(xs[i] - kHandle / 2, ys[j] - kHandle / 2, kHandle - 1, kHandle - 1);
  }
  p.restore();
}

}  // namespace vorbel
