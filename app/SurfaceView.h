// The Qt view of the painting surface: shows the picture at 1:1, turns Qt mouse events into the
// surface's mouse protocol and repaints only what the surface reports changed.
#pragma once
#include <QWidget>

namespace vorbel {

class TzelDrawImage;
struct TPictureChange;

class TSurfaceView : public QWidget {
  Q_OBJECT
 public:
  TSurfaceView(TzelDrawImage& art, QWidget* parent = nullptr);
  ~TSurfaceView() override;
  TzelDrawImage& Art() { return art_; }
  // Follows the picture's size (the surface's AutoSize).
  void FollowPictureSize();
  // Applies a change the surface reported.
  void PictureChanged(const TPictureChange& change);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TzelDrawImage& art_;
};

}  // namespace vorbel
