// The dust-removal step of the pipeline: a stored dust record brightens the
// shadows of its map and leaves the rest of the image as it was, a context
// the host saved stands in for the preparation, and a map that cannot be
// prepared fails the development instead of delivering the dust.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/PipelineFixture.h"
#include "devfilters/dust/CZrDustRemoval.h"
#include "framework/base/ZrErrorCodes.h"
#include "support/develop/SettingsRecord.h"
#include "support/dust/DustBlobs.h"

namespace {

using pipetest::Picture;
typedef CZrMeloFilterChain C;

const long kW = 120, kH = 100;
// Two shadows of the reference map, well inside the image.
const dustfix::DustSpot kSpots[] = {{40, 40, 6, 30}, {90, 60, 5, 60}};

double Mean(const Picture& p, long x0, long y0, long x1, long y1) {
  double sum = 0.0;
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) sum += p.At(x, y, c);
  return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

bool SameRows(const Picture& a, const Picture& b, long y0, long y1) {
  return std::equal(a.pixels.begin() + y0 * a.rowBytes, a.pixels.begin() + y1 * a.rowBytes,
                    b.pixels.begin() + y0 * b.rowBytes);
}

class DustStep : public pipetest::PipelineFixture {
 protected:
  void SetUp() override {
    map = dustfix::SpotMap(kW, kH, std::vector<dustfix::DustSpot>(std::begin(kSpots), std::end(kSpots)));
    // The shot as the map's reference camera took it: the same body, exit
    // pupil and aperture (f/4), so the map is used as it is.
    SetUpSource(kW, kH, 16, "ZERIN R7S", true, [this](long x, long y, uint8_t* px) {
      const uint8_t m = map[static_cast<size_t>(y * kW + x)];
      // The source holds square roots of the light, which the map darkens.
      const double k = m >= 128 ? 1.0 : std::sqrt(m / 128.0);
      uint16_t* p = reinterpret_cast<uint16_t*>(px);
      p[0] = p[1] = p[2] = static_cast<uint16_t>((30000 + 60 * x) * k);
    });
    SetInt(0x80004, 2);
    const double f = 4.0;
    ASSERT_TRUE(pipetest::Ok(store->DeclareKey(33437)));
    ASSERT_TRUE(pipetest::Ok(store->SetValue(33437, kZrTypeDoubles, 8, &f, 0)));
    std::vector<uint8_t> lens(31, 0);
    std::copy_n("0100", 4, lens.begin());
    lens[13] = 20;
    SetBytes(0x80098, lens, 264);
    SetBytes(0x80002, {0, 0, 200, 0}, 260);
  }
  // The settings record carrying a dust record with this blob.
  std::vector<uint8_t> DustRecord(const std::vector<uint8_t>& blob) {
    dust.Reset();
    EXPECT_TRUE(dust.AllocateBlob(static_cast<uint32_t>(blob.size())));
    std::copy(blob.begin(), blob.end(), dust.GetBlob());
    devtest::SettingsRecord r(kW, kH);
    r.dust = &dust;
    return r.Bytes();
  }
  std::vector<uint8_t> MapBlob() const {
    dustfix::DustMapSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.pixels = map;
    return dustfix::BuildDustMap(spec);
  }

  std::vector<uint8_t> map;
  CZrDustRemoval dust;
};

TEST_F(DustStep, TheMapsShadowsAreLiftedAndTheRestStaysAsItWas) {
  const Picture plain = DevelopRecord({});
  EXPECT_FALSE(Enabled(C::kSlotDust));
  const Picture cleaned = DevelopRecord(DustRecord(MapBlob()));
  ASSERT_EQ(cleaned.pixels.size(), plain.pixels.size());
  EXPECT_TRUE(Enabled(C::kSlotDust));
  // The first shadow's core was darkened to 30/128 of its light: at least
  // half of what it lacks against the rows above comes back.
  const double before = Mean(plain, 38, 38, 43, 43), after = Mean(cleaned, 38, 38, 43, 43);
  const double around = Mean(plain, 38, 20, 43, 25);
  EXPECT_GT(after, before);
  EXPECT_LT(around - after, 0.6 * (around - before));
  // Rows away from both shadows are the plain development's.
  EXPECT_TRUE(SameRows(cleaned, plain, 0, 25));
  EXPECT_TRUE(SameRows(cleaned, plain, 80, kH));
}

TEST_F(DustStep, TheFilterOutlivesTheRecordsContext) {
  const Picture cleaned = DevelopRecord(DustRecord(MapBlob()));
  ASSERT_FALSE(cleaned.pixels.empty());
  // A new pipeline object; its record's context goes before a tile is made.
  chain->Release();
  chain = nullptr;
  MakeChain();
  IPlavexDataSource* out = Output();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(chain->m_dust.GetProcess(), nullptr);
  chain->m_dust.Reset();
  long rowBytes = 0;
  EXPECT_EQ(zrtest::ReadImage(out, &rowBytes), cleaned.pixels);
}

TEST_F(DustStep, ASavedContextTakesThePlaceOfThePreparation) {
  // A gain of 64 doubles the linear light of the rows 10 to 19; the map in
  // the record does not even load, yet the saved context is used.
  dustfix::StoredContextSpec saved;
  saved.width = kW;
  saved.height = kH;
  saved.gain.assign(static_cast<size_t>(kW * kH), 128);
  std::fill(saved.gain.begin() + 10 * kW, saved.gain.begin() + 20 * kW, 64);
  const std::vector<uint8_t> badMap = {'D', 's', 't', 'R', 1, 2, 3, 4};
  const Picture plain = DevelopRecord({});
  SetBytes(0x80E0B, dustfix::BuildStoredContext(saved));
  const Picture restored = DevelopRecord(DustRecord(badMap));
  ASSERT_EQ(restored.pixels.size(), plain.pixels.size());
  EXPECT_GT(Mean(restored, 0, 10, kW, 20), Mean(plain, 0, 10, kW, 20) * 1.2);
  EXPECT_TRUE(SameRows(restored, plain, 25, kH));
  // A saved context that cannot be read is left out: the map is prepared,
  // and this one cannot be.
  SetBytes(0x80E0B, {'D', 's', 't', 'L', 0, 0});
  chain->Release();
  chain = nullptr;
  store->RemoveKey(0x80E01, 0);
  SetBytes(0x80E01, DustRecord(badMap));
  MakeChain();
  IPlavexDataSource* out = nullptr;
  EXPECT_EQ(zrtest::ErrorCode(chain->CreatePipeline(&out)), zrerr::kPipelineDust);
  EXPECT_EQ(chain->GetPipeline(), nullptr);
}

TEST_F(DustStep, AMapThatCannotBePreparedFailsTheDevelopment) {
  // A map that does not load, and one of another camera.
  dustfix::DustMapSpec other;
  other.width = kW;
  other.height = kH;
  other.pixels = map;
  other.model = 1025;
  for (const std::vector<uint8_t>& blob : {std::vector<uint8_t>{'D', 's', 't', 'R', 9}, dustfix::BuildDustMap(other)}) {
    store->RemoveKey(0x80E01, 0);
    SetBytes(0x80E01, DustRecord(blob));
    if (chain) chain->Release();
    chain = nullptr;
    MakeChain();
    IPlavexDataSource* out = nullptr;
    EXPECT_EQ(zrtest::ErrorCode(chain->CreatePipeline(&out)), zrerr::kPipelineDust) << blob.size();
    EXPECT_EQ(chain->GetPipeline(), nullptr);
  }
}

}  // namespace
