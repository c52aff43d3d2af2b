// A camera body's mosaic through the C entry by its BitsPerSample: only the
// camera's own 12-bit raw data develops; any other mosaic opens for its
// metadata and embedded images, and commands 17, 49 and 18 all answer 3
// (before, command 17 described the stored size that command 18 then
// refused with 4). A mosaic without any BitsPerSample entry does not open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/raw/RawFileBuilder.h"
#include "zrwin/zrabi.h"

typedef int(ZR_STDCALL* ZrflEntryFn)(int command, uint32_t* block);

namespace {

int Call(int command, uint32_t* block) {
  static ZrflEntryFn entry = [] {
    void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW);
    return module ? reinterpret_cast<ZrflEntryFn>(dlsym(module, "Zrfl_Entry")) : nullptr;
  }();
  return entry ? entry(command, block) : -1;
}

struct BitsCase {
  const char* name;
  rawtest::RawLayout layout;
  uint16_t bitsPerSample;  // 0: the layout's stored bits
  bool withoutEntry;
  int openResult;
  int outputResult;  // of commands 17, 49 and 18
};

const uint32_t kWidth = 96, kHeight = 72;

const BitsCase kCases[] = {
    {"Twelve", rawtest::RawLayout::kHuffman, 12, false, 0, 0},
    {"HuffmanSixteen", rawtest::RawLayout::kHuffman, 0, false, 0, 3},
    {"PackedFourteen", rawtest::RawLayout::kPacked12, 14, false, 0, 3},
    {"NoEntry", rawtest::RawLayout::kPacked12, 0, true, 3, 3},
};

void PrintTo(const BitsCase& c, std::ostream* os) { *os << c.name; }

class CameraBodyBits : public testing::TestWithParam<BitsCase> {
 protected:
  CameraBodyBits() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
};

TEST_P(CameraBodyBits, CommandsSeventeenFortyNineAndEighteenAgree) {
  const BitsCase& c = GetParam();
  rawtest::RawFileSpec s;
  s.width = kWidth;
  s.height = kHeight;
  s.samples = rawtest::TestSamples(kWidth, kHeight);
  s.curve.resize(4096);
  for (uint32_t i = 0; i < 4096; ++i) s.curve[i] = static_cast<uint16_t>(i);
  s.layout = c.layout;
  s.model = "ZERIN R7S";
  s.bitsPerSampleTag = c.bitsPerSample;
  s.withoutBitsPerSample = c.withoutEntry;
  s.whiteBalanceLevels = {{1800, 1000}, {1400, 1000}, {1, 1}, {1, 1}};
  std::vector<uint8_t> file = rawtest::BuildRawFile(s);
  uint32_t open[5] = {20, 0, 4, ZrPtrToWord(file.data()), static_cast<uint32_t>(file.size())};
  ASSERT_EQ(Call(3, open), c.openResult);
  if (c.openResult != 0) return;
  const uint32_t handle = open[1];
  // The developed size: the sensor crop of 12 columns and rows.
  const uint32_t w = kWidth - 12, h = kHeight - 12;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 6);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before a delivery" : "after one");
    for (int command : {17, 49}) {
      uint32_t block[10] = {40, handle};
      ASSERT_EQ(Call(command, block), c.outputResult) << command;
      if (c.outputResult == 0) {
        EXPECT_EQ(block[3], w) << command;
        EXPECT_EQ(block[4], h) << command;
      }
    }
    for (uint8_t* buffer : {static_cast<uint8_t*>(nullptr), out.data()}) {
      uint32_t block[11] = {44, handle, 0, 0, 0, w, h, 0, ZrPtrToWord(buffer), 0, 0};
      EXPECT_EQ(Call(18, block), c.outputResult);
      EXPECT_EQ(block[7], c.outputResult == 0 ? out.size() : 0u);
    }
  }
  // The file stays open for its embedded images.
  uint32_t count[3] = {12, handle};
  EXPECT_EQ(Call(37, count), 0);
  EXPECT_EQ(count[2], 1u);
  uint32_t close[2] = {8, handle};
  EXPECT_EQ(Call(4, close), 0);
}

INSTANTIATE_TEST_SUITE_P(BitsPerSample, CameraBodyBits, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BitsCase>& info) { return std::string(info.param.name); });

}  // namespace
