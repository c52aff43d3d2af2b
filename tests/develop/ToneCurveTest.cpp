// Tone-curve channels: the tables their formulas give, checked on
// hand-computed points, and their records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DevelopTestBytes.h"
#include "develop/CZrLutGroup.h"

namespace {

const ZrRGB kBlack = {0, 0, 0};
const char* kChannelId = "9d dc 7d 03 65 d4 11 d1 91 94 44 45 53 54 00 00";

std::vector<double> Doubles(CZrLutChannel& c, int32_t n, uint32_t flags, double outGamma = 1.0) {
  std::vector<double> t((size_t)n, -1.0);
  c.GenerateLutFullRange(t.data(), 8, n, 0, flags, outGamma);
  return t;
}

void SetPoints(CZrLutChannel& c, std::initializer_list<std::pair<double, double>> pts) {
  c.Reset(0, 0);
  for (auto& p : pts) c.AddPoint(p.first, p.second);
}

}  // namespace

TEST(ToneCurve, FreshChannelIsTheIdentityUnderAnyFlags) {
  CZrLutGroup g;
  CZrLutChannel* master = static_cast<CZrLutChannel*>(g.GetChannel(0));
  CZrLutChannel* red = g.CreateChannel(1, kBlack, kBlack, kBlack);
  for (uint32_t flags = 0; flags < 0x100; ++flags) {
    for (CZrLutChannel* c : {master, red}) {
      std::vector<uint16_t> t(4096);
      c->GenerateLutFullRange(t.data(), 2, 4096, 65536, flags, 1.0);
      for (int i = 0; i < 4096; i += 91)
        ASSERT_EQ(t[i], (uint16_t)std::trunc(i / 4095.0 * 65535 + 0.5)) << flags << " " << i;
      std::vector<uint8_t> b(256);
      c->GenerateLutFullRange(b.data(), 1, 256, 256, flags, 1.0);
      for (int i = 0; i < 256; ++i) ASSERT_EQ(b[i], i);
    }
  }
}

TEST(ToneCurve, AnchorPointsAndSpline) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  SetPoints(c, {{0, 0.2}, {1, 0.8}});
  std::vector<double> line = Doubles(c, 5, CZrLutChannel::kCurve);
  const double expectLine[] = {0.2, 0.35, 0.5, 0.65, 0.8};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(line[i], expectLine[i], 1e-15) << i;

  // Slopes of (0,0) (0.5,0.7) (1,1) by hand: d = 1.8, 1.0, 0.2; m = 1.6, 1.0, 0.4.
  SetPoints(c, {{0, 0}, {0.5, 0.7}, {1, 1}});
  std::vector<double> s = Doubles(c, 5, CZrLutChannel::kCurve);
  EXPECT_DOUBLE_EQ(s[0], 0.0);
  EXPECT_DOUBLE_EQ(s[1], 0.3875);
  EXPECT_DOUBLE_EQ(s[2], 0.7);
  EXPECT_DOUBLE_EQ(s[3], 0.8875);
  EXPECT_DOUBLE_EQ(s[4], 1.0);
  EXPECT_NEAR(c.Params().points[0].slope, 1.6, 1e-15);
  EXPECT_NEAR(c.Params().points[2].slope, 0.4, 1e-15);

  // Without the curve flag the points do not apply.
  std::vector<double> id = Doubles(c, 5, 0);
  EXPECT_DOUBLE_EQ(id[1], 0.25);
}

TEST(ToneCurve, LevelsGammaBrightnessAndOutputGamma) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  EXPECT_FALSE(c.SetGamma(2.0));
  std::vector<double> t = Doubles(c, 5, CZrLutChannel::kGamma);
  EXPECT_DOUBLE_EQ(t[1], 0.5);  // sqrt(0.25)
  EXPECT_DOUBLE_EQ(t[3], std::sqrt(0.75));
  EXPECT_TRUE(c.SetGamma(0.01));
  EXPECT_EQ(c.Params().gamma, 0.05);
  EXPECT_TRUE(c.SetGamma(99));
  EXPECT_EQ(c.Params().gamma, 20.0);
  c.SetGamma(1.0);

  c.SetLevels(0.2, 0.6, 0.1, 0.5);
  t = Doubles(c, 5, CZrLutChannel::kInputLevels | CZrLutChannel::kOutputLevels);
  // x 0, 0.25, 0.5, 0.75, 1 -> (x - 0.2) / 0.4 clamped -> 0.1 + 0.4 y
  const double lv[] = {0.1, 0.1 + 0.4 * 0.125, 0.1 + 0.4 * 0.75, 0.5, 0.5};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(t[i], lv[i], 1e-15) << i;
  c.SetLevels(0, 1, 0, 1);

  c.SetBrightness(1.0);  // exponent 1/2
  t = Doubles(c, 5, CZrLutChannel::kContrastBrightness);
  EXPECT_DOUBLE_EQ(t[1], 0.5);
  t = Doubles(c, 5, 0);
  EXPECT_DOUBLE_EQ(t[1], 0.25);
  c.SetBrightness(0.0);

  t = Doubles(c, 5, 0, 2.0);
  EXPECT_DOUBLE_EQ(t[1], 0.5);
  t = Doubles(c, 5, 0, -3.0);  // an output gamma at or below 0 counts as 1
  EXPECT_DOUBLE_EQ(t[1], 0.25);
}

TEST(ToneCurve, ContrastNeverMakesTheCurveFall) {
  CZrLutGroup g;
  CZrLutChannel& m = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  g.m_contrast1 = 1.0;  // factor 2
  std::vector<double> t = Doubles(m, 11, CZrLutChannel::kContrastBrightness);
  EXPECT_DOUBLE_EQ(t[1], 0.01);   // max(-0.3, 0.1 * 0.1)
  EXPECT_NEAR(t[3], 0.1, 1e-15);  // (0.3 - 0.5) * 2 + 0.5
  EXPECT_DOUBLE_EQ(t[9], 0.99);   // min(1.3, 0.1 * 0.9 + 0.9)
  for (int i = 1; i < 11; ++i) EXPECT_GE(t[i], t[i - 1]);
  g.m_contrast1 = 4.0;
  t = Doubles(m, 101, CZrLutChannel::kContrastBrightness);
  for (int i = 0; i < 101; ++i) {
    double x = i / 100.0;
    EXPECT_GE(t[i], 0.1 * x - 1e-15);
    EXPECT_LE(t[i], 0.1 * x + 0.9 + 1e-15);
  }
  // Contrast is the master's alone; the snapshot set has its own value.
  CZrLutChannel* red = g.CreateChannel(1, kBlack, kBlack, kBlack);
  EXPECT_DOUBLE_EQ(Doubles(*red, 11, CZrLutChannel::kContrastBrightness)[1], 0.1);
  EXPECT_DOUBLE_EQ(Doubles(m, 11, CZrLutChannel::kContrastBrightness | CZrLutChannel::kUseSnapshot)[1], 0.1);
}

TEST(ToneCurve, ColourChannelsRunThroughTheMaster) {
  CZrLutGroup g;
  CZrLutChannel& m = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  SetPoints(m, {{0, 0}, {1, 0.5}});
  CZrLutChannel* red = g.CreateChannel(1, kBlack, kBlack, kBlack);
  SetPoints(*red, {{0, 0.2}, {1, 1}});
  const uint32_t f = CZrLutChannel::kCurve | CZrLutChannel::kThroughMaster;
  std::vector<double> t = Doubles(*red, 5, f);
  EXPECT_DOUBLE_EQ(t[0], 0.1);
  EXPECT_DOUBLE_EQ(t[2], 0.3);
  EXPECT_DOUBLE_EQ(t[4], 0.5);
  // The master itself ignores the flag.
  EXPECT_DOUBLE_EQ(Doubles(m, 5, f)[4], 0.5);

  // The 16-bit tables the pipeline asks for (flags 0x3E).
  std::vector<uint16_t> lut(65536);
  red->GenerateLutFullRange(lut.data(), 2, 65536, 65536, 0x3E, 1.0);
  EXPECT_EQ(lut[0], (uint16_t)std::trunc(0.1 * 65535 + 0.5));
  EXPECT_EQ(lut[65535], (uint16_t)std::trunc(0.5 * 65535 + 0.5));
}

TEST(ToneCurve, BaseTableAndWidths) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  const uint16_t base[3] = {0, 16384, 65535};
  EXPECT_EQ(c.SetBaseTable(base, 2, 3, 65536, 0), 0u);
  std::vector<double> t = Doubles(c, 5, CZrLutChannel::kBaseTable);
  EXPECT_DOUBLE_EQ(t[1], 0.5 * 16384 / 65535.0);
  EXPECT_DOUBLE_EQ(t[2], 16384 / 65535.0);
  EXPECT_DOUBLE_EQ(t[3], 0.5 * 16384 / 65535.0 + 0.5);
  EXPECT_DOUBLE_EQ(t[4], 1.0);
  EXPECT_EQ(c.SetBaseTable(base, 3, 3, 65536, 0), 0u);  // another kind: no table
  EXPECT_DOUBLE_EQ(Doubles(c, 5, CZrLutChannel::kBaseTable)[1], 0.25);

  uint8_t untouched[4] = {7, 7, 7, 7};
  c.GenerateLutFullRange(untouched, 3, 4, 256, 0, 1.0);
  EXPECT_EQ(untouched[0], 7);
  uint32_t wide[2];
  c.GenerateLutFullRange(wide, 4, 2, 1 << 20, 0, 1.0);
  EXPECT_EQ(wide[1], (uint32_t)((1 << 20) - 1));
}

// A stored curve may declare fewer than two points: the table is then the
// default line, never a read of points that are not there.
TEST(ToneCurve, FewerThanTwoPointsGiveTheDefaultLine) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  c.Reset(0, 0);
  EXPECT_DOUBLE_EQ(Doubles(c, 5, CZrLutChannel::kCurve)[1], 0.25);
  c.AddPoint(0.5, 0.9);
  EXPECT_EQ(c.GetPointCount(), 1);
  EXPECT_DOUBLE_EQ(Doubles(c, 5, CZrLutChannel::kCurve | CZrLutChannel::kGamma)[3], 0.75);
}

TEST(ToneCurve, AddPointNormalisesAndReplaces) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  c.SetLevels(0.2, 0.6, 0, 1);
  EXPECT_EQ(c.AddPoint(0.4, 0.3), 1);  // x 0.5
  double x, y;
  c.GetPoint(1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 0.5);
  EXPECT_EQ(c.AddPoint(0.4, 0.6), 1);  // same x: replaced
  EXPECT_EQ(c.GetPointCount(), 3);
  c.SetMaxPoints(3);
  EXPECT_EQ(c.AddPoint(0.3, 0.1), 0);
  EXPECT_EQ(c.GetPointCount(), 3);
}

TEST(ToneCurve, ModifiedFlags) {
  CZrLutGroup g;
  CZrLutChannel& m = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  CZrLutChannel* red = g.CreateChannel(1, kBlack, kBlack, kBlack);
  EXPECT_EQ(red->GetModifiedFlags(~0u), 0u);
  EXPECT_TRUE(g.IsUnchanged());
  m.SetBrightness(0.5);
  EXPECT_EQ(red->GetModifiedFlags(~0u), 0x1u);  // the master's brightness
  m.SetBrightness(0);
  red->SetLevels(0.1, 0.9, 0.2, 0.8);
  red->SetGamma(1.5);
  EXPECT_EQ(red->GetModifiedFlags(~0u), 0x10u | 0x40 | 0x400 | 0x800 | 0x20);
  EXPECT_EQ(red->GetModifiedFlags(0x40), 0x40u);
  red->Reset(1, 1);
  red->AddPoint(0.5, 0.5);
  EXPECT_EQ(red->GetModifiedFlags(~0u), 0x3u);
  EXPECT_EQ(g.GetModifiedFlags(~0u), 0x3u);
}

TEST(ToneCurve, ComposeLuts) {
  const uint8_t a[3] = {0, 128, 255};
  std::vector<uint8_t> b(256);
  for (int i = 0; i < 256; ++i) b[i] = (uint8_t)(255 - i);
  uint8_t out[5];
  ASSERT_TRUE(ComposeLuts(a, 1, 3, 256, b.data(), 1, 256, 256, out, 1, 5, 256));
  // x = 0, 0.5, 1, 1.5, 2 over A: 0, 64, 128, 191.5, 255, then B.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 191);
  EXPECT_EQ(out[2], 127);
  EXPECT_EQ(out[3], 63);
  EXPECT_EQ(out[4], 0);
  EXPECT_FALSE(ComposeLuts(a, 1, 1, 256, b.data(), 1, 256, 256, out, 1, 5, 256));
  EXPECT_FALSE(ComposeLuts(a, 1, 3, 256, b.data(), 1, 256, 256, out, 1, 1, 256));
}

TEST(ToneCurveRecord, GoldenBytesAndVersions) {
  ZrRGB red = {255, 0, 0}, white = {255, 255, 255};
  CZrLutGroup g;
  CZrLutChannel* c = g.CreateChannel(1, red, kBlack, white);
  c->SetLevels(0.125, 0.875, 0.25, 0.75);
  c->SetGamma(1.5);
  c->AddPoint(0.5, 0.6);  // x normalised: 0.5
  c->SetBrightness(-0.5);
  TestBytes gold;
  gold.hex(kChannelId).u32(1).u8(0xFF).u16(3);
  gold.u32(255).u32(0).u32(0).u32(0).u32(0).u32(0).u32(255).u32(255).u32(255);
  gold.f64(0.125).f64(0.875).f64(1.5).f64(0.25).f64(0.75).u32(3);
  gold.f64(0).f64(0).f64(0.5).f64(0.6).f64(1).f64(1).f64(-0.5);
  EXPECT_EQ(gold.size(), 111u + 16 * 3);
  EXPECT_EQ(WriteAll(*c), gold.b);

  CZrLutChannel back(nullptr, 9, kBlack, kBlack, kBlack);
  EXPECT_EQ(back.Read(gold.data(), (int32_t)gold.size()), 159);
  EXPECT_TRUE(back.IsEqual(*c));
  EXPECT_EQ(back.GetChannelId(), 1u);
  EXPECT_EQ(back.GetCurrentPoint(), -1);
  EXPECT_EQ(WriteAll(back), gold.b);

  // Version 2 has no output levels: they keep their values.
  TestBytes v2;
  v2.hex(kChannelId).u32(2).u8(0xFF).u16(2).zeros(36).f64(0.1).f64(0.9).f64(2.0).u32(2);
  v2.f64(0).f64(0).f64(1).f64(1).f64(0);
  CZrLutChannel r(nullptr, 0, kBlack, kBlack, kBlack);
  r.SetLevels(0, 1, 0.3, 0.7);
  EXPECT_EQ(r.Read(v2.data(), (int32_t)v2.size()), (int32_t)v2.size());
  EXPECT_EQ(r.Params().inputBlack, 0.1);
  EXPECT_EQ(r.Params().gamma, 2.0);
  EXPECT_EQ(r.Params().outputBlack, 0.3);
  EXPECT_EQ(r.Params().outputWhite, 0.7);

  // The old layout has no mark: its colours begin right after the channel id.
  TestBytes old;
  old.hex(kChannelId).u32(3).u32(9).zeros(32).f64(0.0).f64(1.0).f64(1.0).u32(2);
  old.f64(0).f64(0).f64(1).f64(1).f64(0.25);
  EXPECT_EQ(r.Read(old.data(), (int32_t)old.size()), (int32_t)old.size());
  EXPECT_EQ(r.m_curveColour.r, 9u);
  EXPECT_EQ(r.Params().brightness, 0.25);

  // A mark of version 4 and above reads nothing after it.
  TestBytes v4;
  v4.hex(kChannelId).u32(3).u8(0xFF).u16(4).u32(77);
  EXPECT_EQ(r.Read(v4.data(), (int32_t)v4.size()), 23);
  EXPECT_EQ(r.m_curveColour.r, 9u);
}

// A count that names more points than the data holds leaves the points as
// they were: no allocation from the stored count, no read past the data.
TEST(ToneCurveRecord, PointCountBeyondTheData) {
  TestBytes lie;
  lie.hex(kChannelId).u32(1).u8(0xFF).u16(3).zeros(36).f64(0).f64(1).f64(1).f64(0).f64(1).u32(0x40000000u);
  lie.f64(0.5).f64(0.5);
  CZrLutChannel c(nullptr, 0, kBlack, kBlack, kBlack);
  c.AddPoint(0.5, 0.9);
  int32_t r = c.Read(lie.data(), (int32_t)lie.size());
  EXPECT_GT(r, (int32_t)lie.size());
  EXPECT_EQ(c.GetPointCount(), 3);
  double y;
  c.GetPoint(1, nullptr, &y);
  EXPECT_EQ(y, 0.9);
}

// Levels read from a record may coincide; the table stays defined.
TEST(ToneCurve, CoincidingInputLevelsGiveDefinedTables) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  c.SetLevels(0.5, 0.5, 0, 1);
  std::vector<uint8_t> t(256, 7);
  c.GenerateLutFullRange(t.data(), 1, 256, 256, 0xFF, 1.0);
  for (int i = 0; i < 256; ++i) ASSERT_LE(t[i], 255);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
}

// The spline of (0,0) (0.5,0.7) (1,1) in 8- and 16-bit tables: y(0.25) =
// 0.3875 and y(0.75) = 0.8875 by hand, stored as trunc(y * (M - 1) + 0.5).
TEST(ToneCurve, IntegerTablesOfTheSpline) {
  CZrLutGroup g;
  CZrLutChannel& c = *static_cast<CZrLutChannel*>(g.GetChannel(0));
  SetPoints(c, {{0, 0}, {0.5, 0.7}, {1, 1}});
  uint8_t t8[5];
  c.GenerateLutFullRange(t8, 1, 5, 256, CZrLutChannel::kCurve, 1.0);
  EXPECT_EQ(t8[0], 0);
  EXPECT_EQ(t8[1], 99);   // 98.8125 + 0.5
  EXPECT_EQ(t8[3], 226);  // 226.3125 + 0.5
  EXPECT_EQ(t8[4], 255);
  uint16_t t16[5];
  c.GenerateLutFullRange(t16, 2, 5, 65536, CZrLutChannel::kCurve, 1.0);
  EXPECT_EQ(t16[1], 25395);  // 25394.8125 + 0.5
  EXPECT_EQ(t16[3], 58162);  // 58162.3125 + 0.5
  EXPECT_EQ(t16[4], 65535);
  // A sub-range: lo 0.25, hi 0.75 over three entries.
  double sub[3];
  c.GenerateLut(sub, 8, 3, 0, 0.25, 0.75, CZrLutChannel::kCurve, 1.0);
  EXPECT_DOUBLE_EQ(sub[0], 0.3875);
  EXPECT_DOUBLE_EQ(sub[2], 0.8875);
}

// A channel record cut at every byte: the curve records read straight into
// the channel, so every field the data holds whole is taken and every other
// field keeps the value it had. The points come as one block with their count.
TEST(ToneCurveRecord, EveryCutKeepsTheValuesOfTheMissingFields) {
  TestBytes gold;
  gold.hex(kChannelId).u32(1).u8(0xFF).u16(3);
  gold.u32(255).u32(0).u32(0).u32(0).u32(0).u32(0).u32(255).u32(255).u32(255);
  gold.f64(0.125).f64(0.875).f64(1.5).f64(0.25).f64(0.75).u32(3);
  gold.f64(0).f64(0).f64(0.5).f64(0.6).f64(1).f64(1).f64(-0.5);
  struct Field {
    size_t offset, width;
  };
  // channel id, nine colour words, five levels, count with its points, brightness.
  std::vector<Field> fields = {{16, 4}};
  for (size_t i = 0; i < 9; ++i) fields.push_back({23 + 4 * i, 4});
  for (size_t i = 0; i < 5; ++i) fields.push_back({59 + 8 * i, 8});
  fields.push_back({99, 4 + 48});
  fields.push_back({151, 8});
  auto fresh = [] { return CZrLutChannel(nullptr, 7, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}); };
  CZrLutChannel f = fresh();
  f.SetBrightness(0.375);
  f.SetLevels(0.0625, 0.9375, 0.125, 0.875);
  const std::vector<uint8_t> before = WriteAll(f);
  // Old points are a different count, so the count travels with the block.
  ASSERT_EQ(before.size(), 111u + 16 * 2);
  for (size_t n = 23; n <= gold.size(); ++n) {
    SCOPED_TRACE(n);
    CZrLutChannel c = fresh();
    c.SetBrightness(0.375);
    c.SetLevels(0.0625, 0.9375, 0.125, 0.875);
    // Until the point count is there, the record counts no points.
    EXPECT_EQ(c.Read(gold.data(), (int32_t)n), n >= 103 ? (int32_t)gold.size() : 111);
    TestBytes expect;
    expect.raw(std::vector<uint8_t>(gold.b.begin(), gold.b.begin() + 23));  // id, channel id, mark
    for (size_t i = 1; i < fields.size(); ++i) {
      const Field& fd = fields[i];
      const bool take = fd.offset + fd.width <= n;
      if (fd.offset == 99) {
        if (take) expect.raw(std::vector<uint8_t>(gold.b.begin() + 99, gold.b.begin() + 151));
        else expect.raw(std::vector<uint8_t>(before.begin() + 99, before.begin() + 99 + 4 + 32));
        continue;
      }
      // Offsets after the points differ between the two records.
      const size_t from = fd.offset == 151 ? before.size() - 8 : fd.offset;
      const std::vector<uint8_t>& src = take ? gold.b : before;
      const size_t at = take ? fd.offset : from;
      expect.raw(std::vector<uint8_t>(src.begin() + at, src.begin() + at + fd.width));
    }
    EXPECT_EQ(Hex(WriteAll(c)), Hex(expect.b));
  }
}

// Channels that render alike give equal tables, and a channel differing
// from another in any one value that shapes its table renders apart: the
// pipeline shares one rendering among alike channels on that word.
TEST(ToneCurve, ChannelsRenderAlikeExactlyWhenTheirTablesAgree) {
  static const uint16_t base[3] = {0, 16384, 65535};
  struct Case {
    const char* what;
    void (*change)(CZrLutChannel&);
    bool alike;
  } cases[] = {
      {"untouched", [](CZrLutChannel&) {}, true},
      {"the same points", [](CZrLutChannel& c) { SetPoints(c, {{0, 0.1}, {0.4, 0.6}, {1, 0.9}}); }, true},
      {"points", [](CZrLutChannel& c) { SetPoints(c, {{0, 0.1}, {0.5, 0.6}, {1, 0.9}}); }, false},
      {"gamma", [](CZrLutChannel& c) { c.SetGamma(1.5); }, false},
      {"input levels", [](CZrLutChannel& c) { c.SetLevels(0.1, 1, 0, 1); }, false},
      {"output levels", [](CZrLutChannel& c) { c.SetLevels(0, 1, 0, 0.9); }, false},
      {"brightness", [](CZrLutChannel& c) { c.SetBrightness(0.5); }, false},
      {"base table", [](CZrLutChannel& c) { c.SetBaseTable(base, 2, 3, 65536, 0); }, false},
  };
  for (const Case& k : cases) {
    CZrLutGroup g;
    CZrLutChannel& master = *static_cast<CZrLutChannel*>(g.GetChannel(0));
    SetPoints(master, {{0, 0}, {0.5, 0.6}, {1, 1}});
    g.m_contrast1 = 0.5;
    CZrLutChannel* red = g.CreateChannel(1, kBlack, kBlack, kBlack);
    CZrLutChannel* green = g.CreateChannel(2, kBlack, kBlack, kBlack);
    if (std::string(k.what) == "the same points") k.change(*red);
    k.change(*green);
    for (uint32_t flags : {0x3Eu, 0x42u, 0xFEu}) {
      std::vector<uint16_t> a(65536), b(65536);
      red->GenerateLutFullRange(a.data(), 2, 65536, 65536, flags, 1.0);
      green->GenerateLutFullRange(b.data(), 2, 65536, 65536, flags, 1.0);
      const bool tablesEqual = a == b;
      // Changes the flags leave out (levels and base table under 0x42) may
      // still give equal tables; sharing is only promised the other way.
      if (red->RendersLike(*green, flags)) EXPECT_TRUE(tablesEqual) << k.what << " " << flags;
      if (flags == 0xFE) EXPECT_EQ(k.alike, red->RendersLike(*green, flags)) << k.what;
    }
    CZrLutGroup other;
    CZrLutChannel* blue = other.CreateChannel(3, kBlack, kBlack, kBlack);
    EXPECT_FALSE(red->RendersLike(*blue, 0x3E)) << "another group";
  }
}
