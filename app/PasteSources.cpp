/*
 * Searches clipboard data for a picture in two independent ways: as a copied file, whose path is
 * returned, or as encoded bytes, decoded into the caller's bitmap. Both take null data as "nothing
 * there", try their candidates in order and stop at the first that works.
 */
#include "app/PasteSources.h"

#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <string>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/picture_io.h"

namespace vorbel {

namespace {

// A file offered in both formats is listed twice, which costs nothing because the caller returns
// at the first match.
QList<QUrl> CopiedUrls(const QMimeData* mime) {
  QList<QUrl> urls;
  if (mime->hasFormat("x-special/gnome-copied-files")) {
    // "copy" or "cut", then the URIs.
    const QStringList lines = QString::fromUtf8(mime->data("x-special/gnome-copied-files")).split('\n');
    for (int i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty()) urls << QUrl(lines[i].trimmed());
  }
  if (mime->hasUrls()) urls << mime->urls();
  return urls;
}

}  // namespace

QString ClipboardPictureFile(const QMimeData* mime) {
  if (!mime) return {};
  for (const QUrl& url : CopiedUrls(mime)) {
    if (!url.isLocalFile()) continue;
    const QString file = url.toLocalFile();
    if (QFileInfo(file).isFile() && OpenedPictureKind(file.toStdString()) != TPictureKind::Unknown) return file;
  }
  return {};
}

bool DecodeClipboardPicture(const QMimeData* mime, TBitmap& picture) {
  if (!mime) return false;
  const struct {
    const char* type;
    TPictureKind kind;
  } types[] = {{"image/png", TPictureKind::Png},   {"image/webp", TPictureKind::Webp},
               {"image/tiff", TPictureKind::Tiff}, {"image/jpeg", TPictureKind::Jpeg},
               {"image/bmp", TPictureKind::Bmp},   {"image/gif", TPictureKind::Gif}};
  // The table's order is the preference: with PNG and JPEG both offered, PNG is tried first.
  for (const auto& t : types) {
    if (!mime->hasFormat(t.type)) continue;
    const QByteArray bytes = mime->data(t.type);
    if (bytes.isEmpty()) continue;
    try {
      DecodePicture(t.kind, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                    picture);
      picture.SetPixelFormat(pf24bit);
      return true;
    } catch (const EVorbelError&) {
      // Damaged or not what it says: the next type, or Qt's own picture.
    }
  }
  return false;
}

}  // namespace vorbel
