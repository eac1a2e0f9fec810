// The metadata of an opened photograph belongs to the document: it comes with the Open step,
// goes back and forth with undo and redo, and is written by Save unless told not to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/metadata.h"
#include "platform/picture_io.h"
#include "surface/history.h"
#include "surface/picture_commands.h"
#include "tool_test_support.h"

using namespace vorbel;
using namespace vorbel::tool_test;

namespace {

// Builds the path from the source directory given at build time, so the photos are found whatever
// the working directory is.
std::string Photo(const std::string& name) { return std::string(VORBEL_SOURCE_DIR) + "/tests/platform/photos/" + name; }

class PictureMetadata : public ::testing::Test {
 public:
  void SetUp() override { SetHost(&host); }
  void TearDown() override { SetHost(nullptr); }
  // Reads the camera maker from the history's current metadata. "(none)" stands for a null
  // pointer, which keeps "no metadata" apart from a tag's value.
  std::string Make() const {
    const auto& m = art.History().Metadata();
    return m ? m->Value("Exif.Image.Make") : "(none)";
  }
  THeadlessHost host;
  TzelDrawImage art;
};

}  // namespace

TEST_F(PictureMetadata, TravelsWithTheStepsThatBroughtIt) {
  EXPECT_EQ(Make(), "(none)");
  ASSERT_TRUE(OpenPicture(art, Photo("meta.jpg"), std::nullopt));
  EXPECT_EQ(Make(), "Vorbel Test Camera");
  ASSERT_TRUE(OpenPicture(art, Photo("upright.png"), std::nullopt));
  EXPECT_EQ(Make(), "(none)");
  art.Undo();
  EXPECT_EQ(Make(), "Vorbel Test Camera");
  art.Redo();
  EXPECT_EQ(Make(), "(none)");
  // Goes back to the photograph first. After the redo the maker already reads "(none)", so only
  // from here does the next check show that a new painting drops the metadata.
  art.Undo();
  NewPainting(art);
  EXPECT_EQ(Make(), "(none)");
  art.Undo();
  EXPECT_EQ(Make(), "Vorbel Test Camera");
  // A step that changes only the metadata is still a step.
  const int steps = art.History().UndoCount();
  {
    // The scope ends with the inner block, so the step is closed before the undo count is
    // compared. No pixel changes inside it.
    TStepScope step(art, "Strip");
    art.History().SetMetadata(nullptr);
  }
  EXPECT_EQ(art.History().UndoCount(), steps + 1);
  art.Undo();
  EXPECT_EQ(Make(), "Vorbel Test Camera");
}

TEST_F(PictureMetadata, SaveWritesItUnlessStripped) {
  ASSERT_TRUE(OpenPicture(art, Photo("meta.jpg"), std::nullopt));
  // The process id in the names keeps test runs that share a temporary directory from overwriting
  // each other's files.
  const std::string kept = ::testing::TempDir() + "vorbel-kept-" + std::to_string(::getpid()) + ".jpg";
  const std::string stripped = ::testing::TempDir() + "vorbel-stripped-" + std::to_string(::getpid()) + ".jpg";
  ASSERT_TRUE(SavePictureFile(art, kept, 90));
  // Same picture and quality as the call above; the two extra arguments are the only difference,
  // so they account for the metadata missing from this file.
  ASSERT_TRUE(SavePictureFile(art, stripped, 90, false, false));
  std::vector<uint8_t> a = ReadFileBytes(kept, 1 << 24), b = ReadFileBytes(stripped, 1 << 24);
  auto ma = TPictureMetadata::Read(a.data(), a.size()), mb = TPictureMetadata::Read(b.data(), b.size());
  // Stops the test on null, because the next checks dereference this pointer.
  ASSERT_NE(ma, nullptr);
  EXPECT_EQ(ma->Value("Exif.Image.Make"), "Vorbel Test Camera");
  EXPECT_NE(ma->Value("Exif.GPSInfo.GPSLatitude"), "");
  EXPECT_EQ(mb, nullptr);
  std::remove(kept.c_str());
  std::remove(stripped.c_str());
}
