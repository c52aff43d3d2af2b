// The lens cache: one lens information per model, shared by the fisheye
// filters, read once and destroyed with its last filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "devfilters/lens/CFisheyeFilter.h"
#include "framework/base/ZrErrorCodes.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"
#include "support/lens/LensFileBuilder.h"
#include "LensTestStore.h"

namespace {

using zrtest::ErrorCode;

struct LensCache : testing::Test {
  void SetUp() override {
    manager = zrtest::MakeManager(256);
    ASSERT_NE(manager, nullptr);
    path = zrtest::WriteLensFile(common.Path(), zrtest::LensRecordBytes(zrtest::PatternLensTables()));
    store.Fisheye();
  }
  void TearDown() override { manager->Release(); }
  void RemoveFile() { std::filesystem::remove(path); }

  IPlavexManager* manager = nullptr;
  zrtest::TempFolder common;
  zrtest::ScopedEnv env{"ZRFL_COMMON_FILES_DIR", common.Path().c_str()};
  std::string path;
  zrtest::LensStore store;
};

TEST_F(LensCache, FiltersShareOneObjectAndOneRead) {
  CFisheyeFilter::CliManager& cache = CFisheyeFilter::LensCache();
  const long before = cache.GetEntryCount();
  {
    CFisheyeFilter a(manager), b(manager);
    ASSERT_EQ(ErrorCode(a.SetLensFromImageInfo(store.info)), 0);
    // The second filter finds the object in the cache: no file needed.
    RemoveFile();
    ASSERT_EQ(ErrorCode(b.SetLensFromImageInfo(store.info)), 0);
    EXPECT_TRUE(a.HasLensData());
    EXPECT_EQ(a.GetLensInformation(), b.GetLensInformation());
    EXPECT_EQ(a.GetLensInformation()->GetReferenceCount(), 3);  // two filters and the cache
    EXPECT_EQ(a.GetLensInformation()->GetModelId(), 128);
    EXPECT_EQ(cache.GetEntryCount(), before + 1);
    // Loading again lets go of the old holder first: still one object.
    ASSERT_EQ(ErrorCode(a.SetLensFromImageInfo(store.info)), 0);
    EXPECT_EQ(b.GetLensInformation()->GetReferenceCount(), 3);
  }
  // Gone with the last filter; the next request reads the file again.
  EXPECT_EQ(cache.GetEntryCount(), before);
  CFisheyeFilter c(manager);
  EXPECT_EQ(ErrorCode(c.SetLensFromImageInfo(store.info)), 3001);
  EXPECT_FALSE(c.HasLensData());
  EXPECT_EQ(cache.GetEntryCount(), before);
  zrtest::WriteLensFile(common.Path(), zrtest::LensRecordBytes(zrtest::PatternLensTables()));
  EXPECT_EQ(ErrorCode(c.SetLensFromImageInfo(store.info)), 0);
  EXPECT_TRUE(c.HasLensData());
}

TEST_F(LensCache, LoadFailures) {
  CFisheyeFilter f(manager);
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    long code;
  } rows[] = {
      {"bad record", std::vector<uint8_t>(40, 1), 3000},
      {"empty file", {}, 3000},
  };
  for (const Row& r : rows) {
    zrtest::WriteLensFile(common.Path(), r.file);
    EXPECT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), r.code) << r.name;
    EXPECT_FALSE(f.HasLensData()) << r.name;
  }
  // Not the fisheye: the file is never looked at.
  zrtest::LensStore other;
  other.LensRange(18, 55, 3.5, 5.6);
  IPlavexError* err = f.SetLensFromImageInfo(other.info);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Error: fisheye lens model is not supported.");
  err->Release();
  // A profile folder too long for a path.
  std::string longFolder(300, 'a');
  zrtest::ScopedEnv env2("ZRFL_COMMON_FILES_DIR", longFolder.c_str());
  err = f.SetLensFromImageInfo(store.info);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Error: eronate lensmodel-to-file mapping.");
  err->Release();
}

TEST_F(LensCache, IdleEntriesAreKeptUpToTheLimit) {
  zrtest::ScopedReleaseThreshold threshold(1);
  CFisheyeFilter::CliManager cache(2);
  CZrLensInformation::Holder holder;
  ASSERT_EQ(ErrorCode(cache.GetLensInfo(CFisheyeFilter::CLensCriteria(128), holder)), 0);
  CZrLensInformation* object = holder.Get();
  object->SetManager(&cache);
  holder.Release();
  EXPECT_EQ(cache.GetEntryCount(), 1);
  EXPECT_EQ(cache.GetIdleCount(), 1);
  // Taken back from the idle queue without reading the file.
  RemoveFile();
  ASSERT_EQ(ErrorCode(cache.GetLensInfo(CFisheyeFilter::CLensCriteria(128), holder)), 0);
  EXPECT_EQ(holder.Get(), object);
  EXPECT_EQ(cache.GetIdleCount(), 0);
  holder.Release();
  // Another model takes the idle entry; its load fails and the entry goes.
  EXPECT_EQ(ErrorCode(cache.GetLensInfo(CFisheyeFilter::CLensCriteria(5), holder)), zrerr::kUnsupported);
  EXPECT_EQ(holder.Get(), nullptr);
  EXPECT_EQ(cache.GetEntryCount(), 0);
  EXPECT_EQ(cache.GetIdleCount(), 0);
}

TEST_F(LensCache, CacheDestroysItsObjectsAndNullsTheirHolders) {
  CZrLensInformation::Holder holder;
  {
    CFisheyeFilter::CliManager cache(0);
    ASSERT_EQ(ErrorCode(cache.GetLensInfo(CFisheyeFilter::CLensCriteria(128), holder)), 0);
    EXPECT_NE(holder.Get(), nullptr);
  }
  EXPECT_EQ(holder.Get(), nullptr);
}

// A filter still holding lens data when the process exits: the cache goes
// before the lens lock it takes.
TEST_F(LensCache, ExitWithLiveFilter) {
  EXPECT_EXIT(
      {
        CFisheyeFilter* f = new CFisheyeFilter(manager);
        if (ErrorCode(f->SetLensFromImageInfo(store.info)) != 0) std::_Exit(3);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
