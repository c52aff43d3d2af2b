// Start, stop and dispatch on library instances of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "plavex/IPlavexManager.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "zrwin/windows.h"

using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

// A library started on a private temporary folder and profile folder.
class Library : public ::testing::Test {
 protected:
  Library() : tmpEnv("TMPDIR", tmp.Path().c_str()), commonEnv("ZRFL_COMMON_FILES_DIR", common.Path().c_str()) {}
  ~Library() override {
    while (lib.IsStarted()) lib.Stop();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }

  TempFolder tmp, common;
  ScopedEnv tmpEnv, commonEnv;
  CZrflLibrary lib;
};

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TEST_F(Library, LargeMemoryFlagAtNinetyMiB) {
  struct Row {
    uint32_t budget;
    bool large;
  } rows[] = {{94371839u, false}, {94371840u, true}, {200u << 20, true}, {1u << 20, false}};
  for (const Row& r : rows) {
    StartBlock block(StartBlock::kVersion, r.budget);
    ASSERT_EQ(Run(1, block.Data()), 0);
    EXPECT_EQ(lib.IsLargeMemory(), r.large) << r.budget;
    EXPECT_EQ(block.Budget(), r.budget);
    EXPECT_EQ(lib.GetManager()->GetMemoryBudget(), r.budget);
    EXPECT_EQ(Run(2, nullptr), 0);
  }
}

TEST_F(Library, DefaultBudgetIsHalfTheAvailableMemoryClamped) {
  MEMORYSTATUS status = {};
  GlobalMemoryStatus(&status);
  uint32_t expected = status.dwAvailPhys / 2;
  if (expected > (1u << 30)) expected = 1u << 30;
  uint32_t got = CZrflLibrary::DefaultMemoryBudget();
  EXPECT_LE(got, 1u << 30);
  // Available memory moves a little between the two readings.
  EXPECT_NEAR(static_cast<double>(got), static_cast<double>(expected), 64.0 * (1 << 20));
}

TEST_F(Library, HostManagerIsAdoptedAndNotReleased) {
  IPlavexManager* host = nullptr;
  IPlavexError* err = IPlavexManager::CreateManagerWithTileSize(&host, PlavexFile(), 1u << 20, 64);
  ASSERT_EQ(err, nullptr);
  bool large = lib.IsLargeMemory();
  void* location = host;
  StartBlock block(StartBlock::kVersion, 0, &location);
  ASSERT_EQ(Run(1, block.Data()), 0);
  EXPECT_EQ(lib.GetManager(), host);
  EXPECT_FALSE(lib.OwnsManager());
  EXPECT_EQ(block.Budget(), 0u);  // not used, not written
  EXPECT_EQ(lib.IsLargeMemory(), large);
  EXPECT_EQ(location, host);
  ASSERT_EQ(Run(2, nullptr), 0);
  EXPECT_EQ(lib.GetManager(), nullptr);
  EXPECT_EQ(host->GetTileSize(), 64);  // still alive
  host->Release();
  EXPECT_TRUE(tmp.List().empty());
}

TEST_F(Library, CacheFilesAreUniquePerHost) {
  // Two hosts started side by side each get a cache file of their own in the
  // temporary folder, and stopping one leaves the other's.
  CZrflLibrary other;
  StartBlock a, b;
  ASSERT_EQ(Run(1, a.Data()), 0);
  ASSERT_EQ(CZrflCommandTable::Dispatch(other, 1, b.Data()), 0);
  std::string pathA = lib.GetCacheFilePath(), pathB = other.GetCacheFilePath();
  EXPECT_NE(pathA, pathB);
  for (const std::string& p : {pathA, pathB}) {
    std::string name = FileName(p);
    EXPECT_EQ(name.compare(0, 3, "Zrv"), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    EXPECT_TRUE(tmp.Exists(name)) << name;
  }
  EXPECT_STREQ(lib.GetManager()->GetCacheFile().GetPath(), pathA.c_str());
  ASSERT_EQ(Run(2, nullptr), 0);
  EXPECT_FALSE(tmp.Exists(FileName(pathA)));
  EXPECT_TRUE(tmp.Exists(FileName(pathB)));
  ASSERT_EQ(CZrflCommandTable::Dispatch(other, 2, nullptr), 0);
  EXPECT_TRUE(tmp.List().empty());
}

TEST_F(Library, CachePathFromTheBlock) {
  StartBlock block;
  std::string path = tmp.Path() + "\\host.cache";
  block.SetPath(path);
  ASSERT_EQ(Run(1, block.Data()), 0);
  EXPECT_STREQ(lib.GetCacheFilePath(), path.c_str());
  EXPECT_TRUE(lib.OwnsManager());
  ASSERT_EQ(Run(2, nullptr), 0);

  // 259 characters fit; 260 without a NUL do not.
  StartBlock longest;
  longest.SetPath(std::string(259, 'c'));
  ASSERT_EQ(Run(1, longest.Data()), 0);
  EXPECT_EQ(std::strlen(lib.GetCacheFilePath()), 259u);
  ASSERT_EQ(Run(2, nullptr), 0);
  StartBlock overlong;
  overlong.SetPath(std::string(260, 'c'), false);
  EXPECT_EQ(Run(1, overlong.Data()), 4);
  EXPECT_FALSE(lib.IsStarted());
  EXPECT_EQ(lib.GetLock(), nullptr);
}

TEST_F(Library, NoTemporaryFileName) {
  // A temporary folder too long for a file name in it: general failure, and
  // the lock is closed again.
  std::string deep = tmp.Path() + "/" + std::string(250, 'd');
  ScopedEnv longTmp("TMPDIR", deep.c_str());
  StartBlock block;
  EXPECT_EQ(Run(1, block.Data()), 8);
  EXPECT_FALSE(lib.IsStarted());
  EXPECT_EQ(lib.GetLock(), nullptr);
}

TEST_F(Library, ReferenceCountedStartAndStop) {
  StartBlock first;
  ASSERT_EQ(Run(1, first.Data()), 0);
  StartBlock wrong(7);
  EXPECT_EQ(Run(1, wrong.Data()), 0);  // not read while started
  EXPECT_EQ(Run(1, nullptr), 0);
  EXPECT_EQ(lib.GetStartCount(), 3);
  EXPECT_EQ(Run(2, nullptr), 0);
  EXPECT_EQ(Run(2, nullptr), 0);
  EXPECT_TRUE(lib.IsStarted());
  EXPECT_NE(lib.GetLock(), nullptr);
  EXPECT_EQ(Run(2, nullptr), 0);
  EXPECT_FALSE(lib.IsStarted());
  EXPECT_EQ(lib.GetLock(), nullptr);
  EXPECT_EQ(lib.GetManager(), nullptr);
  EXPECT_EQ(Run(2, nullptr), 0);
  EXPECT_EQ(lib.GetStartCount(), 0);
}

TEST_F(Library, WrongVersionClosesTheLockAndLeavesTheLibraryStopped) {
  StartBlock wrong(7);
  EXPECT_EQ(Run(1, wrong.Data()), 7);
  EXPECT_FALSE(lib.IsStarted());
  EXPECT_EQ(lib.GetLock(), nullptr);
  EXPECT_EQ(lib.GetManager(), nullptr);
  uint32_t block[2] = {8, 1};
  EXPECT_EQ(Run(4, block), 8);  // nothing runs before a start
  StartBlock right;
  EXPECT_EQ(Run(1, right.Data()), 0);
  EXPECT_EQ(Run(4, block), 4);
}

TEST_F(Library, UnknownCommandsDoNotWaitForTheLock) {
  StartBlock start;
  ASSERT_EQ(Run(1, start.Data()), 0);
  // Another thread holds the command lock.
  std::promise<void> held, release;
  std::thread holder([&] {
    HANDLE lock = CreateMutexA(nullptr, FALSE, "FileLibCmdLock");
    WaitForSingleObject(lock, INFINITE);
    held.set_value();
    release.get_future().wait();
    ReleaseMutex(lock);
    CloseHandle(lock);
  });
  held.get_future().wait();
  uint32_t block[8] = {32, 1};
  for (int code : {0, 6, 19, 50, 64, 67, 280, 290, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(Run(code, block), 3) << code;
  }
  // A command of the set waits until the lock is free.
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = Run(4, block); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(result.load(), -1);
  release.set_value();
  waiter.join();
  holder.join();
  EXPECT_EQ(result.load(), 4);
}

TEST(ProfileDirectory, OneSeparatorBeforeTheProfilesFolder) {
  struct Row {
    const char* value;
    const char* folder;
  } rows[] = {
      {"C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files\\Zerin\\Profiles\\"},
      {"C:\\Program Files\\Common Files\\", "C:\\Program Files\\Common Files\\Zerin\\Profiles\\"},
      {"/opt/common/", "/opt/common/Zerin\\Profiles\\"},
      {"/opt/common", "/opt/common\\Zerin\\Profiles\\"},
  };
  for (const Row& r : rows) {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", r.value);
    char folder[260];
    ASSERT_TRUE(ZrflGetProfileDirectory(folder)) << r.value;
    EXPECT_STREQ(folder, r.folder);
  }
}

TEST(ProfileDirectory, MissingOrTooLong) {
  {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", nullptr);
    char folder[260];
    EXPECT_FALSE(ZrflGetProfileDirectory(folder));
  }
  // The value, a separator and "Zerin\Profiles\" must fit 259 characters.
  std::string fits(259 - 16, 'a'), over(259 - 15, 'a');
  char folder[260];
  {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", fits.c_str());
    ASSERT_TRUE(ZrflGetProfileDirectory(folder));
    EXPECT_EQ(std::strlen(folder), 259u);
  }
  {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", over.c_str());
    std::memset(folder, 'z', sizeof folder);
    EXPECT_FALSE(ZrflGetProfileDirectory(folder));
    EXPECT_EQ(folder[0], 'z');
  }
  {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", fits.c_str());
    char small[100];
    EXPECT_FALSE(ZrflGetProfileDirectory(small, sizeof small));
  }
}

TEST_F(Library, StartDeletesLeftoverSessionProfiles) {
  const char* deleted[] = {"Zrblp_U00000001.icm", "Zrblp_U00000042.icm", "Zrblp_U.icm"};
  const char* kept[] = {"Zrblp_EmbeddedIn00000001.icm", "ZRsRGB.icm", "Zrblp_U00000001.icc",
                        "Zrp_U00000001.icm", "xZrblp_U1.icm"};
  for (const char* n : deleted) common.Write(std::string("Zerin/Profiles/") + n, {1});
  for (const char* n : kept) common.Write(std::string("Zerin/Profiles/") + n, {1});
  common.Write("Zrblp_U00000003.icm", {1});  // outside the profile folder
  StartBlock block;
  ASSERT_EQ(Run(1, block.Data()), 0);
  for (const char* n : deleted) EXPECT_FALSE(common.Exists(std::string("Zerin/Profiles/") + n)) << n;
  for (const char* n : kept) EXPECT_TRUE(common.Exists(std::string("Zerin/Profiles/") + n)) << n;
  EXPECT_TRUE(common.Exists("Zrblp_U00000003.icm"));
}

TEST_F(Library, LeftoversAreDeletedEvenWhenTheVersionIsWrong) {
  common.Write("Zerin/Profiles/Zrblp_U00000009.icm", {1});
  StartBlock wrong(0x03000000);
  EXPECT_EQ(Run(1, wrong.Data()), 7);
  EXPECT_FALSE(common.Exists("Zerin/Profiles/Zrblp_U00000009.icm"));
}

TEST_F(Library, FileCommandsCheckTheirBlocks) {
  StartBlock start;
  ASSERT_EQ(Run(1, start.Data()), 0);
  // Source kind 0 is not a source: a bad parameter.
  uint32_t block[16] = {64, 1};
  EXPECT_EQ(Run(3, block), 4);
  EXPECT_EQ(Run(4, nullptr), 4);
  uint32_t size20[8] = {20, 1};
  EXPECT_EQ(Run(65, size20), 4);
  EXPECT_EQ(Run(66, nullptr), 4);
}
