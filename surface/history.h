// The picture's undo history, owned by TzelDrawImage.
//
// A step is everything that happens between the outermost BeginStep and its EndStep: a whole
// mouse gesture (for the tools that take several clicks, up to the click that completes the
// figure), an effect used, a menu command, an open. The surface's own operations open their
// steps; code that changes the picture outside them wraps the change in a TStepScope:
//     { TStepScope step(art, "Blur"); ...change the picture...; art.NotifyChanges(); }
// Nested scopes join the outer step (its name wins). A change reported by NotifyChanges
// outside any step becomes a step of its own, named "Change".
//
// How a step is recorded: the history keeps a copy of the picture as it was after the last
// step, cut into 64 x 64 tiles (the "shadow"). NotifyChanges hands it the rectangles the
// picture marked; when the step ends, each tile under them is compared with the picture, and
// only the tiles that really differ move their old contents into the step and take the new
// contents. The step's tiles are LZ4-compressed when a sample of them shows that this saves at
// least an eighth (barely compressible tiles stay raw, so that keeping them costs no
// compression and taking them back costs a copy, not a decode). So the cost of a step
// follows the area it changed, never the picture, and the tools need no hooks: whatever
// writes rows through ScanLine only has to mark them, as the view already requires. A change
// of size or pixel format moves the whole old shadow into the step.
//
// Undo and redo swap a step's tiles with the shadow's and write them into the picture; the
// tiles a step gets back stay uncompressed (a new change discards the redo steps anyway).
// Steps are dropped oldest first when their memory passes the budget; the newest is kept, and so
// is every step that can be redone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <vector>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace vorbel {

class TPictureMetadata;
class TzelDrawImage;

// The picture as the last recorded step left it, in the history's 64 x 64 tiles (smaller at
// the right and bottom edges), left to right, then top to bottom. Tile i holds the rows of
// TileRect(i) one after another. The tiles are shared with the history, which never writes a
// tile in place: a snapshot costs a reference per tile and stays as it was while the picture
// goes on changing, so another thread may read it.
struct TTileSnapshot {
  int Width = 0, Height = 0;
  TPixelFormat Format = pf24bit;
  std::vector<std::shared_ptr<const uint8_t>> Tiles;

  int BytesPerPixel() const;
  int TilesX() const;
  int TilesY() const;
  TRect TileRect(int i) const;
};

// The memory the steps may hold before the oldest go: 1 GiB unless a setting says otherwise.
constexpr int64_t DefaultHistoryBudget = int64_t(1) << 30;

// The budget a `history/budgetMiB` setting gives: a whole number of MiB (spaces around it
// allowed); one past what an address space can hold saturates to "no limit" (INT64_MAX).
// Anything else (empty, zero, negative, not a number) keeps DefaultHistoryBudget.
int64_t HistoryBudgetOfSetting(std::string_view mib);

class THistory {
 public:
  static constexpr int TileWidth = 64, TileHeight = 64;

  explicit THistory(TBitmap& picture);
  ~THistory();
  THistory(const THistory&) = delete;
  THistory& operator=(const THistory&) = delete;

  // Forgets every step; the picture as it is now becomes the base, counted as saved.
  void Reset();
  // Off, the history keeps no shadow and records nothing (a batch run that never undoes saves
  // a copy of the picture and the cost of every step); on again, it starts from a Reset.
  void SetRecording(bool on);
  bool Recording() const;

  void Begin(std::string_view name);
  // Closes the innermost Begin; the outermost records the step. True when a step was recorded
  // (false when nested or when the step changed nothing).
  bool End();
  bool Open() const;
  int Depth() const;
  // The name the open step will get ("" when none is open).
  const std::string& OpenName() const;
  // Rectangles the picture marked while the step is open; sizeChanged when it got a new size.
  void Touch(const TRect& changed, bool sizeChanged);
  // The open step has been told of a change (it may still turn out to change nothing).
  bool Touched() const;
  // Puts back every pixel the open step changed (and the old size) and closes it unrecorded.
  void Cancel();

  bool CanUndo() const;
  bool CanRedo() const;
  std::string UndoName() const;  // "" when none
  std::string RedoName() const;
  // Restore the picture and mark what they restored on it; false when there is nothing to do.
  bool Undo();
  bool Redo();

  // The metadata of the file the picture came from (null: none). Set inside a step, it is part
  // of that step: undo and redo bring back the metadata that went with the pixels, and a step
  // that changes only the metadata is still a step. Set outside any step, it just changes.
  const std::shared_ptr<const TPictureMetadata>& Metadata() const;
  void SetMetadata(std::shared_ptr<const TPictureMetadata> metadata);

  // The picture differs from the one MarkSaved was last called for (or from the base).
  bool Modified() const;
  // Inside an open step: the picture the step leaves is the saved one.
  void MarkSaved();
  // The picture as it is counts as changed until MarkSaved (a recovered picture, never saved).
  void MarkUnsaved();

  // The document's file name ("" while it has none). Set inside an open step (Open, New, Paste
  // as New), the change belongs to the step: the document it leaves is another one, whose name
  // and saved marker the step keeps, and undo and redo exchange them with the current ones. The
  // new document counts as unsaved unless MarkSaved is called in the same step; the step is
  // recorded even when no pixel changed. Set outside a step (Save As), the current document
  // takes the name.
  const std::string& FileName() const;
  void SetFileName(std::string_view name);

  void SetBudget(int64_t bytes);
  int64_t Budget() const;
  // Memory held by the steps (their tiles and bookkeeping), and by the shadow copy.
  int64_t StepBytes() const;
  int64_t ShadowBytes() const;
  int UndoCount() const;
  // The picture after the last recorded step (empty, no tiles, while recording is off). An
  // open step's changes are not in it.
  TTileSnapshot Snapshot() const;
  int RedoCount() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Opens a step on construction and closes it on destruction (also when an exception leaves
// the scope: whatever changed up to then is one step).
class TStepScope {
 public:
  TStepScope(TzelDrawImage& art, std::string_view name);
  ~TStepScope();
  TStepScope(const TStepScope&) = delete;
  TStepScope& operator=(const TStepScope&) = delete;

 private:
  TzelDrawImage& art_;
};

}  // namespace vorbel
