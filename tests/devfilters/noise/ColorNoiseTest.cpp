// Colour-noise reduction: every pixel against a reference written from the
// formulas (weights from the table rule, the 15 x 15 box mean summed
// directly), in both arithmetic forms, plus flat images, the box spike,
// refused spaces, setters and bad strengths.
#include <cmath>
#include <limits>

#include "devfilters/noise/CFltColorNoise.h"
#include "support/devfilters/DevFilterFixture.h"
#include "plavex/PlavexColorSpace.h"
#include "support/platform/PlainForms.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

IPlavexDataDestination* In(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Out(CPlavexFilterBase* f) { return f; }

std::unique_ptr<CFltColorNoise> Make(IPlavexManager* manager, double strength, bool plain) {
  zrtest::PlainForms forms(plain);
  std::unique_ptr<CFltColorNoise> f(new CFltColorNoise(manager));
  EXPECT_EQ(f->UsesMmxForm(), !plain);
  EXPECT_FALSE(Failed(f->SetStrength(strength, false)));
  return f;
}

// A noisy Lab image with edges: L with a step and a ramp, a and b with
// blotches and noise.
void NoisyLab(long x, long y, uint8_t* px) {
  const unsigned h = static_cast<unsigned>(x * 73856093u ^ y * 19349663u);
  const uint16_t L = static_cast<uint16_t>((x < 20 ? 15000 : 45000) + y * 300 + (h & 0x3FF));
  const uint16_t a = static_cast<uint16_t>(32768 + ((x / 5 + y / 7) % 3) * 900 + ((h >> 10) & 0x7FF) - 1024);
  const uint16_t b = static_cast<uint16_t>(30000 + ((h >> 3) % 5000) + (x * y % 13) * 40);
  zrtest::Put16(px, 0, L);
  zrtest::Put16(px, 1, a);
  zrtest::Put16(px, 2, b);
}

// The filter written from its formulas, for a source of w x h.
struct Reference {
  long w, h;
  const std::vector<uint8_t>& rows;
  long rowBytes;

  long Clamp(long v, long n) const { return v < 0 ? 0 : v >= n ? n - 1 : v; }
  long Src(long x, long y, long c) const { return zrtest::Sample16(rows, rowBytes, Clamp(x, w), Clamp(y, h), 3, c); }

  // The pre-filtered sample at any position: L as it is, a and b the mean
  // of the 15 x 15 box around it (positions outside clamped).
  long Box(long x, long y, long c) const {
    if (c == 0) return Src(x, y, 0);
    long sum = 0;
    for (long dy = -7; dy <= 7; ++dy)
      for (long dx = -7; dx <= 7; ++dx) sum += Src(x + dx, y + dy, c);
    return sum / 225;
  }

  std::vector<uint16_t> Run(double strength, bool mmx) const {
    const CFltColorNoise::Parameters p = CFltColorNoise::ParametersFor(strength);
    uint16_t table[4096];
    const double cst = (-1.0 / (p.sigma * p.sigma)) / 256.0;
    for (long i = 0; i < 4096; ++i) table[i] = static_cast<uint16_t>(std::exp(double(i) * i * cst) * 1337.0 + 0.5);
    table[0] = 1337;
    const long k = p.radius, m = k + 8;
    // Samples of the window pass around the image (prefiltered or not).
    std::vector<long> s(static_cast<size_t>((w + 2 * m) * (h + 2 * m) * 3));
    auto at = [&](long x, long y, long c) -> long& {
      return s[static_cast<size_t>(((y + m) * (w + 2 * m) + x + m) * 3 + c)];
    };
    for (long y = -k; y < h + k; ++y)
      for (long x = -k; x < w + k; ++x)
        for (long c = 0; c < 3; ++c) at(x, y, c) = p.prefilter ? Box(x, y, c) : Src(x, y, c);
    std::vector<uint16_t> out(static_cast<size_t>(w * h * 3));
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        for (long c = 0; c < 3; ++c) {
          const long centre = at(x, y, c);
          unsigned long W = 0, S = 0;
          for (long dy = -k; dy <= k; ++dy)
            for (long dx = -k; dx <= k; ++dx) {
              const long n = at(x + dx, y + dy, c);
              const unsigned long wt = table[std::labs(n - centre) >> 4];
              W += wt;
              S += wt * (mmx ? n / 2 : n);
            }
          out[static_cast<size_t>((y * w + x) * 3 + c)] = static_cast<uint16_t>((mmx ? 2 * S : S) / W);
        }
    return out;
  }
};

long CountDifferences(const std::vector<uint8_t>& got, long rowBytes, const std::vector<uint16_t>& want, long w,
                      long h) {
  long bad = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      for (long c = 0; c < 3; ++c)
        if (zrtest::Sample16(got, rowBytes, x, y, 3, c) != want[static_cast<size_t>((y * w + x) * 3 + c)]) ++bad;
  return bad;
}

}  // namespace

TEST(ColorNoiseParameters, StrengthTable) {
  struct Row {
    double strength, sigma;
    long radius;
    bool prefilter;
  } rows[] = {{0.3, 1.03, 1, false}, {0.49, 1.049, 1, false},    {0.5, 5.0, 2, false},  {0.89, 5.14625, 2, false},
              {0.9, 5.15, 2, true},  {0.905, 5.151875, 2, true}, {0.91, 20.0, 3, true}, {1.0, 20.0, 3, true}};
  for (const Row& r : rows) {
    const CFltColorNoise::Parameters p = CFltColorNoise::ParametersFor(r.strength);
    EXPECT_NEAR(p.sigma, r.sigma, 1e-12) << r.strength;
    EXPECT_EQ(p.radius, r.radius) << r.strength;
    EXPECT_EQ(p.prefilter, r.prefilter) << r.strength;
  }
}

TEST(ColorNoiseParameters, WeightTable) {
  uint16_t t[4096];
  CFltColorNoise::BuildWeightTable(5.0, t);
  EXPECT_EQ(t[0], 1337);
  EXPECT_EQ(t[80], static_cast<uint16_t>(1337 * std::exp(-1.0) + 0.5));
  EXPECT_EQ(t[4095], 0);
  for (long i = 1; i < 4096; ++i) EXPECT_LE(t[i], t[i - 1]);
  // A sigma of 0 (strength -10) keeps the centre's weight.
  CFltColorNoise::BuildWeightTable(0.0, t);
  EXPECT_EQ(t[0], 1337);
  EXPECT_EQ(t[1], 0);
  // The MMX form's division by 225 equals the plain one for every sum of
  // 225 16-bit samples.
  for (uint32_t s = 0; s <= 225u * 65535u; ++s)
    if (CFltColorNoise::DivideBy225Mmx(s) != s / 225u) FAIL() << s;
}

class ColorNoise : public DevFilterTest {};

TEST_P(ColorNoise, MatchesReference) {
  const long w = 37, h = 29;
  IPlavexImage* src = Image(w, h, plavex::kCsLab16, NoisyLab);
  ASSERT_NE(src, nullptr);
  long srcRowBytes = 0;
  const std::vector<uint8_t> in = zrtest::ReadImage(src, &srcRowBytes);
  const Reference ref{w, h, in, srcRowBytes};
  for (double strength : {0.3, 0.49, 0.5, 0.9, 0.91, 1.0}) {
    for (bool plain : {false, true}) {
      std::vector<uint8_t> out;
      long rowBytes = 0;
      ASSERT_TRUE(zrtest::SameInEveryOrder(
          src, [&] { return Make(manager, strength, plain); }, &out, &rowBytes));
      EXPECT_EQ(CountDifferences(out, rowBytes, ref.Run(strength, !plain), w, h), 0)
          << "strength " << strength << (plain ? " plain" : " mmx");
      auto f = Make(manager, strength, plain);
      EXPECT_TRUE(zrtest::PartialEqualsWhole(f.get(), src, tileSize)) << strength;
    }
  }
}

// Flat images: the plain form returns them unchanged at every strength; the
// MMX form gives an odd value v as v - 1.
TEST_P(ColorNoise, FlatImages) {
  for (uint16_t v : {uint16_t(0), uint16_t(1000), uint16_t(40001), uint16_t(65535)}) {
    IPlavexImage* src = Image(21, 19, plavex::kCsLab16, [v](long, long, uint8_t* px) {
      for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, v);
    });
    for (double strength : {0.3, 0.6, 0.9, 1.0}) {
      for (bool plain : {false, true}) {
        auto f = Make(manager, strength, plain);
        long rowBytes = 0;
        std::vector<uint8_t> out = zrtest::RunFilter(f.get(), src, zrtest::kOrderShuffled, &rowBytes);
        ASSERT_FALSE(out.empty());
        const uint16_t want = (plain || v % 2 == 0) ? v : uint16_t(v - 1);
        for (long y = 0; y < 19; ++y)
          for (long x = 0; x < 21; ++x)
            for (long c = 0; c < 3; ++c) ASSERT_EQ(zrtest::Sample16(out, rowBytes, x, y, 3, c), want);
      }
    }
  }
}

// With the pre-filter on, one pixel whose a exceeds a flat plane by D
// raises the box mean within 7 rows and columns by floor(D / 225); L keeps
// its sharp edge.
TEST_P(ColorNoise, BoxSpike) {
  const long w = 40, h = 36, sx = 17, sy = 15;
  const uint16_t D = 22725;  // floor(D / 225) = 101
  IPlavexImage* src = Image(w, h, plavex::kCsLab16, [&](long x, long y, uint8_t* px) {
    zrtest::Put16(px, 0, x < 20 ? 20000 : 50000);
    zrtest::Put16(px, 1, static_cast<uint16_t>(30000 + (x == sx && y == sy ? D : 0)));
    zrtest::Put16(px, 2, 32768);
  });
  for (bool plain : {false, true}) {
    auto f = Make(manager, 1.0, plain);
    long rowBytes = 0;
    std::vector<uint8_t> out = zrtest::RunFilter(f.get(), src, zrtest::kOrderRows, &rowBytes);
    ASSERT_FALSE(out.empty());
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) {
        EXPECT_EQ(zrtest::Sample16(out, rowBytes, x, y, 3, 0), x < 20 ? 20000 : 50000);
        const long d = std::max(std::labs(x - sx), std::labs(y - sy));
        const long a = zrtest::Sample16(out, rowBytes, x, y, 3, 1);
        if (d <= 4) {
          EXPECT_EQ(a, 30101 - (plain ? 0 : 1)) << x << "," << y;
        } else if (d > 10) {
          EXPECT_EQ(a, 30000) << x << "," << y;
        }
      }
  }
}

TEST_P(ColorNoise, RefusesOtherSpacesAndLeavesTheTile) {
  for (long space : {plavex::kCsRgb16, plavex::kCsLab8, plavex::kCsGrey16, plavex::kCsLch16}) {
    zrtest::TilePassProbe<CFltColorNoise> f(manager);
    zrtest::ExpectRefusedTile(&f, Image(20, 20, space, NoisyLab),
                              Image(20, 20, plavex::kCsLab16, [](long, long, uint8_t* px) { px[0] = 0x5A; }),
                              kPlavexErrColorSpace, "Bad source data color space");
  }
}

TEST_P(ColorNoise, Strengths) {
  IPlavexImage* src = Image(24, 18, plavex::kCsLab16, NoisyLab);
  CFltColorNoise f(manager);
  zrtest::NotifyRecorder rec;
  PlavexDataConnect(src, In(&f));
  PlavexDataConnect(Out(&f), &rec);
  EXPECT_EQ(f.GetStrength(), 0.5);
  long rowBytes = 0;
  std::vector<uint8_t> at05 = zrtest::ReadImage(Out(&f), &rowBytes);
  EXPECT_FALSE(f.IsTableDirty());
  ASSERT_FALSE(Failed(f.SetStrength(0.5, true)));
  EXPECT_TRUE(rec.entries.empty());
  EXPECT_FALSE(f.IsTableDirty());
  ASSERT_FALSE(Failed(f.SetStrength(1.0, true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 24, 18));
  EXPECT_TRUE(f.IsTableDirty());
  EXPECT_NE(zrtest::ReadImage(Out(&f), &rowBytes), at05);
  // Non-finite strengths are refused; the stored one stays.
  EXPECT_EQ(ErrorCode(f.SetStrength(std::numeric_limits<double>::quiet_NaN(), true)), 1014);
  EXPECT_EQ(ErrorCode(f.SetStrength(-std::numeric_limits<double>::infinity(), true)), 1014);
  EXPECT_EQ(f.GetStrength(), 1.0);
  EXPECT_EQ(rec.entries.size(), 1u);
  // Strength -10 gives sigma 0: only equal samples count, no division by 0.
  ASSERT_FALSE(Failed(f.SetStrength(-10.0, false)));
  long srcRowBytes = 0;
  const std::vector<uint8_t> in = zrtest::ReadImage(src, &srcRowBytes);
  const Reference ref{24, 18, in, srcRowBytes};
  EXPECT_EQ(CountDifferences(zrtest::ReadImage(Out(&f), &rowBytes), rowBytes, ref.Run(-10.0, f.UsesMmxForm()), 24, 18),
            0);
  PlavexDataDisconnect(Out(&f), &rec);
  PlavexDataDisconnect(src, In(&f));
}

INSTANTIATE_TEST_SUITE_P(Tiles, ColorNoise, ZR_DEV_TILE_SIZES);
