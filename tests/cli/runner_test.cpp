/*
 * Checks the script language by running short scripts and comparing the exit code and the two
 * captured streams with exact text. Most tests go through a helper that runs a script in this
 * process; one test each covers the line splitter and the file reader alone. Tests that need
 * pixels pass a bitmap in the run options and read it when the run has ended. The last test starts
 * the built program in a child process, because a resource limit has to apply to it alone. Tests
 * that write files put them in the temporary directory under names holding the process number, so
 * parallel runs do not collide.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/lexer.h"
#include "cli/runner.h"
#include "platform/metadata.h"
#include "platform/picture_io.h"

using namespace vorbel::script;

namespace {

// Malformed lines are reported in err. Printed values, messages, file errors and failed
// expectations go to out, in the order they happen, so one string can show both a refusal and what
// ran after it.
struct Result {
  int rc;
  std::string out, err;
};

// A bitmap named in opts.FinalPicture belongs to the caller and has to outlive the call; only the
// options themselves are copied.
Result RunText(const std::string& script, TRunOptions opts = {}) {
  std::ostringstream out, err;
  int rc = RunScript(script, opts, out, err);
  return {rc, out.str(), err.str()};
}

}  // namespace

// The raw strings hand the backslashes to the lexer just as a script file would. The first line
// gives three words, since the comment after # is dropped.
TEST(ScriptLexer, QuotesEscapesAndComments) {
  std::string e;
  auto w = SplitLine(R"(answer "a \"b\" \\ c" x=1 # comment)", e);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->size(), 3u);
  EXPECT_EQ((*w)[1].text, R"(a "b" \ c)");
  // The quotes are gone from the text, so this flag is what still tells a quoted word from a bare
  // one.
  EXPECT_TRUE((*w)[1].quoted);
  EXPECT_EQ((*w)[2].text, "x=1");
  auto f = SplitLine(R"(text font="DejaVu Sans" x=1)", e);
  ASSERT_TRUE(f);
  // A quote may open in the middle of a word: the space inside it does not split the word, and the
  // quotes themselves vanish.
  EXPECT_EQ((*f)[1].text, "font=DejaVu Sans");
  // Failure is an empty result with the reason in e; the line number in front of it is added
  // further up, as the table in the next test shows.
  EXPECT_FALSE(SplitLine(R"(answer "open)", e));
  EXPECT_EQ(e, "unterminated quote");
}

// Each case pairs a script with the whole of err, so exactly one report with the right line number
// is expected. Range cases sit just past an edge: 268435457 is refused here, while 268435456 is
// accepted in the tall picture test below.
TEST(ScriptRunner, MalformedLinesStopBeforeAnythingRuns) {
  struct Case {
    const char* script;
    const char* err;
  } cases[] = {
      {"print size\nfrobnicate\n", "line 2: unknown command frobnicate\n"},
      {"down 1\n", "line 1: missing y\n"},
      {"down 1 x\n", "line 1: bad y x\n"},
      {"move 1 2 button=left\n", "line 1: unknown option button\n"},
      {"pen color=red\n", "line 1: bad colour red (use #RRGGBB)\n"},
      {"pen width=5000\n", "line 1: width out of range: 5000\n"},
      {"down 268435457 0\n", "line 1: x out of range: 268435457\n"},
      {"move 0 -268435457\n", "line 1: y out of range: -268435457\n"},
      {"drag 0 0 5 5 steps=0\n", "line 1: steps out of range: 0\n"},
      {"answer \"unclosed\n", "line 1: unterminated quote\n"},
      {"set wings 3\n", "line 1: unknown property wings\n"},
      {"set polygonchecked yes\n", "line 1: polygonchecked takes true or false\n"},
      {"set tolerance 256\n", "line 1: tolerance takes 0 to 255\n"},
      {"click 1 2 hyper\n", "line 1: unexpected word hyper\n"},
      {"down 99999999999 0\n", "line 1: x out of range: 99999999999\n"},
      {"edit sharpen\n", "line 1: unknown edit command sharpen\n"},
      {"text hello x=1 y=1 w=0 h=5\n", "line 1: w out of range: 0\n"},
      {"background red=1\n", "line 1: missing green=\n"},
      {"background red=41 green=0 blue=0\n", "line 1: red out of range: 41\n"},
      {"background red=0 green=0 blue=-1\n", "line 1: blue out of range: -1\n"},
      {"background red=0 green=0 blue=0 rv=256\n", "line 1: rv out of range: 256\n"},
      {"background red=0 green=0 blue=0 factor=15\n", "line 1: factor out of range: 15\n"},
      {"background red=0 green=0 blue=0 hue=3\n", "line 1: unknown option hue\n"},
      {"preset\n", "line 1: missing preset line\n"},
      {"jpeg quality=101\n", "line 1: quality out of range: 101\n"},
      {"select 1 2 3\n", "line 1: missing y2\n"},
      {"select all 3\n", "line 1: bad x1 all\n"},
      {"select everything\n", "line 1: bad x1 everything\n"},
      {"copy 1\n", "line 1: copy takes no arguments\n"},
      {"paste 4\n", "line 1: missing y\n"},
      {"paste 1 2 3\n", "line 1: unexpected word 3\n"},
      {"scale 10 10 filter=sharp\n", "line 1: unknown filter sharp\n"},
      {"scale 10\n", "line 1: missing height\n"},
      {"rotate 45\n", "line 1: rotate takes 90, 180 or 270, not 45\n"},
      {"crop now\n", "line 1: crop takes no arguments\n"},
  };
  for (const Case& c : cases) {
    Result r = RunText(c.script);
    EXPECT_EQ(r.rc, ExitMalformed) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
    EXPECT_EQ(r.out, "") << c.script;  // nothing ran, not even the lines before
  }
}

TEST(ScriptRunner, EmptyScriptRunsClean) {
  Result r = RunText("");
  EXPECT_EQ(r.rc, ExitOk);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(RunText("# only a comment\n\n   \n").rc, ExitOk);
}

// A shown message waits until an expectation claims it. In the first script expect-message takes
// the refusal of 0 x 10, which is why expect-no-message then passes.
TEST(ScriptRunner, MessagesAndExpectations) {
  Result ok = RunText(
      "picture 0 10\nexpect-message \"A picture must be at least 1 pixel wide and high; 0 x 10 is not "
      "possible.\"\nexpect-no-message\n");
  EXPECT_EQ(ok.rc, ExitOk) << ok.out;
  // The whole of out is compared, so the missing size line shows that a failed expectation stops
  // the script.
  Result missing = RunText("expect-message hello\nprint size\n");
  EXPECT_EQ(missing.rc, ExitExpectFailed);
  EXPECT_EQ(missing.out, "expect failed: line 1: no message was shown, expected \"hello\"\n");
  // The size -1 gets through parsing and is refused only when the command runs, so the result is a
  // failed expectation and not a malformed script.
  Result left = RunText("picture -1 10\nexpect-no-message\n");
  EXPECT_EQ(left.rc, ExitExpectFailed);
}

// A refused size is a message, not a failure: the script goes on, the picture keeps its starting
// 256 x 256, and a later acceptable size still works.
TEST(ScriptRunner, HugePictureIsRefusedAndTheSizeKept) {
  Result r = RunText("picture 100000 100000\nprint size\npicture 300 200\nprint size\n");
  EXPECT_EQ(r.rc, ExitOk);
  EXPECT_NE(r.out.find("message: A picture of 100000 x 100000 pixels is larger than Vorbel accepts"),
            std::string::npos);
  EXPECT_NE(r.out.find("size 256 256\n"), std::string::npos);
  EXPECT_NE(r.out.find("size 300 200\n"), std::string::npos);
}

TEST(ScriptRunner, UnreadableFilesReportErrorsAndKeepThePicture) {
  Result r = RunText("open /nonexistent/x.bmp\nopen picture.xcf\nprint size\nprint brush\n");
  EXPECT_EQ(r.rc, ExitOk);
  // rfind with position 0 matches only at the start, so the failed open must be the first thing
  // printed.
  EXPECT_EQ(r.out.rfind("error: ", 0), 0u) << r.out;
  EXPECT_NE(
      r.out.find(
          "message: Vorbel opens only .bmp, .jpg, .jpeg, .png, .webp, .tif, .tiff or .gif pictures; \"picture.xcf\""),
      std::string::npos);
  // The colours are applied after every open: the brush becomes solid white.
  EXPECT_NE(r.out.find("size 256 256\nbrush color=#FFFFFF solid\n"), std::string::npos) << r.out;
}

TEST(ScriptRunner, SaveTakesAQualityAndTheFormatOfTheExtension) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("vorbel-save-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  // file_size throws when the file is missing, so a save that wrote nothing fails the test here
  // too.
  auto size = [&](const char* name) { return std::filesystem::file_size(dir + "/" + name); };
  // A detailed picture, so that the quality shows in the file size.
  Result r = RunText("picture 160 120\neffect 5 ebar=100\nuse\nsave " + dir + "/d.jpg\nsave " + dir +
                     "/q.jpg quality=25\nsave " + dir + "/h.jpg quality=95\nsave " + dir + "/h.webp quality=95\nsave " +
                     dir + "/l.webp quality=5\nsave " + dir + "/x.webp lossless\nsave " + dir + "/p.PNG\nsave " + dir +
                     "/g.gif\nopen " + dir + "/x.webp\nprint size\nopen " + dir + "/p.PNG\nprint size\n");
  EXPECT_EQ(r.rc, ExitOk) << r.err;
  EXPECT_EQ(size("d.jpg"), size("q.jpg"));  // 25 unless told otherwise
  EXPECT_GT(size("h.jpg"), size("q.jpg"));
  EXPECT_GT(size("h.webp"), size("l.webp"));
  EXPECT_GT(size("x.webp"), size("h.webp"));
  // The upper-case extension shows that the format is chosen without regard to case.
  EXPECT_GT(size("p.PNG"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir + "/g.gif"));
  EXPECT_NE(r.out.find("message: Vorbel saves only .bmp, .jpg, .jpeg, .png, .webp, .tif or .tiff pictures"),
            std::string::npos)
      << r.out;
  // The two lines must be adjacent: a complaint from the second open would land between them and
  // break the match.
  EXPECT_NE(r.out.find("size 160 120\nsize 160 120\n"), std::string::npos) << r.out;
  EXPECT_EQ(RunText("save a.jpg quality=0\n").err, "line 1: quality out of range: 0\n");
  std::filesystem::remove_all(dir);
}

TEST(ScriptRunner, SaveStripLeavesTheOpenedFilesMetadataOut) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("vorbel-strip-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string photo = std::string(VORBEL_SOURCE_DIR) + "/tests/platform/photos/meta.jpg";
  Result r = RunText("open " + photo + "\nsave " + dir + "/kept.jpg\nsave " + dir + "/bare.jpg strip\nprint size\n");
  EXPECT_EQ(r.rc, ExitOk) << r.err;
  EXPECT_NE(r.out.find("size 16 24"), std::string::npos) << r.out;  // opened upright
  // Gives an empty string both when there is no metadata and when the tag is absent. The check on
  // kept.jpg therefore matters for the other one: it shows that the photo has the tag and that
  // this lookup finds it.
  auto gps = [&](const char* name) {
    std::vector<uint8_t> b = vorbel::ReadFileBytes(dir + "/" + name, 1 << 24);
    auto m = vorbel::TPictureMetadata::Read(b.data(), b.size());
    return m ? m->Value("Exif.GPSInfo.GPSLatitude") : std::string();
  };
  EXPECT_NE(gps("kept.jpg"), "");
  EXPECT_EQ(gps("bare.jpg"), "");
  // strip is a bare word; giving it a value makes the line malformed.
  EXPECT_EQ(RunText("save a.jpg strip=1\n").rc, ExitMalformed);
  std::filesystem::remove_all(dir);
}

TEST(ScriptRunner, CutOffJpegOpensWithAMessage) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vorbel-cut-" + std::to_string(::getpid()) + ".jpg")).string();
  Result whole = RunText("picture 64 48\npen color=#3366CC width=9\ndrag 0 0 63 47\nsave " + path + "\n");
  ASSERT_EQ(whole.rc, ExitOk) << whole.out;
  // Keeps the first two thirds of the file, so the start that holds the dimensions survives and
  // only later picture data is lost. The size is multiplied before it is divided to lose less to
  // integer rounding.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) * 2 / 3);
  Result r = RunText("open " + path + "\nprint size\n");
  std::filesystem::remove(path);
  EXPECT_EQ(r.out, "message: " + path + " is incomplete or damaged; the missing part is shown grey\nsize 64 48\n");
}

TEST(ScriptRunner, InputBoxesPrintTheirAnswers) {
  // No tool asks yet without a window; the host's protocol is checked through the print lines.
  Result r = RunText("answer 12\nanswer --cancel\nprint shape\n");
  // Answers that no command asks for are neither an error nor printed.
  EXPECT_EQ(r.rc, ExitOk);
  EXPECT_EQ(r.out, "shape line\n");
}

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "surface/zelDrawImage.h"

TEST(ScriptRunner, GesturesGiveTheSamePixelsAsDirectCalls) {
  vorbel::TBitmap scripted;
  TRunOptions opts;
  opts.FinalPicture = &scripted;
  RunText(
      "picture 80 60\npen color=#00FF00 width=3\nshape freehand\ndrag 5 5 70 50 steps=7 shift\n"
      "shape ellipse\nbrush color=#FF0000\ndrag 60 5 20 40 steps=3\n",
      opts);

  using namespace vorbel;
  TzelDrawImage art;
  art.Canvas().Brush().SetColor(clWhite);
  art.Picture().SetSize(80, 60);
  art.Canvas().Pen().SetColor(clLime);
  art.Canvas().Pen().SetWidth(3);
  art.SetShape("freehand");
  art.MouseDown(mbLeft, ssShift, 5, 5);
  // Repeats the way drag spreads its steps: evenly spaced points rounded to whole pixels, with the
  // last one exactly on the end point. Step 1 of 7 is 5 + 65/7 = 14.29 and 5 + 45/7 = 11.43, so
  // (14, 11).
  for (int i = 1; i <= 7; ++i)
    art.MouseMove(ssShift, i < 7 ? (int)std::nearbyint(5 + 65.0 * i / 7) : 70,
                  i < 7 ? (int)std::nearbyint(5 + 45.0 * i / 7) : 50);
  art.MouseUp(mbLeft, ssShift, 70, 50);
  art.SetShape("ellipse");
  art.Canvas().Brush().SetColor(clRed);
  art.MouseDown(mbLeft, {}, 60, 5);
  // Here x runs backwards, from 60 to 20: step 1 of 3 is (46.67, 16.67), rounded to (47, 17), and
  // step 2 is (33, 28).
  for (int i = 1; i <= 3; ++i)
    art.MouseMove({}, i < 3 ? (int)std::nearbyint(60 - 40.0 * i / 3) : 20,
                  i < 3 ? (int)std::nearbyint(5 + 35.0 * i / 3) : 40);
  art.MouseUp(mbLeft, {}, 20, 40);

  // The loop below reads a fixed 80 x 60, so a wrong size has to stop the test first.
  ASSERT_EQ(scripted.Width(), 80);
  ASSERT_EQ(scripted.Height(), 60);
  // painted guards against an empty success: two blank pictures would also have no differing
  // pixels.
  int differing = 0, painted = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      differing += scripted.Canvas().Pixels(x, y) != art.Canvas().Pixels(x, y);
      painted += art.Canvas().Pixels(x, y) != clWhite;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(painted, 100);
}

TEST(ScriptRunner, ScriptFilesThatCannotBeReadAreRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vorbel_cli_read_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "ok.vs").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(file) << "print size\n";
  struct Case {
    std::string path;
    bool readable;
  } cases[] = {{dir.string(), false}, {(dir / "missing.vs").string(), false}, {file, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "unchanged";
    std::ostringstream err;
    EXPECT_EQ(ReadScriptText(c.path, text, err), c.readable);
    if (c.readable) {
      EXPECT_EQ(text, "print size\n");
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_EQ(err.str(), "cannot read " + c.path + "\n");
    }
  }
  fs::remove_all(dir);
}

TEST(ScriptRunner, RandomRippleFollowsTheScriptClock) {
  // The effect reseeds from the clock, which in a script is the one `wait` moves: runs apart in
  // time give the same picture, and a wait before the effect gives another one.
  auto run = [](const std::string& wait) {
    vorbel::TBitmap pic;
    TRunOptions opts;
    opts.FinalPicture = &pic;
    // With the seed fixed, the wait line is the only input that differs between runs.
    opts.Seed = 7;
    // The wait goes in front of the effects, so the clock has already moved when effect 48 reseeds
    // from it.
    Result r = RunText("picture 8 8\n" + wait + "effect 48 ebar=3\neffect 5 ebar=100\nuse\n", opts);
    EXPECT_EQ(r.rc, ExitOk) << r.out;
    ::usleep(3000);
    return pic.SaveToMemory();
  };
  const auto first = run("");
  // Each run is followed by 3 ms of real time, so a seed taken from the machine's clock would be
  // likely to show up as a difference in these repeats.
  EXPECT_EQ(run(""), first);
  EXPECT_EQ(run(""), first);
  EXPECT_EQ(run("wait 0\n"), first);
  EXPECT_NE(run("wait 1234\n"), first);
}

TEST(ScriptRunner, CoordinatesReachEveryRowOfATallPicture) {
  // 1 x 1,000,100 lies within the pixel limit; its last rows are past a million.
  Result r = RunText(
      "picture 1 1000100\npen color=#FF0000\nshape line\ndrag 0 1000050 0 1000099\n"
      "pixel 0 1000098\npixel 0 1000049\nshape freehand\ndrag 0 -268435456 0 268435456\n"
      // Tools that scale or turn points keep to the int range at the far ends.
      "shape spiral\ndrag -268435456 -268435456 268435456 268435456\n"
      "shape star\ndrag 268435456 -268435456 -268435456 268435456\n");
  EXPECT_EQ(r.rc, ExitOk) << r.err;
  // The line covers rows 1000050 to 1000099, so row 1000049 just above it stays white. The far-end
  // drags come after both pixel lines and must add no output. Their ends lie 536870912 apart,
  // which still fits in a 32-bit int.
  EXPECT_EQ(r.out, "pixel 0 1000098 #FF0000\npixel 0 1000049 #FFFFFF\n");
}

// vorbel-script itself under `ulimit -f`: the save reports the error and the script goes on,
// instead of SIGXFSZ ending it silently with a temporary file left behind.
TEST(ScriptProgram, AFileSizeLimitIsReportedAsAFailedSave) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vorbel-fsize-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "big.bmp").string(), script = (dir / "s.vs").string();
  // Even at one byte a pixel, 400 x 300 needs 120000 bytes, well over the 65536 allowed below. The
  // script is written before the fork, while no limit applies.
  std::ofstream(script) << "picture 400 300\nsave " << target << "\nprint size\n";
  const std::string out = (dir / "out.txt").string();
  const pid_t child = ::fork();
  // The limit is set in the child, so the test process keeps its own, and it stays in force across
  // execl. If execl returns, it has failed, and _exit leaves without running the test program's
  // exit handlers a second time.
  if (child == 0) {
    struct rlimit lim {
      64 * 1024, RLIM_INFINITY
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    // Standard output goes to a file that falls under the same limit, which two short lines never
    // reach.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    const std::string program = std::string(VORBEL_BINARY_DIR) + "/vorbel-script";
    ::execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  std::ifstream f(out);
  const std::string printed((std::istreambuf_iterator<char>(f)), {});
  // The size line after the error proves that the script went on past the failed save.
  EXPECT_EQ(printed, "error: Cannot write " + target + ": File too large\nsize 400 300\n");
  EXPECT_FALSE(fs::exists(target));
  // Only the file name is searched, not the path, for the mark of a leftover temporary file.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".vorbel-"), std::string::npos) << e.path();
  fs::remove_all(dir);
}
