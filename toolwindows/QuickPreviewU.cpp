#include "toolwindows/QuickPreviewU.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/bitmap.h"
#include "platform/parallel.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

// QRect's right() is the last pixel inside, hence each + 1. A frame at x 100, 800 wide, has
// right() 899, so a 320 wide window goes to x 900 if the screen reaches 1220.
QPoint PlaceBeside(QRect mainFrame, QSize size, QRect keepClear, QRect available) {
  // The inner max keeps clamp's upper bound from dropping below its lower one when the window is
  // taller than the screen; its top then stays visible.
  const int top =
      std::clamp(mainFrame.top(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
  if (mainFrame.right() + 1 + size.width() <= available.right() + 1) return QPoint(mainFrame.right() + 1, top);
  if (mainFrame.left() - size.width() >= available.left()) return QPoint(mainFrame.left() - size.width(), top);
  // Neither side has room, so the window overlaps the main one.
  const int x = std::max(available.left(), available.right() + 1 - size.width());
  const int y = std::clamp(keepClear.bottom() + 1, available.top(),
                           std::max(available.top(), available.bottom() + 1 - size.height()));
  return QPoint(x, y);
}

TQuickPreviewF::TQuickPreviewF(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Vorbel Preview");
  move(123, 127);
  resize(312, 347);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1 = new QLabel;
  Image1->setFixedSize(256, 256);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox1->setWidget(Image1);
  column->addWidget(ScrollBox1, 1);
  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(27);
  column->addWidget(Panel1);
  btnUse = new QToolButton(Panel1);
  btnUse->setText("Use");
  btnUse->setAutoRaise(true);
  btnUse->setGeometry(16, 4, 41, 22);
  QFont f = btnUse->font();
  f.setBold(true);
  btnUse->setFont(f);
  btnUse->setStyleSheet("QToolButton { color: red; } QToolButton:disabled { color: gray; }");
  connect(btnUse, &QToolButton::clicked, this, [this] { btnUseClick(); });
  btnFit = new QToolButton(Panel1);
  btnFit->setText("Fit");
  btnFit->setToolTip("Show the whole preview, scaled down to the window");
  btnFit->setCheckable(true);
  btnFit->setAutoRaise(true);
  btnFit->setGeometry(64, 4, 41, 22);
  connect(btnFit, &QToolButton::clicked, this, [this] { btnFitClick(); });
  // While a newer preview is being computed the one shown is out of date: no Use meanwhile.
  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  auto follow = [this, &jobs] { btnUse->setEnabled(!jobs.Busy(TWorkKind::Preview)); };
  connect(&jobs, &TBackgroundJobs::Started, this, follow);
  connect(&jobs, &TBackgroundJobs::Finished, this, follow);
  // A window first built while a preview is being computed starts out of date too.
  follow();
}

TQuickPreviewF::~TQuickPreviewF() = default;

// The picture as a window-system image in one pass on the pool: 32-bit pixels, the format the
// screen's pixmaps take without another conversion (the pixmap then shares the image's memory).
// Into the image shown before when it has the size: the label lets go of its pixmap first, so
// that nothing else holds the image, and the pages are not faulted in afresh on every bar move.
QImage TQuickPreviewF::OpaqueImageOf(const TBitmap& Bmp) {
  const int w = Bmp.Width(), h = Bmp.Height();
  Image1->setPixmap(QPixmap());
  QImage img;
  img.swap(FShown);
  if (img.size() != QSize(w, h) || img.format() != QImage::Format_RGB32 || !img.isDetached()) {
    img = QImage();
    img = QImage(w, h, QImage::Format_RGB32);
    if (img.isNull()) return img;
  }
  uchar* bits = img.bits();
  const qsizetype step = img.bytesPerLine();
  ParallelRowsQuiet(0, h, [&](int b, int e) {
    for (int y = b; y < e; ++y) {
      const uint8_t* s = Bmp.ScanLine(y);
      auto* d = reinterpret_cast<uint32_t*>(bits + y * step);
      for (int x = 0; x < w; ++x, s += 3) d[x] = 0xFF000000u | uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0];
    }
  });
  return img;
}

void TQuickPreviewF::ShowPreview() {
  if (!FDrawImage) return;
  const TBitmap& preview = FDrawImage->PreviewBitmap();
  QImage img;
  if (preview.Width() > 0 && preview.Height() > 0) {
    if (preview.PixelFormat() == pf24bit) {
      img = OpaqueImageOf(preview);
    } else {
      TBitmap copy;
      copy.Assign(preview);
      copy.SetPixelFormat(pf24bit);
      img = OpaqueImageOf(copy);
    }
  }
  FShown = img;
  ShowImage();
  if (!FPlaced && parentWidget()) {
    // Beside the main window, clear of its menu and toolbar (the frame estimated until shown).
    QWidget* main = parentWidget()->window();
    const QSize frame = size() + QSize(8, 36);
    const QRect clear(main->mapToGlobal(QPoint(0, 0)), QSize(main->width(), 80));
    if (QScreen* screen = main->screen())
      move(PlaceBeside(main->frameGeometry(), frame, clear, screen->availableGeometry()));
    FPlaced = true;
  }
  show();
  Image1->repaint();
}

bool TQuickPreviewF::ShownPart(int w, int h, TRect& part) const {
  if (!isVisible() || btnFit->isChecked() || FShown.size() != QSize(w, h)) return false;
  QWidget* view = ScrollBox1->viewport();
  const QRect seen = QRect(Image1->mapFrom(view, QPoint(0, 0)), view->size()).intersected(QRect(0, 0, w, h));
  if (seen.isEmpty() || int64_t{seen.width()} * seen.height() * 4 > int64_t{w} * h) return false;
  part = TRect{seen.left(), seen.top(), seen.right() + 1, seen.bottom() + 1};
  return true;
}

void TQuickPreviewF::ShowPart(const TBitmap& part, int x, int y) {
  if (FShown.isNull() || part.PixelFormat() != pf24bit || x < 0 || y < 0 || x + part.Width() > FShown.width() ||
      y + part.Height() > FShown.height())
    return;
  // The label lets go of the image, so that it is written where it is.
  Image1->setPixmap(QPixmap());
  uchar* bits = FShown.bits();
  const qsizetype step = FShown.bytesPerLine();
  for (int r = 0; r < part.Height(); ++r) {
    const uint8_t* s = part.ScanLine(r);
    auto* d = reinterpret_cast<uint32_t*>(bits + (y + r) * step) + x;
    for (int c = 0; c < part.Width(); ++c, s += 3)
      d[c] = 0xFF000000u | uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0];
  }
  ShowImage();
  Image1->repaint();
}

void TQuickPreviewF::ShowImage() {
  if (btnFit->isChecked() && !FShown.isNull()) {
    // The viewport's size without scroll bars, so bars left from 1:1 don't shrink the fit. In a
    // 300 x 300 room, 800 x 600 becomes 300 x 225; smaller previews aren't enlarged.
    const QSize room = ScrollBox1->maximumViewportSize();
    QImage fitted = FShown.width() > room.width() || FShown.height() > room.height()
                        ? FShown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : FShown;
    Image1->setPixmap(QPixmap::fromImage(fitted));
    Image1->setFixedSize(fitted.size());
    return;
  }
  Image1->setPixmap(QPixmap::fromImage(FShown));
  Image1->setFixedSize(FShown.size());
}

void TQuickPreviewF::btnFitClick() { ShowImage(); }

void TQuickPreviewF::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Qt delays a hidden window's resize event until it is shown, so btnFit exists by now although
  // the constructor resizes first.
  if (btnFit->isChecked()) ShowImage();
}

void TQuickPreviewF::btnUseClick() {
  if (FDrawImage) FDrawImage->UsePreview();
  hide();
  // The preview is on the picture now: the window lets go of its copy until the next one.
  Image1->setPixmap(QPixmap());
  FShown = QImage();
}

}  // namespace vorbel
