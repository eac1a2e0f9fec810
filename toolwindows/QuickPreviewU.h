// TQuickPreviewF: shows what an effect or a background made from the picture; "Use" draws it
// onto the picture and hides the window.
#pragma once
#include <QImage>
#include <QWidget>

#include "platform/types.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace vorbel {

class TBitmap;
class TzelDrawImage;

// Where a tool window of `size` (its frame) first opens: to the right of the main window's frame,
// else to its left, else at the right edge of the screen below the main window's `keepClear`
// (its menu and toolbar), always inside `available`.
QPoint PlaceBeside(QRect mainFrame, QSize size, QRect keepClear, QRect available);

class TQuickPreviewF : public QWidget {
 public:
  explicit TQuickPreviewF(QWidget* parent = nullptr);
  ~TQuickPreviewF() override;

  void SetDrawImage(TzelDrawImage* Surface) { FDrawImage = Surface; }
  // Shows the window with the surface's preview bitmap, repainted at once.
  void ShowPreview();
  // The part of the preview the window shows, in the preview's pixels: when it is visible,
  // shows a preview of w x h at 1:1 (not fitted) and less than a quarter of it is in view.
  bool ShownPart(int w, int h, TRect& part) const;
  // Writes part's pixels at (x, y) into the preview shown and repaints it at once.
  void ShowPart(const TBitmap& part, int x, int y);
  void btnUseClick();
  // Fit: the whole preview scaled down into the window; off: 1:1.
  void btnFitClick();

  QScrollArea* ScrollBox1 = nullptr;
  QLabel* Image1 = nullptr;
  QWidget* Panel1 = nullptr;
  QToolButton* btnUse = nullptr;
  QToolButton* btnFit = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ShowImage();
  QImage OpaqueImageOf(const TBitmap& Bmp);
  TzelDrawImage* FDrawImage = nullptr;
  QImage FShown;         // the preview at 1:1
  bool FPlaced = false;  // placed beside the main window once; after that where the user left it
};

}  // namespace vorbel
