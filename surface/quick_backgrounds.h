// Quick backgrounds: a whole picture made from per-pixel integer formulas of row and column,
// one formula and one added constant per channel, and the named presets that store them.
//
// The channel the window calls red goes to byte 0 of each 24-bit pixel (the blue byte), its
// blue to byte 2 (the red byte); green is green. Presets are lines "name=f1,f2,f3,r,g,b,factor".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorbel {

class TBitmap;
class TzelDrawImage;

// The generator's formulas and values (one set per window, one per script).
struct TQuickBackState {
  int32_t RedFormula = 0;  // 0..40, index into QBFormulas
  int32_t GreenFormula = 0;
  int32_t BlueFormula = 0;
  uint8_t RedValue = 0;  // added to the channel; operand of formulas 19..24
  uint8_t GreenValue = 0;
  uint8_t BlueValue = 0;
  uint8_t Factor = 255;  // 16..255
};

// A formula of row y and column x (both from 0); wraps as 32-bit two's complement.
using TQBFormula = int32_t (*)(int32_t y, int32_t x, const TQuickBackState& s);

struct TQBFormulaEntry {
  const char* Name;  // the formula list's text
  TQBFormula Formula;
};

constexpr int QBFormulaCount = 41;
extern const TQBFormulaEntry QBFormulas[QBFormulaCount];

// Replaces dest with a 24-bit width x height picture of the formulas. Throws ELimitError for
// sizes beyond TBitmap's limits.
void RenderQuickBack(const TQuickBackState& s, int width, int height, TBitmap& dest);

// QuickBack: renders at the size of art's picture and shows the result in the preview.
// Errors (a picture too big to copy) go to the error box and leave the preview as it was.
void QuickBack(TzelDrawImage& art, const TQuickBackState& s);

// ---- Presets ----

// The presets file: a bare name, looked up in the current directory.
inline constexpr const char* PresetsFile = "VorbelQB.txt";
// The presets file is a short list of lines; anything bigger is not one.
constexpr uint64_t MaxPresetsFileBytes = 4u << 20;

// The four bars a preset moves.
enum class TQBBar { Red, Green, Blue, Factor };

// Where a preset's values go. The window moves its scroll bars, whose change handlers store the
// position in the state and render when it changed; without a sink the values are stored
// directly.
class TQBBarSink {
 public:
  virtual ~TQBBarSink() = default;
  // position is already inside the bar's range.
  virtual void SetBarPosition(TQBBar bar, int position) = 0;
};

// The value a bar stands for.
uint8_t& BarValue(TQuickBackState& s, TQBBar bar);

enum class TPresetResult {
  Applied,      // all seven fields in force
  NoSeparator,  // no "=": nothing changed, nothing to report
  Error         // "Error in Presets": fields before the bad one are in force
};

// Puts a preset line's fields in force in order: fields 1..3 as formula indices (0..40), fields
// 4..7 taken modulo 256 and held in their bar's range (0..255, the factor 16..255). Fields after
// the seventh are ignored. Stops at the first bad field. Shows no message and does not render.
TPresetResult ApplyPresetFields(TQuickBackState& s, std::string_view line, TQBBarSink* bars = nullptr);

// ApplyPreset as picking an entry does: the fields, then a render into art's preview. "Error in
// Presets" through the host for a bad line (no render then); false without "=" or on error.
bool ApplyPreset(TzelDrawImage& art, TQuickBackState& s, std::string_view line, TQBBarSink* bars = nullptr);

// The name part of a preset line: the text before the first "=" (empty without one).
std::string PresetName(std::string_view line);
// A name a preset line can hold: no "=" (it would end the name early) and no line break.
bool IsValidPresetName(std::string_view name);
// "name=f1,f2,f3,r,g,b,factor" of the state.
std::string MakePresetLine(std::string_view name, const TQuickBackState& s);

// The drop-down's entries: whole lines, kept in case-insensitive alphabetical order when added;
// a replaced entry keeps its place.
class TPresetList {
 public:
  const std::vector<std::string>& Lines() const { return lines_; }
  int Count() const { return static_cast<int>(lines_.size()); }
  // Inserts in alphabetical order (after equal entries); returns the index.
  int Add(std::string line);
  void Replace(int index, std::string line);
  void Delete(int index);
  void Clear() { lines_.clear(); }
  // Adds every non-empty line of the text; CR LF, LF and CR all end a line.
  void LoadText(std::string_view text);
  // The lines in list order, each ended by CR LF.
  std::string SaveText() const;

 private:
  std::vector<std::string> lines_;
};

// The presets file of the window. Missing file: empty list. A file that exists but cannot be
// read (or is too big to be a presets file) is reported by Load and then never overwritten, so
// the presets in it survive.
class TPresetStore {
 public:
  explicit TPresetStore(std::string path = PresetsFile) : path_(std::move(path)) {}
  // Reads the file into list (replacing it). Throws EFileError / ELimitError when the file
  // exists but cannot be read; the list is left empty then.
  void Load(TPresetList& list);
  // Writes the whole list atomically. Throws EFileError when writing fails, or when the file
  // could not be read at Load (it is left as it was).
  void Save(const TPresetList& list) const;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool unreadable_ = false;
};

}  // namespace vorbel
