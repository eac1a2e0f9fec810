// The status bar's zoom box: an editable list of the zoom steps that also takes a typed
// percentage ("150", "33.33 %", "12.5%").
#pragma once
#include <QComboBox>
#include <functional>
#include <optional>

#include "controls/zoom.h"

namespace vorbel {

// "100%", "33.33%", "6.25%": the percentage rounded to at most two decimals.
QString ZoomBoxText(TZoom z);
// The zoom a typed text asks for, or nothing when it is no percentage within the zoom range.
std::optional<TZoom> ParseZoomText(const QString& text);

class TZoomBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TZoomBox(QWidget* parent = nullptr);
  // Shows z (without telling onZoomChosen).
  void ShowZoom(TZoom z);
  // Told when a step is picked or a valid percentage typed and Enter pressed.
  std::function<void(TZoom)> onZoomChosen;

 private:
  void Chosen(const QString& text);
  TZoom shown_{};
};

}  // namespace vorbel
