// Saturation compensation: the factor tables of the levels, the chroma of
// 8- and 16-bit lightness-chroma-hue pixels, pass-through at level 0 and the
// levels and sources it refuses.
#include <gtest/gtest.h>

#include "devfilters/single/CFltSatComp.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/display/DisplayTestSupport.h"
#include "support/framework/NotifyRecorder.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// A plain TEST, since BuildFactors is called on the class and needs neither a manager nor an
// image. The five sampled indices take in both ends of the table, where the factors drop furthest,
// and three points between.
TEST(SatCompTest, FactorTables) {
  const struct {
    long level;
    uint32_t at0, at40, at128, at200, at255;
  } cases[] = {{1, 117, 127, 128, 128, 114}, {5, 62, 114, 122, 120, 62}, {9, 0, 62, 89, 83, 21}};
  for (const auto& c : cases) {
    uint32_t f[256];
    // Asserted, not expected: f starts uninitialised, so the reads below mean nothing unless the
    // call filled it.
    ASSERT_TRUE(CFltSatComp::BuildFactors(c.level, f));
    EXPECT_EQ(f[0], c.at0) << c.level;
    EXPECT_EQ(f[40], c.at40) << c.level;
    EXPECT_EQ(f[128], c.at128) << c.level;
    EXPECT_EQ(f[200], c.at200) << c.level;
    EXPECT_EQ(f[255], c.at255) << c.level;
  }
  uint32_t f[256];
  ASSERT_TRUE(CFltSatComp::BuildFactors(0, f));
  // 128 stands for a factor of one, because the chroma is multiplied by the factor and shifted
  // right by 7: 200 * 128 >> 7 is 200 again.
  for (uint32_t v : f) EXPECT_EQ(v, 128u);
  EXPECT_FALSE(CFltSatComp::BuildFactors(10, f));
}

class SatCompFilterTest : public DisplayFilterTest {};

TEST_P(SatCompFilterTest, ChromaFollowsTheLightness) {
  // 16 bits: lightness varies by column, chroma 1000, hue by row.
  IPlavexImage* wide = Image(37, 29, plavex::kCsLch16, [](long x, long y, uint8_t* px) {
    // The largest values still fit 16 bits, so the casts lose nothing: 36 * 1800 = 64800 here and
    // 28 * 2000 + 7 = 56007 for the hue.
    zrtest::Put16(px, 0, static_cast<uint16_t>(x * 1800));
    zrtest::Put16(px, 1, 1000);
    zrtest::Put16(px, 2, static_cast<uint16_t>(y * 2000 + 7));
  });
  IPlavexImage* narrow = Image(37, 29, plavex::kCsLch8, [](long x, long y, uint8_t* px) {
    px[0] = static_cast<uint8_t>(x * 7);
    px[1] = 200;
    px[2] = static_cast<uint8_t>(y * 5);
  });
  uint32_t factors[256];
  ASSERT_TRUE(CFltSatComp::BuildFactors(9, factors));
  // Both depths share one factor table, but each pass builds its own filter, so no connection or
  // level carries over.
  for (int bits = 8; bits <= 16; bits += 8) {
    CFltSatComp filter(manager);
    // Set before anything is connected, so no notification is asked for.
    ASSERT_FALSE(Failed(filter.SetLevel(9, false)));
    IPlavexImage* source = bits == 16 ? wide : narrow;
    ASSERT_FALSE(Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(&filter))));
    long rowBytes = 0;
    const std::vector<uint8_t> out =
        zrtest::ReadImageShuffled(static_cast<IPlavexDataSource*>(&filter), 5, &rowBytes);
    ASSERT_FALSE(out.empty());
    for (long y = 0; y < 29; ++y)
      for (long x = 0; x < 37; ++x) {
        if (bits == 16) {
          const uint16_t l = static_cast<uint16_t>(x * 1800);
          ASSERT_EQ(zrtest::Sample16(out, rowBytes, x, y, 3, 0), l);
          // The high byte of the 16-bit lightness picks the factor. Column 20 has 36000, and 36000
          // >> 8 gives entry 140; the low byte has no effect.
          ASSERT_EQ(zrtest::Sample16(out, rowBytes, x, y, 3, 1), (factors[l >> 8] * 1000) >> 7) << x;
          ASSERT_EQ(zrtest::Sample16(out, rowBytes, x, y, 3, 2), y * 2000 + 7);
        } else {
          const uint8_t* p = out.data() + y * rowBytes + 3 * x;
          ASSERT_EQ(p[0], x * 7);
          // An 8-bit lightness is the table index itself. Column 0 uses entry 0, which is 0 at
          // level 9, so its chroma of 200 becomes 0.
          ASSERT_EQ(p[1], (factors[x * 7] * 200) >> 7) << x;
          ASSERT_EQ(p[2], y * 5);
        }
      }
  }
}

TEST_P(SatCompFilterTest, LevelNineExamplePixels) {
  IPlavexImage* source = Image(2, 1, plavex::kCsLch16, [](long x, long, uint8_t* px) {
    // Lightness 0x8000 selects entry 128, which is 89 at level 9: 89 * 1000 = 89000, and 89000 >>
    // 7 = 695. The second pixel selects entry 0, whose factor 0 removes the chroma altogether.
    zrtest::Put16(px, 0, x == 0 ? 0x8000 : 0);
    zrtest::Put16(px, 1, 1000);
    zrtest::Put16(px, 2, 0x1234);
  });
  CFltSatComp filter(manager);
  ASSERT_FALSE(Failed(filter.SetLevel(9, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(&filter))));
  long rowBytes = 0;
  const std::vector<uint8_t> out = zrtest::ReadImage(static_cast<IPlavexDataSource*>(&filter), &rowBytes);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 0, 0, 3, 0), 0x8000);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 0, 0, 3, 1), 695);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 0, 0, 3, 2), 0x1234);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 1, 0, 3, 1), 0);
}

TEST_P(SatCompFilterTest, LevelsAndNotifications) {
  IPlavexImage* source = Image(20, 20, plavex::kCsLch8, [](long x, long, uint8_t* px) {
    px[0] = static_cast<uint8_t>(x * 12);
    px[1] = 100;
    px[2] = 3;
  });
  CFltSatComp filter(manager);
  // A new filter starts at level 1, so it already alters chroma before any SetLevel call.
  EXPECT_EQ(filter.GetLevel(), 1);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(&filter))));
  zrtest::NotifyRecorder recorder;
  ASSERT_FALSE(Failed(PlavexDataConnect(static_cast<IPlavexDataSource*>(&filter), &recorder)));
  ASSERT_FALSE(Failed(filter.SetLevel(4, true)));
  ASSERT_EQ(recorder.entries.size(), 1u);
  EXPECT_EQ(recorder.entries[0].code, IPlavexDataDestination::kNotifyAll);
  // Setting the level it already has succeeds but adds no second entry.
  ASSERT_FALSE(Failed(filter.SetLevel(4, true)));
  EXPECT_EQ(recorder.entries.size(), 1u);
  // Level 0 passes the source through, without a notification.
  ASSERT_FALSE(Failed(filter.SetLevel(0, true)));
  EXPECT_EQ(recorder.entries.size(), 1u);
  long rowBytes = 0, sourceRowBytes = 0;
  // Whole buffers are compared, so hue and lightness must match as well as chroma. EXPECT_TRUE
  // keeps a failure from printing both vectors.
  EXPECT_TRUE(zrtest::ReadImage(static_cast<IPlavexDataSource*>(&filter), &rowBytes) ==
              zrtest::ReadImage(source, &sourceRowBytes));
  // A level outside the table is refused and the level stays.
  EXPECT_EQ(ErrorCode(filter.SetLevel(10, true)), zrerr::kBadArgument);
  EXPECT_EQ(ErrorCode(filter.SetLevel(-1, true)), zrerr::kBadArgument);
  EXPECT_EQ(filter.GetLevel(), 0);
  EXPECT_EQ(recorder.entries.size(), 1u);
  // The recorder is declared after the filter and so is destroyed first; it has to be disconnected
  // while both still exist.
  PlavexDataDisconnect(static_cast<IPlavexDataSource*>(&filter), &recorder);
}

TEST_P(SatCompFilterTest, RgbSourceIsRefused) {
  IPlavexImage* source = Image(8, 8, plavex::kCsRgb8, nullptr);
  CFltSatComp filter(manager);
  // Connecting an RGB source succeeds. The colour space is refused only when a tile is locked.
  ASSERT_FALSE(Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(&filter))));
  void* data = nullptr;
  IPlavexError* err = static_cast<IPlavexDataSource*>(&filter)->LockTile(&data, 0, 0, nullptr);
  // Asserted because the lines below dereference err.
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Bad source data color space");
  EXPECT_EQ(err->GetCode(), zrerr::kColorSpace);
  err->Release();
}

// The TEST_P cases above run only through this instantiation, once for each tile size;
// FactorTables runs once without it.
INSTANTIATE_TEST_SUITE_P(TileSizes, SatCompFilterTest, ZR_DISPLAY_TILE_SIZES);

}  // namespace
