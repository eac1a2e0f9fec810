/*
 * Builds the main window and turns its toolbar clicks into calls on one drawing surface, which the
 * window owns through art_. The constructor makes the surface before the widgets that refer to it,
 * then the toolbar, the scrolled view and the side panel, then the parts added by the Build
 * methods. Tool buttons and the shapes list both end in SetShape followed by ShowActiveTool. The
 * effects, preview and backgrounds windows only get makers at start and are built when first used.
 */
#include "app/DravioU.h"
#include "app/RecordScript.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cctype>

#include "app/AppErrors.h"
#include "app/Autosave.h"
#include "app/Glyphs.h"
#include "app/JpegPreviewU.h"
#include "app/SurfaceView.h"
#include "toolwindows/BackgroundJob.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/VorbelQBU.h"

namespace vorbel {

namespace {

// An answer read as an integer: optional blanks and sign, decimal digits, nothing else.
std::optional<int64_t> AnswerAsInteger(const std::string& s) {
  // Blanks are trimmed at both ends first, so " -12 " is read as -12, while "1 2" and "12px" meet
  // a character that is no digit and give no value. Blank text or a lone sign gives none either.
  size_t i = 0, n = s.size();
  while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i == n) return std::nullopt;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    // Keeps v * 10 + 9 within int64_t, so the next digit cannot overflow. The largest v that may
    // take another digit is 922337203685477579, which also turns away the last eight values up to
    // INT64_MAX.
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return neg ? -v : v;
}

}  // namespace

TDravioF::TDravioF(QWidget* parent) : QMainWindow(parent), art_(std::make_unique<TzelDrawImage>()) {
  setWindowTitle("TzelDrawImage Demo");
  move(124, 116);
  resize(700, 530);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  setPalette(pal);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Panel1 = new QFrame(central);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setFixedHeight(41);
  column->addWidget(Panel1);

  btnOpen = SpeedButton(16, nullptr, static_cast<int>(TGlyph::Open), &TDravioF::btnOpenClick);
  btnSave = SpeedButton(40, nullptr, static_cast<int>(TGlyph::Save), &TDravioF::btnSaveClick);
  btnnew = SpeedButton(72, "New Painting", static_cast<int>(TGlyph::New), &TDravioF::btnnewClick);
  btnresize = SpeedButton(96, "Resize Canvas", static_cast<int>(TGlyph::Resize), &TDravioF::btnresizeClick);
  btnBackground = SpeedButton(128, "Backgrounds", static_cast<int>(TGlyph::Backgrounds), &TDravioF::btnBackgroundClick);
  btnFX = SpeedButton(152, "Effects", static_cast<int>(TGlyph::Effects), &TDravioF::btnFXClick);
  btnjpg = SpeedButton(248, "Optimize JPEG", static_cast<int>(TGlyph::Jpeg), &TDravioF::btnjpgClick);

  cboShapes = new QComboBox(Panel1);
  cboShapes->setObjectName("cboShapes");
  cboShapes->setGeometry(280, 8, 145, 24);
  cboShapes->setToolTip("Shapes");
  cboShapes->setMaxVisibleItems(24);
  // The activated signal comes only from the user's choice, so the setCurrentIndex calls in
  // FormCreate and SelectTool do not run this handler.
  connect(cboShapes, &QComboBox::activated, this, [this] { Guarded([&] { cboShapesClick(); }); });

  cbopw = new QComboBox(Panel1);
  cbopw->setObjectName("cbopw");
  cbopw->setGeometry(432, 8, 57, 24);
  cbopw->setToolTip("Pen Width");
  for (const char* item : {"none", "1", "2", "3", "4", "5", "10", "15", "20", "25"}) cbopw->addItem(item);
  // Shows "1" without applying anything: the pen starts at width 1.
  cbopw->setCurrentIndex(1);
  connect(cbopw, &QComboBox::activated, this, [this] { Guarded([&] { cbopwClick(); }); });

  btnfreehand = SpeedButton(560, "Freehand", static_cast<int>(TGlyph::Freehand), &TDravioF::btnfreehandClick);
  btnLine = SpeedButton(584, "Line", static_cast<int>(TGlyph::Line), &TDravioF::btnLineClick);
  btnRectangle = SpeedButton(608, "Rectangle", static_cast<int>(TGlyph::Rectangle), &TDravioF::btnRectangleClick);
  btnEllipse = SpeedButton(632, "Ellipse", static_cast<int>(TGlyph::Ellipse), &TDravioF::btnEllipseClick);
  btnairbrush = SpeedButton(656, "AirBrush", static_cast<int>(TGlyph::AirBrush), &TDravioF::btnairbrushClick);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column->addLayout(row, 1);

  ScrollBox1 = new QScrollArea(central);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  artView_ = new TSurfaceView(*art_);
  artView_->setObjectName("Art");
  ScrollBox1->setWidget(artView_);
  row->addWidget(ScrollBox1, 1);

  Panel2 = new QFrame(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel2->setFixedWidth(253);
  row->addWidget(Panel2);

  setCentralWidget(central);
  BuildSidePanel();
  BuildMenu();
  BuildFileMenu();
  BuildView();
  BuildSelectionAndImage();
  BuildExchange();
  // The surface's tool windows, handed the surface they work for when first built.
  auto attached = [this](auto* w) {
    w->SetDrawImage(art_.get());
    return w;
  };
  EffectsWindow.SetMaker([this, attached] { return attached(new TVorbelEffectsF(this)); });
  PreviewWindow.SetMaker([this, attached] { return attached(new TQuickPreviewF(this)); });
  BackgroundsWindow.SetMaker([this, attached] { return attached(new TVorbelQBF(this)); });
  // Long work: its progress in the status bar; no gesture starts on the picture meanwhile.
  JobProgress = new TJobProgress;
  statusBar()->addPermanentWidget(JobProgress);
  TBackgroundJobs::Instance().WatchPicture(artView_);
  Autosave = new TAutosave(*this);
  FormCreate();
  BuildGuide();
  BuildDefaults();
}

// art_ is destroyed after this body but before QWidget's destructor deletes the child widgets, so
// a view left in the scroll box would outlive its surface. takeWidget passes ownership to the
// caller, hence the delete.
TDravioF::~TDravioF() {
  // A recording refers to the surface too.
  delete RecordScript;
  // The view refers to the surface: take it down first.
  delete ScrollBox1->takeWidget();
  artView_ = nullptr;
}

// Needs Panel1 to exist: it becomes the parent, and so the owner, of the button. Each click runs
// the handler through Guarded; a null hint sets no tooltip.
QToolButton* TDravioF::SpeedButton(int x, const char* hint, int glyph, void (TDravioF::*handler)()) {
  auto* b = new QToolButton(Panel1);
  b->setAutoRaise(true);  // flat
  b->setGeometry(x, 8, 23, 22);
  b->setIconSize(QSize(16, 16));
  b->setIcon(MakeGlyph(static_cast<TGlyph>(glyph)));
  if (hint) b->setToolTip(hint);
  connect(b, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  return b;
}

void TDravioF::FormCreate() {
  // Cleared first, so another call does not list the shapes twice. Selecting "line" below only
  // sets what the box shows and does not call SetShape; without such an entry the box has no
  // selection.
  cboShapes->clear();
  for (const std::string& name : art_->ShapeList) cboShapes->addItem(QString::fromStdString(name));
  cboShapes->setCurrentIndex(cboShapes->findText("line"));
  ShowActiveTool();
}

void TDravioF::cboShapesClick() {
  if (cboShapes->currentIndex() < 0) return;
  // Comes before the new shape is set, because it commits floating pixels and gives the mouse back
  // to the surface's tools.
  LeaveSelectionTool();
  art_->SetShape(cboShapes->currentText().toStdString());
  ShowActiveTool();
}

void TDravioF::SelectTool(const std::string& name) {
  LeaveSelectionTool();
  // A name absent from the list still reaches SetShape; the box then goes on showing its former
  // entry.
  int i = cboShapes->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i >= 0) cboShapes->setCurrentIndex(i);
  art_->SetShape(name);
  ShowActiveTool();
}

void TDravioF::cbopwClick() {
  int i = cbopw->currentIndex();
  if (i < 0) return;
  TPen& pen = art_->Canvas().Pen();
  // Entry 0 is "none": the pen turns clear and its width is not touched. The other entries make it
  // solid again and take the width from the text, since index and width differ further down: index
  // 7 is "15".
  if (i == 0) {
    pen.SetStyle(psClear);
    return;
  }
  pen.SetStyle(psSolid);
  pen.SetWidth(cbopw->itemText(i).toInt());
}

void TDravioF::btnnewClick() { FileNew(); }

void TDravioF::AskSide(const char* prompt, bool height) {
  TBitmap& pic = art_->Picture();
  int current = height ? pic.Height() : pic.Width();
  std::string answer = Host().InputBox("Vorbel", prompt, std::to_string(current));
  std::optional<int64_t> v = AnswerAsInteger(answer);
  if (!v) return;  // not a number: the side keeps its size
  // The other side is read from the picture at this moment. With a 640 by 480 picture, answering
  // 600 for the height and then 800 for the width asks for 640 by 600, then 800 by 600. The 64-bit
  // values carry a huge answer to ResizeCanvas uncut.
  int64_t w = height ? pic.Width() : *v, h = height ? *v : pic.Height();
  if (auto problem = ResizeCanvas(*art_, w, h)) Host().ShowMessage(*problem);
}

void TDravioF::btnresizeClick() {
  // Both settings are made before the questions and stay even when neither answer is a number.
  art_->SetAutoSize(true);
  art_->Canvas().Brush().SetColor(clWhite);
  AskSide("Enter height:", true);
  AskSide("Enter width:", false);
}

void TDravioF::btnOpenClick() { FileOpen(); }

void TDravioF::btnSaveClick() { FileSaveAs(); }

void TDravioF::btnBackgroundClick() { art_->ShowBackgrounds(); }

// Using a lazy window builds it if need be, so it exists and has been shown before
// PlaceToolWindowOnce is called.
void TDravioF::ShowToolWindow(TToolWindow which) {
  switch (which) {
    case TToolWindow::Effects: EffectsWindow->ShowEffects(); break;
    case TToolWindow::Preview: PreviewWindow->ShowPreview(); break;
    case TToolWindow::Backgrounds:
      BackgroundsWindow->show();
      BackgroundsWindow->raise();
      break;
  }
  PlaceToolWindowOnce(which);
}
void TDravioF::btnFXClick() { art_->ShowEffects(); }
void TDravioF::btnjpgClick() {
  // Built once with this window as its parent, then reused; each click still calls jpegShowClick,
  // after the window is shown.
  if (!JpegPreviewF) JpegPreviewF = new TJpegPreviewF(*art_, this);
  JpegPreviewF->show();
  JpegPreviewF->raise();
  JpegPreviewF->jpegShowClick();
}

}  // namespace vorbel
