// Recording: what is done to a surface, written as vorbel-script lines that replay it to the
// same pixels. The surface's own operations report to the recorder (through TRecordScope), so
// the window and vorbel-script record alike.
//
// A recording starts with the state it needs (the picture size it was made on, colours, pen,
// tool and its settings, the airbrush, the random generator's state, the tick clock); before each
// operation it writes the state lines that changed since, so settings appear as they are used.
// Previews that follow one another (bar moves of an effect, a background's) and selection boxes
// drawn one after another keep only the last, which is all a replay needs; a paste is written
// where it was finally put down.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/colors.h"
#include "surface/zelDrawImage.h"

namespace vorbel {

struct TQuickBackState;
struct TTextLook;
enum class TEditCommand;

class TBitmap;

class TScriptRecorder {
 public:
  // Starts recording `art` (art.Recorder points here until the recorder goes).
  explicit TScriptRecorder(TzelDrawImage& art);
  ~TScriptRecorder();
  TScriptRecorder(const TScriptRecorder&) = delete;
  TScriptRecorder& operator=(const TScriptRecorder&) = delete;

  // The script so far, lines held back for coalescing included.
  std::string Text();
  // Operations recorded (state lines not counted).
  int Steps() const;
  // Told after each recorded operation, on the thread that ran it, with the recorder locked: it
  // must not call back (the window posts itself a note).
  std::function<void()> OnStep;

  // ---- What the surface reports, each inside a TRecordScope (which holds the lock) ----
  // An operation that changes the picture or what later lines read.
  void Operation(std::string_view line);
  // A mouse press, move or release; a move with no gesture in progress is not recorded.
  void Mouse(const char* what, TMouseButton button, TShiftState shift, int x, int y);
  // A preview made (an effect's, a background's): replaced by the next one until something else
  // happens.
  void Preview(const std::string& line);
  // A selection box: replaced by the next box until something else happens.
  void Selection(const std::string& line);
  // A paste at `at`; moves of the pasted pixels update where it lands. A resting selection lifted
  // and moved (dragged, nudged) is written as one moveselection line where it was put down.
  void Paste(TPoint at, const TBitmap& pasted);
  // What a copy or cut put on the clipboard: a paste of anything else came from outside the
  // recording, which a replay cannot have.
  void Copied(const TBitmap& copied);
  void PasteMoved(TPoint to);
  void PasteNudged(int dx, int dy);
  // A floating selection put down, or lifted (with keepHole a copy stays behind).
  void Committed();
  void Lifted(bool keepHole);
  // Open: the colours it applies come from the window's colour list, so they are written anew.
  void Opened(const std::string& path);
  // Something that cannot be written as a script line (noted as a comment).
  void Unrecorded(const std::string& what);

  // Lines of the common operations.
  static std::string EffectLine(int index, int ebar, int extra, int cx, int cy);
  static std::string BackgroundLine(const TQuickBackState& s);
  static std::string EditLine(TEditCommand command);
  static std::string TextLine(int x, int y, int w, int h, const TTextLook& look);
  static std::string Quote(const std::string& text);

  friend class TRecordScope;

 private:
  // The state a line may read, as the surface holds it.
  struct TState {
    TColor PenColor;
    int PenWidth;
    TPenStyle PenStyle;
    TPenMode PenMode;
    TColor BrushColor;
    TBrushStyle BrushStyle;
    std::string Shape;
    int Stars, StarPoints, Blocks, Spirals, Tolerance;
    bool PolygonChecked;
    int AirSize, AirIntensity, AirInterval;
    TColor AirColor;
    int AirShape;
    uint32_t Seed;
    uint32_t Tick;
  };
  enum class TKind { None, Preview, Selection, Paste, Move };

  TState Now(bool withTick = true) const;
  // Whether the surface's settings are those the script holds (the generator and clock aside).
  bool LiveMatches() const;
  // Sync(Now()), quick when only the generator and the clock moved.
  void SyncLive();
  // A value no colour has: the next operation writes the colour anew.
  static constexpr TColor NoColour = static_cast<TColor>(0x7F000000);
  // Writes the lines that bring the script's state to `s`.
  void Sync(const TState& s);
  void Write(const std::string& line);
  void FlushHeld();
  void Hold(TKind kind, const std::string& line);
  void Stepped();
  // Held pasted or moved pixels float.
  bool Floats() const;
  // A resting selection lifted (as a copy) to be moved to `to`.
  void MoveFrom(TPoint to, bool copy);

  TzelDrawImage& art_;
  std::optional<uint64_t> copied_;  // the pixels' digest of the last copy or cut
  mutable std::mutex lock_;         // held by the scope of each operation; Text and Steps take it
  std::string text_;
  struct THeld {
    TKind Kind = TKind::None;
    std::string Line;
    TState State{};
    uint32_t SeedAfter = 0;
    TPoint PasteAt{};
  };
  struct TWork {
    TState Script{};  // the state a replay has after the lines written so far
    // The line held back, with the state it was made in.
    TKind HeldKind = TKind::None;
    std::string Held;
    TState HeldState{};
    uint32_t HeldSeedAfter = 0;
    TPoint PasteAt{};       // where held pasted or moved pixels have their top left
    bool MoveCopy = false;  // the moved pixels were lifted as a copy
    int Steps = 0;
    // Set while an operation runs: the random state after it goes to the script state.
    bool SeedAfterPending = false;
    bool OnlySeedAfter = false;  // ... and nothing else changed (a move)
    // The held line before this operation replaced it, put back when the operation fails.
    bool HoldChanged = false;
    THeld Before;
  } w_;
};

// Opened by each surface operation: records only the outermost operation of a thread, and only
// while art is recorded. An operation that ends in an exception (a cancel, an error) is taken out
// of the recording again, as it is out of the picture.
class TRecordScope {
 public:
  explicit TRecordScope(TzelDrawImage& art);
  ~TRecordScope();
  TRecordScope(const TRecordScope&) = delete;
  TRecordScope& operator=(const TRecordScope&) = delete;
  explicit operator bool() const { return rec_ != nullptr; }
  TScriptRecorder* operator->() const { return rec_; }

 private:
  TScriptRecorder* rec_ = nullptr;
  int exceptions_ = 0;
  size_t length_ = 0;
  int steps_ = 0;
};

}  // namespace vorbel
