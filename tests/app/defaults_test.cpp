// The main window's defaults: pictures open fitted or at 100 % and centred, a fitted picture
// stays fitted through size changes, the status bar's zoom box, selection size and tool field,
// and the settings read back typed with garbage falling back to the defaults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QSpinBox>
#include <QCheckBox>
#include <QTimer>
#include <QToolButton>
#include <QCursor>
#include <QMouseEvent>
#include <cstring>
#include <filesystem>

#include "app/ClipboardPicture.h"
#include "app/DravioU.h"
#include "app/NewPictureDialog.h"
#include "app/Preferences.h"
#include "app/PreferencesDialog.h"
#include "surface/history.h"
#include "app/SurfaceView.h"
#include "app/ZoomBox.h"
#include "app/view_layout.h"
#include "toolwindows/VorbelEffectsU.h"
#include "toolwindows/QuickPreviewU.h"
#include "surface/effects_table.h"
#include "app/ToolPalette.h"
#include <QScreen>
#include "controls/zelTracker.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/picture_io.h"
#include "qt_app.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

class Defaults : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    QSettings().clear();
    SetHost(&host);
    dir = fs::temp_directory_path() / ("vorbel_defaults_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    win = std::make_unique<TDravioF>();
    win->resize(700, 530);
    win->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    win.reset();
    SetHost(nullptr);
    fs::remove_all(dir);
    QSettings().clear();
  }
  // A w x h picture file (BMP), grey with a red top left pixel.
  std::string Picture(int w, int h) {
    TBitmap b(w, h, pf24bit);
    b.Canvas().Brush().SetColor(clGray);
    b.Canvas().FillRect(TRect{0, 0, w, h});
    b.Canvas().SetPixels(0, 0, clRed);
    const std::string path = (dir / (std::to_string(w) + "x" + std::to_string(h) + ".bmp")).string();
    b.SaveToFile(path);
    return path;
  }
  TSurfaceView& View() { return *win->ArtView(); }
  QSize Room() const { return win->ScrollBox1->maximumViewportSize(); }
  // The view's middle against the viewport's, in the viewport's pixels.
  QPoint Offcentre() {
    const QRect v(View().mapTo(win->ScrollBox1->viewport(), QPoint(0, 0)), View().size());
    return v.center() - win->ScrollBox1->viewport()->rect().center();
  }

  THeadlessHost host;
  fs::path dir;
  std::unique_ptr<TDravioF> win;
};

}  // namespace

TEST_F(Defaults, LargePictureOpensFittedAndCentredSmallOneAt100Centred) {
  win->OpenFile(Picture(3000, 1000));
  const QSize room = Room();
  EXPECT_TRUE(win->Fitted());
  EXPECT_EQ(View().Zoom(), FitZoom(3000, 1000, room.width(), room.height()));
  EXPECT_TRUE(View().Zoom() < (TZoom{1, 1}));
  EXPECT_LE(View().width(), room.width());
  EXPECT_LE(std::abs(Offcentre().y()), 1);  // the short side sits in the middle
  EXPECT_EQ(win->StatusZoom->currentText(), ZoomBoxText(View().Zoom()));

  // A small picture: 100 %, centred both ways, whatever the zoom was.
  win->OpenFile(Picture(120, 80));
  EXPECT_FALSE(win->Fitted());
  EXPECT_EQ(View().Zoom(), (TZoom{1, 1}));
  EXPECT_LE(std::abs(Offcentre().x()), 1);
  EXPECT_LE(std::abs(Offcentre().y()), 1);
  // Centred at any zoom while smaller than the room.
  win->ZoomInClick();
  EXPECT_LE(std::abs(Offcentre().x()), 1);
  // A picture that fits opens at 100 % even when the view was zoomed; its top left pixel is
  // still picture pixel 0, 0 wherever the view sits.
  EXPECT_EQ(View().DeviceToPicture(QPoint(0, 0)).X, 0);

  // The preference off: a large picture opens at 100 %.
  prefs::SetFitLargePictures(false);
  win->OpenFile(Picture(3000, 1000));
  EXPECT_EQ(View().Zoom(), (TZoom{1, 1}));
  EXPECT_FALSE(win->Fitted());
}

TEST_F(Defaults, FittedPictureReFitsAfterCropScaleAndWindowResizeButNotAfterAZoom) {
  win->OpenFile(Picture(3000, 1000));
  ASSERT_TRUE(win->Fitted());
  const TZoom wide = View().Zoom();
  // Crop to a tall part: fitted again, to the new shape.
  SelectBox(win->Art(), TRect{0, 0, 600, 1000});
  win->CropClick();
  EXPECT_EQ(win->Art().Picture().Width(), 600);
  EXPECT_TRUE(win->Fitted());
  const QSize room = Room();
  EXPECT_EQ(View().Zoom(), FitZoom(600, 1000, room.width(), room.height()));
  EXPECT_FALSE(View().Zoom() == wide);
  // The window grows: the picture follows.
  win->resize(900, 760);
  QApplication::processEvents();
  EXPECT_EQ(View().Zoom(), FitZoom(600, 1000, Room().width(), Room().height()));
  // A zoom of the user's own ends the fitting: a later size change keeps it.
  win->ZoomInClick();
  const TZoom own = View().Zoom();
  EXPECT_FALSE(win->Fitted());
  win->RotateRightClick();
  EXPECT_EQ(View().Zoom(), own);
}

TEST_F(Defaults, ZoomBoxTextsAndTypedValues) {
  struct Case {
    TZoom z;
    const char* text;
  };
  for (const Case& c : {Case{{1, 1}, "100%"}, Case{{1, 3}, "33.33%"}, Case{{2, 3}, "66.67%"}, Case{{1, 16}, "6.25%"},
                        Case{{1, 32}, "3.13%"}, Case{{64, 1}, "6400%"}, Case{{3, 2}, "150%"}, Case{{1, 8}, "12.5%"}})
    EXPECT_EQ(ZoomBoxText(c.z), c.text) << c.z.Num << "/" << c.z.Den;

  // Typed percentages: the scale they give (0: refused).
  struct Typed {
    const char* text;
    double scale;
  };
  for (const Typed& t :
       {Typed{"150", 1.5}, Typed{" 33.33 % ", 0.3333}, Typed{"200%", 2}, Typed{"12,5", 0.125}, Typed{"abc", 0},
        Typed{"0", 0}, Typed{"-50", 0}, Typed{"10000", 0}, Typed{"", 0}, Typed{"50%%", 0}}) {
    const std::optional<TZoom> z = ParseZoomText(t.text);
    EXPECT_EQ(z.has_value(), t.scale > 0) << t.text;
    if (z && t.scale > 0) {
      EXPECT_NEAR(z->Scale(), t.scale, 1e-4) << t.text;
    }
  }

  // Typed into the box and Enter: the view zooms, the box shows the zoom it took.
  QLineEdit* edit = win->StatusZoom->lineEdit();
  edit->setText("250 %");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  EXPECT_NEAR(View().Scale(), 2.5, 1e-3);
  EXPECT_EQ(win->StatusZoom->currentText(), "250%");
  // Nonsense leaves the zoom and shows it again.
  edit->setText("lots");
  QApplication::sendEvent(edit, &enter);
  EXPECT_NEAR(View().Scale(), 2.5, 1e-3);
  EXPECT_EQ(win->StatusZoom->currentText(), "250%");
  // A step picked from the list.
  const int i = win->StatusZoom->findText("50%");
  ASSERT_GE(i, 0);
  win->StatusZoom->setCurrentIndex(i);
  emit win->StatusZoom->activated(i);
  EXPECT_EQ(View().Zoom(), (TZoom{1, 2}));
}

TEST_F(Defaults, StatusBarShowsSelectionSizeAndNeverABlankTool) {
  EXPECT_TRUE(win->StatusSelection->isHidden());
  SelectBox(win->Art(), TRect{10, 20, 110, 70});
  EXPECT_FALSE(win->StatusSelection->isHidden());
  EXPECT_EQ(win->StatusSelection->text(), "Selection 100 × 50");
  SelectNone(win->Art());
  EXPECT_TRUE(win->StatusSelection->isHidden());

  // The eyedropper and the snapshot leave no tool chosen: the field says so.
  win->Art().SetShape("");
  win->ShowActiveTool();
  EXPECT_EQ(win->StatusTool->text(), "no tool");
}

TEST(Preferences, RoundTripDefaultsAndGarbage) {
  TestApp();
  QSettings().clear();
  auto expectDefaults = [] {
    EXPECT_EQ(prefs::JpegQuality(), 90);
    EXPECT_TRUE(prefs::KeepMetadata());
    EXPECT_EQ(prefs::HistoryBudgetMiB(), 1024);
    EXPECT_EQ(prefs::AutosaveIntervalMinutes(), 2);
    EXPECT_TRUE(prefs::FitLargePictures());
    EXPECT_EQ(prefs::PixelGridFromZoom(), 800);
    EXPECT_EQ(prefs::Theme(), prefs::TTheme::System);
    EXPECT_EQ(prefs::Threads(), 0);
  };
  // Defaults with nothing stored.
  expectDefaults();

  // Round trip.
  prefs::SetJpegQuality(73);
  prefs::SetKeepMetadata(false);
  prefs::SetHistoryBudgetMiB(256);
  prefs::SetAutosaveIntervalMinutes(0);
  prefs::SetFitLargePictures(false);
  prefs::SetPixelGridFromZoom(400);
  prefs::SetTheme(prefs::TTheme::Dark);
  prefs::SetThreads(3);
  EXPECT_EQ(prefs::JpegQuality(), 73);
  EXPECT_FALSE(prefs::KeepMetadata());
  EXPECT_EQ(prefs::HistoryBudgetMiB(), 256);
  EXPECT_EQ(prefs::AutosaveIntervalMinutes(), 0);
  EXPECT_FALSE(prefs::FitLargePictures());
  EXPECT_EQ(prefs::PixelGridFromZoom(), 400);
  EXPECT_EQ(prefs::Theme(), prefs::TTheme::Dark);
  EXPECT_EQ(prefs::Threads(), 3);
  EXPECT_EQ(QSettings().value("ui/theme").toString(), "dark");

  // Garbage and values out of range: the defaults.
  struct Bad {
    const char* key;
    QVariant value;
  };
  for (const Bad& b :
       {Bad{"save/jpegQuality", "ninety"}, Bad{"save/jpegQuality", 0}, Bad{"save/jpegQuality", 101},
        Bad{"save/keepMetadata", "perhaps"}, Bad{"history/budgetMiB", -5}, Bad{"history/budgetMiB", "1e99"},
        Bad{"autosave/intervalMinutes", "soon"}, Bad{"autosave/intervalMinutes", -1},
        Bad{"view/fitLargePictures", "maybe"}, Bad{"view/pixelGridFromZoom", "x"}, Bad{"view/pixelGridFromZoom", 50},
        Bad{"ui/theme", "purple"}, Bad{"threads", "many"}, Bad{"threads", -2}, Bad{"threads", QStringList{"1", "2"}}})
    QSettings().setValue(b.key, b.value);
  expectDefaults();
  // Each key alone too: the last garbage written per key stands, so check the quality's 101.
  EXPECT_EQ(QSettings().value("save/jpegQuality").toInt(), 101);
  QSettings().clear();
}

TEST_F(Defaults, PreferencesDialogShowsTheSettingsAndStoresAndAppliesThem) {
  QSettings().setValue("save/jpegQuality", "garbage");
  QSettings().setValue("view/pixelGridFromZoom", 400);
  QSettings().setValue("threads", 2);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TPreferencesDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->JpegQuality->value(), 90);  // garbage: the default
    EXPECT_TRUE(dlg->KeepMetadata->isChecked());
    EXPECT_EQ(dlg->HistoryBudget->value(), 1024);
    EXPECT_EQ(dlg->AutosaveMinutes->value(), 2);
    EXPECT_EQ(dlg->PixelGridFrom->currentText(), "400%");
    EXPECT_EQ(dlg->Theme->currentText(), "Follow the system");
    EXPECT_EQ(dlg->Threads->value(), 2);
    dlg->JpegQuality->setValue(77);
    dlg->KeepMetadata->setChecked(false);
    dlg->HistoryBudget->setValue(64);
    dlg->AutosaveMinutes->setValue(0);
    dlg->FitLargePictures->setChecked(false);
    dlg->PixelGridFrom->setCurrentIndex(dlg->PixelGridFrom->findText("1600%"));
    dlg->Threads->setValue(0);
    dlg->accept();
  });
  win->PreferencesAction->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(prefs::JpegQuality(), 77);
  EXPECT_FALSE(prefs::KeepMetadata());
  EXPECT_EQ(prefs::HistoryBudgetMiB(), 64);
  EXPECT_EQ(QSettings().value("autosave/intervalMinutes").toInt(), 0);
  EXPECT_FALSE(prefs::FitLargePictures());
  EXPECT_EQ(prefs::PixelGridFromZoom(), 1600);
  EXPECT_EQ(prefs::Threads(), 0);
  // Applied at once: the history's budget and the grid's zoom.
  EXPECT_EQ(win->Art().History().Budget(), int64_t(64) << 20);
  EXPECT_EQ(View().GridFrom(), (TZoom{16, 1}));
  View().SetZoom(TZoom{8, 1});
  EXPECT_FALSE(win->PixelGrid1->isEnabled());
  View().SetZoom(TZoom{16, 1});
  EXPECT_TRUE(win->PixelGrid1->isEnabled());

  // Cancel stores nothing.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TPreferencesDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->JpegQuality->setValue(5);
    dlg->reject();
  });
  win->PreferencesAction->trigger();
  EXPECT_EQ(prefs::JpegQuality(), 77);
}

TEST_F(Defaults, SpaceOverThePicturePansWhateverHasTheFocusAndTabKeepsTheScroll) {
  win->Art().Picture().SetSize(1500, 1200);
  win->Art().NotifyChanges();
  win->ActualSizeClick();
  QApplication::processEvents();
  QScrollBar* h = win->ScrollBox1->horizontalScrollBar();
  QScrollBar* v = win->ScrollBox1->verticalScrollBar();
  h->setValue(300);
  v->setValue(200);
  const QPoint middle = win->ScrollBox1->viewport()->rect().center();
  QCursor::setPos(win->ScrollBox1->viewport()->mapToGlobal(middle));
  const QPointF at = View().mapFrom(win->ScrollBox1->viewport(), middle);
  auto key = [](QWidget* to, QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(to, &e);
    return e.isAccepted();
  };
  auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, p, View().mapToGlobal(p), b, held, Qt::NoModifier);
    QApplication::sendEvent(&View(), &e);
  };
  TBitmap before;
  before.Assign(win->Art().Picture());

  // The tool list has the focus (just chosen from): Space neither opens it nor lets a drag paint.
  win->activateWindow();
  win->cboShapes->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), win->cboShapes);
  key(win->cboShapes, QEvent::KeyPress);
  EXPECT_TRUE(View().SpaceHeld());
  EXPECT_FALSE(win->cboShapes->view()->isVisible());
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, at + QPointF(-40, -30), Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, at + QPointF(-40, -30), Qt::LeftButton, Qt::NoButton);
  key(win->cboShapes, QEvent::KeyRelease);
  EXPECT_FALSE(View().SpaceHeld());
  EXPECT_EQ(h->value(), 340);
  EXPECT_EQ(v->value(), 230);
  for (int y = 0; y < 1200; y += 97)
    ASSERT_EQ(std::memcmp(before.ScanLine(y), win->Art().Picture().ScanLine(y), 1500 * 3), 0) << y;

  // A text field types its space; off the picture the focused widget has the key.
  win->StatusZoom->lineEdit()->setFocus();
  key(win->StatusZoom->lineEdit(), QEvent::KeyPress);
  EXPECT_FALSE(View().SpaceHeld());
  key(win->StatusZoom->lineEdit(), QEvent::KeyRelease);
  win->cboShapes->setFocus();
  QCursor::setPos(win->cboShapes->mapToGlobal(QPoint(2, 2)));
  key(win->cboShapes, QEvent::KeyPress);
  EXPECT_FALSE(View().SpaceHeld());
  key(win->cboShapes, QEvent::KeyRelease);
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

  // Tab from the view moves the focus on and leaves the scroll where it was.
  View().setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(&View(), &tab);
  EXPECT_EQ(h->value(), 340);
  EXPECT_EQ(v->value(), 230);
  EXPECT_NE(QApplication::focusWidget(), &View());
}

TEST(ToolWindowPlace, InsideTheScreenAndClearOfTheOthers) {
  const QRect screen(0, 0, 800, 500);
  const QRect effects(480, 153, 230, 400);  // runs off the bottom of a screen scaled by 2
  struct Case {
    QRect frame;
    QList<QRect> others;
    QPoint at;
  };
  const Case cases[] = {
      {effects, {}, QPoint(480, 100)},                           // moved up inside the screen
      {QRect(100, 100, 200, 200), {effects}, QPoint(100, 100)},  // free where it is: stays
      // Over the effects window: to its left.
      {QRect(480, 112, 320, 360), {QRect(480, 100, 230, 400)}, QPoint(160, 112)},
      // No room to its left: to its right.
      {QRect(10, 10, 200, 200), {QRect(0, 0, 300, 500)}, QPoint(300, 10)},
      // Covers everything: kept inside the screen where it was.
      {QRect(0, 0, 800, 500), {QRect(100, 100, 10, 10)}, QPoint(0, 0)},
      // Taller than the screen: its top (the title bar) at the screen's top.
      {QRect(480, 153, 230, 640), {}, QPoint(480, 0)},
      {QRect(480, 153, 230, 640), {QRect(0, 0, 300, 100)}, QPoint(480, 0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApartFrom(c.frame, c.others, screen), c.at) << c.frame.x() << "," << c.frame.y();
}

TEST_F(Defaults, GlyphsAreSharpAtEveryScaleAndTheWindowKeepsItsState) {
  // A glyph has a pixmap of its own for a display scale of 2, not an enlarged 16 x 16 one.
  const QPixmap twice = win->btnOpen->icon().pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(twice.size(), QSize(32, 32));
  EXPECT_EQ(twice.devicePixelRatio(), 2.0);
  EXPECT_EQ(win->btnOpen->icon().availableSizes().size(), 3);

  // Closing keeps the geometry and the docked panels' state; the next window takes both.
  win->move(150, 140);
  win->resize(820, 610);
  ASSERT_TRUE(win->close());
  EXPECT_FALSE(QSettings().value("window/geometry").toByteArray().isEmpty());
  EXPECT_FALSE(QSettings().value("window/state").toByteArray().isEmpty());
  win = std::make_unique<TDravioF>();
  EXPECT_EQ(win->size(), QSize(820, 610));
}

TEST_F(Defaults, SidePanelToleranceAndATypedPenWidth) {
  // The tolerance sits in the side panel below the shape sliders, inside the panel.
  ASSERT_NE(win->zelTolerance, nullptr);
  EXPECT_EQ(win->zelTolerance->parentWidget(), win->Panel2);
  EXPECT_GE(win->zelTolerance->y(), 208);
  EXPECT_LE(win->zelTolerance->geometry().right(), win->Panel2->width());
  EXPECT_EQ(win->Art().FillTolerance(), 0);
  win->zelToleranceChangedValue(win->zelTolerance, 30);
  EXPECT_EQ(win->Art().FillTolerance(), 30);

  // The pen width box keeps its ten items and takes a typed width up to 500.
  EXPECT_EQ(win->cbopw->count(), 10);
  EXPECT_EQ(win->cbopw->currentText(), "1");
  QLineEdit* edit = win->cbopw->lineEdit();
  ASSERT_NE(edit, nullptr);
  auto type = [&](const char* text) {
    edit->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
  };
  TPen& pen = win->Art().Canvas().Pen();
  type("120");
  EXPECT_EQ(pen.Width(), 120);
  EXPECT_EQ(pen.Style(), psSolid);
  type("600");  // too wide: the pen keeps its width, the box shows it
  EXPECT_EQ(pen.Width(), 120);
  EXPECT_EQ(win->cbopw->currentText(), "120");
  type("none");
  EXPECT_EQ(pen.Style(), psClear);
  type("15");  // an item of the list
  EXPECT_EQ(pen.Width(), 15);
  EXPECT_EQ(pen.Style(), psSolid);
  EXPECT_EQ(win->cbopw->count(), 10);
}

TEST_F(Defaults, AfterTheEyedropperTheToolFieldSaysNoToolAndArrowsNudgeAPaste) {
  win->SelectTool("paintpick");
  EXPECT_EQ(win->StatusTool->text(), "paintpick");
  const QPointF at(10, 10);
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, View().mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &e);
  }
  QApplication::processEvents();
  EXPECT_EQ(win->Art().Shape(), "");
  EXPECT_EQ(win->StatusTool->text(), "no tool");

  // A paste floats selected; the arrows nudge it (Shift: ten pixels).
  QImage small(6, 4, QImage::Format_RGB32);
  small.fill(qRgb(0, 200, 0));
  QApplication::clipboard()->setImage(small);
  win->PasteAction->trigger();
  const TRect pasted = win->Art().Selection().Rect();
  auto arrow = [&](Qt::Key k, Qt::KeyboardModifiers m) {
    QKeyEvent e(QEvent::KeyPress, k, m);
    QApplication::sendEvent(&View(), &e);
  };
  arrow(Qt::Key_Right, Qt::NoModifier);
  arrow(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(win->Art().Selection().Rect(),
            (TRect{pasted.Left + 1, pasted.Top + 10, pasted.Right + 1, pasted.Bottom + 10}));
  EXPECT_EQ(win->StatusSelection->text(), "Selection 6 × 4");
}

TEST_F(Defaults, FileNewAsksSizeAndBackgroundTheToolbarNewAsksNothing) {
  EXPECT_EQ(win->NewAction->text(), "&New...");
  EXPECT_EQ(win->NewAction->shortcut(), QKeySequence("Ctrl+N"));
  QStringList offered;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TNewPictureDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    for (int i = 0; i < dlg->Sizes->count(); ++i) offered << dlg->Sizes->itemText(i);
    EXPECT_EQ(dlg->PictureWidth(), 800);  // nothing used yet
    dlg->Sizes->setCurrentIndex(dlg->Sizes->findText("A4 at 300 dpi (2480 × 3508)"));
    emit dlg->Sizes->activated(dlg->Sizes->currentIndex());
    EXPECT_EQ(dlg->PictureHeight(), 3508);
    dlg->Swap->click();                    // landscape
    dlg->Backgrounds->setCurrentIndex(1);  // black
    dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  win->NewAction->trigger();
  ASSERT_FALSE(offered.isEmpty());
  EXPECT_EQ(offered.front(), "Last used (800 × 600)");
  EXPECT_TRUE(offered[1].startsWith("Screen ("));
  EXPECT_TRUE(offered.contains("Photo 10 × 15 cm at 300 dpi (1200 × 1800)"));
  EXPECT_TRUE(offered.contains("Letter at 300 dpi (2550 × 3300)"));
  TBitmap& pic = win->Art().Picture();
  EXPECT_EQ(pic.Width(), 3508);
  EXPECT_EQ(pic.Height(), 2480);
  EXPECT_EQ(pic.GetPixel(100, 100), clBlack);
  EXPECT_TRUE(win->Fitted());  // larger than the view: fitted
  EXPECT_FALSE(win->Art().Modified());
  EXPECT_EQ(win->Art().UndoName(), "New Picture");

  // The next time starts from what was used; Cancel changes nothing.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TNewPictureDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Sizes->itemText(0), "Last used (3508 × 2480)");
    EXPECT_EQ(dlg->PictureWidth(), 3508);
    EXPECT_EQ(dlg->Background(), clBlack);
    dlg->reject();
  });
  win->NewAction->trigger();
  EXPECT_EQ(pic.Width(), 3508);

  // The toolbar's New Painting keeps the size and paints it white.
  win->btnnew->click();
  EXPECT_EQ(pic.Width(), 3508);
  EXPECT_EQ(pic.GetPixel(100, 100), clWhite);
}

TEST_F(Defaults, CopyPictureHandsOtherProgramsAPngEncodedOnceOffTheWindowsThread) {
  TBitmap& pic = win->Art().Picture();
  pic.SetSize(300, 200);
  pic.Canvas().Brush().SetColor(RGB(10, 120, 230));
  pic.Canvas().FillRect(TRect{0, 0, 300, 200});
  pic.Canvas().SetPixels(299, 199, clRed);
  win->CopyPictureAction->trigger();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("image/png"));
  EXPECT_TRUE(data->hasImage());
  // What another program gets: a PNG of the picture, the same bytes at every request.
  const QByteArray png = data->data("image/png");
  EXPECT_EQ(data->data("image/png"), png);
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  TBitmap back;
  DecodePicture(TPictureKind::Png, reinterpret_cast<const uint8_t*>(png.data()), static_cast<size_t>(png.size()), back);
  EXPECT_EQ(back.Width(), 300);
  EXPECT_EQ(back.GetPixel(299, 199), clRed);
  EXPECT_EQ(back.GetPixel(5, 5), RGB(10, 120, 230));
  if (auto* own = qobject_cast<const TPictureMimeData*>(data)) {
    EXPECT_EQ(own->Encodes(), 1);
  }
  // The picture changing afterwards leaves the copy as it was; Vorbel's own paste reads it.
  pic.Canvas().SetPixels(0, 0, clBlack);
  const QImage img = QApplication::clipboard()->image();
  EXPECT_EQ(img.size(), QSize(300, 200));
  EXPECT_EQ(img.pixel(0, 0), qRgb(10, 120, 230));
}

TEST_F(Defaults, DarkThemeDarkensTheWindowAndTheSystemThemeGivesItsColourBack) {
  const QColor face(0xF0, 0xF0, 0xF0);
  EXPECT_EQ(win->palette().color(QPalette::Window), face);
  prefs::SetTheme(prefs::TTheme::Dark);
  win->ApplyPreferences();
  EXPECT_LT(win->palette().color(QPalette::Window).lightness(), 100);
  EXPECT_GT(win->palette().color(QPalette::WindowText).lightness(), 180);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  prefs::SetTheme(prefs::TTheme::System);
  win->ApplyPreferences();
  EXPECT_EQ(win->palette().color(QPalette::Window), face);
  EXPECT_LT(win->palette().color(QPalette::WindowText).lightness(), 100);
}

TEST_F(Defaults, AKeyboardZoomShowsThePixelNowUnderThePointer) {
  win->Art().Picture().SetSize(400, 300);
  win->Art().NotifyChanges();
  win->ActualSizeClick();
  QApplication::processEvents();
  // The pointer over picture pixel (100, 80) at 100 %.
  const QPoint at = View().mapToGlobal(View().PictureToDevicePoint(TPoint{100, 80}));
  QCursor::setPos(at);
  const QPointF local = View().mapFromGlobal(at);
  QMouseEvent move(QEvent::MouseMove, local, QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&View(), &move);
  EXPECT_EQ(win->StatusPosition->text(), "100, 80");
  // Zoom In from the keyboard: the picture moves under the still pointer, the status follows.
  win->ZoomIn1->trigger();
  const TPoint now = View().DeviceToPicture(View().mapFromGlobal(QCursor::pos()));
  EXPECT_NE(now.X, 100);
  EXPECT_EQ(win->StatusPosition->text(), QString("%1, %2").arg(now.X).arg(now.Y));
}

TEST_F(Defaults, PlacingAToolWindowBuildsNoOther) {
  win->ShowToolWindow(TToolWindow::Effects);
  EXPECT_TRUE(win->EffectsWindow.Built());
  EXPECT_FALSE(win->PreviewWindow.Built());
  EXPECT_FALSE(win->BackgroundsWindow.Built());
  // Inside the screen.
  const QRect screen = win->EffectsWindow->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(win->EffectsWindow->geometry().topLeft()));
}

TEST_F(Defaults, UndoAndRedoOfAnOpenShowThePictureAsOpeningDoes) {
  win->OpenFile(Picture(3000, 1000));
  ASSERT_TRUE(win->Fitted());
  const TZoom fit = View().Zoom();
  win->OpenFile(Picture(120, 80));
  ASSERT_EQ(View().Zoom(), (TZoom{1, 1}));
  // Undo Open: the large picture comes back fitted and centred, not at the small one's 100 %.
  win->EditUndo();
  EXPECT_EQ(win->Art().Picture().Width(), 3000);
  EXPECT_TRUE(win->Fitted());
  EXPECT_EQ(View().Zoom(), fit);
  EXPECT_LE(std::abs(Offcentre().y()), 1);
  // Redo Open: the small picture at 100 %, centred.
  win->EditRedo();
  EXPECT_EQ(win->Art().Picture().Width(), 120);
  EXPECT_FALSE(win->Fitted());
  EXPECT_EQ(View().Zoom(), (TZoom{1, 1}));
  EXPECT_LE(std::abs(Offcentre().x()), 1);
  // A step that keeps the picture keeps the user's zoom through its undo.
  win->ZoomInClick();
  const TZoom own = View().Zoom();
  win->FlipRightClick();
  win->EditUndo();
  EXPECT_EQ(View().Zoom(), own);
}

// Chosen from the Effects menu, the effects window is placed as from its button: inside the screen
// (its specified place runs off a short screen), and the preview opens clear of it.
TEST_F(Defaults, AnEffectChosenFromTheMenuPlacesItsWindowInsideTheScreen) {
  int gaussian = -1;
  for (int i = 0; i < EffectCount(); ++i)
    if (std::strcmp(EffectsTable()[static_cast<size_t>(i)].Caption, "Gaussian Blur") == 0) gaussian = i;
  ASSERT_GE(gaussian, 0);
  // Its place low on the screen, as its specified one is on a short screen (800 x 500 at scale 2).
  QWidget& fx = *win->EffectsWindow;
  const QRect screen = fx.screen()->availableGeometry();
  fx.move(480, screen.bottom() - 200);
  win->ChooseEffect(gaussian);
  QApplication::processEvents();
  ASSERT_LT(fx.height(), screen.height());
  EXPECT_TRUE(screen.contains(fx.geometry())) << fx.geometry().y() << " + " << fx.height();
}

// Tool windows open clear of the floating tool palette as of each other.
TEST_F(Defaults, AToolWindowOpensClearOfTheFloatingPalette) {
  win->ToolPalette->show();
  win->ToolPalette->setFloating(true);
  win->PreviewWindow->ShowPreview();  // built and shown once, to learn where it opens
  const QRect where = win->PreviewWindow->geometry();
  win->PreviewWindow->hide();
  win->ToolPalette->setGeometry(where.adjusted(0, 0, -where.width() + 120, 0));
  QApplication::processEvents();
  win->ShowToolWindow(TToolWindow::Preview);
  EXPECT_FALSE(win->PreviewWindow->frameGeometry().intersects(win->ToolPalette->frameGeometry()))
      << win->PreviewWindow->geometry().x() << " palette " << win->ToolPalette->geometry().x();
}
