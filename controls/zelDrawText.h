// TzelDrawText: a caption turned by any angle, centred in a box that the user drags over the
// picture (move; lower-right corner: size; Ctrl: rotate), with a right-click menu for caption,
// font, angle, outline and "Paint", which asks the owner to stamp the text into the picture.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "platform/canvas.h"
#include "surface/text_stamp.h"

class QAction;
class QMenu;

namespace vorbel {

class TzelDrawText : public QWidget {
 public:
  explicit TzelDrawText(QWidget* parent = nullptr);
  ~TzelDrawText() override;

  const std::string& Caption() const { return FLook.Caption; }
  void SetCaption(const std::string& v);
  const TFont& Font() const { return FLook.Font; }
  void SetFont(const TFont& f);
  int CaptionAngle() const { return FLook.CaptionAngle; }
  void SetCaptionAngle(int v);
  bool Outlined() const { return FLook.Outlined; }
  void SetOutlined(bool v);
  const TTextLook& Look() const { return FLook; }

  std::function<void(TzelDrawText& Sender)> onPaintReQuest;

  // The control's image drawn onto any canvas at (X, Y), white left out.
  void DrawTo(TCanvas& Canvas, int X, int Y, bool DrawFrame) const;

  // Dragging, in the control's own coordinates.
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

  // Menu commands.
  void CaptionClick();
  void FontClick();
  void AngleClick();
  void OutlinedClick();
  void PaintClick();

  QMenu* FMenu = nullptr;
  QAction* FOutlinedItem = nullptr;
  int FDragMode = 0;  // 0 none, 1 move, 2 size, 4 rotate
  int FDragX = 0;
  int FDragY = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  TTextLook FLook;
};

}  // namespace vorbel
