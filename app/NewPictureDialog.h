// File > New...: the new picture's width and height (typed, or one of the sizes offered: the last
// used, the screen's, photo and paper sizes at 300 dpi) and its background colour.
#pragma once
#include <QDialog>

#include "platform/colors.h"

class QComboBox;
class QSpinBox;
class QToolButton;

namespace vorbel {

class TNewPictureDialog : public QDialog {
  Q_OBJECT
 public:
  // `backColour`: the colour drop-down's back colour, one of the backgrounds offered.
  TNewPictureDialog(QWidget* parent, TColor backColour);
  int PictureWidth() const;
  int PictureHeight() const;
  TColor Background() const;

  QComboBox* Sizes = nullptr;  // the sizes offered; choosing one sets the two boxes
  QSpinBox* Width = nullptr;
  QSpinBox* Height = nullptr;
  QToolButton* Swap = nullptr;       // portrait / landscape
  QComboBox* Backgrounds = nullptr;  // white, black, the back colour, another...

 private:
  void SizeChosen(int index);
  void BackgroundChosen(int index);
  TColor other_ = clWhite;
};

}  // namespace vorbel
