// The "Keep metadata" check box of the save dialog: whether Save writes the EXIF, XMP and IPTC
// of the file a picture was opened from (prefs::KeepMetadata, on unless turned off).
#pragma once

class QFileDialog;

namespace vorbel {

// A "Keep metadata" check box under a save dialog's file list, bound to the setting.
void AddKeepMetadataBox(QFileDialog& dialog);

}  // namespace vorbel
