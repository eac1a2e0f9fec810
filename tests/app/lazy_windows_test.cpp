// The tool windows are built on first use: a new main window has none of them, each appears
// when first shown, once, and works for the main window's surface.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/DravioU.h"
#include "app/JpegPreviewU.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/QuickPreviewU.h"
#include "toolwindows/VorbelEffectsU.h"
#include "toolwindows/VorbelQBU.h"

using namespace vorbel;

TEST(LazyWindows, BuiltOnFirstShowOnce) {
  TestApp();
  THeadlessHost host;
  SetHost(&host);
  {
    TDravioF win;
    EXPECT_FALSE(win.EffectsWindow.Built());
    EXPECT_FALSE(win.PreviewWindow.Built());
    EXPECT_FALSE(win.BackgroundsWindow.Built());
    EXPECT_EQ(win.JpegPreviewF, nullptr);
    for (TToolWindow w : {TToolWindow::Effects, TToolWindow::Preview, TToolWindow::Backgrounds}) win.ShowToolWindow(w);
    ASSERT_TRUE(win.EffectsWindow.Built() && win.PreviewWindow.Built() && win.BackgroundsWindow.Built());
    TVorbelEffectsF* fx = win.EffectsWindow;
    win.ShowToolWindow(TToolWindow::Effects);
    EXPECT_EQ(static_cast<TVorbelEffectsF*>(win.EffectsWindow), fx);
    EXPECT_TRUE(fx->isVisible());
    EXPECT_EQ(win.BackgroundsWindow->DrawImage(), &win.Art());
    EXPECT_EQ(fx->parentWidget(), &win);
    // The JPEG window: made by its button's first click and shown.
    win.btnjpgClick();
    ASSERT_NE(win.JpegPreviewF, nullptr);
    TJpegPreviewF* jpeg = win.JpegPreviewF;
    EXPECT_TRUE(jpeg->isVisible());
    win.btnjpgClick();
    EXPECT_EQ(win.JpegPreviewF, jpeg);
  }
  SetHost(nullptr);
}
