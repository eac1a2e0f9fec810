// vorbel-script: runs painting commands on a surface without a window.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace vorbel {
class TBitmap;
class THost;
class TzelDrawImage;
}  // namespace vorbel

namespace vorbel::script {

struct TRunOptions {
  std::string OutPath;              // --out: final picture as a 24-bit BMP
  std::optional<uint32_t> Seed;     // --seed
  TBitmap* FinalPicture = nullptr;  // receives a copy of the final picture (tests, benchmarks)
  bool Absolute = false;            // --absolute: coordinates as written on a picture of another size
};

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitExpectFailed = 1;
constexpr int ExitMalformed = 2;

// Runs commands on an existing surface through the script's host (installed while the session
// lives). Used by RunScript, and by benchmarks that prepare a big picture once.
class TScriptSession {
 public:
  TScriptSession(TzelDrawImage& art, std::ostream& out);
  ~TScriptSession();
  TScriptSession(const TScriptSession&) = delete;
  TScriptSession& operator=(const TScriptSession&) = delete;
  // Checks the whole text, then runs it; returns an exit code. With noFiles, lines that open,
  // save or write files make the script malformed.
  int Run(const std::string& text, std::ostream& err, bool noFiles = false);
  // Keeps coordinates as written when the script was made on another size (see `size`).
  void SetAbsolute(bool absolute);
  // Long work (effects, scaling) then runs through that host, as the program runs it: with
  // progress and Cancel, which ends the whole run by throwing ECancelled out of Run.
  void SetWorkHost(THost* host);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Checks a whole script without running it; false after reporting the first malformed line
// ("line N: ...") on `err`. With noFiles, lines that open, save or write files are malformed.
bool CheckScript(const std::string& text, bool noFiles, std::ostream& err);

// Reads a script file ("-" is standard input) into `text`; false, with the reason on `err`, when
// it cannot be read (missing, unreadable, a directory).
bool ReadScriptText(const std::string& path, std::string& text, std::ostream& err);

// Runs a whole script on a new surface; output lines go to `out`, malformed-script reports to `err`. The whole
// script is checked before anything runs, so a malformed line stops it with nothing done.
int RunScript(const std::string& text, const TRunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vorbel::script
