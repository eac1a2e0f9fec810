/*
 * Asks for the pixel size and background of a new picture. The two spin boxes hold the size that
 * counts; choosing a preset only copies its numbers into them, and typing or swapping changes them
 * without touching the preset list. Each list item carries its value as item data, and a
 * background item without data means that a colour must be asked for. Preferences fill the dialog
 * at the start and are written only on OK, just before it is accepted.
 */
#include "app/NewPictureDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/Preferences.h"
#include "app/view_layout.h"

namespace vorbel {

namespace {

// Millimetres at 300 dots per inch, rounded to whole pixels.
int At300Dpi(double mm) { return static_cast<int>(std::lround(mm / 25.4 * 300)); }

struct TPaper {
  const char* name;
  double w, h;  // mm
};
// The photo sizes are whole inches turned into millimetres, so they differ a little from their
// names: 101.6 x 152.4 mm is 4 x 6 inches, giving 1200 x 1800 pixels. A4 gives 2480.3 x 3507.9,
// rounded to 2480 x 3508.
constexpr TPaper kPapers[] = {
    {"Photo 10 × 15 cm", 101.6, 152.4},
    {"Photo 13 × 18 cm", 127, 177.8},
    {"Photo 20 × 25 cm", 203.2, 254},
    {"A5", 148, 210},
    {"A4", 210, 297},
    {"A3", 297, 420},
    {"Letter", 215.9, 279.4},
};

QIcon Swatch(TColor c) {
  QPixmap pm(16, 16);
  pm.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  return QIcon(pm);
}

}  // namespace

TNewPictureDialog::TNewPictureDialog(QWidget* parent, TColor backColour) : QDialog(parent) {
  // Converted before anything else, because the swatch, the label and the stored item data are all
  // made from this value.
  backColour = ColorToRGB(backColour);
  setObjectName("NewPicture");
  setWindowTitle("New Picture");
  auto* form = new QFormLayout(this);

  Sizes = new QComboBox(this);
  const QSize last = prefs::NewPictureSize();
  Sizes->addItem(QString("Last used (%1 × %2)").arg(last.width()).arg(last.height()), last);
  if (QScreen* s = parent ? parent->screen() : QApplication::primaryScreen()) {
    // Qt reports the screen in device-independent units; the ratio turns them into real pixels, so
    // 1280 x 720 at 1.5 is offered as 1920 x 1080.
    const QSize px = s->size() * s->devicePixelRatio();
    Sizes->addItem(QString("Screen (%1 × %2)").arg(px.width()).arg(px.height()), px);
  }
  for (const TPaper& p : kPapers) {
    const QSize px(At300Dpi(p.w), At300Dpi(p.h));
    Sizes->addItem(QString("%1 at 300 dpi (%2 × %3)").arg(p.name).arg(px.width()).arg(px.height()), px);
  }
  form->addRow("Size:", Sizes);

  auto* row = new QHBoxLayout;
  Width = new QSpinBox(this);
  Height = new QSpinBox(this);
  for (QSpinBox* b : {Width, Height}) {
    b->setRange(1, 100000);
    b->setSuffix(" px");
  }
  Swap = new QToolButton(this);
  Swap->setText("\u21C4");
  Swap->setToolTip("Swap width and height");
  row->addWidget(Width, 1);
  row->addWidget(new QLabel("×", this));
  row->addWidget(Height, 1);
  row->addWidget(Swap);
  form->addRow("Width × height:", row);

  Backgrounds = new QComboBox(this);
  Backgrounds->addItem(Swatch(clWhite), "White", QVariant(static_cast<int>(clWhite)));
  Backgrounds->addItem(Swatch(clBlack), "Black", QVariant(static_cast<int>(clBlack)));
  Backgrounds->addItem(Swatch(backColour), "Back colour " + ColourText(backColour),
                       QVariant(static_cast<int>(backColour)));
  // The invalid QVariant marks this item as the one that opens the colour dialog; BackgroundChosen
  // tests for it.
  Backgrounds->addItem("Other...", QVariant());
  const TColor lastBackground = prefs::NewPictureBackground();
  int at = Backgrounds->findData(QVariant(static_cast<int>(lastBackground)));
  // The remembered colour matches none of the fixed items, so it gets its own at index 3, which
  // moves "Other..." to 4. Adding a fixed item above means changing both 3s.
  if (at < 0) {
    other_ = lastBackground;
    Backgrounds->insertItem(3, Swatch(other_), ColourText(other_), QVariant(static_cast<int>(other_)));
    at = 3;
  }
  Backgrounds->setCurrentIndex(at);
  form->addRow("Background:", Backgrounds);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    prefs::SetNewPictureSize(QSize(PictureWidth(), PictureHeight()));
    prefs::SetNewPictureBackground(Background());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // activated fires for the user's choices only, so the setCurrentIndex calls in this class do not
  // open the colour dialog or overwrite the size. It also fires when the current item is picked
  // again, which restores a preset after the numbers were edited.
  connect(Sizes, &QComboBox::activated, this, &TNewPictureDialog::SizeChosen);
  connect(Backgrounds, &QComboBox::activated, this, &TNewPictureDialog::BackgroundChosen);
  connect(Swap, &QToolButton::clicked, this, [this] {
    const int w = Width->value();
    Width->setValue(Height->value());
    Height->setValue(w);
  });
  // Item 0 is the last used size. The spin boxes must exist by now, as this fills them.
  SizeChosen(0);
}

void TNewPictureDialog::SizeChosen(int index) {
  const QSize s = Sizes->itemData(index).toSize();
  // True when either side is zero or less, or the item holds no size; the spin boxes then keep
  // their numbers.
  if (s.isEmpty()) return;
  Width->setValue(s.width());
  Height->setValue(s.height());
}

void TNewPictureDialog::BackgroundChosen(int index) {
  if (Backgrounds->itemData(index).isValid()) return;
  // Other...: a colour of the user's choosing, kept in the list above this item.
  const QColor c = QColorDialog::getColor(QColor(GetRValue(other_), GetGValue(other_), GetBValue(other_)), this,
                                          "Background Colour");
  // Cancelling falls back to White, not to the item chosen before.
  if (!c.isValid()) {
    Backgrounds->setCurrentIndex(0);
    return;
  }
  other_ = RGB(c.red(), c.green(), c.blue());
  // Inserting at the index of "Other..." pushes that item down by one, so it stays last. The
  // selection moves down with it, so the new colour has to be selected explicitly.
  Backgrounds->insertItem(index, Swatch(other_), ColourText(other_), QVariant(static_cast<int>(other_)));
  Backgrounds->setCurrentIndex(index);
}

int TNewPictureDialog::PictureWidth() const { return Width->value(); }
int TNewPictureDialog::PictureHeight() const { return Height->value(); }
TColor TNewPictureDialog::Background() const {
  const QVariant v = Backgrounds->currentData();
  // "Other..." has no colour of its own, so White stands in while it is the current item.
  return v.isValid() ? static_cast<TColor>(v.toInt()) : clWhite;
}

}  // namespace vorbel
