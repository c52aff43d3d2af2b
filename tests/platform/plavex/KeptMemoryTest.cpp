// Tile memory a manager keeps for reuse: buffers an image gave up serve the
// next image while another image of the manager lives, and go back to the
// system with the manager's last image, so that a host holds none of it
// while no file is open.
#include <gtest/gtest.h>

#include "PlavexTestUtil.h"

using plavextest::Ok;

namespace {

// Grey tiles of 256: buffers of 64 KiB, the smallest that regions hold.
constexpr long kTile = 256;
constexpr long long kTileBytes = kTile * kTile;
constexpr long kColumns = 4, kRows = 2;

// An image of kColumns x kRows grey tiles, each written through a lock.
IPlavexImage* FilledImage(IPlavexManager* manager) {
  IPlavexImage* image = nullptr;
  if (!Ok(manager->CreateImage(&image, IPlavexImage::kUsagePlain))) return nullptr;
  bool ok = Ok(image->SetColorSpace(plavex::kCsGrey8)) && Ok(image->SetSize(kColumns * kTile, kRows * kTile));
  for (long r = 0; r < kRows && ok; ++r)
    for (long c = 0; c < kColumns && ok; ++c) {
      void* data = nullptr;
      ok = Ok(image->LockTile(&data, c, r, nullptr));
      if (ok) static_cast<uint8_t*>(data)[0] = 1;
      ok = ok && Ok(image->UnlockTile(c, r));
    }
  if (!ok) {
    image->Destroy();
    return nullptr;
  }
  return image;
}

long long Kept(IPlavexManager* manager) { return IPlavexManager::GetTileStatisticsForTest(manager, false).keptBytes; }

class KeptMemory : public ::testing::TestWithParam<unsigned long> {};

TEST_P(KeptMemory, ServesTheNextImageAndGoesWithTheLastImage) {
  IPlavexManager* manager = nullptr;
  ASSERT_TRUE(Ok(IPlavexManager::CreateManager(&manager, PlavexFile(""), GetParam(), 65520, 0)));
  IPlavexImage* other = nullptr;
  ASSERT_TRUE(Ok(manager->CreateImage(&other, IPlavexImage::kUsageHead)));
  IPlavexImage* first = FilledImage(manager);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Kept(manager), 0);
  first->Destroy();
  EXPECT_GE(Kept(manager), kColumns * kRows * kTileBytes) << "kept while another image lives";
  IPlavexImage* second = FilledImage(manager);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Kept(manager), 0) << "the second image reuses what the first gave up";
  second->Destroy();
  other->Destroy();
  EXPECT_EQ(Kept(manager), 0) << "nothing kept once the last image is gone";
  // A new image after that starts from the system again.
  IPlavexImage* third = FilledImage(manager);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(IPlavexManager::GetTileStatisticsForTest(manager, false).bufferBytes, kColumns * kRows * kTileBytes);
  third->Destroy();
  EXPECT_EQ(Kept(manager), 0);
  manager->Release();
}

// Without a budget and with one (which keeps no empty regions of its own).
INSTANTIATE_TEST_SUITE_P(Budgets, KeptMemory, ::testing::Values(0ul, 64ul << 20));

}  // namespace
