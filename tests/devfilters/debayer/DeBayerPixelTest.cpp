// Pixel values of the De-Bayer filters that follow from their rules alone:
// flat mosaics, the cells of the reduced-size filter, the channel curves
// built from input tables, and the colour-filter patterns they accept.
#include <cstring>

#include "DeBayerTestSupport.h"
#include "framework/base/ZrErrorCodes.h"
#include "support/framework/NotifyRecorder.h"

using debayertest::Kind;
using debayertest::Workspace;
using mosaicfix::Cfa;
using mosaicfix::Rgb;

namespace {

TEST(DeBayerPixelTest, SquareRootAndSquareCurves) {
  const uint32_t* root = CDeBayerBase::GetSquareRootCurve();
  EXPECT_EQ(root[0], 0u);
  EXPECT_EQ(root[1], 4096u);
  EXPECT_EQ(root[4094], 262110u);
  EXPECT_EQ(root[4095], 262143u);
  const uint16_t* square = CDeBayerBase::GetSquareCurve();
  EXPECT_EQ(square[256], 1);
  EXPECT_EQ(square[32768], 16384);
  EXPECT_EQ(square[65535], 65535);
}

// Every raw sample v gives (square-root curve of min(v, 4095)) >> 2 in all
// three channels, also with aspect correction and a crop. (The aspect
// correction's row weights add up to 16385/16384, so a mid-level flat area
// comes out a step or two higher there; the levels 0, 1024 and 65535 stay.)
TEST(DeBayerPixelTest, FlatMosaics) {
  const struct {
    uint16_t raw, out;
  } levels[] = {{4095, 65535}, {1, 1024}, {0, 0}, {60000, 65535}, {2000, 45800}};
  const Kind kinds[] = {Kind::kHighQuality, Kind::kStandard, Kind::kHalf};
  for (Kind kind : kinds)
    for (int aspect = 0; aspect < (kind == Kind::kHalf ? 1 : 2); ++aspect)
      for (const auto& level : levels) {
        if (aspect && level.raw == 2000) continue;
        SCOPED_TRACE(debayertest::KindName(kind) + (aspect ? " aspect " : " ") + std::to_string(level.raw));
        Workspace w(16);
        IPlavexImage* source =
            w.Keep(mosaicfix::MakeMosaicImage(w.manager, 41, 37, [&](long, long) { return level.raw; }));
        debayertest::Config config;
        config.kind = kind;
        config.aspect = aspect != 0;
        config.crop = kind != Kind::kHalf;
        config.cropRect = PlavexRect{1, 2, 20, 19};
        debayertest::Connected c(w.manager, source, config);
        const Rgb out = mosaicfix::ReadRgb(c.Output());
        ASSERT_FALSE(out.samples.empty());
        long wrong = 0;
        for (uint16_t v : out.samples) wrong += v != level.out;
        EXPECT_EQ(wrong, 0);
      }
  EXPECT_EQ(CDeBayerBase::GetSquareRootCurve()[2000] >> 2, 45800u);
}

uint16_t Encoded(uint32_t raw) { return static_cast<uint16_t>(CDeBayerBase::GetSquareRootCurve()[raw] >> 2); }

// Samples telling the four positions of each cell apart.
uint16_t CellSample(long x, long y) {
  static const uint16_t kBase[4] = {1000, 2000, 3000, 400};
  return static_cast<uint16_t>(kBase[2 * (y & 1) + (x & 1)] + (x / 2) * 3 + (y / 2) * 5);
}

TEST(DeBayerPixelTest, HalfSizeCellColoursPerPattern) {
  // Which cell sample gives red and blue; green is the mean of the other two.
  const struct {
    Cfa cfa;
    int red, blue;  // 0 a00, 1 a01, 2 a10, 3 a11
    int green1, green2;
  } cases[] = {
      {Cfa::kGrbg, 1, 2, 0, 3}, {Cfa::kBggr, 3, 0, 1, 2}, {Cfa::kRggb, 0, 3, 1, 2}, {Cfa::kGbrg, 2, 1, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(mosaicfix::CfaName(c.cfa));
    Workspace w(16);
    IPlavexImage* source = w.Keep(mosaicfix::MakeMosaicImage(w.manager, 50, 40, CellSample));
    debayertest::Config config;
    config.kind = Kind::kHalf;
    config.cfa = c.cfa;
    debayertest::Connected f(w.manager, source, config);
    const Rgb out = mosaicfix::ReadRgb(f.Output());
    ASSERT_EQ(out.width, 19);
    ASSERT_EQ(out.height, 14);
    for (long y = 0; y < out.height; ++y)
      for (long x = 0; x < out.width; ++x) {
        const long sx = 2 * x + 6, sy = 2 * y + 6;
        const uint32_t a[4] = {CellSample(sx, sy), CellSample(sx + 1, sy), CellSample(sx, sy + 1),
                               CellSample(sx + 1, sy + 1)};
        ASSERT_EQ(out.At(x, y, 0), Encoded(a[c.red])) << x << "," << y;
        ASSERT_EQ(out.At(x, y, 1), Encoded((a[c.green1] + a[c.green2]) / 2)) << x << "," << y;
        ASSERT_EQ(out.At(x, y, 2), Encoded(a[c.blue])) << x << "," << y;
      }
  }
}

TEST(DeBayerPixelTest, HalfSizeAveragesGreensBeforeTheLimit) {
  Workspace w(16);
  // GRBG: greens at a00 and a11.
  IPlavexImage* source = w.Keep(mosaicfix::MakeMosaicImage(w.manager, 14, 14, [](long x, long y) -> uint16_t {
    return (x & 1) == (y & 1) ? ((x & 1) ? 3000 : 5000) : 9000;
  }));
  debayertest::Config config;
  config.kind = Kind::kHalf;
  config.cfa = Cfa::kGrbg;
  debayertest::Connected f(w.manager, source, config);
  const Rgb out = mosaicfix::ReadRgb(f.Output());
  ASSERT_EQ(out.width, 1);
  EXPECT_EQ(out.At(0, 0, 1), Encoded(4000));
  EXPECT_EQ(out.At(0, 0, 0), Encoded(4095));
  EXPECT_EQ(out.At(0, 0, 2), Encoded(4095));
}

TEST(DeBayerPixelTest, HalfSizeFactors) {
  Workspace w(16);
  IPlavexImage* source = w.Keep(mosaicfix::MakeMosaicImage(w.manager, 50, 40, CellSample));
  CDeBayerHalfFilter half(w.manager);
  EXPECT_EQ(half.GetHorizontalFactor(), 1);
  half.SetReductionFactors(0, 2);
  EXPECT_EQ(half.GetHorizontalFactor(), 1);
  EXPECT_EQ(half.GetVerticalFactor(), 2);
  // Odd factors above 1 and negative ones would put cells on the wrong
  // colours or give negative sizes: they leave the factor as it was.
  half.SetReductionFactors(3, -2);
  EXPECT_EQ(half.GetHorizontalFactor(), 1);
  EXPECT_EQ(half.GetVerticalFactor(), 2);
  half.SetReductionFactors(1, 1);
  const std::vector<uint8_t> pattern = mosaicfix::CfaPattern(Cfa::kRggb);
  ASSERT_FALSE(zrtest::Failed(half.SetCFAPattern(pattern.data(), pattern.size(), false)));
  ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(&half))));
  // Factors 1 and 1: full size, every 2 x 2 block of output shows one cell.
  const Rgb out = mosaicfix::ReadRgb(static_cast<IPlavexDataSource*>(&half));
  ASSERT_EQ(out.width, 38);
  ASSERT_EQ(out.height, 28);
  for (long y = 0; y < out.height; ++y)
    for (long x = 0; x < out.width; ++x) {
      const long sx = 6 + 2 * (x / 2), sy = 6 + 2 * (y / 2);
      ASSERT_EQ(out.At(x, y, 0), Encoded(CellSample(sx, sy))) << x << "," << y;
      ASSERT_EQ(out.At(x, y, 2), Encoded(CellSample(sx + 1, sy + 1))) << x << "," << y;
    }
}

TEST(DeBayerPixelTest, ChannelTablesBecomeCurves) {
  Workspace w(256);
  CDeBayerSingleFilter filter(w.manager);
  std::vector<uint16_t> identity(4096);
  for (int i = 0; i < 4096; ++i) identity[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
  ASSERT_FALSE(
      zrtest::Failed(filter.SetChannelLUTs(12, 12, identity.data(), identity.data(), identity.data(), false)));
  ASSERT_FALSE(zrtest::Failed(filter.PrepareChannelCurves()));
  const uint32_t* shared = CDeBayerBase::GetSquareRootCurve();
  for (int c = 0; c < 3; ++c) {
    EXPECT_NE(filter.GetChannelCurve(c), shared);
    EXPECT_EQ(std::memcmp(filter.GetChannelCurve(c), shared, 4096 * sizeof(uint32_t)), 0) << c;
  }
  // A doubled red table reaches the top at entry 2048.
  std::vector<uint16_t> doubled(4096);
  for (int i = 0; i < 4096; ++i) doubled[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min(4095, 2 * i));
  ASSERT_FALSE(zrtest::Failed(filter.SetChannelLUTs(12, 12, doubled.data(), identity.data(), identity.data(), false)));
  ASSERT_FALSE(zrtest::Failed(filter.PrepareChannelCurves()));
  EXPECT_EQ(filter.GetChannelCurve(0)[1000], shared[2000]);
  EXPECT_EQ(filter.GetChannelCurve(0)[3000], shared[4095]);
  // Table values beyond the output range stay on the curve's last entry.
  std::vector<uint16_t> loud(256, 4000);
  ASSERT_FALSE(zrtest::Failed(filter.SetChannelLUTs(8, 8, loud.data(), nullptr, loud.data(), false)));
  ASSERT_FALSE(zrtest::Failed(filter.PrepareChannelCurves()));
  EXPECT_EQ(filter.GetChannelCurve(0)[0], 262143u);
  EXPECT_EQ(filter.GetChannelCurve(2)[4095], 262143u);
  EXPECT_EQ(filter.GetChannelCurve(1), shared);
  // No tables: every colour back on the shared curve.
  ASSERT_FALSE(zrtest::Failed(filter.SetChannelLUTs(12, 12, nullptr, nullptr, nullptr, false)));
  ASSERT_FALSE(zrtest::Failed(filter.PrepareChannelCurves()));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(filter.GetChannelCurve(c), shared);
}

TEST(DeBayerPixelTest, RefusedChannelTables) {
  Workspace w(256);
  CDeBayerSingleHQ4Filter filter(w.manager);
  std::vector<uint16_t> table(1 << 16, 7);
  EXPECT_EQ(zrtest::ErrorCode(filter.SetChannelLUTs(17, 12, table.data(), table.data(), table.data(), false)),
            zrerr::kUnsupported);
  EXPECT_EQ(zrtest::ErrorCode(filter.SetChannelLUTs(12, -1, table.data(), table.data(), table.data(), false)),
            zrerr::kUnsupported);
  // Tables with a bit count of 0 would divide by a zero output range.
  EXPECT_EQ(zrtest::ErrorCode(filter.SetChannelLUTs(12, 0, table.data(), table.data(), table.data(), false)),
            zrerr::kUnsupported);
  EXPECT_EQ(zrtest::ErrorCode(filter.SetChannelLUTs(0, 12, table.data(), nullptr, nullptr, false)),
            zrerr::kUnsupported);
  ASSERT_FALSE(zrtest::Failed(filter.PrepareChannelCurves()));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(filter.GetChannelCurve(c), CDeBayerBase::GetSquareRootCurve());
}

TEST(DeBayerPixelTest, TablesChangeThePixelsWithANotification) {
  Workspace w(16);
  IPlavexImage* source = w.Keep(mosaicfix::MakeMosaicImage(w.manager, 30, 30, [](long, long) { return 1000; }));
  debayertest::Connected f(w.manager, source, debayertest::Config());
  zrtest::NotifyRecorder recorder;
  ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(f.Output(), &recorder)));
  EXPECT_EQ(mosaicfix::ReadRgb(f.Output()).At(3, 3, 0), Encoded(1000));
  std::vector<uint16_t> half(4096), identity(4096);
  for (int i = 0; i < 4096; ++i) {
    half[static_cast<size_t>(i)] = static_cast<uint16_t>(i / 2);
    identity[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
  }
  ASSERT_FALSE(zrtest::Failed(f.filter->SetChannelLUTs(12, 12, half.data(), identity.data(), half.data(), true)));
  ASSERT_EQ(recorder.entries.size(), 1u);
  EXPECT_EQ(recorder.entries[0].code, IPlavexDataDestination::kNotifyData);
  EXPECT_EQ(recorder.entries[0].rect.right, 18);
  EXPECT_EQ(recorder.entries[0].rect.bottom, 18);
  const Rgb out = mosaicfix::ReadRgb(f.Output());
  EXPECT_EQ(out.At(3, 3, 1), Encoded(1000));
  EXPECT_NE(out.At(3, 3, 0), Encoded(1000));
  PlavexDataDisconnect(f.Output(), &recorder);
}

TEST(DeBayerPixelTest, PatternPhases) {
  Workspace w(256);
  CDeBayerSingleFilter filter(w.manager);
  const struct {
    std::vector<uint8_t> blob;
    long green, red;
  } cases[] = {
      {{0, 2, 0, 2, 1, 0, 2, 1}, 1, 1},
      {{0, 2, 0, 2, 2, 1, 1, 0}, 0, 0},
      {{0, 2, 0, 2, 0, 1, 1, 2}, 0, 1},
      {{0, 2, 0, 2, 1, 2, 0, 1}, 1, 0},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(zrtest::Failed(filter.SetCFAPattern(c.blob.data(), c.blob.size(), false)));
    EXPECT_EQ(filter.GetGreenPhase(), c.green);
    EXPECT_EQ(filter.GetRedPhase(), c.red);
  }
}

// Bad values are refused without reading past them and leave the phases.
TEST(DeBayerPixelTest, RefusedPatterns) {
  Workspace w(16);
  IPlavexImage* source = w.Keep(mosaicfix::MakeMosaicImage(w.manager, 30, 30, [](long, long) { return 1000; }));
  const Kind kinds[] = {Kind::kHighQuality, Kind::kStandard, Kind::kHalf};
  for (Kind kind : kinds) {
    SCOPED_TRACE(debayertest::KindName(kind));
    debayertest::Config config;
    config.kind = kind;
    config.cfa = Cfa::kGrbg;
    debayertest::Connected f(w.manager, source, config);
    zrtest::NotifyRecorder recorder;
    ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(f.Output(), &recorder)));
    const std::vector<std::vector<uint8_t>> bad = {
        {0, 2, 0},                          // shorter than the header
        {0x02, 0x00, 0x02, 0x00},           // says 512 x 512 colour codes
        {0, 3, 0, 2, 1, 0, 1, 2, 1, 0},     // 3 x 2
        {0, 2, 0, 2, 1, 1, 0, 2},           // no green checkerboard
        {0, 2, 0, 2, 0, 1, 1, 0},           // red twice, no blue
        {0, 2, 0, 2, 1, 0, 2},              // one code short
    };
    for (const std::vector<uint8_t>& blob : bad) {
      // Exactly the value's bytes, so reading past it shows in the
      // sanitizer build.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[blob.size()]);
      std::memcpy(exact.get(), blob.data(), blob.size());
      for (int repeat = 0; repeat < 2; ++repeat)
        EXPECT_EQ(zrtest::ErrorCode(f.filter->SetCFAPattern(exact.get(), blob.size(), true)), zrerr::kNotAvailable)
            << blob.size() << " " << repeat;
      EXPECT_EQ(f.filter->GetGreenPhase(), 1);
      EXPECT_EQ(f.filter->GetRedPhase(), 1);
    }
    EXPECT_EQ(zrtest::ErrorCode(f.filter->SetCFAPattern(nullptr, 8, true)), zrerr::kBadArgument);
    EXPECT_TRUE(recorder.entries.empty());
    // Setting the stored pattern again does nothing.
    const std::vector<uint8_t> good = mosaicfix::CfaPattern(Cfa::kBggr);
    ASSERT_FALSE(zrtest::Failed(f.filter->SetCFAPattern(good.data(), good.size(), true)));
    ASSERT_FALSE(zrtest::Failed(f.filter->SetCFAPattern(good.data(), good.size(), true)));
    EXPECT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(f.filter->GetGreenPhase(), 0);
    PlavexDataDisconnect(f.Output(), &recorder);
  }
}

}  // namespace
