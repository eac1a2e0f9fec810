// The main window's View menu (zoom, fit, pixel grid), its status bar, the tool buttons that show
// the active tool, the toolbar that scrolls when the window is narrow, and the text overlay's
// place over the picture.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>

#include "app/AppErrors.h"
#include "app/DravioU.h"
#include "app/JpegPreviewU.h"
#include "app/SelectionTool.h"
#include "app/SurfaceView.h"
#include "app/ZoomBox.h"
#include "app/view_layout.h"
#include "controls/zelDrawText.h"
#include "platform/bitmap.h"
#include "surface/picture_commands.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// A one-row scroll area whose height follows its sideways scroll bar, so the bar never covers
// the row it scrolls.
class TToolbarScroller : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  void Fit() {
    QWidget* row = widget();
    if (!row) return;
    // As wide as its controls reach (controls added later included).
    int right = 0;
    for (QWidget* w : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      right = std::max(right, w->geometry().right() + 1);
    row->setMinimumWidth(right + 8);
    const bool bar = row->minimumWidth() > width();
    setFixedHeight(row->minimumHeight() + (bar ? horizontalScrollBar()->sizeHint().height() : 0));
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QScrollArea::resizeEvent(e);
    Fit();
  }
};

}  // namespace

QPointF VisibleMiddle(QScrollArea* box, TSurfaceView* view);

void TDravioF::BuildView() {
  // ---- At start the window fits the screen, whatever the display scale ----
  if (QScreen* s = screen()) {
    // A usual title bar and border; the real frame is known only once the window is shown.
    const QRect g = StartGeometry(QRect(pos(), size()), s->availableGeometry(), QMargins(4, 32, 4, 4));
    move(g.topLeft());
    resize(g.size());
  }

  // ---- The toolbar scrolls sideways instead of cutting off its right end ----
  auto* scroller = new TToolbarScroller(Panel1->parentWidget());
  scroller->setObjectName("ToolbarScroller");
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setWidgetResizable(true);
  if (QLayout* column = Panel1->parentWidget()->layout()) delete column->replaceWidget(Panel1, scroller);
  Panel1->setMinimumHeight(Panel1->height());
  scroller->setWidget(Panel1);
  scroller->Fit();
  ToolbarScroller = scroller;

  // ---- View menu ----
  View1 = new QMenu("&View", this);
  // Right after Edit.
  const QList<QAction*> menus = menuBar()->actions();
  const qsizetype edit = Edit1 ? menus.indexOf(Edit1->menuAction()) : -1;
  menuBar()->insertMenu(edit >= 0 && edit + 1 < menus.size() ? menus[edit + 1] : nullptr, View1);
  auto item = [this](const char* caption, QList<QKeySequence> keys, void (TDravioF::*handler)()) {
    QAction* a = View1->addAction(caption);
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return a;
  };
  ZoomIn1 = item("Zoom &In", {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}, &TDravioF::ZoomInClick);
  ZoomOut1 = item("Zoom &Out", {QKeySequence("Ctrl+-")}, &TDravioF::ZoomOutClick);
  ActualSize1 = item("&Actual Size", {QKeySequence("Ctrl+0")}, &TDravioF::ActualSizeClick);
  // Ctrl+Shift+0 alone: the platforms match a shifted key also by its unshifted symbol, so a
  // second sequence for the shifted symbol (Ctrl+")") would make the press ambiguous.
  FitToWindow1 = item("&Fit to Window", {QKeySequence("Ctrl+Shift+0")}, &TDravioF::FitToWindowClick);
  View1->addSeparator();
  PixelGrid1 = item("Pixel &Grid", {QKeySequence("Ctrl+'")}, &TDravioF::PixelGridClick);
  PixelGrid1->setCheckable(true);

  // The text overlay's colour, beside its Tools > Text.
  if (Gadgets1) {
    TextColour1 = Gadgets1->addAction("Text &Colour...");
    connect(TextColour1, &QAction::triggered, this, [this] { Guarded([&] { zelDrawText1->ColorClick(); }); });
  }

  // ---- Status bar ----
  auto label = [this](const char* name, int minWidth) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setMinimumWidth(minWidth);
    statusBar()->addWidget(l);
    return l;
  };
  StatusPosition = label("StatusPosition", 90);
  StatusColour = label("StatusColour", 70);
  StatusSize = label("StatusSize", 90);
  StatusSelection = label("StatusSelection", 0);
  StatusSelection->hide();
  StatusZoom = new TZoomBox(this);
  StatusZoom->setObjectName("StatusZoom");
  StatusZoom->onZoomChosen = [this](TZoom z) {
    Guarded([&] {
      ArtView()->ZoomAbout(z, VisibleMiddle(ScrollBox1, ArtView()));
      RefreshCursorPosition();
    });
  };
  statusBar()->addWidget(StatusZoom);
  StatusTool = label("StatusTool", 90);
  statusBar()->setSizeGripEnabled(true);

  for (QToolButton* b : {btnfreehand, btnLine, btnRectangle, btnEllipse, btnairbrush}) b->setCheckable(true);

  ArtView()->onCursorMoved = [this](TPoint p) { ShowStatus(p); };
  ArtView()->onCursorLeft = [this] { ShowStatus(TPoint{-1, -1}); };
  ArtView()->onPictureChanged = [this] {
    FollowFit();
    ShowStatus();
    if (JpegPreviewF) JpegPreviewF->PictureChanged();
  };
  ArtView()->onZoomChanged = [this] {
    zelDrawText1->SetZoom(ArtView()->Zoom());
    if (!(ArtView()->Zoom() == fitZoom_)) fitted_ = false;
    PixelGrid1->setEnabled(!(ArtView()->Zoom() < ArtView()->GridFrom()));
    ShowStatus();
  };
  PixelGrid1->setEnabled(false);
  ShowStatus();
}

// The view's point at the middle of what the scroll box shows of it.
QPointF VisibleMiddle(QScrollArea* box, TSurfaceView* view) {
  QRect seen = QRect(view->mapFrom(box->viewport(), QPoint(0, 0)), box->viewport()->size()).intersected(view->rect());
  return QRectF(seen).center();
}

void TDravioF::ZoomInClick() {
  ArtView()->ZoomAbout(ZoomIn(ArtView()->Zoom()), VisibleMiddle(ScrollBox1, ArtView()));
  RefreshCursorPosition();
}
void TDravioF::ZoomOutClick() {
  ArtView()->ZoomAbout(ZoomOut(ArtView()->Zoom()), VisibleMiddle(ScrollBox1, ArtView()));
  RefreshCursorPosition();
}
void TDravioF::ActualSizeClick() {
  ArtView()->ZoomAbout(TZoom{1, 1}, VisibleMiddle(ScrollBox1, ArtView()));
  RefreshCursorPosition();
}

void TDravioF::FitToWindowClick() {
  const QSize room = ScrollBox1->maximumViewportSize();
  const TBitmap& pic = Art().Picture();
  fitZoom_ = FitZoom(pic.Width(), pic.Height(), room.width(), room.height());
  fitFor_ = QSize(pic.Width(), pic.Height());
  fitRoom_ = room;
  fitted_ = true;
  ArtView()->SetZoom(fitZoom_);
  ScrollBox1->horizontalScrollBar()->setValue(0);
  ScrollBox1->verticalScrollBar()->setValue(0);
  RefreshCursorPosition();
}

void TDravioF::ShowForScreenshot(const char* picture, const char* zoom) {
  if (picture && *picture && OpenPicture(Art(), picture, DropDownColours())) ShowNewPicture();
  if (!zoom || !*zoom) return;
  if (QString(zoom) == "fit") {
    FitToWindowClick();
    return;
  }
  TSurfaceView* view = ArtView();
  const TBitmap& pic = Art().Picture();
  const TZoom z = ZoomOfScale(QString(zoom).toDouble() / 100);
  view->SetZoom(z);
  const QPoint middle = view->PictureToDevicePoint(TPoint{pic.Width() / 2, pic.Height() / 2});
  const QSize room = ScrollBox1->viewport()->size();
  ScrollBox1->horizontalScrollBar()->setValue(middle.x() - room.width() / 2);
  ScrollBox1->verticalScrollBar()->setValue(middle.y() - room.height() / 2);
  ShowStatus(TPoint{pic.Width() / 2, pic.Height() / 2});
}

void TDravioF::PixelGridClick() { ArtView()->SetPixelGrid(PixelGrid1->isChecked()); }

void TDravioF::ShowStatus(TPoint p) {
  cursorAt_ = p;
  ShowStatus();
}

void TDravioF::ShowStatus() {
  if (!StatusPosition) return;
  TBitmap& pic = Art().Picture();
  const TPoint p = cursorAt_;
  const bool on = p.X >= 0 && p.Y >= 0 && p.X < pic.Width() && p.Y < pic.Height();
  StatusPosition->setText(on ? QString("%1, %2").arg(p.X).arg(p.Y) : QString());
  StatusColour->setText(on ? ColourText(pic.Canvas().Pixels(p.X, p.Y)) : QString());
  StatusSize->setText(QString("%1 × %2").arg(pic.Width()).arg(pic.Height()));
  StatusZoom->ShowZoom(ArtView()->Zoom());
  const TSelection& sel = Art().Selection();
  StatusSelection->setVisible(sel.Active());
  if (sel.Active())
    StatusSelection->setText(QString("Selection %1 × %2").arg(sel.Rect().Width()).arg(sel.Rect().Height()));
  ShowActiveTool();
}

void TDravioF::ShowActiveTool() {
  // While the selection tool has the mouse, it is the active tool, not the surface's shape.
  const bool selecting = SelectionTool && SelectionTool->Active();
  const std::string& shape = Art().Shape();
  // An empty shape (after the eyedropper or the snapshot) paints nothing: said so, never blank.
  if (StatusTool)
    StatusTool->setText(selecting       ? QString("selection")
                        : shape.empty() ? QString("no tool")
                                        : QString::fromStdString(shape));
  const std::pair<QToolButton*, const char*> buttons[] = {{btnfreehand, "freehand"},
                                                          {btnLine, "line"},
                                                          {btnRectangle, "rectangle"},
                                                          {btnEllipse, "ellipse"},
                                                          {btnairbrush, "airbrush"}};
  for (auto [b, name] : buttons)
    if (b) b->setChecked(!selecting && shape == name);
  if (btnSelect) btnSelect->setChecked(selecting);
  ShowToolHint();
}

void TDravioF::PlaceTextOverlay() {
  TSurfaceView* view = ArtView();
  const TBitmap& pic = Art().Picture();
  // What the scroll box shows of the picture, in picture pixels.
  const QRect seenDevice = QRect(view->mapFrom(ScrollBox1->viewport(), QPoint(0, 0)), ScrollBox1->viewport()->size())
                               .intersected(view->rect());
  const TPoint a = view->DeviceToPicture(seenDevice.topLeft());
  const TPoint b = view->DeviceToPicture(seenDevice.bottomRight());
  const QRect seen = QRect(QPoint(a.X, a.Y), QPoint(b.X, b.Y)).intersected(QRect(0, 0, pic.Width(), pic.Height()));
  QRect box = zelDrawText1->Box();
  box.setSize(box.size().expandedTo(zelDrawText1->CaptionExtent()));
  zelDrawText1->SetBox(OverlayPlace(box, seen));
}

}  // namespace vorbel
