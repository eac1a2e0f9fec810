#include "app/ClipboardPicture.h"

#include <memory>

#include "app/QtHost.h"
#include "platform/bitmap.h"
#include "platform/picture_io.h"

namespace vorbel {

TPictureMimeData::TPictureMimeData(const TBitmap& picture) : image_(PictureToImage(picture)) {
  // The encoder works on its own copy: the picture may change while it runs.
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(picture);
  encodes_ = 1;
  png_ = std::async(std::launch::async, [copy] {
           try {
             const std::vector<uint8_t> png = EncodePicture(TPictureKind::Png, *copy);
             return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
           } catch (...) {
             return QByteArray();
           }
         }).share();
}

TPictureMimeData::~TPictureMimeData() {
  if (png_.valid()) png_.wait();
}

QStringList TPictureMimeData::formats() const { return {"image/png", "application/x-qt-image"}; }

bool TPictureMimeData::hasFormat(const QString& mime) const { return formats().contains(mime); }

QVariant TPictureMimeData::retrieveData(const QString& mime, QMetaType type) const {
  if (mime == "application/x-qt-image") return image_;
  if (mime == "image/png") return png_.get();  // ready, or soon: it started with the copy
  return QMimeData::retrieveData(mime, type);
}

}  // namespace vorbel
