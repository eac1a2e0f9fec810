// Opening and saving pictures by extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/errors.h"
#include "platform/jpeg.h"
#include "platform/picture_io.h"

using namespace vorbel;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vorbel-picio-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void Picture(TBitmap& b) {
  b.SetSize(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) b.Canvas().SetPixels(x, y, RGB(x * 10, y * 15, 90));
}

}  // namespace

TEST(PictureIO, KindComesFromTheExtensionInAnyCase) {
  struct Case { const char* path; TPictureKind kind; } cases[] = {
      {"a.bmp", TPictureKind::Bmp},         {"/x/y/A.BMP", TPictureKind::Bmp}, {"p.jpg", TPictureKind::Jpeg},
      {"p.JPEG", TPictureKind::Jpeg},       {"p.JpG", TPictureKind::Jpeg},     {"p.png", TPictureKind::Png},
      {"P.PnG", TPictureKind::Png},         {"a.WebP", TPictureKind::Webp},    {"t.tif", TPictureKind::Tiff},
      {"t.TIFF", TPictureKind::Tiff},       {"g.Gif", TPictureKind::Gif},      {"p.xcf", TPictureKind::Unknown},
      {"bmp", TPictureKind::Unknown},       {"dir.bmp/file", TPictureKind::Unknown}, {"dir.png/", TPictureKind::Unknown},
      {"p.jpg.txt", TPictureKind::Unknown}, {"", TPictureKind::Unknown}};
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
  for (auto [name, q] : {std::pair{"b.jpeg", 25}, std::pair{"c.JPG", 90}}) {
    TJPEGImage j;
    j.SetCompressionQuality(q);
    j.Assign(pic);
    EXPECT_EQ(ReadAll(dir / name), j.Data()) << name;
  }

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
  for (const char* name : {"a.xcf", "b.gif", "c.TIF"}) {
    try {
      SavePicture(dir / name, pic);
      ADD_FAILURE() << "saved " << name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("not supported"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(".png or .webp"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path));

  // A JPEG named .bmp, a BMP named .jpg and an unknown type all leave the picture as it was.
  SavePicture(dir / "real.jpg", pic);
  SavePicture(dir / "real.bmp", pic);
  fs::copy_file(dir / "real.jpg", dir / "fake.bmp");
  fs::copy_file(dir / "real.bmp", dir / "fake.jpg");
  fs::copy_file(dir / "real.bmp", dir / "a.xcf");
  fs::copy_file(dir / "real.bmp", dir / "bmp.png");
  fs::copy_file(dir / "real.jpg", dir / "jpg.webp");
  fs::copy_file(dir / "real.bmp", dir / "bmp.gif");
  fs::copy_file(dir / "real.jpg", dir / "jpg.tif");
  TBitmap dest(3, 2);
  dest.Canvas().SetPixels(1, 1, clRed);
  EXPECT_THROW(LoadPicture(dir / "fake.bmp", dest), EInvalidGraphic);
  EXPECT_THROW(LoadPicture(dir / "fake.jpg", dest), EJPEGError);
  try {
    LoadPicture(dir / "a.xcf", dest);
    ADD_FAILURE() << "opened a.xcf";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find(".webp, .tif, .tiff or .gif"), std::string::npos) << e.what();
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
