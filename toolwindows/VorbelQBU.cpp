/*
 * Builds a tool window that edits one QB state (three channel formulas, three channel values and a
 * factor) and renders it. Bar moves, list clicks and applied presets change QB, and QuickBack()
 * then queues a preview job that reads it. Radio buttons only move the list row to their channel's
 * formula. FPresets and the drop-down are parallel lists: row n of one is row n of the other, so
 * each edit touches both at the same index before the file is written.
 */
#include "toolwindows/VorbelQBU.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/errors.h"
#include "platform/host.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

namespace {

// A filled circle without outline, marking the bar below it.
class TCircleShape : public QWidget {
 public:
  TCircleShape(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawEllipse(rect());
  }

 private:
  QColor colour_;
};

// The presets drop-down is drawn by the window's qbpresetsDrawItem.
class TPresetsDelegate : public QStyledItemDelegate {
 public:
  TPresetsDelegate(TVorbelQBF& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
  // The item's own text is not painted here. The background and pen are set first, then the form
  // draws the name it finds in FPresets by row number, which relies on the drop-down and FPresets
  // having the same order.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    form_.qbpresetsDrawItem(*painter, index.row(), option.rect);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 16);
  }

 private:
  TVorbelQBF& form_;
};

QString Text8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

TVorbelQBF::TVorbelQBF(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle("QuickBack");
  move(443, 124);
  setFixedSize(217, 359);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(0, 0, 217, 113);

  // The buttons share one parent, so Qt keeps them mutually exclusive. The clicked signal comes
  // from user clicks, not from setChecked(). The text is a placeholder until setlabels() runs.
  auto radio = [this](int y, QColor colour, void (TVorbelQBF::*handler)()) {
    auto* r = new QRadioButton("Prod", this);
    r->setGeometry(8, y, 121, 17);
    QPalette pal = r->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    r->setPalette(pal);
    connect(r, &QRadioButton::clicked, this, [this, handler] { (this->*handler)(); });
    return r;
  };
  redradio = radio(8, Qt::red, &TVorbelQBF::redradioClick);
  greenradio = radio(28, QColor(0, 128, 0), &TVorbelQBF::greenradioClick);
  blueradio = radio(48, Qt::blue, &TVorbelQBF::blueradioClick);

  qbpresets = new QComboBox(this);
  qbpresets->setGeometry(8, 75, 201, 24);
  // setItemDelegate() takes no ownership, so the combo box is passed as parent to delete the
  // delegate.
  qbpresets->setItemDelegate(new TPresetsDelegate(*this, qbpresets));
  QPalette pal = qbpresets->palette();
  pal.setColor(QPalette::Base, QColor(0xC0, 0xDC, 0xC0));
  pal.setColor(QPalette::Button, QColor(0xC0, 0xDC, 0xC0));
  qbpresets->setPalette(pal);
  qbpresets->view()->setPalette(pal);
  // activated fires for a choice by the user, also of the entry already current. The
  // setCurrentIndex(-1) calls in this class therefore apply no preset.
  connect(qbpresets, &QComboBox::activated, this, [this] { qbpresetsClick(); });

  presetspop = new QMenu(this);
  AddBackdrop1 = presetspop->addAction("&Add Backdrop");
  DeleteBackdrop1 = presetspop->addAction("&Delete Backdrop");
  UpdateBackdrop1 = presetspop->addAction("&Update Backdrop");
  connect(AddBackdrop1, &QAction::triggered, this, [this] { AddBackdrop1Click(); });
  connect(DeleteBackdrop1, &QAction::triggered, this, [this] { DeleteBackdrop1Click(); });
  connect(UpdateBackdrop1, &QAction::triggered, this, [this] { UpdateBackdrop1Click(); });
  qbpresets->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(qbpresets, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { presetspop->popup(qbpresets->mapToGlobal(p)); });

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::NoFrame);
  Panel1->setGeometry(0, 113, 217, 359 - 113);

  QBList = new QListWidget(Panel1);
  QBList->setGeometry(0, 0, 97, Panel1->height());
  QBList->setUniformItemSizes(true);
  // Rows are added in table order, so a row number is the formula's index in QBFormulas.
  for (const TQBFormulaEntry& f : QBFormulas) {
    auto* item = new QListWidgetItem(f.Name, QBList);
    item->setSizeHint(QSize(0, 16));
  }
  // A click (also on the row already selected) and a keyboard move are clicks of the list; a
  // row set by the radio buttons is not.
  connect(QBList, &QListWidget::itemClicked, this, [this] { QBListClick(); });
  // With a mouse button down the row change is ignored, because itemClicked follows for the same
  // click and would otherwise make it count twice.
  connect(QBList, &QListWidget::currentRowChanged, this, [this] {
    if (!selectingRow_ && QGuiApplication::mouseButtons() == Qt::NoButton) QBListClick();
  });

  Shape1 = new TCircleShape(Panel1, Qt::red);
  Shape1->setGeometry(104, 12, 25, 15);
  Shape2 = new TCircleShape(Panel1, QColor(0, 128, 0));
  Shape2->setGeometry(128, 12, 25, 15);
  Shape3 = new TCircleShape(Panel1, Qt::blue);
  Shape3->setGeometry(152, 12, 25, 15);

  // The range and position are set before the handler is connected, so building the bars stores
  // nothing and starts no rendering. The maximum of 255 lets the handlers narrow the value to
  // uint8_t without loss.
  auto bar = [this](int x, int min, int position, void (TVorbelQBF::*handler)()) {
    auto* b = new QScrollBar(Qt::Vertical, Panel1);
    b->setGeometry(x, 32, 20, 209);
    b->setRange(min, 255);
    b->setPageStep(0);
    b->setValue(position);
    // Fires for moves by the user (also while dragging) and by code alike.
    connect(b, &QScrollBar::valueChanged, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  trkred = bar(107, 0, 0, &TVorbelQBF::trkRedChange);
  trkgreen = bar(131, 0, 0, &TVorbelQBF::trkGreenChange);
  trkblue = bar(155, 0, 0, &TVorbelQBF::trkBlueChange);
  trkfactor = bar(187, 16, 255, &TVorbelQBF::trkFactorChange);

  // Comes last because FormCreate() fills qbpresets, which must exist by then.
  FormCreate();
}

TVorbelQBF::~TVorbelQBF() = default;

void TVorbelQBF::FormCreate() {
  QB = TQuickBackState{};
  FPresetsStore = TPresetStore(PresetsFile);
  qbpresets->clear();
  try {
    FPresetsStore.Load(FPresets);
  } catch (const EVorbelError& e) {
    // The file stays as it is (the store will not overwrite it); the list starts empty.
    Host().ShowError(e.what());
  }
  for (const std::string& line : FPresets.Lines()) qbpresets->addItem(Text8(PresetName(line)));
  // Adding to an empty combo box selects its first entry; this undoes it, so no preset looks
  // applied at the start.
  qbpresets->setCurrentIndex(-1);
}

void TVorbelQBF::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

// The formula numbers index QBFormulas without a check, so whatever writes them to QB must keep
// them within 0 to QBFormulaCount - 1.
void TVorbelQBF::setlabels() {
  redradio->setText(QBFormulas[QB.RedFormula].Name);
  greenradio->setText(QBFormulas[QB.GreenFormula].Name);
  blueradio->setText(QBFormulas[QB.BlueFormula].Name);
}

void TVorbelQBF::QuickBack() {
  // The newest change wins over a rendering still under way (BackgroundJob.h).
  if (FDrawImage)
    TBackgroundJobs::Instance().RunLatest(TWorkKind::Preview, [this] { vorbel::QuickBack(*FDrawImage, QB); });
}

void TVorbelQBF::QBListClick() {
  int row = QBList->currentRow();
  // The row is -1 when the list has no current item. With no radio button checked, no formula
  // changes, yet the labels and picture are still refreshed.
  if (row >= 0 && row < QBFormulaCount) {
    if (redradio->isChecked()) QB.RedFormula = row;
    else if (greenradio->isChecked()) QB.GreenFormula = row;
    else if (blueradio->isChecked()) QB.BlueFormula = row;
  }
  setlabels();
  QuickBack();
}

// setCurrentRow() emits currentRowChanged before it returns, so the flag covers the whole signal.
// For example, going from red with formula 3 to green with formula 5 moves the row from 3 to 5;
// without the flag that would count as a list click and render again.
void TVorbelQBF::SelectFormulaRow(int32_t formula) {
  selectingRow_ = true;
  QBList->setCurrentRow(formula);
  selectingRow_ = false;
}

void TVorbelQBF::redradioClick() { SelectFormulaRow(QB.RedFormula); }
void TVorbelQBF::greenradioClick() { SelectFormulaRow(QB.GreenFormula); }
void TVorbelQBF::blueradioClick() { SelectFormulaRow(QB.BlueFormula); }

void TVorbelQBF::trkRedChange() {
  QB.RedValue = static_cast<uint8_t>(trkred->value());
  QuickBack();
}
void TVorbelQBF::trkGreenChange() {
  QB.GreenValue = static_cast<uint8_t>(trkgreen->value());
  QuickBack();
}
void TVorbelQBF::trkBlueChange() {
  QB.BlueValue = static_cast<uint8_t>(trkblue->value());
  QuickBack();
}
void TVorbelQBF::trkFactorChange() {
  QB.Factor = static_cast<uint8_t>(trkfactor->value());
  QuickBack();
}

QScrollBar* TVorbelQBF::Bar(TQBBar bar) const {
  switch (bar) {
    case TQBBar::Red: return trkred;
    case TQBBar::Green: return trkgreen;
    case TQBBar::Blue: return trkblue;
    // Factor leaves the switch for the final return, so every path yields a bar.
    case TQBBar::Factor: break;
  }
  return trkfactor;
}

// A preset moves the bar; its change handler stores the position and renders.
void TVorbelQBF::SetBarPosition(TQBBar bar, int position) { Bar(bar)->setValue(position); }

void TVorbelQBF::qbpresetsDrawItem(QPainter& canvas, int index, const QRect& rect) {
  if (index < 0 || index >= FPresets.Count()) return;
  canvas.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  Text8(PresetName(FPresets.Lines()[static_cast<size_t>(index)])));
}

void TVorbelQBF::qbpresetsClick() {
  int index = qbpresets->currentIndex();
  if (index >= 0 && index < FPresets.Count()) ApplyPreset(FPresets.Lines()[static_cast<size_t>(index)]);
}

// ApplyPresetFields() gets QB and, through the TQBBarSink base, this window's bars. A line without
// separator is refused silently, a faulty one with a message; both return before the labels and
// picture are refreshed. The closing QuickBack() is needed for presets that change formulas but
// move no bar.
bool TVorbelQBF::ApplyPreset(const std::string& text) {
  switch (ApplyPresetFields(QB, text, this)) {
    case TPresetResult::NoSeparator: return false;
    case TPresetResult::Error: Host().ShowMessage("Error in Presets"); return false;
    case TPresetResult::Applied: break;
  }
  setlabels();
  QuickBack();
  return true;
}

// An empty result means "stop" to the callers, whether the answer was empty or the name was
// refused.
std::string TVorbelQBF::AskName(const std::string& def) {
  std::string name = Host().InputBox("Vorbel Quick Backdrops", "Enter Name:", def);
  if (name.empty()) return name;
  // "=" ends the name in the file: such a preset could never be applied again.
  if (!IsValidPresetName(name)) {
    Host().ShowMessage("A backdrop name cannot contain \"=\"");
    return std::string();
  }
  return name;
}

void TVorbelQBF::WritePresets() {
  try {
    FPresetsStore.Save(FPresets);
  } catch (const EVorbelError& e) {
    Host().ShowError(e.what());
  }
}

void TVorbelQBF::AddBackdrop1Click() {
  std::string name = AskName("");
  if (name.empty()) return;
  std::string line = MakePresetLine(name, QB);
  // The index returned by Add() is used for the drop-down too, which keeps both lists aligned
  // wherever the line was placed.
  int index = FPresets.Add(line);
  int selected = qbpresets->currentIndex();
  qbpresets->insertItem(index, Text8(name));
  // The first entry of an empty list would become selected: keep "none selected".
  if (selected < 0) qbpresets->setCurrentIndex(-1);
  WritePresets();
}

void TVorbelQBF::DeleteBackdrop1Click() {
  int index = qbpresets->currentIndex();
  // Checked before either list is touched; with nothing selected the call does nothing.
  if (index < 0 || index >= FPresets.Count()) return;
  FPresets.Delete(index);
  qbpresets->removeItem(index);
  // Nothing selected afterwards, so a second Delete removes nothing unasked.
  qbpresets->setCurrentIndex(-1);
  WritePresets();
}

void TVorbelQBF::UpdateBackdrop1Click() {
  int index = qbpresets->currentIndex();
  if (index < 0 || index >= FPresets.Count()) {
    Host().ShowMessage("No item selected!");
    return;
  }
  // The old name is offered as default, so accepting it stores the current settings under the same
  // name, while a new name also renames the entry. The row stays the same in both cases.
  std::string name = AskName(PresetName(FPresets.Lines()[static_cast<size_t>(index)]));
  if (name.empty()) return;
  FPresets.Replace(index, MakePresetLine(name, QB));
  qbpresets->setItemText(index, Text8(name));
  WritePresets();
}

}  // namespace vorbel
