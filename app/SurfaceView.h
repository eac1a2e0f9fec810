// The Qt view of the painting surface: shows the picture at any zoom, turns Qt mouse events into
// the surface's mouse protocol in picture pixels and repaints only what changed or was exposed.
//
// Device pixels (the widget's logical pixels) map to picture pixels in one place: device d shows
// and hits picture pixel floor(d / scale). Tools therefore see exactly the events they would see
// at 100 %. Enlarged, each picture pixel is a block of device pixels (nearest); reduced, each
// device pixel is the mean of the picture pixels it covers (a box filter), kept in a reduced copy
// that is refreshed only where the picture changed.
#pragma once
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <vector>

#include "controls/zoom.h"
#include "platform/types.h"

class QScrollArea;

namespace vorbel {

class TzelDrawImage;
struct TPictureChange;

class TSurfaceView : public QWidget {
  Q_OBJECT
 public:
  TSurfaceView(TzelDrawImage& art, QWidget* parent = nullptr);
  ~TSurfaceView() override;
  TzelDrawImage& Art() { return art_; }
  const TzelDrawImage& Art() const { return art_; }
  // Follows the picture's size (the surface's AutoSize) times the zoom.
  void FollowPictureSize();
  // Applies a change the surface reported.
  void PictureChanged(const TPictureChange& change);

  // ---- Zoom ----
  double Scale() const { return zoom_.Scale(); }  // 1.0 = 100 %
  void SetScale(double scale);
  TZoom Zoom() const { return zoom_; }
  void SetZoom(TZoom z);
  // Zooms keeping the picture point under the view's device point `anchor` where it is on
  // screen (when the view sits in a scroll area).
  void ZoomAbout(TZoom z, QPointF anchor);

  // ---- Mapping ----
  TPoint DeviceToPicture(QPoint device) const;            // floor(device / scale)
  TPoint DeviceToPicture(QPointF device) const;           // floor(device / scale)
  QRect PictureToDevice(const TRect& pictureRect) const;  // the device pixels showing those pixels
  // A device point that maps back to picture point p when enlarged: the middle of its block.
  QPoint PictureToDevicePoint(TPoint p) const;

  // Decorations drawn over the picture by the view, never into it (selection outline, grid).
  using TOverlay = std::function<void(QPainter&, const TSurfaceView&)>;
  void AddOverlay(TOverlay paint);
  void UpdateOverlay();

  // A view-level tool (the selection tool) gets the mouse and keys before the surface while set.
  struct TViewTool {
    virtual ~TViewTool() = default;
    virtual bool Press(TPoint pic, Qt::MouseButton, Qt::KeyboardModifiers) = 0;  // true = consumed
    virtual bool Move(TPoint pic, Qt::MouseButtons, Qt::KeyboardModifiers) = 0;
    virtual bool Release(TPoint pic, Qt::MouseButton, Qt::KeyboardModifiers) = 0;
    virtual bool Key(QKeyEvent*) { return false; }
  };
  void SetViewTool(TViewTool* tool) { viewTool_ = tool; }
  TViewTool* ViewTool() const { return viewTool_; }

  // A one-pixel grid between the picture pixels, drawn from GridFrom() (800 % unless set) up
  // while on.
  void SetPixelGrid(bool on);
  bool PixelGrid() const { return grid_; }
  static constexpr TZoom kGridZoom{8, 1};
  TZoom GridFrom() const { return gridFrom_; }
  void SetGridFrom(TZoom z);

  // Told of every mouse position over the view, in picture pixels, and of every zoom change.
  std::function<void(TPoint pic)> onCursorMoved;
  std::function<void()> onCursorLeft;
  std::function<void()> onZoomChanged;
  // Told after every change the surface reported (the view already asked to repaint it).
  std::function<void()> onPictureChanged;

  // Space held or let go where the view did not get the key itself (the window hands it on
  // while the pointer is over the picture and another widget has the focus).
  void HoldSpace(bool held);
  bool SpaceHeld() const { return spaceHeld_; }

  // The scroll area the view sits in, or null.
  QScrollArea* ScrollArea() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void PaintArea(QPainter& p, const QRect& area);
  void PaintEnlarged(QPainter& p, const QRect& area);
  void PaintReduced(QPainter& p, const QRect& area);
  void PaintGrid(QPainter& p, const QRect& area);
  QRect PictureExtent() const;  // the device rectangle the picture covers
  bool Panning(QMouseEvent* e);

  TzelDrawImage& art_;
  TZoom zoom_;
  std::vector<TOverlay> overlays_;
  TViewTool* viewTool_ = nullptr;
  bool grid_ = false;
  TZoom gridFrom_ = kGridZoom;
  // Reduced zooms: the picture box-filtered at zoom_, valid outside reducedDirty_.
  QImage reduced_;
  QRegion reducedDirty_;
  // Space held: a left drag pans instead of painting.
  bool spaceHeld_ = false;
  bool panning_ = false;
  QPoint panFrom_;
};

}  // namespace vorbel
