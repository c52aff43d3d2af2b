// The compact cameras' raw files through the C entry: the developed size,
// the conversion delivered, and repeated opening, decoding and closing; the
// library never links the signal-processing module, loads it for a
// conversion and lets it go with the last raw source.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/filelib/EntryModule.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/raw/CompactMosaic.h"
#include "support/raw/RawFileBuilder.h"
#include "zrwin/zrabi.h"

namespace {

int Call(int command, uint32_t* block) { return zrtest::EntryModule()(command, block); }

// The second field of statm counts resident pages, and the factor 4 turns it into KiB for 4 KiB
// pages: 2500 pages give 10000. An unreadable file gives 0.
long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * 4;
}

// The count includes the entries "." and ".." and the descriptor opendir itself holds. This
// surplus is the same at every call, so only the difference between two counts means anything.
size_t OpenDescriptors() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// Each field value stays below 2048. At x = 100, y = 50 the three are 300 + 300 = 600, 100 + 22 =
// 122 and 1 * 1500 + 200 = 1700. The result depends on the size alone, so a test can build the
// same mosaic again for its expected output.
std::vector<uint16_t> Mosaic(long width, long height) {
  return compacttest::MosaicFromField(width, height, [](long x, long y) {
    return std::array<uint16_t, 3>{static_cast<uint16_t>((x * 3 + (y / 40) * 300) % 2048),
                                   static_cast<uint16_t>((y * 2 + ((x ^ y) & 63)) % 2048),
                                   static_cast<uint16_t>(((x / 64 + y / 64) % 2) * 1500 + 200)};
  });
}

// Without settings the conversion takes the camera's multipliers (the
// record's entries 127) and the codes of no exposure record.
const uint32_t kFileParameters[6] = {127, 127, 4, 0, 256, 256};

class CompactRawEntry : public ::testing::Test {
 protected:
  CompactRawEntry() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    ASSERT_NE(zrtest::EntryModule(), nullptr) << dlerror();
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 128u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  std::vector<uint8_t> File(long width, long height) {
    return rawtest::BuildRawFile(
        rawtest::CompactRawSpec(width, height, Mosaic(width, height), compacttest::ProcessingRecord()));
  }
  // The block carries the vector's address, so the tests keep the vector alive and unchanged until
  // Close. Handle 0 stands for a failed open.
  uint32_t Open(std::vector<uint8_t>* bytes) {
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes->data()), static_cast<uint32_t>(bytes->size())};
    return Call(3, block) == 0 ? block[1] : 0;
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Call(4, block);
  }
  // Commands 17 and 18 over the whole image; the bytes after it must stay.
  int Decode(uint32_t handle, uint32_t* width, uint32_t* height, std::vector<uint16_t>* out) {
    uint32_t describe[10] = {40, handle};
    // Errors of the commands pass through as they are; the negative values below mark answers that
    // break this helper's own checks.
    int r = Call(17, describe);
    if (r != 0) return r;
    *width = describe[3];
    *height = describe[4];
    if (describe[5] != 2 || describe[6] != 0x20) return -1;  // 16-bit RGB
    const size_t samples = static_cast<size_t>(*width) * *height * 3;
    // The 32 extra samples are a guard: a write past the image changes the pattern.
    out->assign(samples + 32, 0xA5A5);
    uint32_t block[11] = {44, handle, 0, 0, 0, *width, *height, 0, ZrPtrToWord(out->data()), 0, 0};
    r = Call(18, block);
    // The guard is checked before the result of command 18, so an overrun shows as -2 even when
    // the command fails.
    for (size_t i = samples; i < out->size(); ++i) {
      if ((*out)[i] != 0xA5A5) return -2;
    }
    out->resize(samples);
    // Word 7 counts bytes, two for each sample: 2560 x 1920 x 3 samples make 29491200.
    return r == 0 && block[7] != samples * 2 ? -3 : r;
  }

  // Members are built in the order of declaration, and tmpEnv takes its path from tmp, so tmp must
  // stay first.
  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
};

TEST_F(CompactRawEntry, DevelopsTheCamerasMosaicAtItsDevelopedSize) {
  const long w = 2576, h = 1924;
  std::vector<uint8_t> file = File(w, h);
  const uint32_t handle = Open(&file);
  ASSERT_NE(handle, 0u);
  uint32_t width = 0, height = 0;
  std::vector<uint16_t> out;
  ASSERT_EQ(0, Decode(handle, &width, &height, &out));
  EXPECT_EQ(2560u, width);
  EXPECT_EQ(1920u, height);
  std::vector<uint16_t> want =
      compacttest::ConvertWithModule(Mosaic(w, h), w, h, kFileParameters, compacttest::ProcessingRecord());
  ASSERT_EQ(want.size(), out.size());
  // Widens 12 bits to 16 by repeating the top four bits at the bottom: 0xABC becomes 0xABCA, and
  // 4095 becomes 65535.
  for (uint16_t& v : want) v = static_cast<uint16_t>(v * 16 + (v >> 8));
  EXPECT_TRUE(want == out);
  EXPECT_EQ(0, Close(handle));
  // Close dropped the last raw source, so the module must be unmapped by now.
  EXPECT_FALSE(compacttest::ModuleMapped());
}

TEST_F(CompactRawEntry, RepeatedCyclesLeaveNothingBehind) {
  std::vector<uint8_t> file = File(80, 40);
  auto cycle = [&] {
    const uint32_t handle = Open(&file);
    ASSERT_NE(handle, 0u);
    uint32_t width = 0, height = 0;
    std::vector<uint16_t> out;
    ASSERT_EQ(0, Decode(handle, &width, &height, &out));
    ASSERT_EQ(0, Close(handle));
  };
  // Warm-up cycles, so that allocations made once and kept do not count as growth.
  for (int i = 0; i < 20; ++i) cycle();
  const size_t descriptors = OpenDescriptors();
  const long before = ResidentKiB();
  for (int i = 0; i < 200; ++i) {
    cycle();
    // A failed ASSERT inside the lambda leaves only the lambda, so the loop has to stop itself.
    if (HasFatalFailure()) return;
    ASSERT_FALSE(compacttest::ModuleMapped()) << "cycle " << i;
  }
  EXPECT_EQ(descriptors, OpenDescriptors());
  // Signed, since the resident size may also shrink. The limit of 2048 KiB over 200 cycles leaves
  // about 10 KiB for each.
  const long resident = ResidentKiB() - before;
#if !defined(__SANITIZE_ADDRESS__)
  // Each cycle converts and delivers far more than this.
  EXPECT_LT(resident, 2048);
#else
  (void)resident;  // AddressSanitizer's quarantine keeps freed memory resident.
#endif
}

// The DT_NEEDED names of a loaded object.
std::vector<std::string> NeededOf(void* handle) {
  std::vector<std::string> names;
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return names;
  const char* strings = nullptr;
  // DT_NEEDED entries hold only offsets into the string table and may come before DT_STRTAB, hence
  // two passes. Using d_ptr as an address relies on the loader having relocated it in place.
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
  }
  if (!strings) return names;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_NEEDED) names.emplace_back(strings + d->d_un.d_val);
  }
  return names;
}

TEST_F(CompactRawEntry, TheLibraryDoesNotLinkTheSignalProcessingModule) {
  void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // These are direct dependencies only, copied into strings that outlive dlclose. The check for an
  // empty list keeps the loop below from passing without testing anything.
  const std::vector<std::string> needed = NeededOf(module);
  ASSERT_FALSE(needed.empty());
  for (const std::string& n : needed) EXPECT_EQ(n.find("sig_proc"), std::string::npos) << n;
  // The framework stand-in is linked, as a check that the names are read.
  bool framework = false;
  for (const std::string& n : needed) framework = framework || n.find("plavex3") != std::string::npos;
  EXPECT_TRUE(framework);
  dlclose(module);
}

}  // namespace
