#include "surface/recorder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <exception>

#include "platform/canvas.h"
#include "platform/host.h"
#include "platform/random.h"
#include "surface/edit_commands.h"
#include "surface/kwAirBrush.h"
#include "surface/quick_backgrounds.h"
#include "surface/text_stamp.h"

namespace vorbel {

namespace {

thread_local int tDepth = 0;

std::string Hex(TColor c) {
  c = ColorToRGB(c);
  char b[8];
  std::snprintf(b, sizeof b, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return b;
}

const char* PenStyleWord(TPenStyle s) { return s == psSolid ? "solid" : s == psDot ? "dot" : "clear"; }
const char* PenModeWord(TPenMode m) { return m == pmCopy ? "copy" : m == pmNotXor ? "notxor" : "masknotpen"; }

const char* AirShapeWord(int s) {
  static const char* words[] = {"round", "square", "leftslash", "rightslash", "horizontal", "vertical", "spray"};
  static const TAirBrushShape shapes[] = {absRound,      absSquare,   absLeftSlash, absRightSlash,
                                          absHorizontal, absVertical, absSpray};
  for (size_t i = 0; i < std::size(shapes); ++i)
    if (static_cast<int>(shapes[i]) == s) return words[i];
  return "round";
}

std::string Mods(TShiftState s) {
  std::string m;
  if (s.Shift()) m += " shift";
  if (s.Ctrl()) m += " ctrl";
  if (s.Alt()) m += " alt";
  return m;
}

}  // namespace

TScriptRecorder::TScriptRecorder(TzelDrawImage& art) : art_(art) {
  const TState s = Now();
  text_ = "# recorded by Vorbel\nsize " + std::to_string(art.Picture().Width()) + " " +
          std::to_string(art.Picture().Height()) + "\n";
  text_ += "seed " + std::to_string(s.Seed) + "\n";
  if (s.Tick != 0) text_ += "wait " + std::to_string(s.Tick) + "\n";
  text_ += "pen color=" + Hex(s.PenColor) + " width=" + std::to_string(s.PenWidth) +
           " style=" + PenStyleWord(s.PenStyle) + " mode=" + PenModeWord(s.PenMode) + "\n";
  text_ += "brush color=" + Hex(s.BrushColor) + "\n";
  if (s.BrushStyle != bsSolid) text_ += "brush clear\n";
  text_ += "shape " + Quote(s.Shape) + "\n";
  text_ += "set stars " + std::to_string(s.Stars) + "\nset starpoints " + std::to_string(s.StarPoints) +
           "\nset blocks " + std::to_string(s.Blocks) + "\nset spirals " + std::to_string(s.Spirals) +
           "\nset polygonchecked " + (s.PolygonChecked ? "true" : "false") + "\n";
  text_ += "airbrush size=" + std::to_string(s.AirSize) + " intensity=" + std::to_string(s.AirIntensity) +
           " color=" + Hex(s.AirColor) + " interval=" + std::to_string(s.AirInterval) +
           " shape=" + AirShapeWord(s.AirShape) + "\n";
  w_.Script = s;
  art_.Recorder = this;
}

TScriptRecorder::~TScriptRecorder() {
  if (art_.Recorder == this) art_.Recorder = nullptr;
}

std::string TScriptRecorder::Text() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The held line written as it would be, then taken back: recording goes on.
  const TWork keep = w_;
  const size_t length = text_.size();
  FlushHeld();
  std::string t = text_;
  text_.resize(length);
  w_ = keep;
  return t;
}

int TScriptRecorder::Steps() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return w_.Steps;
}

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
                art_.polygonchecked(),
                ab.Size(),
                ab.Intensity(),
                ab.Interval(),
                ab.Color(),
                static_cast<int>(ab.Shape()),
                RandSeed(),
                withTick ? Host().GetTickCount() : 0u};
}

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
  if (s.BrushStyle != o.BrushStyle) text_ += s.BrushStyle == bsSolid ? "brush solid\n" : "brush clear\n";
  if (s.Shape != o.Shape) text_ += "shape " + Quote(s.Shape) + "\n";
  if (s.Stars != o.Stars) text_ += "set stars " + std::to_string(s.Stars) + "\n";
  if (s.StarPoints != o.StarPoints) text_ += "set starpoints " + std::to_string(s.StarPoints) + "\n";
  if (s.Blocks != o.Blocks) text_ += "set blocks " + std::to_string(s.Blocks) + "\n";
  if (s.Spirals != o.Spirals) text_ += "set spirals " + std::to_string(s.Spirals) + "\n";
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

void TScriptRecorder::FlushHeld() {
  if (w_.HeldKind == TKind::None) return;
  const TKind kind = w_.HeldKind;
  w_.HeldKind = TKind::None;
  Sync(w_.HeldState);
  if (kind == TKind::Paste) Write("paste " + std::to_string(w_.PasteAt.X) + " " + std::to_string(w_.PasteAt.Y));
  else Write(w_.Held);
  if (kind == TKind::Preview) w_.Script.Seed = w_.HeldSeedAfter;
}

void TScriptRecorder::Stepped() {
  ++w_.Steps;
  if (OnStep) OnStep();
}

void TScriptRecorder::Operation(const std::string& line) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  FlushHeld();
  Sync(Now());
  Write(line);
  w_.SeedAfterPending = true;
  Stepped();
}

void TScriptRecorder::Mouse(const char* what, TMouseButton button, TShiftState shift, int x, int y) {
  const bool move = what[0] == 'm';
  if (move && !art_.Stroke.Drawing) return;
  std::string line = std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
  if (!move && button != mbLeft) line += button == mbRight ? " button=right" : " button=middle";
  line += Mods(shift);
  Operation(line);
}

void TScriptRecorder::Hold(TKind kind, const std::string& line) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const bool replaces = w_.HeldKind == kind && kind != TKind::Paste;
  if (!replaces) FlushHeld();
  w_.HeldKind = kind;
  w_.Held = line;
  w_.HeldState = Now();
  w_.HeldSeedAfter = w_.HeldState.Seed;
  w_.SeedAfterPending = true;
  if (!replaces) Stepped();
}

void TScriptRecorder::Preview(const std::string& line) { Hold(TKind::Preview, line); }
void TScriptRecorder::Selection(const std::string& line) { Hold(TKind::Selection, line); }

void TScriptRecorder::Paste(TPoint at) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Hold(TKind::Paste, "");
  w_.PasteAt = at;
}

void TScriptRecorder::PasteMoved(TPoint to) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (w_.HeldKind == TKind::Paste) w_.PasteAt = to;
  else Unrecorded("a selection moved by dragging or the arrow keys");
}

void TScriptRecorder::PasteNudged(int dx, int dy) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  PasteMoved(TPoint{w_.PasteAt.X + dx, w_.PasteAt.Y + dy});
}

void TScriptRecorder::Committed() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (w_.HeldKind == TKind::Paste) FlushHeld();
}

void TScriptRecorder::Lifted(bool keepHole) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Pasted pixels lifted again simply float on.
  if (w_.HeldKind == TKind::Paste && !keepHole) return;
  Unrecorded(keepHole ? "a copy of a selection left behind" : "a selection lifted to be moved");
}

void TScriptRecorder::Opened(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Operation("open " + Quote(path));
  // A value no colour has: the next operation writes the pen and the brush colours anew.
  w_.Script.PenColor = w_.Script.BrushColor = static_cast<TColor>(0x7F000000);
}

void TScriptRecorder::Unrecorded(const std::string& what) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  FlushHeld();
  Write("# not recorded: " + what);
}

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

std::string TScriptRecorder::BackgroundLine(const TQuickBackState& s) {
  return "background red=" + std::to_string(s.RedFormula) + " green=" + std::to_string(s.GreenFormula) +
         " blue=" + std::to_string(s.BlueFormula) + " rv=" + std::to_string(s.RedValue) +
         " gv=" + std::to_string(s.GreenValue) + " bv=" + std::to_string(s.BlueValue) +
         " factor=" + std::to_string(s.Factor);
}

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
  if (tDepth++ > 0 || !art.Recorder) return;
  rec_ = art.Recorder;
  rec_->lock_.lock();
  exceptions_ = std::uncaught_exceptions();
  length_ = rec_->text_.size();
  before_ = rec_->w_;
}

TRecordScope::~TRecordScope() {
  --tDepth;
  if (!rec_) return;
  TScriptRecorder::TWork& w = rec_->w_;
  if (std::uncaught_exceptions() > exceptions_) {
    // Cancelled or failed: the operation left nothing, so its lines go too.
    rec_->text_.resize(std::min(rec_->text_.size(), length_));
    w = *before_;
  } else if (w.SeedAfterPending) {
    // The replay's generator is where the window's is after the same operation.
    // So is everything else an operation may set itself (a tool moving to its next stage, the
    // colour picker), except the clock, which a replay moves only with its waits.
    if (w.HeldKind == TScriptRecorder::TKind::Preview) {
      w.HeldSeedAfter = RandSeed();
    } else if (w.HeldKind == TScriptRecorder::TKind::None) {
      const uint32_t tick = w.Script.Tick;
      w.Script = rec_->Now(false);
      w.Script.Tick = tick;
    }
  }
  w.SeedAfterPending = false;
  rec_->lock_.unlock();
}

}  // namespace vorbel
