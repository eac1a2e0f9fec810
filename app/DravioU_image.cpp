// The main window's selection and Image menu: the rectangle selection tool (its toolbar button
// and key S), Edit > Cut / Copy / Paste / Delete / Select All / Select None through the system
// clipboard, and Image > Scale, Crop to Selection, Rotate, Flip and Canvas Size.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>
#include <cstring>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "app/Glyphs.h"
#include "app/SelectionTool.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "surface/history.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// The toolbar glyph of the selection tool: a dashed box.
QIcon SelectionGlyph() {
  return GlyphAtEveryScale([](QPainter& p) {
    // With antialiasing off, the one-unit pen gives hard-edged dashes instead of blurring across
    // neighbouring pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QApplication::palette().color(QPalette::WindowText), 1, Qt::CustomDashLine);
    // The pattern counts in pen widths, so with a pen of width 1 it draws two units and skips two.
    pen.setDashPattern({2, 2});
    p.setPen(pen);
    p.drawRect(1, 2, 13, 11);
  });
}

// Takes a bitmap that already holds 3 bytes per pixel, since the bytes are copied without
// conversion. The copy goes row by row because QImage pads each row to a multiple of 4 bytes: a
// width of 5 has 15 bytes of pixels in a row of 16, so one block copy could shear the picture.
QImage ToImage(const TBitmap& b24) {
  QImage img(b24.Width(), b24.Height(), QImage::Format_BGR888);
  for (int y = 0; y < b24.Height(); ++y)
    std::memcpy(img.scanLine(y), b24.ScanLine(y), static_cast<size_t>(b24.Width()) * 3);
  return img;
}

// The scale dialog: a size in pixels or percent, the aspect kept by default, a filter by name.
class TScaleDialog : public QDialog {
 public:
  // The start values are set before any signal is connected, so filling in the fields does not run
  // Follow() or UnitChanged().
  TScaleDialog(QWidget* parent, int w, int h) : QDialog(parent), w0_(w), h0_(h) {
    setWindowTitle("Scale Picture");
    auto* form = new QFormLayout(this);
    unit_ = new QComboBox(this);
    unit_->addItems({"pixels", "percent"});
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    // The range has to come before setValue(), because a new spin box stops at 99 and would cut a
    // larger picture size down to that.
    for (QSpinBox* s : {width_, height_}) s->setRange(1, 1000000);
    width_->setValue(w);
    height_->setValue(h);
    keep_ = new QCheckBox("Keep aspect ratio", this);
    keep_->setChecked(true);
    filter_ = new QComboBox(this);
    // The order must match the names array in Filter(), which is looked up by this list's index.
    for (const char* f : {"Mitchell", "Lanczos3", "B-Spline", "Bell", "Hermite", "Triangle", "Box", "Nearest"})
      filter_->addItem(f);
    form->addRow("Width:", width_);
    form->addRow("Height:", height_);
    form->addRow("Unit:", unit_);
    form->addRow("", keep_);
    form->addRow("Filter:", filter_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(width_, &QSpinBox::valueChanged, this, [this] { Follow(true); });
    connect(height_, &QSpinBox::valueChanged, this, [this] { Follow(false); });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
  }
  // Index 1 is "percent" only because of the order in which the two units are added in the
  // constructor.
  bool Percent() const { return unit_->currentIndex() == 1; }
  // The result is in pixels whichever unit is shown. It is 64 bits wide because a large percentage
  // of a large side can exceed an int: 1000000 percent of 300000 is 3000000000.
  int64_t Width() const { return Percent() ? Of(w0_, width_->value()) : width_->value(); }
  int64_t Height() const { return Percent() ? Of(h0_, height_->value()) : height_->value(); }
  // Translates the chosen row into the key that ScalePicture() receives. A combo box without a
  // current row reports -1, which the max turns into the first entry.
  std::string Filter() const {
    const char* names[] = {"mitchell", "lanczos3", "spline", "bell", "hermite", "triangle", "box", "nearest"};
    return names[std::max(0, filter_->currentIndex())];
  }
  QSpinBox* width_;
  QSpinBox* height_;
  QComboBox* unit_;
  QCheckBox* keep_;
  QComboBox* filter_;

 private:
  // Rounds to the nearest pixel but never below 1: 50 percent of 301 is 150.5 and gives 151, while
  // 10 percent of 3 is 0.3 and still gives 1.
  static int64_t Of(int side, int percent) { return std::max<int64_t>(1, std::llround(side * (percent / 100.0))); }
  // With the aspect kept, the other side follows the one the user changed.
  void Follow(bool fromWidth) {
    // setValue() on the other box emits valueChanged at once and would re-enter here. For a 300 x
    // 200 picture, typing width 100 sets height 67; without the flag that 67 would set the width
    // back to 101.
    if (following_ || !keep_->isChecked()) return;
    following_ = true;
    // Equal percentages on both sides keep the aspect by themselves, so the number is copied and
    // no rounding comes in.
    if (Percent()) {
      (fromWidth ? height_ : width_)->setValue((fromWidth ? width_ : height_)->value());
    } else if (fromWidth) {
      // The ratio comes from the original size, not from the last values shown, so rounding does
      // not build up over several edits. For a 1000 x 10 picture, width 20 gives 0.2, which is
      // raised to 1.
      height_->setValue(static_cast<int>(std::max<int64_t>(1, std::llround(width_->value() * double(h0_) / w0_))));
    } else {
      width_->setValue(static_cast<int>(std::max<int64_t>(1, std::llround(height_->value() * double(w0_) / h0_))));
    }
    following_ = false;
  }
  // Changing the unit starts again from the full size; a size already typed is not converted. The
  // flag keeps Follow() out while both boxes are written.
  void UnitChanged() {
    following_ = true;
    width_->setValue(Percent() ? 100 : w0_);
    height_->setValue(Percent() ? 100 : h0_);
    following_ = false;
  }
  int w0_, h0_;
  bool following_ = false;
};

}  // namespace

// Needs the Edit and Tools menus in place, since it inserts into the first and puts Image before
// the second.
void TDravioF::BuildSelectionAndImage() {
  SelectionTool = new TSelectionTool(*artView_);
  SelectionTool->onSelectionChanged = [this] { UpdateSelectionActions(); };

  btnSelect = new QToolButton(Panel1);
  btnSelect->setObjectName("btnSelect");
  btnSelect->setAutoRaise(true);
  btnSelect->setCheckable(true);
  btnSelect->setGeometry(536, 8, 23, 22);  // between the colours and the tool buttons
  btnSelect->setIconSize(QSize(16, 16));
  btnSelect->setIcon(SelectionGlyph());
  btnSelect->setToolTip("Select (S)");
  // The clicked signal comes from the user only, so the setChecked() call in ShowActiveTool() does
  // not run the handler again.
  connect(btnSelect, &QToolButton::clicked, this, [this] { Guarded([&] { btnSelectClick(); }); });

  // Makes an action owned by the window whose handler runs inside Guarded(). It is in no menu yet;
  // the caller adds it.
  auto action = [this](const char* caption, QKeySequence key, void (TDravioF::*handler)()) {
    auto* a = new QAction(caption, this);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return a;
  };
  CutAction = action("Cu&t", QKeySequence::Cut, &TDravioF::CutClick);
  CopyAction = action("&Copy", QKeySequence::Copy, &TDravioF::CopyClick);
  PasteAction = action("&Paste", QKeySequence::Paste, &TDravioF::PasteClick);
  DeleteAction = action("&Delete", QKeySequence::Delete, &TDravioF::DeleteClick);
  SelectAllAction = action("Select &All", QKeySequence::SelectAll, &TDravioF::SelectAllClick);
  SelectNoneAction = action("Select &None", QKeySequence("Ctrl+Shift+A"), &TDravioF::SelectNoneClick);
  // Before the picture commands of the Edit menu.
  QAction* first = nullptr;
  // The search needs the exact caption given in BuildMenu(). If no entry matches, first stays null
  // and Qt appends the new entries at the end of the menu.
  for (QAction* a : Edit1->actions())
    if (a->text() == "Anti Alias") first = a;
  Edit1->insertActions(first, {CutAction, CopyAction, PasteAction, DeleteAction});
  Edit1->insertSeparator(first);
  Edit1->insertActions(first, {SelectAllAction, SelectNoneAction});
  Edit1->insertSeparator(first);

  QAction* selectTool = action("Rectangle &Selection", QKeySequence(Qt::Key_S), &TDravioF::btnSelectClick);
  Gadgets1->addAction(selectTool);

  Image1 = new QMenu("&Image", this);
  menuBar()->insertMenu(Gadgets1->menuAction(), Image1);
  Image1->addAction(action("&Scale...", {}, &TDravioF::ScaleClick));
  CropAction = action("&Crop to Selection", {}, &TDravioF::CropClick);
  Image1->addAction(CropAction);
  Image1->addSeparator();
  Image1->addAction(action("Rotate 90\u00B0 &right", {}, &TDravioF::RotateRightClick));
  Image1->addAction(action("Rotate 90\u00B0 &left", {}, &TDravioF::RotateLeftClick));
  Image1->addAction(action("Rotate &180\u00B0", {}, &TDravioF::Rotate180Click));
  Image1->addAction(action("Flip &horizontal", {}, &TDravioF::FlipHorizontalClick));
  Image1->addAction(action("Flip &vertical", {}, &TDravioF::FlipVerticalClick));
  Image1->addSeparator();
  Image1->addAction(action("Canvas Si&ze...", {}, &TDravioF::CanvasSizeClick));
  // No selection change has been reported yet, so the first enabled state is set here.
  UpdateSelectionActions();
}

void TDravioF::UpdateSelectionActions() {
  const bool active = Art().Selection().Active();
  // The pointers are tested because the selection callback is connected before these actions are
  // created.
  if (CropAction) CropAction->setEnabled(active);
  if (DeleteAction) DeleteAction->setEnabled(active);
  if (SelectNoneAction) SelectNoneAction->setEnabled(active);
}

void TDravioF::btnSelectClick() {
  // Activation comes first, because ShowActiveTool() asks the tool whether it is active to set the
  // buttons and the status text.
  SelectionTool->Activate();
  ShowActiveTool();
}

void TDravioF::LeaveSelectionTool() {
  if (!SelectionTool) return;
  if (SelectionTool->Active()) SelectionTool->Deactivate();
  ShowActiveTool();
}

TPoint TDravioF::VisibleTopLeft() const {
  // The scroll bar values are the offset of the visible corner within the view, in device pixels,
  // so they must be converted to picture pixels.
  TPoint p = artView_->DeviceToPicture(
      QPoint(ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value()));
  return TPoint{std::max(0, p.X), std::max(0, p.Y)};
}

void TDravioF::SelectAllClick() { SelectAll(Art()); }
void TDravioF::SelectNoneClick() { SelectNone(Art()); }

void TDravioF::CopyClick() {
  TBitmap b;
  CopySelection(Art(), b);
  QApplication::clipboard()->setImage(ToImage(b));
}

void TDravioF::CutClick() {
  TBitmap b;
  CutSelection(Art(), b);
  QApplication::clipboard()->setImage(ToImage(b));
}

void TDravioF::DeleteClick() { DeleteSelection(Art()); }

void TDravioF::PasteClick() {
  QImage img = QApplication::clipboard()->image();
  // Without an image on the clipboard the command ends here, before the current selection is
  // committed or a step is opened.
  if (img.isNull() || img.width() == 0 || img.height() == 0) return;
  // Gives the rows the same 3-byte layout as the 24-bit bitmap, which the copy below depends on.
  img = img.convertToFormat(QImage::Format_BGR888);
  TBitmap b(img.width(), img.height(), pf24bit);
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(b.ScanLine(y), img.constScanLine(y), static_cast<size_t>(img.width()) * 3);
  TzelDrawImage& art = Art();
  // Settles the earlier selection before the Paste step opens and before the canvas size is read.
  CommitSelection(art);
  // The scope lasts until the function returns, so enlarging the canvas and placing the piece both
  // fall within it.
  TStepScope step(art, "Paste");
  TPoint at = VisibleTopLeft();
  const int pw = art.Picture().Width(), ph = art.Picture().Height();
  if (b.Width() > pw || b.Height() > ph) {
    const QString question = QString(
                                 "The pasted picture (%1 x %2) is larger than the canvas (%3 x %4). "
                                 "Enlarge the canvas to hold it?")
                                 .arg(b.Width())
                                 .arg(b.Height())
                                 .arg(pw)
                                 .arg(ph);
    // When askEnlarge is set, it answers in place of the message box.
    const bool enlarge =
        askEnlarge ? askEnlarge(question) : QMessageBox::question(this, "Vorbel", question) == QMessageBox::Yes;
    if (enlarge) {
      // Each side grows only as needed: a 300 x 200 piece on a 100 x 400 canvas gives 300 x 400.
      if (auto problem = ResizeCanvas(art, std::max(pw, b.Width()), std::max(ph, b.Height()))) {
        Host().ShowMessage(*problem);
      } else {
        // From the origin the piece fits the enlarged canvas entirely. If the user declines or the
        // resize fails, the paste still goes ahead at the visible corner.
        at = TPoint{0, 0};
      }
    }
  }
  PasteFloating(art, b, at);
  // Makes the selection tool active, so the mouse works on the floating piece rather than drawing
  // a shape.
  btnSelectClick();
}

void TDravioF::ScaleClick() {
  TBitmap& pic = Art().Picture();
  TScaleDialog dlg(this, pic.Width(), pic.Height());
  if (dlg.exec() != QDialog::Accepted) return;
  // Large pictures scale off the window's thread, with progress and Cancel (the host's Compute).
  if (auto problem = ScalePicture(Art(), dlg.Width(), dlg.Height(), dlg.Filter())) Host().ShowMessage(*problem);
}

void TDravioF::CropClick() { CropToSelection(Art()); }
void TDravioF::RotateRightClick() { RotatePicture(Art(), 90); }
// Angles count clockwise, so a quarter turn left is passed as 270.
void TDravioF::RotateLeftClick() { RotatePicture(Art(), 270); }
void TDravioF::Rotate180Click() { RotatePicture(Art(), 180); }
void TDravioF::FlipHorizontalClick() { FlipPicture(Art(), true); }
void TDravioF::FlipVerticalClick() { FlipPicture(Art(), false); }

void TDravioF::CanvasSizeClick() {
  TBitmap& pic = Art().Picture();
  // The dialog lives on the stack and owns its fields, so w and h can still be read after exec()
  // returns.
  QDialog dlg(this);
  dlg.setWindowTitle("Canvas Size");
  auto* form = new QFormLayout(&dlg);
  auto* w = new QSpinBox(&dlg);
  auto* h = new QSpinBox(&dlg);
  for (QSpinBox* s : {w, h}) s->setRange(1, 1000000);
  w->setValue(pic.Width());
  h->setValue(pic.Height());
  form->addRow("Width:", w);
  form->addRow("Height:", h);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  if (dlg.exec() != QDialog::Accepted) return;
  // Resize Canvas as the toolbar does it: new area white, content at the top left.
  if (auto problem = ResizeCanvas(Art(), w->value(), h->value())) Host().ShowMessage(*problem);
}

}  // namespace vorbel
