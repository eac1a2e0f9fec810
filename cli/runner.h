// vorbel-script: runs painting commands on a surface without a window.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace vorbel::script {

struct TRunOptions {
  std::string OutPath;                 // --out: final picture as a 24-bit BMP
  std::optional<uint32_t> Seed;        // --seed
};

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitExpectFailed = 1;
constexpr int ExitMalformed = 2;

// Runs a whole script; output lines go to `out`, malformed-script reports to `err`. The whole
// script is checked before anything runs, so a malformed line stops it with nothing done.
int RunScript(const std::string& text, const TRunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vorbel::script
