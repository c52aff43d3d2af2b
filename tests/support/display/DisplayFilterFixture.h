// Fixture of the display-filter tests: one manager per test, run with tiles
// of 16 and of 256 pixels; images made from a fill function; a filter's
// output read through its tile locks in row order, in reverse order and in a
// shuffled order.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plavex/Plavex.h"
#include "support/framework/PlavexTestImage.h"

namespace zrtest {

// The source's pixels as rows of GetAlignedRowBytes(width) bytes, read tile
// by tile in the given order of tile indices (row-major). Empty on failure.
std::vector<uint8_t> ReadImageInOrder(const IPlavexDataSource* source, const std::vector<long>& order,
                                      long* rowBytes);
// Tile indices of a source: in row order, reversed, or shuffled by seed.
std::vector<long> TileOrder(const IPlavexDataSource* source, int kind, unsigned seed);

// 16-bit samples of an image read back (host order).
inline uint16_t Sample16(const std::vector<uint8_t>& rows, long rowBytes, long x, long y, long channels, long c) {
  const uint8_t* p = rows.data() + y * rowBytes + (x * channels + c) * 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void Put16(uint8_t* px, long i, uint16_t v) {
  px[2 * i] = static_cast<uint8_t>(v & 0xFF);
  px[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace zrtest

class DisplayFilterTest : public testing::TestWithParam<long> {
 protected:
  void SetUp() override {
    tileSize = GetParam();
    manager = zrtest::MakeManager(tileSize);
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    for (IPlavexImage* image : images) image->Destroy();
    if (manager) manager->Release();
  }
  IPlavexImage* Image(long width, long height, long colorSpace, const zrtest::PixelFill& fill) {
    IPlavexImage* image = zrtest::MakeImage(manager, width, height, colorSpace, fill);
    if (image) images.push_back(image);
    return image;
  }
  IPlavexImage* Blank() {
    IPlavexImage* image = nullptr;
    if (zrtest::Failed(manager->CreateImage(&image, IPlavexImage::kUsagePlain))) return nullptr;
    images.push_back(image);
    return image;
  }
  long tileSize = 0;
  IPlavexManager* manager = nullptr;
  std::vector<IPlavexImage*> images;
};

#ifndef ZR_DISPLAY_TILE_SIZES
#define ZR_DISPLAY_TILE_SIZES testing::Values(16L, 256L)
#endif
