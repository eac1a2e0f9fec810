// vorbel-script --each: one script run over many pictures, several at once, each saved into an
// output folder.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vorbel {
class THost;
class TzelDrawImage;
}  // namespace vorbel

namespace vorbel::script {

struct TBatchOptions {
  std::vector<std::string> Inputs;
  std::string OutDir;
  std::string Format;                  // "" keeps the input's format; png, jpeg, webp, bmp or tiff
  int Quality = 90;                    // JPEG and WebP
  std::string NamePattern = "{name}";  // {name}: the input's base name; {n}: its place in the sorted list
  int Jobs = 0;                        // pictures at once; 0: as many as the cores and the memory allow
  int ShardK = 1, ShardN = 1;          // every N-th picture of the sorted list, from the K-th
  bool Absolute = false;               // coordinates as recorded on pictures of another size
  bool Overwrite = false;              // an output may replace an input
  bool KeepMetadata = true;            // the input's EXIF, XMP and IPTC go into its output (--strip: not)
  std::optional<uint32_t> Seed;
};

// Reads the arguments after the program name when they hold --each; false with the reason in
// `problem` for malformed ones.
bool ParseBatchArguments(const std::vector<std::string>& args, TBatchOptions& options, std::string& scriptPath,
                         std::string& problem);

// One picture of the batch: where it comes from, where it goes, and its place in the sorted list.
struct TBatchItem {
  std::string Input;
  std::string Output;
  int Number = 0;  // 1-based, over the whole sorted list (shards do not renumber)
};

// The pictures this run (this shard) works on, in order; nullopt with the reason when the
// arguments cannot work (two pictures to one output, an output over an input without Overwrite, a
// bad name pattern).
std::optional<std::vector<TBatchItem>> PlanBatch(const TBatchOptions& options, std::string& problem);

// What became of one picture.
struct TPictureOutcome {
  bool Written = false;
  bool DiskFull = false;           // nothing more can be written there
  std::string Reason;              // why it failed
  std::vector<std::string> Notes;  // messages the script showed
};

// Opens the input, runs the checked script on it (no file lines), saves the output atomically.
TPictureOutcome RunOnPicture(const std::string& script, const TBatchItem& item, const TBatchOptions& options);

// The whole batch: checks the script (exit 2 with nothing written), plans, creates the output
// folder and runs the pictures with a progress report on `err` (a bar when `terminal`, plain
// lines otherwise). Exit 0 when every picture was written, 1 when some were not.
int RunBatch(const std::string& script, const TBatchOptions& options, std::ostream& err, bool terminal);

// What running a script on the program's picture came to.
struct TSurfaceRun {
  std::string Malformed;           // "line N: ..." when the script was refused (nothing ran)
  std::vector<std::string> Shown;  // the messages and errors the script showed
};

// File > Run Script: checks the script (file lines refused), runs it on a copy of the picture
// with the surface's pen, brush and tool, long work through `host` (progress, Cancel), then makes
// the result the picture in one step named `stepName`. Cancel throws ECancelled with the picture
// as it was.
TSurfaceRun RunScriptOnSurface(TzelDrawImage& art, const std::string& script, const std::string& stepName,
                               bool absolute, THost& host);

}  // namespace vorbel::script
