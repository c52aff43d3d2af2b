// Helpers of the De-Bayer filter tests: the three filters by kind,
// configured as their callers configure them, developing mosaic images
// through tile pulls or eager processing.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devfilters/debayer/CDeBayerHalfFilter.h"
#include "devfilters/debayer/CDeBayerSingleFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "support/debayer/MosaicFixture.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/PlavexTestImage.h"

namespace debayertest {

enum class Kind { kHighQuality, kStandard, kHalf };
inline std::string KindName(Kind k) {
  return k == Kind::kHighQuality ? "db1g" : k == Kind::kStandard ? "db1s" : "db1d";
}

inline std::unique_ptr<CDeBayerBase> MakeFilter(IPlavexManager* manager, Kind kind) {
  switch (kind) {
    case Kind::kHighQuality: return std::unique_ptr<CDeBayerBase>(new CDeBayerSingleHQ4Filter(manager));
    case Kind::kStandard: return std::unique_ptr<CDeBayerBase>(new CDeBayerSingleFilter(manager));
    default: {
      CDeBayerHalfFilter* half = new CDeBayerHalfFilter(manager);
      half->SetReductionFactors(2, 2);
      return std::unique_ptr<CDeBayerBase>(half);
    }
  }
}

struct Config {
  Kind kind = Kind::kStandard;
  mosaicfix::Cfa cfa = mosaicfix::Cfa::kRggb;
  bool aspect = false;
  bool crop = false;
  PlavexRect cropRect = {3, 5, 48, 46};
};

// Pattern, aspect correction and crop as the callers set them, for a source
// of width x height.
inline bool Configure(CDeBayerBase& filter, const Config& s, long width, long height) {
  const PlavexRect extent = {0, 0, width, height};
  const std::vector<uint8_t> pattern = mosaicfix::CfaPattern(s.cfa);
  if (zrtest::Failed(filter.SetCFAPattern(pattern.data(), pattern.size(), false))) return false;
  if (s.aspect && zrtest::Failed(filter.SetAspectCorrection(true, &extent, false))) return false;
  if (s.crop && zrtest::Failed(filter.SetCropRect(&s.cropRect, &extent, false))) return false;
  return true;
}

// A configured filter connected to source; the filter goes first.
struct Connected {
  std::unique_ptr<CDeBayerBase> filter;
  Connected(IPlavexManager* manager, IPlavexImage* source, const Config& s) : filter(MakeFilter(manager, s.kind)) {
    long w = 0, h = 0;
    EXPECT_FALSE(zrtest::Failed(source->GetSize(&w, &h)));
    EXPECT_TRUE(Configure(*filter, s, w, h));
    EXPECT_FALSE(zrtest::Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(filter.get()))));
  }
  IPlavexDataSource* Output() const { return static_cast<IPlavexDataSource*>(filter.get()); }
};

// Owns a manager of one tile size and the images made in it.
class Workspace {
 public:
  explicit Workspace(long tileSize) : manager(zrtest::MakeManager(tileSize)) {}
  ~Workspace() {
    for (IPlavexImage* image : images) image->Destroy();
    if (manager) manager->Release();
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  IPlavexImage* Keep(IPlavexImage* image) {
    if (image) images.push_back(image);
    return image;
  }
  IPlavexImage* Mosaic(const mosaicfix::Plane& plane) { return Keep(mosaicfix::MakeMosaicImage(manager, plane)); }
  IPlavexImage* Blank() {
    IPlavexImage* image = nullptr;
    if (zrtest::Failed(manager->CreateImage(&image, IPlavexImage::kUsagePlain))) return nullptr;
    return Keep(image);
  }
  IPlavexManager* manager;
  std::vector<IPlavexImage*> images;
};

}  // namespace debayertest
