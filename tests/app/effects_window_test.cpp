#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/DravioU.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"

using namespace vorbel;

namespace {

class EffectsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
    win = std::make_unique<TDravioF>();
    fx = win->EffectsWindow;
  }
  void TearDown() override {
    // The window goes before the host is unset, so nothing in its destruction meets a missing
    // host.
    win.reset();
    SetHost(nullptr);
  }
  // Clicks the tree item with this caption (the first one, depth-first).
  void Click(const QString& caption) {
    auto found = fx->ETree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
    // Selecting from code sends no click, so the handler is called directly. The failed assertion
    // above leaves only this helper, and the calling test goes on.
    fx->ETree->setCurrentItem(found.first());
    fx->EListClick();
  }
  int Previews() const {
    return static_cast<int>(std::count(host.shownWindows.begin(), host.shownWindows.end(), TToolWindow::Preview));
  }

  THeadlessHost host;
  std::unique_ptr<TDravioF> win;
  // Borrowed from the main window, so it dangles once win is reset.
  TVorbelEffectsF* fx = nullptr;
};

}  // namespace

TEST_F(EffectsWindow, TreeHoldsTheEffectsUnderTheirGroups) {
  EXPECT_EQ(fx->windowTitle(), "Vorbel Effects");
  EXPECT_EQ(fx->ETree->topLevelItem(0)->text(0), "Contrast");
  auto blur = fx->ETree->findItems("Blur", Qt::MatchExactly);
  ASSERT_EQ(blur.size(), 1);
  EXPECT_EQ(blur.first()->childCount(), 2);
  EXPECT_EQ(blur.first()->child(1)->text(0), "Split Blur");
  int effects = 0;
  // An item without this data would read as 0 and be counted, so group items must carry a negative
  // number.
  for (QTreeWidgetItemIterator it(fx->ETree); *it; ++it) effects += (*it)->data(0, Qt::UserRole).toInt() >= 0;
  EXPECT_EQ(effects, 55);
  // The bars beside the tree and their captions.
  EXPECT_EQ(fx->Label3->text(), "turb");
  EXPECT_EQ(fx->Label1->text(), "rot cx");
  EXPECT_EQ(fx->Label2->text(), "rot cy");
  EXPECT_EQ(fx->extrabar->minimum(), 1);
  EXPECT_EQ(fx->extrabar->maximum(), 300);
  EXPECT_EQ(fx->extrabar->value(), 1);
}

TEST_F(EffectsWindow, ItemsSetTheMainBarAndBarChangesRunTheEffect) {
  Click("Fisheye");
  EXPECT_EQ(fx->EBar->minimum(), 55);
  EXPECT_EQ(fx->EBar->maximum(), 100);
  EXPECT_EQ(fx->EBar->value(), 60);
  int before = Previews();
  EXPECT_EQ(before, 1);  // the position moved from 0 to 60: one run
  Click("Gaussian Blur");
  EXPECT_EQ(fx->EBar->minimum(), 0);
  EXPECT_EQ(fx->EBar->maximum(), 20);
  EXPECT_EQ(fx->EBar->value(), 0);
  // Range and position both change here, from 60 in 55..100 to 0 in 0..20, yet only one more run
  // may result.
  EXPECT_EQ(Previews(), before + 1);
  // Group items change nothing, and bars then do nothing.
  Click("Ripple");
  EXPECT_EQ(fx->EBar->maximum(), 20);
  fx->EBar->setValue(5);
  EXPECT_EQ(Previews(), before + 1);
}

TEST_F(EffectsWindow, SmoothShowsThePictureAndUseDrawsThePreview) {
  TCanvas& c = win->Art().Canvas();
  c.SetPixels(3, 3, clRed);
  Click("Smooth");
  fx->EBar->setValue(4);
  const TBitmap& p = win->Art().PreviewBitmap();
  ASSERT_EQ(p.Width(), 256);
  EXPECT_EQ(p.GetPixel(3, 3), clRed);
  EXPECT_EQ(p.GetPixel(4, 4), clWhite);
  Click("Colors");  // a group: the last preview stays
  win->PreviewWindow->ShowPreview();
  // The picture turns blue after the preview was made, so red at this pixel afterwards can only
  // come from the preview.
  c.SetPixels(3, 3, clBlue);
  win->PreviewWindow->btnUse->click();
  EXPECT_EQ(c.Pixels(3, 3), clRed);
  EXPECT_TRUE(win->PreviewWindow->isHidden());
}

TEST_F(EffectsWindow, ShowEffectsCentresTheRotationBarsAndPlasmaRaisesTurbulence) {
  host.answers = {std::string("300"), std::string("400")};
  win->btnresizeClick();
  fx->ShowEffects();
  // The answers are height, then width: 400 across centres cx at 200, and 300 down centres cy at
  // 150.
  EXPECT_EQ(fx->cxbar->maximum(), 400);
  EXPECT_EQ(fx->cxbar->value(), 200);
  EXPECT_EQ(fx->cybar->value(), 150);
  fx->extrabar->setValue(3);
  Click("Plasma");
  // Setting a bar to the value it already has signals nothing, so the position must really differ
  // for Plasma to run.
  fx->EBar->setValue(fx->EBar->value() == fx->EBar->maximum() ? fx->EBar->minimum() : fx->EBar->value() + 1);
  EXPECT_EQ(fx->extrabar->value(), 10);
}

TEST(PreviewPlace, BesideTheMainWindowElseClearOfItsToolbar) {
  const QRect screen(0, 0, 1920, 1040), clear(128, 148, 700, 80);
  struct Case {
    QRect main;
    QSize size;
    QPoint want;
  };
  // Right edge first: 124 + 708 = 832. In the second case 1908 + 320 passes 1920, so the left is
  // used: 1300 - 320 = 980. The third is pulled up to 1040 - 383 = 657. The last fits on neither
  // side and takes 1920 - 320 = 1600 and the toolbar's lower edge, 148 + 80 = 228.
  const Case cases[] = {
      {{124, 116, 708, 566}, {320, 383}, {832, 116}},   // room on the right
      {{1300, 116, 608, 566}, {320, 383}, {980, 116}},  // room on the left only
      {{124, 900, 708, 566}, {320, 383}, {832, 657}},   // kept on the screen
      {{0, 0, 1800, 1000}, {320, 383}, {1600, 228}},    // no room beside: below the toolbar
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceBeside(c.main, c.size, clear, screen), c.want) << c.main.x();
}

TEST_F(EffectsWindow, PreviewOpensClearOfTheToolbarStaysWhereMovedAndFits) {
  win->show();
  win->Art().Picture().SetSize(2000, 1000);
  win->Art().ShowPreview(win->Art().Picture());  // the surface's preview bitmap, and the host asked
  win->PreviewWindow->ShowPreview();
  QWidget& pv = *win->PreviewWindow;
  ASSERT_TRUE(pv.isVisible());
  const QRect toolbar(win->Panel1->mapToGlobal(QPoint(0, 0)), win->Panel1->size());
  EXPECT_FALSE(pv.frameGeometry().intersects(toolbar));
  EXPECT_FALSE(pv.frameGeometry().intersects(QRect(win->mapToGlobal(QPoint(0, 0)), QSize(win->width(), 20))));
  // 1:1 unless Fit is on; Fit scales the whole preview into the window.
  EXPECT_EQ(win->PreviewWindow->Image1->size(), QSize(2000, 1000));
  win->PreviewWindow->btnFit->click();
  const QSize room = win->PreviewWindow->ScrollBox1->maximumViewportSize();
  EXPECT_LE(win->PreviewWindow->Image1->width(), room.width());
  // The tolerance allows for rounding to whole pixels.
  EXPECT_NEAR(win->PreviewWindow->Image1->width() / double(win->PreviewWindow->Image1->height()), 2.0, 0.02);
  win->PreviewWindow->btnFit->click();
  EXPECT_EQ(win->PreviewWindow->Image1->size(), QSize(2000, 1000));
  // Moved by the user, it opens there again.
  pv.hide();
  pv.move(40, 300);
  // Read back rather than assumed, since the window system may adjust the requested position.
  const QPoint moved = pv.pos();
  win->PreviewWindow->ShowPreview();
  EXPECT_EQ(pv.pos(), moved);
}

// The preview window shows the surface's preview pixel for pixel, from a 24-bit preview (the
// quick conversion) and from one of another format (converted first), rows of odd lengths.
TEST_F(EffectsWindow, PreviewShowsThePreviewsPixels) {
  for (TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
    TBitmap pic(37, 11, pf24bit);
    for (int y = 0; y < pic.Height(); ++y)
      for (int x = 0; x < pic.Width(); ++x) pic.SetPixel(x, y, RGB(x * 7, y * 23, (x * y) & 255));
    pic.SetPixelFormat(format);
    win->Art().ShowPreview(pic);
    win->PreviewWindow->ShowPreview();
    const QImage shown = win->PreviewWindow->Image1->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(37, 11));
    TBitmap want;
    want.Assign(pic);
    want.SetPixelFormat(pf24bit);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 37; ++x) {
        const uint8_t* p = want.ScanLine(y) + 3 * x;
        ASSERT_EQ(shown.pixel(x, y), qRgb(p[2], p[1], p[0])) << format << " at " << x << ", " << y;
      }
  }
}

// The part in view: the viewport's rectangle over the preview at 1:1 (none when fitted, hidden or
// of another size); pixels written there show at once and leave the rest as it was.
TEST_F(EffectsWindow, PreviewPartInViewTakesEarlyPixels) {
  win->show();
  TBitmap pic(2000, 1000, pf24bit);
  win->Art().ShowPreview(pic);
  TQuickPreviewF& pv = *win->PreviewWindow;
  pv.ShowPreview();
  TRect part{};
  ASSERT_TRUE(pv.ShownPart(2000, 1000, part));
  const QSize view = pv.ScrollBox1->viewport()->size();
  EXPECT_EQ(part.Left, 0);
  EXPECT_EQ(part.Top, 0);
  EXPECT_EQ(part.Width(), std::min(view.width(), 2000));
  EXPECT_EQ(part.Height(), std::min(view.height(), 1000));
  EXPECT_FALSE(pv.ShownPart(2000, 999, part));
  TBitmap piece(3, 2, pf24bit);
  piece.SetPixel(0, 0, RGB(1, 2, 3));
  piece.SetPixel(2, 1, RGB(200, 100, 50));
  pv.ShowPart(piece, 10, 20);
  const QImage shown = pv.Image1->pixmap().toImage();
  EXPECT_EQ(shown.pixel(10, 20), qRgb(1, 2, 3));
  EXPECT_EQ(shown.pixel(12, 21), qRgb(200, 100, 50));
  EXPECT_EQ(shown.pixel(9, 20), qRgb(255, 255, 255));
  EXPECT_EQ(shown.size(), QSize(2000, 1000));
  pv.btnFit->click();
  EXPECT_FALSE(pv.ShownPart(2000, 1000, part));
  pv.btnFit->click();
  pv.hide();
  EXPECT_FALSE(pv.ShownPart(2000, 1000, part));
}
