// Exposure, white balance, tone, colour mode, hue and saturation
// compensation of raw camera data, each against the same image developed
// without it; hues and chroma measured in LittleCMS's Lab of the output
// profile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <lcms2.h>

#include "develop/pipeline/PipelineLab.h"
#include "support/develop/SettingsRecord.h"
#include "support/icc/LcmsReference.h"
#include "support/session/SessionFixture.h"

namespace {

using pipetest::Picture;
using pipetest::ToLab;

const long kW = 48, kH = 16;
// Three grey patches of the De-Bayer encoding (the square root of linear
// light): a, a with twice the light, a with twice the light in red.
const uint16_t kGrey = 30000;
const uint16_t kGreyTwice = 42426;  // kGrey x sqrt(2)

void Patches(long x, long, uint8_t* px) {
  uint16_t* p = reinterpret_cast<uint16_t*>(px);
  const int patch = static_cast<int>(x / 16);
  p[0] = patch == 0 ? kGrey : kGreyTwice;
  p[1] = p[2] = patch == 1 ? kGreyTwice : kGrey;
}

double Mean(const Picture& p, int c, long x0, long x1) {
  double sum = 0.0;
  for (long y = 2; y < p.height - 2; ++y)
    for (long x = x0 + 2; x < x1 - 2; ++x) sum += p.At(x, y, c);
  return sum / double((x1 - x0 - 4) * (p.height - 4));
}

class SettingsColour : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(kW, kH, 16, "ZERIN R7S", true, Patches); }
  devtest::SettingsRecord Record() { return devtest::SettingsRecord(kW, kH); }
};

TEST_F(SettingsColour, ExposureScalesTheLightOfAGreyPatch) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord r = Record();
  r.withExposure = true;
  r.exposure.m_exposureCompensation = 1.0;
  const Picture brighter = DevelopRecord(r.Bytes());
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Mean(brighter, c, 0, 16), Mean(plain, c, 16, 32), 400.0) << c;
  EXPECT_GT(Mean(brighter, 1, 0, 16), Mean(plain, 1, 0, 16) + 2000.0);
}

TEST_F(SettingsColour, WhiteBalanceScalesItsChannel) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord r = Record();
  r.withWhiteBalance = true;
  r.whiteBalance.m_mode = 1;       // multipliers as given
  r.whiteBalance.m_red = 2 * 1.8;  // twice the camera's red level
  r.whiteBalance.m_blue = 1.4;     // the camera's blue level
  const Picture warmer = DevelopRecord(r.Bytes());
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Mean(warmer, c, 0, 16), Mean(plain, c, 32, 48), 400.0) << c;
}

TEST_F(SettingsColour, ToneOfTheSettingsRaisesTheContrast) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord r = Record();
  r.withExposure = true;
  r.exposure.m_toneCompensation = 3;  // high contrast
  const Picture contrast = DevelopRecord(r.Bytes());
  // The step between the patch and the one with twice the light widens.
  EXPECT_GT(Mean(contrast, 1, 16, 32) - Mean(contrast, 1, 0, 16), Mean(plain, 1, 16, 32) - Mean(plain, 1, 0, 16));
}

TEST_F(SettingsColour, ColourModeChoosesTheOutputProfile) {
  const struct {
    uint32_t mode;
    const char* profile;
  } cases[] = {{0, "ZRNTSC.icm"}, {1, "ZRsRGB.icm"}, {2, "ZRAdobe.icm"}, {3, "ZRNTSC.icm"}, {4, "ZRsRGB.icm"}};
  for (const auto& c : cases) {
    devtest::SettingsRecord r = Record();
    r.withExposure = true;
    r.exposure.m_colourMode = c.mode;
    DevelopRecord(r.Bytes());
    const std::string path = chain->GetDefaultOutputProfile();
    EXPECT_EQ(path.substr(path.size() - std::string(c.profile).size()), c.profile) << c.mode;
  }
}

TEST_F(SettingsColour, HueStepTurnsTheHue) {
  const Picture plain = DevelopRecord({});
  const std::string profile = chain->GetDefaultOutputProfile();
  devtest::SettingsRecord r = Record();
  r.withExposure = true;
  r.exposure.m_hueSet = 1;
  r.exposure.m_hueStep = 5;  // (5 - 3) x 3 = 6 degrees
  const Picture turned = DevelopRecord(r.Bytes());
  const std::vector<cmsCIELab> a = ToLab(plain, profile, INTENT_PERCEPTUAL);
  const std::vector<cmsCIELab> b = ToLab(turned, profile, INTENT_PERCEPTUAL);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  // The patch with extra red has a hue to turn.
  double sum = 0.0;
  int n = 0;
  for (long y = 2; y < kH - 2; ++y)
    for (long x = 34; x < 46; ++x) {
      const cmsCIELab& p = a[static_cast<size_t>(y * kW + x)];
      const cmsCIELab& q = b[static_cast<size_t>(y * kW + x)];
      double d = std::atan2(q.b, q.a) - std::atan2(p.b, p.a);
      if (d > M_PI) d -= 2 * M_PI;
      if (d < -M_PI) d += 2 * M_PI;
      sum += d * 180.0 / M_PI;
      ++n;
    }
  EXPECT_NEAR(sum / n, 6.0, 1.0);
}

TEST_F(SettingsColour, SaturationCompensationLowersTheChroma) {
  const Picture plain = DevelopRecord({});
  const std::string profile = chain->GetDefaultOutputProfile();
  devtest::SettingsRecord r = Record();
  r.withExposure = true;
  r.exposure.m_saturationSet = 1;
  r.exposure.m_saturationLevel = 6;
  const Picture saturated = DevelopRecord(r.Bytes());
  const std::vector<cmsCIELab> a = ToLab(plain, profile, INTENT_PERCEPTUAL);
  const std::vector<cmsCIELab> b = ToLab(saturated, profile, INTENT_PERCEPTUAL);
  ASSERT_FALSE(a.empty());
  const cmsCIELab& p = a[static_cast<size_t>(8 * kW + 40)];
  const cmsCIELab& q = b[static_cast<size_t>(8 * kW + 40)];
  EXPECT_LT(std::hypot(q.a, q.b), std::hypot(p.a, p.b) - 1.0);
  EXPECT_NEAR(q.L, p.L, 1.0);
}

}  // namespace
