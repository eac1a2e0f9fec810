/*
 * Pure rectangle arithmetic that places windows, the palette and the text overlay, plus a colour
 * formatter; nothing here keeps state, and each result depends on the arguments alone.
 */
#include "app/view_layout.h"

#include <algorithm>

namespace vorbel {

QString ColourText(TColor c) {
  return QString("#%1%2%3")
      .arg(GetRValue(c), 2, 16, QChar('0'))
      .arg(GetGValue(c), 2, 16, QChar('0'))
      .arg(GetBValue(c), 2, 16, QChar('0'))
      .toUpper();
}

QRect StartGeometry(QRect wanted, QRect available, QMargins frame) {
  if (available.isEmpty()) return wanted;
  const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  // Fitting is done on the outer size, frame included, and the frame is taken off again at the
  // end. With a 410 wide outer box at x 900 and a screen of 0 to 999, the left edge moves to 590.
  QRect outer(wanted.topLeft(), (wanted.size() + frameSize).boundedTo(available.size()));
  if (outer.right() > available.right()) outer.moveRight(available.right());
  if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
  if (outer.left() < available.left()) outer.moveLeft(available.left());
  if (outer.top() < available.top()) outer.moveTop(available.top());
  return QRect(outer.topLeft(), outer.size() - frameSize);
}

QRect OverlayPlace(QRect box, QRect seen) {
  if (seen.isEmpty() || seen.contains(box)) return box;
  QPoint at(seen.left() + (seen.width() - box.width()) / 2, seen.top() + (seen.height() - box.height()) / 2);
  // A box larger than the seen part would centre to a negative offset; this keeps its top left in
  // view.
  at.setX(std::max(at.x(), seen.left()));
  at.setY(std::max(at.y(), seen.top()));
  return QRect(at, box.size());
}

QRect FirstPalettePlace(QRect window, int width, int gap, QRect available) {
  if (window.right() + 1 + gap + width <= available.right())
    return QRect(window.right() + 1 + gap, window.top(), width, window.height());
  if (window.left() - gap - width >= available.left())
    return QRect(window.left() - gap - width, window.top(), width, window.height());
  return QRect();
}

QPoint ApartFrom(QRect frame, const QList<QRect>& others, QRect available) {
  auto inside = [&](QRect r) {
    if (available.isEmpty()) return r;
    // Left and top are clamped last, so they win when the frame is larger than the screen.
    r.moveRight(std::min(r.right(), available.right()));
    r.moveBottom(std::min(r.bottom(), available.bottom()));
    r.moveLeft(std::max(r.left(), available.left()));
    r.moveTop(std::max(r.top(), available.top()));
    return r;
  };
  auto free = [&](const QRect& r) {
    for (const QRect& o : others)
      if (r.intersects(o)) return false;
    return true;
  };
  const QRect at = inside(frame);
  if (free(at)) return at.topLeft();
  for (const QRect& o : others) {
    if (!at.intersects(o)) continue;
    // QRect's right() and bottom() are the last pixel inside, hence the + 1. Edges that merely
    // touch do not intersect, so a frame placed flush counts as free.
    const QRect tries[] = {at.translated(o.left() - at.width() - at.left(), 0),
                           at.translated(o.right() + 1 - at.left(), 0), at.translated(0, o.bottom() + 1 - at.top()),
                           at.translated(0, o.top() - at.height() - at.top())};
    for (const QRect& t : tries) {
      // Clamping can push the frame back over a window, so the clamped place is what gets tested,
      // against all the others.
      const QRect r = inside(t);
      if (free(r)) return r.topLeft();
    }
  }
  // No free place beside any covered window: overlapping on screen is accepted.
  return at.topLeft();
}

}  // namespace vorbel
