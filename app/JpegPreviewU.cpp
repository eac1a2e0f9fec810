#include "app/JpegPreviewU.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "app/AppErrors.h"
#include "platform/bitmap.h"
#include "platform/host.h"
#include "surface/picture_commands.h"
#include "surface/zelDrawImage.h"
#include "toolwindows/BackgroundJob.h"

namespace vorbel {

TJpegPreviewF::TJpegPreviewF(TzelDrawImage& art, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), art_(art) {
  setWindowTitle("JPEG Preview");
  move(193, 124);
  resize(477, 375);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  jpg = new QLabel;
  jpg->setFixedSize(256, 256);
  jpg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox1->setWidget(jpg);
  row->addWidget(ScrollBox1, 1);

  Panel1 = new QWidget(this);
  Panel1->setFixedWidth(117);
  row->addWidget(Panel1);

  jpgGray = new QCheckBox("Grayscale", Panel1);
  jpgGray->setGeometry(8, 40, 81, 17);
  connect(jpgGray, &QCheckBox::clicked, this, [this] { Guarded([&] { jpgGrayClick(); }); });

  lblquality = new QLabel("Quality", Panel1);
  lblquality->move(64, 64);

  quality = new QScrollBar(Qt::Vertical, Panel1);
  quality->setGeometry(88, 88, 20, 233);
  quality->setRange(1, 100);
  quality->setPageStep(0);
  quality->setValue(10);
  qualityValue = new QLabel("10", Panel1);
  qualityValue->setGeometry(56, 88, 28, 17);
  qualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Fires for moves by the user and by code alike.
  connect(quality, &QScrollBar::valueChanged, this, [this](int v) {
    qualityValue->setNum(v);
    Guarded([&] { qualityChange(); });
  });

  // Above the controls, across the whole panel: beside the bar a long size was cut off.
  jpegsize = new QLabel("Size=", Panel1);
  jpegsize->setGeometry(8, 12, 105, 20);

  follow_ = new QTimer(this);
  follow_->setSingleShot(true);
  follow_->setInterval(250);
  connect(follow_, &QTimer::timeout, this, [this] {
    if (isVisible()) Guarded([&] { jpegShowClick(); });
  });

  jpegSave = new QToolButton(Panel1);
  jpegSave->setText("Save");
  jpegSave->setAutoRaise(true);
  jpegSave->setGeometry(8, 128, 73, 22);
  QFont f = jpegSave->font();
  f.setBold(true);
  jpegSave->setFont(f);
  jpegSave->setStyleSheet("color: red;");
  connect(jpegSave, &QToolButton::clicked, this, [this] { Guarded([&] { jpegSaveClick(); }); });
}

TJpegPreviewF::~TJpegPreviewF() = default;

void TJpegPreviewF::PictureChanged() {
  if (isVisible()) follow_->start();  // restarted by every change: one preview per pause
}

void TJpegPreviewF::jpegShowClick() {
  TBackgroundJobs& jobs = TBackgroundJobs::Instance();
  // Following the picture in the middle of a stroke would hold the stroke up: after it, then.
  if (jobs.GestureUnderWay() && isVisible()) {
    follow_->start();
    return;
  }
  // The newest quality wins over a step still under way; the encoding and decoding run off the
  // window's thread on a copy of the picture (BackgroundJob.h).
  jobs.RunLatest(TWorkKind::Jpeg, [this] { ShowStep(); });
}

void TJpegPreviewF::ShowStep() {
  const TBitmap& picture = art_.Picture();
  const TWork what{TWorkKind::Jpeg, static_cast<int64_t>(picture.Width()) * picture.Height()};
  const int q = quality->value();
  const bool grey = jpgGray->isChecked();
  TBitmap copy;
  const bool offThread = Host().MayCancel(what);
  if (offThread) copy.Assign(picture);
  const TBitmap& source = offThread ? copy : picture;
  TBitmap shown;
  size_t size = 0;
  Host().Compute(what, [&] { size = JpegPreview(source, q, grey, shown); });
  jpegsize->setText("Size=" + QString::number(static_cast<qulonglong>(size)));
  QImage img;
  if (shown.Width() > 0 && shown.Height() > 0) {
    shown.SetPixelFormat(pf24bit);
    img = QImage(shown.ScanLine(0), shown.Width(), shown.Height(), shown.RowStep(), QImage::Format_BGR888).copy();
  }
  jpg->setPixmap(QPixmap::fromImage(img));
  jpg->setFixedSize(shown.Width(), shown.Height());
}

void TJpegPreviewF::jpegSaveClick() {
  std::string path;
  if (!Host().ChooseFile(TFileDialog::SaveJpeg, path)) return;
  SaveJpegAs(art_.Picture(), path, quality->value(), jpgGray->isChecked());
  jpegsize->setText("jpeg size");
}

}  // namespace vorbel
