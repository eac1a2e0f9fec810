/*
 * Replaces, resizes, loads and stores the picture of a TzelDrawImage, and encodes pictures as JPEG
 * for preview or export. The functions that change the picture open a record scope and then a
 * history step, and call NotifyChanges before that step closes, so the whole change can be undone
 * at once. Writing a file only reads the picture and opens no step. Refusals come back as text or
 * false, while other failures may leave as exceptions.
 */
#include "surface/picture_commands.h"

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "platform/jpeg.h"
#include "platform/picture_io.h"
#include "surface/history.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

// Paints the existing picture white at its present size. The metadata is dropped inside the step,
// so undo brings it back with the pixels. The file name is not touched, so the document stays the
// same one.
void NewPainting(TzelDrawImage& art) {
  TRecordScope rec(art);
  if (rec) rec->Operation("new");
  TStepScope step(art, "New");
  art.History().SetMetadata(nullptr);
  TCanvas& c = art.Canvas();
  c.Brush().SetColor(clWhite);
  c.Pen().SetStyle(psSolid);
  c.FillRect(TRect{0, 0, art.Picture().Width(), art.Picture().Height()});
  c.Brush().SetStyle(bsClear);
  art.NotifyChanges();
}

std::optional<std::string> PictureSizeProblem(int64_t width, int64_t height) {
  if (width < 1 || height < 1)
    return "A picture must be at least 1 pixel wide and high; " + std::to_string(width) + " x " +
           std::to_string(height) + " is not possible.";
  // The sides are tested first, so the product is formed only from values up to 2147483647; it
  // stays below 2^62 and cannot overflow int64_t.
  if (width > INT32_MAX || height > INT32_MAX || width * height > TBitmap::MaxPixels)
    return "A picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is larger than Vorbel accepts (at most " + std::to_string(TBitmap::MaxPixels) + " pixels).";
  return std::nullopt;
}

std::optional<std::string> ResizeCanvas(TzelDrawImage& art, int64_t width, int64_t height) {
  TRecordScope rec(art);
  if (rec) rec->Operation("picture " + std::to_string(width) + " " + std::to_string(height));
  // Auto size and the white brush are set before the check, so they stay changed even when the
  // size is refused.
  art.SetAutoSize(true);
  art.Canvas().Brush().SetColor(clWhite);
  if (auto problem = PictureSizeProblem(width, height)) return problem;
  // Opened only after the check: a refused size leaves no step behind, and the casts below cannot
  // truncate.
  TStepScope step(art, "Resize");
  try {
    art.Picture().SetSize(static_cast<int>(width), static_cast<int>(height));
  } catch (const ELimitError& e) {
    return std::string(e.what());
  }
  art.NotifyChanges();
  return std::nullopt;
}

std::string UnsupportedPictureMessage(const std::string& path, bool saving) {
  return std::string(saving ? "Vorbel saves only " + SavedExtensionsText()
                            : "Vorbel opens only " + OpenedExtensionsText()) +
         " pictures; \"" + path + "\" is none of them.";
}

std::string DamagedPictureMessage(const std::string& path) {
  return path + " is incomplete or damaged; the missing part is shown grey";
}

bool OpenPicture(TzelDrawImage& art, const std::string& path, std::optional<TOpenColours> colours) {
  TRecordScope rec(art);
  if (rec) rec->Opened(path);
  bool supported = OpenedPictureKind(path) != TPictureKind::Unknown;
  art.SetAutoSize(true);
  // The colours are applied whatever happens to the file.
  struct ApplyColours {
    TzelDrawImage& art;
    std::optional<TOpenColours> colours;
    // Runs on every way out, including the false return and an exception from loading. Without
    // colours, pen and brush stay as they are.
    ~ApplyColours() {
      if (!colours) return;
      art.Canvas().Pen().SetColor(colours->Fore);
      art.Canvas().Brush().SetColor(colours->Back);
    }
  } apply{art, colours};
  if (!supported) return false;
  // Loading goes into a separate bitmap before the step opens, so an exception there leaves
  // picture and history as they were.
  TBitmap loaded;
  TLoadReport report = LoadPicture(path, loaded);
  TStepScope step(art, "Open");
  art.Picture().Assign(std::move(loaded));
  art.History().SetMetadata(std::move(report.Metadata));
  art.NotifyChanges();
  // The step begins the file's document: undo brings back the one before, with its name.
  art.History().SetFileName(path);
  art.History().MarkSaved();
  if (report.Damaged) Host().ShowMessage(DamagedPictureMessage(path));
  if (!report.Note.empty()) Host().ShowMessage(path + ": " + report.Note);
  return true;
}

// Returns false only for a kind that cannot be saved. It does not call MarkSaved or SetFileName;
// that is left to the caller.
bool SavePictureFile(TzelDrawImage& art, const std::string& path, int quality, bool lossless, bool keepMetadata) {
  if (!CanSavePictureKind(PictureKindOf(path))) return false;
  // Encoding a large picture takes seconds (PNG above all): computation like an effect's, which
  // the program runs off the window's thread with progress and Cancel. The picture is only read.
  bool written = false;
  const TBitmap& picture = art.Picture();
  try {
    // Widened before multiplying: 50000 x 50000 is 2500000000, too large for a 32-bit int.
    Host().Compute({TWorkKind::Picture, static_cast<int64_t>(picture.Width()) * picture.Height()}, [&] {
      SavePicture(path, picture, quality, lossless, keepMetadata ? art.History().Metadata().get() : nullptr);
      written = true;
    });
  } catch (const ECancelled&) {
    // A cancel that came once the file was written does not take the save back.
    if (!written) throw;
  }
  return true;
}

// Encodes and decodes in memory, so shown carries the real compression losses; the result is the
// encoded size in bytes.
size_t JpegPreview(const TBitmap& picture, int quality, bool grayscale, TBitmap& shown) {
  TJPEGImage jpg;
  jpg.SetGrayscale(grayscale);
  jpg.SetCompressionQuality(quality);
  // Straight from the picture's rows: a bar step costs one encode and one decode.
  jpg.Compress(picture);
  std::vector<uint8_t> stream;
  jpg.SaveToMemory(stream);
  TJPEGImage back;
  back.LoadFromMemory(stream.data(), stream.size());
  back.DecodeTo(shown);
  return stream.size();
}

std::string WithJpgExtension(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/pic" becomes "a.b/pic.jpg", while
  // "a.b/pic.png" loses only ".png".
  std::string base =
      (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? path : path.substr(0, dot);
  return base + ".jpg";
}

// Returns the path really written, which can differ from the one passed in.
std::string SaveJpegAs(const TBitmap& picture, const std::string& path, int quality, bool grayscale) {
  std::string target = WithJpgExtension(path);
  TJPEGImage jpg;
  jpg.SetCompressionQuality(quality);
  jpg.SetGrayscale(grayscale);
  jpg.Compress(picture);
  jpg.SaveToFile(target);
  return target;
}

}  // namespace vorbel
