// vorbel-script [--out PICTURE.bmp] [--seed N] SCRIPT|-
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/runner.h"

namespace {
int Usage() {
  std::cerr << "usage: vorbel-script [--out PICTURE.bmp] [--seed N] SCRIPT|-\n";
  return vorbel::script::ExitMalformed;
}
}  // namespace

int main(int argc, char** argv) {
  vorbel::script::TRunOptions options;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      options.OutPath = argv[++i];
    } else if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      unsigned long long v = std::strtoull(argv[++i], &end, 10);
      if (*end != '\0' || v > 0xFFFFFFFFull) return Usage();
      options.Seed = static_cast<uint32_t>(v);
    } else if (scriptPath.empty() && (a == "-" || a.rfind("--", 0) != 0)) {
      scriptPath = a;
    } else {
      return Usage();
    }
  }
  if (scriptPath.empty()) return Usage();
  std::stringstream text;
  if (scriptPath == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream f(scriptPath, std::ios::binary);
    if (!f) {
      std::cerr << "cannot read " << scriptPath << "\n";
      return vorbel::script::ExitMalformed;
    }
    text << f.rdbuf();
  }
  return vorbel::script::RunScript(text.str(), options, std::cout, std::cerr);
}
