#include "app/SaveQualityDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

// The estimate encodes at most this many pixels: a block from the middle of the picture, whose
// size is scaled by the picture's area. A slider step stays quick on a large photograph.
constexpr int64_t kSamplePixels = int64_t(1) << 19;

}  // namespace

TSaveQualityDialog::TSaveQualityDialog(QWidget* parent, bool webp, const TBitmap& picture, int quality, bool lossless)
    : QDialog(parent), webp_(webp), picture_(picture) {
  setObjectName("SaveQuality");
  setWindowTitle(webp ? "WebP Quality" : "JPEG Quality");
  auto* form = new QFormLayout(this);
  auto* row = new QHBoxLayout;
  Slider = new QSlider(Qt::Horizontal);
  Slider->setRange(1, 100);
  Slider->setValue(std::clamp(quality, 1, 100));
  Slider->setMinimumWidth(220);
  Value = new QLabel;
  Value->setMinimumWidth(28);
  row->addWidget(Slider);
  row->addWidget(Value);
  form->addRow("Quality:", row);
  if (webp) {
    LosslessBox = new QCheckBox("Lossless (every pixel kept; the quality is not used)");
    LosslessBox->setChecked(lossless);
    form->addRow("", LosslessBox);
    connect(LosslessBox, &QCheckBox::toggled, this, &TSaveQualityDialog::Changed);
  }
  Expected = new QLabel;
  form->addRow("Expected size:", Expected);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The estimate follows the slider once it rests for a moment.
  delay_ = new QTimer(this);
  delay_->setSingleShot(true);
  delay_->setInterval(120);
  connect(delay_, &QTimer::timeout, this, [this] { Expected->setText(SizeText(ExpectedBytes())); });
  connect(Slider, &QSlider::valueChanged, this, &TSaveQualityDialog::Changed);
  Value->setNum(Slider->value());
  Expected->setText(SizeText(ExpectedBytes()));
}

int TSaveQualityDialog::Quality() const { return Slider->value(); }
bool TSaveQualityDialog::Lossless() const { return LosslessBox && LosslessBox->isChecked(); }

void TSaveQualityDialog::Changed() {
  Value->setNum(Slider->value());
  Slider->setEnabled(!Lossless());
  Expected->setText("\u2026");
  delay_->start();
}

int64_t TSaveQualityDialog::ExpectedBytes() {
  const int w = picture_.Width(), h = picture_.Height();
  if (w <= 0 || h <= 0) return 0;
  const TPictureKind kind = webp_ ? TPictureKind::Webp : TPictureKind::Jpeg;
  const int64_t pixels = int64_t(w) * h;
  try {
    if (pixels <= kSamplePixels)
      return static_cast<int64_t>(EncodePicture(kind, picture_, Quality(), Lossless()).size());
    // A block of the picture's shape from its middle.
    const double f = std::sqrt(static_cast<double>(kSamplePixels) / pixels);
    const int sw = std::max(16, static_cast<int>(w * f)), sh = std::max(16, static_cast<int>(h * f));
    TBitmap part(sw, sh, pf24bit);
    TBitmap scratch;
    const TBitmap& src = As24Bit(picture_, scratch);
    // On the encoders' 16-pixel block grid, so that the block covers what it covers in the file.
    const int x0 = ((w - sw) / 2) & ~15, y0 = ((h - sh) / 2) & ~15;
    for (int y = 0; y < sh; ++y)
      std::memcpy(part.ScanLine(y), src.ScanLine(y0 + y) + 3 * x0, static_cast<size_t>(sw) * 3);
    const double bytes = static_cast<double>(EncodePicture(kind, part, Quality(), Lossless()).size());
    return static_cast<int64_t>(bytes * pixels / (int64_t(sw) * sh));
  } catch (...) {
    return -1;
  }
}

QString TSaveQualityDialog::SizeText(int64_t bytes) {
  if (bytes < 0) return "unknown";
  if (bytes < 10 * 1024) return QString("about %1 bytes").arg(bytes);
  if (bytes < 1024 * 1024) return QString("about %1 KB").arg((bytes + 512) / 1024);
  return QString("about %1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

}  // namespace vorbel
