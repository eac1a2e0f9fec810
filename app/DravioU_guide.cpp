// What makes the main window explain itself, added beside its own controls: the tool palette
// (View > Tool Palette), tooltips with each tool's title, description, key and thumbnail, the
// status bar's hint for the active tool, the tools' letter keys, the colour pair, the Effects
// menu with the effect thumbnails, the effects window's descriptions and bar values, and the
// Help menu. Every text comes from the tables of ToolTexts.cpp.
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "app/AppErrors.h"
#include "app/ColourPair.h"
#include "app/ElidedLabel.h"
#include "app/DravioU.h"
#include "app/SelectionTool.h"
#include "app/SurfaceView.h"
#include "app/Thumbnails.h"
#include "app/ToolPalette.h"
#include "app/view_layout.h"
#include "app/ToolTexts.h"
#include "controls/zelColorListBox.h"
#include "platform/bitmap.h"
#include "surface/effects_table.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"
#include "toolwindows/VorbelEffectsU.h"

namespace vorbel {

namespace {

constexpr int kEffectIndexRole = Qt::UserRole;
// How long the picture must stay unchanged before its effect thumbnails are rendered.
constexpr int kEffectThumbDelayMs = 600;

// The effects window's additions: a description line under its controls, the items' tooltips,
// the bars an effect does not read disabled, and a bar's value shown while it moves.
void ExplainEffectsWindow(TVorbelEffectsF* w) {
  auto* line = new QLabel(w->effectspanel);
  line->setObjectName("EffectDescription");
  line->setWordWrap(true);
  line->setGeometry(8, 373, 206, 34);
  w->effectspanel->setFixedHeight(373 + 38);
  w->setFixedSize(222, 373 + 38);
  for (QTreeWidgetItemIterator it(w->ETree); *it; ++it) {
    const int i = (*it)->data(0, Qt::UserRole).toInt();
    if (i >= 0) (*it)->setToolTip(0, EffectDescription(i));
  }
  // The thumbnails beside the items take room from the captions: the column is as wide as the
  // tree, or as its widest shown item when that is wider, and the tree then scrolls sideways
  // rather than cutting a caption short.
  struct TTree : QTreeWidget {
    using QTreeWidget::sizeHintForColumn;
  };
  QTreeWidget* tree = w->ETree;
  tree->header()->setStretchLastSection(false);
  auto fit = [tree] {
    const int widest = static_cast<TTree*>(tree)->sizeHintForColumn(0);
    tree->header()->resizeSection(0, std::max(tree->viewport()->width(), widest));
  };
  QObject::connect(tree, &QTreeView::expanded, tree, [tree, fit] { QTimer::singleShot(0, tree, fit); });
  QObject::connect(tree, &QTreeView::collapsed, tree, [tree, fit] { QTimer::singleShot(0, tree, fit); });
  fit();
  QTimer::singleShot(0, tree, fit);
  auto selected = [w, line] {
    const int i = w->SelectedIndex();
    line->setText(i >= 0 ? EffectDescription(i) : QString());
    const uint8_t reads = i >= 0 ? EffectsTable()[static_cast<size_t>(i)].Reads : 0;
    const bool extra = i < 0 || (reads & ReadsExtra), centre = i < 0 || (reads & ReadsCentre);
    w->extrabar->setEnabled(extra);
    w->Label3->setEnabled(extra);
    for (QWidget* c : {static_cast<QWidget*>(w->cxbar), static_cast<QWidget*>(w->cybar),
                       static_cast<QWidget*>(w->Label1), static_cast<QWidget*>(w->Label2)})
      c->setEnabled(centre);
  };
  QObject::connect(w->ETree, &QTreeWidget::itemSelectionChanged, w, selected);
  QObject::connect(w->ETree, &QTreeWidget::currentItemChanged, w, selected);
  const std::pair<QScrollBar*, QString> bars[] = {{w->EBar, QCoreApplication::translate("Effects", "amount")},
                                                  {w->extrabar, QString::fromUtf8(ExtraBar.Caption)},
                                                  {w->cxbar, QString::fromUtf8(CentreXCaption)},
                                                  {w->cybar, QString::fromUtf8(CentreYCaption)}};
  for (auto [bar, caption] : bars) {
    auto show = [bar = bar, caption = caption](bool moving) {
      const QString text = QStringLiteral("%1: %2").arg(caption).arg(bar->value());
      bar->setToolTip(text);
      if (moving) QToolTip::showText(QCursor::pos(), text, bar);
    };
    QObject::connect(bar, &QScrollBar::sliderMoved, bar, [show] { show(true); });
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [show, bar = bar] { show(bar->isSliderDown()); });
    show(false);
  }
  selected();
}

// The shapes list's item tooltips, from the palette.
class TListTips : public QObject {
 public:
  TListTips(QComboBox* list, TToolPalette* palette) : QObject(list), list_(list), palette_(palette) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex i = list_->view()->indexAt(help->pos());
    if (!i.isValid()) return false;
    QToolTip::showText(help->globalPos(), palette_->ToolTip(list_->itemText(i.row()).toStdString()),
                       static_cast<QWidget*>(watched));
    return true;
  }

 private:
  QComboBox* list_;
  TToolPalette* palette_;
};

// A tool button's tooltip: its own hint first, then the tool's tooltip, whose title line the hint
// takes when they name the same tool ("Rectangle" once, not twice).
QString ToolButtonTip(const QString& hint, const QString& tip) {
  const int end = tip.indexOf(QStringLiteral("</b>"));
  if (tip.startsWith(QStringLiteral("<b>")) && end > 0 &&
      tip.mid(3, end - 3).compare(hint.toHtmlEscaped(), Qt::CaseInsensitive) == 0)
    return QStringLiteral("<b>%1</b>").arg(hint.toHtmlEscaped()) + tip.mid(end + 4);
  return QStringLiteral("<b>%1</b><br>%2").arg(hint.toHtmlEscaped(), tip);
}

}  // namespace

void TDravioF::BuildGuide() {
  // The five tool buttons and their tools.
  const std::array<std::pair<QToolButton*, const char*>, 5> toolButtons{{{btnfreehand, "freehand"},
                                                                         {btnLine, "line"},
                                                                         {btnRectangle, "rectangle"},
                                                                         {btnEllipse, "ellipse"},
                                                                         {btnairbrush, "airbrush"}}};

  // ---- The tool palette, docked beside the picture ----
  ToolPalette = new TToolPalette(this);
  addDockWidget(Qt::LeftDockWidgetArea, ToolPalette);
  ToolPalette->settings = [this] { return ThumbSettingsOf(Art()); };
  ToolPalette->onPick = [this](const std::string& name) { Guarded([&] { SelectTool(name); }); };
  ToolPalette->onThumbnail = [this, toolButtons](const std::string& name) {
    const TToolText* t = FindToolText(name);
    for (auto [b, tool] : toolButtons)
      if (t && name == tool) {
        // The button's own hint stays its first line.
        const QString hint = b->property("hint").toString();
        b->setToolTip(ToolButtonTip(hint, ToolPalette->ToolTip(name)));
      }
  };
  ToolPalette1 = ToolPalette->toggleViewAction();
  ToolPalette1->setText(tr("Tool &Palette"));
  View1->addSeparator();
  View1->addAction(ToolPalette1);
  // Shown at first start; afterwards as the user left it.
  ToolPalette->setVisible(QSettings().value("view/toolPalette", true).toBool());
  // Only what the user does counts: the window going down hides the palette as well, and the
  // window coming up shows it (a setting written then would also hold up every start).
  connect(ToolPalette1, &QAction::triggered, this, [](bool on) { QSettings().setValue("view/toolPalette", on); });
  // At first start the window keeps its own first size and place: the palette floats beside it
  // where the screen has room (right, else left). A screen too small for both keeps it hidden
  // until View > Tool Palette shows it. Later starts find it as the user left it (the window
  // state and "view/toolPalette").
  if (!QSettings().contains("view/toolPalette") && !QSettings().contains("window/state"))
    if (QScreen* s = screen()) {
      const int w = std::max(ToolPalette->minimumWidth(), ToolPalette->sizeHint().width());
      auto beside = [this, w](const QRect& room) { return FirstPalettePlace(geometry(), w, 12, room); };
      if (const QRect at = beside(s->availableGeometry()); !at.isEmpty()) {
        // Floating, it shows after the window's first frame, beside where the window is then.
        ToolPalette->FloatAfterFirstFrame(this, [this, beside, at] {
          const QRect now = screen() ? beside(screen()->availableGeometry()) : QRect();
          return now.isEmpty() ? at : now;
        });
      } else {
        // (Nothing is written: later starts find it hidden in the window state.)
        ToolPalette->hide();
      }
    }

  // ---- Tooltips of the list's items and the five tool buttons ----
  // The list's items ask the palette when a tooltip is due, so that a thumbnail's arrival
  // changes nothing in the list's model (whose every change has it measure all its items).
  cboShapes->view()->viewport()->installEventFilter(new TListTips(cboShapes, ToolPalette));
  for (auto [b, tool] : toolButtons) {
    b->setProperty("hint", b->toolTip());
    if (const TToolText* t = FindToolText(tool)) b->setToolTip(ToolButtonTip(b->toolTip(), ToolTipHtml(*t, QImage())));
  }

  // ---- Status bar: the active tool's title and what its next click does ----
  StatusHint = new TElidedLabel(this);
  StatusHint->setObjectName("StatusHint");
  statusBar()->addWidget(StatusHint, 1);

  // ---- Letter keys of the common tools (Tools > Choose Tool) ----
  ToolKeys1 = Gadgets1->addMenu(tr("Choose &Tool"));
  for (const TToolText& t : ToolTexts()) {
    if (!t.Key) continue;
    QAction* a = ToolKeys1->addAction(ToolTitle(t));
    a->setObjectName(QStringLiteral("key_%1").arg(t.Name));
    a->setShortcut(QKeySequence(QChar(t.Key)));
    const std::string name = t.Name;
    connect(a, &QAction::triggered, this, [this, name] { Guarded([&] { SelectTool(name); }); });
    // The action must belong to the window for its key to work while the menu is closed.
    addAction(a);
  }
  if (Text && Text->shortcut().isEmpty()) Text->setShortcut(QKeySequence(Qt::Key_T));
  // The help's shortcuts table names them plainly, whatever step they would undo or redo now.
  if (UndoAction) UndoAction->setProperty("plainText", tr("Undo"));
  if (RedoAction) RedoAction->setProperty("plainText", tr("Redo"));
  // Ctrl+Y redoes as well.
  if (RedoAction) {
    QList<QKeySequence> keys = RedoAction->shortcuts();
    if (!keys.contains(QKeySequence("Ctrl+Y"))) keys.append(QKeySequence("Ctrl+Y"));
    RedoAction->setShortcuts(keys);
  }

  // ---- The colour pair, in the side panel below the bars and the fill tolerance ----
  auto* colours = new QLabel(tr("Colours"), Panel2);
  colours->adjustSize();
  ColourPair = new TColourPair(Art(), Panel2);
  // Below whatever the side panel holds above it, its own controls and any added later.
  auto place = [this, colours] {
    int bottom = 0;
    for (QWidget* w : Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != colours && w != ColourPair) bottom = std::max(bottom, w->geometry().bottom() + 1);
    colours->move(11, bottom + 8);
    ColourPair->setGeometry(11, colours->geometry().bottom() + 3, 232, 64);
  };
  place();
  QTimer::singleShot(0, this, place);
  SwapColours1 = Gadgets1->addAction(tr("S&wap Pen and Fill Colours"));
  SwapColours1->setShortcut(QKeySequence(Qt::Key_X));
  connect(SwapColours1, &QAction::triggered, this, [this] { ColourPair->Swap(); });
  addAction(SwapColours1);
  ColourPair->onChanged = [this] { ToolPalette->RefreshThumbnails(); };
  for (TonColorSelected* handler :
       {&zelColorDropDown1->onForeColor, &zelColorDropDown1->onBackColor, &zelColorDropDown1->onAirBrushColor}) {
    TonColorSelected before = *handler;
    *handler = [this, before](QObject* s, TColor c) {
      if (before) before(s, c);
      ColourPair->Refresh();
    };
  }
  // The eyedropper: the picked colour in the status bar at once.
  Art().SetOnColorPicked([this](TzelDrawImage&, TColor c) {
    ColourPair->Refresh();
    statusBar()->showMessage(tr("Picked %1 as the fill colour").arg(ToQColor(c).name().toUpper()), 4000);
    // The pick leaves no tool active: the palette and the hint say so once it has.
    QTimer::singleShot(0, this, [this] { ShowActiveTool(); });
  });
  connect(cbopw, &QComboBox::activated, this, [this] { ToolPalette->RefreshThumbnails(); });
  // The bars and anything else the thumbnails draw with: looked at now and then, cheaply.
  auto* settle = new QTimer(this);
  settle->setInterval(400);
  connect(settle, &QTimer::timeout, this, [this] { ToolPalette->RefreshThumbnails(); });
  settle->start();

  // ---- Effects menu: the effects in their groups, with thumbnails ----
  Effects1 = new QMenu(tr("Effe&cts"), this);
  menuBar()->insertMenu(Gadgets1->menuAction(), Effects1);
  {
    QMenu* group = nullptr;
    const char* groupName = "";
    for (const TEffectEntry& e : EffectsTable()) {
      QMenu* into = Effects1;
      if (*e.Group) {
        if (!group || std::strcmp(groupName, e.Group) != 0) {
          group = Effects1->addMenu(QString::fromUtf8(e.Group));
          groupName = e.Group;
        }
        into = group;
      } else {
        group = nullptr;
        groupName = "";
      }
      QAction* a = into->addAction(QString::fromUtf8(e.Caption));
      a->setObjectName(QStringLiteral("effect_%1").arg(e.Index));
      a->setData(e.Index);
      a->setStatusTip(EffectDescription(e.Index));
      a->setToolTip(EffectDescription(e.Index));
      const int index = e.Index;
      connect(a, &QAction::triggered, this, [this, index] { Guarded([&] { ChooseEffect(index); }); });
    }
    // Thumbnails large enough to tell the effects apart.
    for (QMenu* m : Effects1->findChildren<QMenu*>()) {
      m->setToolTipsVisible(true);
      m->setStyleSheet(QStringLiteral("QMenu { icon-size: 32px; }"));
    }
    Effects1->setToolTipsVisible(true);
    Effects1->setStyleSheet(QStringLiteral("QMenu { icon-size: 32px; }"));
  }
  // The effects window is built on first show: its items get their descriptions and the
  // thumbnails rendered so far then.
  EffectsWindow.WhenBuilt([this](TVorbelEffectsF* w) {
    ExplainEffectsWindow(w);
    for (QTreeWidgetItemIterator it(w->ETree); *it; ++it) {
      const QString name = QStringLiteral("effect_%1").arg((*it)->data(0, kEffectIndexRole).toInt());
      if (QAction* a = Effects1->findChild<QAction*>(name); a && !a->icon().isNull()) (*it)->setIcon(0, a->icon());
    }
  });

  // ---- Effect thumbnails: after the picture has stopped changing for a moment ----
  EffectThumbnails = new TThumbnailRenderer(this);
  auto* quiet = new QTimer(this);
  quiet->setSingleShot(true);
  quiet->setInterval(kEffectThumbDelayMs);
  connect(quiet, &QTimer::timeout, this, [this] { RenderEffectThumbnails(); });
  auto pictureChanged = ArtView()->onPictureChanged;
  ArtView()->onPictureChanged = [this, pictureChanged, quiet] {
    if (pictureChanged) pictureChanged();
    // A change cancels the thumbnails of the picture as it was.
    EffectThumbnails->Cancel(TThumbnailRenderer::Effects);
    quiet->start();
    ColourPair->Refresh();
  };
  connect(EffectThumbnails, &TThumbnailRenderer::Ready, this, [this](int, int index, const QImage& img) {
    const QIcon icon(QPixmap::fromImage(img));
    if (QAction* a = Effects1->findChild<QAction*>(QStringLiteral("effect_%1").arg(index))) a->setIcon(icon);
    // A window not built yet takes the menu's icons when it is.
    if (!EffectsWindow.Built()) return;
    for (QTreeWidgetItemIterator it(EffectsWindow->ETree); *it; ++it)
      if ((*it)->data(0, kEffectIndexRole).toInt() == index) (*it)->setIcon(0, icon);
  });
  connect(Effects1, &QMenu::aboutToShow, this, [this, quiet] {
    if (!quiet->isActive() && !EffectThumbnails->Busy(TThumbnailRenderer::Effects) && !effectThumbsRendered_)
      RenderEffectThumbnails();
  });

  // ---- Help ----
  Help1 = menuBar()->addMenu(tr("&Help"));
  auto help = [this](const QString& caption, const QString& page, QKeySequence key = {}) {
    QAction* a = Help1->addAction(caption);
    a->setObjectName(QStringLiteral("help_%1").arg(page));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::ApplicationShortcut);
    }
    connect(a, &QAction::triggered, this, [this, page] { ShowHelp(page); });
    return a;
  };
  help(tr("&Help for This Window"), QStringLiteral("focus"), QKeySequence(Qt::Key_F1));
  Help1->addSeparator();
  help(tr("&Tools"), QStringLiteral("tools"));
  help(tr("&Keyboard Shortcuts"), QStringLiteral("shortcuts"));
  help(tr("&Effects"), QStringLiteral("effects"));
  Help1->addSeparator();
  help(tr("&About Vorbel"), QStringLiteral("about"));

  ShowToolHint();
}

void TDravioF::ShowToolHint() {
  if (!StatusHint) return;
  const bool selecting = SelectionTool && SelectionTool->Active();
  const std::string& shape = Art().Shape();
  if (ToolPalette) ToolPalette->ShowActive(selecting ? std::string() : shape);
  if (selecting) {
    StatusHint->setText(tr("Rectangle selection: drag to select, drag inside to move"));
    return;
  }
  // A stage name belongs to the tool it starts with ("arc1" to "arc").
  std::string base = shape;
  while (!base.empty() && !FindToolText(base) && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
  const TToolText* t = FindToolText(base);
  QString text = t ? ToolTitle(*t) : QString();
  const QString next = NextClickHint(shape);
  if (!next.isEmpty()) text = text.isEmpty() ? next : QStringLiteral("%1: %2").arg(text, next);
  else if (t) text = QStringLiteral("%1: %2").arg(text, ToolDescription(*t));
  StatusHint->setText(text);
}

void TDravioF::ChooseEffect(int index) {
  if (index < 0 || index >= EffectCount()) return;
  // Shown as every tool window is, so that its first showing also places it on the screen.
  ShowToolWindow(TToolWindow::Effects);
  for (QTreeWidgetItemIterator it(EffectsWindow->ETree); *it; ++it)
    if ((*it)->data(0, kEffectIndexRole).toInt() == index) {
      EffectsWindow->ETree->setCurrentItem(*it);
      (*it)->setSelected(true);
      EffectsWindow->ETree->scrollToItem(*it);
      break;
    }
  // As a click on the item: the bar takes the effect's set-up, and its change runs the preview;
  // when the bar stays where it was, the preview runs here.
  const int before = EffectsWindow->EBar->value();
  EffectsWindow->EListClick();
  if (EffectsWindow->EBar->value() == before) EffectsWindow->EBarChange();
}

void TDravioF::RenderEffectThumbnails() {
  effectThumbsRendered_ = true;
  StartEffectThumbnails(*EffectThumbnails, Art().Picture());
}

}  // namespace vorbel
