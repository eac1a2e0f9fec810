#pragma once
// A one-line label that shortens its text with an ellipsis when its room is narrower, and then
// shows the whole text as its tooltip; text() stays the whole text.
#include <QLabel>

namespace vorbel {

class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* parent = nullptr);
  // What the label shows in its present width.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
};

}  // namespace vorbel
