/*
 * Formats a colour as text and places rectangles inside the area available to them, using nothing
 * but its arguments.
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
  // Limits the size first, so that the moves below can always fit. With 10-pixel margins, 1200 x
  // 600 wanted on a 1000 x 800 screen gives an outer 1000 x 620 and returns 980 x 600.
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
  // A box 300 wide in a part 200 wide starting at 50 would centre at 0; this keeps it at 50.
  at.setX(std::max(at.x(), seen.left()));
  at.setY(std::max(at.y(), seen.top()));
  return QRect(at, box.size());
}

}  // namespace vorbel
