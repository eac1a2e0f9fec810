// The rectangle selection tool of the main window: a tool of the view, beside the surface's
// painting tools (it is not one of them). Drag to select (Shift: a square), drag a handle to
// resize, drag inside to move the pixels (Ctrl: a copy, the hole kept), arrows nudge (Shift: ten
// pixels), Enter commits, Esc selects nothing. The view draws the outline with moving dashes
// over the picture at any zoom; nothing of it goes into the picture.
#pragma once
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/SurfaceView.h"
#include "platform/types.h"

class QPainter;

namespace vorbel {

class TzelDrawImage;
class TStepScope;

class TSelectionTool : public QObject, public TSurfaceView::TViewTool {
  Q_OBJECT
 public:
  explicit TSelectionTool(TSurfaceView& view);
  ~TSelectionTool() override;

  // Makes it the view's tool, or gives the mouse back to the surface's tools (the floating
  // pixels are committed; the selection stays).
  void Activate();
  void Deactivate();
  bool Active() const { return active_; }

  bool Press(TPoint pic, Qt::MouseButton button, Qt::KeyboardModifiers mods) override;
  bool Move(TPoint pic, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) override;
  bool Release(TPoint pic, Qt::MouseButton button, Qt::KeyboardModifiers mods) override;
  bool Key(QKeyEvent* e) override;

  // The handle at a picture point: bits of the edges a drag there moves (0: none).
  enum : int { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
  int HandleAt(TPoint pic) const;

  // Told whenever the selection changes (the main window enables its menu items).
  std::function<void()> onSelectionChanged;

 private:
  enum class TDrag { None, Select, Resize, Move };
  void Paint(QPainter& p, const TSurfaceView& view);
  // Repaints the outline's device area, as it was and as it is.
  void RepaintOutline();
  QRect OutlineArea(const TRect& box) const;

  TSurfaceView& view_;
  TzelDrawImage& art_;
  bool active_ = false;
  TDrag drag_ = TDrag::None;
  TPoint anchor_{};     // Select: the fixed corner; Move: the grab point inside the box
  bool moved_ = false;  // Select: the mouse left the press pixel
  int edges_ = 0;       // Resize: the edges that follow the mouse
  TRect resizeFrom_{};
  std::unique_ptr<TStepScope> step_;  // a move drag is one step, press to release
  TRect shown_{};                     // the box whose outline is on screen
  int dashOffset_ = 0;
  QTimer ants_;
};

}  // namespace vorbel
