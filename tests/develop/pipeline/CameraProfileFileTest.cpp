// The file of a camera profile with the camera's own curve: the image's
// serial number unless another holder has that name, the same file while
// the bytes stay, a new number for new bytes, deleted with its owner.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "develop/pipeline/CZLImageAttributes.h"
#include "develop/pipeline/CZrCameraProfileFile.h"
#include "filelib/core/CZrClaimedFile.h"
#include "support/filelib/TempFolder.h"

namespace {

std::string Name(uint32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "Zrp_U%08u.icm", static_cast<unsigned>(n));
  return name;
}

TEST(CameraProfileFile, TakesTheSerialNumberOrTheNextFreeOne) {
  zrtest::TempFolder dir;
  const std::string folder = dir.Path() + "/";
  const std::vector<uint8_t> a(64, 1), b(80, 2);
  const uint32_t serial = CZLImageAttributes::TakeSerial() + 1;
  // Another process's file has the serial's name.
  CZrClaimedFile theirs;
  ASSERT_TRUE(theirs.Claim([&](uint32_t) { return folder + Name(serial); }, b.data(), b.size()));
  std::string first;
  {
    CZrCameraProfileFile file(serial);
    first = file.Keep(folder.c_str(), a);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, folder + Name(serial));
    EXPECT_EQ(dir.Read(first.substr(folder.size())), a);
    EXPECT_EQ(file.Keep(folder.c_str(), a), first);
    const std::string second = file.Keep(folder.c_str(), b);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_FALSE(dir.Exists(first.substr(folder.size())));
    EXPECT_EQ(dir.Read(second.substr(folder.size())), b);
    first = second;
  }
  EXPECT_FALSE(dir.Exists(first.substr(folder.size())));
  EXPECT_EQ(dir.Read(Name(serial)), b);
}

TEST(CameraProfileFile, AFreeSerialNameIsTaken) {
  zrtest::TempFolder dir;
  const std::string folder = dir.Path() + "/";
  const std::vector<uint8_t> a(64, 1);
  const uint32_t serial = CZLImageAttributes::TakeSerial();
  CZrCameraProfileFile file(serial);
  EXPECT_EQ(file.Keep(folder.c_str(), a), folder + Name(serial));
  EXPECT_EQ(file.GetPath(), folder + Name(serial));
  EXPECT_TRUE(CZrCameraProfileFile(serial + 1000).Keep(nullptr, a).empty());
}

}  // namespace
