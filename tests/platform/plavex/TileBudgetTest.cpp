// The manager's memory budget: unlocked tiles beyond it go to the cache
// file, least recently used first, and come back whole when locked or read;
// locked tiles stay; nothing is dropped, valid or not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PlavexTestUtil.h"

using plavextest::Ok;

namespace {

// Tiles of 16 grey pixels: 16 rows of 16 bytes each.
constexpr long kTile = 16, kTileBytes = kTile * kTile;

class TileBudget : public ::testing::Test {
 protected:
  void Make(unsigned long budget, const char* cacheFile = "") {
    ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(cacheFile), budget, kTile)));
    ASSERT_TRUE(Ok(manager->CreateImage(&image, IPlavexImage::kUsageCache)));
    ASSERT_TRUE(Ok(image->SetColorSpace(plavex::kCsGrey8)));
    ASSERT_TRUE(Ok(image->SetSize(8 * kTile, 2 * kTile)));
  }
  void TearDown() override {
    if (image) image->Destroy();
    if (manager) manager->Release();
  }
  IPlavexManager::TileStatistics Stats() { return IPlavexManager::GetTileStatisticsForTest(manager, false); }
  // Fills tile (c, r) with a pattern of its own through a lock.
  void Fill(long c, long r) {
    void* data = nullptr;
    ASSERT_TRUE(Ok(image->LockTile(&data, c, r, nullptr)));
    uint8_t* p = static_cast<uint8_t*>(data);
    for (long i = 0; i < kTileBytes; ++i) p[i] = static_cast<uint8_t>(i * 7 + c * 31 + r * 17);
    ASSERT_TRUE(Ok(image->UnlockTile(c, r)));
  }
  bool Holds(long c, long r) {
    void* data = nullptr;
    if (!Ok(image->LockTile(&data, c, r, nullptr))) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bool same = true;
    for (long i = 0; i < kTileBytes && same; ++i) same = p[i] == static_cast<uint8_t>(i * 7 + c * 31 + r * 17);
    return Ok(image->UnlockTile(c, r)) && same;
  }

  IPlavexManager* manager = nullptr;
  IPlavexImage* image = nullptr;
};

TEST_F(TileBudget, TilesBeyondTheBudgetGoToTheFileAndComeBack) {
  Make(3 * kTileBytes);
  for (long c = 0; c < 8; ++c) Fill(c, 0);
  IPlavexManager::TileStatistics s = Stats();
  EXPECT_LE(s.bufferBytes, 3 * kTileBytes);
  EXPECT_EQ(s.spilledBytes, 5 * kTileBytes);
  EXPECT_LE(s.peakBufferBytes, 4 * kTileBytes);  // the budget and the tile being filled
  for (long c = 0; c < 8; ++c) EXPECT_TRUE(Holds(c, 0)) << c;
  s = Stats();
  EXPECT_LE(s.bufferBytes, 3 * kTileBytes);
  EXPECT_EQ(s.spilledBytes + s.bufferBytes, 8 * kTileBytes);
}

TEST_F(TileBudget, LeastRecentlyUsedGoFirst) {
  Make(3 * kTileBytes);
  Fill(0, 0);
  Fill(1, 0);
  Fill(2, 0);
  EXPECT_TRUE(Holds(0, 0));  // 0 is now the most recent
  Fill(3, 0);                // 1 goes out
  EXPECT_EQ(Stats().spilledBytes, kTileBytes);
  // Reading 0, 2 and 3 needs no tile from the file.
  EXPECT_TRUE(Holds(0, 0));
  EXPECT_TRUE(Holds(2, 0));
  EXPECT_TRUE(Holds(3, 0));
  EXPECT_EQ(Stats().spilledBytes, kTileBytes);
  EXPECT_TRUE(Holds(1, 0));
}

TEST_F(TileBudget, LockedTilesStayInMemory) {
  Make(2 * kTileBytes);
  void* held[4] = {};
  for (long c = 0; c < 4; ++c) {
    Fill(c, 1);
    ASSERT_TRUE(Ok(image->LockTile(&held[c], c, 1, nullptr)));
  }
  // Every locked tile keeps its buffer at its address, over the budget.
  EXPECT_EQ(Stats().bufferBytes, 4 * kTileBytes);
  EXPECT_EQ(Stats().spilledBytes, 0);
  for (long c = 0; c < 4; ++c) EXPECT_EQ(static_cast<uint8_t*>(held[c])[5], static_cast<uint8_t>(35 + c * 31 + 17));
  for (long c = 0; c < 4; ++c) ASSERT_TRUE(Ok(image->UnlockTile(c, 1)));
  EXPECT_LE(Stats().bufferBytes, 2 * kTileBytes);
  for (long c = 0; c < 4; ++c) EXPECT_TRUE(Holds(c, 1));
}

TEST_F(TileBudget, ValidityAndPixelReadsSurviveTheFile) {
  Make(kTileBytes);
  std::vector<uint8_t> row(8 * kTile);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i);
  const PlavexRect all = {0, 0, 8 * kTile, 1};
  ASSERT_TRUE(Ok(image->SetData(row.data(), static_cast<long>(row.size()), all)));
  EXPECT_GT(Stats().spilledBytes, 0);
  IPlavexTile* tile = nullptr;
  ASSERT_TRUE(Ok(image->GetTile(3, 0, &tile)));
  PlavexRect invalid;
  EXPECT_TRUE(tile->GetInvalidRect(&invalid));  // rows 1 to 15 were never written
  EXPECT_TRUE(tile->HasData());
  std::vector<uint8_t> back(row.size(), 0xEE);
  ASSERT_TRUE(Ok(image->GetData(back.data(), static_cast<long>(back.size()), all)));
  EXPECT_EQ(back, row);
  PlavexPixel pixel;
  ASSERT_TRUE(Ok(image->GetPixel(5 * kTile + 2, 0, &pixel)));
  EXPECT_EQ(pixel.data[0], static_cast<uint8_t>(5 * kTile + 2));
}

TEST_F(TileBudget, ChangedGeometryFreesThePlacesInTheFile) {
  Make(kTileBytes);
  for (long c = 0; c < 8; ++c) Fill(c, 0);
  ASSERT_GT(Stats().spilledBytes, 0);
  ASSERT_TRUE(Ok(image->SetColorSpace(plavex::kCsRgb8)));
  EXPECT_EQ(Stats().spilledBytes, 0);
  EXPECT_EQ(Stats().bufferBytes, 0);
}

TEST_F(TileBudget, NoBudgetKeepsEverything) {
  Make(0);
  for (long c = 0; c < 8; ++c) Fill(c, 0);
  EXPECT_EQ(Stats().spilledBytes, 0);
  EXPECT_EQ(Stats().bufferBytes, 8 * kTileBytes);
}

TEST_F(TileBudget, TheNamedCacheFileIsUsedElseATemporaryOne) {
  const std::string path = std::string(testing::TempDir()) + "plavex_tile_budget.cache";
  std::remove(path.c_str());
  Make(kTileBytes, path.c_str());
  for (long c = 0; c < 4; ++c) Fill(c, 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_GE(std::ftell(f), 3 * kTileBytes);
  std::fclose(f);
  image->Destroy();
  image = nullptr;
  manager->Release();
  manager = nullptr;
  std::remove(path.c_str());
  // A folder that does not exist: the tiles go to a file of the process.
  Make(kTileBytes, "/nonexistent-folder/cache.tmp");
  for (long c = 0; c < 4; ++c) Fill(c, 0);
  EXPECT_EQ(Stats().spilledBytes, 3 * kTileBytes);
  for (long c = 0; c < 4; ++c) EXPECT_TRUE(Holds(c, 0));
}

}  // namespace
