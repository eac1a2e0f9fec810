// Recovery files: the picture of a window with unsaved changes, written now and then so that a
// kill or a power cut loses at most the last few minutes of work.
//
// The file is fast to write and to read back exactly: a short plain header (what the start-up
// question needs without reading the picture), then one LZ4 frame holding a copy of the header
// and the picture's raw tiles as the history keeps them, with LZ4's checksum of the whole
// content. Every pixel format round-trips byte for byte. Reading checks every size against the
// picture limits before allocating and refuses a damaged, truncated or foreign file.
#pragma once
#include <cstdint>
#include <string>

#include "surface/history.h"

namespace vorbel {

class TBitmap;

struct TRecoveryInfo {
  // The picture's file ("" for a picture never saved) and the name shown for it.
  std::string OriginalPath;
  std::string FileName;
  // When the copy was taken, in seconds since 1970 (UTC).
  int64_t Time = 0;
  // The picture's size and pixel format.
  int Width = 0, Height = 0;
  TPixelFormat Format = pf24bit;
};

// Writes the snapshot with its description (Width, Height and Format are taken from the
// snapshot) atomically: a temporary file in the same folder, renamed over path once written and
// flushed. Throws EFileError when it cannot be written (the old file then stays as it was).
void WriteRecoveryFile(const std::string& path, const TTileSnapshot& picture, TRecoveryInfo info);

// The header alone, checked for shape and limits. Throws EVorbelError for a file that is not a
// recovery file of this version.
TRecoveryInfo ReadRecoveryInfo(const std::string& path);

// The whole file: the picture into dest (untouched on failure) and its description. Throws
// EVorbelError when the file is damaged, truncated, foreign or too large.
TRecoveryInfo ReadRecoveryFile(const std::string& path, TBitmap& dest);

}  // namespace vorbel
