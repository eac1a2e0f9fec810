/*
 * Shows a caption as a widget lying over a picture, which the user can move, resize, turn and
 * restyle with the mouse and a context menu. The box is kept in picture pixels, and the widget's
 * geometry is derived from it through the zoom. Because others may also move the widget, methods
 * that use the box call SyncBox first to read such a change back. Mouse events are converted to
 * box units before they reach MouseDown, MouseMove and MouseUp, which share the drag mode and grab
 * offsets. DrawTo and paintEvent draw from the same look.
 */
#include "controls/zelDrawText.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/bitmap.h"
#include "platform/host.h"
#include "platform/numeric.h"

namespace vorbel {

namespace {

// X and Y are relative to the box. In a 32 by 16 box the zone starts at X 23 and Y 7, and it goes
// on past the corner.
bool NearCorner(const QRect& box, int X, int Y) { return box.width() - X < 10 && box.height() - Y < 10; }

// The pixel height a point size is drawn at on our canvas (96 pixels per inch).
double PointsToPixels(double points) { return points * 96 / 72; }

// The integer of an answer: optional blanks and sign, digits only.
bool ParseInteger(const std::string& s, int64_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // Refuses an empty answer or a lone sign. With at most 18 digits the value stays below 10^18, so
  // v cannot overflow 64 bits.
  if (i == n || n - i > 18) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = neg ? -v : v;
  return true;
}

}  // namespace

TzelDrawText::TzelDrawText(QWidget* parent) : QWidget(parent) {
  resize(32, 16);
  FMenu = new QMenu(this);
  FMenu->addAction("Caption...", this, [this] { CaptionClick(); });
  FMenu->addAction("Font...", this, [this] { FontClick(); });
  FMenu->addAction("Angle...", this, [this] { AngleClick(); });
  FOutlinedItem = FMenu->addAction("Outlined", this, [this] { OutlinedClick(); });
  FOutlinedItem->setCheckable(true);
  FMenu->addAction("Paint", this, [this] { PaintClick(); });
  // Without tracking, moves arrive only while a button is held, and the resize cursor would not
  // show on hovering.
  setMouseTracking(true);
}

TzelDrawText::~TzelDrawText() = default;

void TzelDrawText::SetCaption(const std::string& v) {
  FLook.Caption = v;
  update();
}
void TzelDrawText::SetFont(const TFont& f) {
  FLook.Font = f;
  update();
}
void TzelDrawText::SetCaptionAngle(int v) {
  FLook.CaptionAngle = v;
  update();
}
void TzelDrawText::SetOutlined(bool v) {
  FLook.Outlined = v;
  update();
}
void TzelDrawText::SetTextColor(TColor c) {
  FLook.Font.SetColor(c);
  update();
}

void TzelDrawText::SetBox(const QRect& box) {
  // A box is at least 1 by 1, whatever size is asked for.
  FBox = QRect(box.topLeft(), box.size().expandedTo(QSize(1, 1)));
  ShowBox();
}

void TzelDrawText::SetZoom(TZoom z) {
  // An outside move must be read back with the old zoom. After FZoom changes, the old geometry
  // would no longer match and the box would be computed from the wrong scale.
  SyncBox();
  FZoom = z;
  ShowBox();
}

QRect TzelDrawText::DeviceBox() const {
  const int64_t l = DeviceStart(FBox.left(), FZoom), t = DeviceStart(FBox.top(), FZoom);
  // The far edges are scaled and then subtracted, rather than scaling the size, so boxes that
  // touch in the picture also touch on the device. The sums are made in 64 bits.
  const int64_t r = DeviceStart(int64_t(FBox.left()) + FBox.width(), FZoom);
  const int64_t b = DeviceStart(int64_t(FBox.top()) + FBox.height(), FZoom);
  return QRect(static_cast<int>(l), static_cast<int>(t), std::max<int>(1, static_cast<int>(r - l)),
               std::max<int>(1, static_cast<int>(b - t)));
}

void TzelDrawText::ShowBox() {
  setGeometry(DeviceBox());
  update();
}

// Moved or sized as a widget (by its owner, or at 100 % by anyone): the box follows, read back
// through the zoom. Geometry of our own placing changes nothing.
void TzelDrawText::SyncBox() const {
  const QRect g = geometry();
  // Returning here keeps the exact box: at a zoom that shrinks, several picture pixels share one
  // device pixel, and reading back would lose which one was meant.
  if (g == DeviceBox()) return;
  const int l = static_cast<int>(PictureAt(g.left(), FZoom)), t = static_cast<int>(PictureAt(g.top(), FZoom));
  FBox = QRect(l, t, std::max<int>(1, static_cast<int>(PictureAt(int64_t(g.left()) + g.width(), FZoom) - l)),
               std::max<int>(1, static_cast<int>(PictureAt(int64_t(g.top()) + g.height(), FZoom) - t)));
}

QPoint TzelDrawText::ToBox(QPointF p) const {
  // floor, not truncation, so that a point left of or above the box stays negative: at a zoom of
  // 2, 5 becomes 2 and -1 becomes -1.
  return QPoint(static_cast<int>(std::floor(p.x() * FZoom.Den / FZoom.Num)),
                static_cast<int>(std::floor(p.y() * FZoom.Den / FZoom.Num)));
}

QRect TzelDrawText::Box() const {
  SyncBox();
  return FBox;
}

QSize TzelDrawText::CaptionExtent() const {
  TBitmap probe(1, 1, pf24bit);
  probe.Canvas().Font() = FLook.Font;
  const int w = probe.Canvas().TextWidth(FLook.Caption), h = probe.Canvas().TextHeight(FLook.Caption);
  const double a = FLook.CaptionAngle * static_cast<double>(Pi) / 180;
  // Absolute values make the extent the same for every quadrant. Text of 40 by 10 at 60 degrees
  // needs 28.7 by 39.6, which gives 33 by 44 with rounding and the added 4.
  const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  // The turned text's bounding box, and a pixel of room on each side for the frame.
  return QSize(static_cast<int>(std::ceil(w * c + h * s)) + 4, static_cast<int>(std::ceil(w * s + h * c)) + 4);
}

void TzelDrawText::DrawTo(TCanvas& Canvas, int X, int Y, bool DrawFrame) const {
  SyncBox();
  DrawTextTo(Canvas, X, Y, FBox.width(), FBox.height(), FLook, DrawFrame);
}

void TzelDrawText::paintEvent(QPaintEvent*) {
  // A graphic control: only the non-white pixels of the image cover what lies beneath. The image
  // is made at the box's picture size and shown at the zoom, pixel blocks kept sharp.
  SyncBox();
  TBitmap img;
  RenderTextImage(img, FBox.width(), FBox.height(), FLook, true);
  // The loop below steps three bytes per pixel, in the order blue, green, red, so the image must
  // be 24-bit here. Only exact white becomes transparent.
  img.SetPixelFormat(pf24bit);
  QImage shown(img.Width(), img.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < img.Height(); ++y) {
    const uint8_t* s = img.ScanLine(y);
    auto* d = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < img.Width(); ++x, s += 3)
      d[x] = (s[0] == 255 && s[1] == 255 && s[2] == 255) ? qRgba(0, 0, 0, 0) : qRgb(s[2], s[1], s[0]);
  }
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(rect(), shown);
}

void TzelDrawText::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Button != Qt::LeftButton) return;
  SyncBox();
  // Drag modes are 4 for turning, 2 for sizing, 1 for moving and 0 for none. Ctrl is tested first,
  // so it turns the text even when pressed near the corner.
  if (Shift & Qt::ControlModifier) {
    FDragMode = 4;
  } else if (NearCorner(FBox, X, Y)) {
    FDragMode = 2;
    // The distance to the far edges is kept, so the corner does not jump to the cursor: in a box
    // 100 wide, a press at 95 stores 5, and moving to 105 gives a width of 110.
    FDragX = FBox.width() - X;
    FDragY = FBox.height() - Y;
  } else {
    FDragMode = 1;
    FDragX = X;
    FDragY = Y;
  }
}

void TzelDrawText::MouseMove(Qt::KeyboardModifiers, int X, int Y) {
  SyncBox();
  if (FDragMode == 4) {
    double dx = X - FBox.width() / 2;
    if (dx == 0) dx = 0.1;
    // Y grows downward, so it is flipped to make angles run counterclockwise. In a 100 by 40 box,
    // the cursor at (90, 0) gives dx 40 and dy 20, so 27 degrees.
    double dy = FBox.height() / 2 - Y;
    SetCaptionAngle(static_cast<int>(Round(std::atan2(dy, dx) * 180 / static_cast<double>(Pi))));
  }
  setCursor(NearCorner(FBox, X, Y) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  if (FDragMode == 1) {
    // X and Y are relative to a box that moves along, so each event adds only the offset from the
    // grab point.
    SetBox(QRect(FBox.topLeft() + QPoint(X, Y) - QPoint(FDragX, FDragY), FBox.size()));
  } else if (FDragMode == 2) {
    // A drawable size stays: at least 1 by 1.
    SetBox(QRect(FBox.topLeft(), QSize(std::max(1, X + FDragX), std::max(1, Y + FDragY))));
  }
}

// The release of any button ends the drag.
void TzelDrawText::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) { FDragMode = 0; }

void TzelDrawText::CaptionClick() {
  std::string v = FLook.Caption;
  if (Host().InputQuery("DrawText", "Enter Caption", v)) SetCaption(v);
}

void TzelDrawText::FontClick() {
  // The dialog speaks points; our canvas draws a point as 96 / 72 pixels.
  QFont initial(QString::fromStdString(FLook.Font.Name()));
  initial.setPointSizeF(std::max(1, std::abs(FLook.Font.Height())) * 72.0 / 96);
  initial.setBold(FLook.Font.Style().Bold);
  initial.setItalic(FLook.Font.Style().Italic);
  initial.setUnderline(FLook.Font.Style().Underline);
  QFontDialog dlg(initial, this);
  // What the dialog shows at the start (a family it lacks is shown as another): only what the
  // user changes from there is taken, so OK without changes keeps the font as it was.
  const QFont start = dlg.currentFont();
  if (dlg.exec() != QDialog::Accepted) return;
  const QFont chosen = dlg.selectedFont();
  // Starting from a copy keeps what the dialog does not set, such as the colour. A changed size is
  // stored as a negative height: 12 points become 16 pixels, so -16.
  TFont f = FLook.Font;
  if (chosen.family() != start.family()) f.SetName(chosen.family().toStdString());
  if (std::fabs(chosen.pointSizeF() - start.pointSizeF()) > 0.01)
    f.SetHeight(-std::max(1, static_cast<int>(std::lround(PointsToPixels(chosen.pointSizeF())))));
  TFontStyles st = f.Style();
  if (chosen.bold() != start.bold()) st.Bold = chosen.bold();
  if (chosen.italic() != start.italic()) st.Italic = chosen.italic();
  if (chosen.underline() != start.underline()) st.Underline = chosen.underline();
  f.SetStyle(st);
  FLook.Font = f;
  update();
}

void TzelDrawText::ColorClick() {
  const TColor c = FLook.Font.Color();
  QColor chosen = QColorDialog::getColor(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), this, "Text Colour");
  // Cancelling the dialog gives an invalid colour, which leaves the text as it was.
  if (chosen.isValid()) SetTextColor(RGB(chosen.red(), chosen.green(), chosen.blue()));
}

void TzelDrawText::AngleClick() {
  std::string v = std::to_string(FLook.CaptionAngle);
  if (!Host().InputQuery("DrawText", "Enter CaptionAngle (-360..+360)", v)) return;
  int64_t a = 0;
  if (!ParseInteger(v, a)) {
    Host().ShowMessage("invalid angle");
    return;
  }
  // A number out of range, such as 400, is dropped without a message; only text that is no integer
  // gets one.
  if (a >= -360 && a <= 360) SetCaptionAngle(static_cast<int>(a));
}

void TzelDrawText::OutlinedClick() {
  SetOutlined(!FLook.Outlined);
  // Qt has already toggled the checkable item by now; setting it from the look makes the look
  // decide.
  FOutlinedItem->setChecked(FLook.Outlined);
}

void TzelDrawText::PaintClick() {
  // The widget does not paint into the picture itself; the handler gets the control and can call
  // DrawTo.
  if (onPaintReQuest) onPaintReQuest(*this);
}

void TzelDrawText::mousePressEvent(QMouseEvent* e) {
  QPoint p = ToBox(e->position());
  MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}
void TzelDrawText::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = ToBox(e->position());
  MouseMove(e->modifiers(), p.x(), p.y());
}
void TzelDrawText::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = ToBox(e->position());
  MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}
// popup() returns at once, and the chosen action runs later from the event loop.
void TzelDrawText::contextMenuEvent(QContextMenuEvent* e) { FMenu->popup(e->globalPos()); }

}  // namespace vorbel
