// vorbel-script [--out PICTURE.bmp] [--seed N] SCRIPT|-
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include <vector>

#include "cli/batch.h"
#include "cli/runner.h"
#include "platform/picture_io.h"

namespace {
// Returns ExitMalformed so that main can print the usage text and leave in one statement.
int Usage() {
  std::cerr << "usage: vorbel-script [--out PICTURE.bmp] [--seed N] [--absolute] SCRIPT|-\n"
               "       vorbel-script --each PICTURE... --out-dir DIR [--format png|jpeg|webp|bmp|tiff] [--quality N]\n"
               "                     [--name PATTERN] [--jobs N] [--shard K/N] [--absolute] [--overwrite] [--seed N] "
               "SCRIPT\n";
  return vorbel::script::ExitMalformed;
}
}  // namespace

int main(int argc, char** argv) {
  vorbel::LetWritesFailPastFileSizeLimit();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // An --each at any position hands the whole command line to the batch parser; the single-script
  // options further down are then not read.
  for (const std::string& a : args) {
    if (a != "--each") continue;
    vorbel::script::TBatchOptions batch;
    std::string scriptPath, problem, text;
    if (!vorbel::script::ParseBatchArguments(args, batch, scriptPath, problem)) {
      std::cerr << "vorbel-script: " << problem << "\n";
      return Usage();
    }
    if (!vorbel::script::ReadScriptText(scriptPath, text, std::cerr)) return vorbel::script::ExitMalformed;
    // The progress goes to std::cerr, so descriptor 2 decides between a bar and plain lines, even
    // when standard output is redirected.
    return vorbel::script::RunBatch(text, batch, std::cerr, ::isatty(2) != 0);
  }
  vorbel::script::TRunOptions options;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      options.OutPath = argv[++i];
    } else if (a == "--absolute") {
      options.Absolute = true;
    } else if (a == "--seed" && i + 1 < argc) {
      const char* text = argv[++i];
      char* end = nullptr;
      unsigned long long v = std::strtoull(text, &end, 10);
      // strtoull skips blanks and takes a sign, so the first character must be a digit; -1 would
      // otherwise wrap to a huge value. A number too long for strtoull comes back as its maximum,
      // which the 32-bit limit refuses.
      if (*text < '0' || *text > '9' || *end != '\0' || v > 0xFFFFFFFFull) return Usage();
      options.Seed = static_cast<uint32_t>(v);
    } else if (scriptPath.empty() && (a == "-" || a.rfind("--", 0) != 0)) {
      // A second path, or an --out or --seed with no value after it, falls through to the usage
      // text.
      scriptPath = a;
    } else {
      return Usage();
    }
  }
  if (scriptPath.empty()) return Usage();
  std::string text;
  if (!vorbel::script::ReadScriptText(scriptPath, text, std::cerr)) return vorbel::script::ExitMalformed;
  return vorbel::script::RunScript(text, options, std::cout, std::cerr);
}
