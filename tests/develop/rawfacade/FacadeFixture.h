// A compact camera's image for the facade tests: a store with the model,
// the CFA pattern, the processing record, the camera's multipliers and
// optionally the saturation setting and a development-settings record,
// and a mosaic decoded from it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/rawfacade/CZrnProcessRawVendor1.h"
#include "tests/develop/compactraw/CompactSourceFixture.h"

namespace compacttest {

struct CompactImage {
  std::string model = "P8100";
  double cameraRed = 1.5, cameraBlue = 1.25;
  bool withSaturation = false;
  int32_t saturation = 0;
  std::vector<uint8_t> settings;  // key 0x80E01
  long width = 48, height = 16;

  CZrImageInfo* MakeStore() const {
    CZrImageInfo* store = compacttest::MakeStore(ComplementaryPattern(), ProcessingRecord());
    if (!store) return nullptr;
    EXPECT_FALSE(zrtest::Failed(store->DeclareKey(272)));
    EXPECT_FALSE(zrtest::Failed(store->SetValue(272, kZrTypeText, static_cast<uint32_t>(model.size() + 1),
                                                model.c_str(), 0)));
    // The main image's size, as the reader records the mosaic's.
    const int32_t size[2] = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(zrtest::Failed(store->DeclareKey(0x10000 + i)));
      EXPECT_FALSE(zrtest::Failed(store->SetValue(0x10000 + i, kZrTypeInts, 4, &size[i], 0)));
    }
    const double levels[4] = {cameraRed, cameraBlue, 0.0, 0.0};
    EXPECT_FALSE(zrtest::Failed(store->DeclareKey(0x8000C)));
    EXPECT_FALSE(zrtest::Failed(store->SetValue(0x8000C, kZrTypeDoubles, 32, levels, 0)));
    if (withSaturation) {
      EXPECT_FALSE(zrtest::Failed(store->DeclareKey(0x80094)));
      EXPECT_FALSE(zrtest::Failed(store->SetValue(0x80094, kZrTypeInts, 4, &saturation, 0)));
    }
    if (!settings.empty()) {
      EXPECT_FALSE(zrtest::Failed(store->DeclareKey(0x80E01)));
      EXPECT_FALSE(zrtest::Failed(store->SetValue(0x80E01, kZrTypeBytes, static_cast<uint32_t>(settings.size()),
                                                  settings.data(), 0)));
    }
    return store;
  }
};

// A development-settings record with an exposure and a white-balance part.
inline std::vector<uint8_t> SettingsRecord(const CZrExposureAdjustment* exposure, const CZrWBAdjustment* wb) {
  CZrImageProcSet set;
  if (exposure) {
    set.m_exposure = const_cast<CZrExposureAdjustment*>(exposure);
    set.m_exposureFlag = 1;
  }
  if (wb) {
    set.m_whiteBalance = const_cast<CZrWBAdjustment*>(wb);
    set.m_whiteBalanceFlag = 1;
  }
  std::vector<uint8_t> out;
  IPlavexError* err = set.Save(&out);
  EXPECT_EQ(err, nullptr);
  if (err) err->Release();
  return out;
}

// Adjustment requests and their data blocks.
struct WhiteBalanceRequest {
  uint32_t data[3] = {12, 0, 0};
  ZrnAdjustmentRequest request = {12, 2, data};
  WhiteBalanceRequest(uint32_t preset = 0, uint32_t kelvin = 0) {
    data[1] = preset;
    data[2] = kelvin;
  }
};
struct ExposureRequest {
  uint32_t data[4] = {16, 0, 0, 0};
  ZrnAdjustmentRequest request = {12, 3, data};
  explicit ExposureRequest(double ev = 0.0) { ZrDoubleToWords(ev, data + 2); }
  double Ev() const { return ZrWordsToDouble(data + 2); }
};

}  // namespace compacttest
