// A metadata store with the lens keys the fisheye code reads, and a scoped
// release threshold.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "devfilters/lens/CZrLensInformation.h"
#include "filelib/core/CZrImageInfo.h"
#include "support/framework/PlavexTestImage.h"

namespace zrtest {

struct LensStore {
  LensStore() { EXPECT_EQ(CZrImageInfo::Create(&info), nullptr); }
  ~LensStore() {
    if (info) info->Release();
  }
  // Lens data of a version with bytes 6 and 11 set.
  void LensData(const char* version, uint8_t at6, uint8_t at11) {
    uint8_t d[31] = {};
    std::memcpy(d, version, 4);
    d[6] = at6;
    d[11] = at11;
    Set(0x80098, 264, d, sizeof d);
  }
  void LensRange(double a, double b, double c, double e) {
    double r[4] = {a, b, c, e};
    Set(0x80084, 256, r, sizeof r);
  }
  // The range of the 10.5 mm fisheye (lens model 128).
  LensStore& Fisheye() {
    LensRange(10.5, 10.5, 2.8, 2.8);
    return *this;
  }
  void Set(uint32_t key, uint32_t type, const void* data, uint32_t size) {
    EXPECT_EQ(ErrorCode(info->DeclareKey(key)), 0);
    EXPECT_EQ(ErrorCode(info->SetValue(key, type, size, data, 0)), 0);
  }
  CZrImageInfo* info = nullptr;
};

// Sets the process-wide release threshold for a test, restoring it after.
struct ScopedReleaseThreshold {
  explicit ScopedReleaseThreshold(long t) : old(CZrLensInformation::GetReleaseThreshold()) {
    CZrLensInformation::SetReleaseThreshold(t);
  }
  ~ScopedReleaseThreshold() { CZrLensInformation::SetReleaseThreshold(old); }
  long old;
};

}  // namespace zrtest
