#include "platform/picture_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/jpeg.h"

namespace vorbel {

namespace {
std::string LowerExt(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}
}  // namespace

TPictureKind PictureKindOf(const std::string& path) {
  std::string e = LowerExt(path);
  if (e == ".bmp") return TPictureKind::Bmp;
  if (e == ".jpg" || e == ".jpeg") return TPictureKind::Jpeg;
  return TPictureKind::Unknown;
}

void LoadPicture(const std::string& path, TBitmap& dest) {
  switch (PictureKindOf(path)) {
    case TPictureKind::Bmp: dest.LoadFromFile(path); return;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.LoadFromFile(path);
      jpg.DecodeTo(dest);
      return;
    }
    default: throw EInvalidGraphic("Unsupported picture type: " + path);
  }
}

void SavePicture(const std::string& path, const TBitmap& src, int jpegQuality) {
  switch (PictureKindOf(path)) {
    case TPictureKind::Bmp: src.SaveToFile(path); return;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.SetCompressionQuality(jpegQuality);
      jpg.Assign(src);
      jpg.SaveToFile(path);
      return;
    }
    default: throw EInvalidGraphic("Unsupported picture type: " + path);
  }
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  std::string tmp = path + ".vorbel-tmp-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw EFileError("Cannot create " + path + ": " + std::strerror(errno));
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  int err = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      err = errno;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) { ok = false; err = errno; }
  // Files are created 0600 by mkstemp; give them the usual permissions.
  if (ok) ::fchmod(fd, 0644);
  if (::close(fd) != 0 && ok) { ok = false; err = errno; }
  if (ok && std::rename(name.data(), path.c_str()) != 0) { ok = false; err = errno; }
  if (!ok) {
    ::unlink(name.data());
    throw EFileError("Cannot write " + path + ": " + std::strerror(err));
  }
}

}  // namespace vorbel
