// The colour picker: TColorStrings (the named palette), TzelColorGrid (the palette as a 12 x 12
// grid of swatches; left click fore colour, right click back colour, Shift + left click airbrush
// colour) and TzelColorDropDown (a flat button showing the three colours that opens the grid in
// a popup below itself).
#pragma once
#include <QAbstractButton>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/types.h"

namespace vorbel {

// Sender (the grid) and the chosen colour.
using TonColorSelected = std::function<void(QObject* Sender, TColor AColor)>;

class TColorStrings {
 public:
  TColorStrings();
  // Entries "name=RRGGBB", in grid order.
  std::vector<std::string> FColorList;

  int Count() const { return static_cast<int>(FColorList.size()); }
  // The colour of an entry: the six hex digits after the first "=" as red, green, blue.
  TColor EntryToColor(int index) const { return EntryToColor(FColorList.at(index)); }
  static TColor EntryToColor(const std::string& entry);
  // The text before the first "=".
  std::string EntryName(int index) const;
};

class TzelColorDropDown;

// What the grid's hint request answers: the text, and the rectangle the cursor may move in
// before a new hint is asked for (right and bottom edges excluded).
struct TGridHint {
  std::string HintStr;
  TRect CursorRect{};
};

class TzelColorGrid : public QWidget {
 public:
  static constexpr int CellSize = 12;
  static constexpr int Cells = 12;

  explicit TzelColorGrid(QWidget* parent = nullptr);
  ~TzelColorGrid() override;

  TColorStrings FColorStrings;
  TColor FForeColor = clBlack;
  TColor FBackColor = clWhite;
  TColor FAirBrushColor = clRed;
  // Repainted whenever a colour is chosen; may be null.
  QWidget* FDropDown = nullptr;

  TonColorSelected onForeColor;
  TonColorSelected onBackColor;
  TonColorSelected onAirBrushColor;

  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& v) { FHint = v; }

  // Column X div 12 and row Y div 12, truncating toward zero.
  TPoint CellAt(int X, int Y) const;
  // The palette index of a cell; at or beyond the last entry, the last entry.
  int IndexAt(TPoint cell) const;

  void Paint();
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  // The hint request for the cursor at (X, Y); false when hints are off.
  bool HintAt(int X, int Y, TGridHint& hint) const;

  void DoForeColor(TColor c);
  void DoBackColor(TColor c);
  void DoAirBrushColor(TColor c);

  TCanvas& Canvas() { return FBuffer.Canvas(); }
  const TBitmap& Buffer() const { return FBuffer; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Fire(const TonColorSelected& handler, TColor c);

  bool FShowHint = true;
  std::string FHint;
  TBitmap FBuffer;
};

class TzelColorDropDown : public QAbstractButton {
 public:
  explicit TzelColorDropDown(QWidget* parent = nullptr);
  ~TzelColorDropDown() override;

  // The popup window (owned through Qt's parent chain) and the grid on it.
  QWidget* const FPopup;
  TzelColorGrid* const FGrid;
  // 1 while a press on the button has just closed the popup, else 0.
  int Tag = 0;

  // The grid's events: assigning one here assigns the grid's.
  TonColorSelected& onForeColor;
  TonColorSelected& onBackColor;
  TonColorSelected& onAirBrushColor;

  TColor ForeColor() const { return FGrid->FForeColor; }
  TColor BackColor() const { return FGrid->FBackColor; }
  TColor AirBrushColor() const { return FGrid->FAirBrushColor; }

  // The click handler: opens the popup below the button unless a press on the button has just
  // closed it.
  void ButtonClick();
  // The popup's deactivation: Tag from whether the cursor is strictly inside the button, then
  // the popup hides.
  void PopupDeactivate();
  // The same for a given cursor position in screen coordinates.
  void PopupDeactivateAt(QPoint globalCursor);

  void Paint();
  TCanvas& Canvas() { return FBuffer.Canvas(); }
  const TBitmap& Buffer() const { return FBuffer; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  bool FDeactivating = false;
  // Time stamp of the last press that reached the popup (the one that closes it).
  quint64 FPopupPressTime = 0;
  TBitmap FBuffer;
};

}  // namespace vorbel
