// The rectangle selection tool through the view at several zooms, and the main window's
// selection and Image menu commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <cstring>

#include "app/DravioU.h"
#include "app/SelectionTool.h"
#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// Delivers the event straight to the widget and returns once its handler has run. As Qt defines
// them, button is the one that changed and held is the state after the event: a left press passes
// left for both, a move no button with left held, a release left with nothing held.
void Send(QWidget& to, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, pos, to.mapToGlobal(pos), button, held, mods);
  QApplication::sendEvent(&to, &e);
}

void Key(QWidget& to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(&to, &e);
}

// A picture whose neighbouring pixels all differ.
void Pattern(TzelDrawImage& art, int w, int h) {
  art.Picture().SetSize(w, h);
  // One step right changes red by 37 and one step down by 11, modulo 256, so a result that is off
  // by a single pixel shows in a comparison.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      art.Picture().SetPixel(x, y, RGB((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x * y) & 127));
  // Cut and Delete fill the emptied pixels with the brush colour, and the clipboard test looks for
  // this value.
  art.Canvas().Brush().SetColor(0x203040);
  art.NotifyChanges();
  art.ClearHistory();
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// Drives a selection tool on a view of its own at one zoom.
struct TRig {
  // The order of these three matters: the view is built on the picture and the tool on the view,
  // and they are destroyed in reverse.
  TzelDrawImage art;
  TSurfaceView view{art};
  TSelectionTool tool{view};
  explicit TRig(TZoom z) {
    Pattern(art, 60, 40);
    view.SetZoom(z);
    view.resize(view.sizeHint().expandedTo(QSize(60 * z.Num / z.Den, 40 * z.Num / z.Den)));
    tool.Activate();
  }
  // A device point inside picture pixel p: its block's far corner when enlarged.
  QPointF At(TPoint p) {
    // QRect's right and bottom are the last pixels inside it. At 4:1 picture pixel (10, 5) covers
    // device pixels 40 to 43 by 20 to 23, so the point is (43.5, 23.5); at 1:1 it is (10.5, 5.5).
    // The far corner catches a conversion that rounds up into the next pixel.
    QRect d = view.PictureToDevice(TRect{p.X, p.Y, p.X + 1, p.Y + 1});
    return QPointF(d.right(), d.bottom()) + QPointF(0.5, 0.5);
  }
  // Plays a whole drag with the modifiers held throughout: press, a move to the halfway pixel, a
  // move to the end, release. The halfway point uses whole-number division, so {30, 20} to {10, 5}
  // passes through (20, 12).
  void Drag(TPoint from, TPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(view, QEvent::MouseButtonPress, At(from), Qt::LeftButton, Qt::LeftButton, mods);
    Send(view, QEvent::MouseMove, At(TPoint{(from.X + to.X) / 2, (from.Y + to.Y) / 2}), Qt::NoButton, Qt::LeftButton,
         mods);
    Send(view, QEvent::MouseMove, At(to), Qt::NoButton, Qt::LeftButton, mods);
    Send(view, QEvent::MouseButtonRelease, At(to), Qt::LeftButton, Qt::NoButton, mods);
  }
};

class SelectionTool : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
  }
  // Withdraws the pointer while the host still exists; the member is destroyed after this.
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
};

}  // namespace

TEST_F(SelectionTool, DragsHitTheSamePixelsAtEveryZoom) {
  struct Result {
    TRect afterSelect, afterSquare, afterResize, afterMove;
    std::unique_ptr<TBitmap> picture;
  };
  auto run = [](TZoom z) {
    TRig r(z);
    Result out;
    // The right and bottom of a selection are exclusive, so columns 10 to 30 and rows 5 to 20 give
    // {10, 5, 31, 21}.
    r.Drag({30, 20}, {10, 5});  // corners in any order, both inclusive
    out.afterSelect = r.art.Selection().Rect();
    // Starts outside the first selection, so a new one begins. The drag spans 8 by 4 pixels and
    // Shift makes the height 8 too: {40, 10, 48, 18}.
    r.Drag({40, 10}, {47, 13}, Qt::ShiftModifier);  // a square of the longer side
    out.afterSquare = r.art.Selection().Rect();
    r.Drag({47, 17}, {55, 30});  // the bottom right handle
    out.afterResize = r.art.Selection().Rect();
    // Moves 24 left and 6 up, from {40, 10, 56, 31} to {16, 4, 32, 25}. Shift+Right then adds 10
    // and Up takes off 1, which gives the {26, 3, 42, 24} expected below.
    r.Drag({44, 15}, {20, 9});  // inside, clear of the handles: moves the pixels
    Key(r.view, Qt::Key_Right, Qt::ShiftModifier);
    Key(r.view, Qt::Key_Up);
    out.afterMove = r.art.Selection().Rect();
    Key(r.view, Qt::Key_Return);
    out.picture = std::make_unique<TBitmap>();
    // A copy, because the rig and its picture are gone once run returns.
    out.picture->Assign(r.art.Picture());
    return out;
  };
  // The run at 1:1 is checked against written-out numbers before it serves as the measure for the
  // others; otherwise an error common to all zooms would pass.
  Result want = run(TZoom{1, 1});
  EXPECT_EQ(want.afterSelect, (TRect{10, 5, 31, 21}));
  EXPECT_EQ(want.afterSquare, (TRect{40, 10, 48, 18}));
  EXPECT_EQ(want.afterResize, (TRect{40, 10, 56, 31}));
  EXPECT_EQ(want.afterMove, (TRect{26, 3, 42, 24}));
  for (TZoom z : {TZoom{4, 1}, TZoom{2, 1}, TZoom{8, 1}}) {
    SCOPED_TRACE(z.Num);
    Result got = run(z);
    EXPECT_EQ(got.afterSelect, want.afterSelect);
    EXPECT_EQ(got.afterSquare, want.afterSquare);
    EXPECT_EQ(got.afterResize, want.afterResize);
    EXPECT_EQ(got.afterMove, want.afterMove);
    EXPECT_TRUE(SamePixels(*got.picture, *want.picture));
  }
}

TEST_F(SelectionTool, OutlineIsDrawnByTheViewNeverIntoThePicture) {
  TRig r(TZoom{4, 1});
  TBitmap before;
  before.Assign(r.art.Picture());
  r.Drag({5, 5}, {20, 15});
  EXPECT_TRUE(SamePixels(r.art.Picture(), before));
  QImage shown(r.view.size(), QImage::Format_RGB32);
  r.view.render(&shown);
  // The outline runs along the device edge of the selected block: black or white there.
  QRect d = r.view.PictureToDevice(r.art.Selection().Rect());
  int ink = 0;
  // The selection {5, 5, 21, 16} at 4:1 spans device columns 20 to 83. Without 8 at either end,
  // clear of the corners, the loop reads columns 28 to 74. That is 47 pixels, the same as 83 - 20
  // - 16, so a single one in another colour fails the check.
  for (int x = d.left() + 8; x < d.right() - 8; ++x) {
    QRgb c = shown.pixel(x, d.top());
    ink += c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255);
  }
  EXPECT_EQ(ink, d.right() - d.left() - 16);
  Key(r.view, Qt::Key_Escape);
  EXPECT_FALSE(r.art.Selection().Active());
}

TEST_F(SelectionTool, CtrlDragLeavesACopyAndAClickOutsideCommits) {
  TRig r(TZoom{1, 1});
  TBitmap before;
  before.Assign(r.art.Picture());
  r.Drag({2, 2}, {15, 15});
  // Carries the 14 x 14 block 20 pixels right, to {22, 2, 36, 16}. This does not overlap the
  // source at {2, 2, 16, 16}, so both places can be compared with the original pixels.
  r.Drag({8, 8}, {28, 8}, Qt::ControlModifier);
  EXPECT_TRUE(r.art.Selection().Floating());
  // A click outside: pressed and released on one pixel, nothing selected.
  Send(r.view, QEvent::MouseButtonPress, r.At({50, 30}), Qt::LeftButton, Qt::LeftButton);
  Send(r.view, QEvent::MouseButtonRelease, r.At({50, 30}), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(r.art.Selection().Floating());
  EXPECT_FALSE(r.art.Selection().Active());
  for (int y = 2; y <= 15; ++y)
    for (int x = 2; x <= 15; ++x) {
      EXPECT_EQ(r.art.Picture().GetPixel(x, y), before.GetPixel(x, y));
      EXPECT_EQ(r.art.Picture().GetPixel(x + 20, y), before.GetPixel(x, y));
    }
}

class MainWindowSelection : public SelectionTool {
 protected:
  // The base installs the host first, so it is already there while the window is built.
  void SetUp() override {
    SelectionTool::SetUp();
    win = std::make_unique<TDravioF>();
    Pattern(win->Art(), 40, 30);
  }
  void TearDown() override {
    // The window goes before the host is withdrawn, so its destructor still finds one.
    win.reset();
    SelectionTool::TearDown();
  }
  std::unique_ptr<TDravioF> win;
};

TEST_F(MainWindowSelection, ToolButtonAndKeyLeaveTheToolListAlone) {
  EXPECT_EQ(win->cboShapes->count(), 100);
  EXPECT_EQ(win->cboShapes->findText("select"), -1);
  EXPECT_EQ(win->btnSelect->geometry(), QRect(536, 8, 23, 22));
  win->btnSelect->click();
  EXPECT_EQ(win->ArtView()->ViewTool(), win->SelectionTool);
  win->SelectAllAction->trigger();
  // Moving makes the selection float, which gives the click on the line button something to
  // commit.
  MoveSelectionTo(win->Art(), {3, 3});
  EXPECT_TRUE(win->Art().Selection().Floating());
  win->btnLine->click();  // another tool commits and gives the mouse back
  EXPECT_EQ(win->ArtView()->ViewTool(), nullptr);
  EXPECT_FALSE(win->Art().Selection().Floating());
  EXPECT_FALSE(win->btnSelect->isChecked());
  EXPECT_EQ(win->Art().Shape(), "line");
}

TEST_F(MainWindowSelection, ClipboardCopyCutPasteAndDelete) {
  TzelDrawImage& art = win->Art();
  TBitmap before;
  before.Assign(art.Picture());
  // Without a selection Copy takes the whole picture.
  win->CopyAction->trigger();
  QImage clip = QApplication::clipboard()->image();
  ASSERT_EQ(clip.size(), QSize(40, 30));
  // QRgb has red above green and blue, TColor has it in the lowest byte, so the expected value is
  // rebuilt channel by channel. The mask drops the clip's alpha.
  EXPECT_EQ(clip.pixel(7, 9) & 0xFFFFFF,
            static_cast<QRgb>((GetRValue(before.GetPixel(7, 9)) << 16) | (GetGValue(before.GetPixel(7, 9)) << 8) |
                              GetBValue(before.GetPixel(7, 9))));
  SelectCorners(art, {4, 4}, {9, 7});
  win->CutAction->trigger();
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(6, 4));
  EXPECT_EQ(art.Picture().GetPixel(4, 4), TColor(0x203040));
  win->PasteAction->trigger();  // at the top left of the visible area, floating
  EXPECT_TRUE(art.Selection().Floating());
  EXPECT_EQ(art.Selection().Rect(), (TRect{0, 0, 6, 4}));
  EXPECT_EQ(win->ArtView()->ViewTool(), win->SelectionTool);
  // Floating pixels can already be read through the picture, before they are committed.
  EXPECT_EQ(art.Picture().GetPixel(0, 0), before.GetPixel(4, 4));
  win->DeleteAction->trigger();
  // Deleting the floating paste leaves the brush colour, not what lay beneath. (5, 3) is the last
  // pixel of {0, 0, 6, 4} and (6, 3) the first beyond it.
  EXPECT_EQ(art.Picture().GetPixel(5, 3), TColor(0x203040));
  EXPECT_EQ(art.Picture().GetPixel(6, 3), before.GetPixel(6, 3));

  // A paste larger than the picture asks; yes enlarges the canvas to hold it.
  QImage big(50, 35, QImage::Format_RGB32);
  big.fill(qRgb(0, 0, 255));
  QApplication::clipboard()->setImage(big);
  QString asked;
  win->askEnlarge = [&](const QString& q) {
    asked = q;
    return true;
  };
  win->PasteAction->trigger();
  EXPECT_NE(asked.indexOf("50 x 35"), -1);
  EXPECT_EQ(art.Picture().Width(), 50);
  EXPECT_EQ(art.Picture().Height(), 35);
  EXPECT_EQ(art.Picture().GetPixel(49, 34), clBlue);
  win->askEnlarge = [](const QString&) { return false; };
  SelectNone(art);
  art.Picture().SetSize(20, 20);
  win->PasteAction->trigger();
  EXPECT_EQ(art.Picture().Width(), 20);
  // A no refuses the enlargement, not the paste: the selection keeps its full 50 x 35 and reaches
  // past the 20 x 20 picture.
  EXPECT_EQ(art.Selection().Rect(), (TRect{0, 0, 50, 35}));
}

TEST_F(MainWindowSelection, ImageMenuCommands) {
  QStringList captions;
  for (QAction* a : win->Image1->actions())
    if (!a->isSeparator()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"&Scale...", "&Crop to Selection", "Rotate 90\u00B0 &right", "Rotate 90\u00B0 &left",
                                   "Rotate &180\u00B0", "Flip &horizontal", "Flip &vertical", "Canvas Si&ze..."}));
  EXPECT_FALSE(win->CropAction->isEnabled());
  SelectCorners(win->Art(), {1, 2}, {10, 5});
  EXPECT_TRUE(win->CropAction->isEnabled());
  win->CropAction->trigger();
  EXPECT_EQ(win->Art().Picture().Width(), 10);
  EXPECT_EQ(win->Art().Picture().Height(), 4);
  EXPECT_FALSE(win->CropAction->isEnabled());
  win->RotateRightClick();
  EXPECT_EQ(win->Art().Picture().Width(), 4);
  EXPECT_EQ(win->Art().Picture().Height(), 10);
}

namespace {

// Answers the next modal dialog: `fill` sets its fields, then it is accepted.
void AnswerDialog(const std::function<void(QDialog&)>& fill) {
  // Has to be set up before the command that opens the dialog, since that call returns only when
  // the dialog closes: the timer fires inside the dialog's own event loop. The function is copied
  // into the lambda because AnswerDialog has returned by then.
  QTimer::singleShot(0, [fill] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    fill(*d);
    // Reached even when an ASSERT inside fill gives up, because that leaves only fill itself, so
    // the dialog still closes.
    d->accept();
  });
}

}  // namespace

TEST_F(MainWindowSelection, ScaleDialogKeepsTheAspectInPixelsOrPercent) {
  TBitmap before;
  before.Assign(win->Art().Picture());
  // Pixels, aspect kept: the width typed, the height follows (40 x 30 -> 10 x 8, 7.5 rounded).
  AnswerDialog([](QDialog& d) {
    auto spins = d.findChildren<QSpinBox*>();
    ASSERT_EQ(spins.size(), 2);
    spins[0]->setValue(10);
    EXPECT_EQ(spins[1]->value(), 8);
  });
  win->ScaleClick();
  EXPECT_EQ(win->Art().Picture().Width(), 10);
  EXPECT_EQ(win->Art().Picture().Height(), 8);
  EXPECT_EQ(win->Art().UndoName(), "Scale");
  win->Art().Undo();
  // Percent, nearest: 200 % repeats every pixel twice each way.
  AnswerDialog([](QDialog& d) {
    auto combos = d.findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2);
    combos[0]->setCurrentIndex(1);  // percent
    combos[1]->setCurrentText("Nearest");
    auto spins = d.findChildren<QSpinBox*>();
    EXPECT_EQ(spins[0]->value(), 100);
    // Typed into the height this time, so the link is tested in the other direction too.
    spins[1]->setValue(200);
    EXPECT_EQ(spins[0]->value(), 200);
  });
  win->ScaleClick();
  ASSERT_EQ(win->Art().Picture().Width(), 80);
  ASSERT_EQ(win->Art().Picture().Height(), 60);
  // Steps of 7 and 5 land on odd and even coordinates, so both halves of the doubled pixels are
  // read: x = 5 must show source column 2, x = 10 column 5.
  for (int y = 0; y < 60; y += 7)
    for (int x = 0; x < 80; x += 5) EXPECT_EQ(win->Art().Picture().GetPixel(x, y), before.GetPixel(x / 2, y / 2));
}

TEST_F(MainWindowSelection, CanvasSizeIsTheToolbarsResize) {
  AnswerDialog([](QDialog& d) {
    auto spins = d.findChildren<QSpinBox*>();
    ASSERT_EQ(spins.size(), 2);
    spins[0]->setValue(50);
    spins[1]->setValue(20);
  });
  win->CanvasSizeClick();
  EXPECT_EQ(win->Art().Picture().Width(), 50);
  EXPECT_EQ(win->Art().Picture().Height(), 20);
  EXPECT_EQ(win->Art().Picture().GetPixel(45, 5), clWhite);  // new area white
  // The toolbar's limit, and its message.
  const int64_t limit = TBitmap::MaxPixels;
  // The 50 x 20 picture just fits in 1000 pixels, while the 100 x 100 asked for needs 10000.
  TBitmap::MaxPixels = 1000;
  AnswerDialog([](QDialog& d) {
    d.findChildren<QSpinBox*>()[0]->setValue(100);
    d.findChildren<QSpinBox*>()[1]->setValue(100);
  });
  win->CanvasSizeClick();
  // The limit is static, so it is restored before the checks: a failing ASSERT returns from the
  // test and would leave the low limit to later ones.
  TBitmap::MaxPixels = limit;
  EXPECT_EQ(win->Art().Picture().Width(), 50);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].find("larger than Vorbel accepts"), std::string::npos);
}

TEST_F(MainWindowSelection, PasteFloatsAtTheTopLeftOfTheVisibleArea) {
  Pattern(win->Art(), 600, 500);
  win->resize(700, 530);
  win->show();
  win->ArtView()->SetScale(2.0);
  // Lets the layout settle first, because setValue clamps to the range the scroll bars have at
  // that moment.
  QApplication::processEvents();
  // An odd offset at zoom 2: 101 / 2 gives column 50, whose block is half scrolled out, and 60 / 2
  // gives row 30.
  win->ScrollBox1->horizontalScrollBar()->setValue(101);
  win->ScrollBox1->verticalScrollBar()->setValue(60);
  const TPoint seen = win->VisibleTopLeft();
  EXPECT_EQ(seen, (TPoint{50, 30}));
  QImage small(5, 4, QImage::Format_RGB32);
  small.fill(qRgb(255, 0, 0));
  QApplication::clipboard()->setImage(small);
  win->PasteAction->trigger();
  EXPECT_EQ(win->Art().Selection().Rect(), (TRect{seen.X, seen.Y, seen.X + 5, seen.Y + 4}));
  EXPECT_EQ(win->Art().Picture().GetPixel(seen.X, seen.Y), clRed);
}
