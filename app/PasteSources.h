// What Edit > Paste as New Picture can take from the clipboard besides Qt's own picture: a
// picture file copied in a file manager, and encoded pictures Qt does not decode (WebP, TIFF)
// or decodes without their colour profile.
#pragma once
#include <QString>

class QMimeData;

namespace vorbel {

class TBitmap;

// The first local file a file manager put on the clipboard (text/uri-list, or
// x-special/gnome-copied-files: "copy" or "cut", then one URI a line) that Vorbel opens; empty
// when there is none.
QString ClipboardPictureFile(const QMimeData* mime);
// The first encoded picture on the clipboard that decodes (image/png, image/webp, image/tiff,
// image/jpeg, image/bmp, image/gif), through the decoders File > Open uses: colour profiles
// converted, photographs turned upright. False, with picture untouched, when none does.
bool DecodeClipboardPicture(const QMimeData* mime, TBitmap& picture);

}  // namespace vorbel
