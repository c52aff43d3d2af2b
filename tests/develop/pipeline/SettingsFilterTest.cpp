// The filter settings of the stored record, each against the same image
// developed without it: sharpening passes, colour noise and fine edge (at
// full resolution, not in the draft pipeline), vignetting, the camera's
// sharpening, Lumevo, fisheye and a custom output profile.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <lcms2.h>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/PipelineLab.h"
#include "devfilters/lens/CFisheyeFilter.h"
#include "devfilters/lumevo/CFltLumevo.h"
#include "framework/display/CUnsharpMaskFilter.h"
#include "support/develop/SettingsRecord.h"
#include "support/icc/LcmsReference.h"
#include "support/session/SessionFixture.h"

namespace {

using pipetest::Ok;
using pipetest::Picture;
using pipetest::ToLab;
typedef CZrMeloFilterChain C;

const long kW = 48, kH = 32;

// A hash of position and salt in place of a random generator: the same pixel gets the same value
// in each run and each development, so differences come from the settings alone. The arithmetic is
// unsigned because it is meant to wrap around.
uint32_t Noise(long x, long y, uint32_t salt) {
  uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ salt;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

// A grey patch with colour noise and a vertical edge at x = 24: reddish
// texture to its left, bluish to its right.
void NoisyEdge(long x, long y, uint8_t* px) {
  uint16_t* p = reinterpret_cast<uint16_t*>(px);
  // All sums stay within 16 bits and need no clamping. The lowest is blue on the left, 26000 -
  // 3000 - 2500 - 1500 = 19000, and the highest blue on the right, 34000 + 5000 + 2500 + 1499 =
  // 42999.
  const int base = x < 24 ? 26000 : 34000;
  const int red = x < 24 ? 5000 : -3000, blue = x < 24 ? -3000 : 5000;
  const int stripes = (x % 4 < 2) ? 2500 : -2500;
  p[0] = static_cast<uint16_t>(base + red + stripes + static_cast<int>(Noise(x, y, 1) % 3000) - 1500);
  // Green gets the stripes but no noise. The noise is therefore a matter of colour, and
  // EdgeEnergy, which reads green, measures structure and not noise.
  p[1] = static_cast<uint16_t>(base + stripes);
  p[2] = static_cast<uint16_t>(base + blue + stripes + static_cast<int>(Noise(x, y, 2) % 3000) - 1500);
}

void Flat(long, long, uint8_t* px) {
  uint16_t* p = reinterpret_cast<uint16_t*>(px);
  // Equal samples everywhere, so a difference between corner and centre can only come from the
  // processing.
  p[0] = p[1] = p[2] = 32000;
}

// The variance of a* and b* over x0..x1 (all rows but the border).
double ChromaVariance(const std::vector<cmsCIELab>& lab, long x0, long x1) {
  // Variance is the mean of the squares less the square of the mean, with both channels added up.
  // The range must not be empty, since the sums are divided by the pixel count, and lab must hold
  // kW x kH values in rows.
  double sa = 0, sb = 0, qa = 0, qb = 0;
  int n = 0;
  for (long y = 2; y < kH - 2; ++y)
    for (long x = x0; x < x1; ++x) {
      const cmsCIELab& v = lab[static_cast<size_t>(y * kW + x)];
      sa += v.a;
      sb += v.b;
      qa += v.a * v.a;
      qb += v.b * v.b;
      ++n;
    }
  return qa / n - (sa / n) * (sa / n) + qb / n - (sb / n) * (sb / n);
}

// The sum of absolute horizontal differences of green over x0..x1.
double EdgeEnergy(const Picture& p, long x0, long x1) {
  // The border rows are left out, and a pair of neighbours counts only if both lie inside the
  // range.
  double e = 0;
  for (long y = 2; y < p.height - 2; ++y)
    for (long x = x0; x + 1 < x1; ++x) e += std::abs(int(p.At(x + 1, y, 1)) - int(p.At(x, y, 1)));
  return e;
}

class SettingsFilter : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(kW, kH, 16, "ZERIN R7S", true, NoisyEdge); }
  devtest::SettingsRecord Record() { return devtest::SettingsRecord(kW, kH); }
  // A record with noise reduction at level 10, the same in each test, so that two of these records
  // differ in fine edge alone.
  std::vector<uint8_t> NoiseRecord(bool fineEdge) {
    devtest::SettingsRecord r = Record();
    r.withNoise = true;
    r.noise.m_level = 10;
    r.noise.m_fineEdge = fineEdge ? 1 : 0;
    return r.Bytes();
  }
};

TEST_F(SettingsFilter, SharpeningPassesRaiseTheEdgesInTheirHueSectorOnly) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord all = Record();
  all.withSharpening = true;
  CZrUSM pass;
  pass.m_amount = 60;
  pass.m_radius = 10;
  all.sharpening.Add(pass);
  const Picture sharp = DevelopRecord(all.Bytes());
  // Both ranges stop two pixels short of the edge at x = 24, so it is the stripes inside each half
  // that have to gain at least 5 percent.
  EXPECT_GT(EdgeEnergy(sharp, 2, 22), 1.05 * EdgeEnergy(plain, 2, 22));
  EXPECT_GT(EdgeEnergy(sharp, 26, 46), 1.05 * EdgeEnergy(plain, 26, 46));
  // A pass of the blue sector leaves the reddish half as it was.
  devtest::SettingsRecord blue = Record();
  blue.withSharpening = true;
  // The same pass is used again with only its colour changed; amount 60 and radius 10 stay as they
  // were.
  pass.m_colour = 3;
  blue.sharpening.Add(pass);
  const Picture sector = DevelopRecord(blue.Bytes());
  EXPECT_GT(EdgeEnergy(sector, 26, 46), 1.05 * EdgeEnergy(plain, 26, 46));
  // This range ends at 18 and not at 22, which keeps it six pixels away from the bluish half, so
  // that sharpening across the edge does not count. One percent is left for small side effects.
  EXPECT_LT(std::abs(EdgeEnergy(sector, 2, 18) - EdgeEnergy(plain, 2, 18)), 0.01 * EdgeEnergy(plain, 2, 18));
}

TEST_F(SettingsFilter, NoiseReductionLowersTheChromaNoiseAtFullResolution) {
  const Picture plain = DevelopRecord({});
  // The path is requested after the first development, when the chain that knows it has been made.
  const std::string profile = chain->GetDefaultOutputProfile();
  const Picture smooth = DevelopRecord(NoiseRecord(false));
  EXPECT_TRUE(Enabled(C::kSlotColourNoise));
  EXPECT_TRUE(Enabled(C::kSlotLab));
  EXPECT_FALSE(Enabled(C::kSlotFineEdge));
  const std::vector<cmsCIELab> a = ToLab(plain, profile, INTENT_RELATIVE_COLORIMETRIC);
  const std::vector<cmsCIELab> b = ToLab(smooth, profile, INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_FALSE(a.empty());
  // Columns 4 to 19 lie inside the reddish half, so the colour change at x = 24 does not add to
  // the variance. The noise has to fall by more than 30 percent.
  EXPECT_LT(ChromaVariance(b, 4, 20), 0.7 * ChromaVariance(a, 4, 20));
  // Fine edge changes the edges on top of that.
  const Picture edged = DevelopRecord(NoiseRecord(true));
  EXPECT_TRUE(Enabled(C::kSlotFineEdge));
  EXPECT_NE(edged.pixels, smooth.pixels);
}

TEST_F(SettingsFilter, NoiseReductionStaysOffInTheDraftPipelineAndOnAReducedSource) {
  DevelopRecord(NoiseRecord(true));
  // Kind 1 is the draft pipeline. The options are changed on a chain that already has the noise
  // record, so the filters must go off without a new record.
  const ZrnOutputOptions draft = {ZrnOutputOptions::kSize, 1, 0, 0, 0};
  ASSERT_TRUE(Ok(chain->SetOutputOptions(&draft)));
  for (int slot : {C::kSlotColourNoise, C::kSlotFineEdge, C::kSlotLab, C::kSlotVignette})
    EXPECT_FALSE(Enabled(slot)) << slot;
  // The stored image twice as wide as the source: a half-size development.
  SetInt(kZrKeyWidth, 2 * kW + 12);
  DevelopRecord(NoiseRecord(true));
  EXPECT_FALSE(Enabled(C::kSlotColourNoise));
  EXPECT_FALSE(Enabled(C::kSlotFineEdge));
}

TEST_F(SettingsFilter, CameraSharpeningFollowsTheTableAndNoneSwitchesItOff) {
  // These are two 16-bit words with the low byte first, 0 and 200, which is ISO 200.
  const std::vector<uint8_t> iso = {0, 0, 200, 0};
  SetBytes(0x80002, iso, 260);
  SetInt(0x80006, 2);  // NORMAL
  DevelopRecord({});
  CUnsharpMaskFilter* usm = static_cast<CUnsharpMaskFilter*>(Slot(C::kSlotSharpening));
  ASSERT_NE(usm, nullptr);
  ASSERT_TRUE(usm->IsEnabled());
  // Level 29: amount 30, threshold 13, radius 3 (0.6 at full size).
  EXPECT_DOUBLE_EQ(usm->GetThreshold(), 13.0);
  // The filter's units differ from those of the table: radius 3 arrives as 3 / 5 = 0.6, and amount
  // 30 as a power of 30 / 20 = 1.5.
  EXPECT_DOUBLE_EQ(usm->GetXRadius(), 0.6);
  EXPECT_DOUBLE_EQ(usm->GetPower(), 1.5);
  SetInt(0x80006, 0);  // NONE
  // The entry is changed in the store, so the image has to be developed again before the slot can
  // show it.
  DevelopRecord({});
  EXPECT_FALSE(Enabled(C::kSlotSharpening));
}

TEST_F(SettingsFilter, LumevoAndFisheyeComeOnWithTheirRecords) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord lumevo = Record();
  lumevo.withLumevo = true;
  const Picture rendered = DevelopRecord(lumevo.Bytes());
  CFltLumevo* filter = static_cast<CFltLumevo*>(Slot(C::kSlotLumevo));
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->IsEnabled());
  // Nothing may be left pending: by the time the picture is read, the filter has taken in its
  // settings.
  EXPECT_FALSE(filter->NeedsUpdate());
  EXPECT_NE(rendered.pixels, plain.pixels);

  // Fisheye needs two things, the lens data in the store and the fisheye part in the record. The
  // lens data must therefore be stored before the record is developed.
  std::vector<uint8_t> lens(31, 0);
  std::memcpy(lens.data(), "0100", 4);
  lens[6] = 128;  // the fisheye lens
  SetBytes(0x80098, lens, 264);
  devtest::SettingsRecord fisheye = Record();
  fisheye.withFisheye = true;
  fisheye.fisheye.m_mode = 5;
  fisheye.fisheye.m_alternateProjection = true;
  const Picture mapped = DevelopRecord(fisheye.Bytes());
  CFisheyeFilter* fish = static_cast<CFisheyeFilter*>(Slot(C::kSlotFisheye));
  ASSERT_NE(fish, nullptr);
  EXPECT_TRUE(fish->IsEnabled());
  EXPECT_EQ(fish->GetMode(), 5);
  EXPECT_TRUE(fish->GetAlternateProjection());
  EXPECT_NE(mapped.pixels, plain.pixels);
}

class VignetteSettings : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(kW, kH, 16, "ZERIN R7S", true, Flat); }
};

TEST_F(VignetteSettings, CornersFollowTheAmount) {
  // The corner divided by the centre, in green. A ratio cancels any overall change in brightness
  // and leaves only the falloff.
  const auto ratio = [](const Picture& p) { return double(p.At(0, 0, 1)) / p.At(kW / 2, kH / 2, 1); };
  const double plain = ratio(DevelopRecord({}));
  // A positive amount must lighten the corners and a negative one darken them. Each is compared
  // with the plain ratio, so that need not be exactly 1.
  for (int16_t amount : {60, -60}) {
    devtest::SettingsRecord r(kW, kH);
    r.withVignette = true;
    r.vignette.m_amount = amount;
    const double corrected = ratio(DevelopRecord(r.Bytes()));
    if (amount > 0)
      EXPECT_GT(corrected, plain + 0.005);
    else
      EXPECT_LT(corrected, plain - 0.005);
  }
}

TEST_F(SettingsFilter, ACustomOutputProfileConvertsThePlainOutput) {
  const Picture plain = DevelopRecord({});
  const std::string standard = chain->GetDefaultOutputProfile();
  // Only the file name after the last backslash is replaced, which finds the other profile in the
  // same folder as the default one.
  std::string adobe = standard.substr(0, standard.rfind('\\') + 1) + "ZRAdobe.icm";
  ZrnOutputProfile profile = {ZrnOutputProfile::kSize, 1, 1, {}};
  std::memcpy(profile.path, adobe.c_str(), adobe.size() + 1);
  ASSERT_TRUE(Ok(Settings(0, 0, 1, 0, &profile)));
  EXPECT_TRUE(Enabled(C::kSlotTarget));
  Picture converted;
  // The settings were changed on the existing chain, so its output is read directly; DevelopRecord
  // would start from a record again.
  converted.pixels = zrtest::ReadImage(Output(), &converted.rowBytes);
  converted.width = kW;
  converted.height = kH;
  // Each picture is read through its own profile. The sample values differ, but the colours they
  // stand for should agree, and that is what the conversion has to preserve.
  const std::vector<cmsCIELab> a = ToLab(plain, standard, INTENT_RELATIVE_COLORIMETRIC);
  const std::vector<cmsCIELab> b = ToLab(converted, adobe, INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  double worst = 0, sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double e = cmsDeltaE(&a[i], &b[i]);
    worst = std::max(worst, e);
    sum += e;
  }
  // Two limits work together: single pixels may be off by up to 3, while the mean of 0.75 catches
  // a small shift of the whole picture.
  EXPECT_LE(worst, 3.0);
  EXPECT_LE(sum / static_cast<double>(a.size()), 0.75);
}

}  // namespace
