/*
 * Turns a script into a list of checked actions and runs them in order on a picture. ParseScript
 * splits the text into lines, looks up each command's parser in one table and gets back a closure
 * holding the converted arguments, so a malformed line is reported before any step runs.
 * TScriptSession::Run then calls the closures with one shared TContext, which carries the picture,
 * the host, the colours and the placing of coordinates from one command to the next. While a
 * session lives, its TScriptHost stands in as the program's host and answers dialogs from a queue.
 * RunScript wraps all this for the command line: it seeds the random numbers, makes the picture,
 * runs a session and saves the result.
 */
#include "cli/runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <new>
#include <ostream>
#include <sstream>
#include <vector>

#include "cli/lexer.h"
#include "surface/kwAirBrush.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "platform/parallel.h"
#include "platform/random.h"
#include "surface/edit_commands.h"
#include "surface/effects_table.h"
#include "surface/history.h"
#include "surface/picture_commands.h"
#include "surface/quick_backgrounds.h"
#include "surface/selection.h"
#include "surface/text_stamp.h"
#include "surface/zelDrawImage.h"

namespace vorbel::script {

namespace {

// Coordinates reach as far as the longest side a picture within the pixel limit can have,
// either way; beyond that they are a mistake in the script.
// (A picture one pixel wide at the default limit of 2^28 pixels is 2^28 rows tall.)
constexpr int64_t MaxCoordinate = int64_t(1) << 28;

// Thrown by the parsers and caught in ParseScript, which puts the line number in front. It does
// not derive from std::exception, so an action must not throw it: the handlers in
// TScriptSession::Run would let it through.
struct ParseError {
  std::string what;
};

// The host of a script: message boxes print and queue for expect-message, input boxes take the
// queued answers, the clock moves only with `wait`.
class TScriptHost : public THost {
 public:
  explicit TScriptHost(std::ostream& out) : out_(out) {}

  // The text is printed at once and also queued. A message that no expect command looks at does
  // not fail the run.
  void ShowMessage(const std::string& text) override {
    out_ << "message: " << text << "\n";
    unexpected.push_back(text);
  }
  // Takes one queued answer per question, oldest first, so an answer line must come before the
  // command that asks. An empty queue counts as Cancel, and on Cancel `value` is left as the
  // caller set it.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    std::optional<std::string> a;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    out_ << "input: " << caption << " | " << prompt << " -> " << (a ? *a : std::string("cancel")) << "\n";
    if (!a) return false;
    value = *a;
    return true;
  }
  // Errors are only printed, not queued, so expect-message and expect-no-message do not see them.
  void ShowError(const std::string& text) override { out_ << "error: " << text << "\n"; }
  bool ClipboardHasBitmap() override { return clipboard != nullptr; }
  bool ClipboardGetBitmap(TBitmap& dest) override {
    if (!clipboard) return false;
    dest.Assign(*clipboard);
    return true;
  }
  void MoveCursorTo(TPoint) override {}
  // The script's own clock starts at 0 and stands still between `wait` commands, so the times code
  // reads through the host do not depend on how fast the machine is.
  uint32_t GetTickCount() override { return tick; }
  // Long work goes to the window's host when the script runs inside the program (progress and
  // Cancel); alone it runs here.
  void Compute(const TWork& what, const std::function<void()>& work) override {
    if (outer) outer->Compute(what, work);
    else work();
  }
  // Without an outer host there is no one to press Cancel, so the answer is false.
  bool MayCancel(const TWork& what) override { return outer && outer->MayCancel(what); }
  // Borrowed, not owned: set through SetWorkHost, and it has to stay alive for as long as the
  // script may start long work.
  THost* outer = nullptr;

  // An entry without a value is a queued Cancel, which differs from an empty text given as an
  // answer.
  std::deque<std::optional<std::string>> answers;
  std::deque<std::string> unexpected;  // messages no expect-message has taken yet
  std::unique_ptr<TBitmap> clipboard;
  uint32_t tick = 0;

 private:
  std::ostream& out_;
};

// What the commands of one session share. TState fills the first members by position, so a member
// added or moved among them needs the same change in that initialiser.
struct TContext {
  TzelDrawImage& art;
  TScriptHost& host;
  std::ostream& out;
  // The colours the toolbar's colour drop-down would hold: Open applies them.
  TColor fore = clBlack;
  TColor back = clWhite;
  int line = 0;
  // Empty means that no expectation has failed. Run reads it after each step, prints it, clears it
  // and stops.
  std::string expectFailure;  // set by a failed expect-...
  // The quick backgrounds generator: its formulas and bar values stay between commands.
  TQuickBackState backgrounds;
  // The picture size the script was made on (`size`), when it says.
  std::optional<TPoint> madeOn;
  // Coordinates as written even on a picture of another size (--absolute).
  bool absolute = false;
  // Picture coordinates of a script made on another size, placed in proportion: this picture's
  // size over the size it was made on, fixed where `size` runs.
  TPoint num{1, 1}, den{1, 1};
  // X and Y place script coordinates on the actual picture. With the initial 1 over 1, or with a
  // picture of the same size as recorded, they give back what was written.
  int X(int x) const { return Place(x, num.X, den.X); }
  int Y(int y) const { return Place(y, num.Y, den.Y); }
  TPoint At(TPoint p) const { return TPoint{X(p.X), Y(p.Y)}; }
  // A size in pixels (of `picture` and `scale`), placed alike.
  int64_t Place64(int64_t v, bool horizontal) const {
    const int64_t n = horizontal ? num.X : num.Y, d = horizontal ? den.X : den.Y;
    return n == d ? v : (v * n + (v >= 0 ? d / 2 : -d / 2)) / d;
  }
  static int Place(int v, int n, int d) {
    if (n == d) return v;
    // The product is formed in 64 bits because a coordinate times a picture side can pass the
    // range of int. With n = 3 and d = 2, 5 gives 15, then (15 + 1) / 2 = 8, and -5 gives -8.
    const int64_t t = static_cast<int64_t>(v) * n;
    // Rounded half away from zero, so that a script and its mirror image place alike.
    return static_cast<int>((t >= 0 ? t + d / 2 : t - d / 2) / d);
  }
};

using TAction = std::function<void(TContext&)>;

// The words after the command name: positional words, name=value options and bare flags.
class TArgs {
 public:
  // Sorts the words once, keeping the full list for commands that take their text whole. A word
  // that starts with a quote stays positional even with '=' in it, while font="A B" starts
  // unquoted and becomes the option font with the value A B. A word that begins with '=' has no
  // name and stays positional too.
  explicit TArgs(std::vector<Word> words) : words_(std::move(words)) {
    for (const Word& w : words_) {
      auto eq = w.text.find('=');
      if (!w.quoted && eq != std::string::npos && eq > 0)
        options_.emplace_back(w.text.substr(0, eq), w.text.substr(eq + 1));
      else positional_.push_back(w);
    }
  }
  const std::vector<Word>& Raw() const { return words_; }
  size_t Count() const { return positional_.size(); }
  // The returned reference points into this object, which is gone once the line is parsed. An
  // action runs later, so it has to capture a copy of the text.
  const std::string& Positional(size_t i, const char* what) const {
    if (i >= positional_.size()) throw ParseError{std::string("missing ") + what};
    return positional_[i].text;
  }
  // Bare words after the first `from` positional ones must be among `allowed` flags.
  bool Flag(const std::string& name) const {
    for (size_t i = 0; i < positional_.size(); ++i)
      if (!positional_[i].quoted && positional_[i].text == name) return true;
    return false;
  }
  // When an option is given twice, the first one counts.
  std::optional<std::string> Option(const std::string& name) const {
    for (const auto& [k, v] : options_)
      if (k == name) return v;
    return std::nullopt;
  }
  // Option only looks up the names it is asked for, so a parser that skips this check would let a
  // misspelt option pass without a word.
  void CheckOptions(std::initializer_list<const char*> names) const {
    for (const auto& [k, v] : options_) {
      bool ok = false;
      for (const char* n : names) ok = ok || k == n;
      if (!ok) throw ParseError{"unknown option " + k};
    }
  }
  // Positional words from `first` on must be flags from `names`.
  void CheckFlags(size_t first, std::initializer_list<const char*> names) const {
    for (size_t i = first; i < positional_.size(); ++i) {
      bool ok = false;
      for (const char* n : names) ok = ok || (!positional_[i].quoted && positional_[i].text == n);
      if (!ok) throw ParseError{"unexpected word " + positional_[i].text};
    }
  }

 private:
  std::vector<Word> words_;
  std::vector<Word> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
};

// Reads a whole decimal number with an optional sign and checks it against lo and hi, both
// included. Empty text, a lone sign and any other character are refused, so "12px" is an error and
// not 12.
int64_t ParseInt(const std::string& s, int64_t lo, int64_t hi, const std::string& what) {
  if (s.empty()) throw ParseError{"missing " + what};
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) throw ParseError{"bad " + what + " " + s};
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') throw ParseError{"bad " + what + " " + s};
    // Tested before the multiplication: up to this limit, v * 10 + 9 still fits in int64_t, so the
    // sum below cannot overflow whatever the next digit is.
    if (v > (std::numeric_limits<int64_t>::max() - 9) / 10) throw ParseError{what + " out of range: " + s};
    v = v * 10 + (s[i] - '0');
  }
  if (neg) v = -v;
  if (v < lo || v > hi) throw ParseError{what + " out of range: " + s};
  return v;
}

TColor ParseColor(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') throw ParseError{"bad colour " + s + " (use #RRGGBB)"};
  unsigned v = 0;
  for (size_t i = 1; i < 7; ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) throw ParseError{"bad colour " + s + " (use #RRGGBB)"};
    // Each digit shifts the earlier ones up by four bits. #FF8000 ends as 0xFF8000, which the
    // return line takes apart into red 255, green 128 and blue 0.
    v = v * 16 + static_cast<unsigned>(d);
  }
  return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

std::string FormatColor(TColor c) {
  // Resolved to plain RGB first, so that the three components can be read from it. The buffer
  // holds the '#', six digits and the terminating zero.
  c = ColorToRGB(c);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

// The limit of 2^28 either way fits in int, so the narrowing loses nothing.
int Coord(const TArgs& a, size_t i, const char* what) {
  return static_cast<int>(ParseInt(a.Positional(i, what), -MaxCoordinate, MaxCoordinate, what));
}

// A missing option means the left button. ParseMove relies on this: its check already refuses
// button=, so the call made for it falls back to left.
TMouseButton ParseButton(const TArgs& a) {
  auto b = a.Option("button");
  if (!b || *b == "left") return mbLeft;
  if (*b == "right") return mbRight;
  if (*b == "middle") return mbMiddle;
  throw ParseError{"bad button " + *b};
}

TShiftState ParseMods(const TArgs& a) {
  TShiftState s;
  if (a.Flag("shift")) s = s | ssShift;
  if (a.Flag("ctrl")) s = s | ssCtrl;
  if (a.Flag("alt")) s = s | ssAlt;
  return s;
}

// The last name of each chain also covers every value not tested before it, so a style or mode
// added to ParsePen needs its own test here, or print pen will show the wrong word.
const char* PenStyleName(TPenStyle s) { return s == psSolid ? "solid" : s == psDot ? "dot" : "clear"; }
const char* PenModeName(TPenMode m) { return m == pmCopy ? "copy" : m == pmNotXor ? "notxor" : "masknotpen"; }

using TParser = TAction (*)(const TArgs&);

TAction ParsePicture(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(2, {});
  // The range is far wider than a picture can be. An impossible size thus passes the parser and
  // reaches ResizeCanvas, whose refusal is shown as a message that expect-message can check,
  // instead of making the script malformed.
  int64_t w = ParseInt(a.Positional(0, "width"), INT64_MIN / 4, INT64_MAX / 4, "width");
  int64_t h = ParseInt(a.Positional(1, "height"), INT64_MIN / 4, INT64_MAX / 4, "height");
  return [w, h](TContext& c) {
    if (auto problem = ResizeCanvas(c.art, c.Place64(w, true), c.Place64(h, false))) c.host.ShowMessage(*problem);
  };
}

TAction ParseNew(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(0, {});
  return [](TContext& c) { NewPainting(c.art); };
}

TAction ParseOpen(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  std::string path = a.Positional(0, "path");
  return [path](TContext& c) {
    // The colours are the ones last set by the pen and brush commands, black and white until then.
    // A file that cannot be opened as a picture gives a message, and the script goes on.
    if (!OpenPicture(c.art, path, TOpenColours{c.fore, c.back})) c.host.ShowMessage(UnsupportedPictureMessage(path));
  };
}

TAction ParseSave(const TArgs& a) {
  a.CheckOptions({"quality"});
  a.CheckFlags(1, {"lossless", "strip"});
  std::string path = a.Positional(0, "path");
  int quality = ToolbarJpegQuality;
  if (auto v = a.Option("quality")) quality = static_cast<int>(ParseInt(*v, 1, 100, "quality"));
  bool lossless = a.Flag("lossless");
  bool keepMetadata = !a.Flag("strip");
  return [path, quality, lossless, keepMetadata](TContext& c) {
    if (!SavePictureFile(c.art, path, quality, lossless, keepMetadata))
      c.host.ShowMessage(UnsupportedPictureMessage(path, true));
  };
}

// The conversion to 24 bits is done on a copy, so saving does not change the pixel format of the
// picture being worked on.
void Save24(const TBitmap& pic, const std::string& path) {
  TBitmap copy;
  copy.Assign(pic);
  copy.SetPixelFormat(pf24bit);
  copy.SaveToFile(path);
}

TAction ParseSaveBmp(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  std::string path = a.Positional(0, "path");
  return [path](TContext& c) { Save24(c.art.Picture(), path); };
}

TAction ParseShape(const TArgs& a) {
  a.CheckOptions({});
  // The raw count is tested so that a quoted empty name is accepted as a word, while a line with
  // no word at all is an error.
  if (a.Raw().size() != 1) throw ParseError{a.Raw().empty() ? "missing tool name" : "too many words"};
  std::string name = a.Raw()[0].text;
  return [name](TContext& c) { c.art.SetShape(name); };
}

TAction ParseSet(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(2, {});
  std::string name = a.Positional(0, "property name");
  const std::string& value = a.Positional(1, "value");
  // Handled before the number is read, because true and false would fail ParseInt.
  if (name == "polygonchecked") {
    if (value != "true" && value != "false") throw ParseError{"polygonchecked takes true or false"};
    bool v = value == "true";
    return [v](TContext& c) { c.art.SetPolygonChecked(v); };
  }
  // A shared range for the numeric properties; tolerance is narrowed further below.
  int v = static_cast<int>(ParseInt(value, -10000, 10000, name));
  if (name == "stars") return [v](TContext& c) { c.art.SetStars(v); };
  if (name == "starpoints") return [v](TContext& c) { c.art.SetStarPoints(v); };
  if (name == "blocks") return [v](TContext& c) { c.art.SetBlocks(v); };
  if (name == "spirals") return [v](TContext& c) { c.art.SetSpirals(v); };
  if (name == "tolerance") {
    if (v < 0 || v > 255) throw ParseError{"tolerance takes 0 to 255"};
    return [v](TContext& c) { c.art.SetFillTolerance(v); };
  }
  throw ParseError{"unknown property " + name};
}

TAction ParsePen(const TArgs& a) {
  a.CheckOptions({"color", "width", "style", "mode"});
  a.CheckFlags(0, {});
  // A value left empty means the option was not given, and the pen keeps that setting. One pen
  // line can thus change the width alone.
  std::optional<TColor> color;
  std::optional<int> width;
  std::optional<TPenStyle> style;
  std::optional<TPenMode> mode;
  if (auto v = a.Option("color")) color = ParseColor(*v);
  if (auto v = a.Option("width")) width = static_cast<int>(ParseInt(*v, 0, 1000, "width"));
  if (auto v = a.Option("style")) {
    if (*v == "solid") style = psSolid;
    else if (*v == "dot") style = psDot;
    else if (*v == "clear") style = psClear;
    else throw ParseError{"bad pen style " + *v};
  }
  if (auto v = a.Option("mode")) {
    if (*v == "copy") mode = pmCopy;
    else if (*v == "notxor") mode = pmNotXor;
    else if (*v == "masknotpen") mode = pmMaskNotPen;
    else throw ParseError{"bad pen mode " + *v};
  }
  return [=](TContext& c) {
    TPen& p = c.art.Canvas().Pen();
    if (color) {
      p.SetColor(*color);
      // Remembered apart from the pen, because a later open passes this colour on to OpenPicture.
      c.fore = *color;
    }
    if (width) p.SetWidth(*width);
    if (style) p.SetStyle(*style);
    if (mode) p.SetMode(*mode);
  };
}

TAction ParseBrush(const TArgs& a) {
  a.CheckOptions({"color"});
  // With color= no other word may follow. Setting the colour and choosing clear or solid therefore
  // take two lines.
  if (auto v = a.Option("color")) {
    a.CheckFlags(0, {});
    TColor color = ParseColor(*v);
    return [color](TContext& c) {
      c.art.Canvas().Brush().SetColor(color);
      c.back = color;
    };
  }
  a.CheckFlags(1, {});
  const std::string& w = a.Positional(0, "color=C, clear or solid");
  if (w == "clear") return [](TContext& c) { c.art.Canvas().Brush().SetStyle(bsClear); };
  if (w == "solid") return [](TContext& c) { c.art.Canvas().Brush().SetStyle(bsSolid); };
  throw ParseError{"bad brush " + w};
}

TAction ParseAirbrush(const TArgs& a) {
  a.CheckOptions({"size", "intensity", "color", "interval", "shape"});
  a.CheckFlags(0, {});
  std::optional<int> size, intensity, interval;
  std::optional<TColor> color;
  std::optional<TAirBrushShape> shape;
  // Loose limits that only keep the numbers well inside int; the values go on to the airbrush's
  // setters as they are.
  constexpr int64_t lim = 1000000;
  if (auto v = a.Option("size")) size = static_cast<int>(ParseInt(*v, -lim, lim, "size"));
  if (auto v = a.Option("intensity")) intensity = static_cast<int>(ParseInt(*v, -lim, lim, "intensity"));
  if (auto v = a.Option("interval")) interval = static_cast<int>(ParseInt(*v, -lim, lim, "interval"));
  if (auto v = a.Option("color")) color = ParseColor(*v);
  if (auto v = a.Option("shape")) {
    static const std::pair<const char*, TAirBrushShape> names[] = {{"round", absRound},
                                                                   {"square", absSquare},
                                                                   {"leftslash", absLeftSlash},
                                                                   {"rightslash", absRightSlash},
                                                                   {"horizontal", absHorizontal},
                                                                   {"vertical", absVertical},
                                                                   {"spray", absSpray}};
    for (const auto& [n, s] : names)
      if (*v == n) shape = s;
    // Still empty after the loop means that no name matched. The check is made while parsing, so a
    // misspelt shape stops the script before it draws anything.
    if (!shape) throw ParseError{"bad airbrush shape " + *v};
  }
  return [=](TContext& c) {
    TkwAirBrush& ab = *c.art.FAirBrush;
    if (size) ab.SetSize(*size);
    if (intensity) ab.SetIntensity(*intensity);
    if (color) ab.SetColor(*color);
    if (interval) ab.SetInterval(*interval);
    if (shape) ab.SetShape(*shape);
  };
}

// "X Y [button=...] [shift] [ctrl] [alt]" of down, move, up and click.
struct TMouseArgs {
  int x, y;
  TMouseButton button;
  TShiftState shift;
};

// Shared by down, move, up and click. Move passes false and so refuses button=, since a move
// carries only the shift state.
TMouseArgs ParseMouse(const TArgs& a, bool withButton) {
  if (withButton) a.CheckOptions({"button"});
  else a.CheckOptions({});
  a.CheckFlags(2, {"shift", "ctrl", "alt"});
  int x = Coord(a, 0, "x"), y = Coord(a, 1, "y");
  return TMouseArgs{x, y, ParseButton(a), ParseMods(a)};
}

TAction ParseDown(const TArgs& a) {
  TMouseArgs m = ParseMouse(a, true);
  return [m](TContext& c) { c.art.MouseDown(m.button, m.shift, c.X(m.x), c.Y(m.y)); };
}

TAction ParseMove(const TArgs& a) {
  TMouseArgs m = ParseMouse(a, false);
  return [m](TContext& c) { c.art.MouseMove(m.shift, c.X(m.x), c.Y(m.y)); };
}

TAction ParseUp(const TArgs& a) {
  TMouseArgs m = ParseMouse(a, true);
  return [m](TContext& c) { c.art.MouseUp(m.button, m.shift, c.X(m.x), c.Y(m.y)); };
}

TAction ParseClick(const TArgs& a) {
  TMouseArgs m = ParseMouse(a, true);
  return [m](TContext& c) {
    // Press and release at the same placed point, with no move in between; drag is the command
    // that sends moves.
    c.art.MouseDown(m.button, m.shift, c.X(m.x), c.Y(m.y));
    c.art.MouseUp(m.button, m.shift, c.X(m.x), c.Y(m.y));
  };
}

TAction ParseDrag(const TArgs& a) {
  a.CheckOptions({"button", "steps"});
  a.CheckFlags(4, {"shift", "ctrl", "alt"});
  int x1 = Coord(a, 0, "x1"), y1 = Coord(a, 1, "y1"), x2 = Coord(a, 2, "x2"), y2 = Coord(a, 3, "y2");
  int steps = 1;
  if (auto v = a.Option("steps")) steps = static_cast<int>(ParseInt(*v, 1, 1000000, "steps"));
  TMouseButton b = ParseButton(a);
  TShiftState s = ParseMods(a);
  // Sends one press, then `steps` moves, then one release at the end point. The points are worked
  // out in script coordinates and placed afterwards, so each goes through the same rounding as a
  // single move would.
  return [=](TContext& c) {
    c.art.MouseDown(b, s, c.X(x1), c.Y(y1));
    for (int i = 1; i <= steps; ++i) {
      int x = x2, y = y2;
      // The last move uses the end point itself, not a computed one. From 0 to 10 in 4 steps, x is
      // 2, 5, 8 and 10: 2.5 and 7.5 go to the even neighbour under the default rounding mode.
      if (i < steps) {
        x = static_cast<int>(std::nearbyint(x1 + (x2 - x1) * static_cast<double>(i) / steps));
        y = static_cast<int>(std::nearbyint(y1 + (y2 - y1) * static_cast<double>(i) / steps));
      }
      c.art.MouseMove(s, c.X(x), c.Y(y));
    }
    c.art.MouseUp(b, s, c.X(x2), c.Y(y2));
  };
}

TAction ParseWait(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  uint32_t ms = static_cast<uint32_t>(ParseInt(a.Positional(0, "milliseconds"), 0, 0xFFFFFFFFll, "milliseconds"));
  // The tick count is 32 bits wide and wraps past its maximum, as unsigned addition does.
  return [ms](TContext& c) { c.host.tick += ms; };
}

TAction ParseSeed(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  uint32_t n = static_cast<uint32_t>(ParseInt(a.Positional(0, "seed"), 0, 0xFFFFFFFFll, "seed"));
  // Takes effect when the step runs, so it replaces the seed that RunScript set at the start and
  // holds for the commands after it.
  return [n](TContext&) { SetRandSeed(n); };
}

// answer/expect-message take their text whole, '=' included.
std::string WholeText(const TArgs& a, const char* what) {
  if (a.Raw().empty()) throw ParseError{std::string("missing ") + what};
  if (a.Raw().size() > 1) throw ParseError{"too many words (quote a text with blanks)"};
  return a.Raw()[0].text;
}

TAction ParseAnswer(const TArgs& a) {
  // Only the bare word cancels. Written in quotes, "--cancel" is an ordinary answer with that
  // text.
  if (a.Raw().size() == 1 && !a.Raw()[0].quoted && a.Raw()[0].text == "--cancel")
    return [](TContext& c) { c.host.answers.push_back(std::nullopt); };
  std::string text = WholeText(a, "answer");
  return [text](TContext& c) { c.host.answers.push_back(text); };
}

TAction ParseExpectMessage(const TArgs& a) {
  std::string text = WholeText(a, "message text");
  return [text](TContext& c) {
    // Compares with the oldest message not yet taken, so messages must be expected in the order
    // they were shown. A match removes it, and the next expect-message sees the one after.
    if (c.host.unexpected.empty()) {
      c.expectFailure = "no message was shown, expected \"" + text + "\"";
    } else if (c.host.unexpected.front() != text) {
      c.expectFailure = "message was \"" + c.host.unexpected.front() + "\", expected \"" + text + "\"";
    } else {
      c.host.unexpected.pop_front();
    }
  };
}

TAction ParseExpectNoMessage(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"expect-no-message takes no arguments"};
  return [](TContext& c) {
    if (!c.host.unexpected.empty()) c.expectFailure = "message was shown: \"" + c.host.unexpected.front() + "\"";
  };
}

TAction ParsePixel(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(2, {});
  int x = Coord(a, 0, "x"), y = Coord(a, 1, "y");
  return [x, y](TContext& c) {
    TColor p = c.art.Canvas().Pixels(x, y);
    // A negative colour stands for no pixel and prints as none.
    c.out << "pixel " << x << " " << y << " " << (p < 0 ? std::string("none") : FormatColor(p)) << "\n";
  };
}

TAction ParsePrint(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  std::string what = a.Positional(0, "what to print");
  // A new kind needs both an entry here and a branch in the action below; with the entry alone it
  // would fall into the last branch and print the pen position.
  static const char* kinds[] = {"shape", "size", "pen", "brush", "range", "anchor", "penpos", "undo", "redo"};
  bool known = false;
  for (const char* k : kinds) known = known || what == k;
  if (!known) throw ParseError{"cannot print " + what};
  return [what](TContext& c) {
    TCanvas& cv = c.art.Canvas();
    const TStrokeState& st = c.art.Stroke;
    std::ostream& o = c.out;
    if (what == "shape") {
      // An empty name is printed as two quotes, so that the output line still has a second word.
      o << "shape " << (c.art.Shape().empty() ? std::string("\"\"") : c.art.Shape()) << "\n";
    } else if (what == "size") {
      o << "size " << c.art.Picture().Width() << " " << c.art.Picture().Height() << "\n";
    } else if (what == "pen") {
      o << "pen color=" << FormatColor(cv.Pen().Color()) << " width=" << cv.Pen().Width()
        << " style=" << PenStyleName(cv.Pen().Style()) << " mode=" << PenModeName(cv.Pen().Mode()) << "\n";
    } else if (what == "brush") {
      o << "brush color=" << FormatColor(cv.Brush().Color()) << " "
        << (cv.Brush().Style() == bsSolid ? "solid" : "clear") << "\n";
    } else if (what == "range") {
      o << "range " << st.RangeRect.Left << " " << st.RangeRect.Top << " " << st.RangeRect.Right << " "
        << st.RangeRect.Bottom << "\n";
    } else if (what == "anchor") {
      o << "anchor " << st.AnchorPoint.X << " " << st.AnchorPoint.Y << "\n";
    } else if (what == "undo" || what == "redo") {
      const std::string name = what == "undo" ? c.art.UndoName() : c.art.RedoName();
      o << what << " " << (name.empty() ? std::string("none") : name) << "\n";
    } else {
      o << "penpos " << cv.PenPos().X << " " << cv.PenPos().Y << "\n";
    }
  };
}

TAction ParseClipboard(const TArgs& a) {
  // The one form that touches no file. TouchesFiles makes the same test, so the two have to change
  // together.
  if (a.Raw().size() == 1 && !a.Raw()[0].quoted && a.Raw()[0].text == "--empty")
    return [](TContext& c) { c.host.clipboard.reset(); };
  a.CheckOptions({});
  a.CheckFlags(1, {});
  std::string path = a.Positional(0, "path");
  return [path](TContext& c) {
    // Loaded into a new bitmap first. When the file cannot be read, the exception leaves the
    // action before the clipboard is replaced, and the old content stays.
    auto b = std::make_unique<TBitmap>();
    b->LoadFromFile(path);
    c.host.clipboard = std::move(b);
  };
}

TAction ParseJpeg(const TArgs& a) {
  a.CheckOptions({"quality"});
  a.CheckFlags(0, {"gray"});
  // The JPEG window's quality bar starts at 10.
  int quality = 10;
  if (auto v = a.Option("quality")) quality = static_cast<int>(ParseInt(*v, 1, 100, "quality"));
  bool gray = a.Flag("gray");
  // Compresses the current picture, prints the size in bytes and shows the result as the preview;
  // the picture itself takes it over only through a later `use`.
  return [quality, gray](TContext& c) {
    TBitmap shown;
    size_t size = JpegPreview(c.art.Picture(), quality, gray, shown);
    c.out << "jpegsize " << size << "\n";
    c.art.SetPreviewName("JPEG");
    c.art.ShowPreview(shown);
  };
}

TAction ParseUndo(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"undo takes no arguments"};
  return [](TContext& c) { c.art.Undo(); };
}

TAction ParseRedo(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"redo takes no arguments"};
  return [](TContext& c) { c.art.Redo(); };
}

TAction ParseUse(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"use takes no arguments"};
  return [](TContext& c) { c.art.UsePreview(); };
}

TAction ParseSavePreview(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  std::string path = a.Positional(0, "path");
  return [path](TContext& c) { Save24(c.art.PreviewBitmap(), path); };
}

TAction ParseEdit(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  const std::string& name = a.Positional(0, "edit command");
  // Looked up while parsing, so an unknown name makes the script malformed. The action then
  // carries the command value and needs no second lookup.
  auto command = EditCommandByName(name);
  if (!command) throw ParseError{"unknown edit command " + name};
  TEditCommand cmd = *command;
  return [cmd](TContext& c) { RunEditCommand(c.art, cmd); };
}

TAction ParseText(const TArgs& a) {
  a.CheckOptions({"x", "y", "w", "h", "angle", "font", "height", "color"});
  a.CheckFlags(1, {"bold", "italic", "outlined"});
  TTextLook look;
  look.Caption = a.Positional(0, "caption");
  // Reads an option that must be there. The position and the box have no default, unlike the
  // angle, font, height and colour below.
  auto need = [&](const char* name, int64_t lo, int64_t hi) {
    auto v = a.Option(name);
    if (!v) throw ParseError{std::string("missing ") + name + "="};
    return static_cast<int>(ParseInt(*v, lo, hi, name));
  };
  int x = need("x", -MaxCoordinate, MaxCoordinate), y = need("y", -MaxCoordinate, MaxCoordinate);
  // The box is a bitmap of its own: keep it to a sane size.
  int w = need("w", 1, 8192), h = need("h", 1, 8192);
  if (auto v = a.Option("angle")) look.CaptionAngle = static_cast<int>(ParseInt(*v, -100000, 100000, "angle"));
  if (auto v = a.Option("font")) look.Font.SetName(*v);
  look.Font.SetHeight(-27);
  if (auto v = a.Option("height")) look.Font.SetHeight(static_cast<int>(ParseInt(*v, -2000, 2000, "height")));
  look.Font.SetColor(clBlack);
  if (auto v = a.Option("color")) look.Font.SetColor(ParseColor(*v));
  look.Font.SetStyle(TFontStyles{a.Flag("bold"), a.Flag("italic"), false, false});
  look.Outlined = a.Flag("outlined");
  return [=](TContext& c) {
    // The box is clamped again because placing can push it out of the range checked above. A width
    // of 5000 on a picture twice as wide as recorded becomes 10000 and is cut to 8192; a width of
    // 1 on a much smaller picture can round to 0 and is raised to 1.
    StampText(c.art, c.X(x), c.Y(y), std::clamp(c.X(w), 1, 8192), std::clamp(c.Y(h), 1, 8192), look);
  };
}

// background: formulas and values as the window's list and bars set them. Values left out keep
// what the generator holds (as the window's bars stay where they are).
TAction ParseBackground(const TArgs& a) {
  a.CheckOptions({"red", "green", "blue", "rv", "gv", "bv", "factor"});
  a.CheckFlags(0, {});
  // The three formulas must be given on every line; only the bar values below may be left out.
  auto formula = [&](const char* name) {
    auto v = a.Option(name);
    if (!v) throw ParseError{std::string("missing ") + name + "="};
    return static_cast<int32_t>(ParseInt(*v, 0, QBFormulaCount - 1, name));
  };
  auto value = [&](const char* name, int lo) -> std::optional<uint8_t> {
    auto v = a.Option(name);
    if (!v) return std::nullopt;
    return static_cast<uint8_t>(ParseInt(*v, lo, 255, name));
  };
  int32_t red = formula("red"), green = formula("green"), blue = formula("blue");
  // The factor starts at 16 and the colour values at 0. The upper limit of 255 is what lets them
  // all be stored in a byte.
  auto rv = value("rv", 0), gv = value("gv", 0), bv = value("bv", 0), factor = value("factor", 16);
  // The formulas are always overwritten, the values only when given, and the result stays in the
  // context. A later background or preset line starts from it.
  return [=](TContext& c) {
    TQuickBackState& s = c.backgrounds;
    s.RedFormula = red;
    s.GreenFormula = green;
    s.BlueFormula = blue;
    if (rv) s.RedValue = *rv;
    if (gv) s.GreenValue = *gv;
    if (bv) s.BlueValue = *bv;
    if (factor) s.Factor = *factor;
    QuickBack(c.art, s);
  };
}

// preset: the window's bars render whenever a preset moves them; so does this.
class TScriptBars : public TQBBarSink {
 public:
  explicit TScriptBars(TContext& c) : c_(c) {}
  // A bar that already stands at the position does not render again. Each real change renders at
  // once, so a preset that moves three bars draws three times, and the last drawing has all three
  // values.
  void SetBarPosition(TQBBar bar, int position) override {
    uint8_t& v = BarValue(c_.backgrounds, bar);
    if (v == position) return;
    v = static_cast<uint8_t>(position);
    QuickBack(c_.art, c_.backgrounds);
  }

 private:
  TContext& c_;
};

TAction ParsePreset(const TArgs& a) {
  std::string line = WholeText(a, "preset line");
  return [line](TContext& c) {
    // The bars object only needs to live through this call; it writes into the same generator
    // state that ApplyPreset is given.
    TScriptBars bars(c);
    ApplyPreset(c.art, c.backgrounds, line, &bars);
  };
}

// effect INDEX [ebar=N] [extra=N] [cx=N] [cy=N]: a bar change of the effects window with that
// item chosen; positions are held inside the bars' ranges when the effect runs.
TAction ParseEffect(const TArgs& a) {
  a.CheckOptions({"ebar", "extra", "cx", "cy"});
  a.CheckFlags(1, {});
  // The upper limit comes from the table's size, which makes the index valid for the lookup in the
  // action.
  const int index = static_cast<int>(ParseInt(a.Positional(0, "effect index"), 0, EffectCount() - 1, "effect index"));
  auto bar = [&](const char* name) -> std::optional<int> {
    if (auto v = a.Option(name)) return static_cast<int>(ParseInt(*v, -MaxCoordinate, MaxCoordinate, name));
    return std::nullopt;
  };
  const std::optional<int> ebar = bar("ebar"), extra = bar("extra"), cx = bar("cx"), cy = bar("cy");
  return [=](TContext& c) {
    // Read when the step runs, not while parsing, because an earlier command may have changed the
    // picture's size and with it the default centre. Only cx and cy are placed in proportion; ebar
    // and extra are bar positions, not coordinates.
    const int w = c.art.Width(), h = c.art.Height();
    RunEffectAt(c.art, index, ebar.value_or(EffectsTable()[static_cast<size_t>(index)].Bar.Position),
                extra.value_or(ExtraBar.Position), cx ? c.X(*cx) : CentreBar(w).Position,
                cy ? c.Y(*cy) : CentreBar(h).Position);
  };
}

// select X1 Y1 X2 Y2 | all | none
TAction ParseSelect(const TArgs& a) {
  a.CheckOptions({});
  const std::string& first = a.Positional(0, "corners, all or none");
  // The words all and none count only when they stand alone. Any other form must give four
  // coordinates, and a fifth word is refused.
  if (a.Count() == 1 && first == "all") return [](TContext& c) { SelectAll(c.art); };
  if (a.Count() == 1 && first == "none") return [](TContext& c) { SelectNone(c.art); };
  a.CheckFlags(4, {});
  TPoint p1{Coord(a, 0, "x1"), Coord(a, 1, "y1")}, p2{Coord(a, 2, "x2"), Coord(a, 3, "y2")};
  return [p1, p2](TContext& c) { SelectCorners(c.art, c.At(p1), c.At(p2)); };
}

TAction ParseCut(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"cut takes no arguments"};
  return [](TContext& c) {
    auto b = std::make_unique<TBitmap>();
    CutSelection(c.art, *b);
    // The clipboard is replaced only after the cut has returned, so a command that throws leaves
    // the earlier content in place.
    c.host.clipboard = std::move(b);
  };
}

TAction ParseCopy(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"copy takes no arguments"};
  return [](TContext& c) {
    auto b = std::make_unique<TBitmap>();
    CopySelection(c.art, *b);
    c.host.clipboard = std::move(b);
  };
}

TAction ParsePaste(const TArgs& a) {
  a.CheckOptions({});
  TPoint at{0, 0};
  // Without words the paste goes to the top left corner. A single number is an error, because
  // reading the second coordinate reports a missing y.
  if (a.Count() > 0) {
    a.CheckFlags(2, {});
    at = TPoint{Coord(a, 0, "x"), Coord(a, 1, "y")};
  }
  return [at](TContext& c) {
    // With an empty clipboard the command does nothing and shows no message. Otherwise the pixels
    // float, and Run fixes them in the picture just before the next command.
    if (c.host.clipboard) PasteFloating(c.art, *c.host.clipboard, c.At(at));
  };
}

// moveselection X Y [copy]: the selection's pixels lifted (the hole filled with the brush colour,
// or left as it was with copy) and floated with their top left at X, Y, as dragging them does.
TAction ParseMoveSelection(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(2, {"copy"});
  const TPoint to{Coord(a, 0, "x"), Coord(a, 1, "y")};
  const bool copy = a.Flag("copy");
  return [to, copy](TContext& c) {
    // One step, as the window's drag is.
    TStepScope step(c.art, "Move");
    if (LiftSelection(c.art, copy)) MoveSelectionTo(c.art, c.At(to));
  };
}

TAction ParseDelete(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"delete takes no arguments"};
  return [](TContext& c) { DeleteSelection(c.art); };
}

// A side of `scale`: pixels, or "N%" of the picture's side when the command runs (rounded, at
// least one pixel), so that one script scales pictures of every size alike.
struct TScaleSide {
  int64_t value;
  bool percent;
  int64_t Of(int side) const {
    if (!percent) return value;
    // Adding 50 before dividing by 100 rounds to the nearest pixel. 50% of 333 is (16650 + 50) /
    // 100 = 167, while 10% of a one-pixel side comes to 0 and is raised to 1.
    return std::max<int64_t>(1, (static_cast<int64_t>(side) * value + 50) / 100);
  }
};

TScaleSide ParseScaleSide(const std::string& s, const char* what) {
  // The '%' is cut off before the number is read, and a percentage must be at least 1. Pixels get
  // the same wide range as in ParsePicture, which leaves refusing a size to ScalePicture.
  if (!s.empty() && s.back() == '%')
    return {ParseInt(s.substr(0, s.size() - 1), 1, 100000, std::string(what) + " percent"), true};
  return {ParseInt(s, INT64_MIN / 4, INT64_MAX / 4, what), false};
}

TAction ParseScale(const TArgs& a) {
  a.CheckOptions({"filter"});
  const TScaleSide w = ParseScaleSide(a.Positional(0, "width"), "width");
  // "scale N%" scales both sides alike.
  const bool one = w.percent && a.Count() == 1;
  a.CheckFlags(one ? 1 : 2, {});
  const TScaleSide h = one ? w : ParseScaleSide(a.Positional(1, "height"), "height");
  std::string filter = a.Option("filter").value_or("mitchell");
  if (!IsScaleFilter(filter)) throw ParseError{"unknown filter " + filter};
  return [w, h, filter](TContext& c) {
    // A percentage is taken from the picture as it is now and needs no placing. A pixel count was
    // written for the recorded size, so it is placed in proportion first.
    const int64_t sw = w.percent ? w.Of(c.art.Width()) : c.Place64(w.value, true);
    const int64_t sh = h.percent ? h.Of(c.art.Height()) : c.Place64(h.value, false);
    if (auto problem = ScalePicture(c.art, sw, sh, filter)) c.host.ShowMessage(*problem);
  };
}

TAction ParseCrop(const TArgs& a) {
  if (!a.Raw().empty()) throw ParseError{"crop takes no arguments"};
  return [](TContext& c) { CropToSelection(c.art); };
}

TAction ParseRotate(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  const std::string& d = a.Positional(0, "degrees");
  if (d != "90" && d != "180" && d != "270") throw ParseError{"rotate takes 90, 180 or 270, not " + d};
  // The text is one of the three accepted numbers by now, so stoi has nothing left to refuse.
  int degrees = std::stoi(d);
  return [degrees](TContext& c) { RotatePicture(c.art, degrees); };
}

// flip horizontal|vertical: Image > Flip Horizontal / Flip Vertical.
TAction ParseFlip(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(1, {});
  const std::string& d = a.Positional(0, "horizontal or vertical");
  if (d != "horizontal" && d != "vertical") throw ParseError{"flip takes horizontal or vertical, not " + d};
  const bool horizontal = d == "horizontal";
  return [horizontal](TContext& c) { FlipPicture(c.art, horizontal); };
}

// size W H: the picture size the script was made on (a recording starts with it).
TAction ParseSize(const TArgs& a) {
  a.CheckOptions({});
  a.CheckFlags(2, {});
  const int w = static_cast<int>(ParseInt(a.Positional(0, "width"), 1, MaxCoordinate, "width"));
  const int h = static_cast<int>(ParseInt(a.Positional(1, "height"), 1, MaxCoordinate, "height"));
  return [w, h](TContext& c) {
    c.madeOn = TPoint{w, h};
    // With --absolute the ratio stays at 1 over 1, and coordinates go through unchanged.
    if (c.absolute) return;
    // A script recorded at 400 by 300 and run on an 800 by 600 picture gets 800 over 400 across,
    // so x = 10 lands on 20. Resizing the picture later does not change the ratio, and lines
    // before this one are not placed by it.
    c.num = TPoint{c.art.Picture().Width(), c.art.Picture().Height()};
    c.den = TPoint{w, h};
  };
}

// Built on the first call and shared afterwards. A new command that reads or writes a file must
// also be named in TouchesFiles, and one that depends on the undo history in ReadsHistory.
const std::map<std::string, TParser>& Commands() {
  static const std::map<std::string, TParser> table = {
      {"picture", ParsePicture},
      {"new", ParseNew},
      {"open", ParseOpen},
      {"save", ParseSave},
      {"savebmp", ParseSaveBmp},
      {"shape", ParseShape},
      {"set", ParseSet},
      {"pen", ParsePen},
      {"brush", ParseBrush},
      {"airbrush", ParseAirbrush},
      {"down", ParseDown},
      {"move", ParseMove},
      {"up", ParseUp},
      {"click", ParseClick},
      {"drag", ParseDrag},
      {"wait", ParseWait},
      {"seed", ParseSeed},
      {"answer", ParseAnswer},
      {"expect-message", ParseExpectMessage},
      {"expect-no-message", ParseExpectNoMessage},
      {"pixel", ParsePixel},
      {"print", ParsePrint},
      {"clipboard", ParseClipboard},
      {"effect", ParseEffect},
      {"use", ParseUse},
      {"undo", ParseUndo},
      {"redo", ParseRedo},
      {"savepreview", ParseSavePreview},
      {"edit", ParseEdit},
      {"background", ParseBackground},
      {"preset", ParsePreset},
      {"text", ParseText},
      {"jpeg", ParseJpeg},
      {"select", ParseSelect},
      {"cut", ParseCut},
      {"copy", ParseCopy},
      {"paste", ParsePaste},
      {"delete", ParseDelete},
      {"moveselection", ParseMoveSelection},
      {"scale", ParseScale},
      {"crop", ParseCrop},
      {"rotate", ParseRotate},
      {"flip", ParseFlip},
      {"size", ParseSize},
  };
  return table;
}

// One parsed line, ready to run. The line number is kept for the report when an expectation fails.
struct TStep {
  int line;
  TAction action;
  bool readsHistory = false;  // undo, redo, print undo / print redo
};

// A script that never undoes, redoes or asks for the history keeps none: batch work on a large
// picture then holds no shadow copy of it and pays nothing for the steps.
bool ReadsHistory(const std::vector<Word>& words) {
  // The caller must pass at least one word; ParseScript has skipped blank and comment lines before
  // it asks.
  const std::string& c = words[0].text;
  if (c == "undo" || c == "redo") return true;
  return c == "print" && words.size() > 1 && (words[1].text == "undo" || words[1].text == "redo");
}

// Parses the whole text; nullopt after reporting the first malformed line.
// Lines that open, save or write files: a script run on pictures from the window or in a batch
// may not touch files behind the user's back.
bool TouchesFiles(const std::vector<Word>& words) {
  static const char* names[] = {"open", "save", "savebmp", "savepreview"};
  const std::string& c = words[0].text;
  for (const char* n : names)
    if (c == n) return true;
  // Clipboard reads a file in every form but the bare --empty, so only that form may pass.
  return c == "clipboard" && !(words.size() == 2 && !words[1].quoted && words[1].text == "--empty");
}

// Gives back all the steps or none, and no action is called here. That is what lets CheckScript
// and RunScript test a script without touching a picture.
std::optional<std::vector<TStep>> ParseScript(const std::string& text, std::ostream& err, bool noFiles = false) {
  std::vector<TStep> steps;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Counted before anything is skipped, so blank and comment lines keep the reported numbers in
    // step with the text. A carriage return left at the end of a line is a blank to SplitLine.
    ++n;
    std::string problem;
    auto words = SplitLine(line, problem);
    if (!words) {
      err << "line " << n << ": " << problem << "\n";
      return std::nullopt;
    }
    if (words->empty()) continue;
    std::string name = (*words)[0].text;
    // A command name in quotes is never looked up and is reported as unknown.
    auto it = (*words)[0].quoted ? Commands().end() : Commands().find(name);
    if (it == Commands().end()) {
      err << "line " << n << ": unknown command " << name << "\n";
      return std::nullopt;
    }
    // Tested before the arguments are parsed, so a forbidden command is reported as such even when
    // its arguments are malformed too.
    if (noFiles && TouchesFiles(*words)) {
      err << "line " << n << ": " << name << " reads or writes a file, which a script run on pictures may not do\n";
      return std::nullopt;
    }
    try {
      steps.push_back(
          TStep{n, it->second(TArgs(std::vector<Word>(words->begin() + 1, words->end()))), ReadsHistory(*words)});
    } catch (const ParseError& e) {
      err << "line " << n << ": " << e.what << "\n";
      return std::nullopt;
    }
  }
  return steps;
}

}  // namespace

// Holds the host and the context that refers to it. The host is declared first because members are
// built in that order, and the context binds a reference to it.
struct TScriptSession::TState {
  TState(TzelDrawImage& art, std::ostream& out) : host(out), ctx{art, host, out, clBlack, clWhite, 0, {}, {}, {}} {}
  TScriptHost host;
  TContext ctx;
  THost* previous = nullptr;
};

TScriptSession::TScriptSession(TzelDrawImage& art, std::ostream& out) : state_(std::make_unique<TState>(art, out)) {
  // The current host is noted before it is replaced, so that the destructor can put it back.
  // Nested sessions must therefore end in the reverse order of their creation, and the earlier
  // host has to outlive this one.
  state_->previous = &Host();
  SetHost(&state_->host);
}

TScriptSession::~TScriptSession() { SetHost(state_->previous); }

// Call this before Run: the flag is read at the moment a `size` command runs, and a ratio already
// fixed is not undone.
void TScriptSession::SetAbsolute(bool absolute) { state_->ctx.absolute = absolute; }

// With null, long work runs directly in the calling thread of control and cannot be cancelled
// through the host.
void TScriptSession::SetWorkHost(THost* host) { state_->host.outer = host; }

// Parses everything, then runs the steps until the end or the first failed expectation. The
// context belongs to the session, so colours, queued answers and the clipboard carry over to a
// further Run. An error shown by a step is printed and the next step still runs.
int TScriptSession::Run(const std::string& text, std::ostream& err, bool noFiles) {
  auto steps = ParseScript(text, err, noFiles);
  if (!steps) return ExitMalformed;
  TContext& ctx = state_->ctx;
  for (const TStep& s : *steps) {
    ctx.line = s.line;
    // A paste floats only until the next command.
    CommitSelection(ctx.art);
    // Whatever a command throws reaches the error box, as the program's handlers route it.
    try {
      s.action(ctx);
    } catch (const ECancelled&) {
      // Placed ahead of the other handlers so that a cancel leaves Run at once instead of being
      // printed as an error and followed by the next step.
      throw;  // the whole run is cancelled
    } catch (const std::bad_alloc&) {
      // bad_alloc derives from std::exception, so this handler has to stand before the general
      // one. It shows a fixed sentence because the text of what() differs between standard
      // libraries.
      state_->host.ShowError("Not enough memory for this operation.");
    } catch (const std::exception& e) {
      state_->host.ShowError(e.what());
    }
    if (!ctx.expectFailure.empty()) {
      ctx.out << "expect failed: line " << s.line << ": " << ctx.expectFailure << "\n";
      // Cleared so that the same session can run another script without meeting this failure
      // again.
      ctx.expectFailure.clear();
      return ExitExpectFailed;
    }
  }
  return ExitOk;
}

bool CheckScript(const std::string& text, bool noFiles, std::ostream& err) {
  return ParseScript(text, err, noFiles).has_value();
}

// `text` is assigned only on success; on failure the reason is on `err` and the caller's text
// stays as it was.
bool ReadScriptText(const std::string& path, std::string& text, std::ostream& err) {
  std::ostringstream all;
  if (path == "-") {
    all << std::cin.rdbuf();
  } else {
    std::error_code ec;
    // A directory opens as a stream that reads nothing: it would run as an empty script.
    std::ifstream f(path, std::ios::binary);
    if (!f || std::filesystem::is_directory(path, ec)) {
      err << "cannot read " << path << "\n";
      return false;
    }
    all << f.rdbuf();
    // The file stream is tested, not `all`: copying an empty file sets the fail bit on the
    // receiving stream, though an empty script is valid and should run.
    if (f.bad()) {
      err << "cannot read " << path << "\n";
      return false;
    }
  }
  text = all.str();
  return true;
}

// The text is parsed twice, here to report errors and look for history commands, and again inside
// the session. The exit code is that of the run, unless only the final save fails.
int RunScript(const std::string& text, const TRunOptions& options, std::ostream& out, std::ostream& err) {
  // Check everything first: a malformed line stops the script before anything runs.
  const auto steps = ParseScript(text, err);
  if (!steps) return ExitMalformed;
  // Set on every run, with a fixed default, so that the same script draws the same random shapes
  // each time.
  SetRandSeed(options.Seed.value_or(DefaultRandSeed));
  TzelDrawImage art;
  // Recording is switched off before the first step runs, because the choice depends on the whole
  // script and not on the command at hand.
  if (std::none_of(steps->begin(), steps->end(), [](const TStep& s) { return s.readsHistory; }))
    art.History().SetRecording(false);
  int rc;
  {
    // The inner block ends the session before the picture is handed over and saved, so the
    // previous host is back in place by then.
    TScriptSession session(art, out);
    session.SetAbsolute(options.Absolute);
    // This text has already passed the same parser and its errors would have gone to `err`, so the
    // second parse gets a stream that is thrown away.
    std::ostringstream none;
    rc = session.Run(text, none);
  }
  // Handed over even when an expectation failed, with the picture as the steps up to that point
  // left it. The save below is made in that case too.
  if (options.FinalPicture) options.FinalPicture->Assign(art.Picture());
  if (!options.OutPath.empty()) {
    try {
      Save24(art.Picture(), options.OutPath);
    } catch (const EVorbelError& e) {
      out << "error: " << e.what() << "\n";
      // A failed save turns a good result into a failure but does not replace a code the run has
      // already set.
      if (rc == ExitOk) rc = ExitExpectFailed;
    }
  }
  out.flush();
  return rc;
}

}  // namespace vorbel::script
