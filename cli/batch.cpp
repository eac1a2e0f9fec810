/*
 * Runs one script over many pictures, in the calling process or in forked workers, and also over a
 * single open surface. ParseBatchArguments fills the options, PlanBatch turns them into a checked
 * list of inputs and outputs, and RunBatch runs that list through RunOnPicture, which opens, edits
 * and saves one picture on a surface of its own. Workers claim list indexes from a counter in
 * shared memory and send their reports down one pipe, which the batch reads to draw progress,
 * count outcomes and choose the exit code. The stop flags, set by SIGTERM or a full disk, are
 * looked at between pictures, not during one. RunScriptOnSurface uses none of this: it runs the
 * script on a copy and puts the resulting picture back as one step.
 */
#include "cli/batch.h"

#include <sched.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <ostream>
#include <set>
#include <sstream>

#include "cli/runner.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"
#include "platform/random.h"
#include "surface/history.h"
#include "surface/picture_commands.h"
#include "surface/selection.h"
#include "surface/zelDrawImage.h"

namespace vorbel::script {

namespace fs = std::filesystem;

namespace {

// Accepts digits alone, so signs, spaces and an empty string are refused. The limit of nine
// characters keeps std::stoi within int, 999999999 being the largest value it can meet. On failure
// out keeps its old value, so an option's default survives.
bool ParseCount(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int v = std::stoi(s);
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// The extension a format is written with.
const char* FormatExtension(const std::string& format) {
  // A null result doubles as the test for an unknown format in ParseBatchArguments.
  // OutputExtension builds a std::string from the result, so Format must be empty or one of these
  // names by then.
  if (format == "png") return ".png";
  if (format == "jpeg") return ".jpg";
  if (format == "webp") return ".webp";
  if (format == "bmp") return ".bmp";
  if (format == "tiff") return ".tif";
  return nullptr;
}

// The output's extension: the chosen format's, or the input's own when Vorbel writes that kind
// (as it is written, ".JPG" stays ".JPG"); GIF pictures, which Vorbel only reads, become PNG.
std::string OutputExtension(const TBatchOptions& o, const std::string& input) {
  if (!o.Format.empty()) return FormatExtension(o.Format);
  std::string ext = fs::path(input).extension().string();
  const TPictureKind kind = PictureKindOf(input);
  // TIFF is let through by name beside CanSavePictureKind, so a TIFF input keeps its extension
  // whatever that function answers for it.
  if (CanSavePictureKind(kind) || kind == TPictureKind::Tiff) return ext;
  return ".png";
}

// Fills in the fields of a name pattern: "{name}_{n}" with stem "cat" and n 3 gives "cat_3". There
// is no escape for an opening brace, while a closing brace outside a field is copied as it stands.
std::optional<std::string> ExpandName(const std::string& pattern, const std::string& stem, int n,
                                      std::string& problem) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '{') {
      out += pattern[i];
      continue;
    }
    size_t close = pattern.find('}', i);
    // An unclosed brace yields an empty key, which ends in the error branch below. That is why
    // setting i to close never meets npos.
    std::string key = close == std::string::npos ? "" : pattern.substr(i + 1, close - i - 1);
    if (key == "name") out += stem;
    else if (key == "n") out += std::to_string(n);
    else {
      problem = "--name: unknown field in " + pattern + " (use {name} and {n})";
      return std::nullopt;
    }
    i = close;
  }
  return out;
}

// Reads pairs of a key and a number and drops the rest of each line, which holds the unit. When
// the file or the entry cannot be read the answer is 4 GiB, so callers always get a figure above
// nothing to divide.
size_t MemAvailableBytes() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  size_t kib = 0;
  while (f >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024;
    f.ignore(1 << 10, '\n');
  }
  return size_t(4) << 30;
}

// The affinity mask comes first because it counts the cores this process may run on, which can be
// fewer than the machine has online.
int CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// What a worker tells the batch: a picture begun, or a picture's outcome. One write() of at
// most PIPE_BUF bytes, so reports of several workers never interleave.
struct TReportHead {
  int32_t Index;
  int32_t Kind;  // 0 begun, 1 written, 2 failed, 3 failed on a full disk
  int64_t PeakKiB;
  uint32_t Length;  // bytes of text that follow: the reason and the notes, one a line
};
// With the head this stays below the 4096 bytes of PIPE_BUF on Linux, which the single write of a
// report depends on. Enlarging either the head or this limit must keep the sum under that bound.
constexpr size_t MaxReportText = 3500;

// Shared between the batch and its workers (an anonymous shared mapping).
struct TShared {
  // Index of the next picture to hand out. Workers take it with fetch_add, so no two get the same
  // one, and it may run past the end of the list.
  std::atomic<int> Next{0};
  std::atomic<int> Stop{0};
};

// The reason takes the first line even when it is empty, as it is for a written picture, because
// TProgress::Done reads the first line as the reason and the others as notes. Text over the limit
// is cut, so the last note may be incomplete.
std::string OutcomeText(const TPictureOutcome& r) {
  std::string t = r.Reason;
  for (const std::string& n : r.Notes) t += "\n" + n;
  if (t.size() > MaxReportText) t.resize(MaxReportText);
  return t;
}

// Linux gives ru_maxrss in KiB. It is a high-water mark of the whole process and does not fall
// between pictures, so a worker's later reports cover its earlier pictures too.
int64_t PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Goes on after a partial write or an interrupting signal, so true means that all n bytes were
// handed over.
bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Head and text are joined in one buffer first: two separate writes would let another worker's
// report land between them.
void Report(int fd, int index, int kind, const std::string& text) {
  std::string buf(sizeof(TReportHead) + text.size(), '\0');
  TReportHead head{index, kind, PeakKiB(), static_cast<uint32_t>(text.size())};
  std::memcpy(buf.data(), &head, sizeof head);
  std::memcpy(buf.data() + sizeof head, text.data(), text.size());
  WriteAll(fd, buf.data(), buf.size());
}

// Rounds to whole seconds and counts negative times as 0. 65 gives "1:05", and 3725 gives
// "1:02:05".
std::string Clock(double seconds) {
  long s = std::lround(std::max(0.0, seconds));
  char b[32];
  if (s >= 3600) std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(b, sizeof b, "%ld:%02ld", s / 60, s % 60);
  return b;
}

// The progress the batch draws: a bar redrawn in place on a terminal, one plain line a picture
// otherwise; failures and notes always on lines of their own.
class TProgress {
 public:
  TProgress(std::ostream& err, bool terminal, size_t total)
      : err_(err), terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now()) {}

  // Takes an outcome, not a "begun" report: any kind other than 1 counts as a failure. The lines
  // go out before the bar is redrawn, so the bar stays last on the terminal.
  void Done(const TBatchItem& item, int kind, const std::string& text) {
    ++done_;
    if (kind == 1) ++written_;
    else ++failed_;
    std::istringstream lines(text);
    std::string first, line;
    std::getline(lines, first);
    if (kind != 1) Line(item.Input + ": " + first);
    while (std::getline(lines, line)) Line(item.Input + ": " + line);
    if (terminal_) Bar(item);
    else if (kind == 1) err_ << "[" << done_ << "/" << total_ << "] " << item.Output << "\n";
    err_.flush();
  }
  void Line(const std::string& text) {
    // Returns to the first column and clears the row, otherwise the text would be written over the
    // remains of a longer bar.
    if (terminal_) err_ << "\r\033[K";
    err_ << text << "\n";
  }
  double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  size_t Written() const { return written_; }
  size_t Failed() const { return failed_; }
  size_t DoneCount() const { return done_; }
  void EndBar() {
    // Before the first Done no bar has been drawn, so there is nothing to clear.
    if (terminal_ && done_ > 0) err_ << "\r\033[K";
  }

 private:
  void Bar(const TBatchItem& item) {
    const double t = Elapsed();
    // The rate is the average since the start. With 30 of 120 pictures done in 15 s it is 2.0 a
    // second, the 90 left give "0:45", and 24 * 30 / 120 fills 6 cells of the bar.
    const double rate = t > 0 ? done_ / t : 0;
    const int width = 24;
    const int filled = static_cast<int>(width * done_ / std::max<size_t>(1, total_));
    char stats[96];
    std::snprintf(stats, sizeof stats, "] %zu/%zu  %.1f/s  %s left  ", done_, total_, rate,
                  Clock(rate > 0 ? (total_ - done_) / rate : 0).c_str());
    err_ << "\r\033[K[" << std::string(filled, '#') << std::string(width - filled, '.') << stats
         << fs::path(item.Input).filename().string();
  }

  std::ostream& err_;
  bool terminal_;
  size_t total_;
  size_t done_ = 0, written_ = 0, failed_ = 0;
  std::chrono::steady_clock::time_point start_;
};

// Set by SIGTERM (the program's Cancel): no more pictures are begun; those in hand finish, so
// no output is left half written.
volatile std::sig_atomic_t gStop = 0;
// Lets the signal handler reach the workers' stop flag, and is null whenever no mapping exists.
// Forked workers inherit both pointer and handler, so a SIGTERM to any one of them stops them all.
TShared* gShared = nullptr;

extern "C" void OnTerminate(int) {
  // gStop serves the loops of this process, and the shared flag reaches the workers, whose own
  // copy of gStop would not change.
  gStop = 1;
  if (gShared) gShared->Stop.store(1);
}

// f_bavail counts the blocks open to ordinary users, so space reserved for root does not hide a
// full disk. An empty dir stands for the current folder, and a failed query counts as not full.
bool DiskIsFull(const std::string& dir) {
  struct statvfs s {};
  return ::statvfs(dir.empty() ? "." : dir.c_str(), &s) == 0 && s.f_bavail == 0;
}

}  // namespace

// The result is taken from problem at the end, so the caller must pass it in empty. Options met
// before an error are already stored in o when this returns false.
bool ParseBatchArguments(const std::vector<std::string>& args, TBatchOptions& o, std::string& scriptPath,
                         std::string& problem) {
  bool each = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word whatever it looks like, even one beginning with "--", and moves i past
    // it so that the loop does not read it again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        problem = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--each") {
      each = true;
      // Pictures up to the next option; the last word of the command line is the script.
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.Inputs.push_back(args[++i]);
    } else if (a == "--out-dir") {
      if (!value(o.OutDir)) return false;
    } else if (a == "--format") {
      if (!value(v)) return false;
      if (!FormatExtension(v)) {
        problem = "--format takes png, jpeg, webp, bmp or tiff, not " + v;
        return false;
      }
      o.Format = v;
    } else if (a == "--quality") {
      if (!value(v)) return false;
      if (!ParseCount(v, 1, 100, o.Quality)) {
        problem = "--quality takes 1..100, not " + v;
        return false;
      }
    } else if (a == "--name") {
      if (!value(o.NamePattern)) return false;
    } else if (a == "--jobs") {
      if (!value(v)) return false;
      if (!ParseCount(v, 1, 1024, o.Jobs)) {
        problem = "--jobs takes 1..1024, not " + v;
        return false;
      }
    } else if (a == "--shard") {
      if (!value(v)) return false;
      size_t slash = v.find('/');
      // N is parsed before K because it is the upper limit for K: "2/3" passes, while "4/3" fails
      // on its second check.
      if (slash == std::string::npos || !ParseCount(v.substr(slash + 1), 1, 1000000, o.ShardN) ||
          !ParseCount(v.substr(0, slash), 1, o.ShardN, o.ShardK)) {
        problem = "--shard takes K/N with 1 <= K <= N, not " + v;
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      unsigned long long s = std::strtoull(v.c_str(), &end, 10);
      // strtoull would skip leading spaces and accept a sign, hence the test of the first
      // character. A number too large for it comes back as the greatest 64-bit value and fails the
      // range test.
      if (v.empty() || v[0] < '0' || v[0] > '9' || *end != '\0' || s > 0xFFFFFFFFull) {
        problem = "--seed takes 0..4294967295, not " + v;
        return false;
      }
      o.Seed = static_cast<uint32_t>(s);
    } else if (a == "--absolute") {
      o.Absolute = true;
    } else if (a == "--overwrite") {
      o.Overwrite = true;
    } else if (a == "--strip") {
      o.KeepMetadata = false;
    } else if (scriptPath.empty() && (a == "-" || a.rfind("--", 0) != 0)) {
      // Only the first free word is taken as the script, with "-" allowed although it starts with
      // a dash. A second one falls through to the error.
      scriptPath = a;
    } else {
      problem = "unexpected argument " + a;
      return false;
    }
  }
  if (!each) {
    problem = "no --each";
    return false;
  }
  // "--each A B C SCRIPT": the script is the last word when nothing follows the pictures.
  if (scriptPath.empty() && !o.Inputs.empty()) {
    // For "--each a.png b.png s.txt" the loop has stored three inputs, and the last of them moves
    // here. A script named earlier on the command line leaves all of them as pictures.
    scriptPath = o.Inputs.back();
    o.Inputs.pop_back();
  }
  if (scriptPath.empty()) problem = "no script";
  else if (o.Inputs.empty()) problem = "--each names no picture";
  else if (o.OutDir.empty()) problem = "--each needs --out-dir";
  return problem.empty();
}

// Sorting and dropping equal strings makes the plan independent of the order of the arguments.
// Each picture's n is its place in the whole list, counted from 1, so shards started with the same
// arguments agree on every output name.
std::optional<std::vector<TBatchItem>> PlanBatch(const TBatchOptions& o, std::string& problem) {
  std::vector<std::string> sorted = o.Inputs;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (o.NamePattern.empty() || o.NamePattern.find('/') != std::string::npos) {
    problem = "--name must be a file name, without folders";
    return std::nullopt;
  }
  // Outputs are checked over the whole list, so that every shard refuses alike.
  std::vector<TBatchItem> all;
  std::map<std::string, std::string> byOutput;
  std::error_code ec;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const std::string& in = sorted[i];
    const int n = static_cast<int>(i) + 1;
    auto name = ExpandName(o.NamePattern, fs::path(in).stem().string(), n, problem);
    if (!name) return std::nullopt;
    std::string out = (fs::path(o.OutDir) / (*name + OutputExtension(o, in))).string();
    // Resolves links and dots in the part of the path that exists, so two spellings of one output
    // meet under the same key. If that fails, the path as written is the key.
    fs::path key = fs::weakly_canonical(out, ec);
    auto [it, fresh] = byOutput.emplace(ec ? out : key.string(), in);
    if (!fresh) {
      problem = it->second + " and " + in + " would both be written to " + out + " (put {n} in --name)";
      return std::nullopt;
    }
    all.push_back({in, out, n});
  }
  if (!o.Overwrite) {
    for (const TBatchItem& item : all) {
      for (const std::string& in : sorted) {
        // Each output is held against every input, since a pattern can aim one picture's output at
        // another picture's source. equivalent compares the files themselves, so links are caught
        // too; an output that does not exist yet cannot match.
        if (fs::exists(item.Output, ec) && fs::equivalent(item.Output, in, ec)) {
          problem = item.Output + " is an input: writing over it needs --overwrite";
          return std::nullopt;
        }
      }
    }
  }
  std::vector<TBatchItem> mine;
  // Deals the list out in turn. Shard 2/3 takes indexes 1, 4 and 7, whose n are 2, 5 and 8, and
  // the shards together cover each picture once.
  for (size_t i = 0; i < all.size(); ++i)
    if (static_cast<int>(i % static_cast<size_t>(o.ShardN)) == o.ShardK - 1) mine.push_back(all[i]);
  return mine;
}

// Reports failure through the outcome: exceptions derived from std::exception become its Reason,
// so one bad picture does not end the batch. Written is set last, after the save has returned
// true.
TPictureOutcome RunOnPicture(const std::string& script, const TBatchItem& item, const TBatchOptions& o) {
  TPictureOutcome r;
  // Every picture starts as a lone run starts: the same seed, the tick clock at 0, no history
  // unless the script reads it.
  SetRandSeed(o.Seed.value_or(DefaultRandSeed));
  TzelDrawImage art;
  // A plain search of the text, so either word anywhere in the script, even inside a name, turns
  // recording on. That errs towards keeping history, which an undo or redo needs.
  const bool history = script.find("undo") != std::string::npos || script.find("redo") != std::string::npos;
  if (!history) art.History().SetRecording(false);
  std::ostringstream out, err;
  try {
    TScriptSession session(art, out);
    session.SetAbsolute(o.Absolute);
    if (!OpenPicture(art, item.Input, TOpenColours{})) {
      r.Reason = UnsupportedPictureMessage(item.Input);
      return r;
    }
    const int rc = session.Run(script, err, true);
    if (rc == ExitMalformed) {
      r.Reason = "the script is malformed: " + err.str();
      return r;
    }
    // Errors and failed expectations are found in the session's output rather than in its return
    // code. The first such line becomes the reason and keeps the picture from being saved, while
    // messages are collected as notes either way.
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("error: ", 0) == 0 || line.rfind("expect failed: ", 0) == 0) {
        if (r.Reason.empty()) r.Reason = line;
      } else if (line.rfind("message: ", 0) == 0) {
        r.Notes.push_back(line);
      }
    }
    if (!r.Reason.empty()) return r;
    if (!SavePictureFile(art, item.Output, o.Quality, false, o.KeepMetadata)) {
      r.Reason = UnsupportedPictureMessage(item.Output, true);
      return r;
    }
    r.Written = true;
  } catch (const std::bad_alloc&) {
    r.Reason = "Not enough memory for this operation.";
  } catch (const std::exception& e) {
    r.Reason = e.what();
    // The exception carries only text, so a full disk is recognised by the system's wording for
    // ENOSPC, or else by asking the file system of the output folder.
    if (std::string(e.what()).find(std::strerror(ENOSPC)) != std::string::npos ||
        DiskIsFull(fs::path(item.Output).parent_path().string()))
      r.DiskFull = true;
  }
  return r;
}

// A script that fails the check returns with Malformed set and nothing run. Exceptions from the
// session pass on to the caller, and as art is changed only after the run, it still holds its old
// picture then.
TSurfaceRun RunScriptOnSurface(TzelDrawImage& art, const std::string& script, const std::string& stepName,
                               bool absolute, THost& host) {
  TSurfaceRun r;
  std::ostringstream why;
  if (!CheckScript(script, true, why)) {
    r.Malformed = why.str();
    while (!r.Malformed.empty() && r.Malformed.back() == '\n') r.Malformed.pop_back();
    return r;
  }
  // A surface of its own with the picture and the settings: a cancel leaves art untouched.
  TzelDrawImage work;
  work.Picture().Assign(art.Picture());
  work.Picture().SetPixelFormat(pf24bit);
  // The script starts with the drawing settings the surface has now. They are not copied back at
  // the end, so a pen or shape the script chooses stays with the copy.
  work.Canvas().Pen() = art.Canvas().Pen();
  work.Canvas().Brush() = art.Canvas().Brush();
  work.SetShape(art.Shape());
  work.SetStars(art.stars());
  work.SetStarPoints(art.starpoints());
  work.SetBlocks(art.blocks());
  work.SetSpirals(art.spirals());
  work.SetPolygonChecked(art.polygonchecked());
  if (script.find("undo") == std::string::npos && script.find("redo") == std::string::npos)
    work.History().SetRecording(false);
  std::ostringstream out, err;
  {
    // The inner block ends the session, which works on the copy, before that copy's picture is
    // moved out below.
    TScriptSession session(work, out);
    session.SetAbsolute(absolute);
    session.SetWorkHost(&host);
    session.Run(script, err, true);
  }
  // Cuts each kept line after its first ": ", so "error: a: b" is shown as "a: b". Unlike in
  // RunOnPicture, such lines do not hold the picture back.
  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("message: ", 0) == 0 || line.rfind("error: ", 0) == 0 || line.rfind("expect failed: ", 0) == 0)
      r.Shown.push_back(line.substr(line.find(": ") + 2));
  // Opened before the selection is dropped, so that this and the new picture both fall inside the
  // one named step.
  TStepScope step(art, stepName);
  SelectNone(art);
  art.Picture().Assign(std::move(work.Picture()));
  art.Picture().MarkAllChanged();
  art.NotifyChanges();
  return r;
}

// Returns ExitMalformed when the script, the plan or the output folder is refused, before any
// picture is begun. Later it is ExitOk only if nothing failed and nothing was skipped, so a
// cancelled batch does not pass for a complete one.
int RunBatch(const std::string& script, const TBatchOptions& o, std::ostream& err, bool terminal) {
  std::ostringstream why;
  if (!CheckScript(script, true, why)) {
    err << why.str();
    return ExitMalformed;
  }
  std::string problem;
  auto plan = PlanBatch(o, problem);
  if (!plan) {
    err << problem << "\n";
    return ExitMalformed;
  }
  std::error_code ec;
  // The error code alone does not decide: what counts is whether the folder is there afterwards,
  // and ec only adds the reason to the message.
  fs::create_directories(o.OutDir, ec);
  if (!fs::is_directory(o.OutDir)) {
    err << "cannot make the output folder " << o.OutDir << (ec ? ": " + ec.message() : std::string()) << "\n";
    return ExitMalformed;
  }
  const std::vector<TBatchItem>& items = *plan;
  // Installed before any fork, so that the workers inherit the handler.
  std::signal(SIGTERM, OnTerminate);
  const int total = static_cast<int>(items.size());
  TProgress progress(err, terminal, items.size());
  size_t skipped = 0;
  int64_t peakKiB = 0;
  bool diskFull = false;
  const int cores = CoreCount();
  // There are never more jobs than pictures, and at least one even for an empty shard, which then
  // takes the serial branch and does nothing.
  int jobs = std::min(o.Jobs > 0 ? o.Jobs : cores, std::max(1, total));

  // The first picture to fail on a full disk also prints the notice and raises diskFull. Workers
  // already busy may report kind 3 as well, and those count as ordinary failures without a second
  // notice.
  auto finish = [&](int kind, const TBatchItem& item, const std::string& text) {
    if (kind == 3 && !diskFull) {
      diskFull = true;
      progress.Done(item, 2, text);
      progress.Line("the disk is full: no more pictures are written");
      return;
    }
    progress.Done(item, kind == 3 ? 2 : kind, text);
  };
  auto kindOf = [](const TPictureOutcome& r) { return r.Written ? 1 : r.DiskFull ? 3 : 2; };

  if (jobs <= 1 || total <= 1) {
    // One at a time, here, with every core on each picture.
    for (const TBatchItem& item : items) {
      if (diskFull || gStop) break;
      TPictureOutcome r = RunOnPicture(script, item, o);
      peakKiB = std::max(peakKiB, PeakKiB());
      finish(kindOf(r), item, OutcomeText(r));
    }
    jobs = 1;
  } else {
    // Workers are processes of their own: each picture's run owns the engine's global state (the
    // random generator, the host) as a lone run does, so outputs match it byte for byte.
    auto* shared = static_cast<TShared*>(
        ::mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    int fds[2];
    if (shared == MAP_FAILED || ::pipe(fds) != 0) {
      err << "cannot start workers: " << std::strerror(errno) << "\n";
      return ExitExpectFailed;
    }
    // Constructed before the first fork, so the workers find the counter and the flag ready in
    // memory that they share with the batch.
    new (shared) TShared();
    gShared = shared;
    // A SIGTERM that came before gShared was set has reached gStop alone, so it is carried over
    // here.
    if (gStop) shared->Stop.store(1);
    std::map<pid_t, int> current;  // worker -> picture it is on (-1 none)
    auto start = [&](int threads) {
      // fork copies whatever the stream still buffers, and flushing first keeps that text from
      // coming out twice.
      err.flush();
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        // A worker stops with the batch: its SIGTERM (or the batch's own end) sets the shared
        // stop, and the picture in hand is finished first.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        SetThreadCount(threads);
        for (;;) {
          // Tested before an index is claimed, so a stop leaves the remaining pictures unclaimed,
          // and they are later counted as skipped.
          if (shared->Stop.load()) break;
          int i = shared->Next.fetch_add(1);
          if (i >= total) break;
          // Sent before the work starts: if the worker dies on this picture, the batch still knows
          // which one it had in hand.
          Report(fds[1], i, 0, "");
          TPictureOutcome r = RunOnPicture(script, items[static_cast<size_t>(i)], o);
          // The other workers see the flag directly and need not wait for the batch to read the
          // report.
          if (r.DiskFull) shared->Stop.store(1);
          Report(fds[1], i, kindOf(r), OutcomeText(r));
        }
        ::_exit(0);
      }
      if (pid > 0) current[pid] = -1;
      return pid > 0;
    };
    // Reads the fixed head and then exactly Length bytes of text, since one read may return less
    // than was asked. False means that the pipe has ended or failed.
    auto readReport = [&](TReportHead& head, std::string& text) {
      size_t got = 0;
      auto readN = [&](void* dst, size_t n) {
        char* p = static_cast<char*>(dst);
        got = 0;
        while (got < n) {
          ssize_t r = ::read(fds[0], p + got, n - got);
          if (r < 0 && errno == EINTR) continue;
          if (r <= 0) return false;
          got += static_cast<size_t>(r);
        }
        return true;
      };
      if (!readN(&head, sizeof head)) return false;
      text.assign(head.Length, '\0');
      return head.Length == 0 || readN(text.data(), head.Length);
    };
    std::vector<bool> reported(static_cast<size_t>(total), false);
    std::map<int, pid_t> begunBy;
    // With no --jobs the first picture measures what a job needs; the others start when the
    // memory allows them.
    const int planned = jobs;
    // Shares the cores among the planned jobs: 16 cores and 5 jobs give 3 threads each, and with
    // more jobs than cores each gets 1.
    const int threads = std::max(1, cores / planned);
    int started = 0;
    if (o.Jobs == 0) {
      started += start(threads);
    } else {
      for (int k = 0; k < jobs; ++k) started += start(threads);
    }
    // Once this is true no further workers are started and the write end is closed here, or about
    // to be.
    bool measured = o.Jobs != 0;
    // The batch keeps the pipe's write end only while workers may still be started, so that the
    // pipe ends when the last worker does.
    if (measured) ::close(fds[1]);
    std::string crash;
    auto reap = [&](int flags) {
      int status = 0;
      pid_t pid;
      int n = 0;
      // With WNOHANG the loop ends when no further child has exited yet; with flags 0 it waits
      // until no child is left. If several workers die on signals, the last one seen gives the
      // text.
      while ((pid = ::waitpid(-1, &status, flags)) > 0) {
        ++n;
        if (WIFSIGNALED(status)) crash = "a worker stopped on signal " + std::to_string(WTERMSIG(status));
      }
      return n;
    };
    auto startRest = [&](size_t perJobBytes) {
      measured = true;
      // Reckons at least 64 MiB a job, which also covers the call with 0 when nothing was
      // measured. With 8 GiB available and 500 MiB a job, three quarters of the memory is 6144
      // MiB, so 12 jobs fit.
      const size_t perJob = std::max(perJobBytes, size_t(64) << 20);
      const int fit = static_cast<int>(std::max<size_t>(1, MemAvailableBytes() * 3 / 4 / perJob));
      jobs = std::min(planned, fit);
      // Counts from 1 because the measuring worker is already one of the jobs. The thread count
      // stays the one worked out for the planned number, even when fewer fit.
      for (int k = 1; k < jobs && !diskFull && !gStop; ++k) started += start(threads);
      ::close(fds[1]);
    };
    TReportHead head{};
    std::string text;
    while (started > 0) {
      pollfd pfd{fds[0], POLLIN, 0};
      // Until the first outcome the batch itself holds the write end, so a dead worker would not
      // end the pipe. The 200 ms timeout gives the chance to look for one; afterwards the wait can
      // be endless.
      const int ready = ::poll(&pfd, 1, measured ? -1 : 200);
      if (ready == 0) {
        // The measuring worker ended without a report (it crashed): start the others anyway.
        if (reap(WNOHANG) > 0) startRest(0);
        continue;
      }
      if (ready < 0 && errno == EINTR) continue;
      // The usual way out of the loop: started is not counted down, and the pipe ends once the
      // last worker has closed its side.
      if (!readReport(head, text)) break;
      if (head.Kind == 0) {
        begunBy[head.Index] = -1;
        continue;
      }
      peakKiB = std::max<int64_t>(peakKiB, head.PeakKiB);
      const size_t idx = static_cast<size_t>(head.Index);
      // Keeps each picture to one outcome, so the totals stay right.
      if (!reported[idx]) {
        reported[idx] = true;
        finish(head.Kind, items[idx], text);
      }
      // Reached by an outcome but not by a "begun" report, so the peak includes the work on a
      // whole picture.
      if (!measured) startRest(static_cast<size_t>(head.PeakKiB) * 1024);
    }
    if (!measured) ::close(fds[1]);
    ::close(fds[0]);
    // Must come before getrusage, because RUSAGE_CHILDREN covers only children that have been
    // waited for. It also gathers the signal text used below.
    reap(0);
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    peakKiB = std::max<int64_t>(peakKiB, u.ru_maxrss);
    // Pictures begun by a worker that died never report: they failed.
    for (const auto& [idx, by] : begunBy)
      if (!reported[static_cast<size_t>(idx)]) {
        reported[static_cast<size_t>(idx)] = true;
        progress.Done(items[static_cast<size_t>(idx)], 2, crash.empty() ? "the worker stopped" : crash);
      }
    // Pictures begun by a lost worker were marked just above, so what remains unreported was never
    // begun.
    for (bool r : reported) skipped += !r;
    // Cleared before the mapping goes, so that a late SIGTERM does not write to unmapped memory.
    gShared = nullptr;
    ::munmap(shared, sizeof(TShared));
  }
  // The serial branch keeps no list of reported pictures, so its skipped ones are the total less
  // those done.
  if (jobs <= 1) skipped = items.size() - progress.DoneCount();
  progress.EndBar();
  const double t = progress.Elapsed();
  char line[256];
  std::snprintf(line, sizeof line,
                "%zu written, %zu failed, %zu skipped in %.2f s (%.2f pictures/s, %d job%s, peak %.0f MiB a job)\n",
                progress.Written(), progress.Failed(), skipped, t, t > 0 ? progress.DoneCount() / t : 0.0, jobs,
                jobs == 1 ? "" : "s", peakKiB / 1024.0);
  err << line;
  err.flush();
  return progress.Failed() == 0 && skipped == 0 ? ExitOk : ExitExpectFailed;
}

}  // namespace vorbel::script
