// Host processes of their own on one profile folder: while one decodes a
// JPEG through a copy of its embedded profile, or develops a raw file
// through a camera profile made of the camera's own curve, others open,
// decode, develop, close and start. Every output equals the file's output
// when its host is alone, and no decode fails.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/filelib/SharedFolderFiles.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/session/SessionFixture.h"
#include "zrwin/zrabi.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

typedef int(ZR_STDCALL* ZrflEntryFn)(int command, uint32_t* block);

ZrflEntryFn Entry() {
  static ZrflEntryFn entry = [] {
    void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW);
    return module ? reinterpret_cast<ZrflEntryFn>(dlsym(module, "Zrfl_Entry")) : nullptr;
  }();
  return entry;
}

const char kChild[] = ZR_TEST_BIN_DIR "/zr_decode_child";

// Runs a host process on the file: its exit code (0 done and equal, 2 a
// command failed, 3 other pixels), -1 when it could not run or was killed.
int RunHost(const std::vector<std::string>& args) {
  std::vector<std::string> all = {kChild};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, kChild, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One file with the output its host gives it alone.
struct Job {
  std::string file, expected;
  bool jpeg;
  std::vector<std::string> Args(const char* mode, const std::string& target) const {
    std::vector<std::string> a = {file, mode, target};
    if (jpeg) a.push_back("--srgb");
    return a;
  }
  int Run() const { return RunHost(Args("--compare", expected)); }
};

class SharedProfileFolderHosts : public ::testing::Test {
 protected:
  SharedProfileFolderHosts()
      : folder({"ZRsRGB.icm", "ZRAdobe.icm", "ZRNTSC.icm", "ZrCMYK.icm", "ZRGrayG22.icm", "ZRLab.icm", "ZrLch2.icm",
                "ZRRBase_QRW.icm", "ZRR7_QRW.icm", "Zr0080.lns"}) {}
  void SetUp() override {
    const std::vector<uint8_t> wide = sessionfix::ReadFile(zrtest::kWideGamutProfile);
    const std::vector<uint8_t> pro = sessionfix::ReadFile(zrtest::kProPhotoProfile);
    if (wide.empty() || pro.empty()) GTEST_SKIP() << "colord's profiles are not installed";
    ASSERT_NE(Entry(), nullptr);
    // Two JPEGs whose profiles differ, two raw files whose curves differ.
    jobs = {
        {tmp.Write("wide.jpg", zrtest::JpegWithProfile(wide, 128, 96)), "", true},
        {tmp.Write("prophoto.jpg", zrtest::JpegWithProfile(pro, 128, 96)), "", true},
        {tmp.Write("brighter.qrw", zrtest::RawWithOwnCurve(140, {{0, 0}, {96, 150}, {255, 255}}, 128, 96)), "", false},
        {tmp.Write("darker.qrw", zrtest::RawWithOwnCurve(80, {{0, 0}, {160, 90}, {255, 255}}, 128, 96)), "", false},
    };
    // Each file's output, its host alone.
    for (size_t i = 0; i < jobs.size(); ++i) {
      jobs[i].expected = tmp.File("expected" + std::to_string(i));
      ASSERT_EQ(RunHost(jobs[i].Args("--write", jobs[i].expected)), 0) << jobs[i].file;
    }
    for (size_t i = 0; i < jobs.size(); i += 2)
      ASSERT_NE(sessionfix::ReadFile(jobs[i].expected), sessionfix::ReadFile(jobs[i + 1].expected));
  }
  // The files a host writes for its images that are left in the folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& name : folder.List())
      if (name.compare(0, 6, "Zrblp_") == 0 || name.compare(0, 5, "Zrp_U") == 0) left.push_back(name);
    return left;
  }

  zrtest::SessionProfileFolder folder;
  zrtest::TempFolder tmp;
  std::vector<Job> jobs;
};

// Runs a whole other host at the first progress step of a decode: after
// the profile has been written and before the first tile reads it.
struct Interloper {
  const Job* job;
  int result = -1;
  bool ran = false;
};

int32_t ZR_STDCALL RunOtherHost(uint32_t, uint32_t, uint32_t user) {
  Interloper* other = ZrWordToPtr<Interloper>(user);
  if (!other->ran) {
    other->ran = true;
    other->result = other->job->Run();
  }
  return 0;
}

// The whole image of the file as this process decodes it, another host
// running in between; empty when a command fails.
std::vector<uint8_t> DecodeWithInterloper(const Job& mine, Interloper* other, const std::string& srgb) {
  std::vector<uint8_t> out;
  zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
  if (Entry()(1, start.Data()) != 0) return out;
  uint32_t open[5] = {20, 0, 1, ZrPtrToWord(mine.file.c_str()), 0};
  if (Entry()(3, open) == 0) {
    const uint32_t h = open[1];
    std::vector<uint32_t> colour(68, 0);
    colour[0] = 272;
    colour[1] = 1;
    std::snprintf(reinterpret_cast<char*>(&colour[2]), 260, "%s", srgb.c_str());
    uint32_t set[4] = {16, h, 257, ZrPtrToWord(colour.data())};
    uint32_t describe[10] = {40, h};
    if ((!mine.jpeg || Entry()(279, set) == 0) && Entry()(17, describe) == 0) {
      uint32_t size[11] = {44, h, 0, 0, 0, describe[3], describe[4], 0, 0, 0, 0};
      if (Entry()(18, size) == 0) {
        out.assign(size[7], 0);
        uint32_t decode[11] = {44, h, 0, 0, 0, describe[3], describe[4], 0, ZrPtrToWord(out.data()),
                               ZrPtrToWord(reinterpret_cast<void*>(&RunOtherHost)), ZrPtrToWord(other)};
        if (Entry()(18, decode) != 0 || decode[7] != out.size()) out.clear();
      }
    }
    uint32_t close[2] = {8, h};
    Entry()(4, close);
  }
  uint32_t stop[2] = {8, 0};
  Entry()(2, stop);
  return out;
}

TEST_F(SharedProfileFolderHosts, AnotherHostBetweenTheProfileAndTheFirstTileChangesNothing) {
  // The JPEGs first: this process's first development then has the serial
  // number the other host's first has.
  for (size_t i = 0; i < jobs.size(); i += 2) {
    SCOPED_TRACE(jobs[i].file);
    Interloper other{&jobs[i + 1]};
    const std::vector<uint8_t> out = DecodeWithInterloper(jobs[i], &other, folder.Profile("ZRsRGB.icm"));
    EXPECT_TRUE(other.ran);
    EXPECT_EQ(other.result, 0);
    EXPECT_EQ(out, sessionfix::ReadFile(jobs[i].expected));
  }
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SharedProfileFolderHosts, TwoHostsDecodingAndDevelopingAtOnceGetTheirOwnColours) {
  // Each lane runs its hosts one after the other, a fresh process each,
  // alternately its JPEG and its raw file; the sanitizers' hosts run five
  // times slower, and half as many of them keep the run short.
  const int kCyclesPerLane = kSanitized ? 75 : 150;
  std::atomic<int> differ(0), failed(0);
  auto lane = [&](size_t first) {
    for (int c = 0; c < kCyclesPerLane; ++c) {
      const int r = jobs[first + 2 * (c % 2)].Run();
      if (r == 3) ++differ;
      if (r != 0 && r != 3) ++failed;
    }
  };
  const auto begin = std::chrono::steady_clock::now();
  std::thread second(lane, 1);
  lane(0);
  second.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("%d hosts in %.1f s: %d with other pixels, %d failed\n", 2 * kCyclesPerLane, seconds, differ.load(),
              failed.load());
  EXPECT_EQ(differ.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
