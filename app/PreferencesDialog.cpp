/*
 * Builds a form whose widgets start from the current settings, and writes them back on request.
 * The OK and Cancel buttons only close the dialog with a result; neither calls Store, so the code
 * that opens the dialog must do so after it is accepted. Store only saves, which leaves
 * prefs::ApplyToProgram to be called for the theme and thread count to take effect.
 */
#include "app/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <thread>

#include "app/Preferences.h"
#include "app/ZoomBox.h"
#include "controls/zoom.h"

namespace vorbel {

TPreferencesDialog::TPreferencesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("Preferences");
  setWindowTitle("Preferences");
  auto* form = new QFormLayout(this);
  // The range is set before the value because a spin box clamps to its current range, 0 to 99 by
  // default: a budget of 1024 would otherwise become 99.
  auto spin = [this](int lo, int hi, int value, const char* suffix) {
    auto* s = new QSpinBox(this);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setSuffix(suffix);
    return s;
  };

  JpegQuality = spin(1, 100, prefs::JpegQuality(), "");
  JpegQuality->setToolTip("The quality a JPEG save asks first; each save remembers the one chosen.");
  form->addRow("JPEG quality:", JpegQuality);
  KeepMetadata = new QCheckBox("Keep the picture's metadata on save", this);
  KeepMetadata->setChecked(prefs::KeepMetadata());
  form->addRow("", KeepMetadata);
  HistoryBudget = spin(1, 1 << 20, static_cast<int>(prefs::HistoryBudgetMiB()), " MiB");
  HistoryBudget->setToolTip("The memory Undo may hold; the oldest steps go first.");
  form->addRow("Undo history:", HistoryBudget);
  AutosaveMinutes = spin(0, 1440, prefs::AutosaveIntervalMinutes(), " min");
  // Shown in place of the number at the minimum, here 0.
  AutosaveMinutes->setSpecialValueText("Off");
  form->addRow("Autosave every:", AutosaveMinutes);
  FitLargePictures = new QCheckBox("Open large pictures fitted to the window", this);
  FitLargePictures->setChecked(prefs::FitLargePictures());
  form->addRow("", FitLargePictures);

  PixelGridFrom = new QComboBox(this);
  // Offers the steps ZoomIn takes from 200 % up to kMaxZoom, each carrying its percentage as data
  // (2/1 gives 200). The equality test ends the loop should ZoomIn return the same zoom.
  for (TZoom z{2, 1}; !(kMaxZoom < z);) {
    PixelGridFrom->addItem(ZoomBoxText(z), static_cast<int>(z.Num / z.Den * 100));
    const TZoom next = ZoomIn(z);
    if (next == z) break;
    z = next;
  }
  const int grid = PixelGridFrom->findData(prefs::PixelGridFromZoom());
  // A stored percentage can be in range and still match no step; findData then gives -1 and the
  // default's entry is selected.
  PixelGridFrom->setCurrentIndex(grid >= 0 ? grid : PixelGridFrom->findData(prefs::kPixelGridFromZoom));
  form->addRow("Pixel grid from:", PixelGridFrom);

  Theme = new QComboBox(this);
  Theme->addItem("Follow the system", prefs::ThemeKeyword(prefs::TTheme::System));
  Theme->addItem("Light", prefs::ThemeKeyword(prefs::TTheme::Light));
  Theme->addItem("Dark", prefs::ThemeKeyword(prefs::TTheme::Dark));
  Theme->setCurrentIndex(Theme->findData(prefs::ThemeKeyword(prefs::Theme())));
  form->addRow("Theme:", Theme);

  // hardware_concurrency may return 0 when the count is unknown; the label then says 1.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  Threads = spin(0, 1024, prefs::Threads(), "");
  Threads->setSpecialValueText(QString("All cores (%1)").arg(cores));
  form->addRow("Threads:", Threads);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Writes each setting whether or not it was changed, so defaults that were merely shown become
// stored values.
void TPreferencesDialog::Store() const {
  prefs::SetJpegQuality(JpegQuality->value());
  prefs::SetKeepMetadata(KeepMetadata->isChecked());
  prefs::SetHistoryBudgetMiB(HistoryBudget->value());
  prefs::SetAutosaveIntervalMinutes(AutosaveMinutes->value());
  prefs::SetFitLargePictures(FitLargePictures->isChecked());
  prefs::SetPixelGridFromZoom(PixelGridFrom->currentData().toInt());
  const QString theme = Theme->currentData().toString();
  // Goes by the keyword held as item data, not by index or label, so entries can be reordered or
  // reworded freely.
  prefs::SetTheme(theme == "light"  ? prefs::TTheme::Light
                  : theme == "dark" ? prefs::TTheme::Dark
                                    : prefs::TTheme::System);
  prefs::SetThreads(Threads->value());
}

}  // namespace vorbel
