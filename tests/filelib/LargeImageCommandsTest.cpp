// Tiny files declaring images far larger than the framework can hold: they
// open and list their properties, command 49 reports the declared size, and
// commands 17 and 18 answer a result code instead of an output, without a
// tile object or a tile buffer beyond what a delivered region needs.
#include <gtest/gtest.h>

#include <vector>

#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/SessionProfileFolder.h"
#include "plavex/IPlavexManager.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"
#include "zrwin/zrabi.h"

namespace {

std::vector<uint8_t> GreyTiff(uint32_t width, uint32_t height) {
  tifftest::TiffBuilder b;
  const int d = b.AddIfd();
  const int strip = b.AddBlob(std::vector<uint8_t>(64, 0x40));
  b.Long(d, 256, {width});
  b.Long(d, 257, {height});
  b.Short(d, 258, {8});
  b.Short(d, 259, {1});
  b.Short(d, 262, {1});
  b.BlobPointers(d, 273, {strip});
  b.Long(d, 278, {height});
  b.Long(d, 279, {64});
  return b.Build();
}

// A 16 x 16 JPEG whose frame header claims width x height.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
  std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  const long sof = jpegfix::FindMarker(jpeg, 0xC0);
  if (sof < 0) return {};
  jpeg[sof + 5] = static_cast<uint8_t>(height >> 8);
  jpeg[sof + 6] = static_cast<uint8_t>(height);
  jpeg[sof + 7] = static_cast<uint8_t>(width >> 8);
  jpeg[sof + 8] = static_cast<uint8_t>(width);
  return jpeg;
}

class LargeImageCommands : public ::testing::Test {
 protected:
  LargeImageCommands() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(CZrflCommandTable::Dispatch(lib, 1, start.Data()), 0);
  }
  ~LargeImageCommands() override {
    while (lib.IsStarted()) lib.Stop();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  CZrflLibrary lib;
};

TEST_F(LargeImageCommands, DeclaredSizesCostNothingPerCell) {
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t width, height;
  } cases[] = {
      {"TIFF 65535 x 65535", GreyTiff(65535, 65535), 65535, 65535},
      {"TIFF 8388608 x 1048576", GreyTiff(8388608, 1048576), 8388608, 1048576},
      {"JPEG 65535 x 65535", JpegClaiming(65535, 65535), 65535, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.file.empty());
    IPlavexManager::GetTileStatisticsForTest(lib.GetManager(), true);
    uint32_t open[5] = {20, 0, 4, ZrPtrToWord(c.file.data()), static_cast<uint32_t>(c.file.size())};
    ASSERT_EQ(Run(3, open), 0);
    const uint32_t h = open[1];
    uint32_t count[4] = {16, h, 0, 0};
    EXPECT_EQ(Run(81, count), 0);
    EXPECT_GT(count[2], 0u);
    uint32_t width[7] = {28, h, 256, 0, 0, 0, 0}, height[7] = {28, h, 257, 0, 0, 0, 0};
    EXPECT_EQ(Run(82, width), 0);
    EXPECT_EQ(Run(82, height), 0);
    EXPECT_EQ(width[4], c.width);
    EXPECT_EQ(height[4], c.height);
    uint32_t info[10] = {40, h};
    ASSERT_EQ(Run(49, info), 0);
    EXPECT_EQ(info[3], c.width);
    EXPECT_EQ(info[4], c.height);
    // The output cannot be addressed: 4 (the framework refuses the size),
    // and no size.
    uint32_t describe[10] = {40, h};
    EXPECT_EQ(Run(17, describe), 4);
    uint32_t size[11] = {44, h, 0, 0, 0, 16, 16, 0, 0, 0, 0};
    EXPECT_EQ(Run(18, size), 4);
    EXPECT_EQ(size[7], 0u);
    std::vector<uint8_t> buffer(16 * 16 * 3);
    uint32_t decode[11] = {44, h, 0, 0, 0, 16, 16, 0, ZrPtrToWord(buffer.data()), 0, 0};
    EXPECT_EQ(Run(18, decode), 4);
    const IPlavexManager::TileStatistics s = IPlavexManager::GetTileStatisticsForTest(lib.GetManager(), false);
    EXPECT_LE(s.tiles, 4);
    EXPECT_LE(s.peakBufferBytes, 16 << 20);
    uint32_t close[2] = {8, h};
    EXPECT_EQ(Run(4, close), 0);
  }
}

}  // namespace
