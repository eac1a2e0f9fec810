// A picture on the system clipboard that other programs read without freezing the window: the
// PNG they ask for is encoded once, off the window's thread, as soon as the picture is copied;
// Vorbel's own Paste takes the image directly.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <cstdint>
#include <future>

namespace vorbel {

class TBitmap;

class TPictureMimeData : public QMimeData {
  Q_OBJECT
 public:
  explicit TPictureMimeData(const TBitmap& picture);
  ~TPictureMimeData() override;
  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override;
  // How many times the PNG was encoded (once at most).
  int Encodes() const { return encodes_; }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  QImage image_;
  std::shared_future<QByteArray> png_;
  int encodes_ = 0;
};

}  // namespace vorbel
