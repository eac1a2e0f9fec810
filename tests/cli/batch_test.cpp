/*
 * Exercises running one drawing script over many pictures, from argument parsing to the files left
 * on disk. Parsing, planning and script checks are called directly and compared by exact problem
 * text, while whole batches go through the built vorbel-script program in a shell, so exit codes
 * and messages are tested as a user gets them. Fixtures are themselves drawn by scripts into a
 * temporary folder, the tool runs over that folder, and the outputs are read back and compared
 * with lone runs or with each other. Across the tests exit code 0 means every picture was written,
 * 1 that some were not, and 2 that the run was refused before it started.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/batch.h"
#include "cli/runner.h"
#include "platform/bitmap.h"
#include "platform/metadata.h"
#include "platform/picture_io.h"

using namespace vorbel::script;
namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed afterwards.
struct TempDir {
  fs::path path;
  // The process id keeps test programs running at the same time apart; within one process only the
  // name does, so each test needs its own.
  explicit TempDir(const char* name)
      : path(fs::temp_directory_path() / (std::string("vorbel-batch-") + name + "-" + std::to_string(::getpid()))) {
    // Process ids are reused, so a folder left by a run that crashed before its destructor could
    // still hold old files.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  // Gives a string, not a path, so it joins straight into command lines and scripts. As / binds
  // tighter than +, "save " + d / "a.png" + "\n" needs no parentheses.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened reads as an empty string, the same as an empty file. Callers
// comparing two files must check that one of them is not empty.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The temporary stream is closed at the end of the statement, so the text is on disk before a tool
// started on the next line reads it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs a script alone (no batch), for fixtures and for the outputs a batch must match.
void RunAlone(const std::string& script) {
  // ASSERT_EQ leaves only this function: after a failed script the test is marked failed, but its
  // caller carries on without the file.
  std::ostringstream out, err;
  ASSERT_EQ(RunScript(script, {}, out, err), ExitOk) << err.str() << out.str();
}

// rc is the exit code, or -1 when the program did not exit normally. err holds standard output as
// well as standard error, since the command merges the two.
struct TToolRun {
  int rc;
  std::string err;
};

// vorbel-script itself, as a user runs it (several jobs are processes of their own).
TToolRun RunTool(const std::string& args) {
  // The arguments pass through the shell unquoted, so a path with a space in it would arrive as
  // two arguments.
  const std::string cmd = std::string(VORBEL_BINARY_DIR) + "/vorbel-script " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  // The pipe is drained to its end before pclose, so a tool with much to say is never left blocked
  // on a full pipe while this side waits for it to finish.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Three small different pictures: a.png, b.png, c.bmp.
void MakeInputs(const TempDir& d) {
  // The sizes, contents and file formats differ, so an output written under the wrong name or from
  // the wrong input shows up in a byte comparison. The odd 33 x 21 also makes a 50% scale round.
  RunAlone("picture 64 48\neffect 5 ebar=100\nuse\nsave " + d / "a.png" + "\n");
  RunAlone("picture 40 30\npen color=#FF0000 width=5\nshape star\ndrag 2 2 38 28\nsave " + d / "b.png" + "\n");
  RunAlone("picture 33 21\nbrush color=#00FF00\nshape rectangle\ndrag 1 1 30 18\nsave " + d / "c.bmp" + "\n");
}

// Holds no line that opens or saves a file, because a batch refuses those. It ends in a newline so
// that a lone run can put an open line before it and a save line after it.
const char* Work =
    "scale 50%\neffect 3 ebar=1\nuse\npen color=#0000FF width=3\nshape freehand\ndrag 0 0 20 10 steps=4\n";

}  // namespace

TEST(BatchArguments, MalformedOnesAreRefused) {
  // Without a separate script name, the last name after --each is taken as the script. That is why
  // "--each a.png --out-dir o" is reported as naming no picture rather than no script.
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--each", "a.png", "s.vs"}, "--each needs --out-dir"},
      {{"--out-dir", "o", "s.vs"}, "no --each"},
      {{"--each", "--out-dir", "o", "s.vs"}, "--each names no picture"},
      {{"--each", "a.png", "--out-dir", "o"}, "--each names no picture"},
      {{"--each", "a.png", "--out-dir", "o", "--shard", "0/3", "s.vs"}, "--shard takes K/N with 1 <= K <= N, not 0/3"},
      {{"--each", "a.png", "--out-dir", "o", "--shard", "4/3", "s.vs"}, "--shard takes K/N with 1 <= K <= N, not 4/3"},
      {{"--each", "a.png", "--out-dir", "o", "--shard", "3", "s.vs"}, "--shard takes K/N with 1 <= K <= N, not 3"},
      {{"--each", "a.png", "--out-dir", "o", "--format", "gif", "s.vs"},
       "--format takes png, jpeg, webp, bmp or tiff, not gif"},
      {{"--each", "a.png", "--out-dir", "o", "--quality", "0", "s.vs"}, "--quality takes 1..100, not 0"},
      {{"--each", "a.png", "--out-dir", "o", "--jobs", "x", "s.vs"}, "--jobs takes 1..1024, not x"},
      {{"--each", "a.png", "--out-dir", "o", "--jobs"}, "--jobs needs a value"},
  };
  for (const Case& c : cases) {
    TBatchOptions o;
    std::string script, problem;
    EXPECT_FALSE(ParseBatchArguments(c.args, o, script, problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
  TBatchOptions o;
  std::string script, problem;
  ASSERT_TRUE(ParseBatchArguments(
      {"--each", "b.jpg", "a.jpg", "--out-dir", "o", "--shard", "2/5", "--jobs", "3", "--absolute", "s.vs"}, o, script,
      problem))
      << problem;
  EXPECT_EQ(script, "s.vs");
  // Parsing keeps the pictures in the order given, b before a; sorting is left to PlanBatch.
  EXPECT_EQ(o.Inputs, (std::vector<std::string>{"b.jpg", "a.jpg"}));
  EXPECT_EQ(o.ShardK, 2);
  EXPECT_EQ(o.ShardN, 5);
  EXPECT_EQ(o.Jobs, 3);
  EXPECT_TRUE(o.Absolute);
  // The script may also come last, straight after the pictures.
  TBatchOptions last;
  std::string lastScript;
  ASSERT_TRUE(ParseBatchArguments({"--out-dir", "o", "--each", "a.jpg", "b.jpg", "s.vs"}, last, lastScript, problem));
  EXPECT_EQ(lastScript, "s.vs");
  EXPECT_EQ(last.Inputs, (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST(BatchPlan, ShardsSplitTheSortedListWithoutOverlap) {
  TBatchOptions o;
  // Nothing creates this folder or the inputs below: the plan is made from the paths alone.
  o.OutDir = "/nonexistent-out";
  // Added from p9 down to p0, so the numbers checked below come out right only if the plan sorts
  // the list.
  for (int i = 9; i >= 0; --i) o.Inputs.push_back("/in/p" + std::to_string(i) + ".jpg");
  o.NamePattern = "{n}-{name}";
  o.Format = "png";
  // Shared by all three shards: a failed insert means two shards took the same picture, and the
  // final count of 10 means none was left out.
  std::set<std::string> seen;
  for (int k = 1; k <= 3; ++k) {
    o.ShardK = k;
    o.ShardN = 3;
    std::string problem;
    auto plan = PlanBatch(o, problem);
    ASSERT_TRUE(plan) << problem;
    for (const TBatchItem& item : *plan) {
      EXPECT_TRUE(seen.insert(item.Input).second) << item.Input << " in two shards";
      // Numbers count the whole sorted list: p0 is 1 in every shard's names.
      EXPECT_EQ(item.Output, "/nonexistent-out/" + std::to_string(item.Number) + "-" +
                                 fs::path(item.Input).stem().string() + ".png");
      // Pictures are dealt out in turn: shard 1 gets numbers 1, 4, 7 and 10, shard 2 gets 2, 5 and
      // 8, shard 3 gets 3, 6 and 9. The k % 3 turns shard 3 into remainder 0.
      EXPECT_EQ(item.Number % 3, k % 3);
    }
  }
  EXPECT_EQ(seen.size(), 10u);
}

TEST(BatchPlan, CollisionsOverwritesAndPatternsAreRefused) {
  TempDir d("plan");
  // Empty files will do, as planning looks at names and paths and does not decode the pictures.
  WriteFile(d / "x.png", "");
  WriteFile(d / "x.jpg", "");
  struct Case {
    std::vector<std::string> inputs;
    std::string format, pattern;
    bool overwrite;
    std::string problem;  // "" when the plan works
  } cases[] = {
      {{d / "x.png", d / "x.jpg"},
       "png",
       "{name}",
       false,
       d / "x.jpg" + " and " + d / "x.png" + " would both be written to " + d / "x.png" + " (put {n} in --name)"},
      {{d / "x.png", d / "x.jpg"}, "png", "{name}-{n}", false, ""},
      {{d / "x.png"}, "", "{name}", false, d / "x.png" + " is an input: writing over it needs --overwrite"},
      {{d / "x.png"}, "", "{name}", true, ""},
      {{d / "x.png"}, "", "{stem}", false, "--name: unknown field in {stem} (use {name} and {n})"},
      {{d / "x.png"}, "", "a/{name}", false, "--name must be a file name, without folders"},
  };
  // The output folder is also the input folder. In the first case x.png is thus both a collision
  // and an input, and the collision is what gets reported. With {name}-{n} the sorted inputs x.jpg
  // and x.png become x-1.png and x-2.png, which touch neither input. An empty format keeps the
  // extension, so x.png alone lands on itself.
  for (const Case& c : cases) {
    TBatchOptions o;
    o.Inputs = c.inputs;
    o.OutDir = d.path.string();
    o.Format = c.format;
    o.NamePattern = c.pattern;
    o.Overwrite = c.overwrite;
    std::string problem;
    auto plan = PlanBatch(o, problem);
    // A plan and a problem exclude each other: success must also leave the problem text empty.
    EXPECT_EQ(plan.has_value(), c.problem.empty()) << c.pattern;
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(Batch, EveryJobCountWritesTheBytesOfALoneRun) {
  TempDir d("jobs");
  MakeInputs(d);
  WriteFile(d / "work.vs", Work);
  const std::string inputs = d / "a.png" + " " + d / "b.png" + " " + d / "c.bmp";
  // One job and several must give the same files, so each count gets its own folder, out1 and
  // out3, for the comparison below.
  for (const char* jobs : {"1", "3"}) {
    TToolRun r = RunTool("--each " + inputs + " --out-dir " + d / (std::string("out") + jobs) +
                         " --format jpeg --quality 80 --jobs " + jobs + " " + d / "work.vs");
    ASSERT_EQ(r.rc, 0) << r.err;
    // Not a terminal: plain lines, then the summary.
    EXPECT_NE(r.err.find("[3/3] "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 written, 0 failed, 0 skipped"), std::string::npos) << r.err;
  }
  for (const char* name : {"a", "b", "c"}) {
    // The std::string makes this compare the text; two const char* would compare addresses.
    const std::string in = name == std::string("c") ? d / "c.bmp" : d / (std::string(name) + ".png");
    const std::string lone = d / (std::string(name) + "-lone.jpg");
    // The same input, steps and quality as the batch, but through RunScript in this process, which
    // gives the reference bytes.
    RunAlone("open " + in + "\n" + Work + "save " + lone + " quality=80\n");
    const std::string want = ReadFile(lone);
    // ReadFile returns an empty string for a missing file, so without this check two missing files
    // would count as equal.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(ReadFile(d / (std::string("out1/") + name + ".jpg")), want) << name;
    EXPECT_EQ(ReadFile(d / (std::string("out3/") + name + ".jpg")), want) << name;
  }
}

TEST(Batch, BadPicturesAreListedAndTheRestWritten) {
  TempDir d("bad");
  MakeInputs(d);
  WriteFile(d / "broken.png", "not a picture at all");
  WriteFile(d / "work.vs", Work);
  for (const char* jobs : {"1", "2"}) {
    const std::string out = d / (std::string("out") + jobs);
    // The bad pictures stand between the good ones, so b.png is written only if the run goes on
    // after a failure.
    TToolRun r = RunTool("--each " + d / "a.png" + " " + d / "missing.png" + " " + d / "broken.png" + " " +
                         d / "b.png" + " --out-dir " + out + "/deeper --jobs " + jobs + " " + d / "work.vs");
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_NE(r.err.find(d / "missing.png" + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(d / "broken.png" + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 written, 2 failed, 0 skipped"), std::string::npos) << r.err;
    // The output folder was made; the good pictures kept their format; no partial files.
    std::set<std::string> names;
    // Comparing the whole set of names, rather than looking for the two good ones, is what catches
    // a leftover temporary or an output made for a bad picture.
    for (const auto& e : fs::directory_iterator(out + "/deeper")) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.png", "b.png"})) << jobs;
  }
}

TEST(Batch, MalformedScriptsAndFileLinesWriteNothing) {
  TempDir d("malformed");
  MakeInputs(d);
  struct Case {
    const char* script;
    const char* err;
  } cases[] = {
      {"scale 50%\nfrobnicate\n", "line 2: unknown command frobnicate\n"},
      {"scale 50%\nsave /tmp/x.png\n",
       "line 2: save reads or writes a file, which a script run on pictures may not do\n"},
      {"open /tmp/x.png\n", "line 1: open reads or writes a file, which a script run on pictures may not do\n"},
      {"savebmp x.bmp\n", "line 1: savebmp reads or writes a file, which a script run on pictures may not do\n"},
      {"clipboard x.bmp\n", "line 1: clipboard reads or writes a file, which a script run on pictures may not do\n"},
  };
  // The bad line may follow a valid one, as in "scale 50%" and then "frobnicate", so the script
  // has to be checked as a whole before any picture is touched.
  for (const Case& c : cases) {
    WriteFile(d / "s.vs", c.script);
    TToolRun r =
        RunTool("--each " + d / "a.png" + " " + d / "b.png" + " --out-dir " + d / "out --jobs 2 " + d / "s.vs");
    EXPECT_EQ(r.rc, 2) << c.script;
    // An exact match: the message comes once, not once per picture or job, and with no progress
    // lines or summary around it.
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(d / "out")) << c.script;
  }
  // `clipboard --empty` touches no file, and a lone run keeps its file lines.
  std::ostringstream err;
  // The second argument says whether the script is meant for a run on pictures; true refuses lines
  // that read or write files, false allows them.
  EXPECT_TRUE(CheckScript("clipboard --empty\nscale 10 10\n", true, err)) << err.str();
  EXPECT_TRUE(CheckScript("open x.png\nsave y.png\n", false, err));
  // An output over its input is refused before anything runs.
  WriteFile(d / "s.vs", Work);
  const std::string before = ReadFile(d / "a.png");
  // Without --format the output keeps the name a.png, and the output folder is the input's own, so
  // the picture would replace itself.
  TToolRun over = RunTool("--each " + d / "a.png" + " --out-dir " + d.path.string() + " " + d / "s.vs");
  EXPECT_EQ(over.rc, 2);
  EXPECT_EQ(over.err, d / "a.png" + " is an input: writing over it needs --overwrite\n");
  EXPECT_EQ(ReadFile(d / "a.png"), before);
  TToolRun replaced = RunTool("--each " + d / "a.png" + " --out-dir " + d.path.string() + " --overwrite " + d / "s.vs");
  EXPECT_EQ(replaced.rc, 0) << replaced.err;
  // Work halves the picture and draws on it, so unchanged bytes would mean that --overwrite wrote
  // nothing.
  EXPECT_NE(ReadFile(d / "a.png"), before);
}

TEST(Batch, ScaleByPercent) {
  std::ostringstream out, err;
  // One percentage applies to both sides, and halves round up: 201 x 99 at 50% is 100.5 x 49.5, so
  // 101 x 50. Then 200% and 10% give 202 x 5. At 1% that is 2.02 x 0.05, which becomes 2 x 1
  // because a side does not shrink below one pixel.
  ASSERT_EQ(RunScript("picture 201 99\nscale 50%\nprint size\nscale 200% 10%\nprint size\nscale 1% 1%\nprint size\n",
                      {}, out, err),
            ExitOk)
      << err.str();
  EXPECT_EQ(out.str(), "size 101 50\nsize 202 5\nsize 2 1\n");
  std::ostringstream bad;
  // A zero percentage is caught by the check alone, before there is a picture to scale.
  EXPECT_FALSE(CheckScript("scale 0%\n", false, bad));
  EXPECT_EQ(bad.str(), "line 1: width percent out of range: 0\n");
  std::ostringstream mixed;
  EXPECT_FALSE(CheckScript("scale 50% x\n", false, mixed));
}

TEST(Batch, AScriptMadeOnAnotherSizePlacesItsCoordinatesInProportion) {
  // Made on 100 x 50, run on 200 x 100: the box 10..20 lands on 20..40; text boxes, pastes,
  // effect centres and sizes in pixels alike. --absolute keeps them as written.
  const std::string script =
      "picture 200 100\nsize 100 50\nbrush color=#FF0000\nselect 10 10 20 20\ndelete\nselect none\n"
      "pixel 19 19\npixel 20 20\npixel 21 21\npixel 40 40\npixel 41 41\nscale 50 25\nprint size\n";
  std::ostringstream out, err;
  // The picture is twice the size named in the size line, so the box doubles, both edges included:
  // 20 and 40 are red, 19 and 41 white. The pixel lines are probes and are read as written;
  // doubled, 19 would fall on 38 and print red. The final scale 50 25 doubles too, giving 100 x
  // 50.
  ASSERT_EQ(RunScript(script, {}, out, err), ExitOk) << err.str();
  EXPECT_EQ(out.str(),
            "pixel 19 19 #FFFFFF\npixel 20 20 #FF0000\npixel 21 21 #FF0000\npixel 40 40 #FF0000\n"
            "pixel 41 41 #FFFFFF\nsize 100 50\n");
  TRunOptions absolute;
  absolute.Absolute = true;
  std::ostringstream aout, aerr;
  // Unscaled, the box covers 10 to 20, so 19 and 20 are red and 21 is white. Pixels 19 and 21 are
  // the ones that tell the two modes apart.
  ASSERT_EQ(RunScript(script, absolute, aout, aerr), ExitOk) << aerr.str();
  EXPECT_EQ(aout.str(),
            "pixel 19 19 #FF0000\npixel 20 20 #FF0000\npixel 21 21 #FFFFFF\npixel 40 40 #FFFFFF\n"
            "pixel 41 41 #FFFFFF\nsize 50 25\n");
  // On the size it was made on, nothing moves.
  std::ostringstream same, serr;
  // There is no picture line here, so the test relies on a run starting with a 256 x 256 picture,
  // which makes the factor 1.
  ASSERT_EQ(
      RunScript("size 256 256\nbrush color=#FF0000\nselect 1 1 2 2\ndelete\npixel 2 2\npixel 3 3\n", {}, same, serr),
      ExitOk);
  EXPECT_EQ(same.str(), "pixel 2 2 #FF0000\npixel 3 3 #FFFFFF\n");
}

TEST(Batch, TiffOutputsHoldThePixelsExactly) {
  TempDir d("tiff");
  MakeInputs(d);
  WriteFile(d / "work.vs", Work);
  // PNG is lossless, so the same work saved as PNG serves as the reference for the TIFF pixels.
  for (const char* format : {"tiff", "png"}) {
    TToolRun r = RunTool("--each " + d / "a.png" + " " + d / "c.bmp" + " --out-dir " + d / format + " --format " +
                         format + " " + d / "work.vs");
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  for (const char* name : {"a", "c"}) {
    vorbel::TBitmap tiff, png;
    // The folder is named after the format option, tiff, but the files in it get the extension
    // .tif.
    vorbel::LoadPicture(d / (std::string("tiff/") + name + ".tif"), tiff);
    vorbel::LoadPicture(d / (std::string("png/") + name + ".png"), png);
    ASSERT_EQ(tiff.Width(), png.Width());
    ASSERT_EQ(tiff.Height(), png.Height());
    for (int y = 0; y < png.Height(); ++y)
      for (int x = 0; x < png.Width(); ++x) ASSERT_EQ(tiff.GetPixel(x, y), png.GetPixel(x, y)) << name << x << "," << y;
  }
}

TEST(Batch, ATerminatedRunEndsThePicturesInHandAndLeavesNoPartialFile) {
  TempDir d("term");
  MakeInputs(d);
  std::string inputs;
  // Enough pictures, each enlarged by slow.vs, that the signal sent after 0.1 seconds should
  // normally find work still to do.
  for (int i = 0; i < 60; ++i) {
    fs::copy_file(d / "a.png", d / ("p" + std::to_string(i) + ".png"));
    inputs += " " + d / ("p" + std::to_string(i) + ".png");
  }
  WriteFile(d / "slow.vs", "scale 400%\neffect 3 ebar=3\nuse\n");
  const std::string tool = std::string(VORBEL_BINARY_DIR) + "/vorbel-script";
  // The single quotes keep $! and $p for the inner shell, which starts the tool in the background,
  // signals it by process id and waits for it. The status of wait becomes the status of the whole
  // command. A tool killed outright by the signal would give 143 (128 + 15), which the last check
  // does not accept.
  const std::string cmd = "sh -c '" + tool + " --each" + inputs + " --out-dir " + d / "out" + " --jobs 2 " +
                          d / "slow.vs" + " 2>" + d / "err.txt" + " & p=$!; sleep 0.1; kill -TERM $p; wait $p'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = ReadFile(d / "err.txt");
  size_t written = 0;
  // The signal may arrive before the output folder is made; no folder then counts as 0 written.
  if (fs::exists(d / "out"))
    for (const auto& e : fs::directory_iterator(d / "out")) {
      // Only whole pictures: no temporary left behind, each one opens.
      ASSERT_EQ(e.path().extension(), ".png") << e.path();
      vorbel::TBitmap b;
      EXPECT_NO_THROW(vorbel::LoadPicture(e.path().string(), b)) << e.path();
      ++written;
    }
  // The summary must agree with the files really on disk. The text stops before the skipped count,
  // which depends on when the signal came.
  EXPECT_NE(err.find(std::to_string(written) + " written, 0 failed, "), std::string::npos) << err;
  // Stopped early (exit 1: not every picture written) unless it was quicker than the signal.
  EXPECT_EQ(WEXITSTATUS(status), written == 60 ? 0 : 1) << err;
}

TEST(Batch, TheMetadataIsKeptAsSaveKeepsItUnlessStripped) {
  TempDir d("strip");
  const std::string photo = std::string(VORBEL_SOURCE_DIR) + "/tests/platform/photos/meta.jpg";
  WriteFile(d / "s.vs", "scale 50%\n");
  // The kept run is the control: it shows that the photo has a GPS position and that it can be
  // read back, without which an empty result for the bare run would prove nothing.
  for (const char* how : {"kept", "bare"}) {
    TToolRun r = RunTool("--each " + photo + " --out-dir " + d / how +
                         (how == std::string("bare") ? " --strip " : " ") + d / "s.vs");
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  // A picture with no metadata at all gives an empty string rather than an error, since stripping
  // may leave nothing to read.
  auto gps = [&](const std::string& path) {
    std::vector<uint8_t> b = vorbel::ReadFileBytes(path, 1 << 24);
    auto m = vorbel::TPictureMetadata::Read(b.data(), b.size());
    return m ? m->Value("Exif.GPSInfo.GPSLatitude") : std::string();
  };
  EXPECT_NE(gps(d / "kept/meta.jpg"), "");
  EXPECT_EQ(gps(d / "bare/meta.jpg"), "");
}
