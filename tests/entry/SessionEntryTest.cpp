// Open files through the C entry as a host sees it: handles, properties,
// the host information table, guard bytes after host buffers, and repeated
// opening and closing.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"

// Loads the shared library at run time and drives it through its one C function, where a command
// number and a block of 32-bit words carry requests and answers. In each block used here word 0 is
// the block's size in bytes and word 1 the file handle. The fixture starts the library, builds a
// JPEG with a profile segment and stops the library afterwards. The tests then compare answers,
// bytes past a stated buffer size, and the process's descriptors, memory and files before and
// after many opens.
typedef int(ZR_STDCALL* ZrflEntryFn)(int command, uint32_t* block);

using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

// The module is loaded on the first call and never unloaded, so library state carries over from
// one test to the next. Null when the library or its symbol cannot be found; SetUp checks this
// before Call uses the pointer.
ZrflEntryFn Entry() {
  static ZrflEntryFn entry = [] {
    void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW);
    return module ? reinterpret_cast<ZrflEntryFn>(dlsym(module, "Zrfl_Entry")) : nullptr;
  }();
  return entry;
}

int Call(int command, uint32_t* block) { return Entry()(command, block); }

// Counts directory entries, so ".", ".." and the descriptor opendir itself holds are included.
// They add the same amount to each count, which leaves comparisons valid.
size_t OpenDescriptors() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// The second field of statm is the resident size in pages, taken as 4 KiB each: 2500 pages give
// 10000.
long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * 4;
}

class SessionEntry : public ::testing::Test {
 protected:
  SessionEntry()
      : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    ASSERT_NE(Entry(), nullptr);
    StartBlock start(StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
    jpeg = jpegfix::Encode(jpegfix::Layout("422", 80, 40));
    ASSERT_FALSE(jpeg.empty());
    // An embedded profile: every open writes a temporary copy.
    std::vector<uint8_t> payload = jpegfix::Bytes("ICC_PROFILE");
    // Chunk number 1 of 1 chunk, the two bytes that precede the profile data in an APP2 segment.
    payload.push_back(1);
    payload.push_back(1);
    std::vector<uint8_t> profile(600, 0x33);
    payload.insert(payload.end(), profile.begin(), profile.end());
    jpeg = jpegfix::InsertAfterSoi(jpeg, jpegfix::Segment(0xFFE2, payload), true);
    path = tmp.Write("sample.jpg", jpeg);
  }
  void TearDown() override {
    // The test started the library once; further stops are allowed to fail, since their answers
    // are ignored.
    uint32_t stop[2] = {8, 0};
    for (int i = 0; i < 8; ++i) Call(2, stop);
  }
  uint32_t Open() {
    // Source kind 1 passes a path in word 3. The handle comes back in word 1, which stays 0 if the
    // command writes nothing.
    uint32_t block[5] = {20, 0, 1, ZrPtrToWord(path.c_str()), 0};
    EXPECT_EQ(Call(3, block), 0);
    return block[1];
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Call(4, block);
  }

  // tmp stands before tmpEnv because members are built in this order and tmpEnv's initializer
  // reads its path.
  TempFolder tmp;
  ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  std::vector<uint8_t> jpeg;
  std::string path;
};

}  // namespace

TEST_F(SessionEntry, CommandsOnOpenAndClosedHandles) {
  uint32_t handle = Open();
  ASSERT_NE(handle, 0u);
  uint32_t count[4] = {16, handle, 0, 0};
  ASSERT_EQ(Call(81, count), 0);
  EXPECT_GE(count[2], 2u);
  uint32_t width[7] = {28, handle, 256, 0, 0, 0, 0};
  ASSERT_EQ(Call(82, width), 0);
  // The value arrives in word 4 and equals the 80 columns SetUp encoded.
  EXPECT_EQ(width[4], 80u);
  uint32_t unknown[7] = {28, handle, 12345, 0, 0, 0, 0};
  EXPECT_EQ(Call(82, unknown), 4);
  uint32_t dims[4] = {16, handle, 0, 0};
  EXPECT_EQ(Call(65, dims), 0);
  uint32_t wrongSize[4] = {20, handle, 0, 0};
  EXPECT_EQ(Call(65, wrongSize), 4);

  EXPECT_EQ(Close(handle), 0);
  for (int code : {4, 65, 66, 81, 82}) {
    std::vector<uint32_t> block(16, 0);
    // Commands 65 and 66 get their exact block sizes, because a wrong size is also answered with 4
    // and would hide the check of the closed handle.
    block[0] = code == 65 ? 16 : code == 66 ? 28 : 64;
    block[1] = handle;
    EXPECT_EQ(Call(code, block.data()), 4) << code;
  }
}

TEST_F(SessionEntry, GuardBytesAfterHostBuffersStayUntouched) {
  uint32_t handle = Open();
  const size_t kGuard = 64;
  uint32_t dims[4] = {16, handle, 0, 0};
  ASSERT_EQ(Call(65, dims), 0);
  for (uint32_t row = 0; row < dims[2]; ++row) {
    for (uint32_t column = 0; column < dims[3]; ++column) {
      for (uint32_t size : {0u, 1u, 3u, 40u}) {
        // The command is told only size; for size 3, bytes 3 to 66 must keep 0xC3.
        std::vector<uint8_t> buffer(size + kGuard, 0xC3);
        uint32_t cell[7] = {28, handle, row, column, size, 0, ZrPtrToWord(buffer.data())};
        int r = Call(66, cell);
        EXPECT_TRUE(r == 0 || r == 4) << r;
        for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xC3) << row << column << size;
      }
    }
  }
  std::vector<uint32_t> ids(64);
  uint32_t list[4] = {16, handle, 0, ZrPtrToWord(ids.data())};
  ASSERT_EQ(Call(81, list), 0);
  // Word 2 went in as 0 and returns the number of ids, so the unused part of the 64 entries is
  // dropped.
  ids.resize(list[2]);
  ids.push_back(34675);  // answered without an accessor
  for (uint32_t id : ids) {
    for (uint32_t size : {0u, 1u, 4u, 7u, 8u, 16u, 31u, 32u, 100u}) {
      std::vector<uint8_t> buffer(size + kGuard, 0xC3);
      uint32_t block[7] = {28, handle, id, 0, 0, size, ZrPtrToWord(buffer.data())};
      // The answer is ignored because a short buffer may be refused; only the guard bytes count.
      Call(82, block);
      for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xC3) << id << " " << size;
    }
  }
  EXPECT_EQ(Close(handle), 0);
}

TEST_F(SessionEntry, OpeningAndClosingAThousandTimesLeavesNothingBehind) {
  // Warm up allocators and caches before measuring.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Close(Open()), 0);
  size_t descriptors = OpenDescriptors();
  long resident = ResidentKiB();
  for (int i = 0; i < 1000; ++i) {
    uint32_t handle = Open();
    uint32_t count[4] = {16, handle, 0, 0};
    ASSERT_EQ(Call(81, count), 0);
    ASSERT_EQ(Close(handle), 0);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
#if !defined(__SANITIZE_ADDRESS__)
  // (AddressSanitizer's quarantine keeps freed memory resident.)
  EXPECT_LT(ResidentKiB() - resident, 2048) << "resident memory grew";
#else
  (void)resident;
#endif
  EXPECT_EQ(profiles.List().size(), 5u) << "a temporary profile was left behind";
  // Only the sample, the manager's cache file and the profile folder remain.
  for (const std::string& name : tmp.List()) {
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    EXPECT_TRUE(name == "sample.jpg" || name.rfind("Zrv", 0) == 0 || name.rfind("zrtest_", 0) == 0) << name;
  }
}
