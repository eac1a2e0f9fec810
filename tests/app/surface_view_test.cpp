// The surface view shows the picture's pixels opaque, in every picture format.
#include <gtest/gtest.h>

#include <QImage>

#include "app/SurfaceView.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "qt_app.h"
#include "surface/zelDrawImage.h"

using namespace vorbel;

namespace {

TEST(SurfaceView, ShowsThePictureOpaqueInEveryFormat) {
  TestApp();
  for (TPixelFormat pf : {pf32bit, pf24bit, pf8bit}) {
    SCOPED_TRACE(static_cast<int>(pf));
    TzelDrawImage art;
    art.Picture().SetPixelFormat(pf);
    art.Canvas().Pen().SetColor(clRed);
    art.Canvas().MoveTo(0, 5);
    art.Canvas().LineTo(40, 5);
    TSurfaceView view(art);
    // A premultiplied target, as window systems with translucent windows use.
    QImage shown(view.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    view.render(&shown);
    EXPECT_EQ(shown.pixel(10, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(shown.pixel(10, 50), qRgba(255, 255, 255, 255));
    EXPECT_EQ(shown.pixel(255, 255), qRgba(255, 255, 255, 255));
  }
}

}  // namespace
