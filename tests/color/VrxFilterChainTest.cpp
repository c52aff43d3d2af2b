// The chain image -> colour-management filter -> destination converts tiles
// exactly as the colour engine's C interface converts whole rows.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "VrxTestSupport.h"
#include "color/CPlavexFilterVRX.h"
#include "color/CPlavexFilterVRXEngine.h"
#include "support/framework/NotifyRecorder.h"
#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

// One conversion to check. The two spaces serve twice: inSpace fixes the layout of the test image
// and the engine's input bits, outSpace fixes the engine's output bits and is the colour space the
// filter must report. The name becomes part of a gtest test name, so it must be unique and free of
// blanks and punctuation.
struct ChainCase {
  const char* name;
  const char* source;
  const char* destination;
  long inSpace;
  long outSpace;
  long intent;
};

// No entry may have the same profile on both sides at equal bits, because the filter would then
// pass through and the test's IsPassThrough check would fail. Srgb8ToSrgb16 names one profile
// twice but is a real conversion, as 8 bits become 16.
const ChainCase kCases[] = {
    {"Grey8ToSrgb8", "ZRGrayG22.icm", "ZRsRGB.icm", plavex::kCsGrey8, plavex::kCsRgb8, 0},
    {"Srgb8ToAdobe8", "ZRsRGB.icm", "ZRAdobe.icm", plavex::kCsRgb8, plavex::kCsRgb8, 0},
    {"Srgb8ToNtsc8Relative", "ZRsRGB.icm", "ZRNTSC.icm", plavex::kCsRgb8, plavex::kCsRgb8, 1},
    {"Srgb8ToCmyk8", "ZRsRGB.icm", "ZrCMYK.icm", plavex::kCsRgb8, plavex::kCsCmyk8, 0},
    {"Cmyk8ToSrgb8", "ZrCMYK.icm", "ZRsRGB.icm", plavex::kCsCmyk8, plavex::kCsRgb8, 0},
    {"Srgb8ToGrey8", "ZRsRGB.icm", "ZRGrayG22.icm", plavex::kCsRgb8, plavex::kCsGrey8, 0},
    {"Grey16ToSrgb16", "ZRGrayG22.icm", "ZRsRGB.icm", plavex::kCsGrey16, plavex::kCsRgb16, 0},
    {"Srgb16ToAdobe16", "ZRsRGB.icm", "ZRAdobe.icm", plavex::kCsRgb16, plavex::kCsRgb16, 0},
    {"Cmyk16ToSrgb16", "ZrCMYK.icm", "ZRsRGB.icm", plavex::kCsCmyk16, plavex::kCsRgb16, 0},
    {"Srgb16ToGrey16", "ZRsRGB.icm", "ZRGrayG22.icm", plavex::kCsRgb16, plavex::kCsGrey16, 0},
    {"Srgb16ToLab16", "ZRsRGB.icm", "ZRLab.icm", plavex::kCsRgb16, plavex::kCsLab16, 0},
    {"Srgb8ToSrgb16", "ZRsRGB.icm", "ZRsRGB.icm", plavex::kCsRgb8, plavex::kCsRgb16, 0},
    {"Adobe16ToSrgb8", "ZRAdobe.icm", "ZRsRGB.icm", plavex::kCsRgb16, plavex::kCsRgb8, 0},
};

// The depth sits in bits 24 to 31 of a colour-space code: a code of the form 0x10xxxxxx gives 16.
// The mask drops whatever the shift brings in above those eight bits.
long Bits(long colorSpace) { return (colorSpace >> 24) & 0xFF; }

class VrxChainTest : public testing::TestWithParam<std::tuple<long, ChainCase>> {
 protected:
  void SetUp() override {
    tileSize = std::get<0>(GetParam());
    manager = zrtest::MakeManager(tileSize);
    ASSERT_NE(manager, nullptr);
  }
  // Runs even when an ASSERT in SetUp has failed, hence the null checks. The image goes before the
  // manager that it was made with.
  void TearDown() override {
    if (image) image->Destroy();
    if (manager) manager->Release();
  }
  long tileSize = 0;
  IPlavexManager* manager = nullptr;
  IPlavexImage* image = nullptr;
};

TEST_P(VrxChainTest, TilesMatchTheEngineOnWholeRows) {
  const ChainCase& c = std::get<1>(GetParam());
  // Three by two tiles, the last ones partial.
  const long width = 2 * tileSize + 5, height = tileSize + 7;
  // With tiles of 16 the image is 37 by 23 pixels, so the last column is 5 pixels wide and the
  // last row 7 high. With 256 it is 517 by 263, with the same remainders.
  image = vrxtest::MakePatternImage(manager, width, height, c.inSpace);
  ASSERT_NE(image, nullptr);

  CPlavexFilterVRXEngine* engine = new CPlavexFilterVRXEngine;
  ASSERT_FALSE(Failed(engine->SetProfiles(PlavexFile(vrxtest::ProfilePath(c.source).c_str()),
                                          PlavexFile(vrxtest::ProfilePath(c.destination).c_str()))));
  engine->SetBitsPerComponent(false, Bits(c.inSpace));
  engine->SetBitsPerComponent(true, Bits(c.outSpace));
  engine->SetRenderingIntent(c.intent);
  {
    // The inner block ends the filter's life before the engine's user count is read below; the
    // engine itself is deleted by the test at the end.
    CPlavexFilterVRX vrx(manager);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(engine, false)));
    EXPECT_FALSE(vrx.IsPassThrough());
    zrtest::NotifyRecorder destination;
    ASSERT_FALSE(Failed(PlavexDataConnect(image, &vrx)));
    ASSERT_FALSE(Failed(PlavexDataConnect(&vrx, &destination)));

    long colorSpace = 0;
    ASSERT_FALSE(Failed(vrx.GetColorSpace(&colorSpace)));
    EXPECT_EQ(colorSpace, c.outSpace);
    long rowBytes = 0;
    // Reading from the filter pulls the image through it tile by tile, while the reference further
    // down is converted from the unfiltered pixels in whole rows.
    const std::vector<uint8_t> out = zrtest::ReadImage(&vrx, &rowBytes);
    ASSERT_FALSE(out.empty());

    long inRowBytes = 0;
    const std::vector<uint8_t> in = zrtest::ReadImage(image, &inRowBytes);
    vrxtest::EngineCall call;
    call.source = vrxtest::ProfilePath(c.source);
    call.destination = vrxtest::ProfilePath(c.destination);
    call.inBits = Bits(c.inSpace);
    call.outBits = Bits(c.outSpace);
    call.intent = c.intent;
    call.inColorSpace = c.inSpace;
    call.outColorSpace = c.outSpace;
    std::vector<uint8_t> ref;
    ASSERT_EQ(vrxtest::ConvertRows(call, in, width, height, &ref), 0);
    // Fatal on purpose: the loop below indexes both buffers with the size of the first.
    ASSERT_EQ(out.size(), ref.size());
    size_t mismatches = 0, first = 0;
    // The counter is incremented only for differing bytes, so its old value is 0 just once and the
    // index kept is that of the first mismatch.
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i] != ref[i] && mismatches++ == 0) first = i;
    EXPECT_EQ(mismatches, 0u) << "first at byte " << first << " (row " << first / rowBytes << ")";
    // Both links are undone while the filter and the recorder, which are locals of this block,
    // still exist.
    PlavexDataDisconnect(&vrx, &destination);
    PlavexDataDisconnect(image, &vrx);
  }
  // The filter was the engine's last holder but the object has no manager
  // and its threshold is -1: it stays.
  EXPECT_EQ(engine->GetUserCount(), 0);
  delete engine;
}

// Two tile sizes times thirteen conversions make 26 tests, with names such as Grey8ToSrgb8_Tile16.
INSTANTIATE_TEST_SUITE_P(Profiles, VrxChainTest, testing::Combine(testing::Values(16L, 256L), testing::ValuesIn(kCases)),
                         [](const testing::TestParamInfo<std::tuple<long, ChainCase>>& info) {
                           return std::string(std::get<1>(info.param).name) + "_Tile" +
                                  std::to_string(std::get<0>(info.param));
                         });

}  // namespace
