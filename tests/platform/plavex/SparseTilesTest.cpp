// A large image holds only the tiles that were used: every cell exists, the
// walk over held tiles visits those alone, and the manager counts tile
// objects and buffer bytes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "PlavexTestUtil.h"

using plavextest::Fails;
using plavextest::Ok;

namespace {

// 2^20 x 1000 grey pixels in tiles of 16: 65536 x 63 cells, 1 GB of pixels.
constexpr long kTile = 16, kWidth = 1L << 20, kHeight = 1000;

class SparseTiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 0, kTile)));
    ASSERT_TRUE(Ok(manager->CreateImage(&image, IPlavexImage::kUsagePlain)));
    ASSERT_TRUE(Ok(image->SetColorSpace(plavex::kCsGrey8)));
    ASSERT_TRUE(Ok(image->SetSize(kWidth, kHeight)));
  }
  void TearDown() override {
    if (image) image->Destroy();
    if (manager) manager->Release();
  }
  IPlavexManager::TileStatistics Stats() { return IPlavexManager::GetTileStatisticsForTest(manager, false); }
  // The (column, row) of every tile the walk visits over rect.
  std::vector<std::pair<long, long>> Visited(const PlavexRect* rect) {
    std::vector<std::pair<long, long>> cells;
    EXPECT_TRUE(Ok(image->ForEachTile(
        rect,
        [](IPlavexTile* tile, void* context) -> IPlavexError* {
          static_cast<std::vector<std::pair<long, long>>*>(context)->emplace_back(tile->GetColumn(),
                                                                                 tile->GetRow());
          return nullptr;
        },
        &cells)));
    return cells;
  }

  IPlavexManager* manager = nullptr;
  IPlavexImage* image = nullptr;
};

TEST_F(SparseTiles, OnlyUsedTilesAreHeldAndWalked) {
  bool exists = false;
  ASSERT_TRUE(Ok(image->TileExists(kWidth / kTile - 1, 62, &exists)));
  EXPECT_TRUE(exists);  // every cell of the image
  ASSERT_TRUE(Ok(image->TileExists(kWidth / kTile, 0, &exists)));
  EXPECT_FALSE(exists);
  EXPECT_EQ(Stats().tiles, 0);
  EXPECT_TRUE(Visited(nullptr).empty());

  void* data = nullptr;
  ASSERT_TRUE(Ok(image->LockTile(&data, 4000, 9, nullptr)));
  ASSERT_TRUE(Ok(image->LockTile(&data, 7, 2, nullptr)));
  const uint8_t pixel[1] = {9};
  ASSERT_TRUE(Ok(image->SetData(pixel, 1, PlavexRect{0, 0, 1, 1})));
  EXPECT_EQ(Stats().tiles, 3);
  EXPECT_EQ(Stats().bufferBytes, 3 * kTile * kTile);

  // Row by row, and only what meets the rectangle.
  EXPECT_EQ(Visited(nullptr), (std::vector<std::pair<long, long>>{{0, 0}, {7, 2}, {4000, 9}}));
  const PlavexRect middle = {7 * kTile + 3, 0, kWidth, 3 * kTile};
  EXPECT_EQ(Visited(&middle), (std::vector<std::pair<long, long>>{{7, 2}}));
  const PlavexRect outside = {-50, -50, -1, -1};
  EXPECT_TRUE(Visited(&outside).empty());

  // The walk stops at the visitor's first error and returns it.
  long calls = 0;
  EXPECT_TRUE(Fails(image->ForEachTile(
                        nullptr,
                        [](IPlavexTile*, void* context) {
                          ++*static_cast<long*>(context);
                          return IPlavexError::Add(nullptr, 1, __LINE__, 0, 1014);
                        },
                        &calls),
                    1014));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Fails(image->ForEachTile(nullptr, nullptr, nullptr), 1014));

  ASSERT_TRUE(Ok(image->UnlockTile(4000, 9)));
  ASSERT_TRUE(Ok(image->UnlockTile(7, 2)));
  image->Destroy();
  image = nullptr;
  const IPlavexManager::TileStatistics gone = Stats();
  EXPECT_EQ(gone.tiles, 0);
  EXPECT_EQ(gone.bufferBytes, 0);
  EXPECT_EQ(gone.peakBufferBytes, 3 * kTile * kTile);
  EXPECT_EQ(IPlavexManager::GetTileStatisticsForTest(manager, true).peakBufferBytes, 3 * kTile * kTile);
  EXPECT_EQ(Stats().peakBufferBytes, 0);
}

// A buffer replaced while its tile is locked is counted until the last unlock.
TEST_F(SparseTiles, PinnedBuffersCountUntilTheLastUnlock) {
  void* data = nullptr;
  ASSERT_TRUE(Ok(image->LockTile(&data, 0, 0, nullptr)));
  ASSERT_TRUE(Ok(image->SetColorSpace(plavex::kCsGrey16)));  // a new buffer size
  void* wider = nullptr;
  ASSERT_TRUE(Ok(image->LockTile(&wider, 0, 0, nullptr)));
  EXPECT_EQ(Stats().bufferBytes, kTile * kTile + kTile * kTile * 2);
  ASSERT_TRUE(Ok(image->UnlockTile(0, 0)));
  ASSERT_TRUE(Ok(image->UnlockTile(0, 0)));
  EXPECT_EQ(Stats().bufferBytes, kTile * kTile * 2);
}

}  // namespace
