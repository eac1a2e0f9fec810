// TQuickPreviewF: shows what an effect or a background made from the picture; "Use" draws it
// onto the picture and hides the window.
#pragma once
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

namespace vorbel {

class TzelDrawImage;

class TQuickPreviewF : public QWidget {
 public:
  explicit TQuickPreviewF(QWidget* parent = nullptr);
  ~TQuickPreviewF() override;

  void SetDrawImage(TzelDrawImage* Surface) { FDrawImage = Surface; }
  // Shows the window with the surface's preview bitmap, repainted at once.
  void ShowPreview();
  void btnUseClick();

  QScrollArea* ScrollBox1 = nullptr;
  QLabel* Image1 = nullptr;
  QWidget* Panel1 = nullptr;
  QToolButton* btnUse = nullptr;

 private:
  TzelDrawImage* FDrawImage = nullptr;
};

}  // namespace vorbel
