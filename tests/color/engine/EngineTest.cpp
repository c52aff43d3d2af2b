// The engine's C interface, its lazy preparation, the curve tables and the
// row pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include "EngineTestSupport.h"
#include "color/engine/CZrcmEngine.h"
#include "color/engine/CZrcmInterpGrid.h"
#include "color/engine/CZrcmMmxGrid.h"
#include "color/engine/CZrcmSharedTable.h"
#include "color/engine/CZrcmTransform.h"
#include "color/engine/ZrcmKernels.h"
#include "zrwin/windows.h"

namespace {

// Gives each test its own temporary profiles and a fresh engine. The setters only record settings;
// the transform is prepared inside ZrcmProcess. Tests therefore make a 0 by 0 call to force the
// preparation, then inspect the result through T().
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srgbTable = folder.Write("srgb.icc", zrtest::MakeMatrixTrcRgb(0));
    g22 = folder.Write("g22.icc", zrtest::MakeMatrixTrcRgb(563));
    gray = folder.Write("gray.icc", zrtest::MakeGrayProfile(563));
    cmyk = folder.Write("cmyk.icc", zrtest::MakeTableCmyk(zrtest::IccTableKind::kMft2));
    lab = folder.Write("lab.icc", zrtest::MakeLabIdentity(false));
    lch = folder.Write("lch.icc", zrtest::MakeLabIdentity(true));
    ASSERT_EQ(ZrcmCreate(&engine), 0);
  }
  // The plain-forms switch is global to the process, so it is reset here even if a test stopped
  // early; otherwise later tests would run with the wrong grid class.
  void TearDown() override {
    ZrcmDestroy(engine);
    zrwin::SetPlainFormsForTest(false);
  }
  // Profile files are not opened here, so a missing or damaged one still passes and shows up in
  // ZrcmProcess. A failed ASSERT leaves this helper only; the calling test goes on.
  void Setup(const std::string& src, const std::string& dst, long inBits, long outBits,
             long intent = 0) {
    ASSERT_EQ(ZrcmSetSourceProfile(engine, src.c_str()), 0);
    ASSERT_EQ(ZrcmSetDestinationProfile(engine, dst.c_str()), 0);
    ASSERT_EQ(ZrcmSetInputBits(engine, inBits), 0);
    ASSERT_EQ(ZrcmSetOutputBits(engine, outBits), 0);
    ASSERT_EQ(ZrcmSetRenderingIntent(engine, intent), 0);
    ASSERT_EQ(ZrcmSetProofFlag(engine, 1), 0);
  }
  const CZrcmTransform& T() const { return engine->Transform(); }

  zrtest::TempFolder folder;
  std::string srgbTable, g22, gray, cmyk, lab, lch;
  CZrcmEngine* engine = nullptr;
};

TEST_F(EngineTest, ArgumentChecks) {
  EXPECT_EQ(ZrcmCreate(nullptr), 1);
  EXPECT_EQ(ZrcmSetInputBits(nullptr, 8), 1);
  EXPECT_EQ(ZrcmProcess(nullptr, 1, 1, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(ZrcmSetSourceProfile(engine, nullptr), 1);
  EXPECT_EQ(ZrcmSetInputBits(engine, 7), 1);
  EXPECT_EQ(ZrcmSetOutputBits(engine, 17), 1);
  // The refused value 7 must not have replaced the default of 8.
  EXPECT_EQ(engine->InputBits(), 8);
  EXPECT_EQ(ZrcmSetRenderingIntent(engine, 5), 1);
  EXPECT_EQ(ZrcmSetRenderingIntent(engine, -1), 1);
  const unsigned short t[2] = {0, 65535};
  // The component mask takes 1 to 15, one bit per table, so 0 and 16 are both refused. The table t
  // has two entries to match a log2 of 1; a log2 of 17 would mean 131072 entries.
  EXPECT_EQ(ZrcmReplaceInputCurves(engine, 1, 16, 0, t, t, t, t), 1);
  EXPECT_EQ(ZrcmChainOutputCurves(engine, 1, 16, 16, t, t, t, t), 1);
  EXPECT_EQ(ZrcmReplaceInputCurves(engine, 17, 16, 1, t, t, t, t), 1);
  EXPECT_EQ(ZrcmProcess(engine, -1, 1, nullptr, nullptr, 0, 0), 1);
  uint8_t px[3];
  // Null pixels are refused once there is a pixel to convert, whereas the 0 by 0 calls in the
  // other tests pass null for both buffers.
  EXPECT_EQ(ZrcmProcess(engine, 1, 1, nullptr, px, 0, 0), 1);
}

TEST_F(EngineTest, EmptyProcessPreparesAndMissingFileIsAFileError) {
  Setup(folder.File("missing.icc"), g22, 8, 8);
  // Not ENOENT (2), which would read as out of memory.
  EXPECT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), kZrcmFileError);
  // A failed preparation leaves the change flag set, so the next call tries again. Once the source
  // is replaced by a readable profile, the same engine succeeds and clears the flag.
  EXPECT_TRUE(engine->ProfilesChanged());
  ASSERT_EQ(ZrcmSetSourceProfile(engine, srgbTable.c_str()), 0);
  EXPECT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_FALSE(engine->ProfilesChanged());
  EXPECT_TRUE(T().IsMatrixPath());
}

TEST_F(EngineTest, WindowsStylePathsAreResolved) {
  std::string path = g22;
  for (char& ch : path)
    if (ch == '/') ch = '\\';
  Setup(srgbTable, path, 8, 8);
  EXPECT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
}

TEST_F(EngineTest, BitsChangeRebuildsOnlyTheCurves) {
  Setup(srgbTable, g22, 8, 8);
  uint8_t in[3] = {10, 128, 250}, out8[3];
  ASSERT_EQ(ZrcmProcess(engine, 1, 1, in, out8, 0, 0), 0);
  // The address is kept to show that the transform survives: a change of output bits should add
  // one curve build and leave the matrix where it was.
  const int16_t* matrix = T().FixedMatrix();
  const uint32_t builds = T().CurveBuildCount();
  ASSERT_EQ(ZrcmSetOutputBits(engine, 16), 0);
  EXPECT_FALSE(engine->ProfilesChanged());
  uint16_t out16[3];
  ASSERT_EQ(ZrcmProcess(engine, 1, 1, in, out16, 0, 0), 0);
  EXPECT_EQ(T().CurveBuildCount(), builds + 1);
  EXPECT_EQ(T().FixedMatrix(), matrix);
  // An 8-bit code widens by 65535 / 255 = 257. The tolerance of 0.6 covers the half step lost when
  // the 8-bit result was rounded, plus a little slack.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out16[c] / 257.0, out8[c], 0.6);
}

TEST_F(EngineTest, EqualProfilesGiveQ13IdentityAndIdentityTables) {
  Setup(srgbTable, srgbTable, 16, 16);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  // Three rows of four coefficients, in which 8192 is 1.0 with 13 fraction bits. The fourth column
  // is expected to be 0, and the tolerance of 1 allows for rounding in the matrix inversion and
  // product.
  const int16_t* m = T().FixedMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[4 * r + c], c == r ? 8192 : 0, 1) << r << c;
  // 8-bit input: identity curves still give 16-bit codes (x * 257).
  Setup(lab, lab, 8, 8);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(T().IsCopyPath());
  // One bit per component says that its table can be skipped. With 8-bit input the table still has
  // to widen the codes, 200 to 51400, so no bit may be set; with 16 bits on both sides all three
  // are.
  EXPECT_EQ(T().InputIdentityMask() & 7, 0u);
  EXPECT_EQ(T().InputTables()[200], 200 * 257);
  Setup(lab, lab, 16, 16);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(T().InputIdentityMask() & 7, 7u);
  const uint16_t px[3] = {12345, 54321, 777};
  uint16_t out[3];
  ASSERT_EQ(ZrcmProcess(engine, 1, 1, px, out, 0, 0), 0);
  EXPECT_EQ(std::memcmp(px, out, 6), 0);
}

TEST_F(EngineTest, ExactGammaCurves) {
  Setup(g22, srgbTable, 16, 16);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  const uint16_t* t = T().InputTables();
  // 1000 and 3000 fall on the linear foot, where u / 16 turns 1000 into 62.5; 30000 and 65535 fall
  // on the power part. The two pieces meet at about 0.00335, and the scale and offset add up to 1,
  // so full input stays full.
  for (uint32_t x : {1000u, 3000u, 30000u, 65535u}) {
    double u = x / 65535.0;
    double v = u >= 0.053675662 ? std::pow(u, 2.22) * 0.9981564102468 + 0.0018435897532 : u / 16;
    EXPECT_NEAR(t[x], v * 65535, 0.5) << x;
  }
}

TEST_F(EngineTest, SixteenBitSamplesBeyondTheTableAreMasked) {
  Setup(g22, g22, 12, 16);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  // With 12 input bits only the low 12 bits index the table: 0xF123 becomes 0x0123, 0xFFFF becomes
  // 0x0FFF and 0x8000 becomes 0. The second pixel holds these masked values directly, so both
  // pixels must convert alike.
  uint16_t in[6] = {0xF123, 0xFFFF, 0x8000, 0x0123, 0x0FFF, 0x0000}, out[6];
  ASSERT_EQ(ZrcmProcess(engine, 2, 1, in, out, 0, 0), 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], out[3 + c]) << c;
}

TEST_F(EngineTest, UserCurvesReplaceOrChain) {
  // A user input curve that halves every value: replacing the profile curve
  // makes the source linear; chaining applies it before the gamma.
  const unsigned short half[2] = {0, 32768};
  Setup(g22, g22, 16, 16);
  ASSERT_EQ(ZrcmReplaceInputCurves(engine, 1, 16, 15, half, half, half, nullptr), 0);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_NEAR(T().InputTables()[65535], 32768 * 65535.0 / 65535, 1);
  ASSERT_EQ(ZrcmChainInputCurves(engine, 1, 16, 15, half, half, half, nullptr), 0);
  // Changing user curves marks the curves alone as stale; the profiles need not be read again.
  EXPECT_FALSE(engine->ProfilesChanged());
  EXPECT_TRUE(engine->CurvesChanged());
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  // The last entry is halved first and then goes through the gamma: 0.5 gives about 0.2161, or
  // 14162, instead of the 32768 seen with replacement.
  double u = 32768 / 65535.0;
  EXPECT_NEAR(T().InputTables()[65535], (std::pow(u, 2.22) * 0.9981564102468 + 0.0018435897532) * 65535, 1);
  // Output side, chain: profile curve first, then the user curve.
  ASSERT_EQ(ZrcmReplaceInputCurves(engine, 1, 16, 15, nullptr, nullptr, nullptr, nullptr), 0);
  // The null tables above took the input curves away, so white reaches the output side at full
  // scale. Mask 1 puts the halving curve on the first component only, which is why out[1] stays at
  // 65535.
  ASSERT_EQ(ZrcmChainOutputCurves(engine, 1, 16, 1, half, nullptr, nullptr, nullptr), 0);
  uint16_t in[3] = {65535, 65535, 65535}, out[3];
  ASSERT_EQ(ZrcmProcess(engine, 1, 1, in, out, 0, 0), 0);
  EXPECT_NEAR(out[0], 32768, 2);
  EXPECT_NEAR(out[1], 65535, 2);
}

TEST_F(EngineTest, GreyPathsAndPacking) {
  // RGB to grey on the matrix path takes component 1 of each working pixel.
  Setup(g22, gray, 8, 8);
  // White and a mid grey: both profiles are built with the same curve parameter, so 128 should
  // come back as 128 within one code.
  uint8_t rgb[6] = {255, 255, 255, 128, 128, 128}, g[2];
  ASSERT_EQ(ZrcmProcess(engine, 2, 1, rgb, g, 0, 0), 0);
  EXPECT_TRUE(T().IsMatrixPath());
  EXPECT_EQ(g[0], 255);
  EXPECT_NEAR(g[1], 128, 1);
  // Grey to CMYK: a one-input grid of 256 points.
  Setup(gray, cmyk, 8, 8);
  uint8_t k[2] = {0, 255}, c[8];
  ASSERT_EQ(ZrcmProcess(engine, 2, 1, k, c, 0, 0), 0);
  ASSERT_NE(T().Grid(), nullptr);
  EXPECT_EQ(T().Grid()->Points(), 256u);
  EXPECT_GT(c[3], 100);  // black
  EXPECT_LT(c[4] + c[5] + c[6] + c[7], 20);  // paper
}

TEST_F(EngineTest, GridClassFollowsTheProcessorSwitch) {
  // The switch is read when the grid is built, so it has to be set before the first ZrcmProcess
  // call.
  zrwin::SetPlainFormsForTest(true);
  Setup(srgbTable, cmyk, 8, 8);
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_NE(dynamic_cast<const CZrcmInterpGrid3x4*>(T().Grid()), nullptr);
  EXPECT_EQ(T().Grid()->Points(), 32u);
  std::vector<uint16_t> px = enginetest::TestPixels(3, 8);
  std::vector<uint8_t> in(px.begin(), px.end()), plain(in.size() / 3 * 4), mmx(plain.size());
  const long n = static_cast<long>(in.size() / 3);
  ASSERT_EQ(ZrcmProcess(engine, n, 1, in.data(), plain.data(), 0, 0), 0);
  zrwin::SetPlainFormsForTest(false);
  // Setting the intent marks the transform as stale even when the value is the same. Without it
  // the plain grid would be kept and the class check below would fail.
  ASSERT_EQ(ZrcmSetRenderingIntent(engine, 0), 0);  // rebuild
  ASSERT_EQ(ZrcmProcess(engine, n, 1, in.data(), mmx.data(), 0, 0), 0);
  EXPECT_NE(dynamic_cast<const CZrcmMmxGrid*>(T().Grid()), nullptr);
  // The two grid classes round differently, so they may disagree by one output code but not more.
  int worst = 0;
  for (size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, std::abs(plain[i] - mmx[i]));
  EXPECT_LE(worst, 1);
}

TEST_F(EngineTest, MatrixRowPlainAndMmx) {
  // Pixels take four 16-bit slots, of which three are compared. The MMX form loses the lowest bit
  // even with an identity matrix: 12345 becomes 12344 and 65535 becomes 65534.
  const int16_t identity[12] = {8192, 0, 0, 0, 0, 8192, 0, 0, 0, 0, 8192, 0};
  const uint16_t in[8] = {1, 12345, 65535, 0, 7, 8, 9, 0};
  uint16_t a[8], b[8];
  zrcm::MatrixRowPlain(identity, in, a, 2);
  zrcm::MatrixRowMmx(identity, in, b, 2);
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(a[4 * p + c], in[4 * p + c]);
      EXPECT_EQ(b[4 * p + c], in[4 * p + c] & ~1u);
    }
  // The first row multiplies by -1 and must clamp to 0. The second adds two coefficients of nearly
  // 2, giving almost 4 * 65535, and must clamp to 65535.
  const int16_t neg[12] = {-8192, 0, 0, 0, 16383, 16383, 0, 0, 0, 0, 8192, 0};
  const uint16_t big[4] = {65535, 65535, 0, 0};
  zrcm::MatrixRowPlain(neg, big, a, 1);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 65535);
  // Coefficients near 4 on bright inputs: the sum saturates, never wraps.
  const int16_t wide[12] = {32767, 32767, 32767, 0, -32768, -32768, -32768, 0, 0, 0, 8192, 0};
  // One product, 32767 * 65535 = 2147385345, still fits a signed 32-bit integer, but the sum of
  // two does not. A sum that wrapped could turn the bright result into 0 and the negative one into
  // white.
  const uint16_t white[4] = {65535, 65535, 65535, 0};
  zrcm::MatrixRowPlain(wide, white, a, 1);
  zrcm::MatrixRowMmx(wide, white, b, 1);
  EXPECT_EQ(a[0], 65535);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(b[0], 65535);
  EXPECT_EQ(b[1], 0);
}

TEST_F(EngineTest, RowBytesAndInPlaceRows) {
  Setup(srgbTable, g22, 8, 8);
  uint8_t img[2][8] = {{10, 20, 30, 40, 50, 60, 0xAA, 0xBB}, {70, 80, 90, 100, 110, 120, 0xCC, 0xDD}};
  uint8_t ref[2][6];
  // The reference must be made first, because the next call overwrites img. Its rows are packed at
  // 6 bytes while the source rows are 8 bytes apart, so the two row strides are also shown to be
  // independent.
  ASSERT_EQ(ZrcmProcess(engine, 2, 2, img, ref, 8, 6), 0);
  ASSERT_EQ(ZrcmProcess(engine, 2, 2, img, img, 8, 8), 0);
  EXPECT_EQ(std::memcmp(img[0], ref[0], 6), 0);
  EXPECT_EQ(std::memcmp(img[1], ref[1], 6), 0);
  EXPECT_EQ(img[0][6], 0xAA);  // padding untouched
  EXPECT_EQ(img[1][7], 0xDD);
}

TEST_F(EngineTest, LabToLchHandComputedPoints) {
  // Lab16 (L, a, b) -> Lch16 (L, C * 256, hue in 1/65536 turn).
  Setup(lab, lch, 16, 16);
  struct { uint16_t lab[3]; uint16_t lch[3]; } cases[] = {
      {{32640, 32768, 32768}, {32640, 0, 0}},                    // neutral
      {{32640, 32767, 32768}, {32640, 1, 32768}},                // a' = -1
      {{32640, 32768 + 2560, 32768}, {32640, 2560, 0}},          // +a, C 10
      {{32640, 32768, 32768 + 2560}, {32640, 2560, 16384}},      // +b
      {{32640, 32768, 32768 - 2560}, {32640, 2560, 49152}},      // -b
      {{32640, 32768 + 2560, 32768 + 2560}, {32640, 3620, 8192}},  // 45 degrees
      {{32640, 32768 - 5120, 32768 + 2560}, {32640, 5724, 27932}},  // atan2(10, -20) = 2.678 rad
  };
  // Neutral is 32768 and one unit of a or b is 256, so 2560 means 10. For equal a and b the chroma
  // is 2560 * sqrt(2) = 3620.4 and the hue an eighth of a turn, 8192. Lightness has to pass
  // through unchanged.
  for (auto& c : cases) {
    uint16_t out[3];
    ASSERT_EQ(ZrcmProcess(engine, 1, 1, c.lab, out, 0, 0), 0);
    EXPECT_EQ(out[0], c.lch[0]);
    EXPECT_EQ(out[1], c.lch[1]) << c.lab[1] << " " << c.lab[2];
    EXPECT_NEAR(out[2], c.lch[2], 1) << c.lab[1] << " " << c.lab[2];
  }
  // The polar conversion runs on the copy path with no grid, which is why exact lightness and
  // chroma can be demanded above.
  EXPECT_TRUE(T().IsCopyPath());
  EXPECT_EQ(T().Grid(), nullptr);
}

TEST_F(EngineTest, LchToLabHandComputedPointsAndSharedTables) {
  Setup(lch, lab, 16, 16);
  struct { uint16_t lch[3]; uint16_t lab[3]; } cases[] = {
      {{32640, 2560, 0}, {32640, 32768 + 2559, 32768}},      // cos 0 = 32767/32768
      {{32640, 2560, 16384}, {32640, 32768, 32768 + 2559}},
      {{32640, 2560, 32768}, {32640, 32768 - 2560, 32768}},
      {{32640, 65535, 0}, {32640, 65535, 32768}},            // chroma limited to 32768
      {{32640, 65535, 8192}, {32640, 32768 + 32767, 32768 + 32767}},
  };
  // At hue 8192 a chroma of 65535 is first cut to 46340; its a and b parts then come to about
  // 32767 each, which still fits above the neutral 32768. Without the limit both sums would
  // overflow 16 bits.
  for (auto& c : cases) {
    uint16_t out[3];
    ASSERT_EQ(ZrcmProcess(engine, 1, 1, c.lch, out, 0, 0), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.lab[i], 1) << i << " h " << c.lch[2];
  }
  EXPECT_GE(CZrcmSharedTable::SinCos().HolderCount(), 1u);
  // The rebuild below may let go of the table and take it again, but the contents must not be
  // computed a second time.
  const uint32_t computed = CZrcmSharedTable::SinCos().ComputeCount();
  ASSERT_EQ(ZrcmSetRenderingIntent(engine, 1), 0);  // rebuild the same transform
  ASSERT_EQ(ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(CZrcmSharedTable::SinCos().ComputeCount(), computed);
  const uint32_t holders = CZrcmSharedTable::SinCos().HolderCount();
  ZrcmDestroy(engine);
  // Cleared so that TearDown does not destroy the old engine twice if the creation below fails.
  engine = nullptr;
  ASSERT_EQ(ZrcmCreate(&engine), 0);
  // The destroyed engine gave up its one hold, and a new engine takes none before its first
  // preparation.
  EXPECT_EQ(CZrcmSharedTable::SinCos().HolderCount(), holders - 1);
}

TEST_F(EngineTest, AbsoluteIntentScalesByMediaWhite) {
  // Destination media white with half the Y: Y doubles, X and Z stay.
  zrtest::IccProfileBuilder p(zrtest::IccSig("mntr"), zrtest::IccSig("GRAY"), zrtest::IccSig("XYZ "));
  p.AddTag(zrtest::IccSig("kTRC"), zrtest::IccCurvGamma(256));
  p.AddTag(zrtest::IccSig("wtpt"), zrtest::IccXYZ(0.9642, 0.5, 0.8249));
  std::string dim = folder.Write("dim.icc", p.Build());
  zrtest::IccProfileBuilder q(zrtest::IccSig("mntr"), zrtest::IccSig("GRAY"), zrtest::IccSig("XYZ "));
  q.AddTag(zrtest::IccSig("kTRC"), zrtest::IccCurvGamma(256));
  std::string linear = folder.Write("lin.icc", q.Build());
  Setup(linear, dim, 16, 16, 2);
  // The Y scale is 1 / 0.5 = 2 and both curves are linear, so 16384 becomes 32768, while 40000
  // would become 80000 and clamps to 65535.
  uint16_t in[2] = {16384, 40000}, out[2];
  ASSERT_EQ(ZrcmProcess(engine, 2, 1, in, out, 0, 0), 0);
  EXPECT_NEAR(out[0], 32768, 4);
  EXPECT_EQ(out[1], 65535);
  // With four coefficients per row the diagonal sits at 0, 5 and 10; the doubled Y shows up as
  // 16384, which is 2.0.
  const int16_t* m = T().FixedMatrix();
  EXPECT_NEAR(m[5], 16384, 2);
  EXPECT_NEAR(m[0], 8192, 2);
  EXPECT_NEAR(m[10], 8192, 2);
}

TEST_F(EngineTest, MalformedProfilesAreRefusedCleanly) {
  zrtest::Bytes good = zrtest::MakeTableCmyk(zrtest::IccTableKind::kMft2);
  // 131 bytes is one short of the 128-byte ICC header plus the 4-byte tag count. The last two cuts
  // keep the tag table plausible but take away data it points to.
  struct Cut { size_t size; } cuts[] = {{0}, {100}, {131}, {good.size() / 2}, {good.size() - 1}};
  for (auto c : cuts) {
    std::string f = folder.Write("cut.icc", zrtest::Bytes(good.begin(), good.begin() + c.size));
    Setup(srgbTable, f, 8, 8);
    int r = ZrcmProcess(engine, 0, 0, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(r == 9 || r == 10) << c.size << " " << r;
    // A refused profile must not count as prepared, or the next call would run with a transform
    // that was never built.
    EXPECT_TRUE(engine->ProfilesChanged());
  }
}
}  // namespace

namespace {
// Every pairing of the built profiles, every intent, 8 and 16 bits: each
// builds or is refused with a profile code, and converts without reading or
// writing beyond its rows.
TEST(EnginePairs, EveryPairingBuildsOrIsRefused) {
  zrtest::TempFolder folder;
  using zrtest::IccTableKind;
  // The channel count is kept beside the path because the output buffer is sized from the
  // destination's channels.
  struct P {
    std::string path;
    int channels;
  };
  std::vector<P> profiles = {
      {folder.Write("a.icc", zrtest::MakeMatrixTrcRgb(563)), 3},
      {folder.Write("b.icc", zrtest::MakeGrayProfile(460)), 1},
      {folder.Write("c.icc", zrtest::MakeTableRgb(IccTableKind::kMft1)), 3},
      {folder.Write("d.icc", zrtest::MakeTableRgb(IccTableKind::kLutAB)), 3},
      {folder.Write("e.icc", zrtest::MakeTableCmyk(IccTableKind::kMft2)), 4},
      {folder.Write("f.icc", zrtest::MakeTableCmyk(IccTableKind::kLutAB)), 4},
      {folder.Write("g.icc", zrtest::MakeLabIdentity(false)), 3},
      {folder.Write("h.icc", zrtest::MakeLabIdentity(true)), 3},
  };
  // One buffer made for the widest case, four channels of 16 bits, serves all sources; narrower
  // ones read just its beginning.
  std::vector<uint16_t> px16 = enginetest::TestPixels(4, 16);
  const long n = 300;
  int built = 0;
  for (const P& s : profiles)
    for (const P& d : profiles)
      for (long intent : {0L, 2L, 4L}) {
        // Intent 2 runs at 16 bits and the other two at 8, so each pairing is tried at both depths
        // without another loop.
        const long bits = intent == 2 ? 16 : 8;
        {
          // Room for 16-bit samples plus 8 guard bytes, whatever the depth. Three channels at 8
          // bits use 900 of 1808 bytes, and the remaining 908 must still hold 0xA5, also when the
          // pairing was refused.
          std::vector<uint8_t> out(n * d.channels * 2 + 8, 0xA5);
          const size_t used = size_t(n) * d.channels * (bits / 8);
          int r = enginetest::Convert(s.path, d.path, bits, bits, intent, px16.data(), out.data(), n);
          EXPECT_TRUE(r == 0 || r == 9 || r == 10) << s.path << " " << d.path << " " << intent << " " << r;
          built += r == 0;
          for (size_t i = used; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "wrote past the row";
        }
      }
  // Matrix, grid and copy paths are all among them.
  EXPECT_GT(built, 150);
}
}  // namespace
