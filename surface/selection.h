// The rectangle selection and the Image menu's whole-picture commands, shared by the main
// window and vorbel-script.
//
// A selection is a box of picture pixels (right and bottom excluded). While it rests it is held
// inside the picture. Moving or pasting makes it float: its pixels live in a bitmap of their own
// and are drawn into the picture at each position over a copy of what lay beneath (the base,
// taken when they were lifted), so a move costs the area moved, never the picture. Committing
// forgets the floating pixels; what the picture shows stays. Every command that changes the
// picture is one step of the history.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace vorbel {

class TzelDrawImage;

class TSelection {
 public:
  bool Active() const { return !rect_.IsEmpty(); }
  // The selected box; while floating it may reach outside the picture.
  const TRect& Rect() const { return rect_; }
  bool Floating() const { return floating_; }
  const TBitmap& FloatPixels() const { return float_; }

  // Told after every change of the box or of floating (the view redraws its outline).
  std::function<void()> OnChange;

 private:
  friend struct TSelectionOps;
  TRect rect_{};
  bool floating_ = false;
  bool writing_ = false;  // the selection's own change is being reported
  TBitmap float_;         // the floating pixels, in the picture's format
  TBitmap base_;          // the picture beneath them, as it was when they were lifted
};

// ---- Selecting (no step: the picture does not change) ----
// The box of two corners, both inclusive, in any order, held inside the picture; a box with no
// pixel inside the picture selects nothing. A floating selection is committed first.
void SelectCorners(TzelDrawImage& art, TPoint a, TPoint b);
// The same for a box (right and bottom excluded).
void SelectBox(TzelDrawImage& art, const TRect& box);
void SelectAll(TzelDrawImage& art);
void SelectNone(TzelDrawImage& art);
// Leaves the floating pixels where they are; the box is then held inside the picture.
void CommitSelection(TzelDrawImage& art);
// Forgets the floating pixels without touching the picture or the box (after an undo, which
// put back pixels the floating state no longer matches).
void ForgetFloating(TzelDrawImage& art);

// Told by the surface of every change it reports. A change the selection did not make itself
// (an undo, a New, an Open, a tool) leaves the floating pixels behind in the picture, as a
// commit would: the base under them no longer matches. A new size clears the selection.
void SelectionSawChange(TzelDrawImage& art, bool sizeChanged);
// Told by the surface after an undo or redo of a step. The history keeps pixels, not the box:
// after a "Move" or a "Paste" taken back or made again the box no longer holds the pixels it
// outlined, so the selection goes.
void SelectionSawUndo(TzelDrawImage& art, std::string_view step);

// ---- Moving ----
// Lifts the selected pixels so that they float: the hole is filled with the brush colour, or
// kept when keepHole (a copy). A floating selection lifted with keepHole leaves a copy of itself
// behind (stamped) and floats on; without keepHole it simply stays floating. Nothing visible
// changes. False without a selection.
bool LiftSelection(TzelDrawImage& art, bool keepHole);
// Moves the floating pixels so that their top left is at `to` (lifting first, hole filled, when
// the selection rests). The cost follows the area moved.
void MoveSelectionTo(TzelDrawImage& art, TPoint to);
// One step "Move": the selection moved by (dx, dy), lifted first when it rests.
void NudgeSelection(TzelDrawImage& art, int dx, int dy);

// ---- Edit menu ----
// The selected pixels, or the whole picture without a selection, as a 24-bit copy.
void CopySelection(TzelDrawImage& art, TBitmap& out);
// Fills the selection with the brush colour; nothing without a selection. Step "Delete".
void DeleteSelection(TzelDrawImage& art);
// CopySelection, then the copied pixels filled with the brush colour. Step "Cut".
void CutSelection(TzelDrawImage& art, TBitmap& out);
// Places a copy of the picture as a floating selection with its top left at `at` (parts outside
// the picture are kept while it floats and dropped when committed). Step "Paste".
void PasteFloating(TzelDrawImage& art, const TBitmap& pasted, TPoint at);

// ---- Writing inside the selection ----
// The preview window's Use with a selection: the preview's pixels drawn only inside it.
// Returns false without a selection (the caller does what it does without one).
bool UsePreviewInSelection(TzelDrawImage& art);
// Runs `change` on a 24-bit copy of the selected pixels and writes the result back inside the
// selection (the top left of the result at the selection's). False without a selection.
bool ChangeSelectedPixels(TzelDrawImage& art, const std::function<void(TBitmap&)>& change);

// ---- Image menu ----
// The resampler's filters by the names people use: "box", "triangle", "hermite", "bell",
// "spline", "lanczos3", "mitchell" (the default) and "nearest" (pixels repeated or left out).
bool IsScaleFilter(std::string_view name);
// Scale to width x height with that filter. Returns the reason when the size is impossible (the
// picture stays). The selection is cleared. Step "Scale".
std::optional<std::string> ScalePicture(TzelDrawImage& art, int64_t width, int64_t height,
                                        std::string_view filter = "mitchell");
// The picture becomes the selected pixels; nothing without a selection. Step "Crop".
void CropToSelection(TzelDrawImage& art);
// Clockwise by 90, 180 or 270 degrees (the quarter turn and the flips). Step "Rotate".
void RotatePicture(TzelDrawImage& art, int degrees);
// Mirrors the whole picture left to right (horizontal) or top to bottom. Step "Flip".
void FlipPicture(TzelDrawImage& art, bool horizontal);

}  // namespace vorbel
