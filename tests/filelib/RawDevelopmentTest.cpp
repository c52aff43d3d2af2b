// The session's De-Bayer set-up from the metadata store: the sensitivity
// key, the tuning values, the sensor crop per camera model, the
// white-balance tables and the pattern, on mosaics that need no pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "devfilters/debayer/CDeBayerHalfFilter.h"
#include "devfilters/debayer/CDeBayerSingleFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "filelib/CZrflRawDevelopment.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CameraModelCode.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"
#include "support/framework/SpySource.h"

using zrtest::Failed;

namespace {

// A mosaic that cannot tell its size.
class SizelessSource : public zrtest::SpySource {
 public:
  explicit SizelessSource(const IPlavexDataSource* inner) : SpySource(inner) {}
  // Fails without writing to the width, so a caller that ignores the error would go on with an
  // unset value.
  IPlavexError* GetWidth(long*) const override { return PLAVEX_NEW(0, 0, 1003); }
};

class RawDevelopmentTest : public testing::Test {
 protected:
  void SetUp() override {
    manager = zrtest::MakeManager(256);
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(Failed(CZrImageInfo::Create(&store)));
    // The view holds the plain pointer; the fixture keeps the reference and gives it up in
    // TearDown.
    view.store = store;
  }
  void TearDown() override {
    // The image goes before the manager that created it. The null checks matter when SetUp has
    // stopped at a failed assertion.
    if (head) head->Destroy();
    if (store) store->Release();
    if (manager) manager->Release();
  }
  void Set(ZrInfoKey key, uint32_t type, const void* data, uint32_t size) {
    // A key has to be declared before it takes a value. Tests set the same key several times, so
    // declaring it again must succeed too. The size is in bytes, as in the 4 for two 16-bit
    // numbers.
    ASSERT_FALSE(Failed(store->DeclareKey(key)));
    ASSERT_FALSE(Failed(store->SetValue(key, type, size, data, 0)));
  }
  // A camera body's mosaic of the sensor size, and the store's keys.
  void Mosaic(const char* model, int32_t width, int32_t height) {
    // The text is stored with its terminating zero. The model names end in a blank in some cases,
    // and the blank is part of the name that is looked up.
    Set(0x0110, kZrTypeText, model, static_cast<uint32_t>(std::strlen(model) + 1));
    Set(kZrKeyWidth, kZrTypeInts, &width, 4);
    Set(kZrKeyHeight, kZrTypeInts, &height, 4);
    view.cameraModel = CameraModelCodeOfText(model);
    // This overwrites head, so a test that calls Mosaic in a loop destroys the previous image
    // first.
    ASSERT_FALSE(Failed(manager->CreateImage(&head, IPlavexImage::kUsagePlain)));
    ASSERT_FALSE(Failed(head->SetColorSpace(plavex::kCsBodyMosaic1)));
    ASSERT_FALSE(Failed(head->SetSize(width, height)));
  }
  void Iso(uint16_t first, uint16_t second) {
    const uint16_t v[2] = {first, second};
    Set(0x80002, 260, v, 4);
  }
  void Levels(double red, double blue) {
    // Red and blue come first in the list of four; the other two stay at 1.0.
    const double v[4] = {red, blue, 1.0, 1.0};
    Set(0x8000C, kZrTypeDoubles, v, 32);
  }
  uint32_t Setup(CDeBayerBase* filter, bool tables = true) {
    // The answer is 1 when the filter has been set up or switched off, and 0 when the image or its
    // keys are refused.
    return CZrflRawDevelopment::Setup(view, head, filter, tables);
  }

  IPlavexManager* manager = nullptr;
  CZrImageInfo* store = nullptr;
  IPlavexImage* head = nullptr;
  ZrflSessionView view;
};

TEST_F(RawDevelopmentTest, SensitivityKey) {
  const struct {
    uint32_t model;
    uint16_t first, second;
    int32_t key;
  } cases[] = {{257, 0, 200, 200}, {257, 0, 1600, 1600}, {257, 1, 3200, -1}, {259, 1, 3200, -2},
               {1025, 1, 6400, -2}, {259, 1, 1600, -1},  {257, 1, 800, 0},    {259, 1, 6400, 0}};
  for (const auto& c : cases) {
    Iso(c.first, c.second);
    EXPECT_EQ(CZrflRawDevelopment::GetIsoForDeBayer(store, c.model), c.key) << c.first << " " << c.second;
  }
  // A missing key and a missing store both count as unknown sensitivity and give 0, not an error.
  ASSERT_FALSE(Failed(store->RemoveKey(0x80002, 0)));
  EXPECT_EQ(CZrflRawDevelopment::GetIsoForDeBayer(store, 257), 0);
  EXPECT_EQ(CZrflRawDevelopment::GetIsoForDeBayer(nullptr, 257), 0);
}

TEST_F(RawDevelopmentTest, TuningValuesFromTheSensitivity) {
  const struct {
    const char* model;
    uint16_t first, second;
    uint32_t value;
  } cases[] = {{"ZERIN R7 ", 0, 200, 3},   {"ZERIN R7 ", 0, 1600, 7}, {"ZERIN R7Q", 0, 125, 3},
               {"ZERIN R7Q", 0, 200, 4},   {"ZERIN R7 ", 0, 100, 3},  {"ZERIN R7 ", 0, 3200, 3},
               {"ZERIN R7 ", 1, 3200, 15}, {"ZERIN R7Q", 1, 3200, 30}, {"ZERIN R500 ", 1, 6400, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.second));
    if (head) head->Destroy();
    head = nullptr;
    // Keys of the previous model must not survive into this case, so the store is emptied before
    // Mosaic fills it again.
    store->Clear();
    Mosaic(c.model, 100, 80);
    Iso(c.first, c.second);
    CDeBayerSingleHQ4Filter filter(manager);
    ASSERT_EQ(Setup(&filter), 1u);
    // The looked-up value fills the first three parameters; the other six are the same for all
    // models here.
    const uint32_t want[9] = {c.value, c.value, c.value, 6, 15, 1, 14, 1, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(filter.GetParameters().value[i], want[i]) << i;
  }
}

TEST_F(RawDevelopmentTest, SensorCropPerModel) {
  const struct {
    const char* model;
    int32_t width, height;
    PlavexRect crop;
  } cases[] = {
      {"ZERIN R500 ", 3034, 2024, {7, 6, 3015, 2006}},
      {"ZERIN T26  ", 2496, 1648, {9, 3, 2473, 1635}},
      // The crop stays inside the 4016 x 1312 output of this sensor.
      {"ZERIN R7Q", 4028, 1324, {0, 0, 4016, 1312}},
      {"ZERIN R7S", 500, 300, {0, 0, 488, 288}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    if (head) head->Destroy();
    head = nullptr;
    store->Clear();
    Mosaic(c.model, c.width, c.height);
    CDeBayerSingleFilter filter(manager);
    // Switched off beforehand, so that the check for an enabled filter below proves that Setup has
    // turned it on.
    ASSERT_FALSE(Failed(filter.Enable(false, false)));
    ASSERT_EQ(Setup(&filter, false), 1u);
    EXPECT_TRUE(filter.IsEnabled());
    EXPECT_FALSE(filter.HasAspectCorrection());
    EXPECT_EQ(filter.GetCropRect().left, c.crop.left);
    EXPECT_EQ(filter.GetCropRect().top, c.crop.top);
    EXPECT_EQ(filter.GetCropRect().right, c.crop.right);
    EXPECT_EQ(filter.GetCropRect().bottom, c.crop.bottom);
  }
}

TEST_F(RawDevelopmentTest, WhiteBalanceTables) {
  Mosaic("ZERIN R7S", 100, 80);
  const uint32_t* shared = CDeBayerBase::GetSquareRootCurve();
  // Levels 2.0 and 1.5: red reaches 4095 at entry 2048, blue 100 holds 150.
  Levels(2.0, 1.5);
  CDeBayerSingleFilter filter(manager);
  ASSERT_EQ(Setup(&filter), 1u);
  // Setup only hands over the multipliers or tables; the curves can be read after this call.
  ASSERT_FALSE(Failed(filter.PrepareChannelCurves()));
  EXPECT_EQ(filter.GetChannelCurve(0)[1000], shared[2000]);
  EXPECT_EQ(filter.GetChannelCurve(0)[2048], shared[4095]);
  EXPECT_EQ(filter.GetChannelCurve(0)[4000], shared[4095]);
  EXPECT_EQ(filter.GetChannelCurve(2)[100], shared[150]);
  EXPECT_EQ(std::memcmp(filter.GetChannelCurve(1), shared, 4096 * 4), 0);

  // Multipliers that cannot scale a table count as 1.0.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Negative, zero, not a number and infinite. The last product is simply 0.0. Each channel is
  // judged by itself, and since both are bad in each pair all three curves must equal the shared
  // one.
  const double bad[][2] = {{-2.0, 0.0}, {nan, inf}, {-inf, 1e300 * 0.0}};
  for (const auto& b : bad) {
    Levels(b[0], b[1]);
    CDeBayerSingleFilter other(manager);
    ASSERT_EQ(Setup(&other), 1u);
    ASSERT_FALSE(Failed(other.PrepareChannelCurves()));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(std::memcmp(other.GetChannelCurve(c), shared, 4096 * 4), 0) << c;
  }
  // Huge multipliers stay at the top of the table.
  Levels(1e300, 4096.5);
  CDeBayerSingleFilter loud(manager);
  ASSERT_EQ(Setup(&loud), 1u);
  ASSERT_FALSE(Failed(loud.PrepareChannelCurves()));
  EXPECT_EQ(loud.GetChannelCurve(0)[1], shared[4095]);
  EXPECT_EQ(loud.GetChannelCurve(2)[1], shared[4095]);
  EXPECT_EQ(loud.GetChannelCurve(2)[0], 0u);

  // The session's own multipliers win over the maker note's levels.
  view.wbRed = 0.5;
  CDeBayerSingleFilter own(manager);
  ASSERT_EQ(Setup(&own), 1u);
  ASSERT_FALSE(Failed(own.PrepareChannelCurves()));
  EXPECT_EQ(own.GetChannelCurve(0)[2000], shared[1000]);
  EXPECT_EQ(own.GetChannelCurve(2)[2000], shared[2000]);
}

TEST_F(RawDevelopmentTest, ModelWithoutColourTables) {
  Mosaic("ZERIN R7 ", 100, 80);
  Levels(2.0, 1.5);
  CDeBayerSingleFilter filter(manager);
  // Tables full of 7 are put in first, so the test fails if Setup merely leaves the filter as it
  // is and does not clear what an earlier image has set.
  std::vector<uint16_t> half(4096, 7);
  ASSERT_FALSE(Failed(filter.SetChannelLUTs(12, 12, half.data(), half.data(), half.data(), false)));
  ASSERT_EQ(Setup(&filter), 1u);
  ASSERT_FALSE(Failed(filter.PrepareChannelCurves()));
  // Pointers are compared, not contents: the filter has to use the shared curve itself, and the
  // levels in the store have no effect for this model.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(filter.GetChannelCurve(c), CDeBayerBase::GetSquareRootCurve());
}

TEST_F(RawDevelopmentTest, PatternAndRefusals) {
  Mosaic("ZERIN R7S", 100, 80);
  // The Exif pattern layout: two 16-bit counts, here 2 and 2 with the high byte first, then one
  // colour per cell with 0 red, 1 green and 2 blue. The rows are green red and blue green.
  const uint8_t grbg[8] = {0, 2, 0, 2, 1, 0, 2, 1};
  Set(0xA302, kZrTypeBytes, grbg, 8);
  CDeBayerHalfFilter half(manager);
  ASSERT_EQ(Setup(&half), 1u);
  EXPECT_EQ(half.GetGreenPhase(), 1);
  EXPECT_EQ(half.GetRedPhase(), 1);
  // The half filter keeps the crop and aspect correction it has.
  EXPECT_EQ(half.GetCropRect().right, 0);

  // Too short for the two counts; counts for four cells but only one of them present; and 3 x 2
  // cells, complete in length but not a 2 x 2 pattern.
  const std::vector<std::vector<uint8_t>> bad = {{0, 2, 0}, {2, 0, 2, 0, 1}, {0, 3, 0, 2, 1, 0, 1, 2, 1, 0}};
  for (const auto& blob : bad) {
    Set(0xA302, kZrTypeBytes, blob.data(), static_cast<uint32_t>(blob.size()));
    CDeBayerSingleFilter filter(manager);
    EXPECT_EQ(Setup(&filter), 0u) << blob.size();
  }

  // A mosaic that cannot tell its size is refused, not developed unset.
  SizelessSource sizeless(head);
  CDeBayerSingleFilter filter(manager);
  EXPECT_EQ(CZrflRawDevelopment::Setup(view, &sizeless, &filter, true), 0u);
  // No width and height keys: refused too.
  ASSERT_FALSE(Failed(store->RemoveKey(kZrKeyWidth, 0)));
  EXPECT_EQ(Setup(&filter), 0u);
  EXPECT_EQ(Setup(nullptr), 0u);
}

TEST_F(RawDevelopmentTest, OtherImagesDisableTheFilter) {
  ASSERT_FALSE(Failed(manager->CreateImage(&head, IPlavexImage::kUsagePlain)));
  ASSERT_FALSE(Failed(head->SetColorSpace(plavex::kCsBodyMosaic2)));
  ASSERT_FALSE(Failed(head->SetSize(40, 40)));
  CDeBayerSingleFilter filter(manager);
  // Only the first mosaic kind is developed here. For another image Setup succeeds without any
  // keys in the store and switches the filter off, so it has to be read together with IsEnabled.
  EXPECT_EQ(Setup(&filter), 1u);
  EXPECT_FALSE(filter.IsEnabled());
  // With nothing to develop a missing filter is no error, unlike for a mosaic, where the same call
  // gives 0.
  EXPECT_EQ(Setup(nullptr), 1u);
}

}  // namespace
