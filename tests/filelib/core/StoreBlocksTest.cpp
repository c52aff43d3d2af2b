// The ICC profile a writer takes from the store: stored bytes, or the
// content of the profile file the store names, read only up to the bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"
#include "filelib/core/ZrStoreBlocks.h"
#include "support/filelib/TempFolder.h"
#include "tests/filelib/core/ErrorCheck.h"

namespace {

long NameProfile(CZrImageInfo* store, const std::string& path) {
  return TakeCode(store->SetValue(kZrKeyIccProfile, kZrTypeFileName, static_cast<uint32_t>(path.size() + 1),
                                  path.c_str(), 0));
}

TEST(StoreBlocks, ProfileFromStoredBytesOrANamedFile) {
  zrtest::TempFolder folder;
  const std::vector<uint8_t> bytes = zrtest::PatternBytes(3000);
  CZrImageInfo store;
  std::vector<uint8_t> profile(5, 1);
  // No key: nothing, and no error.
  ASSERT_EQ(0, TakeCode(ZrGetIccProfile(&store, &profile, 7)));
  EXPECT_TRUE(profile.empty());
  ASSERT_EQ(0, TakeCode(store.DeclareKey(kZrKeyIccProfile)));
  ASSERT_EQ(0, TakeCode(store.SetValue(kZrKeyIccProfile, kZrTypeBytes, 3000, bytes.data(), 0)));
  ASSERT_EQ(0, TakeCode(ZrGetIccProfile(&store, &profile, 7)));
  EXPECT_EQ(bytes, profile);
  ASSERT_EQ(0, NameProfile(&store, folder.Write("p.icc", bytes)));
  profile.clear();
  ASSERT_EQ(0, TakeCode(ZrGetIccProfile(&store, &profile, 7)));
  EXPECT_EQ(bytes, profile);
  // A named file that is not there fails and leaves nothing.
  ASSERT_EQ(0, NameProfile(&store, folder.File("missing.icc")));
  EXPECT_NE(0, TakeCode(ZrGetIccProfile(&store, &profile, 7)));
  EXPECT_TRUE(profile.empty());
}

// A profile file over 64 MiB (sparse, so nothing is written to disk) is
// refused before anything is allocated for it; one of exactly 64 MiB is read.
TEST(StoreBlocks, ProfileFileSizeIsBounded) {
  zrtest::TempFolder folder;
  CZrImageInfo store;
  ASSERT_EQ(0, TakeCode(store.DeclareKey(kZrKeyIccProfile)));
  for (uint32_t size : {kZrMaxProfileFileSize + 1, kZrMaxProfileFileSize}) {
    SCOPED_TRACE(size);
    const std::string path = folder.Write("big.icc", {});
    ASSERT_EQ(0, ::truncate(path.c_str(), static_cast<off_t>(size)));
    ASSERT_EQ(0, NameProfile(&store, path));
    std::vector<uint8_t> profile;
    const long code = TakeCode(ZrGetIccProfile(&store, &profile, 7));
    if (size > kZrMaxProfileFileSize) {
      EXPECT_EQ(1014, code);
      EXPECT_TRUE(profile.empty());
      EXPECT_EQ(0u, profile.capacity());
    } else {
      EXPECT_EQ(0, code);
      EXPECT_EQ(size, profile.size());
    }
  }
}

}  // namespace
