// Reads arbitrary bytes as a recovery file; whatever it accepts writes back to the same picture.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_limits.h"
#include "platform/errors.h"
#include "surface/history.h"
#include "surface/recovery_file.h"

namespace {

const std::string& TempPath(const char* what) {
  static std::string paths[2];
  // "b" picks slot 1 and "a" slot 0, so the input and output paths never share a string.
  std::string& p = paths[what[0] == 'b'];
  // Built once per process and reused for later inputs; the process id keeps parallel fuzzers
  // apart.
  if (p.empty()) p = "/tmp/fuzz_recovery_" + std::to_string(::getpid()) + what;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorbel;
  const std::string& in = TempPath("a");
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TBitmap pic;
  TRecoveryInfo info;
  try {
    info = ReadRecoveryFile(in, pic);
  } catch (const EVorbelError&) {
    return 0;
  }
  THistory history(pic);
  const std::string& out = TempPath("b");
  WriteRecoveryFile(out, history.Snapshot(), info);
  TBitmap back;
  // Outside the try: an error here escapes and counts as a crash, since a file just written must
  // read back.
  const TRecoveryInfo again = ReadRecoveryFile(out, back);
  if (again.OriginalPath != info.OriginalPath || again.FileName != info.FileName || again.Time != info.Time)
    __builtin_trap();
  // Row padding is left out: a 24-bit row of 5 pixels compares 15 of its 16 bytes.
  for (int y = 0; y < pic.Height(); ++y)
    if (std::memcmp(pic.ScanLine(y), back.ScanLine(y), static_cast<size_t>(pic.Width()) * pic.BytesPerPixel()) != 0)
      __builtin_trap();
  return 0;
}
