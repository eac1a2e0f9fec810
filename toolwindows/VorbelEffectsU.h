// TVorbelEffectsF: pick one of the 55 effects from a tree and tune it with four bars; every bar
// change runs the effect on a copy of the picture and shows the result in the preview window.
#pragma once
#include <QWidget>

class QLabel;
class QScrollBar;
class QTreeWidget;

namespace vorbel {

class TzelDrawImage;

class TVorbelEffectsF : public QWidget {
 public:
  explicit TVorbelEffectsF(QWidget* parent = nullptr);
  ~TVorbelEffectsF() override;

  void SetDrawImage(TzelDrawImage* Surface) { FDrawImage = Surface; }
  // EBar's range Min..Max, then Position held inside it, as one change: the change handler
  // runs once when the position moved.
  void SetBar(int Max, int Min, int Position);
  void EListClick();
  void EBarChange();
  // The surface's ShowEffects: cxbar and cybar span the picture, both at their middle, then
  // the window shows.
  void ShowEffects();
  // The effect index of the selected tree item; -1 for none or a group item.
  int SelectedIndex() const;

  QWidget* effectspanel = nullptr;
  QTreeWidget* ETree = nullptr;
  QScrollBar* EBar = nullptr;
  QScrollBar* extrabar = nullptr;
  QScrollBar* cxbar = nullptr;
  QScrollBar* cybar = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;

 private:
  TzelDrawImage* FDrawImage = nullptr;
};

}  // namespace vorbel
