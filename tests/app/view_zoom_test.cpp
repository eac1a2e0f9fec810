// The view at every zoom: the steps, the mapping from device to picture pixels, tools driven
// through the view, the enlarged and reduced pictures it shows, the hooks it offers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "app/SurfaceView.h"
#include "controls/zoom.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

// sendEvent delivers before it returns and takes no ownership, so a stack event is enough and
// callers can check the result at once. held is the state after the event: a press includes its
// button, a release no longer does, and a move passes NoButton as button.
void Send(QWidget& to, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, pos, to.mapToGlobal(pos), button, held, mods);
  QApplication::sendEvent(&to, &e);
}

// render paints the widget without a window on screen. The image has the view's size, so pixel(x,
// y) counts device pixels, and RGB32 reads back opaque, which lets it compare equal to qRgb.
QImage Shown(TSurfaceView& view) {
  QImage img(view.size(), QImage::Format_RGB32);
  view.render(&img);
  return img;
}

bool SamePixels(TBitmap& a, TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  // Compares the bytes of the pixels alone, 240 for 80 pixels at pf24bit, so padding at the end of
  // a row cannot make equal pictures differ.
  const size_t bytes = static_cast<size_t>(a.Width()) * (a.PixelFormat() == pf24bit  ? 3
                                                         : a.PixelFormat() == pf8bit ? 1
                                                                                     : 4);
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) return false;
  return true;
}

// Records the picture points the view hands on, consuming presses only.
struct TRecorder : TSurfaceView::TViewTool {
  std::vector<TPoint> seen;
  bool Press(TPoint p, Qt::MouseButton, Qt::KeyboardModifiers) override {
    seen.push_back(p);
    return true;
  }
  bool Move(TPoint p, Qt::MouseButtons, Qt::KeyboardModifiers) override {
    seen.push_back(p);
    return false;
  }
  bool Release(TPoint, Qt::MouseButton, Qt::KeyboardModifiers) override { return true; }
};

class View : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetHost(&host);
  }
  // The host is a member of the fixture, so the pointer is withdrawn before the fixture is
  // destroyed.
  void TearDown() override { SetHost(nullptr); }
  THeadlessHost host;
};

}  // namespace

// Texts are cut, not rounded: 2/3 gives 66% and 700/5120 = 0.13671875 gives 13.671%. At the ends a
// step stays put, so {1, 32} zooms out to itself and {64, 1} zooms in to itself.
TEST(Zoom, StepsTextsAndFit) {
  struct Case {
    TZoom z;
    const char* text;
    TZoom in, out;
  };
  const Case cases[] = {
      {{1, 32}, "3.125%", {1, 16}, {1, 32}},
      {{1, 16}, "6.25%", {1, 8}, {1, 32}},
      {{1, 8}, "12.5%", {1, 4}, {1, 16}},
      {{1, 4}, "25%", {1, 3}, {1, 8}},
      {{1, 3}, "33%", {1, 2}, {1, 4}},
      {{1, 2}, "50%", {2, 3}, {1, 3}},
      {{2, 3}, "66%", {1, 1}, {1, 2}},
      {{1, 1}, "100%", {2, 1}, {2, 3}},
      {{3, 1}, "300%", {4, 1}, {2, 1}},
      {{8, 1}, "800%", {12, 1}, {6, 1}},
      {{16, 1}, "1600%", {24, 1}, {12, 1}},
      {{64, 1}, "6400%", {64, 1}, {48, 1}},
      // Off the steps (a fit): to the neighbouring steps.
      {{700, 5120}, "13.671%", {1, 4}, {1, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZoomText(c.z), c.text);
    EXPECT_EQ(ZoomIn(c.z), c.in);
    EXPECT_EQ(ZoomOut(c.z), c.out);
  }
  EXPECT_EQ(ZoomOfScale(0.25), (TZoom{1, 4}));
  // As a double 1.0 / 3 is not exactly a third, yet it must find the step {1, 3}.
  EXPECT_EQ(ZoomOfScale(1.0 / 3), (TZoom{1, 3}));
  EXPECT_EQ(ZoomOfScale(1000), kMaxZoom);
  EXPECT_EQ(ZoomOfScale(0.001), kMinZoom);
  // Fit: the tighter side decides; above 100 % a whole multiple.
  EXPECT_EQ(FitZoom(5120, 2880, 640, 480), (TZoom{1, 8}));
  // 1000/5120 (about 0.195) is below 1000/2880 (about 0.347), so the width decides; below 100 %
  // the exact ratio is kept, not the nearest step.
  EXPECT_EQ(FitZoom(5120, 2880, 1000, 1000), (TZoom{1000, 5120}));
  EXPECT_EQ(FitZoom(100, 50, 350, 400), (TZoom{3, 1}));
  EXPECT_EQ(FitZoom(1, 1, 5000, 5000), kMaxZoom);
  EXPECT_EQ(FitZoom(100000, 10, 100, 100), kMinZoom);
}

// The expected value is floor(device * Den / Num) on each axis. At {2, 3} device 1 gives 1.5, so
// 1. At {4, 1} device -1 gives -0.25, so -1; cutting towards zero would put it in pixel 0.
TEST_F(View, ADevicePointHitsTheFloorOfItsQuotient) {
  struct Case {
    TZoom z;
    double dx, dy;
    int px, py;
  };
  const Case cases[] = {
      {{1, 1}, 7, 9, 7, 9},       {{1, 1}, 5.5, 0.9, 5, 0}, {{4, 1}, 7, 8, 1, 2},     {{4, 1}, 7.9, 3.99, 1, 0},
      {{3, 1}, 2, 3, 0, 1},       {{64, 1}, 63, 64, 0, 1},  {{2, 3}, 1, 2, 1, 3},     {{1, 3}, 5, 0, 15, 0},
      {{1, 32}, 1, 2, 32, 64},    {{4, 1}, -1, -4, -1, -1}, {{4, 1}, -5, -8, -2, -2}, {{1, 4}, -1, 0, -4, 0},
      {{8, 1}, 1023, 17, 127, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z.Num << "/" << c.z.Den << " at " << c.dx << "," << c.dy);
    TzelDrawImage art;
    TSurfaceView view(art);
    view.SetZoom(c.z);
    TRecorder rec;
    view.SetViewTool(&rec);
    Send(view, QEvent::MouseButtonPress, QPointF(c.dx, c.dy), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_EQ(rec.seen[0], (TPoint{c.px, c.py}));
    EXPECT_EQ(view.DeviceToPicture(QPointF(c.dx, c.dy)), (TPoint{c.px, c.py}));
    if (c.dx == std::floor(c.dx) && c.dy == std::floor(c.dy)) {
      EXPECT_EQ(view.DeviceToPicture(QPoint(int(c.dx), int(c.dy))), (TPoint{c.px, c.py}));
    }
  }
}

TEST_F(View, PictureRectanglesAndPointsMapBack) {
  TzelDrawImage art;
  TSurfaceView view(art);
  for (TZoom z : {TZoom{1, 32}, TZoom{1, 3}, TZoom{2, 3}, TZoom{1, 1}, TZoom{3, 1}, TZoom{64, 1}, TZoom{700, 5120}}) {
    SCOPED_TRACE(ZoomText(z).toStdString());
    view.SetZoom(z);
    EXPECT_EQ(view.size(), view.PictureToDevice(TRect{0, 0, 256, 256}).size());
    for (int p = 0; p < 80; ++p) {
      QRect d = view.PictureToDevice(TRect{p, p, p + 1, p + 1});
      ASSERT_FALSE(d.isEmpty()) << p;
      // Every device pixel of the rectangle shows p (enlarged) or a box holding p (reduced).
      for (int x = d.left(); x <= d.right(); ++x) {
        // first and next bound the box this device pixel shows. At 1/32 pixel 40 maps to device 1,
        // whose box is 32 to 63. Enlarged, both can be equal, as 0 and 0 for device 1 at 3/1, so
        // the box counts as at least one pixel.
        int first = view.DeviceToPicture(QPoint(x, 0)).X, next = view.DeviceToPicture(QPoint(x + 1, 0)).X;
        EXPECT_TRUE(first <= p && p < std::max(next, first + 1)) << p << " device " << x;
      }
      // Reduced, several picture pixels share a device pixel, so the way back cannot return each
      // of them: at 1/32 pixel 5 comes back as 0.
      if (z.Den == 1) {
        EXPECT_EQ(view.DeviceToPicture(view.PictureToDevicePoint(TPoint{p, p})), (TPoint{p, p}));
      }
    }
  }
}

TEST_F(View, ADragAtAnyZoomPaintsWhatItPaintsAt100) {
  // Picture points on multiples of 12 are whole device points at every zoom below.
  const TPoint path[] = {{12, 24}, {36, 24}, {60, 72}, {96, 84}, {120, 36}, {24, 108}};
  for (const char* tool : {"freehand", "line", "rectangle", "ellipse"}) {
    // The view ends with each call, while the painted picture stays in the caller's art for the
    // comparison.
    auto drag = [&](TZoom z, TzelDrawImage& art) {
      TSurfaceView view(art);
      view.SetZoom(z);
      art.SetShape(tool);
      art.Canvas().Pen().SetWidth(3);
      // Enlarged: inside the far corner of each pixel's block; reduced: its device pixel.
      auto at = [&](TPoint p) {
        // For x = 12 at 4/1 the block is 48 to 51, so the pointer goes to 51.5, and 51.5 / 4 falls
        // back to 12. At 2/3 the device pixel is 8, and 8 * 3 / 2 is 12 again.
        QRect d = view.PictureToDevice(TRect{p.X, p.Y, p.X + 1, p.Y + 1});
        return z.Den == 1 ? QPointF(d.right(), d.bottom()) + QPointF(0.5, 0.5) : QPointF(d.topLeft());
      };
      Send(view, QEvent::MouseButtonPress, at(path[0]), Qt::LeftButton, Qt::LeftButton);
      for (TPoint p : path) Send(view, QEvent::MouseMove, at(p), Qt::NoButton, Qt::LeftButton);
      Send(view, QEvent::MouseButtonRelease, at(path[5]), Qt::LeftButton, Qt::NoButton);
    };
    TzelDrawImage want;
    drag(TZoom{1, 1}, want);
    for (TZoom z : {TZoom{4, 1}, TZoom{3, 1}, TZoom{64, 1}, TZoom{1, 2}, TZoom{1, 3}, TZoom{2, 3}}) {
      SCOPED_TRACE(testing::Message() << tool << " at " << ZoomText(z).toStdString());
      TzelDrawImage got;
      drag(z, got);
      EXPECT_TRUE(SamePixels(want.Picture(), got.Picture()));
    }
  }
}

TEST_F(View, EnlargedPixelsAreWholeBlocks) {
  TzelDrawImage art;
  art.Picture().SetPixelFormat(pf24bit);
  art.Picture().Canvas().SetPixels(1, 2, clRed);
  TSurfaceView view(art);
  view.SetZoom(TZoom{3, 1});
  EXPECT_EQ(view.size(), QSize(768, 768));
  QImage shown = Shown(view);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Picture pixel (1, 2) covers device columns 3 to 5 and rows 6 to 8. The blocks around it
      // are checked too, so smoothing would show up as a mixed colour at the edges.
      bool red = x / 3 == 1 && y / 3 == 2;
      EXPECT_EQ(shown.pixel(x, y), red ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
    }
}

TEST_F(View, ReducedPixelsAreTheMeanOfTheirBoxAndFollowChanges) {
  // The 8 bit format must give the same means, so the average is over colours, not palette
  // indices.
  for (TPixelFormat pf : {pf32bit, pf24bit, pf8bit}) {
    SCOPED_TRACE(static_cast<int>(pf));
    TzelDrawImage art;
    art.Picture().SetPixelFormat(pf);
    TCanvas& c = art.Picture().Canvas();
    // A one-pixel chequer: every 2 x 2 box is half black, half white.
    for (int y = 0; y < 256; ++y)
      for (int x = (y & 1); x < 256; x += 2) c.SetPixels(x, y, clBlack);
    TSurfaceView view(art);
    view.SetZoom(TZoom{1, 2});
    QImage shown = Shown(view);
    EXPECT_EQ(shown.size(), QSize(128, 128));
    EXPECT_EQ(shown.pixel(5, 7), qRgb(128, 128, 128));  // (2 x 255 + 2) / 4
    // The two white pixels of a box turned red: the view shows the new mean after the change.
    art.Canvas().Pen().SetColor(clRed);
    // The chequer blackens even columns on even rows and odd ones on odd rows, so these two points
    // are the white half of the box at device (5, 10).
    for (TPoint p : {TPoint{11, 20}, TPoint{10, 21}}) art.Picture().Canvas().SetPixels(p.X, p.Y, clRed);
    // Right and bottom are exclusive, so this is exactly one 2 x 2 box. The change is marked
    // first, then announced by NotifyChanges, and the next render must show it.
    art.Picture().MarkChanged(TRect{10, 20, 12, 22});
    art.NotifyChanges();
    shown = Shown(view);
    EXPECT_EQ(shown.pixel(5, 10), qRgb(128, 0, 0));  // two red, two black
    EXPECT_EQ(shown.pixel(6, 10), qRgb(128, 128, 128));
  }
}

TEST_F(View, ViewToolGetsTheMouseFirstAndOverlaysDrawOnTop) {
  TzelDrawImage art;
  art.SetShape("freehand");
  TSurfaceView view(art);
  view.SetZoom(TZoom{2, 1});
  TRecorder rec;
  view.SetViewTool(&rec);
  Send(view, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
  Send(view, QEvent::MouseMove, QPointF(60, 20), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(rec.seen.size(), 2u);
  // The press was consumed, so the surface never started a stroke.
  EXPECT_FALSE(art.Stroke.Drawing);
  // Without a tool the same press reaches the surface and starts a stroke; the release below ends
  // it before the overlay is tried.
  view.SetViewTool(nullptr);
  Send(view, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(art.Stroke.Drawing);
  Send(view, QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton);

  int painted = 0;
  view.AddOverlay([&](QPainter& p, const TSurfaceView& v) {
    ++painted;
    p.fillRect(v.PictureToDevice(TRect{0, 0, 1, 1}), Qt::blue);
  });
  QImage shown = Shown(view);
  EXPECT_GE(painted, 1);
  // At 2/1 picture pixel (0, 0) covers device 0 and 1 both ways, so (1, 1) is the far corner of
  // the filled block.
  EXPECT_EQ(shown.pixel(1, 1), qRgb(0, 0, 255));
  EXPECT_EQ(art.Picture().Canvas().Pixels(0, 0), clWhite);  // never into the picture
}

TEST_F(View, PixelGridOnlyFrom800Percent) {
  TzelDrawImage art;
  art.Picture().SetSize(16, 16);
  TSurfaceView view(art);
  view.SetPixelGrid(true);
  view.SetZoom(TZoom{6, 1});
  // At 6/1 pixel 1 begins in column 6, so a grid line would show here. Row 3 lies inside pixel row
  // 0, clear of horizontal lines.
  EXPECT_EQ(Shown(view).pixel(6, 3), qRgb(255, 255, 255));
  view.SetZoom(TZoom{8, 1});
  QImage shown = Shown(view);
  EXPECT_NE(shown.pixel(8, 3), qRgb(255, 255, 255));  // the line between pixel 0 and 1
  EXPECT_EQ(shown.pixel(9, 3), qRgb(255, 255, 255));
}
