// Tile buffers are not zero-filled before a write, yet every byte a reader
// sees is defined: what was written, else zero. While another image of the
// manager lives, the memory of an image just destroyed (full of other
// pixels) is what the next image's tiles get first; without one, they get
// memory fresh from the system.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "PlavexTestUtil.h"

using plavextest::Ok;

namespace {

// Tile size, and whether an image of the manager lives through the test.
class TileFill : public ::testing::TestWithParam<std::tuple<long, bool>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 0, kTile)));
    if (std::get<1>(GetParam())) {
      ASSERT_TRUE(Ok(manager->CreateImage(&keeper, IPlavexImage::kUsagePlain)));
    }
  }
  // Tiles of 64 come from the heap, tiles of 256 from the manager's regions.
  const long kTile = std::get<0>(GetParam());
  void TearDown() override {
    if (keeper) keeper->Destroy();
    if (manager) manager->Release();
  }
  // A width x height image of colorSpace, filled wholly with 0xAB and
  // destroyed, so that its memory is handed out again dirty (with a keeper).
  void Dirty(long width, long height, long colorSpace) {
    IPlavexImage* image = NewImage(width, height, colorSpace);
    long rowBytes = 0;
    ASSERT_TRUE(Ok(image->GetDataSize({0, 0, width, height}, &rowBytes, nullptr)));
    std::vector<uint8_t> all(static_cast<size_t>(rowBytes) * height, 0xAB);
    ASSERT_TRUE(Ok(image->SetData(all.data(), rowBytes, {0, 0, width, height})));
    image->Destroy();
  }
  IPlavexImage* NewImage(long width, long height, long colorSpace) {
    IPlavexImage* image = nullptr;
    EXPECT_TRUE(Ok(manager->CreateImage(&image, IPlavexImage::kUsagePlain)));
    EXPECT_TRUE(Ok(image->SetColorSpace(colorSpace)));
    EXPECT_TRUE(Ok(image->SetSize(width, height)));
    return image;
  }
  IPlavexManager* manager = nullptr;
  IPlavexImage* keeper = nullptr;
};

// Bands of rows written into tiles whole or in part; the rest of every tile,
// and the bytes of a locked buffer outside the image, read as zeros.
TEST_P(TileFill, UnwrittenPartsReadAsZerosWhateverTheMemoryHeld) {
  const long width = kTile + 36, height = kTile + 26;  // edge tiles cut at 36 and 26
  const struct {
    const char* what;
    long top, bottom;
  } bands[] = {{"whole tile rows", 0, kTile},
               {"first rows of a tile", 0, 10},
               {"middle rows", 20, 30},
               {"rows across the tile edge", kTile - 14, kTile + 16},
               {"last rows", kTile + 16, kTile + 26}};
  for (long cs : {plavex::kCsRgb8, plavex::kCsGrey8}) {
    for (const auto& band : bands) {
      SCOPED_TRACE(band.what);
      Dirty(width, height, cs);
      IPlavexImage* image = NewImage(width, height, cs);
      const long pixel = cs == plavex::kCsRgb8 ? 3 : 1;
      std::vector<uint8_t> rows(static_cast<size_t>(width * pixel) * (band.bottom - band.top), 0x5C);
      ASSERT_TRUE(Ok(image->SetData(rows.data(), width * pixel, {0, band.top, width, band.bottom})));
      long rowBytes = 0;
      ASSERT_TRUE(Ok(image->GetDataSize({0, 0, width, height}, &rowBytes, nullptr)));
      std::vector<uint8_t> got(static_cast<size_t>(rowBytes) * height, 0xEE);
      ASSERT_TRUE(Ok(image->GetData(got.data(), rowBytes, {0, 0, width, height})));
      for (long y = 0; y < height; ++y) {
        const uint8_t want = y >= band.top && y < band.bottom ? 0x5C : 0;
        for (long x = 0; x < width * pixel; ++x) {
          ASSERT_EQ(want, got[y * rowBytes + x]) << "row " << y << " byte " << x;
        }
      }
      // The locked buffer of the bottom right tile: written rows inside the
      // image, zeros everywhere else, padding and the part outside included.
      void* data = nullptr;
      ASSERT_TRUE(Ok(image->LockTile(&data, 1, 1, nullptr)));
      const long tileRowBytes = IPlavexDataSource::GetAlignedRowBytes(kTile, cs);
      const uint8_t* p = static_cast<const uint8_t*>(data);
      for (long y = 0; y < kTile; ++y) {
        for (long x = 0; x < tileRowBytes; ++x) {
          const bool inside = y + kTile < height && x < (width - kTile) * pixel;
          const bool written = inside && y + kTile >= band.top && y + kTile < band.bottom;
          ASSERT_EQ(written ? 0x5C : 0, p[y * tileRowBytes + x]) << "tile row " << y << " byte " << x;
        }
      }
      ASSERT_TRUE(Ok(image->UnlockTile(1, 1)));
      image->Destroy();
    }
  }
}

// A pixel set into a tile never written reads back with zeros around it; a
// new geometry keeps what was never written at zero.
TEST_P(TileFill, PixelsAndNewGeometriesKeepTheFill) {
  Dirty(kTile, kTile, plavex::kCsGrey8);
  IPlavexImage* image = NewImage(kTile, kTile, plavex::kCsGrey8);
  std::vector<uint8_t> half(64 * 32, 0x33);
  ASSERT_TRUE(Ok(image->SetData(half.data(), 64, {0, 0, 64, 32})));
  ASSERT_TRUE(Ok(image->SetSize(60, 60)));
  PlavexPixel px = {};
  px.colorSpace = plavex::kCsGrey8;
  px.data[0] = 0x77;
  ASSERT_TRUE(Ok(image->SetPixel(5, 40, px)));
  std::vector<uint8_t> got(64 * 60, 0xEE);
  ASSERT_TRUE(Ok(image->GetData(got.data(), 64, {0, 0, 60, 60})));
  for (long y = 0; y < 60; ++y) {
    for (long x = 0; x < 60; ++x) {
      const uint8_t want = y < 32 ? 0x33 : (x == 5 && y == 40 ? 0x77 : 0);
      ASSERT_EQ(want, got[y * 64 + x]) << x << "," << y;
    }
  }
  image->Destroy();
}

// Buffers that went back into a region another tile still uses come out of
// it again dirty: tiles made from them read zeros where nothing was written.
TEST(TileFillRegions, SlotsGivenBackToALiveRegionComeOutDirty) {
  const long tile = 256, greyBytes = tile * tile;
  IPlavexManager* manager = nullptr;
  ASSERT_TRUE(Ok(IPlavexManager::CreateManager(&manager, PlavexFile(), 4 * greyBytes, 65520, 0)));
  auto image = [&](long colorSpace, long columns, uint8_t fill) {
    IPlavexImage* img = nullptr;
    EXPECT_TRUE(Ok(manager->CreateImage(&img, IPlavexImage::kUsagePlain)));
    EXPECT_TRUE(Ok(img->SetColorSpace(colorSpace)));
    EXPECT_TRUE(Ok(img->SetSize(columns * tile, tile)));
    long rowBytes = 0;
    EXPECT_TRUE(Ok(img->GetDataSize({0, 0, columns * tile, tile}, &rowBytes, nullptr)));
    std::vector<uint8_t> all(static_cast<size_t>(rowBytes) * tile, fill);
    EXPECT_TRUE(Ok(img->SetData(all.data(), rowBytes, {0, 0, columns * tile, tile})));
    return img;
  };
  // The keeper's grey tile holds the region; three more grey tiles fill
  // slots beside it and become spares, which an RGB tile then pushes back
  // into the region (the budget has no room for them).
  IPlavexImage* keeper = image(plavex::kCsGrey8, 1, 0x11);
  image(plavex::kCsGrey8, 3, 0xAB)->Destroy();
  IPlavexImage* rgb = image(plavex::kCsRgb8, 1, 0x22);
  IPlavexImage* next = nullptr;
  ASSERT_TRUE(Ok(manager->CreateImage(&next, IPlavexImage::kUsagePlain)));
  ASSERT_TRUE(Ok(next->SetColorSpace(plavex::kCsGrey8)));
  ASSERT_TRUE(Ok(next->SetSize(3 * tile, tile)));
  std::vector<uint8_t> band(3 * tile * 10, 0x5C);
  ASSERT_TRUE(Ok(next->SetData(band.data(), 3 * tile, {0, 100, 3 * tile, 110})));
  std::vector<uint8_t> got(3 * tile * tile, 0xEE);
  ASSERT_TRUE(Ok(next->GetData(got.data(), 3 * tile, {0, 0, 3 * tile, tile})));
  for (long y = 0; y < tile; ++y)
    for (long x = 0; x < 3 * tile; ++x) ASSERT_EQ(y >= 100 && y < 110 ? 0x5C : 0, got[y * 3 * tile + x]) << x << "," << y;
  next->Destroy();
  rgb->Destroy();
  keeper->Destroy();
  manager->Release();
}

INSTANTIATE_TEST_SUITE_P(TileSizes, TileFill, ::testing::Combine(::testing::Values(64L, 256L), ::testing::Bool()));

}  // namespace
