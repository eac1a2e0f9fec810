// Feeds random command sequences to the script runner: valid commands with random tools,
// coordinates, modifiers and settings on a small picture.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/runner.h"
#include "surface/zelDrawImage.h"

namespace {

// Builds a text script from the fuzz input and hands it to the script runner in one call. Each
// pass of the loop picks a command and draws its arguments from the same byte stream, so the input
// bytes decide both the commands and their values. The lines are well formed, which takes the
// fuzzer past parsing and into the drawing tools. The runner's output is collected but not
// examined; crashes, sanitizer reports and escaping exceptions are what fail a run.
class TBytes {
 public:
  TBytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool Empty() const { return i_ >= n_; }
  unsigned Byte() { return i_ < n_ ? d_[i_++] : 0; }
  int Range(int lo, int hi) {
    // Uses two bytes, so spans above 256 are covered; both ends are included and hi must not be
    // below lo. For Range(-4, 70) a raw 80 gives -4 + 80 % 75 = 1.
    unsigned v = Byte() | (Byte() << 8);
    return lo + static_cast<int>(v % static_cast<unsigned>(hi - lo + 1));
  }

 private:
  const uint8_t* d_;
  size_t n_, i_ = 0;
};

const std::vector<std::string>& ToolNames() {
  // Built on the first call only, so later inputs skip constructing a drawing object. The added
  // names keep the list from being empty.
  static std::vector<std::string> names = [] {
    vorbel::TzelDrawImage art;
    std::vector<std::string> v = art.ShapeList;
    for (const char* extra : {"spray", "waveline", "fastwaveline", "colorwaveline", "borderwaveline", "decoline",
                              "rotatetext", "", "nosuchtool", "chord2", "bezier1", "cube1"})
      v.push_back(extra);
    return v;
  }();
  return names;
}

std::string Coord(TBytes& b) {
  // Mostly inside a 64 x 48 picture, sometimes far outside it.
  int kind = b.Range(0, 9);
  int v = kind < 8 ? b.Range(-4, 70) : b.Range(-5000, 5000);
  return std::to_string(v);
}

std::string Mods(TBytes& b, bool withButton = true) {
  std::string s;
  unsigned m = b.Byte();
  if (m & 1) s += " shift";
  if (m & 2) s += " ctrl";
  if (m & 4) s += " alt";
  // Right wins when both button bits are set. Moves pass withButton as false and never name a
  // button.
  if (withButton && (m & 8)) s += " button=right";
  else if (withButton && (m & 16)) s += " button=middle";
  return s;
}

std::string Color(TBytes& b) {
  static const char* cs[] = {"#000000", "#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#808080", "#123456"};
  return cs[b.Range(0, 6)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytes b(data, size);
  std::string script = "picture 64 48\n";
  // The cap bounds the run time of long inputs; a command begun on the last byte is completed with
  // zeros.
  for (int n = 0; n < 60 && !b.Empty(); ++n) {
    switch (b.Range(0, 11)) {
      // The quotes matter for the empty name, which would otherwise leave nothing after the
      // command.
      case 0: script += "shape \"" + ToolNames()[b.Range(0, static_cast<int>(ToolNames().size()) - 1)] + "\"\n"; break;
      case 1: script += "down " + Coord(b) + " " + Coord(b) + Mods(b) + "\n"; break;
      case 2:
      // Two of the twelve choices lead here, so moves come up about twice as often as other
      // commands.
      case 3: script += "move " + Coord(b) + " " + Coord(b) + Mods(b, false) + "\n"; break;
      case 4: script += "up " + Coord(b) + " " + Coord(b) + Mods(b) + "\n"; break;
      case 5:
        script += "drag " + Coord(b) + " " + Coord(b) + " " + Coord(b) + " " + Coord(b) +
                  " steps=" + std::to_string(b.Range(1, 8)) + Mods(b) + "\n";
        break;
      case 6:
        script += "pen color=" + Color(b) + " width=" + std::to_string(b.Range(0, 12)) +
                  (b.Byte() & 1 ? " mode=notxor" : " mode=copy") + (b.Byte() & 1 ? " style=dot" : "") + "\n";
        break;
      case 7: script += b.Byte() & 1 ? "brush clear\n" : "brush color=" + Color(b) + "\n"; break;
      case 8: {
        static const char* props[] = {"stars", "starpoints", "blocks", "spirals"};
        // The range starts below zero to try negative counts as well.
        script += std::string("set ") + props[b.Range(0, 3)] + " " + std::to_string(b.Range(-3, 40)) + "\n";
        break;
      }
      case 9: script += "wait " + std::to_string(b.Range(0, 300)) + "\n"; break;
      case 10:
        script +=
            "airbrush size=" + std::to_string(b.Range(0, 210)) + " intensity=" + std::to_string(b.Range(0, 101)) + "\n";
        break;
      default: script += "answer " + std::to_string(b.Range(-5, 400)) + "\n"; break;
    }
  }
  std::ostringstream out, err;
  vorbel::script::RunScript(script, {}, out, err);
  return 0;
}
