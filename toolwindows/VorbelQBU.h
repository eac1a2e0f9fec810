// TVorbelQBF: the quick backgrounds window ("QuickBack"). Three radio buttons pick the channel a
// click in the formula list assigns, four bars set the channel values and the factor, and a
// drop-down keeps named presets in the presets file. Every change renders a picture of the
// surface's size into the preview window.
#pragma once
#include <QWidget>
#include <string>

#include "surface/quick_backgrounds.h"

class QAction;
class QComboBox;
class QFrame;
class QListWidget;
class QMenu;
class QPainter;
class QRadioButton;
class QRect;
class QScrollBar;

namespace vorbel {

class TzelDrawImage;

class TVorbelQBF : public QWidget, private TQBBarSink {
 public:
  // Created hidden; reads the presets file of the current directory (FormCreate).
  explicit TVorbelQBF(QWidget* parent = nullptr);
  ~TVorbelQBF() override;

  void SetDrawImage(TzelDrawImage* drawImage) { FDrawImage = drawImage; }
  TzelDrawImage* DrawImage() const { return FDrawImage; }

  // ---- Handlers ----
  void FormCreate();
  void FormShow() { setlabels(); }
  void setlabels();
  void QuickBack();
  void QBListClick();
  void redradioClick();
  void greenradioClick();
  void blueradioClick();
  void trkRedChange();
  void trkGreenChange();
  void trkBlueChange();
  void trkFactorChange();
  void qbpresetsDrawItem(QPainter& canvas, int index, const QRect& rect);
  void qbpresetsClick();
  bool ApplyPreset(const std::string& text);
  void AddBackdrop1Click();
  void DeleteBackdrop1Click();
  void UpdateBackdrop1Click();

  // The generator's formulas and values.
  const TQuickBackState& State() const { return QB; }
  // The drop-down's entries (whole preset lines) in list order.
  const TPresetList& Presets() const { return FPresets; }

  // ---- Components ----
  QRadioButton* redradio = nullptr;
  QRadioButton* greenradio = nullptr;
  QRadioButton* blueradio = nullptr;
  QComboBox* qbpresets = nullptr;
  QFrame* Bevel1 = nullptr;
  QFrame* Panel1 = nullptr;
  QListWidget* QBList = nullptr;
  QWidget* Shape1 = nullptr;
  QWidget* Shape2 = nullptr;
  QWidget* Shape3 = nullptr;
  QScrollBar* trkred = nullptr;
  QScrollBar* trkgreen = nullptr;
  QScrollBar* trkblue = nullptr;
  QScrollBar* trkfactor = nullptr;
  QMenu* presetspop = nullptr;
  QAction* AddBackdrop1 = nullptr;
  QAction* DeleteBackdrop1 = nullptr;
  QAction* UpdateBackdrop1 = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetBarPosition(TQBBar bar, int position) override;
  QScrollBar* Bar(TQBBar bar) const;
  void SelectFormulaRow(int32_t formula);
  // Asks for a preset name; empty when the answer is empty or cannot be a name.
  std::string AskName(const std::string& def);
  // Rewrites the presets file; a failure goes to the error box, the list keeps the change.
  void WritePresets();

  TzelDrawImage* FDrawImage = nullptr;
  TQuickBackState QB;
  TPresetList FPresets;
  TPresetStore FPresetsStore;
  bool selectingRow_ = false;  // QBList's row set from code: no QBListClick
};

}  // namespace vorbel
