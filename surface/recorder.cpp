/*
 * Writes what is done to a picture as script lines that can be replayed. w_.Script holds the
 * settings a replay would have at the end of the text; before an operation's line, the settings
 * that differ from it are written. Previews, selections, pastes and moves are held back first,
 * because a later event may still replace them or shift their position, and FlushHeld writes them
 * out. An outermost TRecordScope holds the lock during an operation, cuts the text back when an
 * exception ends it, and otherwise brings Script up to date. The methods that write take no lock
 * themselves.
 */
#include "surface/recorder.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <exception>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/random.h"
#include "surface/selection.h"
#include "surface/edit_commands.h"
#include "surface/kwAirBrush.h"
#include "surface/quick_backgrounds.h"
#include "surface/text_stamp.h"

namespace vorbel {

namespace {

// Nesting depth of record scopes on this thread. Only the outermost scope records, so an operation
// that calls others gives one line and not one for each.
thread_local int tDepth = 0;

std::string Hex(TColor c) {
  // System colours are turned into plain RGB first, so the script names the colour itself.
  c = ColorToRGB(c);
  // Room for "#", six digits and the closing zero.
  char b[8];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return b;
}

// Every style other than solid and dot is written as "clear"; likewise the function below writes
// every mode other than copy and notxor as "masknotpen".
const char* PenStyleWord(TPenStyle s) { return s == psSolid ? "solid" : s == psDot ? "dot" : "clear"; }
const char* PenModeWord(TPenMode m) { return m == pmCopy ? "copy" : m == pmNotXor ? "notxor" : "masknotpen"; }

// The two arrays are matched by position and the values by comparison, so the words do not depend
// on how the enum is numbered. An unknown value gives "round".
const char* AirShapeWord(int s) {
  static const char* words[] = {"round", "square", "leftslash", "rightslash", "horizontal", "vertical", "spray"};
  static const TAirBrushShape shapes[] = {absRound,      absSquare,   absLeftSlash, absRightSlash,
                                          absHorizontal, absVertical, absSpray};
  for (size_t i = 0; i < std::size(shapes); ++i)
    if (static_cast<int>(shapes[i]) == s) return words[i];
  return "round";
}

}  // namespace

TScriptRecorder::TScriptRecorder(TzelDrawImage& art) : art_(art) {
  // One snapshot serves all the lines below and becomes the Script state, so the text and the
  // model of the replay start out equal.
  const TState s = Now();
  // Room for a few thousand events before the text grows.
  text_.reserve(size_t(1) << 16);
  text_ += "# recorded by Vorbel\nsize " + std::to_string(art.Picture().Width()) + " " +
           std::to_string(art.Picture().Height()) + "\n";
  text_ += "seed " + std::to_string(s.Seed) + "\n";
  // The first wait is the whole tick count; later ones are differences from the tick kept in
  // Script.
  if (s.Tick != 0) text_ += "wait " + std::to_string(s.Tick) + "\n";
  text_ += "pen color=" + Hex(s.PenColor) + " width=" + std::to_string(s.PenWidth) +
           " style=" + PenStyleWord(s.PenStyle) + " mode=" + PenModeWord(s.PenMode) + "\n";
  text_ += "brush color=" + Hex(s.BrushColor) + "\n";
  // Has to come after the colour line, because a colour makes the brush solid again.
  if (s.BrushStyle != bsSolid) text_ += "brush clear\n";
  text_ += "shape " + Quote(s.Shape) + "\n";
  text_ += "set stars " + std::to_string(s.Stars) + "\nset starpoints " + std::to_string(s.StarPoints) +
           "\nset blocks " + std::to_string(s.Blocks) + "\nset spirals " + std::to_string(s.Spirals) +
           "\nset tolerance " + std::to_string(s.Tolerance) + "\nset polygonchecked " +
           (s.PolygonChecked ? "true" : "false") + "\n";
  text_ += "airbrush size=" + std::to_string(s.AirSize) + " intensity=" + std::to_string(s.AirIntensity) +
           " color=" + Hex(s.AirColor) + " interval=" + std::to_string(s.AirInterval) +
           " shape=" + AirShapeWord(s.AirShape) + "\n";
  w_.Script = s;
  // Registered last, when the text and the state are complete. A recorder registered before is
  // displaced, not destroyed.
  art_.Recorder = this;
}

TScriptRecorder::~TScriptRecorder() {
  // Clears the pointer only while it still names this recorder, so one that has taken its place
  // stays registered.
  if (art_.Recorder == this) art_.Recorder = nullptr;
}

// Takes the lock itself, so it waits for an operation running on another thread. A thread must not
// call it from inside its own outermost scope, since the mutex is not recursive.
std::string TScriptRecorder::Text() {
  std::lock_guard<std::mutex> hold(lock_);
  // The held line written as it would be, then taken back: recording goes on.
  const TWork keep = w_;
  const size_t length = text_.size();
  FlushHeld();
  std::string t = text_;
  // FlushHeld only appends to the text, so cutting it to the old length restores it exactly.
  text_.resize(length);
  w_ = keep;
  return t;
}

int TScriptRecorder::Steps() const {
  std::lock_guard<std::mutex> hold(lock_);
  return w_.Steps;
}

// The values are given by position and have to follow the member order of TState. With withTick
// false the tick is 0 and the caller has to put the right one in.
TScriptRecorder::TState TScriptRecorder::Now(bool withTick) const {
  TCanvas& c = art_.Canvas();
  const TkwAirBrush& ab = *art_.FAirBrush;
  return TState{c.Pen().Color(),
                c.Pen().Width(),
                c.Pen().Style(),
                c.Pen().Mode(),
                c.Brush().Color(),
                c.Brush().Style(),
                art_.Shape(),
                art_.stars(),
                art_.starpoints(),
                art_.blocks(),
                art_.spirals(),
                art_.FillTolerance(),
                art_.polygonchecked(),
                ab.Size(),
                ab.Intensity(),
                ab.Interval(),
                ab.Color(),
                static_cast<int>(ab.Shape()),
                RandSeed(),
                withTick ? Host().GetTickCount() : 0u};
}

// Compares everything but the seed and the clock, without building a TState. A new setting needs
// its place here as well as in Now, Sync and the constructor; if it is left out here, a change to
// it alone is not noticed.
bool TScriptRecorder::LiveMatches() const {
  const TState& o = w_.Script;
  const TCanvas& c = art_.Canvas();
  const TkwAirBrush& ab = *art_.FAirBrush;
  return c.Pen().Color() == o.PenColor && c.Pen().Width() == o.PenWidth && c.Pen().Style() == o.PenStyle &&
         c.Pen().Mode() == o.PenMode && c.Brush().Color() == o.BrushColor && c.Brush().Style() == o.BrushStyle &&
         art_.stars() == o.Stars && art_.starpoints() == o.StarPoints && art_.blocks() == o.Blocks &&
         art_.spirals() == o.Spirals && art_.FillTolerance() == o.Tolerance &&
         art_.polygonchecked() == o.PolygonChecked && ab.Size() == o.AirSize && ab.Intensity() == o.AirIntensity &&
         ab.Interval() == o.AirInterval && ab.Color() == o.AirColor && static_cast<int>(ab.Shape()) == o.AirShape &&
         art_.Shape() == o.Shape;
}

// The short way for events in a row with the same settings: only the seed and the wait can need a
// line, and both are formatted on the stack.
void TScriptRecorder::SyncLive() {
  if (!LiveMatches()) {
    Sync(Now());
    return;
  }
  // Only the generator and the clock move between most events.
  TState& o = w_.Script;
  const uint32_t seed = RandSeed(), tick = Host().GetTickCount();
  // More than enough for the ten digits of the largest uint32_t.
  char b[40];
  if (seed != o.Seed) {
    auto end = std::to_chars(b, b + sizeof b, seed).ptr;
    text_.append("seed ").append(b, end).push_back('\n');
    o.Seed = seed;
  }
  if (tick != o.Tick) {
    // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 5 the wait is
    // 11.
    auto end = std::to_chars(b, b + sizeof b, static_cast<uint32_t>(tick - o.Tick)).ptr;
    text_.append("wait ").append(b, end).push_back('\n');
    o.Tick = tick;
  }
}

// Appends the lines that take a replay from Script to s, then makes Script equal to s. Pen and
// airbrush changes are gathered into one line each, and nothing is written for values that agree.
void TScriptRecorder::Sync(const TState& s) {
  TState& o = w_.Script;
  std::string pen;
  if (s.PenColor != o.PenColor) pen += " color=" + Hex(s.PenColor);
  if (s.PenWidth != o.PenWidth) pen += " width=" + std::to_string(s.PenWidth);
  if (s.PenStyle != o.PenStyle) pen += std::string(" style=") + PenStyleWord(s.PenStyle);
  if (s.PenMode != o.PenMode) pen += std::string(" mode=") + PenModeWord(s.PenMode);
  if (!pen.empty()) text_ += "pen" + pen + "\n";
  if (s.BrushColor != o.BrushColor) {
    text_ += "brush color=" + Hex(s.BrushColor) + "\n";
    o.BrushStyle = bsSolid;  // a colour makes the brush solid
  }
  // If the brush was clear and stays clear while its colour changes, o.BrushStyle has just become
  // solid, so "brush clear" follows the colour line and the replay ends up clear too.
  if (s.BrushStyle != o.BrushStyle) text_ += s.BrushStyle == bsSolid ? "brush solid\n" : "brush clear\n";
  if (s.Shape != o.Shape) text_ += "shape " + Quote(s.Shape) + "\n";
  if (s.Stars != o.Stars) text_ += "set stars " + std::to_string(s.Stars) + "\n";
  if (s.StarPoints != o.StarPoints) text_ += "set starpoints " + std::to_string(s.StarPoints) + "\n";
  if (s.Blocks != o.Blocks) text_ += "set blocks " + std::to_string(s.Blocks) + "\n";
  if (s.Spirals != o.Spirals) text_ += "set spirals " + std::to_string(s.Spirals) + "\n";
  if (s.Tolerance != o.Tolerance) text_ += "set tolerance " + std::to_string(s.Tolerance) + "\n";
  if (s.PolygonChecked != o.PolygonChecked)
    text_ += std::string("set polygonchecked ") + (s.PolygonChecked ? "true" : "false") + "\n";
  std::string air;
  if (s.AirSize != o.AirSize) air += " size=" + std::to_string(s.AirSize);
  if (s.AirIntensity != o.AirIntensity) air += " intensity=" + std::to_string(s.AirIntensity);
  if (s.AirColor != o.AirColor) air += " color=" + Hex(s.AirColor);
  if (s.AirInterval != o.AirInterval) air += " interval=" + std::to_string(s.AirInterval);
  if (s.AirShape != o.AirShape) air += std::string(" shape=") + AirShapeWord(s.AirShape);
  if (!air.empty()) text_ += "airbrush" + air + "\n";
  if (s.Seed != o.Seed) text_ += "seed " + std::to_string(s.Seed) + "\n";
  // The clock wraps: the difference modulo 2^32 is the wait.
  if (s.Tick != o.Tick) text_ += "wait " + std::to_string(static_cast<uint32_t>(s.Tick - o.Tick)) + "\n";
  o = s;
}

void TScriptRecorder::Write(const std::string& line) {
  text_ += line;
  text_ += '\n';
}

// Writes the held line, if there is one. The kind is copied because the field is cleared before
// the line is written.
void TScriptRecorder::FlushHeld() {
  if (w_.HeldKind == TKind::None) return;
  const TKind kind = w_.HeldKind;
  w_.HeldKind = TKind::None;
  // The settings are those from when the line was held, not the live ones, which may have changed
  // since; the replay has to run the line under the same settings.
  Sync(w_.HeldState);
  // Read only now, as the position may have moved since the line was held.
  const std::string at = std::to_string(w_.PasteAt.X) + " " + std::to_string(w_.PasteAt.Y);
  if (kind == TKind::Paste) Write("paste " + at);
  else if (kind == TKind::Move) Write("moveselection " + at + (w_.MoveCopy ? " copy" : ""));
  else Write(w_.Held);
  // Replaying the preview moves the generator on, so Script takes the seed from after it. A seed
  // line then follows only if something else has moved the generator.
  if (kind == TKind::Preview) w_.Script.Seed = w_.HeldSeedAfter;
}

void TScriptRecorder::Stepped() {
  ++w_.Steps;
  // Runs inside the operation, while its scope holds the lock, so the callback must not call Text
  // or Steps.
  if (OnStep) OnStep();
}

// The order is fixed: what was held happened earlier, and the settings must be in force before the
// line that uses them. The pending flag asks the scope's destructor to take over the state the
// operation leaves behind.
void TScriptRecorder::Operation(std::string_view line) {
  FlushHeld();
  SyncLive();
  text_.append(line).push_back('\n');
  w_.SeedAfterPending = true;
  Stepped();
}

void TScriptRecorder::Mouse(const char* what, TMouseButton button, TShiftState shift, int x, int y) {
  // Of the three words only "move" begins with m. Moves outside a stroke are dropped.
  const bool move = what[0] == 'm';
  if (move && !art_.Stroke.Drawing) return;
  // Built in a buffer on the stack: a stroke's moves come by the thousand.
  char line[96];
  size_t n = 0;
  auto add = [&](std::string_view part) {
    const size_t k = std::min(part.size(), sizeof line - n);
    std::memcpy(line + n, part.data(), k);
    n += k;
  };
  auto number = [&](int v) {
    char digits[16];
    add(std::string_view(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits)));
  };
  add(what);  // "down", "move" or "up"
  add(" ");
  number(x);
  add(" ");
  number(y);
  // The left button is the default and is not written; a move names no button.
  if (!move && button != mbLeft) add(button == mbRight ? " button=right" : " button=middle");
  if (shift.Shift()) add(" shift");
  if (shift.Ctrl()) add(" ctrl");
  if (shift.Alt()) add(" alt");
  Operation(std::string_view(line, n));
  // After a move only the generator's state is taken over, the comparison of the rest is left out
  // (a stroke has a thousand moves). Should a tool change a setting on a move, the next event
  // writes it again: a line that sets what the replay holds already.
  w_.OnlySeedAfter = move;
}

// A preview held after a preview, or a selection after a selection, takes the place of the earlier
// one and does not count as a new step, so trying ten previews leaves one line. Pastes and moves
// are not replaced: a new one flushes the one before.
void TScriptRecorder::Hold(TKind kind, const std::string& line) {
  const bool replaces = w_.HeldKind == kind && (kind == TKind::Preview || kind == TKind::Selection);
  if (!replaces) FlushHeld();
  w_.Before = THeld{w_.HeldKind, w_.Held, w_.HeldState, w_.HeldSeedAfter, w_.PasteAt};
  w_.HoldChanged = true;
  w_.HeldKind = kind;
  w_.Held = line;
  w_.HeldState = Now();
  // Provisional. For a preview, the scope's destructor puts in the seed as it is after rendering.
  w_.HeldSeedAfter = w_.HeldState.Seed;
  w_.SeedAfterPending = true;
  if (!replaces) Stepped();
}

void TScriptRecorder::Preview(const std::string& line) { Hold(TKind::Preview, line); }
void TScriptRecorder::Selection(const std::string& line) { Hold(TKind::Selection, line); }

namespace {

// FNV-1a over the size and the 24-bit rows.
uint64_t Digest(const TBitmap& b) {
  // Other formats are converted in a copy, so the same picture gives the same digest whatever its
  // pixel format, and b stays as it was.
  TBitmap rgb;
  const TBitmap* p = &b;
  if (b.PixelFormat() != pf24bit) {
    rgb.Assign(b);
    rgb.SetPixelFormat(pf24bit);
    p = &rgb;
  }
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](uint8_t v) { h = (h ^ v) * 1099511628211ull; };
  // The size is hashed too, low byte first, so a 2 x 3 and a 3 x 2 picture with the same bytes
  // differ.
  for (int v : {p->Width(), p->Height()})
    for (int i = 0; i < 4; ++i) add(static_cast<uint8_t>(v >> (8 * i)));
  for (int y = 0; y < p->Height(); ++y) {
    const uint8_t* r = p->ScanLine(y);
    // Only the width times 3 bytes of pixels count; padding at the end of a row is left out.
    for (size_t i = 0; i < static_cast<size_t>(p->Width()) * 3; ++i) add(r[i]);
  }
  return h;
}

}  // namespace

void TScriptRecorder::Copied(const TBitmap& copied) { copied_ = Digest(copied); }

void TScriptRecorder::Paste(TPoint at, const TBitmap& pasted) {
  // Pasted pixels are not in the script, so they have to match the last recorded copy. If they do
  // not, or nothing was copied, a note goes into the text before the paste line.
  if (!copied_ || *copied_ != Digest(pasted))
    Unrecorded("the picture pasted next came from outside the recording (a clipboard line can give it)");
  Hold(TKind::Paste, "");
  // Set after Hold, which may first flush an earlier paste or move; that line still needs its own
  // position.
  w_.PasteAt = at;
}

// True while the held line is a paste or a move, whose position may still change.
bool TScriptRecorder::Floats() const { return w_.HeldKind == TKind::Paste || w_.HeldKind == TKind::Move; }

// Begins a held move for a selection that rests in the picture. Without an active selection
// nothing is recorded.
void TScriptRecorder::MoveFrom(TPoint to, bool copy) {
  const TSelection& sel = art_.Selection();
  if (!sel.Active()) return;
  if (sel.Floating()) {
    // Floating pixels this recording has no line for.
    Unrecorded("a selection moved by dragging or the arrow keys");
    return;
  }
  Hold(TKind::Move, "");
  // As with PasteAt, set after Hold so that an earlier move is written with its own copy flag.
  w_.MoveCopy = copy;
  w_.PasteAt = to;
}

// While pixels float only the position is updated, so a long drag ends as one line with the last
// position.
void TScriptRecorder::PasteMoved(TPoint to) {
  if (Floats()) w_.PasteAt = to;
  else MoveFrom(to, false);  // a resting selection is lifted first, the hole filled
}

// Steps add up in the held line: a paste at 10 10 nudged three times by (1, 0) is written as
// "paste 13 10". The first nudge of a resting selection starts a move from its top left corner.
void TScriptRecorder::PasteNudged(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  if (Floats()) {
    w_.PasteAt = TPoint{w_.PasteAt.X + dx, w_.PasteAt.Y + dy};
  } else {
    const TRect& r = art_.Selection().Rect();
    MoveFrom(TPoint{r.Left + dx, r.Top + dy}, false);
  }
}

// Once the pixels are put down the position is final, so the line can be written.
void TScriptRecorder::Committed() {
  if (Floats()) FlushHeld();
}

void TScriptRecorder::Lifted(bool keepHole) {
  if (Floats()) {
    // Lifted pixels lifted again simply float on; a copy of them stamped behind has no line.
    if (keepHole) Unrecorded("a copy of a floating selection left behind");
    return;
  }
  const TRect& r = art_.Selection().Rect();
  // The move starts at the selection's present corner, and PasteMoved or PasteNudged shift it from
  // there. keepHole becomes the "copy" at the end of the moveselection line.
  MoveFrom(TPoint{r.Left, r.Top}, keepHole);
}

void TScriptRecorder::Opened(const std::string& path) {
  Operation("open " + Quote(path));
  // A value no colour has: the next operation writes the pen and the brush colours anew.
  w_.Script.PenColor = w_.Script.BrushColor = NoColour;
}

// The held line goes first so that the note stands in the right order. The note is a "#" line and
// does not count as a step.
void TScriptRecorder::Unrecorded(const std::string& what) {
  FlushHeld();
  Write("# not recorded: " + what);
}

// Quotes and backslashes get a backslash in front, so a quote inside the text does not end it:
// C:\a becomes "C:\\a".
std::string TScriptRecorder::Quote(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string TScriptRecorder::EffectLine(int index, int ebar, int extra, int cx, int cy) {
  return "effect " + std::to_string(index) + " ebar=" + std::to_string(ebar) + " extra=" + std::to_string(extra) +
         " cx=" + std::to_string(cx) + " cy=" + std::to_string(cy);
}

// to_string takes the uint8_t values as int, so 65 is written as the number and not as a letter.
std::string TScriptRecorder::BackgroundLine(const TQuickBackState& s) {
  return "background red=" + std::to_string(s.RedFormula) + " green=" + std::to_string(s.GreenFormula) +
         " blue=" + std::to_string(s.BlueFormula) + " rv=" + std::to_string(s.RedValue) +
         " gv=" + std::to_string(s.GreenValue) + " bv=" + std::to_string(s.BlueValue) +
         " factor=" + std::to_string(s.Factor);
}

// Each word is checked with EditCommandByName, so the one written is a word that function maps
// back to this command. A command with no match gives a "#" line.
std::string TScriptRecorder::EditLine(TEditCommand command) {
  static const char* names[] = {"antialias",    "grayscale",     "flipright",      "flipdown",
                                "mirrorright",  "mirrordown",    "shadowdownleft", "shadowdownright",
                                "shadowupleft", "shadowupright", "trace",          "turnright"};
  for (const char* n : names)
    if (EditCommandByName(n) == command) return std::string("edit ") + n;
  return "# not recorded: an Edit command";
}

std::string TScriptRecorder::TextLine(int x, int y, int w, int h, const TTextLook& look) {
  std::string line = "text " + Quote(look.Caption) + " x=" + std::to_string(x) + " y=" + std::to_string(y) +
                     " w=" + std::to_string(w) + " h=" + std::to_string(h) +
                     " angle=" + std::to_string(look.CaptionAngle) + " font=" + Quote(look.Font.Name()) +
                     " height=" + std::to_string(look.Font.Height()) + " color=" + Hex(look.Font.Color());
  if (look.Font.Style().Bold) line += " bold";
  if (look.Font.Style().Italic) line += " italic";
  if (look.Outlined) line += " outlined";
  return line;
}

TRecordScope::TRecordScope(TzelDrawImage& art) {
  // The depth is counted even when there is no recorder, because the destructor always counts it
  // down. A nested scope keeps rec_ null and does nothing else.
  if (tDepth++ > 0 || !art.Recorder) return;
  rec_ = art.Recorder;
  // Held until the destructor, so another thread sees the text only between whole operations.
  rec_->lock_.lock();
  // Compared again at the end. A plain test for any exception in flight would take a scope opened
  // during unwinding for a failed one.
  exceptions_ = std::uncaught_exceptions();
  length_ = rec_->text_.size();
  steps_ = rec_->w_.Steps;
  rec_->w_.HoldChanged = false;
}

TRecordScope::~TRecordScope() {
  --tDepth;
  if (!rec_) return;
  TScriptRecorder::TWork& w = rec_->w_;
  if (std::uncaught_exceptions() > exceptions_) {
    // Cancelled or failed: the operation left nothing, so its lines go too; the state lines come
    // again in full before the next one.
    rec_->text_.resize(std::min(rec_->text_.size(), length_));
    w.Steps = steps_;
    if (w.HoldChanged) {
      w.HeldKind = w.Before.Kind;
      w.Held = w.Before.Line;
      w.HeldState = w.Before.State;
      w.HeldSeedAfter = w.Before.SeedAfter;
      w.PasteAt = w.Before.PasteAt;
    }
    // No live colour equals NoColour, so LiveMatches fails at the next event and the full Sync
    // runs.
    w.Script.PenColor = w.Script.BrushColor = TScriptRecorder::NoColour;
    w.Script.Shape.assign(1, '\n');  // no tool has this name
    w.Script.Stars = w.Script.StarPoints = w.Script.Blocks = w.Script.Spirals = w.Script.Tolerance = w.Script.AirSize =
        INT32_MIN;
    // The complement differs from the present seed in every bit, so a seed line is written if the
    // generator stands still until then.
    w.Script.Seed = ~RandSeed();
  } else if (w.SeedAfterPending) {
    // The replay's generator is where the window's is after the same operation. So is everything
    // else an operation may set itself (a tool moving to its next stage, the colour picker),
    // except the clock, which a replay moves only with its waits.
    if (w.HeldKind == TScriptRecorder::TKind::Preview) {
      // A held preview is not in the text yet, so the seed stays with it and reaches Script in
      // FlushHeld. For other held kinds Script is left alone, as it describes only what has been
      // written.
      w.HeldSeedAfter = RandSeed();
    } else if (w.HeldKind == TScriptRecorder::TKind::None) {
      if (w.OnlySeedAfter || rec_->LiveMatches()) {
        w.Script.Seed = RandSeed();
      } else {
        // The old tick is kept so that time spent in the operation is not lost: with Script at
        // 1000 and the next event at 1040, "wait 40" is written.
        const uint32_t tick = w.Script.Tick;
        w.Script = rec_->Now(false);
        w.Script.Tick = tick;
      }
    }
  }
  // Both flags belong to one outermost operation and must not carry over to the next.
  w.SeedAfterPending = false;
  w.OnlySeedAfter = false;
  rec_->lock_.unlock();
}

}  // namespace vorbel
