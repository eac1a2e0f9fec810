/*
 * Converts zooms to percentage texts and back, and runs an editable list of the zoom steps in
 * which picked and typed texts alike go through Chosen, which parses them, tells the callback and
 * restores the box from shown_.
 */
#include "app/ZoomBox.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

namespace vorbel {

QString ZoomBoxText(TZoom z) {
  // Counts in half hundredths, then adds one and halves, which rounds to the nearest in integers:
  // 2/3 gives 13333, then 6667, shown as 66.67%.
  const int64_t hundredths = (static_cast<int64_t>(z.Num) * 20000 / z.Den + 1) / 2;
  QString s = QString::number(hundredths / 100);
  if (int64_t f = hundredths % 100) {
    QString frac = QString::number(f).rightJustified(2, '0');
    if (frac.endsWith('0')) frac.chop(1);
    s += '.' + frac;
  }
  return s + '%';
}

std::optional<TZoom> ParseZoomText(const QString& text) {
  static const QRegularExpression re(R"(^\s*(\d+(?:[.,]\d*)?|[.,]\d+)\s*%?\s*$)");
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  const double percent = QString(m.captured(1)).replace(',', '.').toDouble(&ok);
  if (!ok || !(percent > 0)) return std::nullopt;
  const double scale = percent / 100;
  if (scale < kMinZoom.Scale() * (1 - 1e-9) || scale > kMaxZoom.Scale() * (1 + 1e-9)) return std::nullopt;
  return ZoomOfScale(scale);
}

TZoomBox::TZoomBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(20);
  // The steps from the largest down, as a zoom list usually reads.
  TZoom z = kMaxZoom;
  for (;;) {
    addItem(ZoomBoxText(z));
    const TZoom next = ZoomOut(z);
    if (next == z) break;
    z = next;
  }
  setMinimumContentsLength(7);
  setFocusPolicy(Qt::ClickFocus);
  // A step picked from the list, or a text typed and Enter pressed.
  connect(this, &QComboBox::activated, this, [this](int i) { Chosen(itemText(i)); });
  connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { Chosen(lineEdit()->text()); });
  // Enter fires this too, but with the focus still here, so Chosen alone handles that case.
  connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // Focus left without Enter: the box shows the zoom again.
    if (!lineEdit()->hasFocus()) ShowZoom(shown_);
  });
}

void TZoomBox::ShowZoom(TZoom z) {
  shown_ = z;
  const QSignalBlocker quiet(this);
  // A zoom between the steps is not found, and index -1 clears the edit text, so the text must be
  // set afterwards.
  setCurrentIndex(findText(ZoomBoxText(z)));
  setEditText(ZoomBoxText(z));
}

void TZoomBox::Chosen(const QString& text) {
  const std::optional<TZoom> z = ParseZoomText(text);
  if (!z) {
    ShowZoom(shown_);
    return;
  }
  // The callback has to call ShowZoom for a zoom it takes; otherwise the next line puts the old
  // one back.
  if (onZoomChosen) onZoomChosen(*z);
  ShowZoom(shown_);
}

}  // namespace vorbel
