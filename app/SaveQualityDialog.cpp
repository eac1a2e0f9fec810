/*
 * Asks for the encoding quality and shows how large the file will be. Each change of the slider or
 * the check box goes through Changed, which drops the old figures and restarts a short timer; when
 * that runs out, Estimate shows a quick figure. For a larger picture it also starts a background
 * encode whose result replaces the quick one. The picture is held by reference and must stay
 * unchanged while the dialog exists.
 */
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

// The estimate encodes at most this many pixels, in blocks spread over the picture; its data is
// scaled by the picture's area. A slider step stays quick on a large photograph.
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
  // Set before valueChanged is connected, so this does not start the timer; the constructor fills
  // Value and calls Estimate itself.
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
  connect(delay_, &QTimer::timeout, this, &TSaveQualityDialog::Estimate);
  connect(Slider, &QSlider::valueChanged, this, &TSaveQualityDialog::Changed);
  Value->setNum(Slider->value());
  // Must exist before Estimate, which may call Start on it.
  exact_ = std::make_unique<TBackgroundSize>(this);
  Estimate();
}

int TSaveQualityDialog::Quality() const { return Slider->value(); }
// The box is created for WebP only, so a JPEG always answers false.
bool TSaveQualityDialog::Lossless() const { return LosslessBox && LosslessBox->isChecked(); }

void TSaveQualityDialog::Changed() {
  Value->setNum(Slider->value());
  Slider->setEnabled(!Lossless());
  Expected->setText("\u2026");
  // Cancel also moves the generation on, so a result already queued for the old settings is
  // dropped instead of overwriting the dots.
  exact_->Cancel();
  exactBytes_ = -1;
  // Starting a running timer restarts it: the estimate comes 120 ms after the last change.
  delay_->start();
}

int64_t TSaveQualityDialog::ExpectedBytes() {
  return EstimateEncodedBytes(webp_ ? TPictureKind::Webp : TPictureKind::Jpeg, picture_, Quality(), Lossless(),
                              kSamplePixels);
}

void TSaveQualityDialog::Estimate() {
  // The limit is 524288 pixels: 1024 x 512 is encoded whole, 1024 x 513 is sampled. The product is
  // 64-bit because a large picture's area can exceed an int.
  const bool whole = int64_t(picture_.Width()) * picture_.Height() <= kSamplePixels;
  Expected->setText(SizeText(ExpectedBytes(), whole));
  if (whole) return;
  exact_->Start(webp_ ? TPictureKind::Webp : TPictureKind::Jpeg, picture_, Quality(), Lossless(), [this](int64_t b) {
    exactBytes_ = b;
    // A failed encode reports -1 and leaves the estimate standing.
    if (b >= 0) Expected->setText(SizeText(b, true));
  });
}

QString TSaveQualityDialog::SizeText(int64_t bytes, bool exact) {
  if (bytes < 0) return "unknown";
  const QString about = exact ? "" : "about ";
  if (bytes < 10 * 1024) return about + QString("%1 bytes").arg(bytes);
  // Rounded to the nearest KB: 10752 bytes give (10752 + 512) / 1024 = 11 KB.
  if (bytes < 1024 * 1024) return about + QString("%1 KB").arg((bytes + 512) / 1024);
  return about + QString("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

}  // namespace vorbel
