// Synthetic shots through the whole dust removal: smooth 16-bit and 8-bit
// RGB images with a textured patch, and a raw mosaic through the De-Bayer
// road, darkened by a test-made map of spots of every class, prepared on
// the copy, rescale and rescale-and-widen paths, in direct and tone modes.
// Each spot's residual shadow is measured; pixels the gain map leaves alone
// and the masked texture must come out bit-identical; the gain map, the
// mask and the output must not depend on the tile size or the tile order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "DustTestSupport.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/dust/CZrDustRemoval.h"
#include "devfilters/dust/ZrDustSetup.h"
#include "support/debayer/MosaicFixture.h"
#include "support/display/DisplayTestSupport.h"

namespace dusttest {
namespace {

// Neither side is a multiple of 16 or 256.
const long kW = 301, kH = 203;
// The textured patch.
const long kTx0 = 200, kTx1 = 260, kTy0 = 120, kTy1 = 180;

// Spots of every class (cores 121, 115, 100, 80 and 40), the last at the
// edge of the textured patch. A widening spreads a shadow over some 7 x 7
// pixels and lightens it, so the widened path has larger spots.
const std::vector<dustfix::DustSpot> kSpots = {{40, 40, 3, 121},  {90, 50, 3, 115}, {140, 60, 3, 100},
                                               {60, 130, 3, 80},  {120, 150, 3, 40}, {270, 40, 4, 60},
                                               {200, 150, 4, 50}};
const std::vector<dustfix::DustSpot> kLargeSpots = {{40, 40, 7, 100}, {100, 50, 7, 60}, {160, 60, 7, 20},
                                                    {60, 140, 6, 0},  {130, 150, 7, 40}, {270, 40, 7, 80},
                                                    {200, 150, 7, 30}};
const std::vector<dustfix::DustSpot>& SpotsOf(int path) { return path == 2 ? kLargeSpots : kSpots; }

enum class Path { kCopy, kRescale, kRescaleWiden };

struct Result {
  std::vector<uint16_t> clean, dark, out;  // three samples a pixel (8-bit images too)
  std::vector<uint8_t> adapted, gain, mask;
  std::vector<uint16_t> table;  // the context's tone tables
  bool eight = false;
};

double Textured(long x, long y, double amplitude) {
  if (x < kTx0 || x >= kTx1 || y < kTy0 || y >= kTy1) return 0.0;
  return amplitude * (((x * 7 + y * 13) % 5) - 2);
}

// The clean scene: smooth colour ramps, texture in the patch.
void CleanPixel(bool eight, long x, long y, uint16_t v[3]) {
  if (eight) {
    v[0] = static_cast<uint16_t>(150 + x / 8 + Textured(x, y, 18));
    v[1] = static_cast<uint16_t>(170 + y / 6 + Textured(x, y, 18));
    v[2] = static_cast<uint16_t>(130 + (x + y) / 10 + Textured(x, y, 18));
  } else {
    v[0] = static_cast<uint16_t>(18000 + 25 * x + 10 * y + Textured(x, y, 2500));
    v[1] = static_cast<uint16_t>(22000 + 15 * x + 20 * y + Textured(x, y, 2500));
    v[2] = static_cast<uint16_t>(15000 + 12 * x + 30 * y + Textured(x, y, 2500));
  }
}

// Reference and shot settings of a path (model 258).
void PathSettings(Path p, uint32_t* refExitPupil, uint32_t* refAperture, uint8_t* exitPupil, double* f) {
  *refExitPupil = 20;
  *refAperture = p == Path::kRescaleWiden ? 120 : 48;
  *exitPupil = p == Path::kCopy ? 20 : 25;
  *f = p == Path::kRescaleWiden ? 22.0 : 4.0;
}

// The map the detector makes of the reference for the shot.
std::vector<uint8_t> AdaptedMap(IPlavexManager* m, const std::vector<uint8_t>& blob, ShotStore* store, long w,
                                long h) {
  CFltDust::CDustMapReader reader(m);
  EXPECT_EQ(Load(&reader, blob), 0);
  CFltDust::CDustDetector d(m);
  EXPECT_EQ(ErrorCode(d.Begin(&reader, store->info)), 0);
  EXPECT_EQ(RunToEnd(&d), 0);
  if (!d.GetMapImage()) return std::vector<uint8_t>(static_cast<size_t>(w * h), 255);
  return Pixels(d.GetMapImage());
}

// The tone tables the context will use for a source colour space.
std::vector<uint16_t> ToneTables(IPlavexManager* m, long cs) {
  Image probe(zrtest::MakeImage(m, kW, kH, cs, nullptr));
  zrdust::ShotParameters w = zrdust::DefaultShotParameters();
  w[4] = 258;
  zrdust::DustSetupBlock b;
  b.manager = m;
  b.source = probe.p;
  std::vector<uint16_t> t;
  EXPECT_EQ(ErrorCode(zrdust::SetupSourceConversion(&b, w, &t)), 0);
  return t;
}

Result RunRgb(long tile, bool eight, bool direct, Path path, unsigned order) {
  Result r;
  r.eight = eight;
  Manager m(tile);
  uint32_t refEp, refAp;
  uint8_t ep;
  double f;
  PathSettings(path, &refEp, &refAp, &ep, &f);
  dustfix::DustMapSpec spec;
  spec.width = kW;
  spec.height = kH;
  spec.pixels = dustfix::SpotMap(kW, kH, SpotsOf(static_cast<int>(path)));
  spec.exitPupil = refEp;
  spec.aperture = refAp;
  const std::vector<uint8_t> blob = dustfix::BuildDustMap(spec);
  ShotStore store;
  ShotStore::Fill(&store, "ZERIN R7S", f, ep);
  r.adapted = AdaptedMap(m.m, blob, &store, kW, kH);
  const long cs = eight ? plavex::kCsRgb8 : plavex::kCsRgb16;
  const std::vector<uint16_t> table = ToneTables(m.m, cs);
  const long fl = eight ? 256 : 65536;
  const uint16_t* fwd = table.data();
  const uint16_t* inv = fwd + fl;

  r.clean.resize(static_cast<size_t>(kW * kH * 3));
  r.dark.resize(r.clean.size());
  for (long y = 0; y < kH; ++y)
    for (long x = 0; x < kW; ++x) {
      uint16_t* c = &r.clean[static_cast<size_t>((y * kW + x) * 3)];
      uint16_t* d = &r.dark[static_cast<size_t>((y * kW + x) * 3)];
      CleanPixel(eight, x, y, c);
      const long mv = r.adapted[static_cast<size_t>(y * kW + x)];
      for (int k = 0; k < 3; ++k) {
        if (mv >= 128)
          d[k] = c[k];
        else if (direct)
          d[k] = static_cast<uint16_t>(c[k] * mv / 128);
        else
          d[k] = static_cast<uint16_t>(inv[fwd[c[k]] * mv / 128] & (eight ? 0xFF : 0xFFFF));
      }
    }
  auto fill = [&](long x, long y, uint16_t v[3]) {
    for (int k = 0; k < 3; ++k) v[k] = r.dark[static_cast<size_t>((y * kW + x) * 3 + k)];
  };
  Image src(eight ? Rgb8(m.m, kW, kH, fill) : Rgb16(m.m, kW, kH, fill));
  CZrDustRemoval record;
  EXPECT_TRUE(record.AllocateBlob(static_cast<uint32_t>(blob.size())));
  std::copy(blob.begin(), blob.end(), record.GetBlob());
  EXPECT_EQ(record.Prepare(m.m, src.p, store.info, false, direct, nullptr, nullptr), 0);
  const CFltDust::CDustProcess* p = record.GetProcess();
  EXPECT_TRUE(p && p->GetState() == 14);
  if (!p || !p->GetGainMap()) return r;
  r.gain = Pixels(p->GetGainMap());
  r.mask = Pixels(p->GetTextureMask());
  r.table = p->GetToneTable();
  CFltDust filter(m.m);
  EXPECT_EQ(ErrorCode(filter.SetToneTableMode(direct, false)), 0);
  EXPECT_EQ(ErrorCode(filter.SetDustProcess(record.GetProcess(), false)), 0);
  EXPECT_EQ(ErrorCode(PlavexDataConnect(src.p, static_cast<IPlavexDataDestination*>(&filter))), 0);
  long rb = 0;
  const std::vector<uint8_t> rows = zrtest::ReadImageShuffled(static_cast<IPlavexDataSource*>(&filter), order, &rb);
  EXPECT_EQ(ErrorCode(PlavexDataDisconnect(src.p, static_cast<IPlavexDataDestination*>(&filter))), 0);
  r.out.resize(r.clean.size());
  for (long y = 0; y < kH; ++y)
    for (long i = 0; i < kW * 3; ++i)
      r.out[static_cast<size_t>(y * kW * 3 + i)] =
          eight ? rows[static_cast<size_t>(y * rb + i)]
                : static_cast<uint16_t>(rows[static_cast<size_t>(y * rb + 2 * i)] |
                                        (rows[static_cast<size_t>(y * rb + 2 * i + 1)] << 8));
  return r;
}

// The deepest remaining shadow of a spot: the largest relative luminance
// deficit against the clean scene, in linear light when the tone tables
// were used, over the pixels the adapted map darkens near the spot.
double Deficit(const Result& r, const std::vector<uint16_t>& img, const dustfix::DustSpot& s, bool linear) {
  const long reach = static_cast<long>(s.radius) + 6;
  double worst = 0;
  for (long y = std::max(0L, static_cast<long>(s.y) - reach); y < std::min(kH, static_cast<long>(s.y) + reach); ++y)
    for (long x = std::max(0L, static_cast<long>(s.x) - reach); x < std::min(kW, static_cast<long>(s.x) + reach); ++x) {
      if (r.adapted[static_cast<size_t>(y * kW + x)] >= 128) continue;
      double yc = 0, yo = 0;
      for (int k = 0; k < 3; ++k) {
        const uint16_t c = r.clean[static_cast<size_t>((y * kW + x) * 3 + k)];
        const uint16_t o = img[static_cast<size_t>((y * kW + x) * 3 + k)];
        const double w = k == 1 ? 2 : 1;
        yc += w * (linear ? r.table[c] : c);
        yo += w * (linear ? r.table[o] : o);
      }
      worst = std::max(worst, (yc - yo) / yc);
    }
  return worst;
}

// The raw road: a 12-bit mosaic of the sensor (its 6-pixel border dropped
// by the De-Bayer filter), darkened in linear light by the map, which has
// the mosaic's size.
const long kRawW = kW + 12, kRawH = kH + 12;

uint16_t RawSample(long x, long y) {
  const int colour = mosaicfix::CfaColour(mosaicfix::Cfa::kRggb, x, y);
  const double base = colour == 0 ? 1500 + 2 * x : colour == 1 ? 2000 + 2 * y : 1200 + x + y;
  return static_cast<uint16_t>(base + Textured(x - 6, y - 6, 150));
}

// The developed pixels of a mosaic through a De-Bayer filter set up as the
// dust analysis sets it up.
std::vector<uint16_t> Developed(IPlavexManager* m, IPlavexImage* mosaic, const zrdust::ShotParameters& words) {
  zrdust::DustSetupBlock b;
  b.manager = m;
  b.source = mosaic;
  std::vector<uint16_t> t;
  EXPECT_EQ(ErrorCode(zrdust::SetupSourceConversion(&b, words, &t)), 0);
  std::unique_ptr<CDeBayerSingleHQ4Filter> f(b.deBayer);
  EXPECT_EQ(ErrorCode(PlavexDataConnect(mosaic, static_cast<IPlavexDataDestination*>(f.get()))), 0);
  const std::vector<uint8_t> bytes = Pixels(static_cast<IPlavexDataSource*>(f.get()));
  EXPECT_EQ(ErrorCode(PlavexDataDisconnect(mosaic, static_cast<IPlavexDataDestination*>(f.get()))), 0);
  std::vector<uint16_t> v(bytes.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return v;
}

Result RunRaw(long tile, unsigned order) {
  Result r;
  Manager m(tile);
  std::vector<dustfix::DustSpot> spots;
  for (const dustfix::DustSpot& d : kSpots) spots.push_back({d.x + 6, d.y + 6, d.radius, d.core});
  dustfix::DustMapSpec spec;
  spec.width = kRawW;
  spec.height = kRawH;
  spec.pixels = dustfix::SpotMap(kRawW, kRawH, spots);
  const std::vector<uint8_t> blob = dustfix::BuildDustMap(spec);
  ShotStore store;
  ShotStore::Fill(&store, "ZERIN R7S", 4.0, 20);
  store.Cfa(mosaicfix::CfaPattern(mosaicfix::Cfa::kRggb));
  const std::vector<uint8_t> map = AdaptedMap(m.m, blob, &store, kRawW, kRawH);
  Image clean(mosaicfix::MakeMosaicImage(m.m, kRawW, kRawH, RawSample));
  Image dark(mosaicfix::MakeMosaicImage(m.m, kRawW, kRawH, [&](long x, long y) {
    const long mv = map[static_cast<size_t>(y * kRawW + x)];
    const long v = RawSample(x, y);
    return static_cast<uint16_t>(mv >= 128 ? v : v * mv / 128);
  }));
  zrdust::ShotParameters words;
  EXPECT_EQ(ErrorCode(CFltDust::CDustDetector::BuildShotParameters(store.info, &words)), 0);
  r.clean = Developed(m.m, clean.p, words);
  r.dark = Developed(m.m, dark.p, words);
  // The map in image coordinates, for the measurement.
  r.adapted.resize(static_cast<size_t>(kW * kH));
  for (long y = 0; y < kH; ++y)
    for (long x = 0; x < kW; ++x)
      r.adapted[static_cast<size_t>(y * kW + x)] = map[static_cast<size_t>((y + 6) * kRawW + x + 6)];

  CZrDustRemoval record;
  EXPECT_TRUE(record.AllocateBlob(static_cast<uint32_t>(blob.size())));
  std::copy(blob.begin(), blob.end(), record.GetBlob());
  EXPECT_EQ(record.Prepare(m.m, dark.p, store.info, false, true, nullptr, nullptr), 0);
  const CFltDust::CDustProcess* p = record.GetProcess();
  EXPECT_TRUE(p && p->GetState() == 14 && p->IsRawMosaic() && p->IsLinear());
  if (!p || !p->GetGainMap()) return r;
  EXPECT_EQ(p->GetWidth(), kW);
  EXPECT_EQ(p->GetHeight(), kH);
  r.gain = Pixels(p->GetGainMap());
  r.mask = Pixels(p->GetTextureMask());
  r.table = p->GetToneTable();
  // The filter works in linear light on the developed image.
  zrdust::DustSetupBlock b;
  b.manager = m.m;
  b.source = dark.p;
  std::vector<uint16_t> t;
  EXPECT_EQ(ErrorCode(zrdust::SetupSourceConversion(&b, words, &t)), 0);
  std::unique_ptr<CDeBayerSingleHQ4Filter> develop(b.deBayer);
  EXPECT_EQ(ErrorCode(PlavexDataConnect(dark.p, static_cast<IPlavexDataDestination*>(develop.get()))), 0);
  CFltDust filter(m.m);
  EXPECT_EQ(ErrorCode(filter.SetDustProcess(record.GetProcess(), false)), 0);
  IPlavexDataSource* developed = static_cast<IPlavexDataSource*>(develop.get());
  EXPECT_EQ(ErrorCode(PlavexDataConnect(developed, static_cast<IPlavexDataDestination*>(&filter))), 0);
  long rb = 0;
  const std::vector<uint8_t> rows = zrtest::ReadImageShuffled(static_cast<IPlavexDataSource*>(&filter), order, &rb);
  EXPECT_EQ(ErrorCode(PlavexDataDisconnect(developed, static_cast<IPlavexDataDestination*>(&filter))), 0);
  EXPECT_EQ(ErrorCode(PlavexDataDisconnect(dark.p, static_cast<IPlavexDataDestination*>(develop.get()))), 0);
  r.out.resize(r.clean.size());
  for (long y = 0; y < kH; ++y)
    for (long i = 0; i < kW * 3; ++i)
      r.out[static_cast<size_t>(y * kW * 3 + i)] = static_cast<uint16_t>(
          rows[static_cast<size_t>(y * rb + 2 * i)] | (rows[static_cast<size_t>(y * rb + 2 * i + 1)] << 8));
  return r;
}

struct RgbCase {
  bool eight;
  bool direct;
  Path path;
};

class DustRgbShot : public testing::TestWithParam<RgbCase> {};

TEST_P(DustRgbShot, LosesItsShadowsAndKeepsEverythingElse) {
  // The correction brings a pixel to the mean of a window of at most 9 x 9
  // pixels, which still holds some of the shadow. Measured on these scenes
  // (largest relative luminance deficit of each spot): small spots on the
  // copy and rescale paths at most 0.161 after correction (0.69 before),
  // the widened spots at most 0.277 (0.56 before); every spot deeper than
  // 0.2 loses at least 40 % of its shadow (the worst keeps 53 %), and none
  // gets deeper.
  const double kResidualSmall = 0.17, kResidualWide = 0.29;
  const RgbCase c = GetParam();
  const Result a = RunRgb(16, c.eight, c.direct, c.path, 1);
  const Result b = RunRgb(256, c.eight, c.direct, c.path, 2);
  ASSERT_FALSE(a.out.empty());
  // Tile size and tile order change nothing.
  EXPECT_EQ(a.gain, b.gain);
  EXPECT_EQ(a.mask, b.mask);
  EXPECT_EQ(a.out, b.out);
  long gained = 0, masked = 0;
  for (long i = 0; i < kW * kH; ++i) {
    if (a.mask[static_cast<size_t>(i)] != 0) ++masked;
    if (a.gain[static_cast<size_t>(i)] < 128 && a.mask[static_cast<size_t>(i)] == 0) {
      ++gained;
      continue;
    }
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(a.out[static_cast<size_t>(i * 3 + k)], a.dark[static_cast<size_t>(i * 3 + k)])
          << "pixel " << i % kW << "," << i / kW;
  }
  EXPECT_GT(gained, 0);
  // The spot at the edge of the texture is partly masked.
  EXPECT_GT(masked, 0);
  const std::vector<dustfix::DustSpot>& spots = SpotsOf(static_cast<int>(c.path));
  for (size_t s = 0; s + 1 < spots.size(); ++s) {
    const double before = Deficit(a, a.dark, spots[s], !c.direct);
    const double after = Deficit(a, a.out, spots[s], !c.direct);
    EXPECT_LT(after, c.path == Path::kRescaleWiden ? kResidualWide : kResidualSmall) << "spot " << s;
    EXPECT_LE(after, before + 1e-9) << "spot " << s;
    if (before > 0.2) {
      EXPECT_LT(after, 0.6 * before) << "spot " << s;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPaths, DustRgbShot,
                         testing::Values(RgbCase{false, true, Path::kCopy}, RgbCase{false, true, Path::kRescale},
                                         RgbCase{false, true, Path::kRescaleWiden},
                                         RgbCase{false, false, Path::kCopy}, RgbCase{false, false, Path::kRescale},
                                         RgbCase{false, false, Path::kRescaleWiden},
                                         RgbCase{true, true, Path::kCopy}, RgbCase{true, true, Path::kRescale},
                                         RgbCase{true, true, Path::kRescaleWiden}, RgbCase{true, false, Path::kCopy},
                                         RgbCase{true, false, Path::kRescale},
                                         RgbCase{true, false, Path::kRescaleWiden}),
                         [](const testing::TestParamInfo<RgbCase>& info) {
                           const RgbCase& c = info.param;
                           return std::string(c.eight ? "Rgb8" : "Rgb16") + (c.direct ? "Direct" : "Tone") +
                                  (c.path == Path::kCopy ? "Copy" : c.path == Path::kRescale ? "Rescale" : "RescaleWiden");
                         });

TEST(DustShot, ARawMosaicThroughTheDeBayerRoad) {
  // Measured: at most 0.125 after correction (0.55 before); allowed 0.17.
  const Result a = RunRaw(16, 4);
  const Result b = RunRaw(256, 5);
  ASSERT_FALSE(a.out.empty());
  EXPECT_EQ(a.gain, b.gain);
  EXPECT_EQ(a.mask, b.mask);
  EXPECT_EQ(a.out, b.out);
  for (long i = 0; i < kW * kH; ++i) {
    if (a.gain[static_cast<size_t>(i)] < 128) continue;
    for (int k = 0; k < 3; ++k)
      ASSERT_EQ(a.out[static_cast<size_t>(i * 3 + k)], a.dark[static_cast<size_t>(i * 3 + k)]) << i;
  }
  for (size_t s = 0; s + 1 < kSpots.size(); ++s) {
    const double before = Deficit(a, a.dark, kSpots[s], true);
    const double after = Deficit(a, a.out, kSpots[s], true);
    EXPECT_LT(after, 0.17) << s;
    EXPECT_LE(after, before + 1e-9) << s;
  }
}

}  // namespace
}  // namespace dusttest
