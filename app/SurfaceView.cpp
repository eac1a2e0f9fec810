#include "app/SurfaceView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVector>
#include <cstring>

#include "app/AppErrors.h"
#include "platform/bitmap.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// What paints the area r of the bitmap: a QImage over the bitmap's own rows (24 and 8 bits, no
// copy), or for 32 bits a copy of r alone, because the fourth byte of those rows is padding (zero)
// that Qt's RGB32 would read as alpha. `from` is where r starts in the returned image.
QImage ImageOf(const TBitmap& b, const QRect& r, QPoint& from) {
  from = r.topLeft();
  switch (b.PixelFormat()) {
    case pf32bit: {
      QImage part(r.size(), QImage::Format_RGB32);
      const size_t bytes = static_cast<size_t>(r.width()) * 4;
      for (int y = 0; y < r.height(); ++y) {
        std::memcpy(part.scanLine(y), b.ScanLine(r.top() + y) + static_cast<size_t>(r.left()) * 4, bytes);
        QRgb* q = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < r.width(); ++x) q[x] |= 0xFF000000u;
      }
      from = QPoint(0, 0);
      return part;
    }
    case pf24bit:
      return QImage(b.ScanLine(0), b.Width(), b.Height(), b.RowStep(), QImage::Format_BGR888);
    case pf8bit: {
      QImage img(b.ScanLine(0), b.Width(), b.Height(), b.RowStep(), QImage::Format_Indexed8);
      static const QVector<QRgb> table = [] {
        QVector<QRgb> t(256);
        for (int i = 0; i < 256; ++i) {
          TColor c = TBitmap::Palette8()[i];
          t[i] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
        return t;
      }();
      img.setColorTable(table);
      return img;
    }
  }
  return QImage();
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s = s | ssShift;
  if (m & Qt::ControlModifier) s = s | ssCtrl;
  if (m & Qt::AltModifier) s = s | ssAlt;
  return s;
}

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

}  // namespace

TSurfaceView::TSurfaceView(TzelDrawImage& art, QWidget* parent) : QWidget(parent), art_(art) {
  // Open strokes (polygon, polyline, polybezier) follow the mouse with no button held.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  art_.SetOnChange([this](const TPictureChange& c) { PictureChanged(c); });
  FollowPictureSize();
}

TSurfaceView::~TSurfaceView() { art_.SetOnChange(nullptr); }

void TSurfaceView::FollowPictureSize() {
  if (art_.AutoSize()) setFixedSize(art_.Picture().Width(), art_.Picture().Height());
  else setFixedSize(art_.Width(), art_.Height());
}

void TSurfaceView::PictureChanged(const TPictureChange& change) {
  if (change.SizeChanged) {
    FollowPictureSize();
    update();
    return;
  }
  const TRect& r = change.Rect;
  if (!r.IsEmpty()) update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TSurfaceView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const TBitmap& pic = art_.Picture();
  QRect want = e->rect();
  QRect inside = want.intersected(QRect(0, 0, pic.Width(), pic.Height()));
  if (!inside.isEmpty()) {
    QPoint from;
    QImage img = ImageOf(pic, inside, from);
    p.drawImage(inside.topLeft(), img, QRect(from, inside.size()));
  }
  // Beyond the picture (AutoSize off): the window colour.
  QRegion rest = QRegion(want).subtracted(QRegion(inside));
  for (const QRect& r : rest) p.fillRect(r, palette().window());
}

void TSurfaceView::mousePressEvent(QMouseEvent* e) {
  TMouseButton b;
  if (!ButtonOf(e->button(), b)) return;
  QPoint pos = e->position().toPoint();
  Guarded([&] { art_.MouseDown(b, ShiftOf(e->modifiers()), pos.x(), pos.y()); });
}

void TSurfaceView::mouseMoveEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  Guarded([&] { art_.MouseMove(ShiftOf(e->modifiers()), pos.x(), pos.y()); });
}

void TSurfaceView::mouseReleaseEvent(QMouseEvent* e) {
  TMouseButton b;
  if (!ButtonOf(e->button(), b)) return;
  QPoint pos = e->position().toPoint();
  Guarded([&] { art_.MouseUp(b, ShiftOf(e->modifiers()), pos.x(), pos.y()); });
}

}  // namespace vorbel
