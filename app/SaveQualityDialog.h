// The question before a JPEG or WebP save: the quality on a slider, WebP's lossless choice, and
// about how large the file will be, estimated from a part of the picture as the slider moves.
#pragma once
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;
class QSlider;
class QTimer;

namespace vorbel {

class TBitmap;

class TSaveQualityDialog : public QDialog {
  Q_OBJECT
 public:
  TSaveQualityDialog(QWidget* parent, bool webp, const TBitmap& picture, int quality, bool lossless);
  int Quality() const;
  bool Lossless() const;
  // The estimated file size in bytes for the current settings (computed when asked).
  int64_t ExpectedBytes();
  // "about 1.4 MB"
  static QString SizeText(int64_t bytes);

  QSlider* Slider = nullptr;
  QLabel* Value = nullptr;
  QLabel* Expected = nullptr;
  QCheckBox* LosslessBox = nullptr;

 private:
  void Changed();
  bool webp_;
  const TBitmap& picture_;
  QTimer* delay_ = nullptr;
};

}  // namespace vorbel
