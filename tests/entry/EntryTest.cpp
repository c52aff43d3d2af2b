// The C entry exactly as a host sees it: the shared object loaded and its
// one export looked up by name, parameter blocks of 32-bit words.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "plavex/IPlavexManager.h"
#include "support/filelib/EntryModule.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"

using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

using zrtest::ZrflEntryFn;

ZrflEntryFn Entry() { return zrtest::EntryModule(); }

int Zrfl_Entry(int command, uint32_t* block) { return Entry()(command, block); }

int Stop() {
  uint32_t block[2] = {8, 0};
  return Zrfl_Entry(2, block);
}

// Each test starts from a stopped library, with its own temporary and
// profile folders.
class EntryTest : public ::testing::Test {
 protected:
  EntryTest()
      : tmpEnv("TMPDIR", tmp.Path().c_str()),
        commonEnv("ZRFL_COMMON_FILES_DIR", common.Path().c_str()) {}
  void SetUp() override { ASSERT_NE(Entry(), nullptr) << "libZrFileLib.so does not export Zrfl_Entry"; }
  void TearDown() override {
    if (Entry()) {
      for (int i = 0; i < 16; ++i) Stop();
    }
  }
  TempFolder tmp, common;
  ScopedEnv tmpEnv, commonEnv;
};

// Whether the library is started: a command on a file answers 4 (no such
// handle) while started and 8 while stopped.
bool IsStarted() {
  uint32_t block[4] = {16, 12345, 0, 0};
  return Zrfl_Entry(5, block) == 4;
}

const int kFileCommands[] = {4, 5, 17, 18, 23, 33, 34, 37, 49, 65, 66, 81, 82, 273, 279, 289};

}  // namespace

TEST_F(EntryTest, StartCreatesAndHandsOutAManager) {
  void* manager = nullptr;
  StartBlock block(StartBlock::kVersion, 0, &manager);
  ASSERT_EQ(Zrfl_Entry(1, block.Data()), 0);
  ASSERT_NE(manager, nullptr);
  IPlavexManager* m = static_cast<IPlavexManager*>(manager);
  EXPECT_NE(block.Budget(), 0u);
  EXPECT_LE(block.Budget(), 1u << 30);
  EXPECT_EQ(m->GetMemoryBudget(), block.Budget());
  EXPECT_EQ(m->GetTileSize(), 256);
  std::string cache = m->GetCacheFile().GetPath();
  EXPECT_NE(cache.find("Zrv"), std::string::npos) << cache;
  ASSERT_EQ(tmp.List().size(), 1u);
  EXPECT_EQ(Stop(), 0);
  EXPECT_FALSE(IsStarted());
  EXPECT_TRUE(tmp.List().empty());  // the cache file goes with the manager
}

TEST_F(EntryTest, StartWithoutAManagerLocation) {
  StartBlock block(StartBlock::kVersion, 32u << 20, nullptr);
  ASSERT_EQ(Zrfl_Entry(1, block.Data()), 0);
  EXPECT_EQ(block.Budget(), 32u << 20);
  EXPECT_TRUE(IsStarted());
  EXPECT_EQ(Stop(), 0);
}

TEST_F(EntryTest, HostManagerIsUsedAndKept) {
  IPlavexManager* host = nullptr;
  ASSERT_EQ(IPlavexManager::CreateManagerWithTileSize(&host, PlavexFile(), 8u << 20, 128), nullptr);
  void* location = host;
  StartBlock block(StartBlock::kVersion, 0, &location);
  ASSERT_EQ(Zrfl_Entry(1, block.Data()), 0);
  EXPECT_EQ(location, host);
  EXPECT_EQ(block.Budget(), 0u);
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(host->GetTileSize(), 128);
  host->Release();

  IPlavexManager* made = nullptr;
  ASSERT_EQ(IPlavexManager::CreateManager(&made, PlavexFile(), 8u << 20, 65520, 0), nullptr);
  location = made;
  StartBlock again(StartBlock::kVersion, 0, &location);
  ASSERT_EQ(Zrfl_Entry(1, again.Data()), 0);
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(made->GetTileSize(), 256);
  made->Release();
  EXPECT_TRUE(tmp.List().empty());
}

TEST_F(EntryTest, ReferenceCounted) {
  StartBlock first;
  ASSERT_EQ(Zrfl_Entry(1, first.Data()), 0);
  StartBlock wrong(7);
  EXPECT_EQ(Zrfl_Entry(1, wrong.Data()), 0);  // not checked while started
  EXPECT_EQ(Stop(), 0);
  EXPECT_TRUE(IsStarted());
  EXPECT_EQ(Stop(), 0);
  EXPECT_FALSE(IsStarted());
  EXPECT_EQ(Stop(), 0);  // a stop without a start
  StartBlock later;
  EXPECT_EQ(Zrfl_Entry(1, later.Data()), 0);
  EXPECT_TRUE(IsStarted());
}

TEST_F(EntryTest, WrongVersionLeavesTheLibraryStopped) {
  for (uint32_t version : {7u, 0u, 0x03000000u, 0x04000001u}) {
    StartBlock wrong(version);
    EXPECT_EQ(Zrfl_Entry(1, wrong.Data()), 7) << version;
    EXPECT_FALSE(IsStarted());
  }
  StartBlock right;
  EXPECT_EQ(Zrfl_Entry(1, right.Data()), 0);
  EXPECT_TRUE(IsStarted());
}

TEST_F(EntryTest, CodesOutsideTheSetAnswerThree) {
  StartBlock start;
  ASSERT_EQ(Zrfl_Entry(1, start.Data()), 0);
  uint32_t block[16] = {64, 1};
  for (int code : {0, 6, 19, 50, 64, 67, 280, 290, -1, -2147483647 - 1}) {
    EXPECT_EQ(Zrfl_Entry(code, block), 3) << code;
    EXPECT_EQ(Zrfl_Entry(code, nullptr), 3) << code;
  }
}

TEST_F(EntryTest, EveryFileCommandWithAnUnknownHandleAnswersFour) {
  StartBlock start;
  ASSERT_EQ(Zrfl_Entry(1, start.Data()), 0);
  for (int code : kFileCommands) {
    for (uint32_t handle : {0u, 1u, 2u, 0xFFFFFFFFu}) {
      std::vector<uint32_t> block(32, 0);
      block[0] = code == 65 ? 16 : code == 66 ? 28 : 128;
      block[1] = handle;
      EXPECT_EQ(Zrfl_Entry(code, block.data()), 4) << code << " " << handle;
    }
    EXPECT_EQ(Zrfl_Entry(code, nullptr), 4) << code;
  }
}

TEST_F(EntryTest, HostTableCommandsCheckTheBlockSize) {
  StartBlock start;
  ASSERT_EQ(Zrfl_Entry(1, start.Data()), 0);
  for (uint32_t size : {0u, 12u, 20u, 28u}) {
    uint32_t block[8] = {size, 1};
    EXPECT_EQ(Zrfl_Entry(65, block), 4) << size;
  }
  for (uint32_t size : {0u, 16u, 32u}) {
    uint32_t block[8] = {size, 1};
    EXPECT_EQ(Zrfl_Entry(66, block), 4) << size;
  }
  EXPECT_EQ(Zrfl_Entry(65, nullptr), 4);
  EXPECT_EQ(Zrfl_Entry(66, nullptr), 4);
}

TEST_F(EntryTest, CommandsBeforeAStartFail) {
  uint32_t block[8] = {32, 1};
  EXPECT_EQ(Zrfl_Entry(3, block), 8);
  EXPECT_EQ(Zrfl_Entry(4, block), 8);
  EXPECT_EQ(Zrfl_Entry(6, block), 3);
}

TEST_F(EntryTest, OverlongCachePathIsRefused) {
  StartBlock block;
  block.SetPath(std::string(260, 'p'), false);
  EXPECT_EQ(Zrfl_Entry(1, block.Data()), 4);
  EXPECT_FALSE(IsStarted());
}

TEST_F(EntryTest, StartDeletesLeftoverProfilesOnly) {
  // The variable with and without a trailing separator names the same folder.
  for (std::string value : {common.Path(), common.Path() + "/", common.Path() + "\\"}) {
    SCOPED_TRACE(value);
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", value.c_str());
    common.Write("Zerin/Profiles/Zrblp_U00000001.icm", {1, 2});
    common.Write("Zerin/Profiles/Zrblp_U00000002.icm", {1});
    common.Write("Zerin/Profiles/ZRsRGB.icm", {3});
    common.Write("Zerin/Profiles/Zrblp_EmbeddedIn00000001.icm", {4});
    StartBlock block;
    ASSERT_EQ(Zrfl_Entry(1, block.Data()), 0);
    std::vector<std::string> left = common.List("Zerin/Profiles");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"ZRsRGB.icm", "Zrblp_EmbeddedIn00000001.icm"}));
    EXPECT_EQ(Stop(), 0);
  }
}

TEST_F(EntryTest, MissingProfileFolderDoesNotStopTheStart) {
  ScopedEnv env("ZRFL_COMMON_FILES_DIR", nullptr);
  StartBlock block;
  EXPECT_EQ(Zrfl_Entry(1, block.Data()), 0);
  std::string tooLong(300, 'x');
  ScopedEnv env2("ZRFL_COMMON_FILES_DIR", tooLong.c_str());
  EXPECT_EQ(Stop(), 0);
  StartBlock again;
  EXPECT_EQ(Zrfl_Entry(1, again.Data()), 0);
}

namespace {

// Opens a small JPEG through the entry and returns its handle (0 on failure).
uint32_t OpenSample(const TempFolder& folder, std::string* path) {
  std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("422", 80, 40));
  *path = folder.Write("sample.jpg", jpeg);
  uint32_t block[5] = {20, 0, 1, ZrPtrToWord(path->c_str()), 0};
  return Zrfl_Entry(3, block) == 0 ? block[1] : 0;
}

// What the progress callback does on its first call, while the decode holds
// the command lock: commands from other threads.
struct LockProbe {
  uint32_t handle = 0;
  int calls = 0;
  std::future<int> unknown, fileKind;
  bool unknownAnsweredAtOnce = false, fileKindWaited = false;
};

int ZR_STDCALL ProbeProgress(uint32_t, uint32_t, uint32_t user) {
  LockProbe* probe = ZrWordToPtr<LockProbe>(user);
  if (probe->calls++ > 0) return 0;
  probe->unknown = std::async(std::launch::async, [] {
    uint32_t block[8] = {32, 1};
    int a = Zrfl_Entry(6, block), b = Zrfl_Entry(-1, block);
    return a == 3 && b == 3 ? 3 : -1;
  });
  probe->unknownAnsweredAtOnce =
      probe->unknown.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  uint32_t handle = probe->handle;
  probe->fileKind = std::async(std::launch::async, [handle] {
    uint32_t block[4] = {16, handle, 0, 0};
    return Zrfl_Entry(5, block);
  });
  probe->fileKindWaited =
      probe->fileKind.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
  return 0;
}

}  // namespace

TEST_F(EntryTest, HostTableBlockSizesOnAnOpenFile) {
  zrtest::SessionProfileFolder profiles;
  StartBlock start;
  ASSERT_EQ(Zrfl_Entry(1, start.Data()), 0);
  std::string path;
  uint32_t handle = OpenSample(tmp, &path);
  ASSERT_NE(handle, 0u);
  for (uint32_t size : {0u, 12u, 20u, 28u}) {
    uint32_t block[8] = {size, handle, 77, 77};
    EXPECT_EQ(Zrfl_Entry(65, block), 4) << size;
    EXPECT_EQ(block[2], 77u) << size;  // nothing written
  }
  uint32_t dims[4] = {16, handle, 0, 0};
  ASSERT_EQ(Zrfl_Entry(65, dims), 0);
  ASSERT_GT(dims[2], 0u);
  ASSERT_GT(dims[3], 0u);
  std::vector<char> text(256, 0);
  for (uint32_t size : {0u, 16u, 24u, 32u}) {
    uint32_t cell[8] = {size, handle, 0, 0, 256, 0, ZrPtrToWord(text.data())};
    EXPECT_EQ(Zrfl_Entry(66, cell), 4) << size;
  }
  uint32_t cell[7] = {28, handle, 0, 0, 256, 0, ZrPtrToWord(text.data())};
  EXPECT_EQ(Zrfl_Entry(66, cell), 0);
  uint32_t close[2] = {8, handle};
  EXPECT_EQ(Zrfl_Entry(4, close), 0);
}

TEST_F(EntryTest, UnknownCodesDoNotWaitWhileACommandHoldsTheLock) {
  zrtest::SessionProfileFolder profiles;
  StartBlock start;
  ASSERT_EQ(Zrfl_Entry(1, start.Data()), 0);
  std::string path;
  uint32_t handle = OpenSample(tmp, &path);
  ASSERT_NE(handle, 0u);
  uint32_t out[10] = {40, handle};
  ASSERT_EQ(Zrfl_Entry(17, out), 0);
  uint32_t size[11] = {44, handle, 0, 0, 0, out[3], out[4]};
  ASSERT_EQ(Zrfl_Entry(18, size), 0);
  ASSERT_GT(size[7], 0u);
  std::vector<uint8_t> pixels(size[7]);
  LockProbe probe;
  probe.handle = handle;
  uint32_t decode[11] = {44, handle, 0, 0, 0, out[3], out[4], 0, ZrPtrToWord(pixels.data()),
                         ZrPtrToWord(reinterpret_cast<const void*>(&ProbeProgress)),
                         ZrPtrToWord(&probe)};
  ASSERT_EQ(Zrfl_Entry(18, decode), 0) << out[3] << " x " << out[4] << ", " << size[7] << " bytes";
  ASSERT_GT(probe.calls, 0);
  EXPECT_TRUE(probe.unknownAnsweredAtOnce);
  EXPECT_EQ(probe.unknown.get(), 3);
  // A command of the set waited for the decode and ran after it.
  EXPECT_TRUE(probe.fileKindWaited);
  EXPECT_EQ(probe.fileKind.get(), 0);
  uint32_t close[2] = {8, handle};
  EXPECT_EQ(Zrfl_Entry(4, close), 0);
}
