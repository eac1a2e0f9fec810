// The main window's sound defaults around its specified parts: a picture opens fitted or at
// 100 % and sits centred in the scroll box, a fitted picture stays fitted as it or the window
// changes size, the status bar follows the zoom and the selection, and Edit > Preferences.
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "app/Preferences.h"
#include "app/PreferencesDialog.h"
#include "surface/history.h"
#include "app/SelectionTool.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "surface/zelDrawImage.h"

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

}  // namespace

void TDravioF::BuildDefaults() {
  // A picture smaller than the scroll box sits in its middle, on the window's colour.
  ScrollBox1->setAlignment(Qt::AlignCenter);
  ScrollBox1->viewport()->setBackgroundRole(QPalette::Window);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  ScrollBox1->viewport()->installEventFilter(new TResizeWatch(this, [this] { FollowFit(); }));

  ArtView()->SetGridFrom(ZoomOfScale(prefs::PixelGridFromZoom() / 100.0));
  PixelGrid1->setEnabled(!(ArtView()->Zoom() < ArtView()->GridFrom()));
  // (The theme and the thread count are the program's: main applies them at start.)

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
  PreferencesAction->setShortcut(QKeySequence::Preferences);
  connect(PreferencesAction, &QAction::triggered, this, [this] { Guarded([&] { PreferencesClick(); }); });
  ShowStatus();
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
  art_->History().SetBudget(prefs::HistoryBudgetMiB() << 20);
  ArtView()->SetGridFrom(ZoomOfScale(prefs::PixelGridFromZoom() / 100.0));
  PixelGrid1->setEnabled(!(ArtView()->Zoom() < ArtView()->GridFrom()));
  prefs::ApplyToProgram();
}

void TDravioF::FileNewAsk() { FileNew(); }

}  // namespace vorbel
