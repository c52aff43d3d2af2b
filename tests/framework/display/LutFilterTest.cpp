// Lookup-table filter: outputs on small images against values worked out by
// hand from the table definition, depth resampling, errors and the
// unchanged-table rule.
#include <gtest/gtest.h>

#include <vector>

#include "framework/display/CPlavexFilterLut.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/NotifyRecorder.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// The filter is a source to whoever reads it and a destination to the image feeding it, so the
// cast picks the interface that a call such as LockTile or PlavexDataConnect needs.
IPlavexDataSource* Src(CPlavexFilterLut& f) { return static_cast<IPlavexDataSource*>(&f); }
IPlavexDataDestination* Dst(CPlavexFilterLut& f) { return static_cast<IPlavexDataDestination*>(&f); }

}  // namespace

// Every TEST_P below runs once per tile size in ZR_DISPLAY_TILE_SIZES, so an expected value must
// not depend on where tile borders fall.
class LutFilterTest : public DisplayFilterTest {};
INSTANTIATE_TEST_SUITE_P(Tiles, LutFilterTest, ZR_DISPLAY_TILE_SIZES);

// Identity tables of several depths leave 8-bit and 16-bit data unchanged.
TEST_P(LutFilterTest, IdentityTablesOfAnyDepthKeepTheImage) {
  // A depth of 0 marks the run that passes no tables and takes the built-in set. A depth of 1 is
  // the extreme case: the table is just {0, 1}, widened to 0 and 255 for 8-bit data, and entry k
  // becomes 0 + 255 x k / 255 = k.
  struct Case { long space; long bits;
  } cases[] = {{plavex::kCsRgb8, 1},   {plavex::kCsRgb8, 8},   {plavex::kCsRgb8, 10},   {plavex::kCsRgb8, 16},
               {plavex::kCsGrey16, 1}, {plavex::kCsGrey16, 8}, {plavex::kCsGrey16, 16}, {plavex::kCsGrey16, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.space << std::dec << " bits " << c.bits);
    IPlavexImage* image = Image(37, 23, c.space, [](long x, long y, uint8_t* px) {
      for (int i = 0; i < 6; ++i) px[i] = static_cast<uint8_t>(x * 7 + y * 13 + i * 71);
    });
    ASSERT_NE(image, nullptr);
    CPlavexFilterLut lut(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(lut))));
    if (c.bits == 0) {
      ASSERT_FALSE(Failed(lut.SetLUT(nullptr, 0, 0, 0, false)));  // built-in identity set
    } else {
      // The table length must be 2^bits, since SetLUT gets a depth and no length. At 16 bits the
      // last entry is 65535, which still fits an unsigned short.
      std::vector<unsigned short> ramp(1ul << c.bits);
      for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<unsigned short>(k);
      // All three pointers name the same ramp, so the grey cases give the same result whichever
      // table is applied to their single component.
      const unsigned short* t[3] = {ramp.data(), ramp.data(), ramp.data()};
      ASSERT_FALSE(Failed(lut.SetLUT(t, c.bits, c.bits, 3, false)));
    }
    long rb1 = 0, rb2 = 0;
    EXPECT_EQ(zrtest::ReadImage(Src(lut), &rb1), zrtest::ReadImage(image, &rb2));
  }
}

// The first three tables differ, so a swapped component shows up. The fourth is 7 throughout: a
// component mapped through it by mistake would come out as 7. At x = 1, y = 2 the pixel (5, 23,
// 197) must become (250, 11, 152).
TEST_P(LutFilterTest, FourTablesMapEachComponentOfRGB) {
  std::vector<unsigned short> t0(256), t1(256), t2(256), t3(256);
  for (int v = 0; v < 256; ++v) {
    t0[v] = static_cast<unsigned short>(255 - v);
    t1[v] = static_cast<unsigned short>(v / 2);
    t2[v] = static_cast<unsigned short>(v * v / 255);
    t3[v] = 7;
  }
  const unsigned short* tables[4] = {t0.data(), t1.data(), t2.data(), t3.data()};
  // No component wraps within 33 x 18 pixels: red ends at 160, green at 219, and blue stays
  // between 151 and 200.
  IPlavexImage* image = Image(33, 18, plavex::kCsRgb8, [](long x, long y, uint8_t* px) {
    px[0] = static_cast<uint8_t>(x * 5);
    px[1] = static_cast<uint8_t>(y * 11 + x);
    px[2] = static_cast<uint8_t>(200 - x - y);
  });
  CPlavexFilterLut lut(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(lut))));
  ASSERT_FALSE(Failed(lut.SetLUT(tables, 8, 8, 4, false)));
  long rb = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(Src(lut), &rb);
  ASSERT_FALSE(out.empty());
  for (long y = 0; y < 18; ++y)
    for (long x = 0; x < 33; ++x) {
      // Rows are rb bytes apart as reported by ReadImage, which may be more than the 99 bytes that
      // 33 pixels fill.
      const uint8_t* p = out.data() + y * rb + 3 * x;
      uint8_t r = static_cast<uint8_t>(x * 5), g = static_cast<uint8_t>(y * 11 + x), b = static_cast<uint8_t>(200 - x - y);
      ASSERT_EQ(p[0], 255 - r);
      ASSERT_EQ(p[1], g / 2);
      ASSERT_EQ(p[2], b * b / 255);
    }
}

// An 8-bit table on 16-bit data: values at multiples of 257 read the table
// exactly (v x 257), values between are interpolated; a falling table falls
// by exactly one per step.
TEST_P(LutFilterTest, EightBitTableInterpolatesOn16BitGrey) {
  // Neighbouring entries of the falling table lie 257 apart once widened to 16 bits, and so do the
  // inputs that hit them, so the result is 65535 - k. For k = 1000: position 3, remainder 58395,
  // 64764 - 257 x 58395 / 65535 = 64764 - 229 = 64535.
  std::vector<unsigned short> falling(256), steps(256);
  for (int v = 0; v < 256; ++v) {
    falling[v] = static_cast<unsigned short>(255 - v);
    steps[v] = static_cast<unsigned short>((v % 2) ? 255 : 0);
  }
  // 0, 257, 514, 32896 and 65535 are multiples of 257 and hit entries 0, 1, 2, 128 and 255. The
  // others fall between entries, with 256 and 65534 one step short of a hit.
  const uint16_t samples[] = {0, 1, 128, 256, 257, 514, 1000, 32896, 65534, 65535};
  IPlavexImage* image =
      Image(10, 1, plavex::kCsGrey16, [&](long x, long, uint8_t* px) { zrtest::Put16(px, 0, samples[x]); });
  {
    const unsigned short* t[1] = {falling.data()};
    CPlavexFilterLut lut(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(lut))));
    ASSERT_FALSE(Failed(lut.SetLUT(t, 8, 8, 1, false)));
    long rb = 0;
    std::vector<uint8_t> out = zrtest::ReadImage(Src(lut), &rb);
    for (long x = 0; x < 10; ++x) EXPECT_EQ(zrtest::Sample16(out, rb, x, 0, 1, 0), 65535 - samples[x]) << x;
  }
  {
    // T[0] = 0, T[1] = 255: value 128 lies 128 x 255 / 65535 of the way up.
    const unsigned short* t[1] = {steps.data()};
    CPlavexFilterLut lut(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(lut))));
    ASSERT_FALSE(Failed(lut.SetLUT(t, 8, 8, 1, false)));
    long rb = 0;
    std::vector<uint8_t> out = zrtest::ReadImage(Src(lut), &rb);
    // The third argument of Sample16 is an index into samples, not a sample value: 2 stands for
    // 128, 4 for 257, 5 for 514 and 1 for 1.
    EXPECT_EQ(zrtest::Sample16(out, rb, 2, 0, 1, 0), 32640);   // 65535 x 32640 / 65535
    EXPECT_EQ(zrtest::Sample16(out, rb, 4, 0, 1, 0), 65535);   // 257 = T[1] x 257
    EXPECT_EQ(zrtest::Sample16(out, rb, 5, 0, 1, 0), 0);       // 514 = T[2]
    EXPECT_EQ(zrtest::Sample16(out, rb, 1, 0, 1, 0), 255);     // 1 x 255 x 65535 / 65535
  }
}

TEST(LutValueTest, DepthConversionTable) {
  // v is a table value of outBits depth, to be expressed in dataBits. Widening repeats the bit
  // pattern and cuts it off at the new depth: 101 becomes 10110110, which is 182. Narrowing drops
  // low bits without rounding.
  struct Case { unsigned long v; long outBits; long dataBits; unsigned short expected; } cases[] = {
      {0xABCD, 16, 8, 0xAB},   // fewer bits: high bits kept
      {0xA, 4, 8, 0xAA},       // bits repeated
      {0x5, 3, 8, 182},        // 5 x 255 / 7
      {0x3, 2, 16, 0xFFFF},    // 2 bits to 16: 3 x 65535 / 3
      {0x2, 2, 16, 43690},     // 2 x 65535 / 3
      {0xAB, 8, 16, 0xABAB},   // v x 257
      {0x3FF, 10, 16, 0xFFFF}, // 10 bits repeated into 16
      {200, 8, 8, 200},
  };
  // ConvertValue is static, so no manager or filter is set up. EXPECT lets the remaining rows run
  // after a mismatch, and the message prints v in decimal, so 0xABCD appears as 43981.
  for (const Case& c : cases)
    EXPECT_EQ(CPlavexFilterLut::ConvertValue(c.v, c.outBits, c.dataBits), c.expected)
        << c.v << " " << c.outBits << "->" << c.dataBits;
}

TEST(LutValueTest, LargerTableIsSampledForSmallerData) {
  // A 10-bit table that doubles its index, read for 8-bit data: entry k is
  // T[k x 1023 / 255] taken to 8 bits.
  std::vector<unsigned short> t(1024);
  // Entry i holds i / 2, so the values stop at 511 although 10 bits would allow 1023, and the
  // 8-bit result peaks at 127.
  for (int i = 0; i < 1024; ++i) t[i] = static_cast<unsigned short>(i / 2);
  unsigned short e[256];
  CPlavexFilterLut::BuildEffective(t.data(), 10, 10, 8, e);
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[255], 1023 / 2 >> 2);  // T[1023] = 511, 10 -> 8 bits
  // The index is truncated first (401.17 to 401), then the entry is 200, and dropping two bits
  // leaves 50.
  EXPECT_EQ(e[100], (401 / 2) >> 2);  // 100 x 1023 / 255 = 401
}

// The effective table in the table's definition: entry k samples the table
// at k (2^in - 1) / (2^data - 1); a table shorter than the data is
// interpolated in 64-bit integers with the step truncated toward zero.
static void ReferenceEffective(const unsigned short* T, long inBits, long outBits, long dataBits,
                               unsigned short* E) {
  // A is the last index of the table and M the last data value. Products such as k x A reach 65535
  // x 65535, beyond a signed 32-bit long, hence long long throughout.
  const long long A = (1ll << inBits) - 1, M = (1ll << dataBits) - 1;
  for (long long k = 0; k <= M; ++k) {
    // r is the remainder of the position in units of 1 / M. With a table at least as long as the
    // data it is set to 0, so the entry is taken without interpolation.
    const long long p = k * A / M, r = A >= M ? 0 : k * A % M;
    const long long lo = CPlavexFilterLut::ConvertValue(T[p], outBits, dataBits);
    // T[p + 1] stays inside the table: p reaches the last index A when k = M, and there r is 0, so
    // lo is used for both ends.
    const long long hi = r ? CPlavexFilterLut::ConvertValue(T[p + 1], outBits, dataBits) : lo;
    // The division applies to the signed difference, so on a falling stretch the step is cut
    // toward zero and the result lies at or above the exact value. Moving lo into the numerator
    // would round differently and break the bit-for-bit comparison.
    E[k] = static_cast<unsigned short>(lo + (hi - lo) * r / M);
  }
}

// Rising, falling and jagged tables of every depth pair the filter meets,
// including entries beyond the table's own depth: bit for bit as defined.
TEST(LutValueTest, EffectiveTablesMatchTheirDefinitionBitForBit) {
  // Five table depths, five value depths, two data depths and three shapes give 150 combinations,
  // covering tables shorter than, equal to and longer than the data range.
  const long depths[] = {1, 8, 10, 12, 16};
  for (long inBits : depths)
    for (long outBits : depths)
      for (long dataBits : {8l, 16l})
        for (int shape = 0; shape < 3; ++shape) {
          SCOPED_TRACE(testing::Message() << inBits << "/" << outBits << "->" << dataBits << " shape " << shape);
          const unsigned long n = 1ul << inBits;
          // One entry more than the depth calls for: t[n] repeats the last value, so a read one
          // past the last index stays in the vector and cannot alter an interpolation.
          std::vector<unsigned short> t(n + 1);
          // The seed restarts for each combination, so a failure named by SCOPED_TRACE can be
          // repeated alone. The arithmetic wraps modulo 2^32, which is well defined for uint32_t.
          uint32_t seed = 12345;
          for (unsigned long i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const unsigned long top = (1ul << outBits) - 1;
            // At depth 1, n - 1 is 1, so the division is valid. The largest product, 65535 x
            // 65535, still fits 32 unsigned bits. Shape 2 takes 16 random bits whatever outBits
            // is, which yields the entries beyond the table's depth.
            t[i] = static_cast<unsigned short>(shape == 0 ? i * top / (n - 1)
                                               : shape == 1 ? (n - 1 - i) * top / (n - 1)
                                                            : (seed >> 8) & 0xFFFF);
          }
          t[n] = t[n - 1];
          std::vector<unsigned short> got(1ul << dataBits), want(1ul << dataBits);
          CPlavexFilterLut::BuildEffective(t.data(), inBits, outBits, dataBits, got.data());
          ReferenceEffective(t.data(), inBits, outBits, dataBits, want.data());
          ASSERT_EQ(got, want);
        }
}

TEST_P(LutFilterTest, ErrorsForMissingTablesAndUnsupportedData) {
  IPlavexImage* cmyk = Image(20, 20, plavex::kCsCmyk8, nullptr);
  IPlavexImage* lab = Image(20, 20, plavex::kCsLab8, nullptr);
  std::vector<unsigned short> ramp(256);
  for (int v = 0; v < 256; ++v) ramp[v] = static_cast<unsigned short>(v);
  const unsigned short* three[3] = {ramp.data(), ramp.data(), ramp.data()};
  void* data = nullptr;
  {
    CPlavexFilterLut lut(manager);  // no tables at all
    // Connecting and SetLUT both succeed with data the filter cannot map. The refusal comes when a
    // tile is locked, so callers must check LockTile.
    ASSERT_FALSE(Failed(PlavexDataConnect(cmyk, Dst(lut))));
    EXPECT_EQ(ErrorCode(Src(lut)->LockTile(&data, 0, 0, nullptr)), kPlavexErrNotSupported);
    // Three tables do not cover four components, so CMYK data gets the same error as with no
    // tables.
    ASSERT_FALSE(Failed(lut.SetLUT(three, 8, 8, 3, false)));
    EXPECT_EQ(ErrorCode(Src(lut)->LockTile(&data, 0, 0, nullptr)), kPlavexErrNotSupported);
  }
  {
    CPlavexFilterLut lut(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(lab, Dst(lut))));
    // The built-in set is installed here so that the error concerns the colour space and not
    // absent tables.
    ASSERT_FALSE(Failed(lut.SetLUT(nullptr, 0, 0, 0, false)));
    EXPECT_EQ(ErrorCode(Src(lut)->LockTile(&data, 0, 0, nullptr)), kPlavexErrColorSpace);
  }
}

// Refused settings leave the installed tables and their depth in force.
TEST_P(LutFilterTest, RefusedSettingsKeepTheTables) {
  std::vector<unsigned short> inv(256);
  for (int v = 0; v < 256; ++v) inv[v] = static_cast<unsigned short>(255 - v);
  // All five pointers are valid, so the call with count 5 can be refused for its count alone.
  const unsigned short* five[5] = {inv.data(), inv.data(), inv.data(), inv.data(), inv.data()};
  CPlavexFilterLut lut(manager);
  ASSERT_FALSE(Failed(lut.SetLUT(five, 8, 8, 1, false)));
  EXPECT_EQ(ErrorCode(lut.SetLUT(five, 8, 8, 5, false)), kPlavexErrParameter);
  // Depth 17 would mean 131072 entries while each table has 256, so the check has to come before
  // any entry is read.
  EXPECT_EQ(ErrorCode(lut.SetLUT(five, 17, 8, 1, false)), kPlavexErrParameter);
  EXPECT_EQ(ErrorCode(lut.SetLUT(five, 8, 0, 1, false)), kPlavexErrParameter);
  EXPECT_EQ(ErrorCode(lut.SetLUT(five, 8, 8, -1, false)), kPlavexErrParameter);
  long in = 0, out = 0, count = 0;
  ASSERT_FALSE(Failed(lut.GetLUTInfo(&in, &out, &count)));
  EXPECT_EQ(in, 8);
  EXPECT_EQ(out, 8);
  EXPECT_EQ(count, 1);
  IPlavexImage* image =
      Image(5, 5, plavex::kCsGrey8, [](long x, long, uint8_t* px) { px[0] = static_cast<uint8_t>(x * 40); });
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(lut))));
  long rb = 0;
  std::vector<uint8_t> pixels = zrtest::ReadImage(Src(lut), &rb);
  ASSERT_FALSE(pixels.empty());
  // Pixel 3 of the first row holds 3 x 40 = 120, so 135 shows that the inverting table is still
  // applied.
  EXPECT_EQ(pixels[3], 255 - 120);
}

TEST_P(LutFilterTest, InfoAndCopiesOfTheTables) {
  CPlavexFilterLut lut(manager);
  // Starting from -1 proves that the count of 0 is written by GetLUTInfo and not left over.
  long in = -1, out = -1, count = -1;
  ASSERT_FALSE(Failed(lut.GetLUTInfo(&in, &out, &count)));
  EXPECT_EQ(count, 0);
  std::vector<unsigned short> t(16);
  for (int i = 0; i < 16; ++i) t[i] = static_cast<unsigned short>(i * 3);
  const unsigned short* given[2] = {t.data(), nullptr};  // the second becomes a ramp
  ASSERT_FALSE(Failed(lut.SetLUT(given, 4, 8, 2, false)));
  // An output the caller does not want may be null.
  ASSERT_FALSE(Failed(lut.GetLUTInfo(&in, nullptr, &count)));
  EXPECT_EQ(in, 4);
  EXPECT_EQ(count, 2);
  std::vector<unsigned short> a(16), b(16);
  // The caller provides the memory: one array of 2^4 entries per requested table.
  unsigned short* copies[2] = {a.data(), b.data()};
  ASSERT_FALSE(Failed(lut.GetLUT(copies, 4, 8, 2)));
  EXPECT_EQ(a, t);
  // The generated ramp ends at 15 x 16 = 240, not at 255, so a null table is not a full-range
  // scale.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(b[k], k * 16) << k;  // floor(k x 256 / 16)
  // Depths other than the stored ones would read past the tables.
  EXPECT_EQ(ErrorCode(lut.GetLUT(copies, 8, 8, 2)), kPlavexErrParameter);
  // copies holds two pointers, so a count of 3 must be refused before a third is looked up.
  EXPECT_EQ(ErrorCode(lut.GetLUT(copies, 4, 8, 3)), kPlavexErrParameter);
}

TEST_P(LutFilterTest, EqualTablesSendNothingAndKeepTheCache) {
  IPlavexImage* image =
      Image(40, 30, plavex::kCsGrey8, [](long x, long y, uint8_t* px) { px[0] = static_cast<uint8_t>(x + y); });
  std::vector<unsigned short> inv(256);
  for (int v = 0; v < 256; ++v) inv[v] = static_cast<unsigned short>(255 - v);
  const unsigned short* t[1] = {inv.data()};
  CPlavexFilterLut lut(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(lut))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(lut), &rec)));
  ASSERT_FALSE(Failed(lut.SetLUT(t, 8, 8, 1, true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].code, 0);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 40, 30));
  void* first = nullptr;
  ASSERT_FALSE(Failed(Src(lut)->LockTile(&first, 0, 0, nullptr)));
  // The byte is read between LockTile and UnlockTile, while the tile memory is held. Pixel (1, 0)
  // has value 1, hence 254 below.
  uint8_t before = static_cast<uint8_t*>(first)[1];
  ASSERT_FALSE(Failed(Src(lut)->UnlockTile(0, 0)));
  // The copy has equal contents at another address, so the filter must compare entries, not
  // pointers. Treating it as new would add a second notification and invalidate the tile.
  std::vector<unsigned short> copy = inv;
  const unsigned short* same[1] = {copy.data()};
  ASSERT_FALSE(Failed(lut.SetLUT(same, 8, 8, 1, true)));
  EXPECT_EQ(rec.entries.size(), 1u);
  IPlavexTile* tile = nullptr;
  ASSERT_FALSE(Failed(Src(lut)->GetTile(0L, 0L, &tile)));
  EXPECT_FALSE(tile->GetInvalidRect(nullptr));  // still valid: nothing recomputed
  EXPECT_EQ(before, 254);
}
