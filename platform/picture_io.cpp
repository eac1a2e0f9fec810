#include "platform/picture_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/bitmap.h"
#include "platform/codecs.h"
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

[[noreturn]] void Unsupported(const std::string& path, bool saving) {
  std::string ext = LowerExt(path);
  throw EInvalidGraphic("The picture type " + (ext.empty() ? std::string("(no extension)") : "\"" + ext + "\"") +
                        " of " + path + " is not supported; use " +
                        (saving ? SavedExtensionsText() : OpenedExtensionsText()));
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t NewFileMode() {
  // The process umask can only be read by setting it; the program does this from one thread.
  mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TPictureKind PictureKindOf(const std::string& path) {
  std::string e = LowerExt(path);
  if (e == ".bmp") return TPictureKind::Bmp;
  if (e == ".jpg" || e == ".jpeg") return TPictureKind::Jpeg;
  if (e == ".png") return TPictureKind::Png;
  if (e == ".webp") return TPictureKind::Webp;
  if (e == ".tif" || e == ".tiff") return TPictureKind::Tiff;
  if (e == ".gif") return TPictureKind::Gif;
  return TPictureKind::Unknown;
}

bool CanSavePictureKind(TPictureKind kind) {
  return kind == TPictureKind::Bmp || kind == TPictureKind::Jpeg || kind == TPictureKind::Png ||
         kind == TPictureKind::Webp;
}

std::string OpenedExtensionsText() { return ".bmp, .jpg, .jpeg, .png, .webp, .tif, .tiff or .gif"; }
std::string SavedExtensionsText() { return ".bmp, .jpg, .jpeg, .png or .webp"; }

void DecodePicture(TPictureKind kind, const uint8_t* data, size_t size, TBitmap& dest) {
  switch (kind) {
    case TPictureKind::Bmp: dest.LoadFromMemory(data, size); return;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.LoadFromMemory(data, size);
      jpg.DecodeTo(dest);
      return;
    }
    case TPictureKind::Png: DecodePng(data, size, dest); return;
    case TPictureKind::Webp: DecodeWebp(data, size, dest); return;
    case TPictureKind::Tiff: DecodeTiff(data, size, dest); return;
    case TPictureKind::Gif: DecodeGif(data, size, dest); return;
    default: throw EInvalidGraphic("The picture type is not supported; use " + OpenedExtensionsText());
  }
}

void LoadPicture(const std::string& path, TBitmap& dest) {
  TPictureKind kind = PictureKindOf(path);
  switch (kind) {
    case TPictureKind::Bmp: dest.LoadFromFile(path); return;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.LoadFromFile(path);
      jpg.DecodeTo(dest);
      return;
    }
    case TPictureKind::Unknown: Unsupported(path, false);
    default: {
      std::vector<uint8_t> bytes = ReadFileBytes(path, MaxPictureFileBytes());
      try {
        DecodePicture(kind, bytes.data(), bytes.size(), dest);
      } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(path + ": " + e.what());
      }
    }
  }
}

std::vector<uint8_t> EncodePicture(TPictureKind kind, const TBitmap& src, int quality, bool lossless) {
  switch (kind) {
    case TPictureKind::Bmp: return src.SaveToMemory();
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.SetCompressionQuality(quality);
      jpg.Compress(src);
      std::vector<uint8_t> out;
      jpg.SaveToMemory(out);
      return out;
    }
    case TPictureKind::Png: return EncodePng(src);
    case TPictureKind::Webp: return EncodeWebp(src, quality, lossless);
    default: throw EInvalidGraphic("Vorbel saves only " + SavedExtensionsText() + " pictures");
  }
}

void SavePicture(const std::string& path, const TBitmap& src, int quality, bool lossless) {
  TPictureKind kind = PictureKindOf(path);
  switch (kind) {
    case TPictureKind::Bmp: src.SaveToFile(path); return;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.SetCompressionQuality(quality);
      jpg.Compress(src);
      jpg.SaveToFile(path);
      return;
    }
    case TPictureKind::Png:
    case TPictureKind::Webp: {
      std::vector<uint8_t> bytes = EncodePicture(kind, src, quality, lossless);
      WriteFileAtomically(path, bytes.data(), bytes.size());
      return;
    }
    default: Unsupported(path, true);
  }
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  struct stat old {};
  bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) throw EFileError("Cannot write " + path + ": it is a folder");
  mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();

  std::string tmp = path + ".vorbel-tmp-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw EFileError("Cannot write " + path + ": " + std::strerror(errno));
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  int err = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!err && ::fchmod(fd, mode) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && std::rename(name.data(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(name.data());
    throw EFileError("Cannot write " + path + ": " + std::strerror(err));
  }
  // Make the rename itself durable; a folder that cannot be synced does not undo the save.
  int dfd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError("Cannot open " + path + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw EFileError("Cannot open " + path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw EFileError("Cannot open " + path + ": it is a folder");
  if (!S_ISREG(st.st_mode)) throw EFileError("Cannot open " + path + ": not a regular file");
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes)
    throw ELimitError("The file " + path + " is " + std::to_string(size) + " bytes, larger than Vorbel reads");
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to read " + path);
  }
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFileError("Cannot read " + path + ": " + std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

uint64_t MaxPictureFileBytes() {
  return static_cast<uint64_t>(std::max<int64_t>(TBitmap::MaxPixels, 0)) * 4 + (uint64_t(64) << 20);
}

void CheckPictureSize(int64_t width, int64_t height) {
  // Callers pass sizes below 2^31, so the product cannot overflow.
  if (width > TBitmap::MaxPixels || height > TBitmap::MaxPixels || width * height > TBitmap::MaxPixels)
    throw ELimitError("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is larger than Vorbel accepts (at most " + std::to_string(TBitmap::MaxPixels) +
                      " pixels)");
}

void CheckCompressedSize(int64_t width, int64_t height, size_t dataBytes, int64_t pixelsPerByte) {
  int64_t pixels = width * height;
  if (pixels <= CompressedFloorPixels) return;
  uint64_t allowed = static_cast<uint64_t>(dataBytes) * static_cast<uint64_t>(pixelsPerByte);
  if (static_cast<uint64_t>(pixels) > allowed)
    throw ELimitError("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels cannot come from only " + std::to_string(dataBytes) +
                      " bytes of compressed data; the file is damaged");
}

}  // namespace vorbel
