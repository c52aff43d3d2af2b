// Tone curves and colour grids: points of the built-in curves computed by
// hand, the caller's curves, the linear table and the grid's fixed points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RawProfileTestSupport.h"
#include "color/rawprofile/CZrRawProfileTables.h"

using namespace rawtest;

namespace {

struct CurvePoint {
  uint32_t entry;
  uint16_t level;
};

struct CurveCase {
  const char* what;
  uint32_t format, colourMode, curve;
  std::vector<CurvePoint> points;
};

TEST(ProfileTablesTest, BuiltInToneCurvePoints) {
  // Points of each segment (polynomial, first power, second power) and the
  // saturation at 4095.
  const CurveCase cases[] = {
      {"105 curve 3", 105, 2, 3, {{0, 0}, {1, 0}, {100, 347}, {300, 1110}, {600, 1871}, {900, 2427}, {1800, 3239},
                                   {2500, 3624}, {4095, 4095}}},
      {"206 mode 3 curve 1", 206, 3, 1, {{1, 11}, {100, 532}, {300, 1231}, {600, 1872}, {900, 2316}, {1800, 3121},
                                         {2500, 3551}, {4095, 4095}}},
      {"206 mode 4 curve 3", 206, 4, 3, {{1, 0}, {100, 379}, {300, 1095}, {600, 1904}, {900, 2420}, {1800, 3206},
                                         {2500, 3602}, {4095, 4095}}},
      {"206 mode 0 curve 5", 206, 0, 5, {{1, 7}, {100, 349}, {300, 1073}, {600, 1935}, {900, 2543}, {1800, 3328},
                                         {2500, 3676}, {4095, 4095}}},
  };
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ZrRawProfileParams p = Params({{W::kColourMode, c.colourMode}, {W::kToneCurve, c.curve}});
    CZrRawProfileTables t;
    ASSERT_TRUE(t.Allocate());
    t.BuildToneCurve(p, c.format);
    for (const CurvePoint& pt : c.points) EXPECT_EQ(t.ToneCurve()[pt.entry], pt.level) << "entry " << pt.entry;
  }
}

TEST(ProfileTablesTest, CallersCurves) {
  std::vector<uint16_t> curve(65536);
  for (uint32_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<uint16_t>(65535 - i);
  struct {
    uint32_t inBits, outBits;
    uint16_t at0, at1, at4095;
  } cases[] = {
      {16, 16, 4095, 4094, 0},          // every sixteenth entry, shifted right by 4
      {12, 12, 65535, 65534, 61440},    // entries 0 to 4095 as they are
      {16, 12, 65535, 65519, 15},        // every sixteenth entry as it is
      {12, 16, 4095, 4095, 3840},       // the first 4096 entries, shifted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.inBits) + " to " + std::to_string(c.outBits));
    const ZrRawProfileParams p = Params({{W::kToneCurve, 16}, {W::kUserCurveInBits, c.inBits},
                                         {W::kUserCurveOutBits, c.outBits}, {W::kUserCurve, ZrPtrToWord(curve.data())}});
    CZrRawProfileTables t;
    ASSERT_TRUE(t.Allocate());
    t.BuildToneCurve(p, 206);
    EXPECT_EQ(t.ToneCurve()[0], c.at0);
    EXPECT_EQ(t.ToneCurve()[1], c.at1);
    EXPECT_EQ(t.ToneCurve()[4095], c.at4095);
  }
}

TEST(ProfileTablesTest, LinearTable) {
  EXPECT_EQ(CZrRawProfileTables::LinearEntry(0), 0);
  EXPECT_EQ(CZrRawProfileTables::LinearEntry(100), 7);
  EXPECT_EQ(CZrRawProfileTables::LinearEntry(1024), 208);
  EXPECT_EQ(CZrRawProfileTables::LinearEntry(4095), 4095);
}

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kLumaOnly[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};

// Black is L 0 and a = b = 0, white L 100, in both formats.
TEST(ProfileTablesTest, BlackAndWhiteNodes) {
  const ZrRawProfileParams p = Params({{W::kColourMode, 2}, {W::kToneCurve, 3}});
  const double d[9] = {306 / 1024.0, 600 / 1024.0, 118 / 1024.0, -0.25, -0.5, 0.75, 0.5, -0.375, -0.125};
  zrraw::HueRow hue{};
  for (int b = 0; b < 16; ++b) hue.curve[1][b] = hue.curve[4][b] = 1.0;
  for (uint32_t format : {105u, 206u}) {
    SCOPED_TRACE(format);
    CZrRawProfileTables t;
    ASSERT_TRUE(t.Allocate());
    t.BuildToneCurve(p, format);
    if (format == 105) {
      t.BuildGrid105(kIdentity, d, 2);
    } else {
      t.BuildGrid206(kIdentity, d, hue, 2);
    }
    EXPECT_EQ(t.Plane(0)[0], 0);
    EXPECT_EQ(t.Plane(1)[0], 32768);
    EXPECT_EQ(t.Plane(2)[0], 32768);
    EXPECT_EQ(t.Plane(0)[32767], 65280);
    EXPECT_NEAR(t.Plane(1)[32767], 32768, 1);
    EXPECT_NEAR(t.Plane(2)[32767], 32768, 3);  // the primaries' white lies a little off D50
  }
}

// Grey takes hue bin 0 with weight 0: its luminance is (h0[0] + 1) Y. With
// the luminance row alone a grey node keeps Cb = Cr = 0 exactly.
TEST(ProfileTablesTest, GreyUsesFirstHueBin) {
  const ZrRawProfileParams p = Params({{W::kColourMode, 2}, {W::kToneCurve, 0}});
  zrraw::HueRow plain{}, brighter{};
  for (int b = 0; b < 16; ++b) plain.curve[1][b] = plain.curve[4][b] = brighter.curve[1][b] = brighter.curve[4][b] = 1.0;
  for (int b = 1; b < 16; ++b) brighter.curve[0][b] = 0.9;  // other bins: unused by grey
  brighter.curve[0][0] = 0.5;
  CZrRawProfileTables a, b;
  ASSERT_TRUE(a.Allocate() && b.Allocate());
  a.BuildToneCurve(p, 206);
  b.BuildToneCurve(p, 206);
  a.BuildGrid206(kIdentity, kLumaOnly, plain, 2);
  b.BuildGrid206(kIdentity, kLumaOnly, brighter, 2);
  // Node (8, 8, 8): level 8 * 132.1 -> linear table -> tone curve; L from
  // 1.5 times the luminance.
  const uint32_t node = (8 * 32 + 8) * 32 + 8;
  const double t = a.ToneCurve()[CZrRawProfileTables::LinearEntry(1057)] / 4095.0;
  auto lightness = [](double v) {
    const double y = CZrRawProfileTables::Linear(v) * (0.222502613 + 0.716880769 + 0.06061491);
    const double f = y > 0.008856 ? std::pow(y, 1.0 / 3.0) : 7.787 * y + 16.0 / 116.0;
    return static_cast<uint16_t>((116.0 * f - 16.0) * 0.01 * 65280.0 + 0.5);
  };
  EXPECT_NEAR(a.Plane(0)[node], lightness(t), 1);
  EXPECT_NEAR(b.Plane(0)[node], lightness(1.5 * t), 1);
}

// Colour modes 1 and 3 take the Adobe RGB primaries: a green node is more
// saturated in the Adobe space than the same numbers on sRGB primaries.
TEST(ProfileTablesTest, ColourModeChoosesPrimaries) {
  const double d[9] = {306 / 1024.0, 600 / 1024.0, 118 / 1024.0, -0.25, -0.5, 0.75, 0.5, -0.375, -0.125};
  const uint32_t green = (4 * 32 + 31) * 32 + 4;
  uint16_t a[5];
  for (uint32_t mode : {0u, 1u, 2u, 3u, 4u}) {
    const ZrRawProfileParams p = Params({{W::kColourMode, mode}, {W::kToneCurve, 3}});
    CZrRawProfileTables t;
    ASSERT_TRUE(t.Allocate());
    t.BuildToneCurve(p, 105);
    t.BuildGrid105(kIdentity, d, mode);
    a[mode] = t.Plane(1)[green];
  }
  EXPECT_EQ(a[0], a[2]);
  EXPECT_EQ(a[0], a[4]);
  EXPECT_EQ(a[1], a[3]);
  EXPECT_LT(a[1] + 1000, a[0]);
}

}  // namespace
