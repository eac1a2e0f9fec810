/*
 * Mirrors the pen, brush and airbrush colours of the drawing surface in a small widget and lets
 * clicks write them back. The surface holds the truth: an edit goes to it first, and Refresh then
 * copies its colours into shown_, updates the recent list, repaints and calls onChanged. Painting
 * and the dialog's starting colour use those copies. The rectangle methods serve both painting and
 * hit testing, so a part moved there stays clickable where it is drawn.
 */
#include "app/ColourPair.h"

#include <QColorDialog>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "platform/canvas.h"
#include "surface/kwAirBrush.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

QColor ToQColor(TColor c) {
  // Red sits in the lowest byte: 0x0000FF gives red 255 alone, and 0xFF8000 gives red 0, green
  // 128, blue 255.
  c = ColorToRGB(c);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

namespace {
QString Hex(TColor c) { return ToQColor(c).name(QColor::HexRgb).toUpper(); }
}  // namespace

TColourPair::TColourPair(TzelDrawImage& surface, QWidget* parent) : QWidget(parent), surface_(surface) {
  setObjectName("ColourPair");
  setMinimumSize(MaxRecent * 16 + 4, 62);
  askColour = [this](const QColor& initial, const QString& title) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(initial, this, title, QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return std::nullopt;
    return c;
  };
  poll_ = new QTimer(this);
  poll_->setInterval(150);
  connect(poll_, &QTimer::timeout, this, &TColourPair::Refresh);
  poll_->start();
  Refresh();
}

QRect TColourPair::SwatchRect(TWhich which) const {
  switch (which) {
    case Pen: return QRect(2, 2, 26, 26);
    case Fill: return QRect(16, 16, 26, 26);
    case Air: return QRect(56, 10, 22, 22);
  }
  return QRect();
}
QRect TColourPair::SwapRect() const { return QRect(30, 0, 16, 14); }
QRect TColourPair::RecentRect(int i) const { return QRect(2 + i * 16, 46, 14, 14); }

void TColourPair::Refresh() {
  TCanvas& c = surface_.Canvas();
  const TColor now[3] = {c.Pen().Color(), c.Brush().Color(), surface_.FAirBrush->Color()};
  const bool clear = c.Brush().Style() == bsClear;
  bool changed = clear != brushClear_;
  // Until seen_ is set every colour counts as changed, so a black pen, equal to the zeroed shown_,
  // still enters the recent list. Pen, fill and airbrush are noted in that order, which leaves the
  // airbrush colour in front.
  for (int i = 0; i < 3; ++i)
    if (now[i] != shown_[i] || !seen_) {
      changed = true;
      shown_[i] = now[i];
      NoteRecent(now[i]);
    }
  brushClear_ = clear;
  if (!changed && seen_) return;
  seen_ = true;
  setToolTip(tr("Pen %1, fill %2, airbrush %3\nClick a colour to change it; X swaps pen and fill")
                 .arg(Hex(shown_[Pen]), brushClear_ ? tr("none") : Hex(shown_[Fill]), Hex(shown_[Air])));
  update();
  // Called last, with shown_ and brushClear_ already stored, so a callback that merely calls
  // Refresh again finds nothing changed and returns.
  if (onChanged) onChanged();
}

void TColourPair::NoteRecent(TColor c) {
  // A colour already in the list moves to the front instead of appearing twice; a thirteenth one
  // pushes out the oldest.
  c = ColorToRGB(c);
  recent_.erase(std::remove(recent_.begin(), recent_.end(), c), recent_.end());
  recent_.insert(recent_.begin(), c);
  if (recent_.size() > MaxRecent) recent_.resize(MaxRecent);
}

// Leaves shown_ alone, so that Refresh sees the difference and does the noting, repainting and
// reporting. Giving the pen the colour it already shows therefore does not reorder the recent
// list.
void TColourPair::SetColour(TWhich which, TColor c) {
  switch (which) {
    case Pen: surface_.Canvas().Pen().SetColor(c); break;
    case Fill: surface_.Canvas().Brush().SetColor(c); break;
    case Air: surface_.FAirBrush->SetColor(c); break;
  }
  Refresh();
}

void TColourPair::Swap() {
  TCanvas& c = surface_.Canvas();
  // Both are read before either is written, or one colour would be lost.
  const TColor pen = c.Pen().Color(), fill = c.Brush().Color();
  c.Pen().SetColor(fill);
  c.Brush().SetColor(pen);
  Refresh();
}

void TColourPair::Choose(TWhich which) {
  static const char* titles[] = {QT_TR_NOOP("Pen Colour"), QT_TR_NOOP("Fill Colour"), QT_TR_NOOP("Airbrush Colour")};
  if (!askColour) return;
  if (std::optional<QColor> c = askColour(ToQColor(shown_[which]), tr(titles[which]))) SetColour(which, FromQColor(*c));
}

void TColourPair::paintEvent(QPaintEvent*) {
  QPainter p(this);
  auto swatch = [&](const QRect& r, TColor c, bool none) {
    p.setPen(QColor(Qt::black));
    p.setBrush(ToQColor(c));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(Qt::white));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -2, -2));
    if (none) {
      p.setPen(QPen(QColor(Qt::red), 2));
      p.drawLine(r.bottomLeft(), r.topRight());
    }
  };
  // Fill goes first because the pen swatch covers its corner, x and y from 16 to 27.
  swatch(SwatchRect(Fill), shown_[Fill], brushClear_);
  swatch(SwatchRect(Pen), shown_[Pen], false);
  swatch(SwatchRect(Air), shown_[Air], false);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(SwapRect(), Qt::AlignCenter, QStringLiteral("\u21C4"));
  p.drawText(QRect(80, 10, width() - 80, 22), Qt::AlignVCenter | Qt::AlignLeft, tr("airbrush"));
  for (int i = 0; i < static_cast<int>(recent_.size()); ++i) swatch(RecentRect(i), recent_[i], false);
}

void TColourPair::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (SwapRect().contains(at)) return Swap();
  for (int i = 0; i < static_cast<int>(recent_.size()); ++i)
    if (RecentRect(i).contains(at)) {
      // A copy, since SetColour can lead to NoteRecent, which reorders recent_. The right button
      // is tested first, so Shift with it still sets the fill.
      const TColor c = recent_[static_cast<size_t>(i)];
      if (e->button() == Qt::RightButton) SetColour(Fill, c);
      else if (e->modifiers() & Qt::ShiftModifier) SetColour(Air, c);
      else SetColour(Pen, c);
      return;
    }
  // The pen swatch lies over the fill swatch.
  for (TWhich w : {Pen, Fill, Air})
    if (SwatchRect(w).contains(at)) return Choose(w);
}

bool TColourPair::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* h = static_cast<QHelpEvent*>(e);
    for (int i = 0; i < static_cast<int>(recent_.size()); ++i)
      if (RecentRect(i).contains(h->pos())) {
        QToolTip::showText(h->globalPos(), tr("%1 — left: pen, right: fill, Shift: airbrush").arg(Hex(recent_[i])),
                           this);
        return true;
      }
  }
  return QWidget::event(e);
}

}  // namespace vorbel
