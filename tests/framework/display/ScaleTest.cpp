// Scale filter: resampling arithmetic, geometry, settings and tiles.
#include <cmath>
#include <cstring>
#include <numeric>

#include "framework/display/CPlavexFilterScale.h"
#include "support/display/DisplayFixture.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;
using S = CPlavexFilterScale;
using R = CScaleResampler;

namespace {

// The parameter is a pointer to the common filter base, so the conversion to either interface is
// implicit and needs no cast.
IPlavexDataDestination* Dest(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Src(CPlavexFilterBase* f) { return f; }

// C++ division truncates toward zero, which is wrong for centres left of the first pixel.
// FloorDiv(-2, 8) gives -((2 + 7) / 8) = -1 where plain division gives 0. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// ---------------------------------------------------------------------------
// Reference resampling of one line of samples, from the definitions: area
// averaging by the exact overlap of pixel intervals, linear and cubic
// interpolation at the output pixel's centre u(n) = (n + 0.5) s / d - 0.5
// between clamped source pixels.

struct Reduced {
  // A size ratio in lowest terms, doubled where a side would be 1, so both members are at least 2.
  int64_t s, d;
};
Reduced ReduceSizes(int64_t s, int64_t d) {
  int64_t g = std::gcd(s, d);
  Reduced r = {s / g, d / g};
  // Doubling leaves the ratio and the pixel centres alone but changes the divisor, and with it the
  // rounding. Sizes 2 to 4 reduce to 1:2 and are kept as 2:4. ReducedSizesAndAreaTable checks
  // R::Reduce for the same rule.
  if (r.s == 1 || r.d == 1) r = {r.s * 2, r.d * 2};
  return r;
}

// Division by 2d as the fixed-point arithmetic carries it out: the
// reciprocal ceil(2^32 / d), halved and rounded down.
uint32_t DivideBy2d(uint64_t v, int64_t d) {
  // For d = 1 the reciprocal would be 2^32 and turn into 0 in a uint32_t, so d must be at least 2.
  uint32_t recip = static_cast<uint32_t>(((uint64_t(1) << 32) + d - 1) / d);
  // Rounding the halved reciprocal down can put the result one below the true quotient. With d = 6
  // and v = 84 the exact answer is 7, but 84 x 357913941 / 2^32 is just under 7 and yields 6. The
  // reference copies this, since results are compared for equality.
  return static_cast<uint32_t>((v * (recip / 2)) >> 32);
}

// Method 0 is nearest neighbour, 1 linear and 2 cubic. The order of the branches matters: equal
// sizes copy the line for every method, nearest handles both directions, and any reduction by
// method 1 or 2 is area averaging, so those two differ just when enlarging.
std::vector<uint32_t> Line(const std::vector<uint32_t>& p, long d, long method, uint32_t maxValue) {
  const long s = static_cast<long>(p.size());
  // Indices outside the line repeat its first or last sample, which interpolation relies on near
  // both ends.
  auto at = [&](int64_t i) { return p[static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(i, 0), s - 1))]; };
  std::vector<uint32_t> out(static_cast<size_t>(d));
  for (long n = 0; n < d; ++n) {
    if (s == d) {
      out[n] = p[n];
    } else if (method == 0) {
      // The source index is ceil((2n + 1) s / 2d) - 1, so a centre exactly on a border takes the
      // lower pixel. Reducing 4 to 2, n = 1 gives 12 / 4 - 1 = 2, the third sample.
      int64_t num = (2 * int64_t(n) + 1) * s, den = 2 * int64_t(d);
      out[n] = at((num + den - 1) / den - 1);
    } else if (s > d) {
      // Output pixel n covers [n s, (n + 1) s) in units of 1/d.
      uint64_t sum = 0;
      // In these units source pixel i covers [i d, (i + 1) d), and the overlaps of one output
      // pixel add up to s. For 4 to 3 and n = 0, pixel 0 counts 3 and pixel 1 counts 1: (3 x 10 +
      // 1 x 20) / 4 = 12, truncated from 12.5.
      for (int64_t i = 0; i < s; ++i) {
        int64_t lo = std::max(int64_t(n) * s, i * d), hi = std::min((int64_t(n) + 1) * s, (i + 1) * d);
        if (hi > lo) sum += uint64_t(hi - lo) * p[i];
      }
      out[n] = static_cast<uint32_t>(sum / s);
    } else {
      Reduced r = ReduceSizes(s, d);
      // Multiplying u(n) by 2d keeps the position an exact integer. Enlarging {0, 200} to 4 uses
      // 2:4, and n = 1 gives 3 x 2 - 4 = 2, so i0 = 0, a = 2 and the result is 2 x 200 / 8 = 50.
      // At n = 0 the value is -2, which is why FloorDiv is needed.
      int64_t num = (2 * int64_t(n) + 1) * r.s - r.d;  // u(n) times 2d
      int64_t i0 = FloorDiv(num, 2 * r.d);
      int64_t a = num - 2 * r.d * i0;  // fractional part times 2d
      if (method == 1) {
        out[n] = DivideBy2d(uint64_t(2 * r.d - a) * at(i0) + uint64_t(a) * at(i0 + 1), r.d);
      } else {
        double t = double(a) / double(2 * r.d);
        // These are the Catmull-Rom weights for the samples at i0 - 1 to i0 + 2. At t = 0 they are
        // 0, 1, 0, 0, so the source sample comes back unchanged.
        double w[4] = {-0.5 * t + t * t - 0.5 * t * t * t, 1.0 - 2.5 * t * t + 1.5 * t * t * t,
                       0.5 * t + 2.0 * t * t - 1.5 * t * t * t, -0.5 * t * t + 0.5 * t * t * t};
        int64_t sum = 0;
        // Each weight is narrowed to float and rounded to a multiple of 1/16384 on its own, so the
        // four need not add up to 16384. Summing in double instead would no longer match bit for
        // bit. For t = 2/3 they are -607, 5461, 12743 and -1214, in total 16383, which turns a
        // constant 7 into 6.
        for (int k = 0; k < 4; ++k)
          sum += int64_t(std::nearbyint(static_cast<float>(w[k]) * 16384.0f)) * at(i0 - 1 + k);
        // The outer weights can be negative, so a hard edge may push the sum below 0 or above
        // maxValue. The clamp has to come before the cast to unsigned, or a negative value would
        // wrap to a huge one.
        int64_t v = sum / 16384;
        out[n] = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(v, 0), maxValue));
      }
    }
  }
  return out;
}

// Separable reference over an image of channels samples per pixel:
// rows first, then columns.
std::vector<uint32_t> Resample(const std::vector<uint32_t>& img, long w, long h, long ch, long dw, long dh,
                               long method, uint32_t maxValue) {
  // mid already has the output width but still the source height. Both passes cut to integers, so
  // columns before rows could give other values.
  std::vector<uint32_t> mid(static_cast<size_t>(dw * h * ch)), out(static_cast<size_t>(dw * dh * ch));
  for (long c = 0; c < ch; ++c) {
    for (long y = 0; y < h; ++y) {
      std::vector<uint32_t> line(static_cast<size_t>(w));
      for (long x = 0; x < w; ++x) line[x] = img[(y * w + x) * ch + c];
      std::vector<uint32_t> r = Line(line, dw, method, maxValue);
      for (long x = 0; x < dw; ++x) mid[(y * dw + x) * ch + c] = r[x];
    }
    for (long x = 0; x < dw; ++x) {
      std::vector<uint32_t> line(static_cast<size_t>(h));
      for (long y = 0; y < h; ++y) line[y] = mid[(y * dw + x) * ch + c];
      std::vector<uint32_t> r = Line(line, dh, method, maxValue);
      for (long y = 0; y < dh; ++y) out[(y * dw + x) * ch + c] = r[y];
    }
  }
  return out;
}

// Samples of an image read back as rows of aligned row bytes.
std::vector<uint32_t> Samples(const std::vector<uint8_t>& rows, long w, long h, long colorSpace) {
  const long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  // The top byte of the colour space tells 16-bit samples from the rest. A space with fewer than 8
  // bits per pixel would give 0 channels here, which is why the packed test extracts its pixels
  // itself.
  const long size = (colorSpace >> 24) == 16 ? 2 : 1, ch = bits / 8 / size;
  // Padding at the end of each row is skipped, so the result is the dense (y * w + x) * ch + c
  // layout that Resample indexes.
  const long stride = IPlavexDataSource::GetAlignedRowBytes(w, colorSpace);
  std::vector<uint32_t> out;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w * ch; ++x) {
      const uint8_t* p = &rows[y * stride + x * size];
      uint16_t v = p[0];
      // memcpy reads the two bytes in the machine's own order, as the patterns write them, and
      // does not depend on alignment.
      if (size == 2) std::memcpy(&v, p, 2);
      out.push_back(v);
    }
  return out;
}

// The first and third channels vary with both coordinates, so swapped axes or a shifted tile
// change the result.
void Pattern8(long x, long y, uint8_t* px) {
  px[0] = static_cast<uint8_t>((x * 37 + y * 91) % 256);
  px[1] = static_cast<uint8_t>(((x / 3) % 2) * 255);  // hard edges make cubic overshoot
  px[2] = static_cast<uint8_t>((x * x + y * 5) % 256);
}
// The second channel has its hard edges between rows, unlike Pattern8 with edges between columns,
// so overshoot is exercised in both passes over the two patterns.
void Pattern16(long x, long y, uint8_t* px) {
  uint16_t v[3] = {static_cast<uint16_t>((x * 4099 + y * 7919) % 65536), static_cast<uint16_t>(((y / 2) % 2) * 65535),
                   static_cast<uint16_t>((x * y * 613) % 65536)};
  std::memcpy(px, v, 6);
}

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic

TEST(ScaleKernels, ReducedSizesAndAreaTable) {
  // Cases with a side that reduces to 1 are doubled: 3000:150 is 20:1 and becomes 40:2, 7:1
  // becomes 14:2. The pairs 4:3 and 3:2 stay as they are.
  struct {
    long s, d, rs, rd;
  } cases[] = {{3000, 150, 40, 2}, {100, 100, 2, 2}, {4, 3, 4, 3}, {4, 2, 4, 2}, {6, 4, 3, 2}, {7, 1, 14, 2}};
  for (const auto& c : cases) {
    long rs = 0, rd = 0;
    R::Reduce(c.s, c.d, &rs, &rd);
    EXPECT_EQ(rs, c.rs) << c.s << ":" << c.d;
    EXPECT_EQ(rd, c.rd) << c.s << ":" << c.d;
  }
  std::vector<R::Entry> t;
  R::BuildAreaTable(&t, 3, 4, 3);
  // Each row lists the first weight, the last weight and the number of whole pixels between them,
  // each of weight 3. The row {1, 0, 1} stands for 1 + 3 + 0 = 4, the source size, just as the
  // other rows add up to 4.
  const long expect[3][3] = {{3, 1, 0}, {2, 2, 0}, {1, 0, 1}};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(t[n].w[0], expect[n][0]);
    EXPECT_EQ(t[n].w[1], expect[n][1]);
    EXPECT_EQ(long(t[n].count), expect[n][2]);
  }
  // The same rule as method 0 in Line: of four pixels reduced to two, the first and the third are
  // taken.
  EXPECT_EQ(R::NearestSource(0, 4, 2), 0);
  EXPECT_EQ(R::NearestSource(1, 4, 2), 2);
}

// Values beyond 32 bits still divide correctly instead of wrapping.
TEST(ScaleKernels, LargeSumsDivideExactly) {
  uint32_t recip = R::Reciprocal(70001);
  // The product is 4587515535, above 2^32, so it must be held in 64 bits.
  uint64_t v = uint64_t(70001) * 65535;
  EXPECT_EQ(R::Divide(v, recip, 70001), 65535u);
  // An exact multiple must not come out one too low, unlike in DivideBy2d.
  EXPECT_EQ(R::Divide(70001ull * 3, recip, 70001), 3u);
}

// ---------------------------------------------------------------------------
// Hand-built lines, horizontally and vertically.

class ScaleLines : public DisplayTest {
 protected:
  // Sends one line of values through a real filter, as a single row or a single column, and
  // returns the result as a plain line. Horizontal and vertical code can thus be held against the
  // same expectation.
  std::vector<uint32_t> Run(const std::vector<uint32_t>& values, bool vertical, long d, long method, long cs) {
    const long n = static_cast<long>(values.size());
    IPlavexImage* src = Image(vertical ? 1 : n, vertical ? n : 1, cs, [&](long x, long y, uint8_t* px) {
      uint16_t v = static_cast<uint16_t>(values[vertical ? y : x]);
      if (cs == plavex::kCsGrey16)
        std::memcpy(px, &v, 2);
      else
        px[0] = static_cast<uint8_t>(v);
    });
    S f(manager, method);
    PlavexDataConnect(src, Dest(&f));
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a vector.
    EXPECT_FALSE(Failed(f.SetSize(vertical ? 1 : d, vertical ? d : 1, false)));
    std::vector<uint8_t> rows = zrtest::ReadImageShuffled(Src(&f), 0, nullptr);
    std::vector<uint32_t> out = Samples(rows, vertical ? 1 : d, vertical ? d : 1, cs);
    // f is a local object, so it is disconnected before it goes out of scope, while src lives on.
    PlavexDataDisconnect(src, Dest(&f));
    return out;
  }
};

TEST_P(ScaleLines, ReduceEnlargeAndNearest) {
  // These numbers are worked out by hand and so check the filter independently of Line. Reducing
  // with method 2 must equal method 1, and {7} enlarged to {6, 7, 6} shows the loss from rounded
  // cubic weights.
  struct {
    std::vector<uint32_t> in;
    long d, method;
    std::vector<uint32_t> out;
  } cases[] = {
      {{10, 20, 30, 40}, 2, 1, {15, 35}},          {{10, 20, 30, 40}, 3, 1, {12, 25, 37}},
      {{10, 20, 30, 40}, 3, 2, {12, 25, 37}},      {{0, 200}, 4, 1, {0, 50, 150, 200}},
      {{10, 20, 30, 40}, 2, 0, {10, 30}},          {{10, 20}, 4, 0, {10, 10, 20, 20}},
      {{10, 20, 30}, 3, 1, {10, 20, 30}},          {{7}, 3, 2, {6, 7, 6}},
  };
  for (bool vertical : {false, true}) {
    for (long cs : {plavex::kCsGrey8, plavex::kCsGrey16}) {
      for (const auto& c : cases) {
        // Scaling the expected values by 100 would not do for 16 bits, because less is lost to
        // truncation: 1000 to 4000 reduced to three starts with 1250, not 1200.
        const uint32_t k = cs == plavex::kCsGrey16 ? 100 : 1;
        std::vector<uint32_t> in = c.in, expect = c.out;
        for (auto& v : in) v *= k;
        std::vector<uint32_t> got = Run(in, vertical, c.d, c.method, cs);
        if (k == 1) {
          EXPECT_EQ(got, expect) << "vertical " << vertical << " method " << c.method << " to " << c.d;
        } else {
          // Same rule in 16 bits: the reference of the scaled-up line.
          EXPECT_EQ(got, Line(in, c.d, c.method, 65535)) << "16-bit vertical " << vertical;
        }
      }
    }
  }
}

// Cubic enlarging of a constant image stays within one unit of it along one
// axis for 8-bit samples, so within two after both axes. The rounded weights
// need not add up to exactly 16384 (they may miss by 2), so 16-bit values
// may move by up to value * 2 / 16384 plus the truncation per axis.
TEST_P(ScaleLines, CubicKeepsConstantsWithinOneUnitPerAxis) {
  // Each row holds source width and height, output width and height, and the number of axes that
  // are enlarged, which multiplies the tolerance.
  const long shapes[][5] = {{10, 1, 23, 1, 1}, {1, 9, 1, 17, 1}, {10, 9, 23, 17, 2}};
  for (long cs : {plavex::kCsGrey8, plavex::kCsGrey16}) {
    const uint16_t value = cs == plavex::kCsGrey16 ? 40000 : 100;
    for (const auto& sh : shapes) {
      IPlavexImage* src = Image(sh[0], sh[1], cs, [&](long, long, uint8_t* px) {
        if (cs == plavex::kCsGrey16)
          std::memcpy(px, &value, 2);
        else
          px[0] = static_cast<uint8_t>(value);
      });
      S f(manager, 2);
      PlavexDataConnect(src, Dest(&f));
      f.SetSize(sh[2], sh[3], false);
      std::vector<uint32_t> out = Samples(zrtest::ReadImageShuffled(Src(&f), 3, nullptr), sh[2], sh[3], cs);
      ASSERT_EQ(out.size(), size_t(sh[2] * sh[3]));
      // For 40000 this is 80000 / 16384 = 4, plus 1 for truncation: 5 per axis and 10 for both.
      // For 100 the quotient is 0, leaving 1 per axis.
      const long perAxis = cs == plavex::kCsGrey16 ? value * 2 / 16384 + 1 : 1;
      for (uint32_t v : out) EXPECT_LE(std::abs(long(v) - long(value)), sh[4] * perAxis) << sh[0] << "x" << sh[1];
      PlavexDataDisconnect(src, Dest(&f));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, ScaleLines, ZR_DISPLAY_TILE_SIZES);

// ---------------------------------------------------------------------------
// Whole images against the reference, in both tile sizes and any tile order.

class ScaleImages : public DisplayTest {};

TEST_P(ScaleImages, EveryMethodReducingEnlargingAndMixed) {
  const long w = 37, h = 23;
  struct {
    long cs;
    zrtest::PixelFill fill;
  } sources[] = {{plavex::kCsRgb8, Pattern8}, {plavex::kCsRgb16, Pattern16}};
  // Both axes enlarged, both reduced, each mix of the two, and then one axis left at the source
  // size (width 37, height 23), where that pass must copy.
  const long sizes[][2] = {{53, 31}, {19, 11}, {53, 11}, {19, 31}, {37, 40}, {80, 23}};
  // The seed goes up with each run, so the 36 combinations do not share one.
  unsigned seed = 1;
  for (const auto& src : sources) {
    IPlavexImage* image = Image(w, h, src.cs, src.fill);
    ASSERT_NE(image, nullptr);
    // The reference starts from pixels read back from the image, so it works on what the filter
    // really receives.
    std::vector<uint32_t> in = Samples(zrtest::ReadImageShuffled(image, 0, nullptr), w, h, src.cs);
    const uint32_t maxValue = src.cs == plavex::kCsRgb16 ? 65535 : 255;
    for (long method = 0; method <= 2; ++method) {
      for (const auto& size : sizes) {
        S f(manager, method);
        ASSERT_FALSE(Failed(PlavexDataConnect(image, Dest(&f))));
        ASSERT_FALSE(Failed(f.SetSize(size[0], size[1], false)));
        std::vector<uint8_t> rows = zrtest::ReadImageShuffled(Src(&f), seed++, nullptr);
        ASSERT_FALSE(rows.empty());
        std::vector<uint32_t> got = Samples(rows, size[0], size[1], src.cs);
        std::vector<uint32_t> expect = Resample(in, w, h, 3, size[0], size[1], method, maxValue);
        // Mismatches are counted and reported once, which keeps a wrong kernel from printing
        // thousands of lines.
        long bad = 0;
        for (size_t i = 0; i < got.size(); ++i) bad += got[i] != expect[i];
        EXPECT_EQ(bad, 0) << "colour space " << std::hex << src.cs << std::dec << " method " << method << " to "
                          << size[0] << "x" << size[1];
        PlavexDataDisconnect(image, Dest(&f));
      }
    }
  }
}

// Packed pixels are scaled by nearest neighbour only.
TEST_P(ScaleImages, PackedPixelsNearestOnly) {
  for (long cs : {plavex::kCsPacked4, plavex::kCsBilevel}) {
    const long bits = IPlavexDataSource::GetBitsPerPixel(cs);
    const long w = 29, h = 7;
    IPlavexImage* image = Image(w, h, cs, [bits](long x, long y, uint8_t* px) {
      px[0] = static_cast<uint8_t>((x * 3 + y) % (1 << bits));
    });
    ASSERT_NE(image, nullptr);
    {
      S f(manager, 0);
      PlavexDataConnect(image, Dest(&f));
      // Width grows from 29 to 45 and height shrinks from 7 to 5, so one run covers both
      // directions.
      f.SetSize(45, 5, false);
      long rb = 0;
      std::vector<uint8_t> rows = zrtest::ReadImageShuffled(Src(&f), 9, &rb);
      ASSERT_FALSE(rows.empty());
      for (long Y = 0; Y < 5; ++Y) {
        for (long X = 0; X < 45; ++X) {
          long sx = R::NearestSource(X, w, 45), sy = R::NearestSource(Y, h, 5);
          // Pixels are packed from the high bit down. At 1 bit per pixel, X = 10 lies in byte 1
          // and is shifted right by 8 - 1 - 2 = 5.
          long bit = X * bits;
          long v = (rows[Y * rb + (bit >> 3)] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
          // The expected value is the fill formula at the chosen source pixel, so the source need
          // not be unpacked.
          EXPECT_EQ(v, (sx * 3 + sy) % (1 << bits)) << X << "," << Y;
        }
      }
      PlavexDataDisconnect(image, Dest(&f));
    }
    for (long method : {1L, 2L}) {
      S f(manager, method);
      PlavexDataConnect(image, Dest(&f));
      f.SetSize(45, 5, false);
      void* data = nullptr;
      // SetSize does not reject the method. The error appears when a tile is requested, and the
      // caller has to release the error object.
      IPlavexError* err = Src(&f)->LockTile(&data, 0L, 0L, nullptr);
      ASSERT_NE(err, nullptr);
      EXPECT_STREQ(err->GetText(), "Bad source data color space");
      err->Release();
      PlavexDataDisconnect(image, Dest(&f));
    }
  }
}

// Eager processing with a larger source than the filter's own: the tables
// follow the sizes of the job.
TEST_P(ScaleImages, EagerProcessingWithAnotherSource) {
  IPlavexImage* small = Image(20, 20, plavex::kCsRgb8, Pattern8);
  IPlavexImage* large = Image(60, 44, plavex::kCsRgb8, Pattern8);
  S f(manager, 2);
  PlavexDataConnect(small, Dest(&f));
  // A factor is set rather than a fixed size, so the output follows the source of each job: 20 x
  // 20 gives 10 x 10, 60 x 44 gives 30 x 22.
  f.SetScale(0.5, false);
  long rb = 0;
  // Reading the small image first makes the filter work at 20 to 10, so anything kept from that
  // would spoil the larger job.
  EXPECT_FALSE(zrtest::ReadImageShuffled(Src(&f), 0, &rb).empty());
  IPlavexImage* dst = nullptr;
  ASSERT_FALSE(Failed(manager->CreateImage(&dst, IPlavexImage::kUsagePlain)));
  // dst comes straight from the manager and not from the Image helper, so it is entered in the
  // fixture's list by hand.
  images.push_back(dst);
  const IPlavexDataSource* list[1] = {large};
  ASSERT_FALSE(Failed(f.Process(list, 1, dst)));
  long dw = 0, dh = 0;
  dst->GetSize(&dw, &dh);
  EXPECT_EQ(dw, 30);
  EXPECT_EQ(dh, 22);
  std::vector<uint32_t> in = Samples(zrtest::ReadImageShuffled(large, 0, nullptr), 60, 44, plavex::kCsRgb8);
  EXPECT_EQ(Samples(zrtest::ReadImageShuffled(dst, 0, nullptr), 30, 22, plavex::kCsRgb8),
            Resample(in, 60, 44, 3, 30, 22, 2, 255));
  PlavexDataDisconnect(small, Dest(&f));
}

INSTANTIATE_TEST_SUITE_P(Tiles, ScaleImages, ZR_DISPLAY_TILE_SIZES);

// ---------------------------------------------------------------------------
// Geometry and settings

TEST(ScaleStatics, Mappings) {
  // Rectangles grow outward: 1 x 6 / 4 = 1.5 goes down to 1 and 4.5 goes up to 5. Mapping back
  // rounds outward again, so the round trip ends at (0, 0, 4, 4), larger than the start but still
  // containing it.
  PlavexRect r = {1, 1, 3, 3};
  S::FilterRect(&r, 4, 4, 6, 6);
  EXPECT_EQ(CPlavexRect(r), CPlavexRect(1, 1, 5, 5));
  S::DefilterRect(&r, 4, 4, 6, 6);
  EXPECT_EQ(CPlavexRect(r), CPlavexRect(0, 0, 4, 4));
  r = PlavexRect{-3, -3, -1, 0};
  S::FilterRect(&r, 2, 2, 3, 3);  // floor for left and top, truncation at and below 0
  EXPECT_EQ(CPlavexRect(r), CPlavexRect(-5, -5, -1, 0));
  // Points are cut toward zero, so 10.5 gives 10 and -10.5 gives -10, while the left edge of a
  // rectangle would go down.
  long x = 7, y = -7;
  S::FilterPoint(&x, &y, 4, 4, 6, 6);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -10);
  // The overload for double keeps the fraction.
  double dx = 1, dy = 3;
  S::FilterPoint(&dx, &dy, 4, 4, 6, 6);
  EXPECT_DOUBLE_EQ(dx, 1.5);
  EXPECT_DOUBLE_EQ(dy, 4.5);
  r = PlavexRect{1, 1, 3, 3};
  // With factors, 0.3 and 0.7 go down to 0, while 0.9 and 2.1 go up to 1 and 3.
  S::FilterRect(&r, 0.3, 0.7);
  EXPECT_EQ(CPlavexRect(r), CPlavexRect(0, 0, 1, 3));
  S::DefilterRect(&r, 0.5);
  EXPECT_EQ(CPlavexRect(r), CPlavexRect(0, 0, 2, 6));
  x = 5;
  y = 5;
  S::DefilterPoint(&x, &y, 2.0);
  EXPECT_EQ(x, 2);
  // A zero size leaves the axis alone instead of dividing by zero.
  x = 5;
  y = 5;
  S::FilterPoint(&x, &y, 0, 0, 3, 3);
  EXPECT_EQ(x, 5);
}

TEST(ScaleSettings, PassThroughSizesAndNotifications) {
  IPlavexManager* manager = zrtest::MakeManager(16);
  ASSERT_NE(manager, nullptr);
  IPlavexImage* image = zrtest::MakeImage(manager, 101, 40, plavex::kCsRgb8, Pattern8);
  ASSERT_NE(image, nullptr);
  {
    S f(manager, 1);
    zrtest::ChangeRecorder rec;
    // The recorder is attached before the filter has a source, which the next check depends on.
    PlavexDataConnect(Src(&f), &rec);
    // Without a source SetSize with notify sends nothing.
    EXPECT_FALSE(Failed(f.SetSize(10, 10, true)));
    EXPECT_TRUE(rec.entries.empty());
    EXPECT_FALSE(Failed(f.SetScale(1.0, false)));

    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dest(&f))));
    void* a = nullptr;
    void* b = nullptr;
    Src(&f)->LockTile(&a, 0L, 0L, nullptr);
    image->LockTile(&b, 0L, 0L, nullptr);
    // Equal pointers mean that no tile of the filter's own was filled. Each lock is paired with an
    // unlock on the same object, and b is later used for comparing addresses, not for reading.
    EXPECT_EQ(a, b);  // pass-through hands out the source's tiles
    Src(&f)->UnlockTile(0L, 0L);
    image->UnlockTile(0L, 0L);

    long w = 0, h = 0;
    // A factor within 5e-11 of 1 still counts as unscaled, while 2e-10 away does not, so the
    // tolerance lies between those two.
    f.SetScale(1.00000000005, 1, false);
    Src(&f)->LockTile(&a, 0L, 0L, nullptr);
    EXPECT_EQ(a, b);
    Src(&f)->UnlockTile(0L, 0L);
    f.SetScale(1.0000000002, 1, false);
    Src(&f)->LockTile(&a, 0L, 0L, nullptr);
    EXPECT_NE(a, b);
    Src(&f)->UnlockTile(0L, 0L);

    f.SetScale(0.5, false);
    Src(&f)->GetSize(&w, &h);
    // Sizes round to the nearest integer: 50.5 becomes 51, and 25.25 becomes 25 further down.
    EXPECT_EQ(w, 51);
    EXPECT_EQ(h, 20);
    ASSERT_FALSE(Failed(f.SetScale(0.25, true)));
    ASSERT_EQ(rec.entries.size(), 1u);
    EXPECT_EQ(rec.entries[0].code, 1);
    EXPECT_EQ(rec.entries[0].size.oldWidth, 51);
    EXPECT_EQ(rec.entries[0].size.newWidth, 25);
    EXPECT_EQ(rec.entries[0].size.newHeight, 10);

    // In factor mode a size change of the source is forwarded scaled.
    rec.entries.clear();
    // Old and new size are equal here, so the check is about scaling the reported numbers by 0.25,
    // not about a real change.
    IPlavexDataDestination::ChangeSize grow = {101, 40, 101, 40};
    ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 1, &grow)));
    ASSERT_EQ(rec.entries.size(), 1u);
    EXPECT_EQ(rec.entries[0].code, 1);
    EXPECT_EQ(rec.entries[0].size.oldWidth, 25);
    EXPECT_EQ(rec.entries[0].size.oldHeight, 10);

    // SetSize to the source's size: pass-through only with notify.
    f.SetSize(101, 40, false);
    Src(&f)->LockTile(&a, 0L, 0L, nullptr);
    // Without notify the filter scales 1:1 into tiles of its own. The pixels still equal the
    // source's, since equal sizes are copied.
    EXPECT_NE(a, b);
    Src(&f)->UnlockTile(0L, 0L);
    EXPECT_EQ(zrtest::ReadImageShuffled(Src(&f), 4, nullptr), zrtest::ReadImageShuffled(image, 5, nullptr));
    // Another size is set in between, so the following call is a real change back to 101 x 40.
    f.SetSize(50, 50, false);
    f.SetSize(101, 40, true);
    Src(&f)->LockTile(&a, 0L, 0L, nullptr);
    EXPECT_EQ(a, b);
    Src(&f)->UnlockTile(0L, 0L);

    // A method change reports every output pixel changed.
    rec.entries.clear();
    f.SetSize(30, 20, false);
    ASSERT_FALSE(Failed(f.SetMethod(2, true)));
    ASSERT_EQ(rec.entries.size(), 1u);
    EXPECT_EQ(rec.entries[0].code, 0);
    EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 30, 20));
    // Method 3 and a factor that is not a number are refused, and the method read back afterwards
    // is still 2.
    EXPECT_EQ(zrtest::ErrorCode(f.SetMethod(3, false)), kPlavexErrParameter);
    EXPECT_EQ(zrtest::ErrorCode(f.SetScale(NAN, 1.0, false)), kPlavexErrParameter);
    EXPECT_EQ(f.GetMethod(), 2);

    // In size mode a source size change regenerates the whole output.
    std::vector<uint8_t> before = zrtest::ReadImageShuffled(Src(&f), 0, nullptr);
    rec.entries.clear();
    image->SetSize(60, 40);
    IPlavexImage* fresh = zrtest::MakeImage(manager, 60, 40, plavex::kCsRgb8, [](long x, long y, uint8_t* px) {
      px[0] = px[1] = px[2] = static_cast<uint8_t>(x + y);
    });
    std::vector<uint8_t> pixels = zrtest::ReadImageShuffled(fresh, 0, nullptr);
    PlavexRect all = {0, 0, 60, 40};
    // The row bytes passed must match the layout of pixels, which was read from an image of the
    // same width and colour space.
    image->SetData(pixels.data(), IPlavexDataSource::GetAlignedRowBytes(60, plavex::kCsRgb8), all);
    IPlavexDataDestination::ChangeSize change = {101, 40, 60, 40};
    // The source is resized and refilled before the notification goes out, so a reader that reacts
    // to it finds the new pixels. The single entry expected shows that the two earlier calls send
    // none.
    ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 1, &change)));
    ASSERT_EQ(rec.entries.size(), 1u);
    // The output stays 30 x 20, so receivers get code 0 with the full rectangle instead of a size
    // change.
    EXPECT_EQ(rec.entries[0].code, 0);
    EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 30, 20));
    std::vector<uint32_t> in = Samples(pixels, 60, 40, plavex::kCsRgb8);
    EXPECT_EQ(Samples(zrtest::ReadImageShuffled(Src(&f), 7, nullptr), 30, 20, plavex::kCsRgb8),
              Resample(in, 60, 40, 3, 30, 20, 2, 255));
    fresh->Destroy();

    // A colour space the filter cannot take fails every tile.
    image->SetColorSpace(plavex::kCsCmyk16);
    // The source stays connected and the notification is sent without a check of its result. The
    // refusal is looked for in LockTile.
    IPlavexDataDestination::ChangeColorSpace cc = {plavex::kCsRgb8, plavex::kCsCmyk16};
    PlavexSendDataNotification(image, 2, &cc);
    void* data = nullptr;
    IPlavexError* err = Src(&f)->LockTile(&data, 0L, 0L, nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_STREQ(err->GetText(), "Bad source data color space");
    err->Release();
    PlavexDataDisconnect(image, Dest(&f));
  }
  // The inner block has ended the filter and the recorder by now. The image goes next, and the
  // manager that created it is released last.
  image->Destroy();
  manager->Release();
}
