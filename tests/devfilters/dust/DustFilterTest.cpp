// The dust filter: the gain table, the eight passes, the centred map (and
// pixels outside it), refused sources and tone tables, notifications, and a
// context that its owner drops while the filter uses it.
#include <gtest/gtest.h>

#include <memory>

#include "DustTestSupport.h"
#include "devfilters/dust/ZrDustGainTable.h"
#include "support/display/DisplayTestSupport.h"
#include "support/framework/NotifyRecorder.h"
#include "support/framework/SpySource.h"

namespace dusttest {
namespace {

// A done context restored from a stored form with this gain map.
std::unique_ptr<CFltDust::CDustProcess> Context(IPlavexManager* m, long w, long h, const std::vector<uint8_t>& gain,
                                                uint32_t entries = 0x20000, std::vector<uint16_t> table = {}) {
  dustfix::StoredContextSpec spec;
  spec.width = w;
  spec.height = h;
  spec.gain = gain;
  spec.mask.assign(gain.size(), 0);
  spec.entries = entries;
  spec.table = std::move(table);
  const std::vector<uint8_t> stored = dustfix::BuildStoredContext(spec);
  std::unique_ptr<CFltDust::CDustProcess> p(new CFltDust::CDustProcess(m));
  EXPECT_EQ(ErrorCode(p->Restore(static_cast<uint32_t>(stored.size()), stored.data())), 0);
  return p;
}

// Tone tables for the tests: 16 bits forward v / 2, inverse 2 l; 8 bits
// forward 100 v, inverse l / 100 up to 255.
std::vector<uint16_t> HalvingTable() {
  std::vector<uint16_t> t(0x20000);
  for (long v = 0; v < 65536; ++v) {
    t[v] = static_cast<uint16_t>(v / 2);
    t[65536 + v] = static_cast<uint16_t>(v * 2 > 65535 ? 65535 : v * 2);
  }
  return t;
}
std::vector<uint16_t> HundredTable() {
  std::vector<uint16_t> t(0x10100);
  for (long v = 0; v < 256; ++v) t[v] = static_cast<uint16_t>(v * 100);
  for (long l = 0; l < 65536; ++l) t[256 + l] = static_cast<uint16_t>(l / 100 > 255 ? 255 : l / 100);
  return t;
}

// The output of a filter on a source.
std::vector<uint8_t> FilterOutput(CFltDust* filter, IPlavexDataSource* source, long* rowBytes) {
  EXPECT_EQ(ErrorCode(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(filter))), 0);
  std::vector<uint8_t> out = zrtest::ReadImageShuffled(static_cast<IPlavexDataSource*>(filter), 3, rowBytes);
  EXPECT_EQ(ErrorCode(PlavexDataDisconnect(source, static_cast<IPlavexDataDestination*>(filter))), 0);
  return out;
}

uint16_t At16(const std::vector<uint8_t>& rows, long rowBytes, long x, long y, long ch, long c) {
  const uint8_t* p = rows.data() + y * rowBytes + (x * ch + c) * 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

TEST(DustFilter, GainTableGivesTheRatioOfTheMapValue) {
  const zrdust::DustGain* t = zrdust::DustGainTable();
  EXPECT_EQ(t[0].shift, 0);
  EXPECT_EQ(t[0].gain, 65535);
  EXPECT_EQ(t[1].shift, 9);
  EXPECT_EQ(t[127].shift, 22);
  EXPECT_EQ(t[64].shift, 15);
  EXPECT_EQ(t[64].gain, 32768);
  for (int m = 1; m < 128; ++m) {
    EXPECT_GE(t[m].gain, 32768) << m;
    // The smallest shift: one less would leave the gain below 32768.
    EXPECT_LT((static_cast<uint64_t>(128 - m) << (t[m].shift - 1)) / m, 32768u) << m;
  }
}

TEST(DustFilter, BrightensEachPassAndCopiesCleanPixels) {
  Manager m;
  // Map values by column: 0, 64, 127, 100, 32, 128, 200, 255.
  const uint8_t kMap[8] = {0, 64, 127, 100, 32, 128, 200, 255};
  const long w = 8, h = 3;
  std::vector<uint8_t> gain(w * h);
  for (long i = 0; i < w * h; ++i) gain[i] = kMap[i % w];
  auto context16 = Context(m.m, w, h, gain, 0x20000, HalvingTable());
  auto context8 = Context(m.m, w, h, gain, 0x10100, HundredTable());
  // 16 bits: v = 1000 in the first channel, 1270 in the second, 40000 in
  // the third (0 in the first row).
  Image rgb16(Rgb16(m.m, w, h, [](long, long y, uint16_t v[3]) {
    v[0] = y == 0 ? 0 : 1000;
    v[1] = 1270;
    v[2] = 40000;
  }));
  Image grey8(Grey8(m.m, w, h, [](long x, long) { return static_cast<uint8_t>(40 + x); }));
  for (bool direct : {true, false}) {
    CFltDust filter(m.m);
    ASSERT_EQ(ErrorCode(filter.SetToneTableMode(direct, false)), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(context16.get(), false)), 0);
    long rb = 0;
    const std::vector<uint8_t> out = FilterOutput(&filter, rgb16.p, &rb);
    ASSERT_FALSE(out.empty());
    // Halving forward and doubling inverse tables make the tone passes
    // give the direct results (up to the halving of odd values).
    EXPECT_EQ(At16(out, rb, 0, 0, 3, 0), 0);  // 0 stays 0 under map value 0
    EXPECT_EQ(At16(out, rb, 0, 1, 3, 0), 65535);
    EXPECT_EQ(At16(out, rb, 1, 1, 3, 0), 2000);  // 64 doubles
    EXPECT_EQ(At16(out, rb, 2, 1, 3, 1), direct ? 1279 : 1278);  // 127: one less than 1280
    EXPECT_EQ(At16(out, rb, 3, 1, 3, 0), direct ? 1279 : 1278);  // 100
    EXPECT_EQ(At16(out, rb, 4, 1, 3, 2), 65535);  // 32 clamps
    for (long x = 5; x < 8; ++x) {
      EXPECT_EQ(At16(out, rb, x, 1, 3, 0), 1000);
      EXPECT_EQ(At16(out, rb, x, 1, 3, 2), 40000);
    }
  }
  for (bool direct : {true, false}) {
    CFltDust filter(m.m);
    ASSERT_EQ(ErrorCode(filter.SetToneTableMode(direct, false)), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(context8.get(), false)), 0);
    long rb = 0;
    const std::vector<uint8_t> out = FilterOutput(&filter, grey8.p, &rb);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 82);  // 41 doubled
    EXPECT_EQ(out[5], 45);
    EXPECT_EQ(out[7], 47);
  }
}

TEST(DustFilter, TheMapIsCentredAndPixelsOutsideItAreCopied) {
  Manager m(16);
  const long w = 50, h = 40;
  Image src(Rgb16(m.m, w, h, [](long x, long y, uint16_t v[3]) { v[0] = v[1] = v[2] = static_cast<uint16_t>(100 + x + y); }));
  // A map 20 wider and 10 taller: image pixel (x, y) reads (x + 10, y + 5).
  {
    std::vector<uint8_t> gain(70 * 50, 255);
    gain[(5 + 7) * 70 + (10 + 3)] = 64;
    auto ctx = Context(m.m, 70, 50, gain);
    CFltDust filter(m.m);
    ASSERT_EQ(ErrorCode(filter.SetToneTableMode(true, false)), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(ctx.get(), false)), 0);
    long rb = 0;
    const std::vector<uint8_t> out = FilterOutput(&filter, src.p, &rb);
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        ASSERT_EQ(At16(out, rb, x, y, 3, 1), (x == 3 && y == 7 ? 2 : 1) * (100 + x + y)) << x << "," << y;
  }
  // A map 3 wider uses offset 1.
  {
    std::vector<uint8_t> gain(53 * 40, 255);
    gain[0 * 53 + 1] = 64;
    auto ctx = Context(m.m, 53, 40, gain);
    CFltDust filter(m.m);
    ASSERT_EQ(ErrorCode(filter.SetToneTableMode(true, false)), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(ctx.get(), false)), 0);
    long rb = 0;
    const std::vector<uint8_t> out = FilterOutput(&filter, src.p, &rb);
    EXPECT_EQ(At16(out, rb, 0, 0, 3, 0), 200);
    EXPECT_EQ(At16(out, rb, 1, 0, 3, 0), 101);
  }
  // A map smaller than the image: outside it nothing changes, even next to
  // an edge of darkened map values.
  {
    std::vector<uint8_t> gain(30 * 20, 64);
    auto ctx = Context(m.m, 30, 20, gain);
    CFltDust filter(m.m);
    ASSERT_EQ(ErrorCode(filter.SetToneTableMode(true, false)), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(ctx.get(), false)), 0);
    long rb = 0;
    const std::vector<uint8_t> out = FilterOutput(&filter, src.p, &rb);
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) {
        const bool inside = x >= 10 && x < 40 && y >= 10 && y < 30;
        ASSERT_EQ(At16(out, rb, x, y, 3, 2), (inside ? 2 : 1) * (100 + x + y)) << x << "," << y;
      }
  }
}

// A source that reports another colour space than its pixels have.
class RelabelledSource : public zrtest::SpySource {
 public:
  RelabelledSource(const IPlavexDataSource* inner, long cs) : SpySource(inner), m_cs(cs) {}
  IPlavexError* GetColorSpace(long* cs) const override {
    *cs = m_cs;
    return nullptr;
  }
  long m_cs;
};

TEST(DustFilter, RefusesSourcesAndToneTablesItCannotWorkWith) {
  Manager m;
  auto ctx16 = Context(m.m, 20, 20, std::vector<uint8_t>(400, 64), 0x20000);
  auto ctx8 = Context(m.m, 20, 20, std::vector<uint8_t>(400, 64), 0x10100);
  Image rgb16(Rgb16(m.m, 20, 20, [](long, long, uint16_t v[3]) { v[0] = v[1] = v[2] = 7; }));
  Image rgb8(Rgb8(m.m, 20, 20, [](long, long, uint16_t v[3]) { v[0] = v[1] = v[2] = 7; }));
  Image cmyk(zrtest::MakeImage(m.m, 20, 20, plavex::kCsCmyk8, nullptr));
  Image grey32(zrtest::MakeImage(m.m, 20, 20, plavex::ColorSpaceCode(32, 1, 0, 1), nullptr));
  Image two(zrtest::MakeImage(m.m, 20, 20, plavex::ColorSpaceCode(8, 2, 2, 1), nullptr));
  RelabelledSource twelve(rgb16.p, static_cast<long>(plavex::ColorSpaceCode(12, 3, 2, 1)));
  struct Case {
    const char* name;
    IPlavexDataSource* source;
    CFltDust::CDustProcess* ctx;
    bool direct;
    long code;
  } cases[] = {
      {"four channels", cmyk.p, ctx16.get(), true, 1013},
      {"two channels", two.p, ctx16.get(), true, 1013},
      {"32-bit samples", grey32.p, ctx16.get(), true, 1013},
      // A code of 36 bits a pixel: the filter's cache refuses it first.
      {"12-bit samples", &twelve, ctx16.get(), true, 1010},
      {"a 16-bit source on an 8-bit table", rgb16.p, ctx8.get(), false, 1013},
      {"an 8-bit source on a 16-bit table", rgb8.p, ctx16.get(), false, 1013},
      {"a 16-bit source on an 8-bit table, direct", rgb16.p, ctx8.get(), true, 0},
  };
  for (const Case& c : cases) {
    CFltDust filter(m.m);
    ASSERT_EQ(ErrorCode(filter.SetToneTableMode(c.direct, false)), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(c.ctx, false)), 0);
    ASSERT_EQ(ErrorCode(PlavexDataConnect(c.source, static_cast<IPlavexDataDestination*>(&filter))), 0);
    void* data = nullptr;
    EXPECT_EQ(ErrorCode(filter.LockTile(&data, 0, 0, nullptr)), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(ErrorCode(filter.UnlockTile(0, 0)), 0);
    }
    ASSERT_EQ(ErrorCode(PlavexDataDisconnect(c.source, static_cast<IPlavexDataDestination*>(&filter))), 0);
  }
}

TEST(DustFilter, NotifiesOnlyOnChange) {
  Manager m;
  Image src(Rgb16(m.m, 30, 20, [](long, long, uint16_t v[3]) { v[0] = v[1] = v[2] = 500; }));
  auto a = Context(m.m, 30, 20, std::vector<uint8_t>(600, 64));
  auto same = Context(m.m, 30, 20, std::vector<uint8_t>(600, 64));
  CFltDust filter(m.m);
  EXPECT_TRUE(filter.IsCopyThrough());
  EXPECT_EQ(filter.GetFilterCode(), PLAVEX_FOURCC('d', 'u', 's', 't'));
  EXPECT_STREQ(filter.GetFilterDescription(), "Image Clarto");
  ASSERT_EQ(ErrorCode(PlavexDataConnect(src.p, static_cast<IPlavexDataDestination*>(&filter))), 0);
  zrtest::NotifyRecorder rec;
  ASSERT_EQ(ErrorCode(PlavexDataConnect(static_cast<IPlavexDataSource*>(&filter), &rec)), 0);
  ASSERT_EQ(ErrorCode(filter.SetDustProcess(a.get(), true)), 0);
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].code, IPlavexDataDestination::kNotifyData);
  EXPECT_EQ(rec.entries[0].rect.right, 30);
  EXPECT_EQ(rec.entries[0].rect.bottom, 20);
  EXPECT_FALSE(filter.IsCopyThrough());
  // An equal context, and the same mode again, change nothing.
  ASSERT_EQ(ErrorCode(filter.SetDustProcess(same.get(), true)), 0);
  ASSERT_EQ(ErrorCode(filter.SetToneTableMode(false, true)), 0);
  EXPECT_EQ(rec.entries.size(), 1u);
  ASSERT_EQ(ErrorCode(filter.SetToneTableMode(true, true)), 0);
  EXPECT_EQ(rec.entries.size(), 2u);
  // No context: the source shows through.
  ASSERT_EQ(ErrorCode(filter.SetDustProcess(nullptr, true)), 0);
  EXPECT_EQ(rec.entries.size(), 3u);
  EXPECT_TRUE(filter.IsCopyThrough());
  long rb = 0, srb = 0;
  EXPECT_EQ(zrtest::ReadImage(static_cast<IPlavexDataSource*>(&filter), &rb), zrtest::ReadImage(src.p, &srb));
  // A context that is not done counts as a change each time and shows the
  // source through.
  CFltDust::CDustProcess fresh(m.m);
  ASSERT_EQ(ErrorCode(filter.SetDustProcess(&fresh, true)), 0);
  ASSERT_EQ(ErrorCode(filter.SetDustProcess(&fresh, true)), 0);
  EXPECT_EQ(rec.entries.size(), 5u);
  EXPECT_TRUE(filter.IsCopyThrough());
  ASSERT_EQ(ErrorCode(PlavexDataDisconnect(static_cast<IPlavexDataSource*>(&filter), &rec)), 0);
  ASSERT_EQ(ErrorCode(PlavexDataDisconnect(src.p, static_cast<IPlavexDataDestination*>(&filter))), 0);
}

TEST(DustFilter, KeepsWorkingWhenTheOwnerDropsTheContext) {
  Manager m(16);
  Image src(Rgb16(m.m, 40, 40, [](long x, long, uint16_t v[3]) { v[0] = v[1] = v[2] = static_cast<uint16_t>(300 + x); }));
  CFltDust filter(m.m);
  ASSERT_EQ(ErrorCode(filter.SetToneTableMode(true, false)), 0);
  {
    auto ctx = Context(m.m, 40, 40, std::vector<uint8_t>(1600, 64));
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(ctx.get(), false)), 0);
  }
  // The context is gone; the filter works from its own twin.
  long rb = 0;
  const std::vector<uint8_t> out = FilterOutput(&filter, src.p, &rb);
  for (long x = 0; x < 40; ++x) ASSERT_EQ(At16(out, rb, x, 39, 3, 0), 2 * (300 + x));
}

}  // namespace
}  // namespace dusttest
