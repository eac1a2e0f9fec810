// TzelDrawText: a caption turned by any angle, centred in a box that the user drags over the
// picture (move; lower-right corner: size; Ctrl: rotate), with a right-click menu for caption,
// font, angle, outline and "Paint", which asks the owner to stamp the text into the picture.
//
// The box lies over the picture in picture pixels (Box); shown at a zoom, the widget covers the
// device pixels of that box and the mouse is read back in picture pixels, so the overlay scrolls
// and zooms with the picture and "Paint" stamps exactly under it. At 100 % the box is the
// widget's geometry.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "controls/zoom.h"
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
  // The text's colour (the font's).
  void SetTextColor(TColor c);

  // The box in picture pixels, and the zoom it is shown at.
  QRect Box() const;
  void SetBox(const QRect& box);
  void SetZoom(TZoom z);
  TZoom Zoom() const { return FZoom; }
  // The smallest box size that shows the turned caption whole.
  QSize CaptionExtent() const;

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
  // Asks for the text's colour (offered by the owner's menu; the overlay's own menu is as it was).
  void ColorClick();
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
  void ShowBox();
  QRect DeviceBox() const;  // the widget geometry that shows FBox at FZoom
  void SyncBox() const;
  QPoint ToBox(QPointF widgetPos) const;

  TTextLook FLook;
  mutable QRect FBox{0, 0, 32, 16};
  TZoom FZoom;
};

}  // namespace vorbel
