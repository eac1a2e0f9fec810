/*
 * Fills a 24-bit bitmap from integer formulas of row and column, and reads, sorts, loads and saves
 * the text lines that store such settings. Picking a line runs ApplyPreset, which parses the
 * fields into the state and then calls QuickBack; that renders through the host's Compute into a
 * bitmap of its own and hands it to the picture's preview. Each formula is compiled into its own
 * row filler, so the formula index is checked once per channel and not per pixel. The store
 * remembers a failed Load, and Save refuses to write after one.
 */
#include "surface/quick_backgrounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"
#include "surface/zelDrawImage.h"
#include "surface/recorder.h"

namespace vorbel {

namespace {

// 32-bit two's complement arithmetic that wraps instead of overflowing.
constexpr int32_t Mul(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the product is formed unsigned and converted back:
  // 50000 * 50000 gives -1794967296.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Remainder truncated toward zero (the sign of a); b is always positive here.
constexpr int32_t Rem(int32_t a, int32_t b) { return a % b; }

using S = const TQuickBackState&;

}  // namespace

// The position in this table is the number that preset lines and recorded scripts store, so moving
// an entry changes what existing ones draw. Formulas that take a remainder by Factor need it to be
// nonzero; ApplyPresetFields holds it at 16 or more. InModOut and OutModIn divide by the larger of
// a coordinate and Factor, because the coordinate is 0 in the first column or row. Results may be
// negative, as in Sub where y is greater than x.
constexpr TQBFormulaEntry QBFormulas[QBFormulaCount] = {
    {"Prod", [](int32_t y, int32_t x, S s) { return Rem(Mul(x, y), s.Factor); }},
    {"Sum", [](int32_t y, int32_t x, S s) { return Rem(Add(x, y), s.Factor); }},
    {"Sub", [](int32_t y, int32_t x, S s) { return Rem(Sub(x, y), s.Factor); }},
    {"Xor", [](int32_t y, int32_t x, S s) { return Rem(x ^ y, s.Factor); }},
    {"And", [](int32_t y, int32_t x, S s) { return Rem(x & y, s.Factor); }},
    {"OutAnd", [](int32_t y, int32_t x, S s) { return x & s.Factor; }},
    {"InAnd", [](int32_t y, int32_t x, S s) { return y & s.Factor; }},
    {"OutXor", [](int32_t y, int32_t x, S s) { return x ^ s.Factor; }},
    {"InXor", [](int32_t y, int32_t x, S s) { return y ^ s.Factor; }},
    {"OutMod", [](int32_t y, int32_t x, S s) { return Rem(x, s.Factor); }},
    {"InMod", [](int32_t y, int32_t x, S s) { return Rem(y, s.Factor); }},
    {"ProdXor", [](int32_t y, int32_t x, S s) { return Mul(x, y) ^ s.Factor; }},
    {"SumXor", [](int32_t y, int32_t x, S s) { return Add(x, y) ^ s.Factor; }},
    {"SubXor", [](int32_t y, int32_t x, S s) { return Sub(x, y) ^ s.Factor; }},
    {"ProdAnd", [](int32_t y, int32_t x, S s) { return Mul(x, y) & s.Factor; }},
    {"SumAnd", [](int32_t y, int32_t x, S s) { return Add(x, y) & s.Factor; }},
    {"SubAnd", [](int32_t y, int32_t x, S s) { return Sub(x, y) & s.Factor; }},
    {"Inner", [](int32_t y, int32_t x, S s) { return y; }},
    {"Outer", [](int32_t y, int32_t x, S s) { return x; }},
    {"OutRed", [](int32_t y, int32_t x, S s) { return Mul(x, s.RedValue); }},
    {"InRed", [](int32_t y, int32_t x, S s) { return Mul(y, s.RedValue); }},
    {"OutGreen", [](int32_t y, int32_t x, S s) { return Mul(x, s.GreenValue); }},
    {"InGreen", [](int32_t y, int32_t x, S s) { return Mul(y, s.GreenValue); }},
    {"Outblue", [](int32_t y, int32_t x, S s) { return Mul(x, s.BlueValue); }},
    {"InBlue", [](int32_t y, int32_t x, S s) { return Mul(y, s.BlueValue); }},
    {"InModOut", [](int32_t y, int32_t x, S s) { return Rem(y, std::max<int32_t>(x, s.Factor)); }},
    {"OutModIn", [](int32_t y, int32_t x, S s) { return Rem(x, std::max<int32_t>(y, s.Factor)); }},
    {"OutModIn2", [](int32_t y, int32_t x, S s) { return Rem(Rem(x, Add(y, 2)), Add(Add(x, y), 2)); }},
    {"ModMod", [](int32_t y, int32_t x, S s) { return Mul(Rem(x, s.Factor), Rem(y, s.Factor)); }},
    {"ModModXor", [](int32_t y, int32_t x, S s) { return Rem(x, s.Factor) ^ Rem(y, s.Factor); }},
    {"Mod3", [](int32_t y, int32_t x, S s) { return Rem(Rem(x, s.Factor), Rem(y, s.Factor) + 1); }},
    {"ModModSub", [](int32_t y, int32_t x, S s) { return Rem(x, s.Factor) - Rem(y, s.Factor); }},
    {"ModModAdd", [](int32_t y, int32_t x, S s) { return Rem(x, s.Factor) + Rem(y, s.Factor); }},
    {"ModModAnd", [](int32_t y, int32_t x, S s) { return Rem(x, s.Factor) & Rem(y, s.Factor); }},
    {"ModModOr", [](int32_t y, int32_t x, S s) { return Rem(x, s.Factor) | Rem(y, s.Factor); }},
    {"Xor3", [](int32_t y, int32_t x, S s) { return x ^ y ^ s.Factor; }},
    {"XOr3Mod", [](int32_t y, int32_t x, S s) { return x; }},
    {"SubXorSum", [](int32_t y, int32_t x, S s) { return Sub(x, y) ^ Add(x, y); }},
    {"SubProdSum", [](int32_t y, int32_t x, S s) { return Mul(Sub(x, y), Add(x, y)); }},
    {"ProdProdSum", [](int32_t y, int32_t x, S s) { return Mul(Mul(x, y), Add(x, y)); }},
    {"DrawXor", [](int32_t y, int32_t x, S s) { return Sub(x, s.Factor) ^ Add(y, s.Factor); }},
};

namespace {

// One channel of one row with formula K: the formula is a constant here, so it inlines.
template <int K>
void FillChannel(uint8_t* row, int width, int32_t y, uint8_t value, const TQuickBackState& s) {
  // The table has to be constexpr for this: the entry is then known when the template is compiled.
  constexpr TQBFormula f = QBFormulas[K].Formula;
  // The sum is taken unsigned and only its low byte is kept, so negative and large results wrap. A
  // result of -5 with value 10 stores 5; a result of 300 with value 10 stores 54. The step of 3
  // leaves the other two channels of the pixel alone.
  for (int x = 0; x < width; ++x, row += 3) *row = static_cast<uint8_t>(static_cast<uint32_t>(f(y, x, s)) + value);
}

using TChannelFiller = void (*)(uint8_t*, int, int32_t, uint8_t, const TQuickBackState&);

// Expands to one FillChannel instance per index, in order, so that element K runs formula K.
template <int... K>
constexpr auto MakeFillers(std::integer_sequence<int, K...>) {
  return std::array<TChannelFiller, sizeof...(K)>{&FillChannel<K>...};
}

// Built at compile time. A render picks one pointer per channel here, which saves a call through a
// pointer at each pixel.
constexpr auto Fillers = MakeFillers(std::make_integer_sequence<int, QBFormulaCount>{});

// The index may come from a state that was not filled by ApplyPresetFields, so it is checked here
// before it reaches the array.
TChannelFiller FillerOf(int32_t index) {
  if (index < 0 || index >= QBFormulaCount) throw std::out_of_range("formula index out of range");
  return Fillers[static_cast<size_t>(index)];
}

}  // namespace

void RenderQuickBack(const TQuickBackState& s, int width, int height, TBitmap& dest) {
  // All three fillers are looked up before dest is touched, so a bad index throws with dest
  // unchanged.
  TChannelFiller red = FillerOf(s.RedFormula), green = FillerOf(s.GreenFormula), blue = FillerOf(s.BlueFormula);
  // Every pixel is written below, so zeroed memory of the right size is all that is needed
  // (dest's own when it has about that much).
  dest.Allocate(width, height, pf24bit);
  // A row depends on its number alone: bands of rows on the pool.
  ParallelRows(0, dest.Height(), [&](int yb, int ye) {
    for (int y = yb; y < ye; ++y) {
      uint8_t* row = dest.ScanLine(y);
      // Three passes share the row. They start at bytes 0, 1 and 2 and step by 3, so none
      // overwrites another's bytes.
      red(row, dest.Width(), y, s.RedValue, s);
      green(row + 1, dest.Width(), y, s.GreenValue, s);
      blue(row + 2, dest.Width(), y, s.BlueValue, s);
    }
  });
}

// The picture is rendered into a local bitmap and reaches the preview only through TakePreview at
// the end, so an exception before that leaves the old preview in place.
void QuickBack(TzelDrawImage& art, const TQuickBackState& s) {
  TRecordScope rec(art);
  if (rec) rec->Preview(TScriptRecorder::BackgroundLine(s));
  try {
    TBitmap b;
    const int w = art.Picture().Width(), h = art.Picture().Height();
    // The rendering goes through the host's Compute (off the window's thread in the program),
    // from a copy of the values; a cancelled one shows nothing.
    const TQuickBackState values = s;
    // The width is widened before the multiplication, so the pixel count given to the host cannot
    // overflow an int.
    Host().Compute({TWorkKind::Preview, static_cast<int64_t>(w) * h}, [&] { RenderQuickBack(values, w, h, b); });
    // The name is set first because TakePreview also asks the host to show the preview window.
    art.SetPreviewName("Background");
    art.TakePreview(b);
  } catch (const ECancelled&) {
    // Cancelling is no error to show. It goes on to the caller, and the record scope, unwinding
    // with the exception, takes the recorded line back.
    throw;
  } catch (const EVorbelError& e) {
    Host().ShowError(e.what());
  }
}

// ---- Presets ----

namespace {

// A decimal integer as the presets file holds it: an optional sign and digits, 32-bit.
std::optional<int32_t> ParseField(std::string_view f) {
  size_t i = 0;
  bool neg = false;
  if (!f.empty() && (f[0] == '-' || f[0] == '+')) {
    neg = f[0] == '-';
    i = 1;
  }
  // Catches both an empty field and a sign with no digits after it.
  if (i == f.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return std::nullopt;
    v = v * 10 + (f[i] - '0');
    // Stops long before int64_t could overflow, however many digits follow. Exactly 2^31 is let
    // through because -2147483648 needs it; without the minus sign the range check below refuses
    // it.
    if (v > int64_t(1) << 31) return std::nullopt;
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// Returns -1, 0 or 1. When one text is the start of the other, the shorter comes first: "abc"
// sorts before "ABCD".
int CaseCompare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The casts matter: tolower is undefined for negative values other than EOF, which a signed
    // char above 127 would give.
    int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

TPresetResult ApplyPresetFields(TQuickBackState& s, std::string_view line, TQBBarSink* bars) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return TPresetResult::NoSeparator;
  std::string_view rest = line.substr(eq + 1);
  bool more = true;
  for (int field = 0; field < 7; ++field) {
    // A line such as "a=1,2,3" gets here on its fourth pass, when the three formulas are already
    // stored.
    if (!more) return TPresetResult::Error;  // fewer than seven fields
    size_t comma = rest.find(',');
    // Without a comma the position is npos, and substr then takes all that is left, which makes it
    // the last field.
    std::string_view text = rest.substr(0, comma);
    more = comma != std::string_view::npos;
    if (more) rest = rest.substr(comma + 1);
    std::optional<int32_t> v = ParseField(text);
    if (!v) return TPresetResult::Error;
    if (field < 3) {
      // An index outside the table is refused and not clamped, unlike the bar values further down.
      if (*v < 0 || *v >= QBFormulaCount) return TPresetResult::Error;
      (field == 0 ? s.RedFormula : field == 1 ? s.GreenFormula : s.BlueFormula) = *v;
      continue;
    }
    // Modulo 256 (the sign of the number, as the division truncates), then held in the bar's
    // range as setting the bar's position does.
    TQBBar bar = static_cast<TQBBar>(field - 3);
    // The lower bound of 16 also keeps the factor from being 0, by which the formulas could not
    // divide.
    int lo = bar == TQBBar::Factor ? 16 : 0;
    // The fields "3,0,5,300,-20,7,4" give red 300 % 256 = 44, green -20 held at 0, blue 7 and
    // factor 4 raised to 16.
    int pos = std::clamp<int>(*v % 256, lo, 255);
    // Only the four bar values go through the sink. The formulas are already in the state by now,
    // so a sink that renders on a change draws with the new ones.
    if (bars) bars->SetBarPosition(bar, pos);
    else BarValue(s, bar) = static_cast<uint8_t>(pos);
  }
  return TPresetResult::Applied;
}

// Returns a reference into s, so callers can assign through it; it is valid only as long as s is.
uint8_t& BarValue(TQuickBackState& s, TQBBar bar) {
  switch (bar) {
    case TQBBar::Red: return s.RedValue;
    case TQBBar::Green: return s.GreenValue;
    case TQBBar::Blue: return s.BlueValue;
    case TQBBar::Factor: break;
  }
  return s.Factor;
}

// True means that the line was applied, not that a picture was made: QuickBack reports its own
// errors and returns normally.
bool ApplyPreset(TzelDrawImage& art, TQuickBackState& s, std::string_view line, TQBBarSink* bars) {
  switch (ApplyPresetFields(s, line, bars)) {
    case TPresetResult::NoSeparator: return false;
    case TPresetResult::Error: Host().ShowMessage("Error in Presets"); return false;
    case TPresetResult::Applied: break;
  }
  QuickBack(art, s);
  return true;
}

std::string PresetName(std::string_view line) {
  size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

// An empty name passes, as it holds none of the three characters.
bool IsValidPresetName(std::string_view name) { return name.find_first_of("=\r\n") == std::string_view::npos; }

// The order has to match the one ApplyPresetFields reads. The name is not checked here. For the
// name "A" and a default state the line is "A=0,0,0,0,0,0,255".
std::string MakePresetLine(std::string_view name, const TQuickBackState& s) {
  std::string line(name);
  line += '=';
  for (int v : {int(s.RedFormula), int(s.GreenFormula), int(s.BlueFormula), int(s.RedValue), int(s.GreenValue),
                int(s.BlueValue), int(s.Factor)}) {
    line += std::to_string(v);
    line += ',';
  }
  // Drops the comma after the seventh number.
  line.pop_back();
  return line;
}

// The comparison covers the whole line, so entries with the same name are ordered by the text of
// their fields.
int TPresetList::Add(std::string line) {
  auto at = std::upper_bound(lines_.begin(), lines_.end(), line,
                             [](const std::string& a, const std::string& b) { return CaseCompare(a, b) < 0; });
  // The index is taken before the insertion, which may move the storage and invalidate the
  // iterator.
  int index = static_cast<int>(at - lines_.begin());
  lines_.insert(at, std::move(line));
  return index;
}

// A negative index becomes a huge size_t, so at() throws std::out_of_range for it as well.
void TPresetList::Replace(int index, std::string line) { lines_.at(static_cast<size_t>(index)) = std::move(line); }

void TPresetList::Delete(int index) {
  // Unlike at(), erase does not check its iterator, so the range is tested here.
  if (index < 0 || index >= Count()) throw std::out_of_range("preset index out of range");
  lines_.erase(lines_.begin() + index);
}

// Adds to what the list holds and does not clear it; Load does that first. As each line goes
// through Add, the order in the file does not matter, except between lines that compare equal.
void TPresetList::LoadText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    if (end > i) Add(std::string(text.substr(i, end - i)));
    i = end;
    // The two tests together take CR LF as one line end. A blank line leaves end equal to i on the
    // next pass and adds nothing.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
}

std::string TPresetList::SaveText() const {
  std::string text;
  for (const std::string& l : lines_) {
    text += l;
    text += "\r\n";
  }
  return text;
}

// The list and the flag are reset first, so a missing file gives an empty list that Save may
// write.
void TPresetStore::Load(TPresetList& list) {
  list.Clear();
  unreadable_ = false;
  std::error_code ec;
  // This overload reports failure through ec and does not throw. Only a file known to be missing
  // returns early; any other trouble is left for the read below to report.
  auto st = std::filesystem::status(path_, ec);
  if (st.type() == std::filesystem::file_type::not_found) return;
  try {
    std::vector<uint8_t> bytes = ReadFileBytes(path_, MaxPresetsFileBytes);
    // The view is good only while bytes lives; LoadText copies each line into a string of its own.
    list.LoadText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const EVorbelError&) {
    // Set before the exception leaves, so that a later Save refuses even if the caller goes on
    // after showing the error.
    unreadable_ = true;
    throw;
  }
}

void TPresetStore::Save(const TPresetList& list) const {
  if (unreadable_) throw EFileError("The presets file " + path_ + " could not be read, so it is left as it was");
  std::string text = list.SaveText();
  WriteFileAtomically(path_, text.data(), text.size());
}

}  // namespace vorbel
