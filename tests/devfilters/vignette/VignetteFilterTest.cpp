// The vignetting filter: gain codes, tables and pixels against a reference
// made from the model's samples, setters, notifications and bad input.
#include <cmath>
#include <cstring>
#include <limits>

#include "devfilters/vignette/CFltVignette.h"
#include "devfilters/vignette/VignetteGainCode.h"
#include "support/devfilters/DevFilterFixture.h"
#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

IPlavexDataDestination* In(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Out(CPlavexFilterBase* f) { return f; }

// Settings of a filter, applied to a new one.
struct Settings {
  const uint8_t* lens = nullptr;
  double diagonal = 0;  // 0: the default sensor
  double fNumber = 0;
  double amount = 0.5;
  double pixelScale = 1.0;
};

// plain: the filter made without SSE2 lanes (the plain row loop).
std::unique_ptr<CFltVignette> Make(IPlavexManager* manager, const Settings& s, bool plain = false) {
  zrwin::SetPlainFormsForTest(plain);
  std::unique_ptr<CFltVignette> f(new CFltVignette(manager));
  zrwin::SetPlainFormsForTest(false);
  EXPECT_FALSE(Failed(f->SetLensData(s.lens, false)));
  if (s.diagonal > 0) {
    EXPECT_FALSE(Failed(f->SetSensorDiagonal(s.diagonal, false)));
  }
  EXPECT_FALSE(Failed(f->SetFNumber(s.fNumber, false)));
  EXPECT_FALSE(Failed(f->SetAmount(s.amount, false)));
  EXPECT_FALSE(Failed(f->SetPixelScale(s.pixelScale, false)));
  return f;
}

// The gain code of every pixel of a width x height image, from the model's
// samples by the table rules: radial entries four per pixel of radius, the
// quadrant distances half a pixel off for even half sizes.
std::vector<uint16_t> ReferenceCodes(const Settings& s, long w, long h) {
  CFltVignette::GainSamples g;
  const double diagonal = s.diagonal > 0 ? s.diagonal : std::sqrt(23.6 * 23.6 + 15.48 * 15.48);
  CFltVignette::ComputeGainSamples(s.lens, diagonal, s.fNumber, &g);
  const long D = static_cast<long>(std::sqrt(double(w) * w + s.pixelScale * s.pixelScale * double(h) * h));
  const long L = 4 * (D / 2) + 1;
  const long W2 = (w + 1) / 2, H2 = (h + 1) / 2;
  std::vector<uint16_t> codes(static_cast<size_t>(w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const long j = std::labs((2 * y + 1 - h) / 2), i = std::labs((2 * x + 1 - w) / 2);
      const double ci = (W2 % 2) ? i : i + 0.5, qj = (H2 % 2) ? j : j + 0.5;
      long e = static_cast<long>(4.0 * std::sqrt(ci * ci + s.pixelScale * s.pixelScale * qj * qj));
      e = std::min(e, L - 1);
      const double t = e * 20.0 / L;
      const long k = static_cast<long>(t);
      codes[static_cast<size_t>(y * w + x)] = zrvignette::EncodeGain(g.gain[k] + (t - k) * (g.gain[k + 1] - g.gain[k]));
    }
  return codes;
}

// One sample through a gain code, written from the rule: delta limited to
// 65535, q = p + delta * A / 8192 truncated, clamped to the channel range.
long ReferenceSample(uint16_t code, long p, double amount, long maxValue) {
  const long e = code >> 12;
  long double gain;
  if (code == 0xFFFF)
    gain = 32768;
  else if (e == 0)
    gain = code / 4096.0L;
  else
    gain = (4096 + (code & 0xFFF)) / std::pow(2.0L, 13 - e);
  long double delta = std::floor(gain * p);
  if (delta > 65535) delta = 65535;
  long double a = std::trunc(amount * 8192.0);
  a = std::max(-2147483647.0L, std::min(2147483647.0L, a));
  const long double q = p + std::trunc(delta * a / 8192.0L);
  return q <= 0 ? 0 : q >= maxValue ? maxValue : static_cast<long>(q);
}

void Pattern8(long x, long y, uint8_t* px) {
  for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>((x * 37 + y * 11 + c * 60) % 256);
}
void Pattern16(long x, long y, uint8_t* px) {
  for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, static_cast<uint16_t>((x * 1237 + y * 3011 + c * 20000) % 65536));
}

}  // namespace

TEST(VignetteGainCode, Codes) {
  using zrvignette::EncodeGain;
  EXPECT_EQ(EncodeGain(0.0), 0x0000);
  EXPECT_EQ(EncodeGain(0.25), 0x0400);
  EXPECT_EQ(EncodeGain(0.6), 0x0999);
  EXPECT_EQ(EncodeGain(1.0), 0x1000);
  EXPECT_EQ(EncodeGain(1.5), 0x1800);
  EXPECT_EQ(EncodeGain(3.0), 0x2800);
  EXPECT_EQ(EncodeGain(8192.0), 0xE000);
  EXPECT_EQ(EncodeGain(20000.0), 0xF000 | 904);
  // Degenerate gains: no number and negatives give 0, huge ones the mark.
  EXPECT_EQ(EncodeGain(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(EncodeGain(-0.5), 0);
  EXPECT_EQ(EncodeGain(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(EncodeGain(32768.0), 0xFFFF);
  EXPECT_EQ(EncodeGain(std::numeric_limits<double>::infinity()), 0xFFFF);
}

TEST(VignetteGainCode, Decoding) {
  using zrvignette::GainDelta;
  EXPECT_EQ(GainDelta(0x1000, 1000), 1000u);
  EXPECT_EQ(GainDelta(0x0400, 1000), 250u);
  EXPECT_EQ(GainDelta(0x2800, 100), 300u);
  // Exponents 14 and 15 and the mark decode upwards, limited to 65535.
  EXPECT_EQ(GainDelta(0xE000, 3), 3u * 8192u);
  EXPECT_EQ(GainDelta(0xE000, 65535), 65535u);
  EXPECT_EQ(GainDelta(0xF000, 1), 16384u);
  EXPECT_EQ(GainDelta(0xFFFF, 1), 32768u);
  EXPECT_EQ(GainDelta(0xFFFF, 65535), 65535u);
  EXPECT_EQ(GainDelta(0xFFFF, 0), 0u);
  // The same against the written rule for every exponent.
  for (long e = 0; e < 16; ++e)
    for (long p : {0L, 1L, 255L, 1000L, 65535L}) {
      const uint16_t code = static_cast<uint16_t>((e << 12) | 0x5A5);
      EXPECT_EQ(static_cast<long>(p + GainDelta(code, p) * 4096 / 8192), ReferenceSample(code, p, 0.5, 1L << 30));
    }
}

class VignetteFilter : public DevFilterTest {};

// The Part's small images: the centre of 5 x 5 reads gain 0 and stays; the
// centre of 3 x 3 reads radial entry 2; in 3 x 1 the outer column's index 6
// is limited to the last entry 4.
TEST_P(VignetteFilter, SmallImages) {
  Settings s;
  s.amount = 1.0;
  s.diagonal = 200.0;  // steep gains, so the entries differ
  s.fNumber = 2.0;
  for (auto size : {std::pair<long, long>{5, 5}, {3, 3}, {3, 1}}) {
    const long w = size.first, h = size.second;
    IPlavexImage* src = Image(w, h, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 100; });
    auto f = Make(manager, s);
    long rowBytes = 0;
    std::vector<uint8_t> out = zrtest::RunFilter(f.get(), src, zrtest::kOrderRows, &rowBytes);
    ASSERT_FALSE(out.empty());
    const std::vector<uint16_t> codes = ReferenceCodes(s, w, h);
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        EXPECT_EQ(out[y * rowBytes + x], ReferenceSample(codes[y * w + x], 100, 1.0, 255)) << x << "," << y;
    if (w == 5) {
      EXPECT_EQ(out[2 * rowBytes + 2], 100);
    }
  }
  // The index rules themselves, from the model's samples.
  CFltVignette::GainSamples g;
  CFltVignette::ComputeGainSamples(nullptr, 200.0, 2.0, &g);
  auto entry = [&](long e, long L) {
    const double t = e * 20.0 / L;
    const long k = static_cast<long>(t);
    return zrvignette::EncodeGain(g.gain[k] + (t - k) * (g.gain[k + 1] - g.gain[k]));
  };
  EXPECT_EQ(ReferenceCodes(s, 5, 5)[2 * 5 + 2], 0);
  EXPECT_EQ(ReferenceCodes(s, 3, 3)[1 * 3 + 1], entry(2, 9));
  EXPECT_EQ(ReferenceCodes(s, 3, 1)[0], entry(4, 5));
  EXPECT_EQ(ReferenceCodes(s, 3, 1)[1], entry(2, 5));
}

TEST(VignetteSample, PartExamples) {
  // 16-bit 1000 with gain code 0x1000 (gain 1) and amount 0.5 gives 1500;
  // with 0x0400 (gain 0.25) 1125; 8-bit 250 at gain 1, amount 1 clips.
  EXPECT_EQ(1000 + zrvignette::GainDelta(0x1000, 1000) * 4096 / 8192, 1500u);
  EXPECT_EQ(1000 + zrvignette::GainDelta(0x0400, 1000) * 4096 / 8192, 1125u);
  EXPECT_EQ(ReferenceSample(0x1000, 1000, 0.5, 65535), 1500);
  EXPECT_EQ(ReferenceSample(0x0400, 1000, 0.5, 65535), 1125);
  EXPECT_EQ(ReferenceSample(0x1000, 250, 1.0, 255), 255);
}

// Every pixel of images that are no multiple of either tile size, in every
// colour space the filter takes, against the reference; the same output in
// every tile order.
TEST_P(VignetteFilter, PixelsMatchReference) {
  const uint8_t lens[6] = {40, 48, 35, 60, 60, 72};
  Settings cases[4];
  cases[1].amount = 1.0;
  cases[1].fNumber = 1.4;
  cases[1].pixelScale = 1.25;
  cases[2].lens = lens;
  cases[2].fNumber = 2.8;
  cases[2].amount = -0.7;
  cases[3].diagonal = 200;   // no light at the outer heights
  cases[3].amount = 327.67;  // the largest amount a settings record holds
  struct Space {
    long code, channels, bits;
  } spaces[] = {{plavex::kCsGrey8, 1, 8},  {plavex::kCsRgb8, 3, 8},   {plavex::kCsBgr8, 3, 8},       {plavex::kCsCmyk8, 4, 8},
                {plavex::kCsRgb16, 3, 16}, {plavex::kCsLab16, 3, 16}, {plavex::kCsGrey16, 1, 16}, {plavex::kCsYcc16, 3, 16}};
  // Odd and even widths: the centre column is shared or falls between two.
  for (const auto& size : {std::pair<long, long>{53, 37}, {54, 36}}) {
    const long w = size.first, h = size.second;
    for (const Settings& s : cases) {
      const std::vector<uint16_t> codes = ReferenceCodes(s, w, h);
      for (const Space& sp : spaces) {
        for (bool plain : {false, true}) {
          IPlavexImage* src = Image(w, h, sp.code, sp.bits == 8 ? Pattern8 : Pattern16);
          ASSERT_NE(src, nullptr);
          std::vector<uint8_t> out;
          long rowBytes = 0;
          ASSERT_TRUE(zrtest::SameInEveryOrder(
              src, [&] { return Make(manager, s, plain); }, &out, &rowBytes));
          long srcRowBytes = 0;
          std::vector<uint8_t> in = zrtest::ReadImage(src, &srcRowBytes);
          long bad = 0;
          for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
              for (long c = 0; c < sp.channels; ++c) {
                const uint16_t code = codes[y * w + x];
                long got, want;
                if (sp.bits == 8) {
                  got = out[y * rowBytes + x * sp.channels + c];
                  want = ReferenceSample(code, in[y * srcRowBytes + x * sp.channels + c], s.amount, 255);
                } else {
                  got = zrtest::Sample16(out, rowBytes, x, y, sp.channels, c);
                  want =
                      ReferenceSample(code, zrtest::Sample16(in, srcRowBytes, x, y, sp.channels, c), s.amount, 65535);
                }
                if (got != want && ++bad < 5)
                  ADD_FAILURE() << std::hex << sp.code << (plain ? " plain " : " ") << x << "," << y << "," << c;
              }
          EXPECT_EQ(bad, 0);
          auto f = Make(manager, s, plain);
          EXPECT_TRUE(zrtest::PartialEqualsWhole(f.get(), src, tileSize));
        }
      }
    }
  }
}

TEST_P(VignetteFilter, AmountZeroAndRefusedSpaces) {
  IPlavexImage* src = Image(40, 30, plavex::kCsRgb8, Pattern8);
  Settings s;
  s.amount = 0.0;
  auto f = Make(manager, s);
  long rowBytes = 0, srcRowBytes = 0;
  EXPECT_EQ(zrtest::RunFilter(f.get(), src, zrtest::kOrderRows, &rowBytes), zrtest::ReadImage(src, &srcRowBytes));

  for (long space : {plavex::kCsLab8, plavex::kCsLch8, plavex::kCsIndexed8, plavex::kCsBodyMosaic1}) {
    zrtest::TilePassProbe<CFltVignette> g(manager);
    zrtest::ExpectRefusedTile(&g, Image(20, 20, space, Pattern8),
                              Image(20, 20, plavex::kCsRgb8, [](long, long, uint8_t* px) { px[0] = 0x5A; }), kPlavexErrColorSpace,
                              "Bad source data color space");
  }
}

TEST_P(VignetteFilter, SettersNotifyOnChangeOnly) {
  IPlavexImage* src = Image(30, 20, plavex::kCsRgb8, Pattern8);
  CFltVignette f(manager);
  zrtest::NotifyRecorder rec;
  PlavexDataConnect(src, In(&f));
  PlavexDataConnect(Out(&f), &rec);
  EXPECT_NEAR(f.GetSensorDiagonal(), 28.2239, 1e-4);
  EXPECT_EQ(f.GetSensorWidth(), 23.6);
  long rowBytes = 0;
  std::vector<uint8_t> before = zrtest::ReadImage(Out(&f), &rowBytes);
  ASSERT_FALSE(f.IsTableDirty());
  const long builds = f.GetTableBuildCount();

  const uint8_t lens[6] = {40, 48, 35, 60, 60, 72};
  ASSERT_FALSE(Failed(f.SetLensData(lens, true)));
  ASSERT_FALSE(Failed(f.SetFNumber(4.0, true)));
  ASSERT_FALSE(Failed(f.SetPixelScale(1.5, true)));
  ASSERT_FALSE(Failed(f.SetSensorDiagonal(30.0, true)));
  EXPECT_EQ(f.GetSensorWidth(), 0.0);
  ASSERT_FALSE(Failed(f.SetSensorSize(23.6, 15.48, true)));
  EXPECT_NEAR(f.GetSensorDiagonal(), 28.2239, 1e-4);
  ASSERT_FALSE(Failed(f.SetAmount(0.8, true)));
  ASSERT_EQ(rec.entries.size(), 6u);
  for (const auto& e : rec.entries) {
    EXPECT_EQ(e.code, IPlavexDataDestination::kNotifyData);
    EXPECT_EQ(CPlavexRect(e.rect), CPlavexRect(0, 0, 30, 20));
  }
  zrtest::ReadImage(Out(&f), &rowBytes);
  EXPECT_EQ(f.GetTableBuildCount(), builds + 1);

  // The same values again: nothing sent, nothing dirty.
  rec.entries.clear();
  ASSERT_FALSE(Failed(f.SetLensData(lens, true)));
  ASSERT_FALSE(Failed(f.SetFNumber(4.0, true)));
  ASSERT_FALSE(Failed(f.SetPixelScale(1.5, true)));
  ASSERT_FALSE(Failed(f.SetSensorSize(23.6, 15.48, true)));
  ASSERT_FALSE(Failed(f.SetDefaultSensorSize(true)));
  ASSERT_FALSE(Failed(f.SetAmount(0.8, true)));
  EXPECT_TRUE(rec.entries.empty());
  EXPECT_FALSE(f.IsTableDirty());

  // The amount changes pixels without a table build; the f-number rebuilds.
  std::vector<uint8_t> at08 = zrtest::ReadImage(Out(&f), &rowBytes);
  ASSERT_FALSE(Failed(f.SetAmount(0.2, true)));
  EXPECT_FALSE(f.IsTableDirty());
  std::vector<uint8_t> at02 = zrtest::ReadImage(Out(&f), &rowBytes);
  EXPECT_NE(at02, at08);
  EXPECT_EQ(f.GetTableBuildCount(), builds + 1);
  ASSERT_FALSE(Failed(f.SetFNumber(8.0, false)));
  EXPECT_TRUE(f.IsTableDirty());
  zrtest::ReadImage(Out(&f), &rowBytes);
  EXPECT_EQ(f.GetTableBuildCount(), builds + 2);
  // A disabled filter and notify off send nothing; a null record clears.
  rec.entries.clear();
  ASSERT_FALSE(Failed(f.SetLensData(nullptr, false)));
  ASSERT_FALSE(Failed(f.Enable(false, false)));
  ASSERT_FALSE(Failed(f.SetAmount(0.3, true)));
  EXPECT_TRUE(rec.entries.empty());
  PlavexDataDisconnect(Out(&f), &rec);
  PlavexDataDisconnect(src, In(&f));
}

// Bad parameters are refused and change nothing; degenerate model inputs
// end at once with defined pixels.
TEST_P(VignetteFilter, BadParameters) {
  CFltVignette f(manager);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ErrorCode(f.SetSensorDiagonal(nan, false)), 1014);
  EXPECT_EQ(ErrorCode(f.SetSensorSize(inf, 10, false)), 1014);
  EXPECT_EQ(ErrorCode(f.SetSensorSize(10, nan, false)), 1014);
  EXPECT_EQ(ErrorCode(f.SetSensorSize(1e200, 1e200, false)), 1014);
  EXPECT_EQ(ErrorCode(f.SetFNumber(inf, false)), 1014);
  EXPECT_EQ(ErrorCode(f.SetAmount(nan, false)), 1014);
  EXPECT_EQ(ErrorCode(f.SetPixelScale(-inf, false)), 1014);
  EXPECT_NEAR(f.GetSensorDiagonal(), 28.2239, 1e-4);
  EXPECT_EQ(f.GetFNumber(), 0.0);
  EXPECT_EQ(f.GetAmount(), 0.5);
  EXPECT_EQ(f.GetPixelScale(), 1.0);

  // A distance code of 0 is refused; the stored record stays.
  IPlavexImage* src = Image(41, 23, plavex::kCsRgb16, Pattern16);
  const uint8_t good[6] = {40, 48, 35, 60, 60, 72};
  ASSERT_FALSE(Failed(f.SetLensData(good, false)));
  long rowBytes = 0;
  PlavexDataConnect(src, In(&f));
  std::vector<uint8_t> withGood = zrtest::ReadImage(Out(&f), &rowBytes);
  for (int j = 0; j < 3; ++j) {
    uint8_t bad[6] = {40, 48, 35, 60, 60, 72};
    bad[2 * j] = 0;
    EXPECT_EQ(ErrorCode(f.SetLensData(bad, false)), 1014);
  }
  EXPECT_FALSE(f.IsTableDirty());
  EXPECT_EQ(zrtest::ReadImage(Out(&f), &rowBytes), withGood);

  // A pixel scale that makes the radial table absurd fails the tile (1005)
  // at once, and the filter stays dirty.
  ASSERT_FALSE(Failed(f.SetPixelScale(1e12, false)));
  void* data = nullptr;
  EXPECT_EQ(ErrorCode(Out(&f)->LockTile(&data, 0L, 0L, nullptr)), 1005);
  EXPECT_TRUE(f.IsTableDirty());
  ASSERT_FALSE(Failed(f.SetPixelScale(1.0, false)));
  EXPECT_EQ(zrtest::ReadImage(Out(&f), &rowBytes), withGood);
  PlavexDataDisconnect(src, In(&f));
}

// A table serves only the size it was built for: processing another source
// of another size eagerly, without any size notification, rebuilds it.
TEST_P(VignetteFilter, TableFollowsTheSourceSize) {
  Settings s;
  s.amount = 1.0;
  IPlavexImage* small = Image(21, 17, plavex::kCsRgb8, Pattern8);
  IPlavexImage* large = Image(61, 33, plavex::kCsRgb8, Pattern8);
  IPlavexImage* dest = Blank();
  auto f = Make(manager, s);
  PlavexDataConnect(small, In(f.get()));
  long rowBytes = 0;
  ASSERT_FALSE(zrtest::ReadImage(Out(f.get()), &rowBytes).empty());
  const IPlavexDataSource* list[1] = {large};
  ASSERT_FALSE(Failed(dest->SetSize(61, 33)));
  ASSERT_FALSE(Failed(dest->SetColorSpace(plavex::kCsRgb8)));
  ASSERT_FALSE(Failed(f->Process(list, 1, dest)));
  auto g = Make(manager, s);
  std::vector<uint8_t> want = zrtest::RunFilter(g.get(), large, zrtest::kOrderRows, &rowBytes);
  EXPECT_EQ(zrtest::ReadImage(dest, &rowBytes), want);
  PlavexDataDisconnect(small, In(f.get()));
}

INSTANTIATE_TEST_SUITE_P(Tiles, VignetteFilter, ZR_DEV_TILE_SIZES);
