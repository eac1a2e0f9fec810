#include "platform/picture_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/bitmap.h"
#include "platform/codecs.h"
#include "platform/errors.h"
#include "platform/jpeg.h"
#include "platform/metadata.h"
#include "platform/orientation.h"
#include "platform/parallel.h"

namespace vorbel {

namespace {

// Returns the extension with its dot, so "Photo.JPG" gives ".jpg". A dot before the last slash
// belongs to a folder: "/my.pics/scan" gives an empty string.
std::string LowerExt(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// Being noreturn lets the switches below end a case with this call and neither break nor return.
[[noreturn]] void Unsupported(const std::string& path, bool saving) {
  std::string ext = LowerExt(path);
  throw EInvalidGraphic("The picture type " + (ext.empty() ? std::string("(no extension)") : "\"" + ext + "\"") +
                        " of " + path + " is not supported; use " +
                        (saving ? SavedExtensionsText() : OpenedExtensionsText()));
}

// The result can always be opened or joined to a name: "a.png" gives ".", "/a.png" gives "/", and
// "/x/a.png" gives "/x".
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
  // With the common mask 022 this gives 0644. It is needed because mkstemp creates its file with
  // mode 0600, which a newly saved picture would otherwise keep.
  return 0666 & ~mask;
}

}  // namespace

TPictureKind PictureKindOf(const std::string& path) {
  std::string e = LowerExt(path);
  if (e == ".bmp" || e == ".dib") return TPictureKind::Bmp;
  if (e == ".jpg" || e == ".jpeg" || e == ".jpe" || e == ".jfif") return TPictureKind::Jpeg;
  if (e == ".png") return TPictureKind::Png;
  if (e == ".webp") return TPictureKind::Webp;
  if (e == ".tif" || e == ".tiff") return TPictureKind::Tiff;
  if (e == ".gif") return TPictureKind::Gif;
  return TPictureKind::Unknown;
}

bool CanSavePictureKind(TPictureKind kind) {
  return kind == TPictureKind::Bmp || kind == TPictureKind::Jpeg || kind == TPictureKind::Png ||
         kind == TPictureKind::Webp || kind == TPictureKind::Tiff;
}

std::string OpenedExtensionsText() { return ".bmp, .jpg, .jpeg, .png, .webp, .tif, .tiff or .gif"; }
std::string SavedExtensionsText() { return ".bmp, .jpg, .jpeg, .png, .webp, .tif or .tiff"; }

TPictureKind SniffPictureKind(const uint8_t* data, size_t size) {
  auto starts = [&](const char* magic, size_t n, size_t at = 0) {
    return size >= at + n && std::memcmp(data + at, magic, n) == 0;
  };
  if (!data) return TPictureKind::Unknown;
  if (starts("\xFF\xD8\xFF", 3)) return TPictureKind::Jpeg;
  if (starts("\x89PNG\r\n\x1A\n", 8)) return TPictureKind::Png;
  if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return TPictureKind::Webp;
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) return TPictureKind::Tiff;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return TPictureKind::Gif;
  if (starts("BM", 2)) return TPictureKind::Bmp;
  return TPictureKind::Unknown;
}

TPictureKind SniffPictureFile(const std::string& path) {
  try {
    TInputFile file(path);
    uint8_t head[16];
    return SniffPictureKind(head, file.ReadAt(0, head, sizeof head));
  } catch (const EFileError&) {
    return TPictureKind::Unknown;
  }
}

TPictureKind OpenedPictureKind(const std::string& path) {
  TPictureKind kind = PictureKindOf(path);
  return kind != TPictureKind::Unknown ? kind : SniffPictureFile(path);
}

namespace {

void AddNote(TLoadReport& report, const char* note) {
  if (!report.Note.empty()) report.Note += "; ";
  report.Note += note;
}

// The file's EXIF, XMP and IPTC, kept for saving; metadata exiv2 refuses is noted.
void ReadMetadata(const uint8_t* data, size_t size, TLoadReport& report) {
  bool unreadable = false;
  report.Metadata = TPictureMetadata::Read(data, size, &unreadable);
  if (unreadable) AddNote(report, "its metadata cannot be read and will not be saved");
}

// A JPEG's pixels turned as its EXIF Orientation says; an unusable tag is noted.
void DecodeJpeg(const TJPEGImage& jpg, TBitmap& dest, TLoadReport& report) {
  const std::vector<uint8_t>& data = jpg.Data();
  TOrientationTag tag = JpegOrientation(data.data(), data.size());
  TBitmap decoded;
  DecodeJpegUpright(jpg, tag.Value, decoded, &report.Damaged);
  if (tag.Malformed) AddNote(report, "its EXIF block cannot be read; the picture is shown as stored");
  ReadMetadata(data.data(), data.size(), report);
  TakeDecoded(dest, decoded);
}

// Decodes as that kind, trusting it.
TLoadReport DecodeAs(TPictureKind kind, const uint8_t* data, size_t size, TBitmap& dest) {
  TLoadReport report;
  switch (kind) {
    case TPictureKind::Bmp: dest.LoadFromMemory(data, size); return report;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.LoadFromMemory(data, size);
      DecodeJpeg(jpg, dest, report);
      return report;
    }
    case TPictureKind::Png:
      DecodePngReporting(data, size, dest, report.Damaged);
      ReadMetadata(data, size, report);
      return report;
    case TPictureKind::Webp:
      DecodeWebp(data, size, dest);
      ReadMetadata(data, size, report);
      return report;
    case TPictureKind::Tiff:
      report.Damaged = DecodeTiff(data, size, dest);
      ReadMetadata(data, size, report);
      return report;
    case TPictureKind::Gif: DecodeGif(data, size, dest); return report;
    default: throw EInvalidGraphic("The picture type is not supported; use " + OpenedExtensionsText());
  }
}

TLoadReport LoadAs(TPictureKind kind, const std::string& path, TBitmap& dest) {
  TLoadReport report;
  switch (kind) {
    case TPictureKind::Bmp: dest.LoadFromFile(path); return report;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.LoadFromFile(path);
      DecodeJpeg(jpg, dest, report);
      return report;
    }
    default: {
      std::vector<uint8_t> bytes = ReadFileBytes(path, MaxPictureFileBytes());
      try {
        return DecodeAs(kind, bytes.data(), bytes.size(), dest);
      } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(path + ": " + e.what());
      }
    }
  }
}

}  // namespace

namespace {

// Errors that mean the decoder does not take this content (not a size limit or a read error).
bool RefusedContent(const EVorbelError& e) {
  return dynamic_cast<const EInvalidGraphic*>(&e) || dynamic_cast<const EJPEGError*>(&e);
}

}  // namespace

TLoadReport DecodePicture(TPictureKind kind, const uint8_t* data, size_t size, TBitmap& dest) {
  try {
    return DecodeAs(kind, data, size, dest);
  } catch (const EVorbelError& e) {
    const TPictureKind held = SniffPictureKind(data, size);
    if (!RefusedContent(e) || held == TPictureKind::Unknown || held == kind) throw;
  }
  return DecodeAs(SniffPictureKind(data, size), data, size, dest);
}

TLoadReport LoadPicture(const std::string& path, TBitmap& dest) {
  const TPictureKind named = PictureKindOf(path);
  if (named == TPictureKind::Unknown) {
    const TPictureKind held = SniffPictureFile(path);
    if (held == TPictureKind::Unknown) Unsupported(path, false);
    return LoadAs(held, path, dest);
  }
  // A file whose extension names another format (a PNG saved as ".jpg") opens by its content;
  // when the content is that format after all, or none known, the decoder's own message stands.
  TPictureKind held = TPictureKind::Unknown;
  try {
    return LoadAs(named, path, dest);
  } catch (const EVorbelError& e) {
    if (RefusedContent(e)) held = SniffPictureFile(path);
    if (held == TPictureKind::Unknown || held == named) throw;
  }
  return LoadAs(held, path, dest);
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
    case TPictureKind::Tiff: return EncodeTiff(src);
    default: throw EInvalidGraphic("Vorbel saves only " + SavedExtensionsText() + " pictures");
  }
}

void SavePicture(const std::string& path, const TBitmap& src, int quality, bool lossless,
                 const TPictureMetadata* metadata) {
  // Under a job, a cancel before the file is written leaves the file as it was.
  TPictureKind kind = PictureKindOf(path);
  switch (kind) {
    case TPictureKind::Bmp:
      CheckCancelled();
      src.SaveToFile(path);
      return;
    case TPictureKind::Jpeg: {
      TJPEGImage jpg;
      jpg.SetCompressionQuality(quality);
      jpg.Compress(src);
      CheckCancelled();
      if (!metadata) {
        jpg.SaveToFile(path);
        return;
      }
      std::vector<uint8_t> bytes = jpg.Data();
      metadata->WriteInto(bytes, src.Width(), src.Height());
      WriteFileAtomically(path, bytes.data(), bytes.size());
      return;
    }
    case TPictureKind::Png:
    case TPictureKind::Webp:
    case TPictureKind::Tiff: {
      std::vector<uint8_t> bytes = EncodePicture(kind, src, quality, lossless);
      if (metadata) metadata->WriteInto(bytes, src.Width(), src.Height());
      CheckCancelled();
      WriteFileAtomically(path, bytes.data(), bytes.size());
      return;
    }
    default: Unsupported(path, true);
  }
}

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Follows symbolic links to the name they finally lead to, which need not exist yet: a save
// through a link writes its target and keeps the link.
std::string ResolveLinks(const std::string& path) {
  std::string at = path;
  // The hop limit ends a cycle such as a -> b -> a, which is then reported as ELOOP. A name that
  // lstat cannot find is returned as it stands, so a new file can be created there.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    char target[PATH_MAX + 1];
    ssize_t n = ::readlink(at.c_str(), target, sizeof target);
    if (n < 0) throw EFileError("Cannot write " + path + ": " + ErrnoText(errno));
    // readlink cuts a long target silently and adds no terminator. A completely filled buffer
    // therefore counts as too long, and the string is built from the returned length.
    if (static_cast<size_t>(n) >= sizeof target)
      throw EFileError("Cannot write " + path + ": " + ErrnoText(ENAMETOOLONG));
    std::string next(target, static_cast<size_t>(n));
    // A relative target counts from the folder of the link, not the working directory: /a/b/link
    // pointing to ../c becomes /a/b/../c.
    at = next.starts_with('/') ? next : DirectoryOf(at) + "/" + next;
  }
  throw EFileError("Cannot write " + path + ": " + ErrnoText(ELOOP));
}

// Writes everything or returns the error number.
int WriteAll(int fd, const uint8_t* p, size_t n) {
  // write may accept only part of the bytes, so the loop moves on by what was taken.
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that makes no progress is turned into an error, since repeating it could loop
    // forever.
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Collects the bytes in memory.
class TMemorySink : public TByteSink {
 public:
  void Write(const void* data, size_t size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    try {
      bytes.insert(bytes.end(), p, p + size);
    } catch (const std::bad_alloc&) {
      throw ELimitError("Not enough memory to save the picture");
    }
  }
  std::vector<uint8_t> bytes;
};

// Passes the bytes to a file through a buffer of its own; large pieces go straight through.
class TFileSink : public TByteSink {
 public:
  TFileSink(int fd, const std::string& path) : fd_(fd), path_(path), buffer_(kBuffer) {}
  void Write(const void* data, size_t size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    // used_ never exceeds kBuffer. With 1,000,000 bytes held, a piece of 100,000 would pass the
    // 1,048,576 limit, so the buffer is flushed first and the piece then starts a new one at used_
    // = 100,000.
    if (used_ + size <= kBuffer) {
      std::memcpy(buffer_.data() + used_, p, size);
      used_ += size;
      return;
    }
    // Earlier bytes must leave before a large piece goes straight to the file, or the order would
    // be broken.
    Flush();
    if (size >= kBuffer) {
      Check(WriteAll(fd_, p, size));
    } else {
      std::memcpy(buffer_.data(), p, size);
      used_ = size;
    }
  }
  // Must be called after the last Write: there is no destructor that flushes, so the buffered tail
  // would be lost.
  void Flush() {
    Check(WriteAll(fd_, buffer_.data(), used_));
    used_ = 0;
  }

 private:
  static constexpr size_t kBuffer = size_t(1) << 20;
  void Check(int err) const {
    if (err) throw EFileError("Cannot write " + path_ + ": " + ErrnoText(err));
  }
  int fd_;
  // Held by reference, so the path string must outlive the sink.
  const std::string& path_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
};

void SyncFolder(const std::string& file) {
  // Makes a rename durable; a folder that cannot be synced does not undo the save.
  int dfd = ::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// Writing over the file itself: the folder refused a temporary file (folderErr), or the file
// has other names (hard links) that must see the new picture too. Produces the whole file in
// memory, reserves its room, then writes it over the target. Not atomic: a failure part way
// through leaves a damaged file, and the message says so (`why` tells the reason).
void WriteInPlace(const std::string& path, const std::string& target, int folderErr, const char* why,
                  const std::function<void(TByteSink&)>& produce) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EFileError("Cannot write " + path + ": " + ErrnoText(folderErr ? folderErr : errno));
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw EFileError("Cannot write " + path + ": " + ErrnoText(folderErr ? folderErr : errno));
  TMemorySink mem;
  produce(mem);
  const std::vector<uint8_t>& b = mem.bytes;
  // Room first: a full disk refuses before a byte of the old file is touched. File systems
  // without the call skip the reservation.
  int err = b.empty() ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(b.size()));
  if (err == EOPNOTSUPP || err == EINVAL) err = 0;
  if (err) throw EFileError("Cannot write " + path + ": " + ErrnoText(err));
  if (::lseek(fd, 0, SEEK_SET) != 0) err = errno;
  if (!err) err = WriteAll(fd, b.data(), b.size());
  if (!err && ::ftruncate(fd, static_cast<off_t>(b.size())) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  int closeErr = ::close(fd) != 0 ? errno : 0;
  closer.fd = -1;
  if (!err) err = closeErr;
  if (err)
    throw EFileError("Cannot write " + path + ": " + ErrnoText(err) + "; " + why +
                     ", so the file was written in place and may be damaged");
}

// The temporary file of a save is named after its target, ".NAME.vorbel-XXXXXX", so that one
// left behind by a killed save is found again. NAME is cut to keep the whole within a file name's
// length.
constexpr std::string_view kTempMark = ".vorbel-";
constexpr size_t kNameMax = NAME_MAX;

std::string TempPrefix(const std::string& target) {
  const auto slash = target.find_last_of('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const size_t room = kNameMax - 1 - kTempMark.size() - 6;
  if (name.size() > room) name.resize(room);
  return "." + name + std::string(kTempMark);
}

// Removes the temporaries an earlier save of the same target left (killed before it could
// clean up). A save in progress holds a lock on its temporary, so a live one is never taken.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.size() != prefix.size() + 6 || !n.starts_with(prefix)) continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

// The owner and group stay the old file's where the saver may give them (root any; others a
// group they belong to); where not, the file is the saver's, as a new one would be. Comes
// before the mode: a change of owner clears set-id bits.
void KeepOwner(int fd, const struct stat& old) {
  if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // neither is permitted: the saver owns the new file
  }
}

}  // namespace

void LetWritesFailPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

void WriteFileSafely(const std::string& path, const std::function<void(TByteSink&)>& produce) {
  const std::string target = ResolveLinks(path);
  struct stat old {};
  bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) throw EFileError("Cannot write " + path + ": it is a folder");
  mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
  // Whichever way this save writes, a temporary an earlier save of the target left goes.
  std::string folder = DirectoryOf(target);
  const std::string prefix = TempPrefix(target);
  RemoveStaleTemporaries(folder, prefix);
  // A file with other names keeps being one file: a rename would part it from them.
  if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1 &&
      ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) {
    WriteInPlace(path, target, 0, "the file has other links", produce);
    return;
  }

  std::string tmp = folder;
  if (!tmp.ends_with('/')) tmp += '/';
  tmp += prefix + "XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    int err = errno;
    if (exists && S_ISREG(old.st_mode) && (err == EACCES || err == EPERM || err == EROFS)) {
      WriteInPlace(path, target, err, "the folder allows no temporary file", produce);
      return;
    }
    throw EFileError("Cannot write " + path + ": " + ErrnoText(err));
  }
  // Held until the file is renamed or removed (through a second descriptor, past the close whose
  // error counts): a later save's clean-up leaves it alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  struct Lock {
    int fd;
    ~Lock() {
      if (fd >= 0) ::close(fd);
    }
  } lock{::dup(fd)};
  int err = 0;
  try {
    TFileSink sink(fd, path);
    produce(sink);
    sink.Flush();
  } catch (...) {
    ::unlink(name.data());
    ::close(fd);
    throw;
  }
  if (exists) KeepOwner(fd, old);
  if (::fchmod(fd, mode) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && std::rename(name.data(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(name.data());
    throw EFileError("Cannot write " + path + ": " + ErrnoText(err));
  }
  SyncFolder(target);
}

// Shares the fallback of WriteFileSafely, so in a folder that refuses new files the write is not
// atomic.
void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  WriteFileSafely(path, [&](TByteSink& sink) { sink.Write(data, size); });
}

TInputFile::TInputFile(const std::string& path) : path_(path) {
  // The type is checked before opening, and the open never waits: opening a FIFO for reading
  // would otherwise block until some writer appears.
  auto check = [&](const struct stat& st) {
    if (S_ISDIR(st.st_mode)) throw EFileError("Cannot open " + path + ": it is a folder");
    if (!S_ISREG(st.st_mode)) throw EFileError("Cannot open " + path + ": not a regular file");
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw EFileError("Cannot open " + path + ": " + ErrnoText(errno));
  // Checked by name before the open and again on the descriptor after it, because the name may
  // lead to another file by then.
  check(st);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw EFileError("Cannot open " + path + ": " + ErrnoText(errno));
  try {
    if (::fstat(fd_, &st) != 0) throw EFileError("Cannot open " + path + ": " + ErrnoText(errno));
    check(st);
  } catch (...) {
    ::close(fd_);
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    throw;
  }
  size_ = static_cast<uint64_t>(st.st_size);
}

TInputFile::~TInputFile() { ::close(fd_); }

// pread leaves the file position alone, so calls do not depend on one another. The return value
// can be below n, and callers must use it.
size_t TInputFile::ReadAt(uint64_t offset, void* dest, size_t n) const {
  auto* p = static_cast<uint8_t*>(dest);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw EFileError("Cannot read " + path_ + ": " + ErrnoText(errno));
    }
    if (r == 0) break;  // the end, or the file shrank while being read
    got += static_cast<size_t>(r);
  }
  return got;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes) {
  TInputFile file(path);
  uint64_t size = file.Size();
  // Compared before the allocation, so an oversized file costs no memory.
  if (size > maxBytes)
    throw ELimitError("The file " + path + " is " + std::to_string(size) + " bytes, larger than Vorbel reads");
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    throw ELimitError("Not enough memory to read " + path);
  }
  // Trims the vector to the bytes really read if the file shrank after opening; bytes appended
  // since then are not read.
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

uint64_t MaxPictureFileBytes() {
  // A limit of 100,000,000 pixels gives 400,000,000 + 67,108,864 bytes. The max with 0 keeps a
  // negative limit from turning into a huge unsigned number.
  return static_cast<uint64_t>(std::max<int64_t>(TBitmap::MaxPixels, 0)) * 4 + (uint64_t(64) << 20);
}

void CheckPictureSize(int64_t width, int64_t height) {
  // Callers pass sizes below 2^31, so the product cannot overflow.
  if (width > TBitmap::MaxPixels || height > TBitmap::MaxPixels || width * height > TBitmap::MaxPixels)
    throw ELimitError("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is larger than Vorbel accepts (at most " + std::to_string(TBitmap::MaxPixels) +
                      " pixels)");
}

// At 1024 pixels per byte, 8000 x 4000 = 32,000,000 pixels need at least 31,250 bytes; 31,249 are
// refused. The product is not guarded here, so dimensions should have passed CheckPictureSize
// first, as the PNG decoder does.
void CheckCompressedSize(int64_t width, int64_t height, size_t dataBytes, int64_t pixelsPerByte) {
  int64_t pixels = width * height;
  // The floor is 16,777,216 pixels, so a 4096 x 4096 picture passes however little data it has.
  // Small flat pictures can compress extremely well.
  if (pixels <= CompressedFloorPixels) return;
  uint64_t allowed = static_cast<uint64_t>(dataBytes) * static_cast<uint64_t>(pixelsPerByte);
  if (static_cast<uint64_t>(pixels) > allowed)
    throw ELimitError("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels cannot come from only " + std::to_string(dataBytes) +
                      " bytes of compressed data; the file is damaged");
}

}  // namespace vorbel
