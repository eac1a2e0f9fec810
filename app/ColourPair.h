// The colour pair: the pen and fill colours as two overlapping swatches and the airbrush colour
// beside them, a swap button and a row of the last 12 colours used. It shows the surface's own
// colours, so every way they change (the drop-down, the eyedropper tool, a dialog, opening a
// picture) shows here: the window calls Refresh after each change it knows of, and a light
// timer catches the rest. A click on a swatch opens the colour dialog (hex entry, screen
// picker); a recent colour is taken as the drop-down's grid takes one (left: pen, right: fill,
// Shift + left: airbrush).
#pragma once
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/colors.h"

class QTimer;

namespace vorbel {

class TzelDrawImage;

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

class TColourPair : public QWidget {
  Q_OBJECT
 public:
  enum TWhich { Pen, Fill, Air };
  static constexpr int MaxRecent = 12;

  TColourPair(TzelDrawImage& surface, QWidget* parent = nullptr);

  // Reads the surface's colours; repaints and notes new colours among the recent ones.
  void Refresh();
  // Sets one colour on the surface (the fill colour makes a clear brush solid), then Refresh.
  void SetColour(TWhich which, TColor c);
  // Pen and fill change places.
  void Swap();
  // Opens the colour dialog for one of the colours.
  void Choose(TWhich which);
  // What the dialog asks; tests answer it themselves. nullopt: cancelled.
  std::function<std::optional<QColor>(const QColor& initial, const QString& title)> askColour;
  // Any colour changed through this widget or was noticed by Refresh.
  std::function<void()> onChanged;

  TColor Shown(TWhich which) const { return shown_[which]; }
  const std::vector<TColor>& Recent() const { return recent_; }
  // Where the parts lie (for tests and clicks).
  QRect SwatchRect(TWhich which) const;
  QRect SwapRect() const;
  QRect RecentRect(int i) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void NoteRecent(TColor c);
  TzelDrawImage& surface_;
  TColor shown_[3] = {};
  bool brushClear_ = false;
  bool seen_ = false;  // the first Refresh notes every colour among the recent ones
  std::vector<TColor> recent_;
  QTimer* poll_ = nullptr;
};

}  // namespace vorbel
