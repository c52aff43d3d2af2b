/*
 * Compares the exposure and white-balance records byte for byte with hand-built sequences, then
 * checks how a colour temperature becomes red and blue multipliers. Both records open with a
 * 16-byte identifier, a 16-bit version at offset 16 and a 32-bit length at offset 18 that counts
 * itself and what follows it. The tests write a filled record, then read altered or shortened
 * copies to pin down which fields a version supplies. An accepted read returns the size that
 * belongs to the version, so the result can exceed the number of bytes given.
 */
#include <gtest/gtest.h>

#include "DevelopTestBytes.h"
#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrWBAdjustment.h"

namespace {

// The numeric settings differ from one another, so two fields swapped in the record show up. The
// third decimal of -1.237 separates the exact exposure from its coarser stored form.
CZrExposureAdjustment SampleExposure() {
  CZrExposureAdjustment e;
  e.m_exposureCompensation = -1.237;
  e.m_toneCompensation = 2;
  e.m_colourMode = 3;
  e.m_sharpening = 4;
  e.m_hueSet = 1;
  e.m_hueStep = 5;
  e.m_saturationSet = 1;
  e.m_saturationLevel = 7;
  return e;
}

// The exposure is stored twice, as whole hundredths at offset 22 and as a double at offset 40.
// -1.237 becomes -123, cut toward zero and not rounded to -124. The length 30 is the 48 bytes of
// the record less the 18 before the length field.
TestBytes GoldenExposure() {
  TestBytes b;
  b.hex("60 42 A5 56 9B 04 D4 11 A9 0A 00 AA 00 B1 C1 B7").u16(5).u32(30);
  b.i16(-123).u16(2).u16(3).u8(1).u32(5).u16(4).u8(1).u32(7).f64(-1.237);
  return b;
}

void ExpectSame(const CZrExposureAdjustment& a, const CZrExposureAdjustment& b) {
  EXPECT_EQ(a.m_exposureCompensation, b.m_exposureCompensation);
  EXPECT_EQ(a.m_toneCompensation, b.m_toneCompensation);
  EXPECT_EQ(a.m_colourMode, b.m_colourMode);
  EXPECT_EQ(a.m_sharpening, b.m_sharpening);
  EXPECT_EQ(a.m_hueSet, b.m_hueSet);
  EXPECT_EQ(a.m_hueStep, b.m_hueStep);
  EXPECT_EQ(a.m_saturationSet, b.m_saturationSet);
  EXPECT_EQ(a.m_saturationLevel, b.m_saturationLevel);
}

}  // namespace

TEST(ExposureRecord, WritesTheGoldenBytesAndReadsThemBack) {
  CZrExposureAdjustment e = SampleExposure();
  EXPECT_EQ(e.GetSize(), 48);
  EXPECT_EQ(WriteAll(e), GoldenExposure().b);
  CZrExposureAdjustment back;
  TestBytes g = GoldenExposure();
  EXPECT_EQ(back.Read(g.data(), (int32_t)g.size()), 48);
  ExpectSame(back, e);
}

// Cut at every field boundary, the fields present are read and the rest
// take their defaults; the result still names the stored version's size.
TEST(ExposureRecord, ShortDataKeepsDefaultsForWhatIsMissing) {
  TestBytes g = GoldenExposure();
  // Each bound is the offset just past a field: 16 ends the identifier, 18 the version, 22 the
  // length, 24 the hundredths and 48 the closing double.
  const size_t bounds[] = {16, 18, 22, 24, 26, 28, 29, 33, 35, 36, 40, 48};
  for (size_t n : bounds) {
    SCOPED_TRACE(n);
    CZrExposureAdjustment r = SampleExposure();
    r.m_hueStep = 99;  // a previous value never survives a read
    // Without its version a record counts as version 0.
    ASSERT_EQ(r.Read(g.data(), (int32_t)n), n < 18 ? 22 : 48);
    CZrExposureAdjustment expect;
    // Until the double is complete the exposure comes from the hundredths; the n >= 48 line below
    // then replaces it. The comparison is exact, so the expectation uses a product and not a
    // rounded literal.
    if (n >= 24) expect.m_exposureCompensation = -123 * 0.01;
    if (n >= 26) expect.m_toneCompensation = 2;
    if (n >= 28) expect.m_colourMode = 3;
    if (n >= 29) expect.m_hueSet = 1;
    if (n >= 33) expect.m_hueStep = 5;
    if (n >= 35) expect.m_sharpening = 4;
    if (n >= 36) expect.m_saturationSet = 1;
    if (n >= 40) expect.m_saturationLevel = 7;
    if (n >= 48) expect.m_exposureCompensation = -1.237;
    ExpectSame(r, expect);
  }
}

TEST(ExposureRecord, OlderVersionsReadTheirGroupsOnly) {
  struct Row {
    uint16_t version;
    int32_t result;
    double exposure;
    uint32_t colourMode, sharpening, saturation;
  };
  // The length field says 30 in every row, so the result depends on the version alone. Version 2
  // ends after the hue step at 33, version 3 adds the 16-bit sharpening for 35, and version 9 is
  // read like version 5.
  const Row rows[] = {
      {0, 22, 0.0, 0, 0, 0},     {1, 26, -123 * 0.01, 0, 0, 0},   {2, 33, -123 * 0.01, 3, 0, 0},
      {3, 35, -123 * 0.01, 3, 4, 0},   {4, 40, -123 * 0.01, 3, 4, 7},   {5, 48, -1.237, 3, 4, 7},
      {9, 48, -1.237, 3, 4, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    TestBytes g = GoldenExposure();
    g.b[16] = (uint8_t)row.version;
    CZrExposureAdjustment r = SampleExposure();
    EXPECT_EQ(r.Read(g.data(), (int32_t)g.size()), row.result);
    EXPECT_EQ(r.m_exposureCompensation, row.exposure);
    EXPECT_EQ(r.m_colourMode, row.colourMode);
    EXPECT_EQ(r.m_sharpening, row.sharpening);
    EXPECT_EQ(r.m_saturationLevel, row.saturation);
    // Versions 0 and 1 end before the hue step, so the default 3 replaces the sample's 5.
    if (row.version < 2) {
      EXPECT_EQ(r.m_hueStep, 3u);
    }
  }
}

TEST(ExposureRecord, SmallBuffersGetIdVersionAndLength) {
  CZrExposureAdjustment e = SampleExposure();
  std::vector<uint8_t> buf(48, 0xEE);
  // The length field ends at offset 22, so 21 bytes cannot hold it and it is not written even in
  // part. The return value is still the full size.
  EXPECT_EQ(e.Write(buf.data(), 21), 48);
  EXPECT_EQ(buf[18], 0xEE);
  EXPECT_EQ(buf[20], 0xEE);
  EXPECT_EQ(e.Write(buf.data(), 22), 48);
  // With room for the header alone the stored length is 4, counting just its own field, and not
  // the 30 of a complete record.
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 18, buf.begin() + 22), (std::vector<uint8_t>{4, 0, 0, 0}));
  EXPECT_EQ(buf[22], 0xEE);
}

TEST(WhiteBalanceRecord, WritesTheGoldenBytesAndReadsThemBack) {
  CZrWBAdjustment w;
  w.m_red = 2.125;
  w.m_blue = 1.375;
  w.m_mode = 3;
  w.m_preset = 1280;
  w.m_kelvin = 5400;
  w.m_cameraModel = 1025;
  w.m_reserved = 0x5A;
  TestBytes g;
  g.hex("20 6C 3C BF CA 04 D4 11 A9 0A 00 AA 00 B1 C1 B7").u16(4).u32(33);
  g.f64(2.125).f64(1.375).u32(3).u32(1280).u16(5400).u16(1025).u8(0x5A);
  EXPECT_EQ(WriteAll(w), g.b);

  struct Row {
    uint16_t version;
    int32_t result;
    uint32_t mode;
    uint16_t model;
    uint8_t reserved;
  };
  // Version 1 ends after the two multipliers (22 + 16 = 38), version 2 adds mode, preset and
  // kelvin for 48, version 3 the model for 50 and version 4 one byte more. Version 7 is read like
  // version 4.
  const Row rows[] = {{1, 38, 1, 0, 0}, {2, 48, 3, 0, 0}, {3, 50, 3, 1025, 0}, {4, 51, 3, 1025, 0x5A}, {7, 51, 3, 1025, 0x5A}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    TestBytes v = g;
    v.b[16] = (uint8_t)row.version;
    CZrWBAdjustment r;
    // A stale value: versions 1 and 2 do not carry the model, so the read has to reset it to 0.
    r.m_cameraModel = 7;
    EXPECT_EQ(r.Read(v.data(), (int32_t)v.size()), row.result);
    EXPECT_EQ(r.m_red, 2.125);
    EXPECT_EQ(r.m_blue, 1.375);
    EXPECT_EQ(r.m_mode, row.mode);
    EXPECT_EQ(r.m_cameraModel, row.model);
    EXPECT_EQ(r.m_reserved, row.reserved);
  }
}

TEST(WhiteBalanceRecord, VersionZeroIsRejectedAndShortDataTakesDefaults) {
  TestBytes g;
  g.hex("20 6C 3C BF CA 04 D4 11 A9 0A 00 AA 00 B1 C1 B7").u16(0).u32(33).f64(2.0).f64(3.0);
  CZrWBAdjustment r;
  r.m_red = 9.0;
  // Unlike the exposure record, version 0 is refused here: the result is 0 and the object keeps
  // its earlier 9.0.
  EXPECT_EQ(r.Read(g.data(), (int32_t)g.size()), 0);
  EXPECT_EQ(r.m_red, 9.0);
  g.b[16] = 4;
  // Cut inside the blue multiplier: red is taken, blue and the rest default.
  EXPECT_EQ(r.Read(g.data(), 35), 51);
  // Red fills offsets 22 to 29, while blue would need the bytes up to 37, and no partial double is
  // taken.
  EXPECT_EQ(r.m_red, 2.0);
  EXPECT_EQ(r.m_blue, 0.0);
  EXPECT_EQ(r.m_mode, 1u);
}

TEST(WhiteBalance, PresetTemperatures) {
  const uint32_t presets[][2] = {{256, 3000}, {512, 5200}, {513, 8000}, {514, 6000}, {1280, 5400},
                                 {4098, 4200}, {768, 0},   {0, 0},      {1024, 0}};
  for (const auto& p : presets) EXPECT_EQ(WBPresetToKelvin(p[0]), p[1]) << p[0];
}

TEST(WhiteBalance, MultipliersFromTemperature) {
  double r = 0, b = 0;
  // General family, class O at 5200 K: m = 192.3 (at least 167).
  WBKelvinToMultipliers(0, 5200, &r, &b, 0);
  // The expected values are written to five decimals, so the tolerance is half a unit of the last
  // one.
  EXPECT_NEAR(r, 2.18163, 5e-6);
  EXPECT_NEAR(b, 1.25090, 5e-6);
  // Body 1025, preset 1280 at 5400 K: the stepped form, q = 5.
  WBKelvinToMultipliers(1280, 5400, &r, &b, 1025);
  EXPECT_NEAR(r, 2.37236026331348, 1e-13);
  EXPECT_NEAR(b, 1.46072252214808, 1e-13);

  // 6000 K (m 166.67) and 5988 K (m 167.0) fall on either side of the split.
  auto cubic = [](double x, double c3, double c2, double c1, double c0) { return ((c3 * x + c2) * x + c1) * x + c0; };
  WBKelvinToMultipliers(0, 6000, &r, &b, 0);
  // This family scales m by 0.01 before the cubic, giving x = 1.6667 here; the compact models
  // further down use m itself.
  double x = 1000000.0 / 6000 * 0.01;
  EXPECT_DOUBLE_EQ(r, cubic(x, -3.41562970203907, 14.7448243261809, -21.8857815559445, 13.6318907783465));
  WBKelvinToMultipliers(0, 5988, &r, &b, 0);
  x = 1000000.0 / 5988 * 0.01;
  EXPECT_DOUBLE_EQ(r, cubic(x, 0.127224257465086, -1.01804699855471, 2.06986908841812, 1.06125953223272));

  // Model 260 with preset 256 takes the class-O linear set.
  WBKelvinToMultipliers(256, 3000, &r, &b, 260);
  double m = 1000000.0 / 3000;
  EXPECT_DOUBLE_EQ(r, (-0.005841 * m + 3.394308) * 1.0);
  EXPECT_DOUBLE_EQ(b, (0.005494 * m + 0.333725) * 1.0);
  // Class F of model 260 scales by its factors.
  WBKelvinToMultipliers(770, 4000, &r, &b, 260);
  // 4000 K gives m = 250 exactly, so red is (4.590888 - 2.4085) * 0.98, about 2.1387.
  m = 250.0;
  EXPECT_DOUBLE_EQ(r, (-0.009634 * m + 4.590888) * 0.98);
  EXPECT_DOUBLE_EQ(b, (0.010275 * m + -0.162228) * 0.96);
  // Compact models: preset 256 has its own class-I cubic in x = m.
  WBKelvinToMultipliers(256, 3000, &r, &b, 513);
  m = 1000000.0 / 3000;
  EXPECT_DOUBLE_EQ(r, cubic(m, 3.51930225041871e-08, -3.80048239840715e-05, 0.0108084166183556, 9.74030665205471e-05));
  // Compact class O splits on 5540 K.
  WBKelvinToMultipliers(-5, 5540, &r, &b, 514);
  // 5540 K (m 180.51) still takes the first set of coefficients; one kelvin more (m 180.47) takes
  // the second.
  m = 1000000.0 / 5540;
  EXPECT_DOUBLE_EQ(b, cubic(m, 3.33891947784245e-06, -0.00201371183033915, 0.408293682847161, -26.8000759303044));
  WBKelvinToMultipliers(-5, 5541, &r, &b, 514);
  m = 1000000.0 / 5541;
  EXPECT_DOUBLE_EQ(b, cubic(m, 1.07638878307926e-06, -0.000507678501814226, 0.0818702912594608, -3.64225238841186));
}

TEST(WhiteBalance, ZeroKelvinAndMissingOutputsAreDefined) {
  double r = 7, b = 7;
  // m = 1000000 / kelvin has no value at 0 K, so both multipliers are set to 1.0.
  WBKelvinToMultipliers(0, 0, &r, &b, 0);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(b, 1.0);
  r = 7;
  WBKelvinToMultipliers(0, 5000, &r, nullptr, 0);
  // Without a place for blue, red is not written either.
  EXPECT_EQ(r, 7.0);
}
