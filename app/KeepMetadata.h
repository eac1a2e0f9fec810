// The "Keep metadata" setting: whether Save writes the EXIF, XMP and IPTC of the file a picture
// was opened from (on unless turned off; stored as save/keepMetadata).
#pragma once

class QFileDialog;

namespace vorbel {

inline constexpr const char* kKeepMetadataKey = "save/keepMetadata";

bool KeepMetadata();
// A "Keep metadata" check box under a save dialog's file list, bound to the setting.
void AddKeepMetadataBox(QFileDialog& dialog);

}  // namespace vorbel
