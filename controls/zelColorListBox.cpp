/*
 * Lets the user pick three colours from a named palette shown as swatches in a popup. The grid
 * holds the palette and the three chosen colours; the button keeps no copy and reads them from the
 * grid when it paints. A mouse release is turned into a cell, a palette index and a colour, which
 * is stored before the button's repaint is queued and the matching event is called. Tag links
 * closing to opening: the popup's Hide event sets it from the cursor position, and the button's
 * next click uses it up.
 */
#include "controls/zelColorListBox.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QToolTip>

#include "controls/offscreen.h"
#include "platform/errors.h"

namespace vorbel {

// ---- TColorStrings ----

TColorStrings::TColorStrings()
    : FColorList{
          // row 0
          "azure=F0FFFF",
          "aliceblue=F0F8FF",
          "lavender=E6E6FA",
          "lighcyan=E0FFFF",
          "powderblue=B0E0E6",
          "lightsteelblue=B0C4DE",
          "paleturquoise=AFEEEE",
          "lightblue=ADD8E6",
          "blueviolet=8A2BE2",
          "lightskyblue=87CEFA",
          "skyblue=87CEEB",
          "mediumslateblue=7B68EE",
          // row 1
          "slateblue=6A5ACD",
          "cornflowerblue=6495ED",
          "cadetblue=5F9EA0",
          "indigo=4B0082",
          "mediumturquoise=48D1CC",
          "darkslateblue=483DB8",
          "steelblue=4682B4",
          "royalblue=4169E1",
          "turquoise=40E0D0",
          "dodgerblue=1E90FF",
          "midnightblue=191970",
          "aqua=00FFFF",
          // row 2
          "cyan=00FFFF",
          "darkturquoise=00CED1",
          "deepskyblue=00BFFF",
          "darkcyan=008B8B",
          "blue=0000FF",
          "mediumblue=0000CD",
          "darkblue=00008B",
          "navy=000080",
          "mintcream=F5FFFA",
          "honeydew=F0FFF0",
          "greenyellow=ADFF2F",
          "yellowgreen=9ACD32",
          // row 3
          "palegreen=98FB98",
          "lightgreen=90EE90",
          "darkseagreen=8FBC8F",
          "olive=808000",
          "aquamarine=7FFFD4",
          "chartreuse=7FFF00",
          "lawngree=7CFC00",
          "olivedrab=6B8E23",
          "mediumaquamarine=66CDAA",
          "darkolivegreen=556B2F",
          "mediumseagreen=3CB371",
          "limegreen=32CD32",
          // row 4
          "seagreen=2E8B57",
          "forestgreen=228B22",
          "lightseagreen=20B2AA",
          "springgreen=00FF7F",
          "lime=00FF00",
          "mediumspringgreen=00FA9A",
          "teal=008080",
          "green=008000",
          "darkgreen=006400",
          "lavenderblush=FFF0F5",
          "mistyrose=FFE4E1",
          "pink=FFC0CB",
          // row 5
          "lightpink=FFB6C1",
          "orange=FFA500",
          "lightsalmon=FFA07A",
          "darkorange=FF8C00",
          "coral=FF7F50",
          "hotpink=FF69B4",
          "tomato=FF6347",
          "orangered=FF4500",
          "deeppink=FF1493",
          "fuchsia=FF00FF",
          "magenta=FF00FF",
          "red=FF0000",
          // row 6
          "salmon=FA8072",
          "lightcoral=F08080",
          "violet=EE82EE",
          "darksalmon=E9967A",
          "plum=DDA0DD",
          "crimson=DC143C",
          "palevioletred=DB7093",
          "orchid=DA70D6",
          "thistle=D8BFD8",
          "indianred=CD5C5C",
          "mediumvioletred=C71585",
          "mediumorchid=BA55D3",
          // row 7
          "firebrick=B22222",
          "darkorchid=9932CC",
          "darkviolet=9400D3",
          "mediumpurple=9370DB",
          "darkmagenta=8B008B",
          "darkred=8B0000",
          "purple=800080",
          "maroon=800000",
          "ivory=FFFFF0",
          "lightyellow=FFFFE0",
          "yellow=FFFF00",
          "floralwhite=FFFAF0",
          // row 8
          "lemonchiffon=FFFACD",
          "cornsilk=FFF8DC",
          "gold=FFD700",
          "khaki=F0E68C",
          "darkkhaki=BDB76B",
          "snow=FFFAFA",
          "seashell=FFF5EE",
          "papayawhite=FFEFD5",
          "blanchedalmond=FFEBCD",
          "bisque=FFE4C4",
          "moccasin=FFE4B5",
          "navajowhite=FFDEAD",
          // row 9
          "peachpuff=FFDAB9",
          "oldlace=FDF5E6",
          "linen=FAF0E6",
          "antiquewhite=FAEBD7",
          "beige=F5F5DC",
          "wheat=F5DEB3",
          "sandybrown=F4A460",
          "palegoldenrod=EEE8AA",
          "burlywood=DEB887",
          "goldenrod=DAA520",
          "tan=D2B48C",
          "chocolate=D2691E",
          // row 10
          "peru=CD853F",
          "rosybrown=BC8F8F",
          "darkgoldenrod=B8860B",
          "brown=A52A2A",
          "sienna=A0522D",
          "saddlebrown=8B4513",
          "white=FFFFFF",
          "ghostwhite=F8F8FF",
          "whitesmoke=F5F5F5",
          "gainsboro=DCDCDC",
          "lightgray=D3D3D3",
          "silver=C0C0C0",
          // row 11
          "darkgray=A9A9A9",
          "gray=808080",
          "lightslategray=778899",
          "slategray=708090",
          "dimgray=696969",
          "darkslategray=2F4F4F",
          "black=000000",
      } {}

namespace {

// Takes both letter cases. The -1 for other characters is what makes EntryToColor reject the
// entry.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TColor TColorStrings::EntryToColor(const std::string& entry) {
  // RRGGBB after the first "=", reordered into the platform value 0x00BBGGRR.
  const size_t eq = entry.find('=');
  int rgb = 0;
  for (int i = 0; i < 6; ++i) {
    const size_t at = eq + 1 + i;
    // Without an "=", eq is npos and eq + 1 wraps round to 0, which would read digits out of the
    // name, so that case is tested first. An entry with fewer than six digits runs into the size
    // test and is refused too.
    const int d = eq == std::string::npos || at >= entry.size() ? -1 : HexDigit(entry[at]);
    if (d < 0) throw EVorbelError("'" + entry + "' is not a valid color entry");
    // "skyblue=87CEEB" builds up 0x87CEEB, which the return splits into 0x87, 0xCE and 0xEB and
    // packs as 0x00EBCE87. Characters after the sixth digit are not looked at.
    rgb = rgb << 4 | d;
  }
  return RGB(rgb >> 16, (rgb >> 8) & 255, rgb & 255);
}

std::string TColorStrings::EntryName(int index) const {
  const std::string& e = FColorList.at(index);
  // With no "=" in the entry, find gives npos and the whole entry is the name.
  return e.substr(0, e.find('='));
}

// ---- TzelColorGrid ----

TzelColorGrid::TzelColorGrid(QWidget* parent) : QWidget(parent) {
  // Paint fills the whole buffer, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // 12 cells of 12 pixels make 144, and one more pixel widens the silver edge at the right and
  // bottom.
  resize(145, 145);
}

TzelColorGrid::~TzelColorGrid() = default;

TPoint TzelColorGrid::CellAt(int X, int Y) const { return TPoint{X / CellSize, Y / CellSize}; }

int TzelColorGrid::IndexAt(TPoint cell) const {
  // Column 3 of row 2 is 2 * 12 + 3 = 27, "darkcyan". The built-in palette has 139 entries, so the
  // bottom right cell, 143, is cut back to 138, "black". The sum is made in 64 bits so that a very
  // large row is clamped instead of overflowing. The palette must not be empty, or the result is
  // -1.
  const int64_t index = static_cast<int64_t>(cell.Y) * Cells + cell.X;
  const int count = FColorStrings.Count();
  return index >= count ? count - 1 : static_cast<int>(index);
}

void TzelColorGrid::Paint() {
  const int w = width(), h = height();
  PrepareBuffer(FBuffer, w, h);
  TCanvas& c = FBuffer.Canvas();
  c.Brush().SetColor(clSilver);
  c.FillRect(TRect{0, 0, w, h});
  // One entry per cell, row by row; the cells after the last entry repeat it.
  const int last = FColorStrings.Count() - 1;
  int index = 0;
  for (int j = 0; j < Cells; ++j)
    for (int k = 0; k < Cells; ++k) {
      c.Brush().SetColor(FColorStrings.EntryToColor(index));
      // Right and bottom are exclusive, so a swatch is 10 by 10 pixels with 2 silver pixels to the
      // next one. The last column covers pixels 133 to 142.
      c.FillRect(TRect{CellSize * k + 1, CellSize * j + 1, CellSize * k + 11, CellSize * j + 11});
      if (index < last) ++index;
    }
}

void TzelColorGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  const TPoint cell = CellAt(X, Y);
  // The release can come from outside the widget after a drag. CellAt truncates toward zero, so X
  // from -11 to -1 still counts as column 0, and from -12 on the release is ignored.
  if (cell.X < 0 || cell.Y < 0) return;
  const TColor color = FColorStrings.EntryToColor(IndexAt(cell));
  if (Button == Qt::LeftButton) {
    if (Shift & Qt::ShiftModifier) {
      // The field is set before the event fires, so a handler that reads the grid or the button
      // sees the new colour. The other two branches keep the same order.
      FAirBrushColor = color;
      DoAirBrushColor(color);
    } else {
      FForeColor = color;
      DoForeColor(color);
    }
  } else if (Button == Qt::RightButton) {
    FBackColor = color;
    DoBackColor(color);
  }
}

bool TzelColorGrid::HintAt(int X, int Y, TGridHint& hint) const {
  if (!FShowHint) return false;
  const TPoint cell = CellAt(X, Y);
  if (cell.X < 0 || cell.Y < 0) {
    // Left of or above the cells there is no entry to name, so the grid's general hint stands for
    // the whole widget. When that text is empty, event() shows no tip.
    hint.HintStr = FHint;
    hint.CursorRect = TRect{0, 0, width(), height()};
    return true;
  }
  hint.HintStr = FColorStrings.EntryName(IndexAt(cell));
  // A new hint shows when the cursor enters another cell.
  hint.CursorRect = TRect{CellSize * cell.X, CellSize * cell.Y, CellSize * cell.X + 11, CellSize * cell.Y + 11};
  return true;
}

void TzelColorGrid::Fire(const TonColorSelected& handler, TColor c) {
  // update() only queues the repaint, so the button is refreshed whether or not a handler is set.
  // The handler is tested because calling an empty std::function throws.
  if (FDropDown) FDropDown->update();
  if (handler) handler(this, c);
}

// These three announce a colour but do not store it; MouseUp sets the field first, and a direct
// caller has to do the same for the button to show the colour.
void TzelColorGrid::DoForeColor(TColor c) { Fire(onForeColor, c); }
void TzelColorGrid::DoBackColor(TColor c) { Fire(onBackColor, c); }
void TzelColorGrid::DoAirBrushColor(TColor c) { Fire(onAirBrushColor, c); }

bool TzelColorGrid::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    TGridHint hint;
    if (HintAt(he->pos().x(), he->pos().y(), hint) && !hint.HintStr.empty()) {
      const TRect& r = hint.CursorRect;
      // Qt drops the tip when the cursor leaves this rectangle, which lets the next cell ask for
      // its own name.
      QToolTip::showText(he->globalPos(), QString::fromStdString(hint.HintStr), this,
                         QRect(r.Left, r.Top, r.Width(), r.Height()));
    } else {
      QToolTip::hideText();
      // An ignored help event may still be offered to the parent widget.
      e->ignore();
    }
    return true;
  }
  return QWidget::event(e);
}

void TzelColorGrid::paintEvent(QPaintEvent* e) {
  Paint();
  ShowBuffer(*this, FBuffer, e->rect());
}

// Accepting the press keeps Qt from handing it on to the popup. The choice itself is made on
// release, in MouseUp.
void TzelColorGrid::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TzelColorGrid::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

// ---- TzelColorDropDown ----

TzelColorDropDown::TzelColorDropDown(QWidget* parent)
    : QAbstractButton(parent),
      FPopup(new QWidget(this, Qt::Popup | Qt::FramelessWindowHint)),
      FGrid(new TzelColorGrid(FPopup)),
      onForeColor(FGrid->onForeColor),
      onBackColor(FGrid->onBackColor),
      onAirBrushColor(FGrid->onAirBrushColor) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);  // a toolbar button: clicks leave the keyboard focus where it was
  resize(23, 22);
  // This link lets Fire repaint the button after a choice. The grid does not own the button.
  FGrid->FDropDown = this;
  FGrid->move(0, 0);
  // The popup takes the grid's size, on the window colour.
  FPopup->setFixedSize(FGrid->size());
  QPalette pal = FPopup->palette();
  const TColor window = ColorToRGB(clWindow);
  pal.setColor(QPalette::Window, QColor(GetRValue(window), GetGValue(window), GetBValue(window)));
  FPopup->setPalette(pal);
  FPopup->setAutoFillBackground(true);
  // The filter is how the button learns of presses on the popup and of its closing; without it Tag
  // would never be set by a real close.
  FPopup->installEventFilter(this);
  connect(this, &QAbstractButton::clicked, this, [this] { ButtonClick(); });
}

// The popup is a child and is deleted later, by the base class destructor. The filter comes off
// first so that events from its closing no longer reach a half-destroyed button.
TzelColorDropDown::~TzelColorDropDown() { FPopup->removeEventFilter(this); }

void TzelColorDropDown::ButtonClick() {
  // With the popup open, a press on the button first closes it and sets Tag to 1. The click that
  // follows lands here, clears Tag and leaves the popup closed; the click after that opens it.
  // Without Tag the same click would close the popup and open it again.
  if (Tag == 1) {
    Tag = 0;
    return;
  }
  // The popup is a window of its own, and Qt does not pass a parent's font down to windows by
  // default.
  FPopup->setFont(font());
  FPopup->move(mapToGlobal(QPoint(0, height())));
  FPopup->show();
}

void TzelColorDropDown::PopupDeactivate() { PopupDeactivateAt(QCursor::pos()); }

void TzelColorDropDown::PopupDeactivateAt(QPoint globalCursor) {
  const QPoint p = mapFromGlobal(globalCursor);
  // Both bounds are strict: on the initial 23 by 22 button, x from 1 to 22 and y from 1 to 21
  // count as inside, while the edge at 0 does not.
  Tag = 0 < p.x() && p.x() < width() && 0 < p.y() && p.y() < height() ? 1 : 0;
  // hide() sends its Hide event back through eventFilter before it returns. The flag stops that
  // event from calling PopupDeactivate again, which would replace the Tag just worked out from the
  // given position with one from the real cursor.
  FDeactivating = true;
  FPopup->hide();
  FDeactivating = false;
}

// The popup closes itself on a press outside it; that is its deactivation.
bool TzelColorDropDown::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FPopup) {
    // The press comes before the Hide it causes, so its time is known when mousePressEvent
    // compares. Presses on a swatch go to the grid, which accepts them, and are not recorded here.
    if (e->type() == QEvent::MouseButtonPress) FPopupPressTime = static_cast<QMouseEvent*>(e)->timestamp();
    if (e->type() == QEvent::Hide && !FDeactivating) PopupDeactivate();
  }
  // The popup still gets the event, since the filter only watches.
  return QAbstractButton::eventFilter(watched, e);
}

// Qt hands the press that closed the popup on to the button only on some platforms (with the
// same time stamp). Any other press means that click will not come, so the Tag is dropped and
// this click opens the popup again instead of being swallowed.
void TzelColorDropDown::mousePressEvent(QMouseEvent* e) {
  if (Tag == 1 && e->timestamp() != FPopupPressTime) Tag = 0;
  QAbstractButton::mousePressEvent(e);
}

void TzelColorDropDown::Paint() {
  const int w = width(), h = height();
  PrepareBuffer(FBuffer, w, h);
  TCanvas& c = FBuffer.Canvas();
  // A flat button: the face, with a frame only while the mouse is over it or it is held down.
  const TRect all{0, 0, w, h};
  c.Brush().SetColor(clBtnFace);
  c.FillRect(all);
  // Shadow on the top left makes the held button look sunken; under the mouse the colours swap and
  // it looks raised. Held down wins when both apply.
  if (isDown()) Frame3D(c, all, clBtnShadow, clBtnHighlight);
  else if (underMouse()) Frame3D(c, all, clBtnHighlight, clBtnShadow);

  c.Pen().SetColor(ForeColor());
  c.Pen().SetWidth(3);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetMode(pmCopy);
  c.Brush().SetColor(BackColor());
  // One call shows two colours: the pen draws the border in the fore colour and the brush fills
  // the inside with the back colour.
  c.Rectangle(3, 3, w - 3, h - 3);
  c.Brush().SetColor(AirBrushColor());
  // On the initial 23 by 22 button this bar is 11 by 4 pixels. It has area only while the button
  // is wider than 12 and higher than 18.
  c.FillRect(TRect{6, 9, w - 6, h - 9});
}

void TzelColorDropDown::paintEvent(QPaintEvent* e) {
  Paint();
  ShowBuffer(*this, FBuffer, e->rect());
}

void TzelColorDropDown::enterEvent(QEnterEvent* e) {
  QAbstractButton::enterEvent(e);
  // The frame depends on underMouse(), so entering and leaving must each ask for a repaint.
  update();
}

void TzelColorDropDown::leaveEvent(QEvent* e) {
  QAbstractButton::leaveEvent(e);
  update();
}

}  // namespace vorbel
