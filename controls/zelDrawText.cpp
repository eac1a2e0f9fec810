#include "controls/zelDrawText.h"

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

bool NearCorner(const QWidget* w, int X, int Y) { return w->width() - X < 10 && w->height() - Y < 10; }

// The integer of an answer: optional blanks and sign, digits only.
bool ParseInteger(const std::string& s, int64_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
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

void TzelDrawText::DrawTo(TCanvas& Canvas, int X, int Y, bool DrawFrame) const {
  DrawTextTo(Canvas, X, Y, width(), height(), FLook, DrawFrame);
}

void TzelDrawText::paintEvent(QPaintEvent*) {
  // A graphic control: only the non-white pixels of the image cover what lies beneath.
  TBitmap img;
  RenderTextImage(img, width(), height(), FLook, true);
  img.SetPixelFormat(pf24bit);
  QImage shown(img.Width(), img.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < img.Height(); ++y) {
    const uint8_t* s = img.ScanLine(y);
    auto* d = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < img.Width(); ++x, s += 3)
      d[x] = (s[0] == 255 && s[1] == 255 && s[2] == 255) ? qRgba(0, 0, 0, 0) : qRgb(s[2], s[1], s[0]);
  }
  QPainter(this).drawImage(0, 0, shown);
}

void TzelDrawText::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Button != Qt::LeftButton) return;
  if (Shift & Qt::ControlModifier) {
    FDragMode = 4;
  } else if (NearCorner(this, X, Y)) {
    FDragMode = 2;
    FDragX = width() - X;
    FDragY = height() - Y;
  } else {
    FDragMode = 1;
    FDragX = X;
    FDragY = Y;
  }
}

void TzelDrawText::MouseMove(Qt::KeyboardModifiers, int X, int Y) {
  if (FDragMode == 4) {
    double dx = X - width() / 2;
    if (dx == 0) dx = 0.1;
    double dy = height() / 2 - Y;
    SetCaptionAngle(static_cast<int>(Round(std::atan2(dy, dx) * 180 / static_cast<double>(Pi))));
  }
  setCursor(NearCorner(this, X, Y) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  if (FDragMode == 1) {
    QPoint p = mapToParent(QPoint(X, Y)) - QPoint(FDragX, FDragY);
    move(p);
  } else if (FDragMode == 2) {
    // A drawable size stays: at least 1 by 1.
    resize(std::max(1, X + FDragX), std::max(1, Y + FDragY));
  }
}

void TzelDrawText::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) { FDragMode = 0; }

void TzelDrawText::CaptionClick() {
  std::string v = FLook.Caption;
  if (Host().InputQuery("DrawText", "Enter Caption", v)) SetCaption(v);
}

void TzelDrawText::FontClick() {
  QFont initial(QString::fromStdString(FLook.Font.Name()));
  initial.setPixelSize(std::max(1, std::abs(FLook.Font.Height())));
  initial.setBold(FLook.Font.Style().Bold);
  initial.setItalic(FLook.Font.Style().Italic);
  initial.setUnderline(FLook.Font.Style().Underline);
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, initial, this);
  if (ok) {
    TFont f = FLook.Font;
    f.SetName(chosen.family().toStdString());
    if (chosen.pixelSize() > 0) f.SetHeight(-chosen.pixelSize());
    else f.SetSize(static_cast<int>(std::lround(chosen.pointSizeF())));
    TFontStyles st;
    st.Bold = chosen.bold();
    st.Italic = chosen.italic();
    st.Underline = chosen.underline();
    f.SetStyle(st);
    FLook.Font = f;
  }
  update();
}

void TzelDrawText::AngleClick() {
  std::string v = std::to_string(FLook.CaptionAngle);
  if (!Host().InputQuery("DrawText", "Enter CaptionAngle (-360..+360)", v)) return;
  int64_t a = 0;
  if (!ParseInteger(v, a)) {
    Host().ShowMessage("invalid angle");
    return;
  }
  if (a >= -360 && a <= 360) SetCaptionAngle(static_cast<int>(a));
}

void TzelDrawText::OutlinedClick() {
  SetOutlined(!FLook.Outlined);
  FOutlinedItem->setChecked(FLook.Outlined);
}

void TzelDrawText::PaintClick() {
  if (onPaintReQuest) onPaintReQuest(*this);
}

void TzelDrawText::mousePressEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}
void TzelDrawText::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseMove(e->modifiers(), p.x(), p.y());
}
void TzelDrawText::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  MouseUp(e->button(), e->modifiers(), p.x(), p.y());
}
void TzelDrawText::contextMenuEvent(QContextMenuEvent* e) { FMenu->popup(e->globalPos()); }

}  // namespace vorbel
