// The chain of a pipeline object: its slots and links, re-applying settings
// without touching the caches, the orientation stage alone, the closing
// notification on a failure, the sharpening passes and the source
// reduction of a file without its stored width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "develop/CZrUSMList.h"
#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/CZrScaleStage.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrSourceReduction.h"
#include "develop/pipeline/PipelineFixture.h"
#include "framework/display/CUnsharpMaskFilter.h"
#include "support/develop/SettingsRecord.h"
#include "support/framework/NotifyRecorder.h"

namespace {

using pipetest::Ok;
typedef CZrMeloFilterChain C;

class ChainSettings : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(40, 30); }
  void WithRecord(devtest::SettingsRecord& record) { SetBytes(0x80E01, record.Bytes()); }
  // A recorder connected to the output of the filter in slot.
  void Watch(int slot, zrtest::NotifyRecorder* recorder) {
    ASSERT_TRUE(Ok(PlavexDataConnect(Slot(slot), recorder)));
  }
  void Unwatch(int slot, zrtest::NotifyRecorder* recorder) {
    ASSERT_TRUE(Ok(PlavexDataDisconnect(Slot(slot), recorder)));
  }
};

TEST_F(ChainSettings, BuildLinksEveryMadeFilterOffInTheFixedOrder) {
  MakeChain();
  ASSERT_NE(Output(), nullptr);
  CZrMeloFilterChain* p = chain->GetPipeline();
  IPlavexFilterContainer* container = p->GetContainer();
  const int links[] = {0,  1,  2,  34, 23, 4,  35, 12, 3,  11, 5,  37, 25, 21, 6,  20, 7,  22,
                       18, 8,  26, 10, 13, 27, 29, 30, 31, 9,  28, 16, 17, 14, 15, 19, 24};
  ASSERT_EQ(container->GetFilterCount(), static_cast<long>(sizeof links / sizeof links[0]));
  for (size_t i = 0; i < sizeof links / sizeof links[0]; ++i)
    EXPECT_EQ(container->GetFilter(static_cast<long>(i)), static_cast<IPlavexFilter*>(p->GetSlot(links[i]))) << i;
  for (int empty : {32, 33, 36}) EXPECT_EQ(p->GetSlot(empty), nullptr) << empty;
  // RGB output: the BGRize filter is off like the others not configured.
  EXPECT_FALSE(p->GetSlot(C::kSlotBgr)->IsEnabled());
  EXPECT_FALSE(p->GetSlot(C::kSlotDeBayer)->IsEnabled());
  // The camera's raw data takes the tone tables.
  EXPECT_TRUE(p->GetSlot(C::kSlotSquare)->IsEnabled());
  EXPECT_TRUE(p->GetSlot(C::kSlotInputTone)->IsEnabled());
}

TEST_F(ChainSettings, ReapplyingTheSameSettingsNotifiesNothing) {
  devtest::SettingsRecord record(40, 30);
  record.withNoise = true;
  record.noise.m_level = 3;
  record.withExposure = true;
  record.exposure.m_exposureCompensation = 0.5;
  WithRecord(record);
  MakeChain();
  IPlavexDataSource* out = Output();
  ASSERT_NE(out, nullptr);
  long rb = 0;
  const std::vector<uint8_t> first = zrtest::ReadImage(out, &rb);
  zrtest::NotifyRecorder recorder;
  ASSERT_TRUE(Ok(PlavexDataConnect(out, &recorder)));
  const ImageProperties snapshot(*chain);
  EXPECT_EQ(chain->GetPipeline()->ApplySettings(&snapshot, C::kChangeAll, chain->GetOutputScale()), 0);
  // The same output description and adjustments change nothing either.
  EXPECT_TRUE(Ok(Settings(0, 0, 1)));
  uint8_t block[16] = {16};
  double same = 0.0;
  std::memcpy(block + 8, &same, 8);
  ZrnAdjustmentRequest reset = {ZrnAdjustmentRequest::kSize, 3, block};
  EXPECT_TRUE(Ok(chain->ResetAdjustment(&reset)));
  EXPECT_TRUE(recorder.entries.empty()) << recorder.entries.size() << " notifications, first code "
                                        << (recorder.entries.empty() ? 0 : recorder.entries[0].code);
  EXPECT_EQ(zrtest::ReadImage(out, &rb), first);
  ASSERT_TRUE(Ok(PlavexDataDisconnect(out, &recorder)));
}

TEST_F(ChainSettings, AnOrientationChangeLeavesTheStagesAboveTheTransform) {
  MakeChain();
  ASSERT_NE(Output(), nullptr);
  zrtest::ReadImage(Output(), nullptr);
  zrtest::NotifyRecorder above, below;
  Watch(C::kSlotAspect, &above);
  Watch(C::kSlotTransform, &below);
  ASSERT_TRUE(Ok(Settings(0, 0, 6)));
  EXPECT_TRUE(above.entries.empty());
  EXPECT_FALSE(below.entries.empty());
  EXPECT_TRUE(Enabled(C::kSlotTransform));
  long w = 0, h = 0;
  ASSERT_TRUE(Ok(Output()->GetSize(&w, &h)));
  EXPECT_EQ(w, 30);  // the 40 x 30 development turned
  EXPECT_EQ(h, 40);
  Unwatch(C::kSlotAspect, &above);
  Unwatch(C::kSlotTransform, &below);
}

TEST_F(ChainSettings, HighQualityChoiceTouchesOnlyTheDeBayerAndColourStages) {
  devtest::SettingsRecord record(40, 30);
  record.withVignette = true;
  record.vignette.m_amount = 30;
  record.withCurves1 = true;
  static_cast<CZrLutChannel*>(record.curves1.GetChannel(0))->SetGamma(1.4);
  WithRecord(record);
  MakeChain();
  ASSERT_NE(Output(), nullptr);
  // What the choice must leave: every filter's switch but those it names.
  std::vector<bool> before;
  for (int s = 0; s < C::kSlotCount; ++s) before.push_back(Slot(s) && Slot(s)->IsEnabled());
  const ZrnOutputOptions highQuality = {ZrnOutputOptions::kSize, 3, 0, 0, 0};
  ASSERT_TRUE(Ok(chain->SetOutputOptions(&highQuality)));
  EXPECT_EQ(chain->GetPipeline()->GetChainMode(), C::kModeHighQuality);
  for (int s = 0; s < C::kSlotCount; ++s) {
    if (s == C::kSlotDeBayer || s == C::kSlotDeBayerHQ || (s >= C::kSlotLab && s <= C::kSlotOutput) ||
        (s >= C::kSlotScale1 && s <= C::kSlotAspect))
      continue;
    EXPECT_EQ(Slot(s) && Slot(s)->IsEnabled(), before[static_cast<size_t>(s)]) << s;
  }
}

TEST_F(ChainSettings, AFailedStepStillRegeneratesWhatItChangedSilently) {
  // Colour-noise reduction takes the Lab stage, set without notification;
  // then the target stage cannot have its engine.
  devtest::SettingsRecord record(40, 30);
  record.withNoise = true;
  record.noise.m_level = 5;
  WithRecord(record);
  MakeChain();
  IPlavexDataSource* out = Output();
  ASSERT_NE(out, nullptr);
  zrtest::ReadImage(out, nullptr);
  zrtest::NotifyRecorder recorder;
  ASSERT_TRUE(Ok(PlavexDataConnect(out, &recorder)));
  // The settings step runs again with the Lab stage switched off by hand.
  ASSERT_TRUE(Ok(Slot(C::kSlotLab)->Enable(false, false)));
  ZrnOutputProfile profile = {ZrnOutputProfile::kSize, 1, 1, "\\missing\\folder\\NoSuchProfile.icm"};
  IPlavexError* err = Settings(0, 0, 1, 0, &profile);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetCode(), 11003);
  err->Release();
  ASSERT_FALSE(recorder.entries.empty());
  EXPECT_EQ(recorder.entries.back().code, IPlavexDataDestination::kNotifyAll);
  ASSERT_TRUE(Ok(PlavexDataDisconnect(out, &recorder)));
}

TEST_F(ChainSettings, EveryPassOfALongSharpeningListGetsItsFilter) {
  devtest::SettingsRecord record(40, 30);
  record.withSharpening = true;
  for (int i = 0; i < 9; ++i) {
    CZrUSM pass;
    pass.m_amount = static_cast<uint16_t>(10 + i);
    pass.m_radius = 5;
    pass.m_colour = static_cast<uint32_t>(i % 7);
    record.sharpening.Add(pass);
  }
  WithRecord(record);
  MakeChain();
  ASSERT_NE(Output(), nullptr);
  CZrMeloFilterChain* p = chain->GetPipeline();
  EXPECT_EQ(p->GetExtraSharpeningCount(), 9);
  IPlavexFilterContainer* container = p->GetContainer();
  long output = -1;
  ASSERT_TRUE(Ok(container->GetFilterIndex(p->GetSlot(C::kSlotOutput), &output)));
  // The nine passes stand in pass order directly before the output stage.
  for (int i = 0; i < 9; ++i) {
    IPlavexFilter* f = container->GetFilter(output - 9 + i);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetFilterCode(), p->GetSlot(C::kSlotSharpening)->GetFilterCode());
    EXPECT_DOUBLE_EQ(static_cast<CUnsharpMaskFilter*>(static_cast<CPlavexFilterBase*>(f))->GetPower(),
                     (10 + i) * 0.05);
  }
  zrtest::ReadImage(Output(), nullptr);
}

TEST_F(ChainSettings, SourceReductionIsNeverZero) {
  // No stored width, or one smaller than the source: 1.
  IZrImageInfo* bare = nullptr;
  CZrImageInfo* made = nullptr;
  ASSERT_TRUE(Ok(CZrImageInfo::Create(&made)));
  bare = made;
  EXPECT_EQ(GetSourceReduction(source, bare), 1);
  const uint32_t small = 10;
  ASSERT_TRUE(Ok(bare->DeclareKey(kZrKeyWidth)));
  ASSERT_TRUE(Ok(bare->SetValue(kZrKeyWidth, kZrTypeInts, 4, &small, 0)));
  EXPECT_EQ(GetSourceReduction(source, bare), 1);
  const uint32_t twice = 80;
  ASSERT_TRUE(Ok(bare->SetValue(kZrKeyWidth, kZrTypeInts, 4, &twice, 0)));
  EXPECT_EQ(GetSourceReduction(source, bare), 2);
  bare->Release();
  // A file whose width key is missing develops with a crop all the same.
  ASSERT_TRUE(Ok(store->RemoveKey(kZrKeyWidth, 0)));
  const CZrRect crop(4, 4, 24, 30);
  devtest::SettingsRecord record(40, 30, &crop);
  WithRecord(record);
  MakeChain();
  long w = 0, h = 0;
  EXPECT_FALSE(Develop(nullptr, &w, &h).empty());
  EXPECT_GT(w, 0);
}

TEST_F(ChainSettings, CameraMultipliersThatCannotScaleCountAsOne) {
  const double levels[4] = {0.0, -2.0, 1.0, 1.0};
  ASSERT_TRUE(Ok(store->SetValue(0x8000C, kZrTypeDoubles, sizeof levels, levels, 0)));
  MakeChain();
  const ImageProperties snapshot(*chain);
  EXPECT_EQ(snapshot.m_cameraRed, 1.0);
  EXPECT_EQ(snapshot.m_cameraBlue, 1.0);
  const double nan[4] = {std::nan(""), 1.0 / 0.0, 1.0, 1.0};
  ASSERT_TRUE(Ok(store->SetValue(0x8000C, kZrTypeDoubles, sizeof nan, nan, 0)));
  const ImageProperties again(*chain);
  EXPECT_EQ(again.m_cameraRed, 1.0);
  EXPECT_EQ(again.m_cameraBlue, 1.0);
  EXPECT_FALSE(Develop().empty());
}

// A crop of the image's aspect with requests around the uncropped size, at
// both orientations, made before the chain is built and changed after it:
// once the settings are in the chain, every scale stage set to a size
// passes its source through exactly when the source has that size.
TEST_F(ChainSettings, ScaleStagesPassThroughExactlyWhatHasTheirSize) {
  const CZrRect crop(7, 10, 22, 30);  // top, left, bottom, right: 20 x 15 of 40 x 30
  const struct {
    uint32_t width, height, orientation;
  } requests[] = {{40, 30, 1}, {41, 31, 1}, {39, 29, 1}, {30, 40, 6}, {31, 41, 6}, {29, 39, 6}};
  auto expectStagesFollowTheirSources = [&]() {
    for (int slot = C::kSlotScale1; slot <= C::kSlotAspect; ++slot) {
      const CZrScaleStage* stage = static_cast<const CZrScaleStage*>(Slot(slot));
      if (!stage->IsEnabled() || stage->IsFactorMode()) continue;
      const IPlavexDataSource** sources = nullptr;
      long n = 0, sw = 0, sh = 0, tw = 0, th = 0;
      stage->GetSources(&sources, &n);
      ASSERT_GE(n, 1);
      ASSERT_TRUE(Ok(sources[0]->GetSize(&sw, &sh)));
      stage->GetTargetSize(&tw, &th);
      EXPECT_EQ(stage->IsPassThrough(), sw == tw && sh == th) << "slot " << slot << ": " << sw << " x " << sh;
    }
    EXPECT_FALSE(zrtest::ReadImage(Output(), nullptr).empty());
  };
  for (const CZrRect* c : {static_cast<const CZrRect*>(nullptr), &crop}) {
    devtest::SettingsRecord record(40, 30, c);
    WithRecord(record);
    for (size_t i = 0; i < sizeof requests / sizeof requests[0]; ++i) {
      const auto& q = requests[i];
      const auto& next = requests[(i + 1) % (sizeof requests / sizeof requests[0])];
      SCOPED_TRACE(std::string(c ? "crop " : "") + std::to_string(q.width) + " x " + std::to_string(q.height) +
                   " o" + std::to_string(q.orientation));
      if (chain) chain->Release();
      chain = nullptr;
      MakeChain();
      ASSERT_TRUE(Ok(Settings(q.width, q.height, q.orientation)));
      ASSERT_NE(Output(), nullptr);
      expectStagesFollowTheirSources();
      ASSERT_TRUE(Ok(Settings(next.width, next.height, next.orientation)));
      expectStagesFollowTheirSources();
    }
  }
}

}  // namespace
