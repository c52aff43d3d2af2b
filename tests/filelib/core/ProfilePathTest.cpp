/*
 * Checks that a profile path is built from the environment's folder and a file name, and refused
 * when either is absent or the buffer is too small.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filelib/core/ZrflProfileDirectory.h"
#include "support/filelib/ScopedEnv.h"

namespace {

// Folder and name must fit the buffer with their NUL; otherwise the path is
// refused, never cut.
TEST(ProfilePath, FolderAndNameWithinTheBuffer) {
  zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", "C:\\Common");
  char path[260];
  ASSERT_TRUE(ZrflGetProfilePath("ZRsRGB.icm", path));
  EXPECT_STREQ(path, "C:\\Common\\Zerin\\Profiles\\ZRsRGB.icm");
  const size_t length = std::strlen("C:\\Common\\Zerin\\Profiles\\ZRsRGB.icm");
  char exact[64];
  // The path has 35 characters, so 36 bytes succeed and 35 fail.
  EXPECT_TRUE(ZrflGetProfilePath("ZRsRGB.icm", exact, static_cast<uint32_t>(length + 1)));
  EXPECT_FALSE(ZrflGetProfilePath("ZRsRGB.icm", exact, static_cast<uint32_t>(length)));
  EXPECT_FALSE(ZrflGetProfilePath(nullptr, path));
  // The folder part takes 25 characters, so 235 more fill all 260 and leave no room for the NUL.
  const std::string longName(260 - 25, 'n');
  EXPECT_FALSE(ZrflGetProfilePath(longName.c_str(), path));
  zrtest::ScopedEnv none("ZRFL_COMMON_FILES_DIR", nullptr);
  EXPECT_FALSE(ZrflGetProfilePath("ZRsRGB.icm", path));
}

}  // namespace
