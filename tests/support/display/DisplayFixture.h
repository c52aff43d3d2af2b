// Fixture of the display-filter tests: one manager per test, run with tiles
// of 16 and of 256 pixels; images made here are destroyed with the fixture.
#pragma once
#include <gtest/gtest.h>

#include "support/display/DisplayTestSupport.h"
#include "support/framework/PlavexTestImage.h"

class DisplayTest : public testing::TestWithParam<long> {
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

  long tileSize = 0;
  IPlavexManager* manager = nullptr;
  std::vector<IPlavexImage*> images;
};

#define ZR_DISPLAY_TILE_SIZES testing::Values(16L, 256L)
