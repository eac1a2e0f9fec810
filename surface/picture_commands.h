// The toolbar's picture commands (New Painting, Resize Canvas, Open, Save), shared by the main
// window and vorbel-script so that both do exactly the same thing.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/colors.h"

namespace vorbel {

class TzelDrawImage;

// JPEG quality of the toolbar's Save.
constexpr int ToolbarJpegQuality = 25;

// Clears the picture to white at its size; pen solid, brush left clear (its colour white).
void NewPainting(TzelDrawImage& art);

// Why a picture of w x h cannot be made, or nullopt when it can.
std::optional<std::string> PictureSizeProblem(int64_t width, int64_t height);

// Resize Canvas: the brush becomes solid white (new area white), content stays at the top
// left. An impossible size keeps the picture as it is and returns the reason.
std::optional<std::string> ResizeCanvas(TzelDrawImage& art, int64_t width, int64_t height);

// The message for a file whose extension Vorbel does not open (or, saving, does not save).
std::string UnsupportedPictureMessage(const std::string& path, bool saving = false);

// The message for a picture that opened although part of its file is missing or corrupt.
std::string DamagedPictureMessage(const std::string& path);

// The colour drop-down's fore and back colours, which Open applies to the pen and the brush.
struct TOpenColours {
  TColor Fore = clBlack;
  TColor Back = clWhite;
};

// Open: loads by extension into a fresh bitmap and assigns it to the picture; throws
// EVorbelError on a bad file (picture untouched); returns false for an unsupported extension
// (nothing loaded). A file that decodes only in part opens, and the host shows
// DamagedPictureMessage. The Open step names the document after the file and counts it as saved
// (undo brings back the document before); the file's metadata becomes the document's in the same
// step. Either way the pen and brush then take the given colours (which makes the
// brush solid); without colours they stay as they were.
bool OpenPicture(TzelDrawImage& art, const std::string& path, std::optional<TOpenColours> colours);

// Save: by extension, JPEG and lossy WebP at the quality given (ToolbarJpegQuality unless told
// otherwise), WebP lossless when asked, with the metadata of the file the picture was opened from
// unless keepMetadata is off; false for an extension Vorbel does not save. The old file survives
// a failed write (throws EVorbelError) and a cancel before the write (ECancelled).
bool SavePictureFile(TzelDrawImage& art, const std::string& path, int quality = ToolbarJpegQuality,
                     bool lossless = false, bool keepMetadata = true);

class TBitmap;

// The JPEG window's preview: compresses the picture in memory at that quality (one grey
// component when grayscale), decodes what was written into `shown` and returns the byte count.
size_t JpegPreview(const TBitmap& picture, int quality, bool grayscale, TBitmap& shown);

// The name with its extension replaced by ".jpg" (added when it has none).
std::string WithJpgExtension(const std::string& path);

// The JPEG window's Save: writes the picture to WithJpgExtension(path); returns that name.
std::string SaveJpegAs(const TBitmap& picture, const std::string& path, int quality, bool grayscale);

}  // namespace vorbel
