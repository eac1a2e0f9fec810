// The question before a JPEG or WebP save: the quality on a slider, WebP's lossless choice, and
// about how large the file will be, estimated from a part of the picture as the slider moves.
#pragma once
#include <QDialog>
#include <cstdint>
#include <memory>

#include "app/SizeEstimate.h"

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
  // The estimated file size in bytes for the current settings (computed when asked, from blocks
  // spread over the picture; exact for a small picture).
  int64_t ExpectedBytes();
  // The exact size, once the encode of the whole picture in the background has ended (-1 before).
  int64_t ExactBytes() const { return exactBytes_; }
  // "about 1.4 MB", or "1.4 MB" when exact.
  static QString SizeText(int64_t bytes, bool exact = false);

  QSlider* Slider = nullptr;
  QLabel* Value = nullptr;
  QLabel* Expected = nullptr;
  QCheckBox* LosslessBox = nullptr;

 private:
  void Changed();
  // The estimate shown at once, the exact size when the background encode ends.
  void Estimate();
  std::unique_ptr<TBackgroundSize> exact_;
  int64_t exactBytes_ = -1;
  bool webp_;
  const TBitmap& picture_;
  QTimer* delay_ = nullptr;
};

}  // namespace vorbel
