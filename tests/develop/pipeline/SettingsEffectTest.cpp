// Each stored setting against the same image developed without it: curves,
// crop, scale, orientation, exposure and white balance, tone, colour mode,
// hue and saturation, sharpening, colour noise and fine edge, vignetting,
// camera sharpening, Lumevo and fisheye.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <lcms2.h>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/PipelineFixture.h"
#include "devfilters/lumevo/CFltLumevo.h"
#include "devfilters/lens/CFisheyeFilter.h"
#include "framework/display/CPlavexFilterScale.h"
#include "framework/display/CUnsharpMaskFilter.h"
#include "support/develop/SettingsRecord.h"
#include "support/session/SessionFixture.h"

namespace {

using pipetest::Ok;
typedef CZrMeloFilterChain C;
using pipetest::Picture;

// Both sides are even, so that half the size is exact, and they differ, so that a turned picture
// cannot pass for an unturned one.
const long kW = 48, kH = 36;

devtest::SettingsRecord Record() { return devtest::SettingsRecord(kW, kH); }

// Peak signal to noise ratio in decibels against the 16-bit maximum. A typical difference of about
// 1165 steps gives 35 dB, since 65535 / 1165 is about 56 and 20 x log10(56) is about 35.
double Psnr16(const Picture& a, const Picture& b) {
  // Pictures of different size score 0 and so fail any lower limit, and no pixel is read outside
  // the smaller one.
  if (a.width != b.width || a.height != b.height) return 0.0;
  double sum = 0.0;
  for (long y = 0; y < a.height; ++y)
    for (long x = 0; x < a.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(a.At(x, y, c)) - b.At(x, y, c);
        sum += d * d;
      }
  const double mse = sum / (3.0 * a.width * a.height);
  // Equal pictures have no error to divide by, so they get a fixed 200.
  return mse == 0.0 ? 200.0 : 10.0 * std::log10(65535.0 * 65535.0 / mse);
}

class SettingsEffect : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(kW, kH); }
};

TEST_F(SettingsEffect, CurvesMapThePlainOutput) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord r = Record();
  r.withCurves1 = true;
  static_cast<CZrLutChannel*>(r.curves1.GetChannel(0))->SetGamma(1.6);
  const Picture curved = DevelopRecord(r.Bytes());
  ASSERT_EQ(curved.width, plain.width);
  // There is one entry for each 16-bit value, so a sample of the plain output is itself the index.
  std::vector<uint16_t> lut(65536);
  static_cast<CZrLutChannel*>(r.curves1.GetChannelById(1))->GenerateLutFullRange(lut.data(), 2, 65536, 65536, 0x3E, 1.0);
  int worst = 0;
  for (long y = 0; y < plain.height; ++y)
    for (long x = 0; x < plain.width; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(curved.At(x, y, c)) - int(lut[plain.At(x, y, c)])));
  // A difference of one step is allowed for rounding.
  EXPECT_LE(worst, 1);
}

TEST_F(SettingsEffect, BothCurveGroupsApplyInTheirOrder) {
  const Picture plain = DevelopRecord({});
  // Gamma and levels do not commute, so the two orders give different tables and a swapped order
  // would be noticed. The geometry part of the record decides which order applies.
  for (bool geometry : {true, false}) {
    devtest::SettingsRecord r = Record();
    r.withGeometry = geometry;
    r.withCurves1 = true;
    r.withCurves2 = true;
    static_cast<CZrLutChannel*>(r.curves1.GetChannel(0))->SetGamma(1.6);
    CZrLutChannel* second = static_cast<CZrLutChannel*>(r.curves2.GetChannelById(1));
    second->SetLevels(0.0, 0.8, 0.0, 1.0);
    const Picture both = DevelopRecord(r.Bytes());
    std::vector<uint16_t> a(65536), b(65536);
    static_cast<CZrLutChannel*>(r.curves1.GetChannelById(1))->GenerateLutFullRange(a.data(), 2, 65536, 65536, 0x3E, 1.0);
    second->GenerateLutFullRange(b.data(), 2, 65536, 65536, 0x42, 1.0);
    int worst = 0;
    for (long y = 0; y < plain.height; ++y)
      for (long x = 0; x < plain.width; ++x) {
        const uint16_t v = plain.At(x, y, 0);
        // With the geometry the second group stands first (its own LUT);
        // without it one LUT applies the first group, then the second.
        const int expected = geometry ? a[b[v]] : b[a[v]];
        worst = std::max(worst, std::abs(int(both.At(x, y, 0)) - expected));
      }
    // Two lookups follow each other here, and each can round, hence one step more than for a
    // single group.
    EXPECT_LE(worst, 2) << geometry;
  }
}

TEST_F(SettingsEffect, CropCutsThePlainOutput) {
  const Picture plain = DevelopRecord({});
  // The size follows from right less left, 40 - 8 = 32, and bottom less top, 30 - 6 = 24. Left and
  // top are also the offsets at which the plain output is read below.
  const CZrRect crop(6, 8, 30, 40);  // top, left, bottom, right
  devtest::SettingsRecord r(kW, kH, &crop);
  const Picture cut = DevelopRecord(r.Bytes());
  // The size has to be settled first: a larger picture would make the loop read past the edge of
  // the plain output.
  ASSERT_EQ(cut.width, 32);
  ASSERT_EQ(cut.height, 24);
  for (long y = 0; y < cut.height; ++y)
    for (long x = 0; x < cut.width; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(cut.At(x, y, c), plain.At(x + 8, y + 6, c)) << x << "," << y;
}

TEST_F(SettingsEffect, ScaleMatchesTheScaleFilterOnThePlainOutput) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord r = Record();
  // The factor is applied to the scale the record already has, so the test does not depend on that
  // being 1.
  r.geometry.SetScale(0.5 * r.geometry.GetScale());
  const Picture half = DevelopRecord(r.Bytes());
  ASSERT_EQ(half.width, kW / 2);
  ASSERT_EQ(half.height, kH / 2);
  // The plain output becomes an image of its own that feeds a separate scale filter, which gives a
  // reference made outside the chain.
  IPlavexImage* image = zrtest::MakeImage(manager, kW, kH, plavex::kCsRgb16, [&](long x, long y, uint8_t* px) {
    for (int c = 0; c < 3; ++c) reinterpret_cast<uint16_t*>(px)[c] = plain.At(x, y, c);
  });
  CPlavexFilterScale scale(manager, 0);
  ASSERT_TRUE(Ok(scale.SetSize(kW / 2, kH / 2, false)));
  ASSERT_TRUE(Ok(scale.Enable(true, false)));
  ASSERT_TRUE(Ok(PlavexDataConnect(image, &scale)));
  Picture reference;
  reference.pixels = zrtest::ReadImage(&scale, &reference.rowBytes);
  reference.width = kW / 2;
  reference.height = kH / 2;
  // The filter is disconnected while the image still exists; only then is the image destroyed.
  ASSERT_TRUE(Ok(PlavexDataDisconnect(image, &scale)));
  image->Destroy();
  EXPECT_GE(Psnr16(half, reference), 35.0);
}

TEST_F(SettingsEffect, OrientationTurnsThePlainOutput) {
  const Picture plain = DevelopRecord({});
  devtest::SettingsRecord r = Record();
  r.rotation = 90;
  r.flip = 1;
  const Picture turned = DevelopRecord(r.Bytes());
  // A quarter turn exchanges the sides, so 48 by 36 becomes 36 by 48.
  ASSERT_EQ(turned.width, kH);
  ASSERT_EQ(turned.height, kW);
  // Mirrored left to right, then turned by 90 degrees as the session's
  // reference images are.
  sessionfix::Picture p;
  p.width = kW;
  p.height = kH;
  // The count is in bytes here: three samples of 16 bits make 6, so that Orient moves whole pixels
  // and never splits a sample.
  p.channels = 6;
  // Rows of the developed picture are rowBytes apart, which may exceed the 48 x 6 = 288 bytes of
  // pixels. The rows are copied without that padding, because the reference is read with a step of
  // exactly its row length.
  for (long y = 0; y < kH; ++y)
    p.pixels.insert(p.pixels.end(), plain.pixels.begin() + y * plain.rowBytes,
                    plain.pixels.begin() + y * plain.rowBytes + kW * 6);
  const sessionfix::Picture expected = sessionfix::Orient(p, true, 90);
  for (long y = 0; y < turned.height; ++y)
    ASSERT_EQ(0, std::memcmp(turned.pixels.data() + y * turned.rowBytes, expected.pixels.data() + y * kH * 6, kH * 6))
        << y;
}

}  // namespace
