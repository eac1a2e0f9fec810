// The main window's sound defaults around its specified parts: a picture opens fitted or at
// 100 % and sits centred in the scroll box, a fitted picture stays fitted as it or the window
// changes size, the status bar follows the zoom and the selection, and Edit > Preferences.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <cmath>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "app/NewPictureDialog.h"
#include "app/Preferences.h"
#include "app/ToolPalette.h"
#include "app/PreferencesDialog.h"
#include "app/Autosave.h"
#include "surface/history.h"
#include "app/SelectionTool.h"
#include "app/SurfaceView.h"
#include "app/view_layout.h"
#include "platform/host.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"
#include "toolwindows/VorbelQBU.h"
#include "controls/zelTracker.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "surface/picture_commands.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"
#include "controls/zelColorListBox.h"

namespace vorbel {

QPointF VisibleMiddle(QScrollArea* box, TSurfaceView* view);

namespace {

// Calls `then` after every resize of the watched widget.
class TResizeWatch : public QObject {
 public:
  TResizeWatch(QObject* parent, std::function<void()> then) : QObject(parent), then_(std::move(then)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize) Guarded(then_);
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> then_;
};

// Calls `then` once the view has handled a mouse release: a tool may end by choosing no tool
// (the eyedropper, the snapshot), which the status bar then shows.
class TAfterRelease : public QObject {
 public:
  TAfterRelease(QObject* parent, std::function<void()> then) : QObject(parent), then_(std::move(then)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) QTimer::singleShot(0, this, [this] { Guarded(then_); });
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> then_;
};

// Keys that belong to the picture whatever widget has the focus: Space over the picture holds
// the view's pan (a list or button with the focus would open or press), and Tab from the view
// goes to the next widget without the scroll box scrolling back to the picture's corner.
class TPictureKeys : public QObject {
 public:
  TPictureKeys(QMainWindow* window, QScrollArea* box, TSurfaceView* view)
      : QObject(window), window_(window), box_(box), view_(view) {}

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    QWidget* focus = QApplication::focusWidget();
    if (!o->isWidgetType() || static_cast<QWidget*>(o)->window() != window_) return false;
    if (k->key() == Qt::Key_Space) return Space(k, focus);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && e->type() == QEvent::KeyPress &&
        (focus == view_ || focus == box_ || focus == box_->viewport()))
      return NextWidget(focus, k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
    return false;
  }

 private:
  bool Typing(QWidget* w) const {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) ||
           (qobject_cast<QComboBox*>(w) && static_cast<QComboBox*>(w)->isEditable());
  }
  bool PointerOverPicture() const {
    const QPoint at = QCursor::pos();
    return view_->isVisible() && view_->rect().contains(view_->mapFromGlobal(at)) &&
           box_->viewport()->rect().contains(box_->viewport()->mapFromGlobal(at));
  }
  bool Space(QKeyEvent* k, QWidget* focus) {
    if (k->type() == QEvent::KeyRelease) {
      if (!held_) return false;
      if (!k->isAutoRepeat()) {
        held_ = false;
        view_->HoldSpace(false);
      }
      return true;
    }
    if (held_) return true;  // auto-repeat
    // The view takes its own keys; a text field types its space.
    if (focus == view_ || Typing(focus) || !PointerOverPicture()) return false;
    held_ = true;
    view_->HoldSpace(true);
    return true;
  }
  bool NextWidget(QWidget* from, bool forward) {
    QWidget* w = from;
    for (int guard = 0; guard < 1000; ++guard) {
      w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == from) break;
      if (w->window() == window_ && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
          !box_->isAncestorOf(w) && w != box_) {
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        break;
      }
    }
    return true;
  }

  QMainWindow* window_;
  QScrollArea* box_;
  TSurfaceView* view_;
  bool held_ = false;
};

}  // namespace

void TDravioF::BuildDefaults() {
  qApp->installEventFilter(new TPictureKeys(this, ScrollBox1, ArtView()));
  ArtView()->installEventFilter(new TAfterRelease(this, [this] { ShowActiveTool(); }));
  // A picture smaller than the scroll box sits in its middle, on the window's colour.
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBox1->viewport()->setBackgroundRole(QPalette::Window);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  ScrollBox1->viewport()->installEventFilter(new TResizeWatch(this, [this] { FollowFit(); }));

  ArtView()->SetGridFrom(ZoomOfScale(prefs::PixelGridFromZoom() / 100.0));
  PixelGrid1->setEnabled(!(ArtView()->Zoom() < ArtView()->GridFrom()));
  // (The theme and the thread count are the program's: main applies them at start.)

  // Flood fill's tolerance in the side panel's free space below the shape sliders.
  LabelTolerance = new QLabel("tolerance", Panel2);
  LabelTolerance->move(11, 208);
  zelTolerance = Slider(Panel2, 88, 208, 137, 24, 0, 255, 0, 20, 16, &TDravioF::zelToleranceChangedValue);
  zelTolerance->setToolTip("Flood fill: how far (0 to 255 per channel) a colour may be from the one clicked");
  // The pen width box keeps its items and also takes a typed width.
  cbopw->setEditable(true);
  cbopw->setInsertPolicy(QComboBox::NoInsert);
  cbopw->lineEdit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression("none|[0-9]{1,3}"), cbopw->lineEdit()));
  connect(cbopw->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([&] { PenWidthTyped(); }); });

  // The status bar shows the selection's size as it changes.
  if (SelectionTool) {
    auto before = SelectionTool->onSelectionChanged;
    SelectionTool->onSelectionChanged = [this, before] {
      if (before) before();
      ShowStatus();
    };
  }

  // Edit > Preferences, last in the menu (moved to the application menu where that is usual).
  Edit1->addSeparator();
  PreferencesAction = Edit1->addAction("Pr&eferences...");
  PreferencesAction->setObjectName("PreferencesAction");
  PreferencesAction->setMenuRole(QAction::PreferencesRole);
  // The platform's key, or Ctrl+, where it has none.
  const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
  PreferencesAction->setShortcuts(keys.isEmpty() ? QList<QKeySequence>{QKeySequence("Ctrl+,")} : keys);
  connect(PreferencesAction, &QAction::triggered, this, [this] { Guarded([&] { PreferencesClick(); }); });
  if (prefs::Theme() == prefs::TTheme::Dark) FollowTheme();
  // The docked panels as they were left (closeEvent keeps them beside the geometry).
  restoreState(QSettings().value("window/state").toByteArray());
  // Where the tool palette docks comes from the state; whether it shows is the user's own
  // choice, kept apart the moment it is made (a window state is written only on a clean quit).
  // Before any choice the state (or, at first start, the screen's room) decides.
  if (ToolPalette && QSettings().contains("view/toolPalette"))
    ToolPalette->setVisible(QSettings().value("view/toolPalette").toBool());
  ShowStatus();
}

void TDravioF::PlaceToolWindowOnce(TToolWindow which) {
  const int bit = 1 << static_cast<int>(which);
  if (toolWindowsPlaced_ & bit) return;
  toolWindowsPlaced_ |= bit;
  // The windows built so far (asking for one that is not would build it).
  auto windowOf = [this](TToolWindow w) -> QWidget* {
    switch (w) {
      case TToolWindow::Effects: return EffectsWindow.Built() ? EffectsWindow.get() : nullptr;
      case TToolWindow::Preview: return PreviewWindow.Built() ? PreviewWindow.get() : nullptr;
      case TToolWindow::Backgrounds: return BackgroundsWindow.Built() ? BackgroundsWindow.get() : nullptr;
    }
    return nullptr;
  };
  QWidget* w = windowOf(which);
  if (!w || !w->isVisible() || !w->screen()) return;
  // The frame as the window system draws it, in device pixels: fewer logical ones at a larger
  // scale. Until the frame is known, a usual one is assumed.
  auto frameOf = [](QWidget* t) {
    const QRect f = t->frameGeometry();
    if (f != t->geometry()) return f;
    const double dpr = std::max(1.0, t->devicePixelRatioF());
    const int side = static_cast<int>(std::ceil(4 / dpr)), top = static_cast<int>(std::ceil(32 / dpr));
    return t->geometry().adjusted(-side, -top, side, side);
  };
  QList<QRect> others;
  for (TToolWindow o : {TToolWindow::Effects, TToolWindow::Preview, TToolWindow::Backgrounds})
    if (QWidget* t = windowOf(o); t && t != w && t->isVisible()) others << frameOf(t);
  // The floating tool palette is kept clear of as well.
  if (ToolPalette && ToolPalette->isFloating() && ToolPalette->isVisible()) others << frameOf(ToolPalette);
  const QRect frame = frameOf(w);
  const QPoint at = ApartFrom(frame, others, w->screen()->availableGeometry());
  w->move(w->pos() + (at - frame.topLeft()));
}

void TDravioF::zelToleranceChangedValue(QObject*, int NewValue) { Art().SetFillTolerance(NewValue); }

void TDravioF::PenWidthTyped() {
  const QString text = cbopw->currentText().trimmed();
  const int item = cbopw->findText(text);
  if (item >= 0) {
    // One of the box's own items: as if picked from the list.
    cbopw->setCurrentIndex(item);
    cbopwClick();
    return;
  }
  bool ok = false;
  const int width = text.toInt(&ok);
  if (!ok || width < 1 || width > 500) {
    // No width: the box shows the pen's width again.
    const TPen& pen = Art().Canvas().Pen();
    cbopw->setEditText(pen.Style() == psClear ? QString("none") : QString::number(pen.Width()));
    return;
  }
  TPen& pen = Art().Canvas().Pen();
  pen.SetStyle(psSolid);
  pen.SetWidth(width);
}

void TDravioF::ShowNewPicture() {
  const TBitmap& pic = Art().Picture();
  const QSize room = ScrollBox1->maximumViewportSize();
  // (A window not shown yet has no room to fit in.)
  if (isVisible() && prefs::FitLargePictures() && (pic.Width() > room.width() || pic.Height() > room.height())) {
    FitToWindowClick();
    return;
  }
  fitted_ = false;
  ArtView()->SetZoom(TZoom{1, 1});
  ScrollBox1->horizontalScrollBar()->setValue(0);
  ScrollBox1->verticalScrollBar()->setValue(0);
  RefreshCursorPosition();
}

void TDravioF::FollowFit() {
  if (!fitted_) return;
  const TBitmap& pic = Art().Picture();
  if (fitFor_ == QSize(pic.Width(), pic.Height()) && fitRoom_ == ScrollBox1->maximumViewportSize()) return;
  FitToWindowClick();
}

void TDravioF::RefreshCursorPosition() {
  TSurfaceView* view = ArtView();
  const QPoint at = view->mapFromGlobal(QCursor::pos());
  const bool over = view->rect().contains(at) &&
                    ScrollBox1->viewport()->rect().contains(ScrollBox1->viewport()->mapFromGlobal(QCursor::pos()));
  ShowStatus(over ? view->DeviceToPicture(at) : TPoint{-1, -1});
}

void TDravioF::PreferencesClick() {
  TPreferencesDialog dlg(this);
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.Store();
  ApplyPreferences();
}

void TDravioF::ApplyPreferences() {
  art_->History().SetBudget(prefs::HistoryBudgetBytes());
  ArtView()->SetGridFrom(ZoomOfScale(prefs::PixelGridFromZoom() / 100.0));
  PixelGrid1->setEnabled(!(ArtView()->Zoom() < ArtView()->GridFrom()));
  prefs::ApplyToProgram();
  if (Autosave) Autosave->ReadSettings();
  FollowTheme();
}

void TDravioF::FollowTheme() {
  // The window's own button-face colour, except under the dark theme, whose text would not show
  // on it.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, prefs::Theme() == prefs::TTheme::Dark ? QApplication::palette().color(QPalette::Window)
                                                                       : QColor(0xF0, 0xF0, 0xF0));
  setPalette(pal);
}

void TDravioF::FileNewAsk() {
  if (!MayDiscardChanges()) return;
  TNewPictureDialog dlg(this, zelColorDropDown1->BackColor());
  if (dlg.exec() != QDialog::Accepted) return;
  const int w = dlg.PictureWidth(), h = dlg.PictureHeight();
  if (auto problem = PictureSizeProblem(w, h)) {
    Host().ShowMessage(*problem);
    return;
  }
  TBitmap fresh(w, h, pf24bit);
  fresh.Canvas().Brush().SetColor(dlg.Background());
  fresh.Canvas().FillRect(TRect{0, 0, w, h});
  LeaveSelectionTool();
  SelectNone(*art_);
  {
    // One step with the document's name and saved state, as File > New.
    TStepScope step(*art_, "New Picture");
    art_->SetAutoSize(true);
    art_->Picture().Assign(std::move(fresh));
    art_->NotifyChanges();
    art_->History().SetFileName("");
    art_->MarkSaved();
  }
  qualityAskedFor_.clear();
  UpdateHistoryState();
  ShowNewPicture();
}

}  // namespace vorbel
