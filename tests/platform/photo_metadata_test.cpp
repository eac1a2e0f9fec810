// A photograph's EXIF, XMP and IPTC kept through a save in every format that holds them, changed
// to fit the new file. The fixtures in photos/ come from photos/make_photos.py.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/metadata.h"
#include "platform/picture_io.h"

using namespace vorbel;

namespace {

std::string Photo(const std::string& name) { return std::string(VORBEL_SOURCE_DIR) + "/tests/platform/photos/" + name; }
std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "vorbel-meta-" + std::to_string(::getpid()) + "-" + name;
}

}  // namespace

TEST(PhotoMetadata, OpeningKeepsWhatTheFileCarries) {
  for (const char* name : {"meta.jpg", "meta.png"}) {
    TBitmap b;
    TLoadReport r = LoadPicture(Photo(name), b);
    ASSERT_NE(r.Metadata, nullptr) << name;
    EXPECT_EQ(r.Metadata->Value("Exif.Image.Make"), "Vorbel Test Camera") << name;
    EXPECT_NE(r.Metadata->Value("Exif.GPSInfo.GPSLatitude"), "") << name;
    EXPECT_EQ(r.Metadata->Value("Iptc.Application2.Copyright"), "Vorbel Test Copyright") << name;
    EXPECT_NE(r.Metadata->Value("Xmp.dc.rights").find("Vorbel Test Rights"), std::string::npos) << name;
    EXPECT_EQ(r.Metadata->Value("Exif.Image.NoSuchTag"), "") << name;
  }
  // A file without any has none.
  TBitmap b;
  EXPECT_EQ(LoadPicture(Photo("upright.png"), b).Metadata, nullptr);
}

TEST(PhotoMetadata, SavingWritesItBackFittedToTheNewFile) {
  TBitmap b;
  TLoadReport r = LoadPicture(Photo("meta.jpg"), b);
  ASSERT_NE(r.Metadata, nullptr);
  ASSERT_EQ(r.Metadata->Value("Exif.Image.Orientation"), "6");
  ASSERT_NE(r.Metadata->Value("Exif.Thumbnail.JPEGInterchangeFormat"), "");
  ASSERT_EQ(b.Width(), 16);  // turned upright on opening
  struct Case {
    const char* name;
    bool iptc;  // WebP holds no IPTC
  } cases[] = {{"out.jpg", true}, {"out.png", true}, {"out.webp", false}, {"out.tif", true}};
  for (const Case& c : cases) {
    const std::string path = Temp(c.name);
    SavePicture(path, b, 90, false, r.Metadata.get());
    std::vector<uint8_t> file = ReadFileBytes(path, 1 << 24);
    std::shared_ptr<const TPictureMetadata> back = TPictureMetadata::Read(file.data(), file.size());
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_EQ(back->Value("Exif.Image.Make"), "Vorbel Test Camera") << c.name;
    EXPECT_EQ(back->Value("Exif.Image.DateTime"), "2024:05:06 07:08:09") << c.name;
    EXPECT_EQ(back->Value("Exif.Image.Orientation"), "1") << c.name;
    EXPECT_EQ(back->Value("Exif.Photo.PixelXDimension"), "16") << c.name;
    EXPECT_EQ(back->Value("Exif.Photo.PixelYDimension"), "24") << c.name;
    EXPECT_EQ(back->Value("Exif.Photo.ColorSpace"), "1") << c.name;
    EXPECT_EQ(back->Value("Exif.Thumbnail.JPEGInterchangeFormat"), "") << c.name;
    EXPECT_NE(back->Value("Exif.GPSInfo.GPSLatitude"), "") << c.name;
    EXPECT_NE(back->Value("Xmp.dc.rights").find("Vorbel Test Rights"), std::string::npos) << c.name;
    if (c.iptc) EXPECT_EQ(back->Value("Iptc.Application2.Copyright"), "Vorbel Test Copyright") << c.name;
    // The pixels are what was saved, and the file opens upright (Orientation 1).
    TBitmap again;
    LoadPicture(path, again);
    EXPECT_EQ(again.Width(), 16) << c.name;
    EXPECT_EQ(again.Height(), 24) << c.name;
    std::remove(path.c_str());
  }
  // Without metadata nothing is written.
  const std::string path = Temp("plain.jpg");
  SavePicture(path, b, 90);
  std::vector<uint8_t> file = ReadFileBytes(path, 1 << 24);
  EXPECT_EQ(TPictureMetadata::Read(file.data(), file.size()), nullptr);
  std::remove(path.c_str());
}

TEST(PhotoMetadata, WhatExivCannotWriteLeavesTheFileAsEncoded) {
  TBitmap b;
  TLoadReport r = LoadPicture(Photo("meta.jpg"), b);
  ASSERT_NE(r.Metadata, nullptr);
  // Bytes that are no picture exiv2 knows: nothing is written into them.
  std::vector<uint8_t> junk(100, 0x42), before = junk;
  EXPECT_FALSE(r.Metadata->WriteInto(junk, 16, 24));
  EXPECT_EQ(junk, before);
  // Unreadable metadata opens the pixels and says so; the picture keeps none.
  std::vector<uint8_t> bytes = ReadFileBytes(Photo("meta.jpg"), 1 << 20);
  bool unreadable = false;
  EXPECT_NE(TPictureMetadata::Read(bytes.data(), bytes.size(), &unreadable), nullptr);
  EXPECT_FALSE(unreadable);
  EXPECT_EQ(TPictureMetadata::Read(junk.data(), junk.size(), &unreadable), nullptr);
}
