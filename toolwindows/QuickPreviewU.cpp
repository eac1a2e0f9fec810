#include "toolwindows/QuickPreviewU.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/bitmap.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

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
  btnUse->setStyleSheet("color: red;");
  connect(btnUse, &QToolButton::clicked, this, [this] { btnUseClick(); });
  // While a newer preview is being computed the one shown is out of date: no Use meanwhile.
  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  auto follow = [this, &jobs] { btnUse->setEnabled(!jobs.Busy(TWorkKind::Preview)); };
  connect(&jobs, &TBackgroundJobs::Started, this, follow);
  connect(&jobs, &TBackgroundJobs::Finished, this, follow);
}

TQuickPreviewF::~TQuickPreviewF() = default;

void TQuickPreviewF::ShowPreview() {
  if (!FDrawImage) return;
  TBitmap copy;
  copy.Assign(FDrawImage->PreviewBitmap());
  QImage img;
  if (copy.Width() > 0 && copy.Height() > 0) {
    copy.SetPixelFormat(pf24bit);
    img = QImage(copy.ScanLine(0), copy.Width(), copy.Height(), copy.RowStep(), QImage::Format_BGR888).copy();
  }
  Image1->setPixmap(QPixmap::fromImage(img));
  Image1->setFixedSize(copy.Width(), copy.Height());
  show();
  Image1->repaint();
}

void TQuickPreviewF::btnUseClick() {
  if (FDrawImage) FDrawImage->UsePreview();
  hide();
}

}  // namespace vorbel
