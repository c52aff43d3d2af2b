// Fixture of the framework tests: one manager per test, run with tiles of 16
// and of 256 pixels.
#pragma once
#include <gtest/gtest.h>

#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

class FrameworkTest : public testing::TestWithParam<long> {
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
  // A grey 8-bit image whose pixel (x, y) is (x + 3 y) mod 256; destroyed
  // with the fixture.
  IPlavexImage* Grey(long width, long height) {
    return Keep(zrtest::MakeImage(manager, width, height, plavex::kCsGrey8,
                                  [](long x, long y, uint8_t* px) { px[0] = static_cast<uint8_t>(x + 3 * y); }));
  }
  IPlavexImage* Keep(IPlavexImage* image) {
    if (image) images.push_back(image);
    return image;
  }
  IPlavexImage* Blank() {
    IPlavexImage* image = nullptr;
    if (zrtest::Failed(manager->CreateImage(&image, IPlavexImage::kUsagePlain))) return nullptr;
    return Keep(image);
  }

  long tileSize = 0;
  IPlavexManager* manager = nullptr;
  std::vector<IPlavexImage*> images;
};

#define ZR_TILE_SIZES testing::Values(16L, 256L)
