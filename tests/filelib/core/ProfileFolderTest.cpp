// The development code's profile-folder rule: a value that cannot be read
// is empty, and the folder still ends in "Zerin\Profiles\".
#include <gtest/gtest.h>

#include <string>

#include "filelib/core/CZrString.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "support/filelib/ScopedEnv.h"

namespace {

TEST(ProfileFolder, ValueOrEmpty) {
  struct Row {
    const char* value;  // null: no value
    const char* folder;
  } rows[] = {
      {nullptr, "\\Zerin\\Profiles\\"},
      {"", "\\Zerin\\Profiles\\"},
      {"C:\\Common Files", "C:\\Common Files\\Zerin\\Profiles\\"},
      {"C:\\Common Files\\", "C:\\Common Files\\Zerin\\Profiles\\"},
      {"/opt/common/", "/opt/common/Zerin\\Profiles\\"},
  };
  for (const Row& r : rows) {
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", r.value);
    CZrString folder;
    GetProfileFolder(folder);
    EXPECT_STREQ(folder.GetString(), r.folder) << (r.value ? r.value : "(none)");
  }
}

TEST(ProfileFolder, LongValueIsReadWhole) {
  const std::string value(1000, 'v');
  zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", value.c_str());
  CZrString folder;
  GetProfileFolder(folder);
  EXPECT_EQ(std::string(folder.GetString()), value + "\\Zerin\\Profiles\\");
}

}  // namespace
