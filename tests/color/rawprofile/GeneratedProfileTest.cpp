// Generated camera profiles as independent readers see them: LittleCMS and
// the library's own colour engine, over both formats, every family, colour
// modes 0 to 4, built-in and caller's curves, and the stored profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "RawProfileTestSupport.h"
#include "color/engine/ZrcmEngine.h"
#include "support/filelib/TempFolder.h"
#include "support/icc/LcmsReference.h"

using namespace rawtest;

namespace {

// Each Combination is turned into a profile by CZrRawProfileBuilder in the fixture's SetUp, and
// the tests then read the resulting bytes back by different routes: raw big-endian fields,
// LittleCMS's tag reader, a LittleCMS transform to Lab, and the colour engine, which gets the same
// bytes as a file. The table of combinations feeds two suites: all rows go to
// GeneratedProfileTest, and the rows marked neutral go to NeutralProfileTest, which inherits the
// same SetUp. Rows with a caller's curve hold the address of a file-level vector, so those vectors
// have to keep their storage while the tests run.
struct Combination {
  const char* name;
  ZrRawProfileParams params;
  uint32_t format;
  bool neutral;  // the matrices keep grey neutral
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Combination& c, std::ostream* os) { *os << c.name; }

// One entry for each input code, 2^16 and 2^12. The parameters carry the address of these elements
// as a number, so the vectors must not be resized once a row has been made.
std::vector<uint16_t> g_curve16(65536), g_curve12(4096);

// Caller's curves: a gentle S over 16 bits in and out, and a 12-bit gamma.
void MakeCallerCurves() {
  for (uint32_t i = 0; i < 65536; ++i) {
    const double x = i / 65535.0;
    // The S rises from 0 to 1 over the range, so the rounded value fits 16 bits. Entry 16384 has x
    // = 0.25, which gives 0.1875 - 0.03125 = 0.15625 and is stored as 10240.
    g_curve16[i] = static_cast<uint16_t>(std::lround((3 * x * x - 2 * x * x * x) * 65535.0));
  }
  // The exponent below 1 lifts the dark end: entry 1024 is about 0.25 of the range, 0.25^0.6 is
  // 0.435, and 1783 is stored.
  for (uint32_t i = 0; i < 4096; ++i) g_curve12[i] = static_cast<uint16_t>(std::lround(std::pow(i / 4095.0, 0.6) * 4095.0));
}

// Works on its own copy of the parameters but stores only the address of the curve, so the curve
// must outlive the result. It must also hold 2^bits entries, as both callers arrange.
ZrRawProfileParams WithCurve(ZrRawProfileParams p, const std::vector<uint16_t>& curve, uint32_t bits) {
  p.Set(W::kToneCurve, 16);
  p.Set(W::kUserCurveInBits, bits);
  p.Set(W::kUserCurveOutBits, bits);
  p.Set(W::kUserCurve, ZrPtrToWord(curve.data()));
  return p;
}

std::vector<Combination> Combinations() {
  // Runs again for the second suite. The entries are overwritten in place with the same values, so
  // addresses taken by earlier rows stay valid.
  MakeCallerCurves();
  return {
      {"R7_105_Stored", Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 1}}), 105, false},
      {"R7_105_Mode2Temperature",
       Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 2}, {W::kHostColourMode, 1},
               {W::kWbSource, 4}, {W::kColourTemperature, 5000}, {W::kToneCurve, 3}}),
       105, false},
      {"R7_105_Mode4",
       Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 4}, {W::kHostColourMode, 1},
               {W::kWbSource, 4}, {W::kColourTemperature, 5000}, {W::kToneCurve, 3}}),
       105, false},
      {"R7Q_105_Mode0Setting",
       Params({{W::kLegacyFormat, 1}, {W::kFamily, 2}, {W::kColourMode, 0}, {W::kHostColourMode, 1},
               {W::kWbSource, 2}, {W::kWbSetting, 3}, {W::kToneCurve, 2}}),
       105, false},
      {"R7S_105_Mode3",
       Params({{W::kLegacyFormat, 1}, {W::kFamily, 3}, {W::kColourMode, 3}, {W::kWbSource, 4},
               {W::kColourTemperature, 6000}, {W::kToneCurve, 4}}),
       105, false},
      {"R500_105_Mode1Index", Params({{W::kLegacyFormat, 1}, {W::kFamily, 4}, {W::kColourMode, 1}, {W::kWbSource, 1},
                                      {W::kColourIndex, 40}, {W::kToneCurve, 5}}),
       105, true},
      {"R500_105_Mode4Mode3Table",
       Params({{W::kLegacyFormat, 1}, {W::kFamily, 4}, {W::kColourMode, 4}, {W::kHostColourMode, 1},
               {W::kWbSource, 4}, {W::kColourTemperature, 5000}, {W::kToneCurve, 3}, {W::kIso, 400}}),
       105, true},
      {"R500_206_Mode2Index",
       Params({{W::kFamily, 4}, {W::kColourMode, 2}, {W::kWbSource, 1}, {W::kColourIndex, 12}, {W::kToneCurve, 3}}),
       206, true},
      {"R500_206_Mode4Special",
       Params({{W::kFamily, 4}, {W::kColourMode, 4}, {W::kWbSource, 1}, {W::kColourIndex, 7}, {W::kToneCurve, 2}}),
       206, true},
      {"R500_206_Mode1Index",
       Params({{W::kFamily, 4}, {W::kColourMode, 1}, {W::kWbSource, 1}, {W::kColourIndex, 90}, {W::kToneCurve, 0}}),
       206, true},
      {"R8S_206_Mode3Index",
       Params({{W::kFamily, 5}, {W::kColourMode, 3}, {W::kWbSource, 1}, {W::kColourIndex, 45}, {W::kToneCurve, 1}}),
       206, true},
      {"R8S_206_Mode0Curve16",
       WithCurve(Params({{W::kFamily, 5}, {W::kColourMode, 0}, {W::kHostColourMode, 1}, {W::kWbSource, 5},
                         {W::kColourTemperature, 4000}}),
                 g_curve16, 16),
       206, true},
      {"R7Q_206_Mode4Curve12",
       WithCurve(Params({{W::kFamily, 2}, {W::kColourMode, 4}, {W::kWbSource, 4}, {W::kColourTemperature, 3000}}),
                 g_curve12, 12),
       206, true},
      {"R7_206_Mode2Setting", Params({{W::kFamily, 1}, {W::kColourMode, 2}, {W::kHostColourMode, 1}, {W::kWbSource, 2},
                                      {W::kWbSetting, 5}, {W::kToneCurve, 6}}),
       206, true},
  };
}

// LittleCMS hands out profiles as void pointers, which the default deleter of unique_ptr cannot
// delete.
struct ProfileCloser {
  void operator()(void* h) const {
    if (h) cmsCloseProfile(h);
  }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;
// Transform handles are void pointers as well, so the compiler could not tell one from a profile;
// a closer of its own sends each kind to the right function.
struct TransformCloser {
  void operator()(void* t) const {
    if (t) cmsDeleteTransform(t);
  }
};
using TransformPtr = std::unique_ptr<void, TransformCloser>;

// Adds 3 and clears the two low bits: 119 becomes 122 and then 120, while 120 stays 120.
uint32_t Round4(uint32_t v) { return (v + 3) & ~3u; }

// Gives each test a fresh builder and its finished bytes. The environment is declared first, so it
// exists before SetUp builds and is destroyed after the builder.
class GeneratedProfileTest : public ::testing::TestWithParam<Combination> {
 protected:
  void SetUp() override {
    builder.reset(new CZrRawProfileBuilder(&GetParam().params));
    // Taken before the build, so that a size which changes through building shows up in the layout
    // test.
    sizeBefore = builder->GetSize();
    bytes = BuildProfile(*builder);
    // A fatal failure here keeps the test body from running, so the tests may index into the bytes
    // without checking for an empty result.
    ASSERT_FALSE(bytes.empty()) << FileName(*builder);
  }

  BuildFolderEnv env;
  std::unique_ptr<CZrRawProfileBuilder> builder;
  uint32_t sizeBefore = 0;
  std::vector<uint8_t> bytes;
};

// Walks the tag table by hand. The count is at 128 and entries of 12 bytes (signature, offset,
// size) follow from 132, so five of them end at 192, where the first tag has to start.
TEST_P(GeneratedProfileTest, SizesAndTagLayoutAgree) {
  EXPECT_EQ(builder->Format(), GetParam().format);
  EXPECT_EQ(bytes.size(), sizeBefore);
  EXPECT_EQ(bytes.size(), builder->GetSize());
  EXPECT_EQ(Be32(bytes, 0), bytes.size());
  ASSERT_EQ(Be32(bytes, 128), 5u);
  const char* sigs[5] = {"desc", "cprt", "wtpt", "A2B0", "B2A0"};
  uint32_t offset[5], size[5];
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Be32(bytes, 132 + 12 * i), uint32_t(sigs[i][0] << 24 | sigs[i][1] << 16 | sigs[i][2] << 8 | sigs[i][3]));
    offset[i] = Be32(bytes, 136 + 12 * i);
    size[i] = Be32(bytes, 140 + 12 * i);
    EXPECT_EQ(offset[i] % 4, 0u) << sigs[i];
  }
  // Each tag must begin where the one before it ends, rounded up to 4, and the last must end the
  // file, which leaves no room for gaps or trailing bytes. A 'desc' of 119 bytes puts 'cprt' at
  // 192 + 120 = 312, and a 'cprt' of 45 bytes puts 'wtpt' at 312 + 48 = 360.
  EXPECT_EQ(offset[0], 192u);
  EXPECT_EQ(offset[1], 192u + Round4(size[0]));
  EXPECT_EQ(offset[2], offset[1] + Round4(size[1]));
  EXPECT_EQ(offset[3], Round4(offset[2] + size[2]));
  EXPECT_EQ(offset[4], Round4(offset[3] + size[3]));
  EXPECT_EQ(Round4(offset[4] + size[4]), bytes.size());
  if (builder->Choice().StoredProfile()) {
    EXPECT_EQ(bytes, ReadFile(ProfileFile("ZRR7_QRW.icm"))) << "the stored profile is handed out unchanged";
  } else {
    // The + 1 is the terminating zero of the description. These two sums hold for generated
    // profiles only, as the stored file carries a text that differs from Description().
    EXPECT_EQ(size[0], 90u + builder->Description().size() + 1);
    EXPECT_EQ(size[1], 9u + builder->Copyright().size());
  }
}

TEST_P(GeneratedProfileTest, LittleCmsReadsDescriptionAndTable) {
  ProfilePtr h(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  ASSERT_TRUE(h);
  char text[256] = {};
  cmsGetProfileInfoASCII(h.get(), cmsInfoDescription, "en", "US", text, sizeof text);
  // The stored file's text has no version, unlike Description(), and its grid is not compared with
  // the builder's tables, so the test ends here for it.
  if (builder->Choice().StoredProfile()) {
    EXPECT_STREQ(text, "Zerin R7 for QRW");
    return;
  }
  EXPECT_EQ(std::string(text), builder->Description());
  // The pipeline belongs to the profile handle: it must not be freed here and is valid only while
  // h is open.
  cmsPipeline* lut = static_cast<cmsPipeline*>(cmsReadTag(h.get(), cmsSigAToB0Tag));
  ASSERT_TRUE(lut);
  const CZrRawProfileTables& t = builder->Tables();

  // LittleCMS reads the grid node for node as the builder computed it.
  cmsStage* clut = cmsPipelineGetPtrToFirstStage(lut);
  while (clut && cmsStageType(clut) != cmsSigCLutElemType) clut = cmsStageNext(clut);
  // The search goes by stage type because curve stages may stand before the grid; it ends at null
  // when the pipeline has no grid at all.
  ASSERT_TRUE(clut);
  // The sampler takes a plain function pointer, so the lambda cannot capture and its state travels
  // through the cargo pointer.
  struct Inspect {
    const CZrRawProfileTables* tables;
    uint32_t node;
    uint32_t mismatches;
  } inspect = {&t, 0, 0};
  // Nodes come with the last input channel running fastest, which is the order of Plane(), so a
  // simple counter serves as index. SAMPLER_INSPECT leaves the table as it is.
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number*, cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        Inspect* in = static_cast<Inspect*>(cargo);
        for (int c = 0; c < 3; ++c) in->mismatches += out[c] != in->tables->Plane(c)[in->node];
        ++in->node;
        return TRUE;
      },
      &inspect, SAMPLER_INSPECT);
  // 32 * 32 * 32 nodes. Without this count, a walk that stopped early could pass with no
  // mismatches.
  EXPECT_EQ(inspect.node, 32768u);
  EXPECT_EQ(inspect.mismatches, 0u);

  // Its float evaluation at the nodes gives the planes within a unit. It
  // takes float inputs to 16 bits before the input tables and the grid, which
  // moves a node by up to 0.0008 of a grid step: where the table is steep
  // that adds its share of the step to the neighbouring node.
  auto at = [&](int c, int i, int j, int k) { return int(t.Plane(c)[(i * 32 + j) * 32 + k]); };
  double worst = 0.0;
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j)
      for (int k = 0; k < 32; ++k) {
        const cmsFloat32Number in[3] = {i / 31.0f, j / 31.0f, k / 31.0f};
        cmsFloat32Number out[3];
        cmsPipelineEvalFloat(in, out, lut);
        for (int c = 0; c < 3; ++c) {
          const int v = at(c, i, j, k);
          // Largest difference to the up to six direct neighbours of the node; at the faces of the
          // grid the missing ones are left out.
          int steep = 0;
          for (int d = -1; d <= 1; d += 2) {
            if (i + d >= 0 && i + d < 32) steep = std::max(steep, std::abs(at(c, i + d, j, k) - v));
            if (j + d >= 0 && j + d < 32) steep = std::max(steep, std::abs(at(c, i, j + d, k) - v));
            if (k + d >= 0 && k + d < 32) steep = std::max(steep, std::abs(at(c, i, j, k + d) - v));
          }
          // With a steepest neighbour 2000 units away the allowance is 1.6, so a deviation of 2
          // leaves 0.4 and passes, while 3 leaves 1.4 and fails.
          const double excess = std::abs(int(std::lround(out[c] * 65535.0)) - v) - 0.0008 * steep;
          worst = std::max(worst, excess);
        }
      }
  EXPECT_LE(worst, 1.0);
}

// Grey stays neutral wherever the matrices keep it (the family correction of
// format 105 for families 1 to 3 tints it).
class NeutralProfileTest : public GeneratedProfileTest {};

TEST_P(NeutralProfileTest, GreyStaysNeutral) {
  ProfilePtr h(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  ProfilePtr lab(cmsCreateLab4Profile(nullptr));
  ASSERT_TRUE(h && lab);
  // Without optimization LittleCMS evaluates the profile's own table, not a resampled one whose
  // error would count against the tight limit below.
  TransformPtr t(cmsCreateTransform(h.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  ASSERT_TRUE(t);
  double worst = 0.0;
  // The grid has 31 steps, so 62 puts even i on a node and odd i halfway between two, where
  // interpolation could bring in a tint.
  for (int i = 0; i <= 62; ++i) {
    const double v = i / 62.0;
    const double rgb[3] = {v, v, v};
    cmsCIELab out;
    cmsDoTransform(t.get(), rgb, &out, 1);
    worst = std::max({worst, std::fabs(out.a), std::fabs(out.b)});
  }
  EXPECT_LE(worst, 0.05);
}

// The engine and LittleCMS agree on the profile towards the sRGB profile.
TEST_P(GeneratedProfileTest, EngineMatchesLittleCmsTowardsSrgb) {
  zrtest::TempFolder folder;
  const std::string path = folder.Write("camera.icm", bytes);
  const std::string srgbPath = ProfileFile("ZRsRGB.icm");
  std::vector<uint16_t> in;
  // Makes 17^3 = 4913 colours. The top step is 16 * 4096 = 65536, which would wrap to 0 in 16
  // bits, hence the limit to 65535.
  for (int r = 0; r <= 16; ++r)
    for (int g = 0; g <= 16; ++g)
      for (int b = 0; b <= 16; ++b)
        in.insert(in.end(), {uint16_t(std::min(65535, r * 4096)), uint16_t(std::min(65535, g * 4096)),
                             uint16_t(std::min(65535, b * 4096))});
  const long n = long(in.size() / 3);
  std::vector<uint16_t> ours(in.size()), ref(in.size());
  CZrcmEngine* engine = nullptr;
  // Only the creation is fatal, since nothing can run without an engine. The calls after it use
  // EXPECT so that ZrcmDestroy is reached even when one of them fails.
  ASSERT_EQ(ZrcmCreate(&engine), 0);
  EXPECT_EQ(ZrcmSetSourceProfile(engine, path.c_str()), 0);
  EXPECT_EQ(ZrcmSetDestinationProfile(engine, srgbPath.c_str()), 0);
  EXPECT_EQ(ZrcmSetInputBits(engine, 16), 0);
  EXPECT_EQ(ZrcmSetOutputBits(engine, 16), 0);
  // The same intent as INTENT_RELATIVE_COLORIMETRIC in the reference transform; with different
  // intents the two results would not be comparable.
  EXPECT_EQ(ZrcmSetRenderingIntent(engine, 1), 0);
  EXPECT_EQ(ZrcmProcess(engine, n, 1, in.data(), ours.data(), 0, 0), 0);
  ZrcmDestroy(engine);

  ProfilePtr cam(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  ProfilePtr srgb(zrtest::OpenReferenceProfile(ReadFile(srgbPath)));
  ProfilePtr lab(cmsCreateLab4Profile(nullptr));
  ASSERT_TRUE(cam && srgb && lab);
  TransformPtr t(cmsCreateTransform(cam.get(), TYPE_RGB_16, srgb.get(), TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
  // Both results are sRGB codes and go through this one transform, so the difference is measured
  // in Lab and not in code values.
  TransformPtr toLab(cmsCreateTransform(srgb.get(), TYPE_RGB_16, lab.get(), TYPE_Lab_DBL,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
  ASSERT_TRUE(t && toLab);
  cmsDoTransform(t.get(), in.data(), ref.data(), cmsUInt32Number(n));
  std::vector<cmsCIELab> labOurs(n), labRef(n);
  cmsDoTransform(toLab.get(), ours.data(), labOurs.data(), cmsUInt32Number(n));
  cmsDoTransform(toLab.get(), ref.data(), labRef.data(), cmsUInt32Number(n));
  // Colours sRGB cannot show are clipped by both, at different stages (the
  // engine's grid nodes, LittleCMS's result): the largest difference is taken
  // where the reference lies inside sRGB, clear of its edges.
  double sum = 0.0, worst = 0.0;
  for (long i = 0; i < n; ++i) {
    const double d = cmsDeltaE(&labOurs[i], &labRef[i]);
    sum += d;
    bool inside = true;
    // Keeps 2048 codes away from either end, as 65535 - 2048 = 63487. A reference of (0, 30000,
    // 30000) therefore counts towards the mean but not towards the maximum.
    for (int c = 0; c < 3; ++c) inside = inside && ref[3 * i + c] >= 2048 && ref[3 * i + c] <= 63487;
    if (inside) worst = std::max(worst, d);
  }
  EXPECT_LE(sum / n, 0.5);
  EXPECT_LE(worst, 2.0);
}

// Relies on the flag set by hand in each row: a new row of format 105 with family 1 to 3 has to
// carry false, or the neutrality test will take it up.
std::vector<Combination> NeutralCombinations() {
  std::vector<Combination> out;
  for (const Combination& c : Combinations()) {
    if (c.neutral) out.push_back(c);
  }
  return out;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once per suite,
// so the names in the table have to keep to that.
std::string Name(const ::testing::TestParamInfo<Combination>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Camera, GeneratedProfileTest, ::testing::ValuesIn(Combinations()), Name);
INSTANTIATE_TEST_SUITE_P(Camera, NeutralProfileTest, ::testing::ValuesIn(NeutralCombinations()), Name);

}  // namespace
