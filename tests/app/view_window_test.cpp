// The main window around the view: View menu, wheel, status bar, active tool, the toolbar when
// narrow, the text overlay over a scrolled or zoomed picture, its font dialog, dialog parents.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <map>

#include "app/DravioU.h"
#include "app/ToolPalette.h"
#include "app/JpegPreviewU.h"
#include "app/QtHost.h"
#include "app/SurfaceView.h"
#include "app/view_layout.h"
#include "app/ZoomBox.h"
#include "controls/zelDrawText.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

class ViewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    win = std::make_unique<TDravioF>();
    win->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    win.reset();
    SetHost(nullptr);
  }
  TSurfaceView& View() { return *win->ArtView(); }
  void Move(QPointF device) {
    QMouseEvent e(QEvent::MouseMove, device, View().mapToGlobal(device), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&View(), &e);
  }
  void Wheel(QPointF device, int dy, Qt::KeyboardModifiers mods) {
    QWheelEvent e(device, View().mapToGlobal(device), QPoint(), QPoint(0, dy), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(&View(), &e);
  }
  void NewPicture(int w, int h) {
    win->Art().Picture().SetSize(w, h);
    win->Art().NotifyChanges();
    QApplication::processEvents();
  }
  QString Status() const {
    return QStringList{win->StatusPosition->text(), win->StatusColour->text(), win->StatusSize->text(),
                       win->StatusZoom->currentText(), win->StatusTool->text()}
        .join(" | ");
  }
  QPoint Scrolled() const {
    return QPoint(win->ScrollBox1->horizontalScrollBar()->value(), win->ScrollBox1->verticalScrollBar()->value());
  }

  THeadlessHost host;
  std::unique_ptr<TDravioF> win;
};

}  // namespace

TEST(ViewLayout, ColourTextStartGeometryAndOverlayPlace) {
  EXPECT_EQ(ColourText(RGB(255, 0, 16)), "#FF0010");
  EXPECT_EQ(ColourText(clWhite), "#FFFFFF");
  EXPECT_EQ(ColourText(RGB(1, 2, 3)), "#010203");

  struct Case {
    QRect wanted, available, want;
  };
  const QMargins frame(4, 32, 4, 4);
  const Case cases[] = {
      // Scale 1 on 1920 x 1080: as laid out.
      {{124, 116, 700, 530}, {0, 0, 1920, 1040}, {124, 116, 700, 530}},
      // Scale 2: 960 x 540 logical, minus a panel: moved up and shrunk to fit.
      {{124, 116, 700, 530}, {0, 0, 960, 516}, {124, 0, 700, 480}},
      // Scale 1.5: 1280 x 720 logical, minus a panel: moved up only.
      {{124, 116, 700, 530}, {0, 0, 1280, 660}, {124, 94, 700, 530}},
      // A screen narrower than the window, and one to the right of another.
      {{124, 116, 700, 530}, {0, 0, 600, 800}, {0, 116, 592, 530}},
      {{124, 116, 700, 530}, {1920, 0, 1280, 1000}, {1920, 116, 700, 530}},
  };
  for (const Case& c : cases) {
    QRect got = StartGeometry(c.wanted, c.available, frame);
    EXPECT_EQ(got, c.want) << c.available.width() << "x" << c.available.height();
    EXPECT_TRUE(c.available.contains(QRect(got.topLeft(), got.size() + QSize(8, 36))));
  }

  const QRect seen(0, 0, 256, 256);
  EXPECT_EQ(OverlayPlace(QRect(10, 10, 100, 50), seen), QRect(10, 10, 100, 50));    // inside: stays
  EXPECT_EQ(OverlayPlace(QRect(144, 288, 113, 89), seen), QRect(71, 83, 113, 89));  // below: into the middle
  EXPECT_EQ(OverlayPlace(QRect(0, 0, 300, 100), seen), QRect(0, 78, 300, 100));     // too wide: from the left
  EXPECT_EQ(OverlayPlace(QRect(5, 5, 40, 40), QRect(1000, 500, 400, 300)), QRect(1180, 630, 40, 40));
}

TEST(ViewLayout, NoTextIsAppendedToWindowTitles) {
  TestApp();
  SetUpApplication();
  // Qt appends a display name, when one is set, to every window's title.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}

// A key press that matches two shortcuts triggers neither (Qt reports it as ambiguous). On X11
// a shifted key is matched as its symbol with and without Shift and as Shift with the key's own
// symbol: Ctrl+Shift+0 on a US keyboard matches Ctrl+Shift+), Ctrl+) and Ctrl+Shift+0.
TEST_F(ViewWindow, NoKeyPressMatchesTwoShortcuts) {
  std::map<QString, QStringList> owners;  // a key sequence -> the actions it triggers
  for (QAction* a : win->findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts()) owners[k.toString()] << a->text();
  for (const auto& [key, actions] : owners) EXPECT_EQ(actions.size(), 1) << key.toStdString();
  const std::pair<char, char> shifted[] = {{'0', ')'}, {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'},
                                           {'5', '%'}, {'6', '^'}, {'7', '&'}, {'8', '*'}, {'9', '('},
                                           {'=', '+'}, {'-', '_'}, {'/', '?'}, {'.', '>'}, {',', '<'}};
  for (const char* mods : {"", "Ctrl+", "Alt+", "Ctrl+Alt+"})
    for (auto [base, symbol] : shifted) {
      const QString m = mods;
      QStringList matched;
      for (const QString& candidate : {m + "Shift+" + symbol, m + symbol, m + "Shift+" + base})
        if (owners.count(QKeySequence(candidate).toString())) matched << candidate;
      EXPECT_LE(matched.size(), 1) << matched.join(", ").toStdString();
    }
}

TEST_F(ViewWindow, ViewMenuZoomsStepsAndFits) {
  QStringList items;
  for (QAction* a : win->View1->actions()) items << a->text() + "=" + a->shortcut().toString();
  EXPECT_EQ(items, (QStringList{"Zoom &In=Ctrl++", "Zoom &Out=Ctrl+-", "&Actual Size=Ctrl+0",
                                "&Fit to Window=Ctrl+Shift+0", "=", "Pixel &Grid=Ctrl+'", "=", "Tool &Palette="}));
  EXPECT_TRUE(win->ZoomIn1->shortcuts().contains(QKeySequence("Ctrl+=")));
  // The View menu right after Edit.
  QStringList menus;
  for (QAction* a : win->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus.indexOf("&Edit") + 1, menus.indexOf("&View"));

  EXPECT_EQ(win->StatusZoom->currentText(), "100%");
  win->ZoomIn1->trigger();
  EXPECT_EQ(View().Zoom(), (TZoom{2, 1}));
  EXPECT_EQ(View().size(), QSize(512, 512));
  EXPECT_EQ(win->StatusZoom->currentText(), "200%");
  win->ZoomOut1->trigger();
  win->ZoomOut1->trigger();
  EXPECT_EQ(win->StatusZoom->currentText(), "66.67%");
  EXPECT_EQ(View().size(), QSize(171, 171));  // ceil(256 * 2 / 3)
  win->ActualSize1->trigger();
  EXPECT_EQ(View().Zoom(), (TZoom{1, 1}));

  EXPECT_FALSE(win->PixelGrid1->isEnabled());
  View().SetZoom(TZoom{8, 1});
  EXPECT_TRUE(win->PixelGrid1->isEnabled());
  win->PixelGrid1->trigger();
  EXPECT_TRUE(View().PixelGrid());

  NewPicture(5120, 2880);
  win->FitToWindow1->trigger();
  const QSize room = win->ScrollBox1->maximumViewportSize();
  EXPECT_LE(View().width(), room.width());
  EXPECT_LE(View().height(), room.height());
  EXPECT_TRUE(View().width() == room.width() || View().height() == room.height()) << View().size().width();
}

TEST_F(ViewWindow, CtrlWheelZoomsAboutTheCursorShiftWheelScrollsSideways) {
  NewPicture(2000, 2000);
  win->ScrollBox1->horizontalScrollBar()->setValue(300);
  win->ScrollBox1->verticalScrollBar()->setValue(200);
  const QPointF at(400, 300);  // picture pixel (400, 300), 100 and 100 into the viewport
  Wheel(at, 120, Qt::ControlModifier);
  EXPECT_EQ(View().Zoom(), (TZoom{2, 1}));
  // The same picture point stays under the cursor.
  EXPECT_EQ(Scrolled(), QPoint(800 - 100, 600 - 100));
  Wheel(QPointF(800, 600), -120, Qt::ControlModifier);
  EXPECT_EQ(View().Zoom(), (TZoom{1, 1}));
  EXPECT_EQ(Scrolled(), QPoint(300, 200));

  Wheel(at, -120, Qt::ShiftModifier);
  EXPECT_GT(Scrolled().x(), 300);
  EXPECT_EQ(Scrolled().y(), 200);
}

TEST_F(ViewWindow, StatusBarTellsPositionColourSizeZoomAndTool) {
  win->Art().Picture().Canvas().SetPixels(3, 4, RGB(255, 0, 16));
  Move(QPointF(3, 4));
  EXPECT_EQ(Status(), "3, 4 | #FF0010 | 256 × 256 | 100% | line");
  View().SetZoom(TZoom{4, 1});
  Move(QPointF(15.5, 19));
  EXPECT_EQ(Status(), "3, 4 | #FF0010 | 256 × 256 | 400% | line");
  Move(QPointF(2000, 19));  // off the picture
  EXPECT_EQ(Status(), " |  | 256 × 256 | 400% | line");
  Move(QPointF(15.5, 19));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&View(), &leave);  // the cursor leaves the view
  EXPECT_EQ(Status(), " |  | 256 × 256 | 400% | line");
  NewPicture(300, 200);
  EXPECT_EQ(win->StatusSize->text(), "300 × 200");

  // The tool: from the buttons, from the list, and the buttons show which one is active.
  EXPECT_TRUE(win->btnLine->isChecked());
  win->btnfreehand->click();
  EXPECT_EQ(win->StatusTool->text(), "freehand");
  EXPECT_TRUE(win->btnfreehand->isChecked());
  EXPECT_FALSE(win->btnLine->isChecked());
  win->btnfreehand->click();  // clicking the active tool keeps it shown active
  EXPECT_TRUE(win->btnfreehand->isChecked());
  win->cboShapes->setCurrentIndex(win->cboShapes->findText("ellipse"));
  win->cboShapesClick();
  EXPECT_TRUE(win->btnEllipse->isChecked());
  EXPECT_FALSE(win->btnfreehand->isChecked());
  win->cboShapes->setCurrentIndex(win->cboShapes->findText("decooval"));
  win->cboShapesClick();
  EXPECT_EQ(win->StatusTool->text(), "decooval");
  for (QToolButton* b : {win->btnfreehand, win->btnLine, win->btnRectangle, win->btnEllipse, win->btnairbrush})
    EXPECT_FALSE(b->isChecked());
}

TEST_F(ViewWindow, SelectionToolIsShownAsTheActiveTool) {
  QToolButton* painting[] = {win->btnfreehand, win->btnLine, win->btnRectangle, win->btnEllipse, win->btnairbrush};
  win->btnSelect->click();
  EXPECT_EQ(win->StatusTool->text(), "selection");
  EXPECT_TRUE(win->btnSelect->isChecked());
  for (QToolButton* b : painting) EXPECT_FALSE(b->isChecked());
  win->btnRectangle->click();
  EXPECT_EQ(win->StatusTool->text(), "rectangle");
  EXPECT_FALSE(win->btnSelect->isChecked());
  EXPECT_TRUE(win->btnRectangle->isChecked());
  // A paste floats in the selection tool: it becomes the active tool again.
  win->Art().Picture().Canvas().SetPixels(3, 4, RGB(255, 0, 16));
  win->CopyAction->trigger();
  win->PasteAction->trigger();
  EXPECT_EQ(win->StatusTool->text(), "selection");
  EXPECT_FALSE(win->btnRectangle->isChecked());
  win->cboShapes->setCurrentIndex(win->cboShapes->findText("line"));
  win->cboShapesClick();
  EXPECT_EQ(win->StatusTool->text(), "line");
  EXPECT_FALSE(win->btnSelect->isChecked());
  EXPECT_TRUE(win->btnLine->isChecked());
}

TEST_F(ViewWindow, ANarrowWindowScrollsItsToolbar) {
  // The widths below are the window's own, without the tool palette beside the picture.
  win->ToolPalette->hide();
  win->resize(420, 530);
  QApplication::processEvents();
  // Every toolbar control keeps its place and size; the toolbar scrolls to reach them.
  EXPECT_EQ(win->btnairbrush->geometry(), QRect(656, 8, 23, 22));
  EXPECT_GE(win->Panel1->width(), win->btnairbrush->geometry().right() + 1);
  QScrollBar* bar = win->ToolbarScroller->horizontalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  // The bar lies below the row, not over it.
  EXPECT_GE(win->ToolbarScroller->viewport()->height(), 41);
  win->resize(900, 530);
  QApplication::processEvents();
  EXPECT_EQ(win->ToolbarScroller->height(), 41);
}

TEST_F(ViewWindow, TextOverlayScrollsAndZoomsWithThePictureAndStampsUnderIt) {
  win->ToolPalette->hide();
  TzelDrawText& t = *win->zelDrawText1;
  // A small picture: the overlay opens inside it, not below it, and its caption fits.
  win->Text->trigger();
  QRect box = t.Box();
  EXPECT_TRUE(QRect(0, 0, 256, 256).contains(box)) << box.x() << "," << box.y();
  EXPECT_GE(box.width(), t.CaptionExtent().width());
  win->Text->trigger();

  NewPicture(2000, 2000);
  win->ScrollBox1->horizontalScrollBar()->setValue(600);
  win->ScrollBox1->verticalScrollBar()->setValue(500);
  QApplication::processEvents();
  win->Text->trigger();
  box = t.Box();
  const QRect seen(600, 500, win->ScrollBox1->viewport()->width(), win->ScrollBox1->viewport()->height());
  EXPECT_TRUE(seen.contains(box));
  // Scrolled further, the overlay stays on the same picture pixels.
  win->ScrollBox1->horizontalScrollBar()->setValue(650);
  QApplication::processEvents();
  EXPECT_EQ(t.mapTo(&View(), QPoint(0, 0)), box.topLeft());
  EXPECT_EQ(t.mapTo(win->ScrollBox1->viewport(), QPoint(0, 0)), box.topLeft() - QPoint(650, 500));
  // Zoomed, it covers the device pixels of its box.
  View().SetZoom(TZoom{3, 1});
  EXPECT_EQ(t.geometry(), View().PictureToDevice(TRect{box.left(), box.top(), box.right() + 1, box.bottom() + 1}));
  EXPECT_EQ(t.Box(), box);

  // Paint stamps exactly under it: every stamped pixel inside the box, none on its edge (the
  // caption is not cut off).
  t.PaintClick();
  TBitmap& pic = win->Art().Picture();
  QRect stamped;
  for (int y = 0; y < pic.Height(); y += 1)
    for (int x = box.left() - 50; x < box.right() + 50; ++x)
      if (pic.Canvas().Pixels(x, y) != clWhite && pic.Canvas().Pixels(x, y) != -1) stamped |= QRect(x, y, 1, 1);
  ASSERT_FALSE(stamped.isEmpty());
  EXPECT_TRUE(box.adjusted(1, 1, -1, -1).contains(stamped))
      << stamped.x() << "," << stamped.y() << " " << stamped.width() << "x" << stamped.height();
}

TEST_F(ViewWindow, FontDialogAnsweredOkKeepsTheFontAndAColourCanBeChosen) {
  TzelDrawText& t = *win->zelDrawText1;
  const TFont before = t.Font();
  ASSERT_TRUE(before.Style().Bold);
  ASSERT_EQ(before.Height(), -27);
  auto answer = [](std::function<void(QFontDialog&)> change) {
    QTimer::singleShot(0, [change] {
      auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      change(*dlg);
      dlg->accept();
    });
  };
  answer([](QFontDialog&) {});
  t.FontClick();
  EXPECT_EQ(t.Font().Name(), before.Name());
  EXPECT_EQ(t.Font().Height(), -27);
  EXPECT_TRUE(t.Font().Style().Bold);
  EXPECT_FALSE(t.Font().Style().Italic);
  // A size chosen in the dialog (points) is drawn at 96 / 72 pixels a point; the rest stays.
  answer([](QFontDialog& d) {
    QFont f = d.currentFont();
    f.setPointSize(30);
    d.setCurrentFont(f);
  });
  t.FontClick();
  EXPECT_EQ(t.Font().Height(), -40);
  EXPECT_TRUE(t.Font().Style().Bold);

  QTimer::singleShot(0, [] {
    QWidget* dlg = QApplication::activeModalWidget();
    ASSERT_NE(dlg, nullptr);
    dlg->setProperty("currentColor", QColor(0, 128, 255));
    QMetaObject::invokeMethod(dlg, "accept");
  });
  win->TextColour1->trigger();
  EXPECT_EQ(t.Font().Color(), RGB(0, 128, 255));
}

TEST_F(ViewWindow, DialogsOpenOverTheWindowTheyComeFrom) {
  TQtHost qt;
  qt.SetWindows(win.get(), win->ArtView());
  TJpegPreviewF jpeg(win->Art(), win.get());
  QWidget* parentSeen = nullptr;
  auto close = [&] {
    QTimer::singleShot(0, [&] {
      QWidget* dlg = QApplication::activeModalWidget();
      ASSERT_NE(dlg, nullptr);
      parentSeen = dlg->parentWidget();
      dlg->close();
    });
  };
  auto activate = [](QWidget* w) {
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), w);
  };
  jpeg.show();
  std::string v = "x";
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    activate(&jpeg);
    close();
    switch (kind) {
      case 0: qt.ShowMessage("from the JPEG window"); break;
      case 1: qt.ShowError("an error there"); break;
      case 2: qt.InputQuery("Vorbel Quick Backdrops", "Enter Name:", v); break;
      case 3: qt.ChooseFile(TFileDialog::SaveJpeg, v); break;
    }
    EXPECT_EQ(parentSeen, &jpeg);
  }
  // The main window active: over the main window.
  jpeg.hide();
  activate(win.get());
  close();
  qt.ShowMessage("from the main window");
  EXPECT_EQ(parentSeen, win.get());
}

// The tool windows stay on top; a modal dialog, from the main window or from the host, opens
// above them instead of partly hidden under one.
TEST_F(ViewWindow, ModalDialogsStayAboveTheToolWindows) {
  SetUpApplication();
  TQtHost qt;
  qt.SetWindows(win.get(), win->ArtView());
  const std::pair<const char*, std::function<void()>> dialogs[] = {{"Scale", [&] { win->ScaleClick(); }},
                                                                   {"Canvas Size", [&] { win->CanvasSizeClick(); }},
                                                                   {"unsaved changes",
                                                                    [&] {
                                                                      win->Art().Picture().Canvas().SetPixels(1, 1,
                                                                                                              clBlack);
                                                                      win->Art().NotifyChanges();
                                                                      win->MayDiscardChanges();
                                                                    }},
                                                                   {"message", [&] { qt.ShowMessage("a message"); }},
                                                                   {"open", [&] {
                                                                      std::string path;
                                                                      qt.ChooseFile(TFileDialog::OpenPicture, path);
                                                                    }}};
  for (const auto& [name, open] : dialogs) {
    SCOPED_TRACE(name);
    bool above = false, seen = false;
    QTimer::singleShot(0, [&] {
      QWidget* dlg = QApplication::activeModalWidget();
      ASSERT_NE(dlg, nullptr);
      seen = true;
      above = dlg->windowHandle() && dlg->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
      dlg->close();
    });
    open();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(above);
  }
}

TEST_F(ViewWindow, SpaceDragPansAndTheHostMovesTheCursorOntoThePixelAtAnyZoom) {
  NewPicture(2000, 2000);
  win->ScrollBox1->horizontalScrollBar()->setValue(300);
  win->ScrollBox1->verticalScrollBar()->setValue(200);
  auto key = [&](QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&View(), &e);
  };
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(View().mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&View(), &e);
  };
  win->Art().SetShape("freehand");
  key(QEvent::KeyPress);
  mouse(QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton);
  EXPECT_FALSE(win->Art().Stroke.Drawing);  // Space held: no painting
  // The picture follows the hand: dragged 50 left and 30 up, it scrolls 50 right and 30 down.
  QMouseEvent move(QEvent::MouseMove, QPointF(400, 300), QPointF(View().mapToGlobal(QPoint(400, 300)) - QPoint(50, 30)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&View(), &move);
  EXPECT_EQ(Scrolled(), QPoint(350, 230));
  mouse(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);
  key(QEvent::KeyRelease);
  mouse(QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton);
  EXPECT_TRUE(win->Art().Stroke.Drawing);  // Space let go: the tool again
  mouse(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);

  TQtHost qt;
  qt.SetWindows(win.get(), win->ArtView());
  for (TZoom z : {TZoom{1, 1}, TZoom{4, 1}, TZoom{3, 1}, TZoom{1, 2}}) {
    View().SetZoom(z);
    qt.MoveCursorTo(TPoint{101, 57});
    const QPoint at = View().mapFromGlobal(QCursor::pos());
    EXPECT_EQ(at, View().PictureToDevicePoint(TPoint{101, 57})) << ZoomText(z).toStdString();
    if (z.Den == 1) {
      EXPECT_EQ(View().DeviceToPicture(at), (TPoint{101, 57})) << ZoomText(z).toStdString();
    }
  }
}
