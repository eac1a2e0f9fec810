// Edit > Preferences: the settings of app/Preferences.h in one dialog, read when it opens and
// written when OK is pressed.
#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace vorbel {

class TPreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TPreferencesDialog(QWidget* parent = nullptr);
  // Writes what the dialog shows to the settings.
  void Store() const;

  QSpinBox* JpegQuality = nullptr;
  QCheckBox* KeepMetadata = nullptr;
  QSpinBox* HistoryBudget = nullptr;    // MiB
  QSpinBox* AutosaveMinutes = nullptr;  // 0 = off
  QCheckBox* FitLargePictures = nullptr;
  QComboBox* PixelGridFrom = nullptr;  // the zoom steps from 200 %
  QComboBox* Theme = nullptr;          // system, light, dark
  QSpinBox* Threads = nullptr;         // 0 = all cores
};

}  // namespace vorbel
