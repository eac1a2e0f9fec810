/*
 * Shows the picture at a rational zoom and sends mouse and key input to the view tool or to the
 * drawing surface. DeviceStart and PictureAt translate between device and picture pixels, and
 * painting, hit testing and repaint areas all rely on them, so they must agree. Changes to the
 * picture arrive through PictureChanged, which marks device areas for repainting. At 1:1 the
 * bitmap is drawn directly, enlarged it is expanded per paint, and reduced it is averaged into the
 * cached copy reduced_, where reducedDirty_ holds the parts still to be computed.
 */
#include "app/SurfaceView.h"

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QVector>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppErrors.h"
#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

namespace {

// Built on first use. The initialisation of a local static is thread-safe, which matters because
// ReadRow also runs inside the bands of PaintReduced.
const QVector<QRgb>& Palette8Table() {
  static const QVector<QRgb> table = [] {
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i) {
      TColor c = TBitmap::Palette8()[i];
      t[i] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    return t;
  }();
  return table;
}

// What paints the area r of the bitmap at 1:1: a QImage over the bitmap's own rows (24 and 8
// bits, no copy), or for 32 bits a copy of r alone, because the fourth byte of those rows is
// padding (zero) that Qt's RGB32 would read as alpha. `from` is where r starts in the image.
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
      // The copy holds nothing but r, so the source offset is zero instead of r's place in the
      // bitmap.
      from = QPoint(0, 0);
      return part;
    }
    // The image refers to the bitmap's memory and must not outlive it. RowStep is given because
    // QImage would otherwise assume rows aligned to its own rule.
    case pf24bit: return QImage(b.ScanLine(0), b.Width(), b.Height(), b.RowStep(), QImage::Format_BGR888);
    case pf8bit: {
      QImage img(b.ScanLine(0), b.Width(), b.Height(), b.RowStep(), QImage::Format_Indexed8);
      img.setColorTable(Palette8Table());
      return img;
    }
  }
  return QImage();
}

// Pixels x0 .. x1 - 1 of row y as opaque 0xFFRRGGBB.
void ReadRow(const TBitmap& b, int y, int x0, int x1, QRgb* out) {
  const uint8_t* s = b.ScanLine(y);
  switch (b.PixelFormat()) {
    case pf32bit:
      // The bytes lie blue, green, red: 0x10 0x20 0x30 becomes 0xFF302010.
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * 4;
        *out++ = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
      break;
    case pf24bit:
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = s + static_cast<size_t>(x) * 3;
        *out++ = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
      break;
    case pf8bit: {
      const QVector<QRgb>& t = Palette8Table();
      for (int x = x0; x < x1; ++x) *out++ = t[s[x]];
      break;
    }
  }
}

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  TShiftState s;
  if (m & Qt::ShiftModifier) s = s | ssShift;
  if (m & Qt::ControlModifier) s = s | ssCtrl;
  if (m & Qt::AltModifier) s = s | ssAlt;
  return s;
}

// Returns false and leaves `out` unset for other buttons, such as back and forward; the callers
// then ignore the event.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

// Half the int range leaves room for later sums and differences of two such coordinates, as in a
// rectangle's width.
int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

TSurfaceView::TSurfaceView(TzelDrawImage& art, QWidget* parent) : QWidget(parent), art_(art) {
  // Open strokes (polygon, polyline, polybezier) follow the mouse with no button held.
  setMouseTracking(true);
  // Qt no longer clears the background, so PaintArea has to cover each pixel it is asked for,
  // including those beyond the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Keys reach the view while the mouse is over it (Space to pan, the view tool's keys).
  setFocusPolicy(Qt::ClickFocus);
  art_.SetOnChange([this](const TPictureChange& c) { PictureChanged(c); });
  FollowPictureSize();
}

// The callback captures this, so it is removed before the view goes; the surface must therefore
// outlive the view.
TSurfaceView::~TSurfaceView() { art_.SetOnChange(nullptr); }

QRect TSurfaceView::PictureExtent() const {
  const TBitmap& pic = art_.Picture();
  return PictureToDevice(TRect{0, 0, pic.Width(), pic.Height()});
}

void TSurfaceView::FollowPictureSize() {
  // Without AutoSize the surface has a size of its own, and the widget may be larger or smaller
  // than the picture.
  int w = art_.AutoSize() ? art_.Picture().Width() : art_.Width();
  int h = art_.AutoSize() ? art_.Picture().Height() : art_.Height();
  setFixedSize(Clamp32(DeviceStart(w, zoom_)), Clamp32(DeviceStart(h, zoom_)));
  // A new size or zoom: the reduced copy starts over, filled in where it is painted.
  reduced_ = QImage();
  reducedDirty_ = QRegion();
  if (zoom_ < TZoom{1, 1}) {
    // The new image's pixels are uninitialised. Marking the whole extent dirty makes PaintReduced
    // compute each part before it is first drawn.
    reduced_ = QImage(PictureExtent().size(), QImage::Format_RGB32);
    reducedDirty_ = QRegion(PictureExtent());
  }
}

void TSurfaceView::PictureChanged(const TPictureChange& change) {
  if (change.SizeChanged) {
    FollowPictureSize();
    update();
  } else if (!change.Rect.IsEmpty()) {
    QRect r = PictureToDevice(change.Rect);
    // Only marked here and averaged at the next paint, so several changes in between cost one
    // computation and hidden parts cost none.
    if (!reduced_.isNull()) reducedDirty_ += r;
    update(r);
  }
  if (onPictureChanged) onPictureChanged();
}

// ---- Zoom and mapping ----

void TSurfaceView::SetScale(double scale) { SetZoom(ZoomOfScale(scale)); }

void TSurfaceView::SetZoom(TZoom z) {
  z = z < kMinZoom ? kMinZoom : kMaxZoom < z ? kMaxZoom : z;
  // Compared after the clamp: zooming in at the largest zoom ends here, without a new layout or a
  // call to onZoomChanged.
  if (z.Num == zoom_.Num && z.Den == zoom_.Den) return;
  zoom_ = z;
  FollowPictureSize();
  update();
  if (onZoomChanged) onZoomChanged();
}

void TSurfaceView::ZoomAbout(TZoom z, QPointF anchor) {
  QScrollArea* area = ScrollArea();
  // The picture position under the anchor and its place in the viewport are both taken before
  // SetZoom, which changes zoom_ and the widget's size.
  const double px = anchor.x() * zoom_.Den / zoom_.Num, py = anchor.y() * zoom_.Den / zoom_.Num;
  const QPoint onScreen = area ? mapTo(area->viewport(), anchor.toPoint()) : QPoint();
  SetZoom(z);
  if (!area) return;
  // Puts the same picture position back under the mouse. An anchor at 100, seen at 40 in the
  // viewport, goes from 1:1 to 2:1 as 100 * 2 - 40 = 160. It uses zoom_ and not z, since SetZoom
  // may have clamped it.
  area->horizontalScrollBar()->setValue(static_cast<int>(std::lround(px * zoom_.Num / zoom_.Den - onScreen.x())));
  area->verticalScrollBar()->setValue(static_cast<int>(std::lround(py * zoom_.Num / zoom_.Den - onScreen.y())));
}

TPoint TSurfaceView::DeviceToPicture(QPoint d) const {
  return TPoint{static_cast<int>(PictureAt(d.x(), zoom_)), static_cast<int>(PictureAt(d.y(), zoom_))};
}

// Floor keeps positions left of or above the picture negative: at 2:1, x = -1 gives floor(-0.5) =
// -1, where a plain cast would give 0, a pixel of the picture.
TPoint TSurfaceView::DeviceToPicture(QPointF d) const {
  // Exact for whole device positions: d * Den is an integer and the quotient is correctly rounded.
  return TPoint{static_cast<int>(std::floor(d.x() * zoom_.Den / zoom_.Num)),
                static_cast<int>(std::floor(d.y() * zoom_.Den / zoom_.Num))};
}

QRect TSurfaceView::PictureToDevice(const TRect& r) const {
  if (r.IsEmpty()) return QRect();
  // Enlarged, pixel p is the block DeviceStart(p) .. DeviceStart(p + 1) - 1; reduced, it lies in
  // device pixel DeviceStart(p + 1) - 1 (the last device pixel that starts at or before it).
  auto first = [this](int p) { return std::min(DeviceStart(p, zoom_), DeviceStart(int64_t(p) + 1, zoom_) - 1); };
  // At 1:2, pixel 3 alone (Left 3, Right 4) has DeviceStart 2 on both sides; `first` takes min(2,
  // 2 - 1) = 1 and the right side ends at 2 - 1 = 1, so device pixel 1 is repainted. Starting from
  // DeviceStart(3) would give an empty rectangle.
  int64_t l = first(r.Left), t = first(r.Top), rr = DeviceStart(r.Right, zoom_), b = DeviceStart(r.Bottom, zoom_);
  // This QRect constructor takes inclusive corners, hence the - 1 on the exclusive right and
  // bottom.
  return QRect(QPoint(Clamp32(l), Clamp32(t)), QPoint(Clamp32(rr - 1), Clamp32(b - 1)));
}

QPoint TSurfaceView::PictureToDevicePoint(TPoint p) const {
  auto mid = [this](int v) {
    int64_t s = DeviceStart(v, zoom_), e = DeviceStart(int64_t(v) + 1, zoom_);
    // The middle of the pixel's block: at 4:1, pixel 2 covers 8 to 11 and gives 8 + 3 / 2 = 9.
    // Reduced, the block can be empty, and its start is used.
    return Clamp32(e > s ? s + (e - s - 1) / 2 : s);
  };
  return QPoint(mid(p.X), mid(p.Y));
}

QScrollArea* TSurfaceView::ScrollArea() const {
  // A scroll area holds its widget in its viewport.
  QWidget* viewport = parentWidget();
  // Null when the view is not inside a scroll area; callers must check for that.
  return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

void TSurfaceView::AddOverlay(TOverlay paint) {
  overlays_.push_back(std::move(paint));
  update();
}

void TSurfaceView::UpdateOverlay() { update(); }

void TSurfaceView::SetPixelGrid(bool on) {
  if (grid_ == on) return;
  grid_ = on;
  update();
}

void TSurfaceView::SetGridFrom(TZoom z) {
  // Below 200 % a grid line would cover the pixel it borders.
  z = z < TZoom{2, 1} ? TZoom{2, 1} : kMaxZoom < z ? kMaxZoom : z;
  if (z == gridFrom_) return;
  gridFrom_ = z;
  update();
}

// ---- Painting ----

void TSurfaceView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // The picture comes first, then the grid, then the overlays in the order they were added, so
  // later ones lie on top.
  for (const QRect& r : e->region()) PaintArea(p, r);
  if (grid_ && !(zoom_ < gridFrom_)) PaintGrid(p, e->rect());
  for (const TOverlay& o : overlays_) {
    // Keeps one overlay's pen, transform or clip from reaching the next.
    p.save();
    o(p, *this);
    p.restore();
  }
}

void TSurfaceView::PaintArea(QPainter& p, const QRect& want) {
  const QRect inside = want.intersected(PictureExtent());
  if (!inside.isEmpty()) {
    if (zoom_.Num == zoom_.Den) {
      QPoint from;
      QImage img = ImageOf(art_.Picture(), inside, from);
      p.drawImage(inside.topLeft(), img, QRect(from, inside.size()));
    } else if (zoom_ < TZoom{1, 1}) {
      PaintReduced(p, inside);
    } else {
      PaintEnlarged(p, inside);
    }
  }
  // Beyond the picture (AutoSize off): the window colour.
  QRegion rest = QRegion(want).subtracted(QRegion(inside));
  // With the opaque paint attribute nothing else fills these pixels.
  for (const QRect& r : rest) p.fillRect(r, palette().window());
}

void TSurfaceView::PaintEnlarged(QPainter& p, const QRect& a) {
  const TBitmap& pic = art_.Picture();
  const int sx0 = static_cast<int>(PictureAt(a.left(), zoom_));
  const int sx1 = std::min<int>(pic.Width(), static_cast<int>(PictureAt(a.right(), zoom_)) + 1);
  std::vector<int> column(static_cast<size_t>(a.width()));
  // Maps each device column to an index into `row`. At 3:1 with a.left() = 4 and width 5, the
  // picture columns are 1 1 2 2 2, sx0 is 1 and the indices are 0 0 1 1 1.
  for (int x = 0; x < a.width(); ++x) column[x] = static_cast<int>(PictureAt(a.left() + x, zoom_)) - sx0;
  std::vector<QRgb> row(static_cast<size_t>(sx1 - sx0));
  QImage out(a.size(), QImage::Format_RGB32);
  // No row inside the picture is -1, so the first line is always read and the copy below never
  // reaches for line y - 1 at y = 0.
  int lastY = -1;
  for (int y = 0; y < a.height(); ++y) {
    const int sy = static_cast<int>(PictureAt(a.top() + y, zoom_));
    QRgb* q = reinterpret_cast<QRgb*>(out.scanLine(y));
    if (sy == lastY) {
      // The same picture row as the line above: copy it.
      std::memcpy(q, out.constScanLine(y - 1), static_cast<size_t>(a.width()) * 4);
      continue;
    }
    lastY = sy;
    ReadRow(pic, sy, sx0, sx1, row.data());
    for (int x = 0; x < a.width(); ++x) q[x] = row[column[x]];
  }
  p.drawImage(a.topLeft(), out);
}

void TSurfaceView::PaintReduced(QPainter& p, const QRect& a) {
  const TBitmap& pic = art_.Picture();
  // Parts averaged by an earlier paint are left out and come straight from reduced_.
  const QRegion need = reducedDirty_.intersected(a);
  // Rows of the copy are written by one band each (detached once, here, not in the bands).
  uchar* const base = reduced_.bits();
  const qsizetype step = reduced_.bytesPerLine();
  for (const QRect& r : need) {
    // Device pixel d covers picture pixels PictureAt(d) .. PictureAt(d + 1) - 1 each way; its
    // colour is their mean.
    const int sx0 = static_cast<int>(PictureAt(r.left(), zoom_));
    // The last device pixel can reach past the picture. At 1:3 a width of 10 gives 4 device
    // pixels, the last covering 9 to 11, of which only 9 exists.
    const int sx1 = std::min<int>(pic.Width(), static_cast<int>(PictureAt(r.right() + 1, zoom_)));
    std::vector<int> edge(static_cast<size_t>(r.width()) + 1);
    // Neighbouring entries bound the source columns of one device pixel, relative to sx0. In that
    // example they are 0, 3, 6, 9, 10, so the one extra entry closes the last pixel.
    for (int x = 0; x <= r.width(); ++x)
      edge[x] = std::min<int>(sx1, static_cast<int>(PictureAt(r.left() + x, zoom_))) - sx0;
    ParallelRows(r.top(), r.bottom() + 1, [&](int rowBegin, int rowEnd) {
      // The buffers belong to the band, so bands running at once share only read data and write to
      // separate rows.
      std::vector<QRgb> row(static_cast<size_t>(sx1 - sx0));
      std::vector<uint32_t> sum(static_cast<size_t>(r.width()) * 3);
      for (int y = rowBegin; y < rowEnd; ++y) {
        const int sy0 = static_cast<int>(PictureAt(y, zoom_));
        const int sy1 = std::min<int>(pic.Height(), static_cast<int>(PictureAt(y + 1, zoom_)));
        // The sums gather all source rows of one device row and must start from zero for the next.
        std::fill(sum.begin(), sum.end(), 0u);
        for (int sy = sy0; sy < sy1; ++sy) {
          ReadRow(pic, sy, sx0, sx1, row.data());
          for (int x = 0; x < r.width(); ++x) {
            uint32_t rs = 0, gs = 0, bs = 0;
            for (int k = edge[x]; k < edge[x + 1]; ++k) {
              rs += qRed(row[k]);
              gs += qGreen(row[k]);
              bs += qBlue(row[k]);
            }
            sum[3 * x] += rs;
            sum[3 * x + 1] += gs;
            sum[3 * x + 2] += bs;
          }
        }
        QRgb* q = reinterpret_cast<QRgb*>(base + step * y) + r.left();
        for (int x = 0; x < r.width(); ++x) {
          // The count is of the pixels really summed, so a cut-off edge pixel is not darkened; at
          // least 1 avoids a division by zero.
          const uint32_t n = std::max(1, (edge[x + 1] - edge[x]) * (sy1 - sy0));
          // Adding n / 2 rounds to nearest: 10 and 11 give (21 + 1) / 2 = 11, where plain division
          // would give 10.
          q[x] = qRgb((sum[3 * x] + n / 2) / n, (sum[3 * x + 1] + n / 2) / n, (sum[3 * x + 2] + n / 2) / n);
        }
      }
    });
  }
  // Later paints of this area reuse the stored pixels until PictureChanged or FollowPictureSize
  // marks them again.
  reducedDirty_ -= need;
  p.drawImage(a.topLeft(), reduced_, a);
}

void TSurfaceView::PaintGrid(QPainter& p, const QRect& area) {
  const QRect a = area.intersected(PictureExtent());
  if (a.isEmpty()) return;
  p.save();
  // Width 0 is a cosmetic pen, one device pixel wide.
  p.setPen(QPen(QColor(128, 128, 128, 140), 0));
  const int x0 = static_cast<int>(PictureAt(a.left(), zoom_)), x1 = static_cast<int>(PictureAt(a.right(), zoom_));
  const int y0 = static_cast<int>(PictureAt(a.top(), zoom_)), y1 = static_cast<int>(PictureAt(a.bottom(), zoom_));
  // The first device column and row of every picture pixel.
  for (int x = x0; x <= x1; ++x) {
    int d = Clamp32(DeviceStart(x, zoom_));
    // The first pixel may begin left of the area: at 4:1 with a.left() = 10, pixel 2 starts at 8
    // and its line is skipped.
    if (d >= a.left()) p.drawLine(d, a.top(), d, a.bottom());
  }
  for (int y = y0; y <= y1; ++y) {
    int d = Clamp32(DeviceStart(y, zoom_));
    if (d >= a.top()) p.drawLine(a.left(), d, a.right(), d);
  }
  p.restore();
}

// ---- Mouse, wheel and keys ----

bool TSurfaceView::Panning(QMouseEvent* e) {
  QScrollArea* area = ScrollArea();
  if (!panning_ || !area) return false;
  // Global positions, because scrolling moves the view under the mouse and would shift its local
  // coordinates during the drag.
  const QPoint now = e->globalPosition().toPoint(), by = now - panFrom_;
  panFrom_ = now;
  // Subtracted so that the picture follows the hand: dragging right scrolls left.
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() - by.x());
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - by.y());
  return true;
}

void TSurfaceView::mousePressEvent(QMouseEvent* e) {
  // Panning comes before the tools, so a press with Space held never draws or selects.
  if (spaceHeld_ && e->button() == Qt::LeftButton) {
    panning_ = true;
    panFrom_ = e->globalPosition().toPoint();
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  const TPoint pic = DeviceToPicture(e->position());
  // The view tool is asked first; a true result keeps the event from the surface.
  if (viewTool_ && viewTool_->Press(pic, e->button(), e->modifiers())) return;
  TMouseButton b;
  if (!ButtonOf(e->button(), b)) return;
  Guarded([&] { art_.MouseDown(b, ShiftOf(e->modifiers()), pic.X, pic.Y); });
}

void TSurfaceView::mouseMoveEvent(QMouseEvent* e) {
  if (Panning(e)) return;
  const TPoint pic = DeviceToPicture(e->position());
  // Told before the tools, so the position is reported even when the view tool takes the move.
  if (onCursorMoved) onCursorMoved(pic);
  if (viewTool_ && viewTool_->Move(pic, e->buttons(), e->modifiers())) return;
  Guarded([&] { art_.MouseMove(ShiftOf(e->modifiers()), pic.X, pic.Y); });
}

void TSurfaceView::mouseReleaseEvent(QMouseEvent* e) {
  // The button ends the pan, not Space, which may have been let go earlier; spaceHeld_ decides
  // which cursor comes back.
  if (panning_ && e->button() == Qt::LeftButton) {
    panning_ = false;
    if (spaceHeld_) setCursor(Qt::OpenHandCursor);
    else unsetCursor();
    return;
  }
  const TPoint pic = DeviceToPicture(e->position());
  if (viewTool_ && viewTool_->Release(pic, e->button(), e->modifiers())) return;
  TMouseButton b;
  if (!ButtonOf(e->button(), b)) return;
  Guarded([&] { art_.MouseUp(b, ShiftOf(e->modifiers()), pic.X, pic.Y); });
}

void TSurfaceView::wheelEvent(QWheelEvent* e) {
  QScrollArea* area = ScrollArea();
  const int dy = e->angleDelta().y();
  if (e->modifiers() & Qt::ControlModifier) {
    if (dy != 0) ZoomAbout(dy > 0 ? ZoomIn(zoom_) : ZoomOut(zoom_), e->position());
    e->accept();
    return;
  }
  if ((e->modifiers() & Qt::ShiftModifier) && area && dy != 0) {
    // Sideways, by the lines a plain wheel step scrolls up and down.
    QScrollBar* bar = area->horizontalScrollBar();
    // Exact pixels are used where the device supplies them. Otherwise a notch of 120 at 3 lines
    // and a single step of 20 gives 120 * 3 * 20 / 120 = 60. Dividing last keeps small deltas: 15
    // gives 7.
    const int by = e->pixelDelta().y() != 0
                       ? e->pixelDelta().y()
                       : dy * QGuiApplication::styleHints()->wheelScrollLines() * bar->singleStep() / 120;
    bar->setValue(bar->value() - by);
    e->accept();
    return;
  }
  e->ignore();  // the scroll area scrolls
}

void TSurfaceView::leaveEvent(QEvent* e) {
  if (onCursorLeft) onCursorLeft();
  QWidget::leaveEvent(e);
}

void TSurfaceView::keyPressEvent(QKeyEvent* e) {
  if (viewTool_ && viewTool_->Key(e)) return;
  if (e->key() == Qt::Key_Space) {
    // Repeats of a held Space are swallowed without effect, and so do not reach the base class.
    if (!e->isAutoRepeat()) HoldSpace(true);
    return;
  }
  QWidget::keyPressEvent(e);
}

void TSurfaceView::HoldSpace(bool held) {
  if (held == spaceHeld_) return;
  spaceHeld_ = held;
  // During a drag the closed hand stays; mouseReleaseEvent sets the cursor afterwards.
  if (panning_) return;
  if (held) setCursor(Qt::OpenHandCursor);
  else unsetCursor();
}

void TSurfaceView::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeat can send releases while the key is still down; taking them as real would end the
  // hold.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
    HoldSpace(false);
    return;
  }
  QWidget::keyReleaseEvent(e);
}

}  // namespace vorbel
