// Opening and saving pictures by extension.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/jpeg.h"
#include "platform/parallel.h"
#include "platform/picture_io.h"
#include "child_process.h"

using namespace vorbel;
using namespace vorbel::testing;
namespace fs = std::filesystem;

namespace {

// A folder that lives as long as the object. Its name holds the process id and the running test's
// name, so it can only be made inside a test, where current_test_info is not null. Two objects in
// one test would share a folder; the loops below make a new one only after the last was removed.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vorbel-picio-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened reads as empty, so compare the result with contents known not to be
// empty.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Red grows by 10 a column up to 230 and green by 15 a row up to 225, so no two pixels are alike
// and a shifted or flipped picture shows.
void Picture(TBitmap& b) {
  b.SetSize(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) b.Canvas().SetPixels(x, y, RGB(x * 10, y * 15, 90));
}

// A failed ASSERT leaves only this helper, not the calling test. The sizes are compared first so
// that the loops stay inside both pictures.
void ExpectSamePixels(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

}  // namespace

TEST(PictureIO, KindComesFromTheExtensionInAnyCase) {
  struct Case {
    const char* path;
    TPictureKind kind;
  } cases[] = {{"a.bmp", TPictureKind::Bmp},
               {"/x/y/A.BMP", TPictureKind::Bmp},
               {"p.jpg", TPictureKind::Jpeg},
               {"p.JPEG", TPictureKind::Jpeg},
               {"p.JpG", TPictureKind::Jpeg},
               {"p.png", TPictureKind::Png},
               {"P.PnG", TPictureKind::Png},
               {"a.WebP", TPictureKind::Webp},
               {"t.tif", TPictureKind::Tiff},
               {"t.TIFF", TPictureKind::Tiff},
               {"g.Gif", TPictureKind::Gif},
               {"p.xcf", TPictureKind::Unknown},
               {"p.jfif", TPictureKind::Jpeg},
               {"p.JPE", TPictureKind::Jpeg},
               {"b.dib", TPictureKind::Bmp},
               {"bmp", TPictureKind::Unknown},
               {"dir.bmp/file", TPictureKind::Unknown},
               {"dir.png/", TPictureKind::Unknown},
               {"p.jpg.txt", TPictureKind::Unknown},
               {"", TPictureKind::Unknown}};
  for (auto c : cases) EXPECT_EQ(PictureKindOf(c.path), c.kind) << c.path;
}

TEST(PictureIO, SaveWritesTheFormatOfTheExtension) {
  TempDir dir;
  TBitmap pic;
  Picture(pic);
  SavePicture(dir / "a.BMP", pic);
  EXPECT_EQ(ReadAll(dir / "a.BMP"), pic.SaveToMemory());

  // JPEG at the given quality, 25 unless told otherwise.
  SavePicture(dir / "b.jpeg", pic);
  SavePicture(dir / "c.JPG", pic, 90);
  // Each file must equal a direct coding at the stated quality, byte for byte, which pins the
  // default of 25 down exactly.
  for (auto [name, q] : {std::pair{"b.jpeg", 25}, std::pair{"c.JPG", 90}}) {
    TJPEGImage j;
    j.SetCompressionQuality(q);
    j.Assign(pic);
    EXPECT_EQ(ReadAll(dir / name), j.Data()) << name;
  }

  // Starts at 1 x 1, so the sizes below are right only if loading resizes the bitmap.
  TBitmap back(1, 1);
  LoadPicture(dir / "a.BMP", back);
  EXPECT_EQ(back.Width(), 24);
  EXPECT_EQ(back.GetPixel(3, 5), pic.GetPixel(3, 5));
  LoadPicture(dir / "c.JPG", back);
  EXPECT_EQ(back.Width(), 24);
  EXPECT_EQ(back.Height(), 16);
}

TEST(PictureIO, UnsupportedTypesAndWrongContentsThrowAndChangeNothing) {
  TempDir dir;
  TBitmap pic;
  Picture(pic);
  // Unknown types, and the types Vorbel only reads, are refused with the list of what it saves.
  for (const char* name : {"a.xcf", "b.gif", "c.GIF"}) {
    try {
      SavePicture(dir / name, pic);
      ADD_FAILURE() << "saved " << name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("not supported"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(".webp, .tif or .tiff"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path));

  // Content no decoder knows keeps the messages of the extension's decoder (or the list of what
  // Vorbel opens, for an extension it does not know) and leaves the picture as it was.
  for (const char* name : {"fake.bmp", "fake.jpg", "a.xcf", "bmp.png", "jpg.webp", "bmp.gif", "jpg.tif", "none"}) {
    std::ofstream(dir / name) << "Neither a picture nor anything like one";
  }
  TBitmap dest(3, 2);
  dest.Canvas().SetPixels(1, 1, clRed);
  EXPECT_THROW(LoadPicture(dir / "fake.bmp", dest), EInvalidGraphic);
  EXPECT_THROW(LoadPicture(dir / "fake.jpg", dest), EJPEGError);
  for (const char* name : {"a.xcf", "none"}) {
    try {
      LoadPicture(dir / name, dest);
      ADD_FAILURE() << "opened " << name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(".webp, .tif, .tiff or .gif"), std::string::npos) << e.what();
    }
  }
  for (const char* name : {"bmp.png", "jpg.webp", "bmp.gif", "jpg.tif"}) {
    try {
      LoadPicture(dir / name, dest);
      ADD_FAILURE() << "opened " << name;
    } catch (const EInvalidGraphic& e) {
      // The message names the file and what is wrong with it.
      EXPECT_EQ(std::string(e.what()).rfind(dir / name, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find("Not a valid"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(LoadPicture(dir / "missing.bmp", dest), EFileError);
  EXPECT_EQ(dest.Width(), 3);
  EXPECT_EQ(dest.Height(), 2);
  EXPECT_EQ(dest.Canvas().Pixels(1, 1), clRed);
}

TEST(PictureIO, FifosAreRefusedWithoutWaiting) {
  // Nothing ever writes to these pipes: opening them for reading must not wait for a writer.
  TempDir dir;
  for (const char* name : {"p.bmp", "p.jpg", "presets"}) ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
  // The result is the child's exit status: 0 only if all three pipes were refused and the bitmap
  // kept its width of 2. An open that waits for a writer would hold up the child, not the test
  // process itself.
  ExpectChildSucceeds([&] {
    int refused = 0;
    TBitmap b(2, 2);
    for (const char* name : {"p.bmp", "p.jpg"}) {
      try {
        LoadPicture(dir / name, b);
      } catch (const EFileError& e) {
        // The comparison adds 1 only when the message gives the right reason; an EFileError for
        // something else leaves the count short.
        refused += std::string(e.what()).find("not a regular file") != std::string::npos;
      }
    }
    try {
      ReadFileBytes(dir / "presets", 1000);
    } catch (const EFileError&) {
      ++refused;
    }
    return refused == 3 && b.Width() == 2 ? 0 : 1;
  });
}

TEST(PictureIO, SavingThroughSymbolicLinksWritesTheirTarget) {
  // A link target that starts with @ is absolute: the sign is replaced by the temporary folder's
  // path, which is not known when the table is built. Other targets are taken relative to the
  // folder of the link itself, hence "../real.bmp" from within sub.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
    std::string save, target;
  } cases[] = {
      {"relative link", {{"link.bmp", "real.bmp"}}, "link.bmp", "real.bmp"},
      {"absolute link", {{"link.jpg", "@/sub/real.jpg"}}, "link.jpg", "sub/real.jpg"},
      {"link to a link in another folder", {{"a.bmp", "sub/b.bmp"}, {"sub/b.bmp", "../real.bmp"}}, "a.bmp", "real.bmp"},
      {"link to a file not there yet", {{"new.bmp", "sub/made.bmp"}}, "new.bmp", "sub/made.bmp"},
  };
  TBitmap pic;
  Picture(pic);
  // Differs in size from the new picture, so a save that missed the link's target shows when the
  // target is loaded.
  TBitmap old(3, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.path / "sub");
    // The target exists beforehand except in the "made" case, where the link dangles and saving
    // has to create the file.
    if (c.target.find("made") == std::string::npos) SavePicture(dir / c.target, old);
    for (auto& [link, to] : c.links)
      fs::create_symlink(to.starts_with('@') ? dir.path.string() + to.substr(1) : to, dir.path / link);
    SavePicture(dir / c.save, pic);
    // A save that renamed a new file over the link would have turned it into a regular file.
    for (auto& [link, to] : c.links) EXPECT_TRUE(fs::is_symlink(dir.path / link)) << link;
    TBitmap back;
    LoadPicture(dir / c.target, back);
    EXPECT_EQ(back.Width(), pic.Width());
    EXPECT_EQ(back.Height(), pic.Height());
    // Nothing else was left in the folders.
    size_t entries = 0;
    // Counts files and links but not the folder sub. The link to a link must give 2 links + 1
    // target = 3; a forgotten temporary file would make it 4.
    for (auto& e : fs::recursive_directory_iterator(dir.path)) entries += !e.is_directory() || e.is_symlink();
    EXPECT_EQ(entries, c.links.size() + 1);
  }
}

TEST(PictureIO, NamesUpToTheLongestLegalOneSave) {
  TempDir dir;
  TBitmap pic;
  Picture(pic);
  // 255 bytes is the usual limit for one name on Linux file systems, so a temporary name made by
  // lengthening the target's would not fit.
  for (size_t length : {200u, 240u, 255u}) {
    for (const char* ext : {".bmp", ".jpg"}) {
      // The extension takes 4 characters: a length of 200 is 196 times n and then the ending.
      std::string name = std::string(length - 4, 'n') + ext;
      SCOPED_TRACE(name.size());
      SavePicture(dir / name, pic);
      SavePicture(dir / name, pic);  // over the existing file
      TBitmap back;
      LoadPicture(dir / name, back);
      EXPECT_EQ(back.Width(), pic.Width());
    }
  }
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
  // Three lengths by two extensions; the second save of each name replaces the first, and no
  // temporary file may remain.
  EXPECT_EQ(files, 6u);
}

TEST(PictureIO, AWritableFileInALockedFolderIsWrittenInPlace) {
  // The folder refuses new files. Root may write anywhere, so the saving child then gives up
  // root for an ordinary user; anyone else locks the folder with its permissions.
  constexpr uid_t kUser = 65534;
  struct Case {
    const char* what;
    bool fileWritable;
  } cases[] = {{"writable file", true}, {"read-only file", false}};
  TBitmap pic;
  Picture(pic);
  const std::vector<uint8_t> expected = pic.SaveToMemory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string target = dir / "pic.bmp";
    TBitmap big(60, 50);  // larger than the new picture: the file must shrink
    big.SaveToFile(target);
    const std::vector<uint8_t> before = ReadAll(target);
    const bool root = ::geteuid() == 0;
    ::chmod(target.c_str(), c.fileWritable ? 0646 : 0444);
    if (root && c.fileWritable) {
      ASSERT_EQ(::chown(target.c_str(), kUser, kUser), 0);
    }
    if (!root) ::chmod(dir.path.c_str(), 0555);
    struct stat old {};
    ::stat(target.c_str(), &old);
    ExpectChildSucceeds([&] {
      if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)) return 3;
      bool saved = false, saysWhy = false;
      try {
        pic.SaveToFile(target);
        saved = true;
      } catch (const EFileError& e) {
        saysWhy = std::string(e.what()).find("Permission denied") != std::string::npos;
      }
      return saved == c.fileWritable && (saved || saysWhy) ? 0 : 1;
    });
    ::chmod(dir.path.c_str(), 0755);
    EXPECT_EQ(ReadAll(target), c.fileWritable ? expected : before);
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_ino, old.st_ino);
    EXPECT_EQ(st.st_mode & 0777, c.fileWritable ? 0646u : 0444u);
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
  }
}

TEST(PictureIO, BmpFilesStreamWithoutACopyOfThePicture) {
  // The address space is capped a little above what the picture itself needs: a reader or
  // writer that holds the whole file in memory beside the picture runs out.
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory defeats an address space limit";
  TempDir dir;
  const std::string path = dir / "big.bmp";
  constexpr int kW = 4096, kH = 3072;
  // 4096 * 3 * 3072 bytes are 36 MiB. A row takes 12288 bytes, a multiple of 4, so the BMP rows
  // need no padding and the file holds exactly this much pixel data.
  constexpr rlim_t kPicture = rlim_t(kW) * 3 * kH;
  {
    // The inner block releases this picture before the reading child starts, so that child does
    // not inherit its memory.
    TBitmap big(kW, kH);
    // Marks one pixel on every seventh row; the one at (7, 7) is RGB(7, 1, 2), which the reading
    // child looks for.
    for (int y = 0; y < kH; y += 7) big.Canvas().SetPixels(y % kW, y, RGB(y & 255, 1, 2));
    ExpectChildSucceeds([&] {
      // The allowance is 18 + 16 = 34 MiB, less than the 36 MiB of pixels, so the writer has no
      // room for a second copy.
      LimitAddressSpace(kPicture / 2 + (rlim_t(16) << 20));
      big.SaveToFile(path);
      return 0;
    });
  }
  // A BMP file starts with a 14-byte file header and a 40-byte info header, 54 in all.
  ASSERT_EQ(fs::file_size(path), 54 + kPicture);
  ExpectChildSucceeds([&] {
    // 54 MiB holds the picture once, but not together with the whole file, which would take 72.
    LimitAddressSpace(kPicture + kPicture / 2);
    TBitmap back;
    back.LoadFromFile(path);
    return back.Width() == kW && back.GetPixel(7, 7) == RGB(7, 1, 2) ? 0 : 1;
  });
}

// Saving under a job: a cancel before the file is written leaves the old file as it was and no
// temporary file behind, for every format; otherwise the encoders report their progress.
TEST(PictureIO, ACancelledSaveLeavesTheOldFileAndEncodersReportProgress) {
  TempDir dir;
  TBitmap pic;
  pic.SetSize(300, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) pic.Canvas().SetPixels(x, y, RGB((x * 7) ^ y, (y * 5) ^ x, (x + y) * 3));
  struct TCase {
    const char* name;
    bool lossless, progress;
  };
  for (const TCase& c : {TCase{"a.bmp", false, false}, TCase{"b.jpg", false, true}, TCase{"c.png", true, true},
                         TCase{"d.webp", false, true}, TCase{"e.webp", true, true}, TCase{"f.tif", true, true}}) {
    const std::string path = dir / c.name;
    { std::ofstream(path, std::ios::binary) << "old contents"; }
    TJob cancelled;
    cancelled.cancelled = true;
    {
      TJobScope scope(&cancelled);
      EXPECT_THROW(SavePicture(path, pic, 80, c.lossless), ECancelled) << c.name;
    }
    const std::vector<uint8_t> old = ReadAll(path);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old contents") << c.name;
    for (const auto& e : fs::directory_iterator(dir.path))
      EXPECT_EQ(e.path().filename().string().find(".vorbel-"), std::string::npos) << c.name;

    TJob job;
    {
      TJobScope scope(&job);
      SavePicture(path, pic, 80, c.lossless);
    }
    if (c.progress) {
      EXPECT_GT(job.total.load(), 0) << c.name;
      EXPECT_EQ(job.done.load(), job.total.load()) << c.name;
    }
    if (c.lossless || std::string(c.name) == "a.bmp") {
      TBitmap back;
      LoadPicture(path, back);
      ExpectSamePixels(back, pic);
    }
  }
}

namespace {

// The hidden temporary files in the folder.
std::vector<std::string> Temporaries(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir.path))
    if (e.path().filename().string().find(".vorbel-") != std::string::npos) found.push_back(e.path().filename());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// Under a file size limit the write fails with "File too large" instead of the signal ending
// the program: the old file stays and no temporary is left.
TEST(PictureIO, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
  TempDir dir;
  const std::string target = dir / "big.bmp";
  { std::ofstream(target, std::ios::binary) << "old contents"; }
  TBitmap big(400, 300);
  ExpectChildSucceeds([&] {
    LetWritesFailPastFileSizeLimit();
    struct rlimit lim {
      64 * 1024, RLIM_INFINITY
    };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    try {
      big.SaveToFile(target);
    } catch (const EFileError& e) {
      return std::string(e.what()).find("Cannot write " + target + ": File too large") == 0 ? 0 : 2;
    }
    return 1;
  });
  const std::vector<uint8_t> old = ReadAll(target);
  EXPECT_EQ(std::string(old.begin(), old.end()), "old contents");
  EXPECT_TRUE(Temporaries(dir).empty());
}

// Saving over a file keeps it the same file for everyone who knew it: its owner and group (as
// far as the saver may give them), and every hard link to it.
TEST(PictureIO, SavingOverAFileKeepsItsOwnerGroupAndOtherLinks) {
  TempDir dir;
  TBitmap pic;
  Picture(pic);
  const std::vector<uint8_t> expected = pic.SaveToMemory();
  const std::string target = dir / "pic.bmp", other = dir / "other name.bmp";
  TBitmap(5, 5).SaveToFile(target);
  ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
  // A killed save's temporary goes on this path too.
  { std::ofstream(dir / ".pic.bmp.vorbel-st4le1") << "x"; }
  struct stat old {};
  ::stat(target.c_str(), &old);
  pic.SaveToFile(target);
  struct stat now {};
  ::stat(target.c_str(), &now);
  EXPECT_EQ(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_nlink, 2u);
  EXPECT_EQ(ReadAll(other), expected);
  EXPECT_EQ(ReadAll(target), expected);
  EXPECT_TRUE(Temporaries(dir).empty());

  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  constexpr uid_t kUser = 65534;
  const std::string owned = dir / "owned.bmp";
  TBitmap(5, 5).SaveToFile(owned);
  ASSERT_EQ(::chown(owned.c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chmod(owned.c_str(), 02640), 0);
  pic.SaveToFile(owned);
  ::stat(owned.c_str(), &now);
  EXPECT_EQ(now.st_uid, kUser);
  EXPECT_EQ(now.st_gid, kUser);
  EXPECT_EQ(now.st_mode & 07777, 02640u);  // set after the owner: the set-group bit survives
  EXPECT_EQ(ReadAll(owned), expected);
}

// A save killed part way leaves its temporary, named after the target; the next save of that
// target removes it. Another target's temporary, and one a save in progress holds, stay.
TEST(PictureIO, TheNextSaveRemovesTheTemporaryAKilledSaveLeft) {
  TempDir dir;
  const std::string target = dir / "pic.bmp";
  { std::ofstream(target, std::ios::binary) << "old contents"; }
  EXPECT_EXIT(
      {
        WriteFileSafely(target, [](TByteSink& sink) {
          const std::vector<uint8_t> part(3 << 20, 7);
          sink.Write(part.data(), part.size());
          ::raise(SIGKILL);
        });
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  std::vector<std::string> left = Temporaries(dir);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".pic.bmp.vorbel-")) << left[0];
  EXPECT_EQ(left[0].size(), std::string(".pic.bmp.vorbel-XXXXXX").size());
  const std::vector<uint8_t> old = ReadAll(target);
  EXPECT_EQ(std::string(old.begin(), old.end()), "old contents");

  const std::string otherTarget = dir / ".other.bmp.vorbel-abcdef", busy = dir / ".pic.bmp.vorbel-locked";
  { std::ofstream(otherTarget) << "x"; }
  { std::ofstream(busy) << "x"; }
  const int held = ::open(busy.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  TBitmap pic;
  Picture(pic);
  pic.SaveToFile(target);
  ::close(held);
  EXPECT_EQ(Temporaries(dir), (std::vector<std::string>{".other.bmp.vorbel-abcdef", ".pic.bmp.vorbel-locked"}));
  EXPECT_EQ(ReadAll(target), pic.SaveToMemory());
}
