// The De-Bayer output depends on the source only: tile sizes 16 and 256,
// tiles pulled in any order, eager processing and tiles whose invalid part
// begins one column or row into the tile all give the same pixels.
#include <cstring>
#include <random>

#include "DeBayerTestSupport.h"

using debayertest::Connected;
using debayertest::Kind;
using debayertest::Config;
using debayertest::Workspace;
using mosaicfix::Cfa;
using mosaicfix::Plane;
using mosaicfix::Rgb;

namespace {

// 79 x 61 gives outputs of 67 x 49 (aspect 50 x 73, crop 45 x 41, half
// 33 x 24): multiples of neither tile size.
const long kWidth = 79, kHeight = 61;

// Noise over soft structure, with some samples above the 12-bit range.
Plane TestMosaic() {
  Plane p;
  p.width = kWidth;
  p.height = kHeight;
  p.samples.resize(static_cast<size_t>(kWidth * kHeight));
  std::mt19937 rng(7);
  for (long y = 0; y < kHeight; ++y)
    for (long x = 0; x < kWidth; ++x) {
      long v = (x * 53 + y * 31) % 3000 + static_cast<long>(rng() % 900);
      if (x > 40 && y > 30) v = 600 + static_cast<long>(rng() % 200);  // a flat patch with an edge
      if (rng() % 97 == 0) v = 5000 + static_cast<long>(rng() % 60000);
      p.At(x, y) = static_cast<uint16_t>(v);
    }
  return p;
}

struct Case {
  Kind kind;
  bool aspect;
  bool crop;
};

std::string CaseName(const testing::TestParamInfo<std::tuple<Case, Cfa>>& info) {
  const Case& c = std::get<0>(info.param);
  return debayertest::KindName(c.kind) + (c.aspect ? "_aspect" : "") + (c.crop ? "_crop" : "") + "_" +
         mosaicfix::CfaName(std::get<1>(info.param));
}

class DeBayerTileTest : public testing::TestWithParam<std::tuple<Case, Cfa>> {
 protected:
  Config MakeConfig() const {
    Config s;
    s.kind = std::get<0>(GetParam()).kind;
    s.aspect = std::get<0>(GetParam()).aspect;
    s.crop = std::get<0>(GetParam()).crop;
    s.cfa = std::get<1>(GetParam());
    return s;
  }
  // The output pulled tile by tile in the order kind (0 rows, 1 reversed,
  // 2 shuffled).
  std::vector<uint8_t> Pull(long tileSize, int order, long* rowBytes) {
    Workspace w(tileSize);
    IPlavexImage* source = w.Mosaic(mosaic);
    Connected c(w.manager, source, MakeConfig());
    return zrtest::ReadImageInOrder(c.Output(), zrtest::TileOrder(c.Output(), order, 11), rowBytes);
  }
  Plane mosaic = TestMosaic();
};

TEST_P(DeBayerTileTest, SameOutputForEveryTileSizeAndOrder) {
  long rowBytes = 0, rowBytesSmall = 0;
  const std::vector<uint8_t> reference = Pull(256, 0, &rowBytes);
  ASSERT_FALSE(reference.empty());
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    EXPECT_TRUE(Pull(16, order, &rowBytesSmall) == reference);
    EXPECT_EQ(rowBytesSmall, rowBytes);
  }
}

TEST_P(DeBayerTileTest, EagerProcessingAndPartTilesMatchTheWholeTile) {
  long rowBytes = 0;
  const std::vector<uint8_t> reference = Pull(256, 0, &rowBytes);
  ASSERT_FALSE(reference.empty());
  Workspace w(16);
  IPlavexImage* source = w.Mosaic(mosaic);
  std::unique_ptr<CDeBayerBase> filter = debayertest::MakeFilter(w.manager, MakeConfig().kind);
  ASSERT_TRUE(debayertest::Configure(*filter, MakeConfig(), kWidth, kHeight));
  const IPlavexDataSource* sources[1] = {source};
  IPlavexImage* eager = w.Blank();
  ASSERT_FALSE(zrtest::Failed(filter->Process(sources, 1, eager)));
  long eagerRowBytes = 0;
  EXPECT_TRUE(zrtest::ReadImage(eager, &eagerRowBytes) == reference);

  // Tile (1, 1) scribbled over, then its part from one column (or row) in
  // computed again.
  for (int shift = 0; shift < 2; ++shift) {
    SCOPED_TRACE(shift);
    IPlavexTile* tile = nullptr;
    ASSERT_FALSE(zrtest::Failed(eager->GetTile(1, 1, &tile)));
    PlavexRect rect;
    ASSERT_FALSE(zrtest::Failed(tile->GetRect(&rect)));
    void* data = nullptr;
    long tileRowBytes = 0;
    ASSERT_FALSE(zrtest::Failed(tile->GetRowBytes(&tileRowBytes)));
    ASSERT_FALSE(zrtest::Failed(tile->Lock(&data, nullptr)));
    std::memset(data, 0xA7, static_cast<size_t>(tileRowBytes) * 16);
    ASSERT_FALSE(zrtest::Failed(tile->Unlock()));
    PlavexRect part = rect;
    (shift == 0 ? part.left : part.top) += 1;
    ASSERT_FALSE(zrtest::Failed(tile->SetValid(true)));
    ASSERT_FALSE(zrtest::Failed(tile->InvalidateRect(part)));
    ASSERT_FALSE(zrtest::Failed(filter->GenerateTile(tile, sources, 1)));
    std::vector<uint8_t> got = zrtest::ReadImage(eager, &eagerRowBytes);
    ASSERT_EQ(got.size(), reference.size());
    long mismatches = 0;
    for (long y = part.top; y < part.bottom; ++y)
      for (long b = part.left * 6; b < part.right * 6; ++b)
        if (got[static_cast<size_t>(y * rowBytes + b)] != reference[static_cast<size_t>(y * rowBytes + b)]) ++mismatches;
    EXPECT_EQ(mismatches, 0);
  }
}

const Case kCases[] = {
    {Kind::kHighQuality, false, false}, {Kind::kHighQuality, true, false}, {Kind::kHighQuality, false, true},
    {Kind::kHighQuality, true, true},   {Kind::kStandard, false, false},   {Kind::kStandard, true, false},
    {Kind::kStandard, false, true},     {Kind::kStandard, true, true},     {Kind::kHalf, false, false},
};

INSTANTIATE_TEST_SUITE_P(Filters, DeBayerTileTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(mosaicfix::kAllCfas)),
                         CaseName);

}  // namespace
