/*
 * Builds icons by painting vector shapes in code. One function holds the shapes of all toolbar
 * glyphs in a 16 x 16 coordinate space; MakeGlyph wraps it in a callable, which GlyphAtEveryScale
 * runs once per device scale to fill a single QIcon. The window icon takes a separate route, one
 * 64 x 64 pixmap with fixed colours. Glyph ink is read from the application palette at the moment
 * of drawing, so an icon that already exists keeps its ink when the theme changes.
 */
#include "app/Glyphs.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QPixmap>

namespace vorbel {

QIcon GlyphAtEveryScale(const std::function<void(QPainter&)>& paint) {
  // Drawn afresh for each device scale, so the glyph stays sharp on a display scaled by 2 or 3.
  QIcon icon;
  for (int scale = 1; scale <= 3; ++scale) {
    QPixmap pm(16 * scale, 16 * scale);
    // Set before the painter opens, because the painter takes its scaling from the pixmap: at
    // scale 2 the pixmap has 32 x 32 device pixels, yet paint still draws in 16 x 16 units.
    pm.setDevicePixelRatio(scale);
    // A new pixmap's pixels are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint(p);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QIcon MakeGlyph(TGlyph g) {
  return GlyphAtEveryScale([g](QPainter& p) { PaintGlyph(p, g); });
}

void PaintGlyph(QPainter& p, TGlyph g) {
  // Dark ink, light on a dark theme's window colour.
  const bool dark = qApp && QApplication::palette().color(QPalette::Window).lightness() < 128;
  // Lightness runs from 0 to 255, so a window colour of 127 or less counts as dark. With no
  // application object the ink is the dark one.
  const QColor ink = dark ? QColor(225, 225, 225) : QColor(40, 40, 40);
  p.setPen(QPen(ink, 1.2));
  // The pen and brush set here stay on the painter after the call. Most coordinates end in .5,
  // which centres an outline on a pixel row or column at scale 1.
  switch (g) {
    case TGlyph::Open:
      p.setBrush(QColor(240, 200, 80));
      p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(6, 4.5), QPointF(7.5, 6), QPointF(14.5, 6),
                               QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
      break;
    case TGlyph::Save:
      p.setBrush(QColor(70, 110, 200));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.drawRect(QRectF(3.5, 9.5, 9, 5));
      break;
    case TGlyph::New:
      p.setBrush(Qt::white);
      p.drawPolygon(
          QPolygonF({QPointF(3.5, 1.5), QPointF(10, 1.5), QPointF(13.5, 5), QPointF(13.5, 14.5), QPointF(3.5, 14.5)}));
      p.drawLine(QPointF(10, 1.5), QPointF(10, 5));
      p.drawLine(QPointF(10, 5), QPointF(13.5, 5));
      break;
    case TGlyph::Resize:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 5.5, 9, 9));
      p.drawLine(QPointF(7, 9), QPointF(14, 2));
      p.drawLine(QPointF(10, 2), QPointF(14, 2));
      p.drawLine(QPointF(14, 2), QPointF(14, 6));
      break;
    // The braces give the gradient its own scope; without them the later case labels would jump
    // past its initialisation, which does not compile.
    case TGlyph::Backgrounds: {
      QLinearGradient lg(0, 0, 16, 16);
      lg.setColorAt(0, QColor(255, 120, 60));
      lg.setColorAt(0.5, QColor(250, 230, 90));
      lg.setColorAt(1, QColor(60, 160, 230));
      p.setBrush(lg);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      break;
    }
    case TGlyph::Effects:
      p.setBrush(QColor(250, 210, 40));
      p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(9.8, 6.2), QPointF(15.5, 8), QPointF(9.8, 9.8),
                               QPointF(8, 15.5), QPointF(6.2, 9.8), QPointF(0.5, 8), QPointF(6.2, 6.2)}));
      break;
    case TGlyph::Jpeg:
      p.setBrush(QColor(120, 190, 120));
      p.drawRect(QRectF(1.5, 3.5, 13, 10));
      p.setBrush(QColor(60, 120, 60));
      p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(6, 7), QPointF(9, 11), QPointF(11, 9), QPointF(14, 13)}));
      break;
    // No brush is set, so the curve stays an open stroke only if the painter arrives without one;
    // drawPath would otherwise fill it.
    case TGlyph::Freehand: {
      QPainterPath path(QPointF(1.5, 12));
      path.cubicTo(QPointF(5, 0), QPointF(9, 16), QPointF(14.5, 3));
      p.setPen(QPen(ink, 1.6));
      p.drawPath(path);
      break;
    }
    case TGlyph::Line:
      p.setPen(QPen(ink, 1.6));
      p.drawLine(QPointF(2, 14), QPointF(14, 2));
      break;
    case TGlyph::Rectangle:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 3.5, 13, 9));
      break;
    case TGlyph::Ellipse:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
      break;
    // The ellipse spans 0.5 to 15.5, a radius of 7.5 like the gradient's, so the alpha falls from
    // 220 at the centre to 0 exactly at the edge. The pen is off because an outline would spoil
    // the fade.
    case TGlyph::AirBrush: {
      QRadialGradient rg(QPointF(8, 8), 7.5);
      rg.setColorAt(0, QColor(30, 30, 30, 220));
      rg.setColorAt(1, QColor(30, 30, 30, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(rg);
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      break;
    }
  }
}

QIcon MakeAppIcon() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x33, 0x33, 0x33), 3));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(4, 8, 56, 48), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE9, 0x4B, 0x3C));
  p.drawEllipse(QPointF(22, 26), 8, 8);
  p.setBrush(QColor(0x3C, 0x7B, 0xE9));
  p.drawRect(QRectF(32, 20, 18, 14));
  QPainterPath path(QPointF(10, 50));
  path.cubicTo(QPointF(20, 34), QPointF(34, 58), QPointF(54, 40));
  // The brush of the rectangle is still set here and would fill the area under the curve.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x2A, 0x9D, 0x4B), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(path);
  return QIcon(pm);
}

}  // namespace vorbel
