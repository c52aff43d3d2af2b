// Two hosts on one profile folder, each with its own library state (handles
// from 1, a start-up clean-up of its own): the profiles one host writes for
// its images are neither overwritten nor deleted by the other's opens,
// decodes, closes and starts, so every decode converts from its own
// profile.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filelib/DevelopmentEntryFixture.h"
#include "filelib/SessionProfileFolder.h"
#include "filelib/core/CZrClaimedFile.h"
#include "support/filelib/SharedFolderFiles.h"
#include "support/session/SessionFixture.h"

namespace {

using devtest::DevelopmentEntry;

// The standard profiles, the camera base profiles and the lens file.
class DevelopmentProfiles : public zrtest::SessionProfileFolder {
 public:
  DevelopmentProfiles()
      : SessionProfileFolder({"ZRsRGB.icm", "ZRAdobe.icm", "ZRNTSC.icm", "ZrCMYK.icm", "ZRGrayG22.icm", "ZRLab.icm",
                              "ZrLch2.icm", "ZRRBase_QRW.icm", "ZRR7_QRW.icm", "Zr0080.lns"}) {}
  // The names of the folder that start with prefix.
  std::vector<std::string> Named(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& name : List())
      if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
    return found;
  }
};

// One host's view of one open file.
struct Host {
  DevelopmentEntry entry;
  uint32_t handle = 0;

  // Opens the file; a JPEG converts to the folder's sRGB profile.
  bool Open(const std::vector<uint8_t>& file, const DevelopmentProfiles& folder, bool jpeg) {
    handle = entry.Open(file);
    return handle != 0 && (!jpeg || entry.ColourOptions(handle, 1, folder.Profile("ZRsRGB.icm").c_str(), 0) == 0);
  }
  // The whole image; empty when a command fails.
  std::vector<uint8_t> Deliver() {
    int result = -1;
    std::vector<uint8_t> out = entry.DeliverAll(handle, nullptr, &result);
    return result == 0 ? out : std::vector<uint8_t>();
  }
};

// The file's output when its host is alone.
std::vector<uint8_t> Alone(const std::vector<uint8_t>& file, const DevelopmentProfiles& folder, bool jpeg) {
  Host host;
  if (!host.Open(file, folder, jpeg)) return {};
  std::vector<uint8_t> out = host.Deliver();
  host.entry.Close(host.handle);
  return out;
}

class SharedProfileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wide = sessionfix::ReadFile(zrtest::kWideGamutProfile);
    pro = sessionfix::ReadFile(zrtest::kProPhotoProfile);
    if (wide.empty() || pro.empty()) GTEST_SKIP() << "colord's profiles are not installed";
  }
  DevelopmentProfiles folder;
  std::vector<uint8_t> wide, pro;
};

TEST_F(SharedProfileFolder, AnotherHostsSessionsLeaveAnEmbeddedProfileCopyAlone) {
  const std::vector<uint8_t> jpegWide = zrtest::JpegWithProfile(wide, 48, 32);
  const std::vector<uint8_t> jpegPro = zrtest::JpegWithProfile(pro, 48, 32);
  const std::vector<uint8_t> refWide = Alone(jpegWide, folder, true), refPro = Alone(jpegPro, folder, true);
  ASSERT_FALSE(refWide.empty());
  ASSERT_FALSE(refPro.empty());
  ASSERT_NE(refWide, refPro);

  Host mine;
  ASSERT_TRUE(mine.Open(jpegWide, folder, true));
  {
    // The other host starts (its clean-up runs) and opens its file under
    // the same handle.
    Host other;
    ASSERT_TRUE(other.Open(jpegPro, folder, true));
    ASSERT_EQ(other.handle, mine.handle);
    EXPECT_EQ(folder.Named("Zrblp_EmbeddedOut").size(), 2u);
    EXPECT_EQ(mine.Deliver(), refWide);
    EXPECT_EQ(other.Deliver(), refPro);
    EXPECT_EQ(other.entry.Close(other.handle), 0);
  }
  // The other's close and stop took only its own copy: the next decode
  // (the default output mode builds the chain again) reads this one's.
  EXPECT_EQ(folder.Named("Zrblp_EmbeddedOut").size(), 1u);
  EXPECT_EQ(mine.Deliver(), refWide);
  EXPECT_EQ(mine.entry.Close(mine.handle), 0);
  EXPECT_TRUE(folder.Named("Zrblp_").empty());
}

TEST_F(SharedProfileFolder, ACopyDeletedBehindTheLibrarysBackFailsTheDecode) {
  const std::vector<uint8_t> jpegWide = zrtest::JpegWithProfile(wide, 48, 32);
  Host mine;
  ASSERT_TRUE(mine.Open(jpegWide, folder, true));
  const std::vector<std::string> copies = folder.Named("Zrblp_EmbeddedOut");
  ASSERT_EQ(copies.size(), 1u);
  // Clean-ups of every host pass a held copy over.
  EXPECT_FALSE(CZrClaimedFile::DeleteUnheld(folder.Profile(copies[0]).c_str()));
  // Deleted by someone who asks nobody, its name is free for another host,
  // whose profile the decode must not take for its own.
  ASSERT_EQ(std::remove(folder.Profile(copies[0]).c_str()), 0);
  Host other;
  ASSERT_TRUE(other.Open(zrtest::JpegWithProfile(pro, 48, 32), folder, true));
  EXPECT_EQ(folder.Named("Zrblp_EmbeddedOut"), copies);
  int result = -1;
  mine.entry.DeliverAll(mine.handle, nullptr, &result);
  EXPECT_NE(result, 0);
  EXPECT_EQ(mine.entry.Close(mine.handle), 0);
  // The other's copy outlives this host's close.
  EXPECT_EQ(folder.Named("Zrblp_EmbeddedOut"), copies);
}

}  // namespace
