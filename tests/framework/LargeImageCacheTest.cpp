// A filter over an image of millions of tile cells of which a few are used:
// reshaping its output cache and throwing away parts of it costs what the
// cache holds, not what the image measures.
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "TestFilter.h"

using zrtest::Failed;

namespace {

// 2^20 x 1000 grey pixels in tiles of 16: 65536 x 63 cells.
constexpr long kTile = 16, kWidth = 1L << 20, kHeight = 1000;

TEST(LargeImageCache, WalksVisitTheHeldTilesOnly) {
  IPlavexManager* manager = zrtest::MakeManager(kTile);
  ASSERT_NE(manager, nullptr);
  IPlavexImage* source = nullptr;
  ASSERT_FALSE(Failed(manager->CreateImage(&source, IPlavexImage::kUsagePlain)));
  ASSERT_FALSE(Failed(source->SetColorSpace(plavex::kCsGrey8)));
  ASSERT_FALSE(Failed(source->SetSize(kWidth, kHeight)));
  {
    TestFilter filter(manager);
    filter.SetOffset(1, false);
    ASSERT_FALSE(Failed(PlavexDataConnect(source, &filter)));
    long width = 0;
    ASSERT_FALSE(Failed(filter.GetWidth(&width)));  // the cache takes its shape
    EXPECT_EQ(width, kWidth);
    void* data = nullptr;
    ASSERT_FALSE(Failed(filter.LockTile(&data, 30000, 40, nullptr)));
    ASSERT_FALSE(Failed(filter.UnlockTile(30000, 40)));
    ASSERT_EQ(filter.calls.size(), 1u);

    // A change of the whole source, then of the settings: the one tile the
    // cache holds is thrown away each time and made again when asked for.
    PlavexRect all = {0, 0, kWidth, kHeight};
    ASSERT_FALSE(Failed(PlavexSendDataNotification(source, IPlavexDataDestination::kNotifyData, &all)));
    ASSERT_FALSE(Failed(filter.LockTile(&data, 30000, 40, nullptr)));
    ASSERT_FALSE(Failed(filter.UnlockTile(30000, 40)));
    ASSERT_FALSE(Failed(filter.SetOffset(2, false)));
    ASSERT_FALSE(Failed(filter.GetWidth(&width)));
    ASSERT_FALSE(Failed(filter.LockTile(&data, 30000, 40, nullptr)));
    ASSERT_FALSE(Failed(filter.UnlockTile(30000, 40)));
    EXPECT_EQ(filter.calls.size(), 3u);

    // The cache's tile and the source's: nothing for the other cells.
    const IPlavexManager::TileStatistics s = IPlavexManager::GetTileStatisticsForTest(manager, false);
    EXPECT_LE(s.tiles, 2);
    EXPECT_LE(s.peakBufferBytes, 2 * kTile * kTile);
    ASSERT_FALSE(Failed(PlavexDataDisconnect(source, &filter)));
  }
  source->Destroy();
  manager->Release();
}

}  // namespace
