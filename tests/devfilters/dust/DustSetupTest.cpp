// The shot-parameter record and the set-up of tone tables and development:
// linear and camera tables, the record's versions, refused sources and
// tables that would not fit or would be all zero, and the De-Bayer set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DustTestSupport.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/dust/ZrDustSetup.h"
#include "devfilters/dust/ZrDustToneTables.h"
#include "support/debayer/MosaicFixture.h"

namespace dusttest {
namespace {

using zrdust::DustSetupBlock;
using zrdust::ShotParameters;

ShotParameters Words(uint32_t model = 258, uint32_t mode = 0, uint32_t tone = 0, uint32_t balance = 2) {
  ShotParameters w = zrdust::DefaultShotParameters();
  w[4] = model;
  w[5] = 48;
  w[6] = 20;
  w[12] = mode;
  w[13] = tone;
  w[14] = balance;
  return w;
}

struct SetupRun {
  explicit SetupRun(long cs = plavex::kCsRgb16, long w = 120, long h = 100)
      : source(zrtest::MakeImage(m.m, w, h, cs, nullptr)) {}
  ~SetupRun() { delete block.deBayer; }
  long Run(const ShotParameters& words, bool linearRequest = false) {
    block.manager = m.m;
    block.source = source.p;
    block.linearRequest = linearRequest;
    return ErrorCode(zrdust::SetupSourceConversion(&block, words, &table));
  }
  Manager m;
  Image source;
  DustSetupBlock block;
  std::vector<uint16_t> table;
};

TEST(DustSetup, LinearTablesAreTheSquareAndItsInterpolatedRoot) {
  SetupRun s;
  ASSERT_EQ(s.Run(Words(), true), 0);
  ASSERT_TRUE(s.block.linear);
  ASSERT_EQ(s.table.size(), 0x20000u);
  const uint16_t* fwd = s.table.data();
  const uint16_t* inv = fwd + 65536;
  EXPECT_EQ(fwd[65535], 65535);
  EXPECT_EQ(inv[65535], 65535);
  EXPECT_EQ(inv[0], 0);
  EXPECT_NEAR(inv[16384], 32768, 2);  // sqrt(0.25)
  EXPECT_EQ(fwd[32768], static_cast<uint16_t>(std::floor(32768.0 * 32768.0 / 65535.0 + 0.5)));
  // The root undoes the square, within the linear interpolation of its
  // 4096 samples (coarse near black, where the root is steep).
  for (long v = 4096; v < 65536; v += 97) EXPECT_NEAR(inv[fwd[v]], v, 2 + v / 100) << v;
}

TEST(DustSetup, RawMosaicsAlwaysGetTheLinearTablesAndTheDeBayerFilter) {
  SetupRun s(plavex::kCsBodyMosaic1, 400, 300);
  ShotParameters w = Words(260);
  w[7] = 800;  // ISO
  w[9] = 3u << 23;  // blue x 1.5
  ASSERT_EQ(s.Run(w, false), 0);
  EXPECT_TRUE(s.block.rawMosaic);
  EXPECT_TRUE(s.block.linear);
  ASSERT_NE(s.block.deBayer, nullptr);
  EXPECT_EQ(s.table[65535], 65535);
  // The model's fixed crop clipped to the 388 x 288 the filter delivers.
  const PlavexRect crop = s.block.deBayer->GetCropRect();
  EXPECT_EQ(crop.left, 9);
  EXPECT_EQ(crop.top, 3);
  EXPECT_EQ(crop.right, 388);
  EXPECT_EQ(crop.bottom, 288);
  EXPECT_EQ(s.block.deBayer->GetParameters().value[0], 6u);  // the ISO 800 preset
  // A crop that lies wholly beyond a small mosaic keeps the whole area.
  SetupRun small(plavex::kCsBodyMosaic1, 100, 100);
  ASSERT_EQ(small.Run(Words(259), false), 0);
  const PlavexRect c = small.block.deBayer->GetCropRect();
  EXPECT_EQ(c.right - c.left, 88);
  EXPECT_EQ(c.top, 2);
  EXPECT_EQ(small.block.deBayer->GetParameters().value[0], 4u);  // ISO 200 in the base-125 table
}

TEST(DustSetup, WhiteBalanceTablesScaleByTheMultiplierAndClamp) {
  unsigned short t[256];
  EXPECT_FALSE(zrdust::WhiteBalanceTable(1.0, t));
  ASSERT_TRUE(zrdust::WhiteBalanceTable(1.5, t));
  EXPECT_EQ(t[100], 38550);
  EXPECT_EQ(t[255], 65535);
  EXPECT_EQ(t[0], 0);
}

TEST(DustSetup, CameraRecordsFollowColourModeAndToneCompensation) {
  auto tables = [](uint32_t mode, uint32_t tone) {
    SetupRun s;
    EXPECT_EQ(s.Run(Words(258, mode, tone)), 0);
    return s.table;
  };
  const std::vector<uint16_t> base = tables(0, 0), mode2 = tables(2, 0), tone2 = tables(0, 2), both = tables(2, 2);
  EXPECT_NE(base, mode2);
  EXPECT_EQ(tone2, both);  // tone compensation wins over the colour mode
  // Record 4's black level u0 = 50: U = 50 x 65535 / 4095 = 800.
  const uint16_t* inv = tone2.data() + 65536;
  EXPECT_EQ(tone2[0], 800);
  EXPECT_EQ(inv[799], 0);
  EXPECT_EQ(inv[800], 0);
  EXPECT_GT(inv[801], 0);
  EXPECT_EQ(base[0], 0);
}

TEST(DustSetup, RecordVersionsDecideWhichWordsAreRead) {
  SetupRun s;
  // A field whose version does not have it takes no word: version 1 has
  // no quality code, model, aperture, exit pupil, ISO or balance index.
  const ShotParameters full = Words(258);
  ShotParameters w(full.begin(), full.begin() + 3);
  w.insert(w.end(), full.begin() + 8, full.begin() + 14);
  w[1] = 1;
  ASSERT_EQ(s.Run(w), 0);
  EXPECT_EQ(s.block.qualityFactor, 1);
  EXPECT_EQ(s.block.model, 0);
  // Version 2 adds the quality code.
  w.assign(full.begin(), full.begin() + 4);
  w.insert(w.end(), full.begin() + 8, full.end());
  w[1] = 2;
  w[3] = 0;
  ASSERT_EQ(s.Run(w), 0);
  EXPECT_EQ(s.block.qualityFactor, 16);
  EXPECT_EQ(s.block.model, 0);
  EXPECT_EQ(s.table[1000], 0);  // no camera curves without a model
  for (uint32_t q : {0u, 1u, 2u, 32u}) {
    ShotParameters v = Words(258);
    v[3] = q;
    ASSERT_EQ(s.Run(v), 0);
    EXPECT_EQ(s.block.qualityFactor, q == 0 ? 16 : q == 1 ? 8 : q == 2 ? 4 : 1);
  }
  // Without a source only the record is read.
  DustSetupBlock bare;
  ASSERT_EQ(ErrorCode(zrdust::SetupSourceConversion(&bare, Words(1025), nullptr)), 0);
  EXPECT_EQ(bare.model, 1025);
  EXPECT_EQ(bare.aperture, 48);
  EXPECT_EQ(bare.exitPupil, 20);
  EXPECT_EQ(bare.iso, 200);
}

TEST(DustSetup, RefusesRecordsSourcesAndTablesThatCannotWork) {
  struct Case {
    const char* name;
    long cs, w, h;
    ShotParameters words;
    bool linear;
    long code;
  };
  ShotParameters noSignature = Words(), shortHeader = Words(), pattern = Words(), code3 = Words();
  noSignature[0] = 0x54747345;
  shortHeader[2] = 11;
  pattern[10] = 0x00020003;
  code3[11] = 0x02010103;
  const Case cases[] = {
      {"no signature", plavex::kCsRgb16, 120, 100, noSignature, false, 1003},
      {"word 2 below 12", plavex::kCsRgb16, 120, 100, shortHeader, false, 1003},
      {"empty record", plavex::kCsRgb16, 120, 100, ShotParameters(), false, 1003},
      {"source 99 wide", plavex::kCsRgb16, 99, 100, Words(), false, 1003},
      {"source 65536 wide", plavex::kCsGrey8, 65536, 100, Words(), false, 1003},
      {"grey source", plavex::kCsGrey16, 120, 100, Words(), false, 1013},
      {"pattern 2 x 3", plavex::kCsRgb16, 120, 100, pattern, false, 1013},
      {"colour code 3", plavex::kCsRgb16, 120, 100, code3, false, 1013},
      {"balance index 7 on a kind-A camera", plavex::kCsRgb16, 120, 100, Words(260, 0, 0, 7), false, 1013},
      {"balance index 7 on the other kind-A camera", plavex::kCsRgb8, 120, 100, Words(1025, 0, 0, 7), false, 1013},
      {"linear tables for an 8-bit source", plavex::kCsRgb8, 120, 100, Words(), true, 1013},
  };
  for (const Case& c : cases) {
    SetupRun s(c.cs, c.w, c.h);
    EXPECT_EQ(s.Run(c.words, c.linear), c.code) << c.name;
  }
  SetupRun ok(plavex::kCsRgb8);
  EXPECT_EQ(ok.Run(Words(1025, 0, 0, 6)), 0);
  EXPECT_EQ(ok.table.size(), 0x10100u);
}

}  // namespace
}  // namespace dusttest
