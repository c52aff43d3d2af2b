// Where lens data comes from: the lens model of an image, the lens file's
// path and reading it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "devfilters/lens/CFisheyeFilter.h"
#include "devfilters/lens/ZrLensFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"
#include "support/lens/LensFileBuilder.h"
#include "support/framework/PlavexTestImage.h"
#include "LensTestStore.h"

namespace {

using zrtest::ErrorCode;

// Each row fills a new store with just the keys it names. LensData puts 42 at byte 6 and 99 at
// byte 11, so the model returned tells which byte was read. The 0102 row also sets the matching
// range and still expects 0: once lens data is there, the range is no fallback.
TEST(LensDetection, ModelFromLensDataOrRange) {
  struct Row {
    const char* name;
    const char* version;  // null: no lens data
    bool range;
    // Fourth value of the range; the first three stay 10.5, 10.5 and 2.8. With 2.8 the whole range
    // matches model 128, with 4.0 this one value breaks the match.
    double range3;
    uint8_t model;
  } rows[] = {
      {"0100 takes byte 6", "0100", false, 0, 42},
      {"0101 takes byte 11", "0101", false, 0, 99},
      {"0102 gives 0 despite the range", "0102", true, 2.8, 0},
      {"range of the 10.5 mm lens", nullptr, true, 2.8, 128},
      {"another range", nullptr, true, 4.0, 0},
      {"nothing", nullptr, false, 0, 0},
  };
  for (const Row& r : rows) {
    zrtest::LensStore s;
    if (r.version) s.LensData(r.version, 42, 99);
    if (r.range) s.LensRange(10.5, 10.5, 2.8, r.range3);
    EXPECT_EQ(DetectFisheyeLensModel(s.info), r.model) << r.name;
  }
  EXPECT_EQ(DetectFisheyeLensModel(nullptr), 0);
}

TEST(LensFilePath, ProfileFolderAndName) {
  char path[260];
  {
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", "C:\\Common");
    ASSERT_EQ(GetLensFilePath(path, 128), 0);
    EXPECT_STREQ(path, "C:\\Common\\Zerin\\Profiles\\Zr0080.lns");
    // The marker shows that a refused model leaves the caller's buffer as it was.
    std::strcpy(path, "untouched");
    EXPECT_EQ(GetLensFilePath(path, 127), -1);
    EXPECT_STREQ(path, "untouched");
  }
  {
    // A value that cannot be read counts as empty.
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", nullptr);
    ASSERT_EQ(GetLensFilePath(path, 128), 0);
    EXPECT_STREQ(path, "\\Zerin\\Profiles\\Zr0080.lns");
  }
  // Folder and name must fit 259 characters: "\Zerin\Profiles\Zr0080.lns" is 26.
  for (size_t n : {size_t(233), size_t(234), size_t(5000)}) {
    // 233 + 26 = 259 characters, which with the terminating null fill the 260-byte buffer; 234 is
    // the first length that no longer fits.
    std::string value(n, 'a');
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", value.c_str());
    std::strcpy(path, "untouched");
    const long result = GetLensFilePath(path, 128);
    if (n <= 233) {
      EXPECT_EQ(result, 0) << n;
      EXPECT_EQ(std::strlen(path), 259u);
    } else {
      EXPECT_EQ(result, -1) << n;
      EXPECT_STREQ(path, "untouched");
    }
  }
}

// Reads the lens file of a folder through the criteria of model 128.
long ReadFrom(const zrtest::TempFolder& common) {
  zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", common.Path().c_str());
  CZrLensInformation::Holder holder;
  CFisheyeFilter::CLensCriteria criteria(128);
  // The helper returns a value, so it uses EXPECT; the fatal ASSERT forms need a void function.
  EXPECT_EQ(ErrorCode(criteria.CreateLensInformation(holder)), 0);
  const long code = ErrorCode(criteria.ReadLensFile(holder));
  // Deleting the object nulls its holder, so the holder has nothing left to release when it goes
  // out of scope.
  delete holder.Get();
  return code;
}

TEST(LensFile, OnlyAWholeRecordIsRead) {
  const std::vector<uint8_t> good = zrtest::LensRecordBytes(zrtest::PatternLensTables());
  zrtest::LensRecordOptions v1;
  v1.version = 1;
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    // 0 for a record read, 3000 for a file that opens but is not a valid whole record. A file that
    // cannot be opened gives 3001 instead.
    long code;
  } rows[] = {
      {"whole record", good, 0},
      {"empty", {}, 3000},
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 100), 3000},
      {"one byte long", [&] { auto b = good; b.push_back(1); return b; }(), 3000},
      {"version 1", zrtest::LensRecordBytes(zrtest::PatternLensTables(), v1), 3000},
  };
  for (const Row& r : rows) {
    zrtest::TempFolder common;
    zrtest::WriteLensFile(common.Path(), r.bytes);
    EXPECT_EQ(ReadFrom(common), r.code) << r.name;
  }
}

TEST(LensFile, LongSparseFileIsRefusedAtOnce) {
  zrtest::TempFolder common;
  const std::string path = zrtest::WriteLensFile(common.Path(), {});
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Lengthens the empty file to 100 MiB without writing any data, so its size alone is far from
  // that of a record.
  ASSERT_EQ(::ftruncate(fd, 100L * 1024 * 1024), 0);
  ::close(fd);
  EXPECT_EQ(ReadFrom(common), 3000);
}

TEST(LensFile, MissingOrUnreadable) {
  zrtest::TempFolder common;
  EXPECT_EQ(ReadFrom(common), 3001);
  // A folder in the file's place cannot be opened as a file.
  common.Write("Zerin/Profiles/Zr0080.lns/inside", {1});
  EXPECT_EQ(ReadFrom(common), 3001);
}

TEST(LensFile, ModelWithoutFile) {
  CZrLensInformation::Holder holder;
  CFisheyeFilter::CLensCriteria criteria(5);
  // Creating the object succeeds even for model 5; the refusal comes only when its file is asked
  // for.
  ASSERT_EQ(ErrorCode(criteria.CreateLensInformation(holder)), 0);
  IPlavexError* err = criteria.ReadLensFile(holder);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Error: fisheye lens model is not supported.");
  err->Release();
  delete holder.Get();
}

}  // namespace
