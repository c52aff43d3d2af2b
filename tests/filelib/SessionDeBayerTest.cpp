// The decode step's De-Bayer pass through the session, on raw files written
// by the test raw encoder: the head image it leaves equals the chosen filter
// configured from the file's metadata and run on the reader's mosaic; the
// progress, a stop by the host, a second pass and refused set-ups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devfilters/debayer/CDeBayerHalfFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflDeBayerPass.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/CZrflSession.h"
#include "support/debayer/MosaicFixture.h"
#include "support/filelib/ProgressLog.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/PlavexTestImage.h"
#include "support/raw/RawFileBuilder.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

using mosaicfix::Cfa;
using mosaicfix::Rgb;
using zrtest::Failed;

namespace {

using Progress = zrtest::ProgressLog;

// What a file carries and how its pass is asked for.
struct Case {
  // Compared as a whole string, trailing blanks included, by the model checks in Expected(), so a
  // name without its padding would pick the wrong crop or tables.
  std::string model;
  uint16_t isoHi, iso;
  // Depends on the model as well as the sensitivity: in the table below, isoHi 1 with iso 3200
  // goes with 15 for one model and 30 for another.
  uint32_t tuning;  // the first three tuning values the sensitivity gives
  double red, blue; // white-balance levels; 0: none in the file
  Cfa cfa;
  uint32_t quality;
  int32_t requestWidth, requestHeight;  // 0: none
  // Both the method the session must report and the one Expected() builds its filter from; 0 in
  // the tests that never call Expected().
  int32_t method;
};

// The filters lose 12 pixels in each direction, so the full developed size is 54 x 40 and half of
// it is 27 x 20. The requested sizes in the case table are chosen around that half.
const long kWidth = 66, kHeight = 52;

rawtest::RawFileSpec Spec(const Case& c, uint32_t seed) {
  rawtest::RawFileSpec s;
  s.width = kWidth;
  s.height = kHeight;
  s.samples = rawtest::TestSamples(kWidth, kHeight, seed);
  // A curve that keeps the 12-bit samples.
  s.curve.resize(4096);
  for (uint32_t i = 0; i < 4096; ++i) s.curve[i] = static_cast<uint16_t>(i);
  s.model = c.model;
  s.isoHi = c.isoHi;
  s.iso = c.iso;
  // Levels are written as fractions over 1000, so 1.25 becomes 1250/1000, in the order red, blue,
  // then two ones. Red alone decides whether the file has any levels; a case with only blue set
  // would lose it.
  if (c.red > 0) s.whiteBalanceLevels = {{static_cast<uint32_t>(c.red * 1000), 1000},
                                         {static_cast<uint32_t>(c.blue * 1000), 1000}, {1, 1}, {1, 1}};
  const std::vector<uint8_t> pattern = mosaicfix::CfaPattern(c.cfa);
  // The first four bytes of the pattern are skipped here and only the four colour cells after them
  // go into the file. Expected() hands the filter the whole pattern.
  for (int i = 0; i < 4; ++i) s.cfa[i] = pattern[static_cast<size_t>(4 + i)];
  return s;
}

class SessionDeBayerTest : public testing::Test {
 protected:
  // Uses tmp's path, so tmp has to stay declared before tmpEnv; members are constructed in
  // declaration order.
  SessionDeBayerTest() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  // The host's manager has tiles of 16, so that a pass takes several steps.
  void SetUp() override {
    manager = zrtest::MakeManager(16);
    ASSERT_NE(manager, nullptr);
    // The start block gets the address of this local, not the manager itself, so slot has to stay
    // alive until the start command has returned.
    void* slot = manager;
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20, &slot);
    ASSERT_EQ(Run(1, start.Data()), 0);
  }
  // Runs even when SetUp() gave up early, hence the null check. The library is stopped here,
  // before any member is destroyed, so it is down before the manager is released and the file
  // buffers go away.
  ~SessionDeBayerTest() override {
    while (lib.IsStarted()) lib.Stop();
    if (manager) manager->Release();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }
  // The command gets only the address and size of the bytes, so each file is kept in files for the
  // fixture's lifetime. Growing the outer vector moves the inner ones without moving their
  // buffers, so earlier addresses stay valid. The first word of a block is its size in bytes (20
  // for five words), and the new handle comes back in block[1]. On failure the result is null and
  // handle keeps its former value.
  CZrflSession* Open(const rawtest::RawFileSpec& spec) {
    files.push_back(rawtest::BuildRawFile(spec));
    std::vector<uint8_t>& bytes = files.back();
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes.data()), static_cast<uint32_t>(bytes.size())};
    if (Run(3, block) != 0) return nullptr;
    handle = block[1];
    return lib.GetSessions().Find(static_cast<int32_t>(handle));
  }
  // Acts on the session opened last, through handle. The settings are a five-word record of their
  // own, and the command block carries its address in the last word.
  int Quality(uint32_t quality, uint32_t mode = 3) {
    uint32_t record[5] = {20, 0, quality, 1, mode};
    uint32_t block[4] = {16, handle, 1, ZrPtrToWord(record)};
    return Run(279, block);
  }
  int Request(int32_t width, int32_t height) {
    uint32_t block[8] = {32, handle, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 2, 0, 0};
    return Run(273, block);
  }
  // With no log, both the callback and its context are null. With one, the log itself is the
  // context word that the static Record function receives.
  int32_t Develop(CZrflSession* s, Progress* progress = nullptr) {
    return s->PrepareMainImage(lib.GetManager(), progress ? Progress::Record : nullptr, ZrPtrToWord(progress));
  }

  // The filter of the case's method configured from what the file says, run
  // on the reader's mosaic.
  Rgb Expected(const Case& c, const rawtest::RawFileSpec& spec) {
    // Built apart from the session, so that a wrong reading of the metadata shows up as different
    // samples. The filter is fully configured before Process() runs.
    std::unique_ptr<CDeBayerBase> filter = CZrflDeBayerPass::MakeFilter(manager, c.method);
    EXPECT_NE(filter, nullptr);
    if (!filter) return Rgb();
    const std::vector<uint8_t> pattern = mosaicfix::CfaPattern(c.cfa);
    EXPECT_FALSE(Failed(filter->SetCFAPattern(pattern.data(), pattern.size(), false)));
    // The cast holds only as long as MakeFilter() returns the HQ4 class for this method. One
    // tuning value fills the first three parameters.
    if (c.method == CZrflDeBayerPass::kHighQuality) {
      ZrDeBayerParams p;
      for (int i = 0; i < 3; ++i) p.value[i] = c.tuning;
      static_cast<CDeBayerSingleHQ4Filter*>(filter.get())->SetParameters(&p);
    }
    const PlavexRect extent = {0, 0, kWidth, kHeight};
    // The half-size filter is given no crop. The rectangles of the three special models reach far
    // past the 66 x 52 mosaic, so SetCropRect() has to accept them together with the real extent.
    if (c.method != CZrflDeBayerPass::kHalfSize) {
      PlavexRect crop = {0, 0, kWidth - 12, kHeight - 12};
      if (c.model == "ZERIN R500 ") crop = PlavexRect{7, 6, 3015, 2006};
      if (c.model == "ZERIN T26  ") crop = PlavexRect{9, 3, 2473, 1635};
      if (c.model == "ZERIN R7Q") crop = PlavexRect{0, 0, 4016, 2616};
      EXPECT_FALSE(Failed(filter->SetCropRect(&crop, &extent, false)));
    }
    // This model gets no channel tables even when its file has levels: the case with 3.0 and 3.0
    // must come out unbalanced. The other models get tables in every case, plain identity ones
    // when the file has no levels.
    if (c.model != "ZERIN R7 ") {
      std::vector<uint16_t> r(4096), g(4096), b(4096);
      const double red = c.red > 0 ? c.red : 1.0, blue = c.red > 0 ? c.blue : 1.0;
      for (int i = 0; i < 4096; ++i) {
        // Products are truncated and capped at the 12-bit maximum: with 1.25, sample 3 gives 3.75
        // and is stored as 3; with 2.0, sample 2048 gives 4096 and is stored as 4095.
        r[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min(4095.0, i * red));
        g[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        b[static_cast<size_t>(i)] = static_cast<uint16_t>(std::min(4095.0, i * blue));
      }
      EXPECT_FALSE(Failed(filter->SetChannelLUTs(12, 12, r.data(), g.data(), b.data(), false)));
    }
    const std::vector<uint16_t> mosaic = rawtest::ExpectedMosaic(spec);
    // Rows are indexed with kWidth, so Expected() works only for specs that keep the fixture's
    // size.
    IPlavexImage* source = mosaicfix::MakeMosaicImage(
        manager, kWidth, kHeight, [&](long x, long y) { return mosaic[static_cast<size_t>(y * kWidth + x)]; });
    IPlavexImage* out = nullptr;
    EXPECT_FALSE(Failed(manager->CreateImage(&out, IPlavexImage::kUsagePlain)));
    const IPlavexDataSource* sources[1] = {source};
    EXPECT_FALSE(Failed(filter->Process(sources, 1, out)));
    Rgb rgb = mosaicfix::ReadRgb(out);
    out->Destroy();
    source->Destroy();
    return rgb;
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  IPlavexManager* manager = nullptr;
  CZrflLibrary lib;
  std::vector<std::vector<uint8_t>> files;
  uint32_t handle = 0;
};

TEST_F(SessionDeBayerTest, HeadImageIsTheConfiguredFilterOnTheReadersMosaic) {
  // Quality 4 goes with the high-quality method and quality 3 with the standard one, unless a
  // small size is requested. Against the full 54 x 40, requests of 20 x 14 and 14 x 19 lie below
  // half and choose the half-size filter; 30 x 20 does not.
  const Case cases[] = {
      {"ZERIN R500 ", 0, 200, 3, 2.0, 1.5, Cfa::kRggb, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
      {"ZERIN R500 ", 0, 100, 3, 0, 0, Cfa::kGrbg, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
      {"ZERIN T26  ", 0, 1600, 7, 1.25, 2.5, Cfa::kGbrg, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
      {"ZERIN T26  ", 1, 3200, 15, 0, 0, Cfa::kBggr, 3, 0, 0, CZrflDeBayerPass::kStandard},
      {"ZERIN R7 ", 0, 400, 4, 3.0, 3.0, Cfa::kRggb, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
      {"ZERIN R7 ", 1, 6400, 30, 0, 0, Cfa::kGrbg, 3, 20, 14, CZrflDeBayerPass::kHalfSize},
      {"ZERIN R7S", 1, 3200, 15, 1.5, 1.75, Cfa::kGbrg, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
      {"ZERIN R7S", 0, 800, 6, 2.0, 1.0, Cfa::kBggr, 3, 30, 20, CZrflDeBayerPass::kStandard},
      {"ZERIN R7S", 0, 200, 3, 1.5, 2.0, Cfa::kRggb, 3, 14, 19, CZrflDeBayerPass::kHalfSize},
      // Exactly half the full width is not below half.
      {"ZERIN R7S", 0, 200, 3, 1.5, 2.0, Cfa::kGrbg, 3, 27, 20, CZrflDeBayerPass::kStandard},
      {"ZERIN R7Q", 0, 125, 3, 1.5, 1.5, Cfa::kGrbg, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
      {"ZERIN R7Q", 1, 3200, 30, 0, 0, Cfa::kBggr, 4, 0, 0, CZrflDeBayerPass::kHighQuality},
  };
  // A new seed for each case gives each file its own samples.
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + " ISO " + std::to_string(c.iso) + " " + mosaicfix::CfaName(c.cfa) + " quality " +
                 std::to_string(c.quality));
    const rawtest::RawFileSpec spec = Spec(c, seed++);
    CZrflSession* s = Open(spec);
    ASSERT_NE(s, nullptr);
    // Quality and requested size have to be set before Develop(), because the pass picks its
    // method from them.
    ASSERT_EQ(Quality(c.quality), 0);
    if (c.requestWidth) {
      ASSERT_EQ(Request(c.requestWidth, c.requestHeight), 0);
    }
    Progress progress;
    ASSERT_EQ(Develop(s, &progress), 0);
    EXPECT_EQ(s->GetDeBayerMethod(), c.method);
    EXPECT_FALSE(s->IsDecodePending());
    const Rgb got = mosaicfix::ReadRgb(s->GetHeadImage());
    const Rgb want = Expected(c, spec);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_TRUE(got.samples == want.samples);
    // The pass reports every developed tile out of three stages' worth.
    ASSERT_FALSE(progress.calls.empty());
    // The total is three times the tile count and this pass fills only the first third: with 20
    // tiles the calls would run from 1 of 60 to 20 of 60. The small tiles set in SetUp() are what
    // makes the count exceed one.
    const uint32_t tiles = progress.calls.back().second / 3;
    EXPECT_GT(tiles, 1u);
    EXPECT_EQ(progress.calls.size(), tiles);
    for (size_t i = 0; i < progress.calls.size(); ++i) {
      EXPECT_EQ(progress.calls[i].first, i + 1);
      EXPECT_EQ(progress.calls[i].second, 3 * tiles);
    }
    uint32_t close[2] = {8, handle};
    EXPECT_EQ(Run(4, close), 0);
  }
}

TEST_F(SessionDeBayerTest, StopAndSecondPass) {
  const Case c = {"ZERIN R7S", 0, 200, 3, 2.0, 1.5, Cfa::kGrbg, 3, 0, 0, CZrflDeBayerPass::kStandard};
  const rawtest::RawFileSpec spec = Spec(c, 9);
  CZrflSession* s = Open(spec);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Quality(3), 0);
  // The host stops the pass: its answer comes back, nothing is developed.
  Progress stop;
  // Counted from zero, so the answer 5 is given on the third call, and three calls are logged.
  stop.stopAt = 2;
  stop.answer = 5;
  EXPECT_EQ(Develop(s, &stop), 5);
  EXPECT_EQ(stop.calls.size(), 3u);
  EXPECT_TRUE(s->IsDecodePending());
  // 0 stands for no method, as no developed image exists yet.
  EXPECT_EQ(s->GetDeBayerMethod(), 0);
  long code = 0;
  ASSERT_FALSE(Failed(s->GetHeadImage()->GetColorSpace(&code)));
  EXPECT_EQ(code, plavex::kCsBodyMosaic1);
  // The next pass develops the image as a clean one does.
  ASSERT_EQ(Develop(s), 0);
  const Rgb first = mosaicfix::ReadRgb(s->GetHeadImage());
  EXPECT_TRUE(first.samples == Expected(c, spec).samples);
  // Nothing is pending now; a stale image is decoded and developed again.
  ASSERT_EQ(Develop(s), 0);
  // The first call repeats the settings already in force; the second changes only the record's
  // last word, from 3 to 2. After the pair a decode has to be pending, though the method stays the
  // same.
  ASSERT_EQ(Quality(3, 3), 0);
  ASSERT_EQ(Quality(3, 2), 0);
  EXPECT_TRUE(s->IsDecodePending());
  ASSERT_EQ(Develop(s), 0);
  EXPECT_TRUE(mosaicfix::ReadRgb(s->GetHeadImage()).samples == first.samples);
  // Another method drops the developed image and develops anew.
  ASSERT_EQ(Quality(4), 0);
  ASSERT_EQ(Develop(s), 0);
  EXPECT_EQ(s->GetDeBayerMethod(), CZrflDeBayerPass::kHighQuality);
  // Only the method needs changing in the copy, since Expected() does not look at quality.
  Case hq = c;
  hq.method = CZrflDeBayerPass::kHighQuality;
  EXPECT_TRUE(mosaicfix::ReadRgb(s->GetHeadImage()).samples == Expected(hq, spec).samples);
}

// Patterns and mosaics the filters refuse fail the pass (8) and leave the
// mosaic in place; nothing is read past a pattern's bytes.
TEST_F(SessionDeBayerTest, RefusedSetUpsFailThePass) {
  // Three of these are shorter than the eight bytes Spec() takes a usable pattern from. The
  // ten-byte one is long enough, with six bytes after the first four, and must be refused all the
  // same.
  const std::vector<std::vector<uint8_t>> patterns = {
      {1, 0, 2}, {2, 0, 2, 0, 1}, {0, 3, 0, 2, 1, 0, 1, 2, 1, 0}, {1, 1, 0, 2}};
  const uint32_t qualities[] = {4, 3};
  for (uint32_t quality : qualities) {
    for (const auto& pattern : patterns) {
      SCOPED_TRACE(std::to_string(pattern.size()) + " bytes, quality " + std::to_string(quality));
      const Case c = {"ZERIN R7S", 0, 200, 3, 0, 0, Cfa::kRggb, quality, 0, 0, 0};
      rawtest::RawFileSpec spec = Spec(c, 3);
      spec.cfaOverride = pattern;
      CZrflSession* s = Open(spec);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(Quality(quality), 0);
      EXPECT_EQ(Develop(s), 8);
      EXPECT_EQ(s->GetDeBayerMethod(), 0);
      EXPECT_TRUE(s->IsDecodePending());
      long code = 0;
      ASSERT_FALSE(Failed(s->GetHeadImage()->GetColorSpace(&code)));
      EXPECT_EQ(code, plavex::kCsBodyMosaic1);
    }
  }
  // A 12 x 12 mosaic leaves no output: refused by every filter; 13 x 13
  // leaves one pixel.
  for (long side = 12; side <= 13; ++side)
    for (uint32_t quality : qualities) {
      SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side) + ", quality " + std::to_string(quality));
      Case c = {"ZERIN R7S", 0, 200, 3, 0, 0, Cfa::kRggb, quality, 0, 0, 0};
      rawtest::RawFileSpec spec = Spec(c, 4);
      // The samples are made again for the new size, because Spec() filled them for 66 x 52.
      spec.width = spec.height = static_cast<uint32_t>(side);
      spec.samples = rawtest::TestSamples(spec.width, spec.height, 4);
      CZrflSession* s = Open(spec);
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(Quality(quality), 0);
      EXPECT_EQ(Develop(s), side == 12 ? 8 : 0);
      long width = 0, height = 0;
      ASSERT_FALSE(Failed(s->GetHeadImage()->GetSize(&width, &height)));
      // A refused pass leaves the 12 x 12 mosaic as head image, while 13 - 12 leaves a developed
      // image of a single pixel.
      EXPECT_EQ(width, side == 12 ? 12 : 1);
      EXPECT_EQ(height, side == 12 ? 12 : 1);
    }
}

}  // namespace
