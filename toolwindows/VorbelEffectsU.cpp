#include "toolwindows/VorbelEffectsU.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <utility>

#include "platform/bitmap.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

namespace {

constexpr int IndexRole = Qt::UserRole;

// The window's bars as the wrappers read them: the positions when the run began (the pixel
// work may read them off the window's thread), extrabar's following the wrapper's own move.
class TWindowBars : public TEffectBars {
 public:
  explicit TWindowBars(TVorbelEffectsF& w)
      : w_(w), ebar_(w.EBar->value()), extra_(w.extrabar->value()), cx_(w.cxbar->value()), cy_(w.cybar->value()) {}
  int EBar() const override { return ebar_; }
  int Extra() const override { return extra_; }
  int CX() const override { return cx_; }
  int CY() const override { return cy_; }
  // Fires the bar's change handler (and so the effect) when the position moves.
  void SetExtra(int Position) override {
    w_.extrabar->setValue(Position);
    extra_ = w_.extrabar->value();
  }

 private:
  TVorbelEffectsF& w_;
  int ebar_, extra_, cx_, cy_;
};

QScrollBar* Bar(QWidget* parent, Qt::Orientation o, int x, int y, int w, int h, int min, int max, int pos) {
  auto* b = new QScrollBar(o, parent);
  b->setGeometry(x, y, w, h);
  b->setRange(min, max);
  b->setPageStep(0);
  b->setValue(pos);
  return b;
}

}  // namespace

TVorbelEffectsF::TVorbelEffectsF(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Vorbel Effects");
  move(480, 153);
  setFixedSize(222, 373);
  effectspanel = new QWidget(this);
  effectspanel->setGeometry(0, 0, 222, 373);

  ETree = new QTreeWidget(effectspanel);
  ETree->setGeometry(16, 8, 161, 281);
  ETree->setHeaderHidden(true);
  ETree->setIndentation(19);
  ETree->setStyleSheet("QTreeWidget { background: black; color: yellow; }");
  // The tree's items: group items carry -1, effects their index in the table.
  QTreeWidgetItem* group = nullptr;
  const char* groupName = "";
  for (const TEffectEntry& e : EffectsTable()) {
    QTreeWidgetItem* parentItem = nullptr;
    if (*e.Group) {
      if (!group || std::strcmp(groupName, e.Group) != 0) {
        group = new QTreeWidgetItem(ETree, QStringList{QString::fromUtf8(e.Group)});
        group->setData(0, IndexRole, -1);
        groupName = e.Group;
      }
      parentItem = group;
    } else {
      group = nullptr;
      groupName = "";
    }
    auto* item = parentItem ? new QTreeWidgetItem(parentItem, QStringList{QString::fromUtf8(e.Caption)})
                            : new QTreeWidgetItem(ETree, QStringList{QString::fromUtf8(e.Caption)});
    item->setData(0, IndexRole, e.Index);
  }
  connect(ETree, &QTreeWidget::itemClicked, this, [this] { EListClick(); });

  EBar = Bar(effectspanel, Qt::Vertical, 187, 8, 20, 217, 0, 100, 0);
  extrabar = Bar(effectspanel, Qt::Horizontal, 16, 304, 145, 15, ExtraBar.Min, ExtraBar.Max, ExtraBar.Position);
  // The centre bars get their ranges from the picture when the window is shown.
  cxbar = Bar(effectspanel, Qt::Horizontal, 16, 328, 145, 15, 0, 100, 0);
  cybar = Bar(effectspanel, Qt::Horizontal, 16, 350, 145, 15, 0, 100, 0);
  for (QScrollBar* b : {EBar, extrabar, cxbar, cybar})
    connect(b, &QScrollBar::valueChanged, this, [this] { EBarChange(); });
  Label3 = new QLabel(ExtraBar.Caption, effectspanel);
  Label3->move(168, 304);
  Label1 = new QLabel(CentreXCaption, effectspanel);
  Label1->move(168, 328);
  Label2 = new QLabel(CentreYCaption, effectspanel);
  Label2->move(168, 350);
}

TVorbelEffectsF::~TVorbelEffectsF() = default;

int TVorbelEffectsF::SelectedIndex() const {
  QTreeWidgetItem* item = ETree->currentItem();
  if (!item || !item->isSelected()) return -1;
  return item->data(0, IndexRole).toInt();
}

void TVorbelEffectsF::SetBar(int Max, int Min, int Position) {
  int before = EBar->value();
  {
    // One change of the settings: the range and position land together.
    QSignalBlocker block(EBar);
    EBar->setRange(Min, Max < Min ? Min : Max);
    EBar->setValue(Position);
  }
  if (EBar->value() != before) EBarChange();
}

void TVorbelEffectsF::EListClick() {
  int i = SelectedIndex();
  if (i < 0 || i >= EffectCount()) return;
  const TBarSetup& b = EffectsTable()[static_cast<size_t>(i)].Bar;
  SetBar(b.Max, b.Min, b.Position);
}

void TVorbelEffectsF::EBarChange() {
  if (SelectedIndex() < 0 || !FDrawImage) return;
  // The newest bar change wins over a preview still being computed (BackgroundJob.h).
  TBackgroundJobs::Instance().RunLatest(TWorkKind::Preview, [this] {
    int i = SelectedIndex();
    if (i < 0 || !FDrawImage) return;
    TWindowBars bars(*this);
    RunEffect(*FDrawImage, i, bars);
  });
}

void TVorbelEffectsF::ShowEffects() {
  if (FDrawImage) {
    for (auto [bar, b] : {std::pair{cxbar, CentreBar(FDrawImage->Picture().Width(), CentreXCaption)},
                          std::pair{cybar, CentreBar(FDrawImage->Picture().Height(), CentreYCaption)}}) {
      bar->setMaximum(b.Max);
      bar->setValue(b.Position);
    }
  }
  show();
  raise();
}

}  // namespace vorbel
