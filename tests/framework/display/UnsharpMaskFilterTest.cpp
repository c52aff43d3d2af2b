// Unsharp mask: kernels, hand-worked sharpening on small images, threshold
// modes, channel selection, ranges, both arithmetic forms, tile-size and
// tile-order independence, and the refused radii.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/display/CUnsharpMaskFilter.h"
#include "framework/display/CUnsharpMaskKernel.h"
#include "framework/display/CUnsharpMaskRange.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/NotifyRecorder.h"
#include "plavex/PlavexColorSpace.h"
#include "support/platform/PlainForms.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// Checks an unsharp mask filter at three levels: the kernel's weights and sums, the tone and hue
// range weights, and whole images read through the filter's tiles. The image tests build a source,
// connect it to the filter's destination side, then pull tiles from its source side and compare
// samples with hand-worked numbers, with a double-precision reference, or with a second run.
// Filters are configured with a notify flag of false unless notifications are what is being
// tested. Several tests run both the plain and the lane ("mmx") arithmetic, and a guard object
// switches between them.
IPlavexDataSource* Src(CUnsharpMaskFilter& f) { return static_cast<IPlavexDataSource*>(&f); }
IPlavexDataDestination* Dst(CUnsharpMaskFilter& f) { return static_cast<IPlavexDataDestination*>(&f); }

// Bits 16 to 23 of a colour space code hold twice the channel count, so a byte of 6 there means 3
// channels.
long Channels(long cs) { return ((cs >> 16) & 0xFF) / 2; }
// The top byte holds the bits per sample, so 16 marks a two-byte sample and rb offsets must then
// be scaled by two.
bool Wide(long cs) { return (cs >> 24) == 16; }

// Sample (x, y, c) of rows read back, as stored.
long At(const std::vector<uint8_t>& rows, long rb, long cs, long x, long y, long c) {
  if (Wide(cs)) return zrtest::Sample16(rows, rb, x, y, Channels(cs), c);
  return rows[y * rb + x * Channels(cs) + c];
}

}  // namespace

// Parameterised fixture: the bodies below run once for each tile size, so an expectation in them
// must not depend on how the image is cut into tiles. The manager, Image and Blank come from the
// base fixture.
class UnsharpMaskFilterTest : public DisplayFilterTest {
 protected:
  // The filter's output over image (connected for the call).
  std::vector<uint8_t> Run(CUnsharpMaskFilter& usm, IPlavexImage* image, long* rb) {
    // EXPECT is used because gtest's fatal ASSERT macros need a function returning void. A failed
    // connection is therefore reported here, and the test goes on to compare whatever was read.
    EXPECT_FALSE(Failed(PlavexDataConnect(image, Dst(usm))));
    std::vector<uint8_t> out = zrtest::ReadImage(Src(usm), rb);
    EXPECT_FALSE(out.empty());
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(Tiles, UnsharpMaskFilterTest, ZR_DISPLAY_TILE_SIZES);

TEST(UnsharpMaskKernelTest, GaussianOfRadiusOne) {
  // Centre row of exp(-x^2 / 2), x = -3..3.
  const double S = 1.0 + 2.0 * (std::exp(-0.5) + std::exp(-2.0) + std::exp(-4.5));
  for (bool mmx : {true, false}) {
    CUnsharpMaskKernel k;
    // Method 0 is the Gaussian. Its kernel extends three radii to either side, so radius 1 gives a
    // half size of 3 and 3 + 1 + 3 = 7 rows.
    ASSERT_FALSE(Failed(k.Generate(0, 1.0, 1.0, 2.0, mmx, 1)));
    EXPECT_EQ(k.HalfSize(), 3);
    EXPECT_EQ(k.Size(), 7);
    EXPECT_EQ(k.RowLength(), 16);  // 4 zeros, 7 weights, padding to 12 + 4
    // The lane form has a fixed peak of 32760, which fits a signed 16-bit lane. The plain peak is
    // 65535 / 2.506 = 26151 after truncation, and clearing the low three bits makes it 26144.
    const long F = mmx ? 32760 : (static_cast<long>(65535.0 / S) & ~7L);
    EXPECT_EQ(k.Weights(3)[3], F);
    // Weights(r) points at the first real weight, past the zeros that lead the row, so a negative
    // index down to the length of that lead is valid.
    EXPECT_EQ(k.Weights(3)[-1], 0);  // zero lead
    EXPECT_EQ(k.Weights(0)[0], k.Weights(6)[6]);
    // Weights are truncated, not rounded: 32760 x exp(-4.5) is 363.9 and gives 363, and 26144 x
    // exp(-4.5) is 290.4 and gives 290.
    EXPECT_EQ(k.Weights(3)[0], static_cast<long>(F * std::exp(-4.5)));
    long total = 0;
    for (long r = 0; r < 7; ++r)
      for (long i = 0; i < 7; ++i) total += k.Weights(r)[i];
    EXPECT_EQ(k.Total(), total);
    // Adding total - 1 before the integer division rounds 2^47 / total up. The 64-bit constant
    // matters, because 2^47 does not fit a 32-bit long.
    EXPECT_EQ(k.Multiplier(), ((1ull << 47) + total - 1) / total);
    EXPECT_EQ(k.BlurFactor(), 1.0 / 32768.0);
  }
}

TEST(UnsharpMaskKernelTest, ShapesSizesAndBox) {
  // Apart from the Gaussian, radius 1 reaches just one sample to each side, so these shapes are 3
  // x 3. Method 7 is no known shape and takes the fallback.
  for (long method : {2L, 3L, 4L, 5L, 7L}) {
    CUnsharpMaskKernel k;
    ASSERT_FALSE(Failed(k.Generate(method, 1.0, 1.0, 2.0, false, 1)));
    EXPECT_EQ(k.Size(), 3) << method;
  }
  CUnsharpMaskKernel box;
  ASSERT_FALSE(Failed(box.Generate(1, 2.0, 1.0, 2.0, true, 1)));
  EXPECT_TRUE(box.IsBox());
  EXPECT_EQ(box.Size(), 5);
  // A box needs no fixed-point weights: its sum is a plain count of samples, so the factor is one
  // over 5 x 5.
  EXPECT_DOUBLE_EQ(box.BlurFactor(), 1.0 / 25.0);
  // An unknown method weighs the ellipse evenly: radius 3 -> u = dx / 4; the
  // corner (3, 3) lies outside, (3, 2) inside.
  CUnsharpMaskKernel even;
  ASSERT_FALSE(Failed(even.Generate(7, 3.0, 3.0, 2.0, false, 1)));
  ASSERT_EQ(even.Size(), 7);
  const long F = even.Weights(3)[3];
  // Offsets are divided by the radius plus one. The corner gives (3/4)^2 + (3/4)^2 = 1.125, beyond
  // 1, so its weight is zero.
  EXPECT_EQ(even.Weights(0)[0], 0);
  // Row 1, column 0 is the offset (-3, -2): 9/16 + 4/16 = 0.8125 lies inside, and an even
  // weighting gives it the full peak.
  EXPECT_EQ(even.Weights(1)[0], F);
  EXPECT_EQ(even.Weights(3)[6], F);
  // Shape values at the centre and on the rim.
  EXPECT_DOUBLE_EQ(CUnsharpMaskKernel::ShapeValue(2, 1.0, 1.0, 2.0, 1.0, 0.0), 0.5);   // cone: 1 - 1/2
  EXPECT_NEAR(CUnsharpMaskKernel::ShapeValue(3, 1.0, 1.0, 2.0, 1.0, 0.0), 0.5, 1e-12);  // (cos(pi/2)+1)/2
  EXPECT_NEAR(CUnsharpMaskKernel::ShapeValue(4, 1.0, 1.0, 2.0, 1.0, 0.0), std::sin(0.75 * M_PI), 1e-12);
  // The fourth argument is the exponent of the parabolic shape: at offset 1 with radius 1 the
  // distance is 1/2, and 1 - (1/2)^3 = 0.875.
  EXPECT_DOUBLE_EQ(CUnsharpMaskKernel::ShapeValue(5, 1.0, 1.0, 3.0, 1.0, 0.0), 1.0 - 0.125);
  // Offset 2.5 over a divisor of 2 is 1.25, past the rim. The value must be cut to zero there,
  // since 1 - 1.25 would give a negative weight.
  EXPECT_DOUBLE_EQ(CUnsharpMaskKernel::ShapeValue(2, 1.0, 1.0, 2.0, 2.5, 0.0), 0.0);  // outside
}

// Isolated 200 on 100, box of 3 x 3, power 1: the peak clamps to 255, its
// eight neighbours see one 200 in their window: 2 x 25700 - 1000 x 257 / 9.
TEST_P(UnsharpMaskFilterTest, BoxSharpensAnIsolatedPixel) {
  zrtest::PlainForms guard(false);
  for (bool mmx : {true, false}) {
    // Set(true) selects the plain form, hence the negation. It has to come before the filter reads
    // a tile, as the form is meant to apply to that run.
    guard.Set(!mmx);
    IPlavexImage* image =
        Image(23, 21, plavex::kCsGrey8, [](long x, long y, uint8_t* px) { px[0] = (x == 10 && y == 10) ? 200 : 100; });
    CUnsharpMaskFilter usm(manager);
    ASSERT_FALSE(Failed(usm.SetMaskMethod(1, false)));
    long rb = 0;
    std::vector<uint8_t> out = Run(usm, image, &rb);
    // Grey 100 widens to 100 x 257 = 25700, and the window sums to 8 x 100 + 200 = 1000. The
    // result 51400 - 28555.6 floors to 22844, and its high byte is 89.
    const long neighbour = static_cast<long>(std::floor(2.0 * 25700 - 1000.0 * 257 / 9)) >> 8;  // 89
    // The peak widens to 51400 against the same blur, so 2 x 51400 - 28555.6 = 74244 has to be
    // clamped to 65535 before the high byte is taken. Without the clamp the value would wrap.
    EXPECT_EQ(out[10 * rb + 10], 255);
    for (long dy = -1; dy <= 1; ++dy)
      for (long dx = -1; dx <= 1; ++dx)
        if (dx || dy) {
          EXPECT_EQ(out[(10 + dy) * rb + 10 + dx], neighbour) << dx << "," << dy;
        }
    // Two columns from the peak the 3 x 3 window spans x = 11 to 13 and misses it, which shows the
    // box reaches one sample and no further.
    EXPECT_EQ(out[10 * rb + 12], 100);
    EXPECT_EQ(out[0], 100);
  }
}

// 16-bit results clamp at both ends.
TEST_P(UnsharpMaskFilterTest, SixteenBitResultsClamp) {
  IPlavexImage* image = Image(9, 9, plavex::kCsGrey16, [](long x, long y, uint8_t* px) {
    zrtest::Put16(px, 0, (x == 4 && y == 4) ? 60000 : 30000);
  });
  CUnsharpMaskFilter usm(manager);
  ASSERT_FALSE(Failed(usm.SetMaskMethod(1, false)));
  ASSERT_FALSE(Failed(usm.SetPower(10.0, false)));
  long rb = 0;
  std::vector<uint8_t> out = Run(usm, image, &rb);
  // The blur at the peak is 300000 / 9 = 33333.3, so ten times the difference takes the result to
  // about 326667, far above the 16-bit range.
  EXPECT_EQ(zrtest::Sample16(out, rb, 4, 4, 1, 0), 65535);
  EXPECT_EQ(zrtest::Sample16(out, rb, 3, 4, 1, 0), 0);  // 30000 - 10 x 3333.3
  // The window of (1, 1) covers 0 to 2 and sees a flat area, so even a power of 10 multiplies a
  // zero difference.
  EXPECT_EQ(zrtest::Sample16(out, rb, 1, 1, 1, 0), 30000);
}

// Flat images stay flat to their borders, in every colour space (the plain
// form exactly; the lane form halves samples, so odd 16-bit values may move
// by one).
TEST_P(UnsharpMaskFilterTest, FlatImagesStayFlat) {
  zrtest::PlainForms guard(false);
  const long spaces[] = {plavex::kCsGrey8, plavex::kCsGrey16, plavex::kCsRgb8, plavex::kCsRgb16, plavex::kCsLab8,
                         plavex::kCsLab16, plavex::kCsYcc16,  plavex::kCsLch8, plavex::kCsLch16, plavex::kCsCmyk8};
  for (bool mmx : {false, true}) {
    guard.Set(!mmx);
    for (long cs : spaces) {
      SCOPED_TRACE(testing::Message() << std::hex << cs << (mmx ? " mmx" : " plain"));
      IPlavexImage* image = Image(19, 18, cs, [](long, long, uint8_t* px) {
        // The eight bytes differ, from 97 to 216 without wrapping, so a blur that mixed
        // neighbouring channels would no longer be flat.
        for (int i = 0; i < 8; ++i) px[i] = static_cast<uint8_t>(0x61 + 17 * i);
      });
      CUnsharpMaskFilter usm(manager);
      ASSERT_FALSE(Failed(usm.SetRadius(1.7, false)));
      ASSERT_FALSE(Failed(usm.SetPower(3.0, false)));
      long rb = 0, rbIn = 0;
      std::vector<uint8_t> out = Run(usm, image, &rb);
      std::vector<uint8_t> in = zrtest::ReadImage(image, &rbIn);
      for (long y = 0; y < 18; ++y)
        for (long x = 0; x < 19; ++x)
          for (long c = 0; c < Channels(cs); ++c) {
            long d = At(out, rb, cs, x, y, c) - At(in, rbIn, cs, x, y, c);
            // In the lane form a lost low bit puts the blur one unit off, and the power of 3 turns
            // that into 3. With 8-bit samples it disappears: 97 widens to 24929, and 24932 still
            // has the high byte 97.
            ASSERT_LE(std::labs(d), (mmx && Wide(cs)) ? 3 : 0) << x << "," << y << " c" << c;
          }
    }
  }
}

TEST_P(UnsharpMaskFilterTest, PlaneMaskChoosesChannels) {
  auto fill = [](long x, long y, uint8_t* px) {
    // Blocks of 3 x 2 pixels alternate between 180 and 60, so most windows cross an edge. The
    // offsets below keep all three channels between 40 and 190, inside a byte.
    uint8_t v = ((x / 3 + y / 2) % 2) ? 180 : 60;
    px[0] = v;
    px[1] = static_cast<uint8_t>(v + 10);
    px[2] = static_cast<uint8_t>(v - 20);
  };
  {
    IPlavexImage* image = Image(20, 20, plavex::kCsRgb8, fill);
    CUnsharpMaskFilter usm(manager);
    // Mask bits number the channels from zero, so 2 selects green alone. Red and blue must then
    // come through bit for bit.
    ASSERT_FALSE(Failed(usm.SetPlaneMask(2, false)));
    long rb = 0, rbIn = 0;
    std::vector<uint8_t> out = Run(usm, image, &rb);
    std::vector<uint8_t> in = zrtest::ReadImage(image, &rbIn);
    long changedGreen = 0;
    for (long y = 0; y < 20; ++y)
      for (long x = 0; x < 20; ++x) {
        ASSERT_EQ(At(out, rb, plavex::kCsRgb8, x, y, 0), At(in, rbIn, plavex::kCsRgb8, x, y, 0));
        ASSERT_EQ(At(out, rb, plavex::kCsRgb8, x, y, 2), At(in, rbIn, plavex::kCsRgb8, x, y, 2));
        // The comparison adds 1 for a changed pixel. The later lower bound keeps the test from
        // passing when the filter merely copies its input.
        changedGreen += At(out, rb, plavex::kCsRgb8, x, y, 1) != At(in, rbIn, plavex::kCsRgb8, x, y, 1);
      }
    EXPECT_GT(changedGreen, 50);
  }
  for (long cs : {plavex::kCsLab8, plavex::kCsLab16, plavex::kCsYcc16, plavex::kCsLch16}) {
    // Only bit 0 counts for these spaces: mask 6 copies the image.
    IPlavexImage* image = Image(20, 20, cs, fill);
    CUnsharpMaskFilter usm(manager);
    ASSERT_FALSE(Failed(usm.SetPlaneMask(6, false)));
    long rb = 0, rbIn = 0;
    EXPECT_EQ(Run(usm, image, &rb), zrtest::ReadImage(image, &rbIn)) << std::hex << cs;
  }
}

// Pixel 11446 among 10000 (16-bit grey, box 3 x 3): blur 91446 / 9, so the
// difference is 1285.33 against a threshold of 10 x 257 = 2570.
TEST_P(UnsharpMaskFilterTest, ThresholdModes) {
  IPlavexImage* image = Image(9, 9, plavex::kCsGrey16, [](long x, long y, uint8_t* px) {
    zrtest::Put16(px, 0, (x == 4 && y == 4) ? 11446 : 10000);
  });
  // The thresholds are in 8-bit units and scaled by 257, while d is in 16-bit units. Here d =
  // 1285.33 is almost half of 2570, close to where the pull toward the blur is strongest.
  const double blur = 91446.0 / 9.0, d = 11446.0 - blur;
  // Within the threshold the pull is the smaller of d and t - d, here 1284.67, which gives 10161
  // and stops just short of the blur at 10160.67. Power 2.5 is cut to 1 and gives the same 10161,
  // while 0.5 gives 10803.
  struct Case { bool affectNoise; double power; long expected; } cases[] = {
      {false, 1.0, 11446},                                                          // within t: kept
      {true, 1.0, static_cast<long>(std::floor(11446.0 - (2570.0 - d)))},           // moves toward the blur
      {true, 2.5, static_cast<long>(std::floor(11446.0 - (2570.0 - d)))},           // at most power 1
      {true, 0.5, static_cast<long>(std::floor(11446.0 - 0.5 * (2570.0 - d)))},
  };
  for (const Case& c : cases) {
    CUnsharpMaskFilter usm(manager);
    ASSERT_FALSE(Failed(usm.SetMaskMethod(1, false)));
    ASSERT_FALSE(Failed(usm.SetThreshold(10.0, false)));
    ASSERT_FALSE(Failed(usm.SetAffectNoise(c.affectNoise, false)));
    ASSERT_FALSE(Failed(usm.SetPower(c.power, false)));
    long rb = 0;
    std::vector<uint8_t> out = Run(usm, image, &rb);
    EXPECT_EQ(zrtest::Sample16(out, rb, 4, 4, 1, 0), c.expected) << c.affectNoise << " " << c.power;
  }
  // Above the threshold the difference is shrunk by it, at full power.
  IPlavexImage* strong = Image(9, 9, plavex::kCsGrey16, [](long x, long y, uint8_t* px) {
    zrtest::Put16(px, 0, (x == 4 && y == 4) ? 19000 : 10000);
  });
  CUnsharpMaskFilter usm(manager);
  ASSERT_FALSE(Failed(usm.SetMaskMethod(1, false)));
  ASSERT_FALSE(Failed(usm.SetThreshold(10.0, false)));
  ASSERT_FALSE(Failed(usm.SetPower(2.0, false)));
  long rb = 0;
  std::vector<uint8_t> out = Run(usm, strong, &rb);
  // The blur is 11000 and d2 is 8000. Taking off the threshold leaves 5430, doubled to 10860, so
  // 29860 is expected. Subtracting it makes the effect start from zero at the threshold instead of
  // jumping.
  const double d2 = 19000.0 - 99000.0 / 9.0;
  EXPECT_EQ(zrtest::Sample16(out, rb, 4, 4, 1, 0), static_cast<long>(std::floor(19000.0 + 2.0 * (d2 - 2570.0))));
}

// Independent reference, per colour space, shape and form: the blur as the
// exact weighted mean with the kernel's own weights, then threshold (with
// affect noise), strength and the tone or hue range weight from their
// definitions, in double precision.
namespace {

// Tone band (0.2, 0.1, 0.8, 0.1): lo 9830, full from 16384 to 49152, hi 55706.
bool ToneRef(double v, double* w) {
  // Both ends belong to the band, though their weight is zero. The ramps are centred on the band
  // positions: 0.2 x 65536 is 13107, and (13107 - 9830) / 6554 = 0.5 there.
  if (v < 9830 || v > 55706) return false;
  *w = v < 16384 ? (v - 9830) / 6554.0 : (v <= 49152 ? 1.0 : (55706 - v) / 6554.0);
  return true;
}
// Hue arc (0.2, 0.1, 0.6, 0.1): from 9830 (full from 16384) to 42599 (full
// up to 36045); the weight fades with chroma below 16384.
bool HueRef(double hue, double chroma, double* w) {
  // Unlike the tone band, the arc leaves out its start and includes its end. The weight is zero at
  // both points, so the difference shows in the touched result and not in the sample.
  if (hue <= 9830 || hue > 42599) return false;
  // Near-grey pixels have an unreliable hue, so the effect fades with them: chroma 8192 halves the
  // weight, and chroma 0 removes it.
  const double s = chroma < 16384 ? chroma / 16384.0 : 1.0;
  if (hue <= 16384) *w = s * (hue - 9830) / 6554.0;
  else if (hue <= 36045) *w = s;
  else *w = s * (42599 - hue) / 6554.0;
  return true;
}

}  // namespace

TEST_P(UnsharpMaskFilterTest, EveryColourSpaceFollowsTheReference) {
  zrtest::PlainForms guard(false);
  // A fixed seed repeats the same noise on each run, so a failing coordinate can be reproduced.
  std::mt19937 rng(7);
  const long spaces[] = {plavex::kCsGrey8, plavex::kCsGrey16, plavex::kCsRgb8, plavex::kCsRgb16, plavex::kCsLab8,
                         plavex::kCsLab16, plavex::kCsYcc16,  plavex::kCsLch8, plavex::kCsLch16, plavex::kCsCmyk8};
  const double power = 1.8, t = 3.0 * 257.0;
  for (long cs : spaces) {
    // Eight bytes per pixel cover the largest pixel tested, and smaller formats use the leading
    // bytes of their slot.
    std::vector<uint8_t> noise(37 * 29 * 8);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    IPlavexImage* image = Image(37, 29, cs, [&](long x, long y, uint8_t* px) {
      std::memcpy(px, &noise[(y * 37 + x) * 8], 8);
    });
    long rbIn = 0;
    // The reference works from samples read back from the image, so it sees what the filter sees.
    std::vector<uint8_t> in = zrtest::ReadImage(image, &rbIn);
    const bool hue = cs == plavex::kCsLch8 || cs == plavex::kCsLch16;
    // Lightness-based spaces are sharpened in channel 0 alone. Their other channels are expected
    // to come back with the input values.
    const bool lightOnly = hue || cs == plavex::kCsLab8 || cs == plavex::kCsLab16 || cs == plavex::kCsYcc16;
    // The factor must match the filter's own widening: 8-bit samples are multiplied by 257, so 255
    // becomes 65535, but Lab and LCh use 256, so 255 becomes 65280. A wrong factor would shift
    // both the threshold and the range weights.
    const long widen = Wide(cs) ? 1 : ((cs == plavex::kCsLab8 || cs == plavex::kCsLch8) ? 256 : 257);
    for (long method : {0L, 1L, 2L}) {
      for (bool mmx : {false, true}) {
        SCOPED_TRACE(testing::Message() << std::hex << cs << std::dec << " method " << method << (mmx ? " mmx" : ""));
        guard.Set(!mmx);
        CUnsharpMaskKernel k;
        // This kernel must take the same method, radii and arithmetic form as the filter below,
        // since the reference borrows its weights. The parabolic exponent plays no part in methods
        // 0 to 2.
        ASSERT_FALSE(Failed(k.Generate(method, 1.4, 0.8, 2.0, mmx, 1)));
        CUnsharpMaskFilter usm(manager);
        ASSERT_FALSE(Failed(usm.SetRadii(1.4, 0.8, false)));
        ASSERT_FALSE(Failed(usm.SetMaskMethod(method, false)));
        ASSERT_FALSE(Failed(usm.SetPower(power, false)));
        ASSERT_FALSE(Failed(usm.SetThreshold(3.0, false)));
        ASSERT_FALSE(Failed(hue ? usm.SetRange(0.2, 0.1, 0.6, 0.1, false) : usm.SetRange(0.2, 0.1, 0.8, 0.1, false)));
        long rb = 0;
        std::vector<uint8_t> out = Run(usm, image, &rb);
        const long h = k.HalfSize(), n = k.Size();
        long worst = 0, touched = 0;
        for (long y = 0; y < 29; ++y)
          for (long x = 0; x < 37; ++x)
            for (long c = 0; c < Channels(cs); ++c) {
              const double o = At(in, rbIn, cs, x, y, c) * static_cast<double>(widen);
              double value = o;
              double w = 1.0;
              const bool sharpened = !lightOnly || c == 0;
              // In LCh the range weight comes from the pixel's hue and chroma, channels 2 and 1,
              // while the sample being sharpened is lightness. Elsewhere each channel is weighed
              // by its own value.
              const bool inRange = hue ? HueRef(At(in, rbIn, cs, x, y, 2) * static_cast<double>(widen),
                                                At(in, rbIn, cs, x, y, 1) * static_cast<double>(widen), &w)
                                       : ToneRef(o, &w);
              if (sharpened && inRange) {
                double sum = 0, total = 0;
                for (long r = 0; r < n; ++r)
                  for (long i = 0; i < n; ++i) {
                    // Coordinates past the border are clamped to the nearest edge pixel, so the
                    // window keeps its full weight there and edges are not darkened.
                    long sx = std::min(std::max(x + i - h, 0L), 36L), sy = std::min(std::max(y + r - h, 0L), 28L);
                    const double weight = k.IsBox() ? 1.0 : k.Weights(r)[i];
                    sum += At(in, rbIn, cs, sx, sy, c) * widen * weight;
                    total += weight;
                  }
                const double d = o - sum / total;
                double dd, p = power;
                if (std::fabs(d) < t) {
                  // With t = 771, a difference of 500 is pulled back by min(500, 271) = 271. The
                  // minimum keeps the result from overshooting the blur and brings the pull to
                  // zero at the threshold.
                  dd = d < 0 ? std::min(-d, t + d) : -std::min(d, t - d);  // toward the blur
                  // The power of 1.8 is capped at 1 here, because a larger factor could carry the
                  // sample past its blur.
                  p = 1.0;
                } else {
                  // Past the threshold the full power applies to what remains: a difference of
                  // 1000 leaves 229, and 1.8 x 229 moves the sample by 412.
                  dd = d < 0 ? d + t : d - t;
                }
                value = o + w * p * dd;
                ++touched;
              }
              // Clamping comes before the floor and the shift. An 8-bit result is the high byte,
              // not a rounded quotient.
              long expected = static_cast<long>(std::floor(std::min(std::max(value, 0.0), 65535.0)));
              if (!Wide(cs)) expected >>= 8;
              worst = std::max(worst, std::labs(At(out, rb, cs, x, y, c) - expected));
            }
        // Guards against an empty comparison: if the range weights excluded nearly all samples,
        // the error bound below would hold without testing anything.
        EXPECT_GT(touched, 200);
        // The weighted lane form drops the low bit of 16-bit samples and the power magnifies the
        // loss, so it gets a wider bound. Elsewhere one step covers the difference between
        // fixed-point and double arithmetic.
        EXPECT_LE(worst, Wide(cs) && mmx && !k.IsBox() ? 4 : 1);
      }
    }
  }
}

// The box method gives the same bits in both forms; the weighted forms
// differ by little.
TEST_P(UnsharpMaskFilterTest, BoxIsBitIdenticalInBothForms) {
  zrtest::PlainForms guard(false);
  std::mt19937 rng(3);
  for (long cs : {plavex::kCsGrey8, plavex::kCsRgb16, plavex::kCsCmyk8, plavex::kCsLch8}) {
    std::vector<uint8_t> noise(40 * 33 * 8);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    IPlavexImage* image = Image(40, 33, cs, [&](long x, long y, uint8_t* px) { std::memcpy(px, &noise[(y * 40 + x) * 8], 8); });
    std::vector<uint8_t> results[2];
    for (int form = 0; form < 2; ++form) {
      // Form 0 is plain and form 1 uses lanes.
      guard.Set(form != 1);
      CUnsharpMaskFilter usm(manager);
      ASSERT_FALSE(Failed(usm.SetMaskMethod(1, false)));
      ASSERT_FALSE(Failed(usm.SetRadii(2.0, 1.0, false)));
      ASSERT_FALSE(Failed(usm.SetPower(1.5, false)));
      long rb = 0;
      results[form] = Run(usm, image, &rb);
    }
    EXPECT_EQ(results[0], results[1]) << std::hex << cs;
  }
}

// Kernels cross tile borders: the output is the same for both tile sizes and
// for any order of tile requests (compared with a fixed 256-pixel run).
TEST_P(UnsharpMaskFilterTest, SameOutputForAnyTileSizeAndOrder) {
  std::mt19937 rng(11);
  std::vector<uint8_t> noise(53 * 45 * 6);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  auto fill = [&](long x, long y, uint8_t* px) { std::memcpy(px, &noise[(y * 53 + x) * 6], 6); };
  for (long cs : {plavex::kCsRgb8, plavex::kCsRgb16}) {
    std::vector<uint8_t> reference;
    {
      // One 256-pixel tile holds the whole 53 x 45 image, so no kernel window crosses a tile
      // border in the reference.
      IPlavexManager* big = zrtest::MakeManager(256);
      ASSERT_NE(big, nullptr);
      IPlavexImage* image = zrtest::MakeImage(big, 53, 45, cs, fill);
      {
        // The inner scope destroys the filter before its source image is destroyed and its manager
        // released. It still refers to both while it lives.
        CUnsharpMaskFilter usm(big);
        ASSERT_FALSE(Failed(usm.SetRadius(2.5, false)));
        ASSERT_FALSE(Failed(usm.SetThreshold(2.0, false)));
        long rb = 0;
        reference = Run(usm, image, &rb);
      }
      image->Destroy();
      big->Release();
    }
    IPlavexImage* image = Image(53, 45, cs, fill);
    for (int kind = 0; kind < 3; ++kind) {
      CUnsharpMaskFilter usm(manager);
      ASSERT_FALSE(Failed(usm.SetRadius(2.5, false)));
      ASSERT_FALSE(Failed(usm.SetThreshold(2.0, false)));
      ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(usm))));
      long rb = 0;
      // The image is connected first, as the tile order is worked out from the filter's source
      // side. A new filter for each order keeps tiles cached by an earlier one from hiding a
      // dependence on order.
      std::vector<uint8_t> out = zrtest::ReadImageInOrder(Src(usm), zrtest::TileOrder(Src(usm), kind, 5), &rb);
      EXPECT_EQ(out, reference) << "order " << kind;
    }
  }
}

TEST(UnsharpMaskRangeTest, ToneBand) {
  CUnsharpMaskRange r;
  double w = -1;
  // A range that has not been prepared gives full weight, so a filter without a range is
  // unrestricted.
  EXPECT_TRUE(r.ToneWeight(12345, &w));
  EXPECT_EQ(w, 1.0);
  // The ramp is centred on the band's start, from 16384 - 3277 = 13107 upward, so the start itself
  // weighs 0.5. Likewise the upper ramp ends at 32768 + 3277 = 36045.
  r.Prepare(0.25, 0.1, 0.5, 0.1);
  // Positions: A 16384, B 6554 (0.1 x 65536 rounded), lo 13107, hi 36045.
  struct Case { long v; bool touched; double weight; } cases[] = {
      {13107, true, 0.0}, {16384, true, 0.5}, {25000, true, 1.0}, {40000, false, 0.0},
      {13106, false, 0.0}, {32768, true, 3277.0 / 6554.0}, {36045, true, 0.0},
  };
  for (const Case& c : cases) {
    double weight = -1;
    EXPECT_EQ(r.ToneWeight(c.v, &weight), c.touched) << c.v;
    if (c.touched) {
      EXPECT_NEAR(weight, c.weight, 1e-12) << c.v;
    }
  }
  CUnsharpMaskRange hard;
  // With zero-width ramps the band has hard edges, both inclusive, and there is no ramp width to
  // divide by.
  hard.Prepare(0.25, 0.0, 0.5, 0.0);
  EXPECT_FALSE(hard.ToneWeight(16383, &w));
  EXPECT_TRUE(hard.ToneWeight(16384, &w));
  EXPECT_EQ(w, 1.0);
  EXPECT_TRUE(hard.ToneWeight(32768, &w));
  EXPECT_FALSE(hard.ToneWeight(32769, &w));
  CUnsharpMaskRange dark;
  // The lower ramp is centred on 0, so half of it lies below the smallest sample. Sample 0 then
  // weighs 3277 / 6554 = 0.5, not 1.
  dark.Prepare(0.0, 0.1, 0.5, 0.0);
  EXPECT_TRUE(dark.ToneWeight(0, &w));
  EXPECT_NEAR(w, 0.5, 1e-12);
}

TEST(UnsharpMaskRangeTest, HueArcs) {
  CUnsharpMaskRange wrap;
  // The start lies above the end, so the arc runs through 0. Full weight holds from about 64990
  // up, across the wrap, to about 546.
  wrap.Prepare(0.95, 1.0 / 12, 0.05, 1.0 / 12);
  double w = -1;
  EXPECT_TRUE(wrap.HueWeight(0, 16384, &w));
  EXPECT_DOUBLE_EQ(w, 1.0);
  EXPECT_TRUE(wrap.HueWeight(0, 8192, &w));
  EXPECT_DOUBLE_EQ(w, 0.5);
  // Hue 65000 is inside the full part, so the pixel counts as touched although zero chroma leaves
  // it no weight.
  EXPECT_TRUE(wrap.HueWeight(65000, 0, &w));
  EXPECT_DOUBLE_EQ(w, 0.0);
  EXPECT_FALSE(wrap.HueWeight(32768, 16384, &w));
  // Coinciding ramps: rule M, no hue skipped, the larger ramp near 0.5.
  CUnsharpMaskRange same;
  // Equal start and end mean the whole circle, with the rising and falling ramps on top of each
  // other. Both are near 0.5 at 32768, and hues away from them keep full weight.
  same.Prepare(0.5, 0.1, 0.5, 0.1);
  EXPECT_FALSE(same.OuterTest());
  EXPECT_TRUE(same.OverlapMax());
  EXPECT_TRUE(same.HueWeight(32768, 20000, &w));
  EXPECT_NEAR(w, 0.5, 1e-3);
  EXPECT_TRUE(same.HueWeight(0, 20000, &w));
  EXPECT_DOUBLE_EQ(w, 1.0);
  EXPECT_TRUE(same.HueWeight(10000, 20000, &w));
  EXPECT_DOUBLE_EQ(w, 1.0);
  EXPECT_TRUE(CUnsharpMaskRange::IsInHueArc(5, 65000, 10));
  // The arc's start is excluded, even when the arc wraps.
  EXPECT_FALSE(CUnsharpMaskRange::IsInHueArc(65000, 65000, 10));
  // An arc with equal ends is empty here; the whole-circle meaning belongs to the prepared range,
  // not to this helper.
  EXPECT_FALSE(CUnsharpMaskRange::IsInHueArc(7, 7, 7));
}

// A tone range on a 16-bit image: pixels outside the band keep their value;
// an LCh hue range touches only coloured pixels in the arc.
TEST_P(UnsharpMaskFilterTest, RangesLimitTheEffect) {
  // The left half alternates between 8000 and 9500 and the right between 50000 and 51500. The hard
  // band ends at 32768, so it takes in the left half alone.
  IPlavexImage* grey = Image(24, 12, plavex::kCsGrey16, [](long x, long y, uint8_t* px) {
    uint16_t base = x < 12 ? 8000 : 50000;
    zrtest::Put16(px, 0, static_cast<uint16_t>(base + (((x + y) % 2) ? 1500 : 0)));
  });
  CUnsharpMaskFilter usm(manager);
  ASSERT_FALSE(Failed(usm.SetRange(0.0, 0.0, 0.5, 0.0, false)));
  long rb = 0, rbIn = 0;
  std::vector<uint8_t> out = Run(usm, grey, &rb);
  std::vector<uint8_t> in = zrtest::ReadImage(grey, &rbIn);
  for (long y = 2; y < 10; ++y) {
    // Column 5 is far enough from the step at 12 for its window, three samples to either side, to
    // see just the checkerboard.
    EXPECT_NE(zrtest::Sample16(out, rb, 5, y, 1, 0), zrtest::Sample16(in, rbIn, 5, y, 1, 0));
    EXPECT_EQ(zrtest::Sample16(out, rb, 18, y, 1, 0), zrtest::Sample16(in, rbIn, 18, y, 1, 0));
  }
  IPlavexImage* lch = Image(24, 12, plavex::kCsLch16, [](long x, long y, uint8_t* px) {
    zrtest::Put16(px, 0, static_cast<uint16_t>(((x + y) % 2) ? 30000 : 20000));
    // Chroma 16384 is the lowest value with full weight, so the hue alone decides which half
    // changes.
    zrtest::Put16(px, 1, 16384);
    zrtest::Put16(px, 2, static_cast<uint16_t>(x < 12 ? 1000 : 33000));  // hue
  });
  CUnsharpMaskFilter hue(manager);
  // The arc wraps from 0.95 through 0 to 0.1. Hue 1000 lies in its full part, and 33000 is almost
  // opposite.
  ASSERT_FALSE(Failed(hue.SetRange(0.95, 0.05, 0.1, 0.05, false)));
  std::vector<uint8_t> hout = Run(hue, lch, &rb);
  std::vector<uint8_t> hin = zrtest::ReadImage(lch, &rbIn);
  EXPECT_NE(zrtest::Sample16(hout, rb, 5, 5, 3, 0), zrtest::Sample16(hin, rbIn, 5, 5, 3, 0));
  EXPECT_EQ(zrtest::Sample16(hout, rb, 18, 5, 3, 0), zrtest::Sample16(hin, rbIn, 18, 5, 3, 0));
  for (long c = 1; c < 3; ++c) EXPECT_EQ(zrtest::Sample16(hout, rb, 5, 5, 3, c), zrtest::Sample16(hin, rbIn, 5, 5, 3, c));
}

TEST_P(UnsharpMaskFilterTest, PassThroughWithoutStrengthOrChannels) {
  IPlavexImage* image =
      Image(30, 20, plavex::kCsRgb8, [](long x, long y, uint8_t* px) { px[0] = static_cast<uint8_t>(x * y); });
  // Powers up to 1e-10 in size count as zero, the limit included, whatever their sign. An empty
  // plane mask has the same effect at any power.
  struct Case { double power; long mask; bool through; } cases[] = {
      {0.0, -1, true}, {1e-11, -1, true}, {-1e-10, -1, true}, {2e-10, -1, false}, {1.0, 0, true}, {1.0, 1, false}};
  for (const Case& c : cases) {
    CUnsharpMaskFilter usm(manager);
    ASSERT_FALSE(Failed(usm.SetPower(c.power, false)));
    ASSERT_FALSE(Failed(usm.SetPlaneMask(c.mask, false)));
    EXPECT_EQ(usm.IsPassThrough(), c.through) << c.power << " " << c.mask;
    if (!c.through) continue;
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(usm))));
    void* mine = nullptr;
    void* theirs = nullptr;
    ASSERT_FALSE(Failed(Src(usm)->LockTile(&mine, 0, 0, nullptr)));
    ASSERT_FALSE(Failed(image->LockTile(&theirs, 0, 0, nullptr)));
    // Equal pointers show that the source's own tile is handed on without a copy. Both locks are
    // still held at this point, and each is released by its own unlock.
    EXPECT_EQ(mine, theirs);
    ASSERT_FALSE(Failed(image->UnlockTile(0, 0)));
    ASSERT_FALSE(Failed(Src(usm)->UnlockTile(0, 0)));
  }
}

TEST_P(UnsharpMaskFilterTest, RadiiOutsideTheUsableRangeAreRefused) {
  CUnsharpMaskFilter usm(manager);
  // NaN needs a check that fails for unordered values: a test such as r <= 0 || r > max is false
  // for NaN and would let it in.
  for (double r : {0.0, -1.0, std::nan(""), CUnsharpMaskFilter::kMaxRadius * 1.01, 1e9, HUGE_VAL}) {
    EXPECT_EQ(ErrorCode(usm.SetRadii(r, 1.0, false)), kPlavexErrParameter) << r;
    EXPECT_EQ(ErrorCode(usm.SetRadii(1.5, r, false)), kPlavexErrParameter) << r;
    EXPECT_EQ(ErrorCode(usm.SetRadius(r, false)), kPlavexErrParameter) << r;
  }
  // The calls that paired 1.5 with a bad value must not have stored the good half, so both radii
  // are checked before either is set.
  EXPECT_EQ(usm.GetXRadius(), 1.0);
  EXPECT_EQ(usm.GetYRadius(), 1.0);
  EXPECT_FALSE(Failed(usm.SetRadii(0.01, CUnsharpMaskFilter::kMaxRadius, false)));
  // The single radius reported for an ellipse is the mean of its two radii.
  EXPECT_DOUBLE_EQ(usm.GetRadius(), (0.01 + CUnsharpMaskFilter::kMaxRadius) / 2);
}

// Tiny radii give a kernel with one weight: the mask is the sample, so the
// image is unchanged in both forms (the lane form's multiplier exceeds 32
// bits there).
TEST_P(UnsharpMaskFilterTest, SingleWeightKernelLeavesTheImage) {
  zrtest::PlainForms guard(false);
  IPlavexImage* image =
      Image(20, 20, plavex::kCsGrey8, [](long x, long y, uint8_t* px) { px[0] = static_cast<uint8_t>(x * 12 + y); });
  for (bool mmx : {true, false}) {
    guard.Set(!mmx);
    CUnsharpMaskFilter usm(manager);
    // In the lane form the total is the lone peak, 32760, and 2^47 / 32760 is slightly above 2^32.
    // A multiplier cut to 32 bits would be wrong here.
    ASSERT_FALSE(Failed(usm.SetRadius(0.1, false)));
    long rb = 0, rbIn = 0;
    EXPECT_EQ(Run(usm, image, &rb), zrtest::ReadImage(image, &rbIn)) << mmx;
  }
}

TEST_P(UnsharpMaskFilterTest, SettersNotifyOnlyOnChange) {
  IPlavexImage* image = Image(30, 20, plavex::kCsGrey8, nullptr);
  CUnsharpMaskFilter usm(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(usm))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(usm), &rec)));
  // Setting the current values again must not make consumers recompute, so the recorder stays
  // empty even with the notify flag on.
  ASSERT_FALSE(Failed(usm.SetRadii(1.0, 1.0, true)));   // unchanged
  ASSERT_FALSE(Failed(usm.SetRange(0, 0, 1.0, 0, true)));
  EXPECT_EQ(rec.entries.size(), 0u);
  ASSERT_FALSE(Failed(usm.SetMaskMethod(2, true)));
  // The exponent affects just the parabolic shape. It is kept for a later switch to method 5 but
  // changes no pixel under method 2.
  ASSERT_FALSE(Failed(usm.SetParabolicPower(3.0, true)));  // method is not 5: stored only
  EXPECT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(usm.GetParabolicPower(), 3.0);
  ASSERT_FALSE(Failed(usm.SetMaskMethod(5, true)));
  ASSERT_FALSE(Failed(usm.SetParabolicPower(4.0, true)));
  ASSERT_FALSE(Failed(usm.SetPower(2.5, true)));
  ASSERT_FALSE(Failed(usm.SetThreshold(1.0, true)));
  ASSERT_FALSE(Failed(usm.SetAffectNoise(false, true)));
  ASSERT_FALSE(Failed(usm.SetPlaneMask(1, true)));
  // One entry came from the first method change and six from the calls since. SetParabolicPower
  // now counts, because method 5 uses it.
  ASSERT_EQ(rec.entries.size(), 7u);
  // A changed setting can alter any pixel, so the notification covers the whole image, unlike a
  // change in the source.
  for (const auto& e : rec.entries) EXPECT_EQ(CPlavexRect(e.rect), CPlavexRect(0, 0, 30, 20));
  EXPECT_EQ(usm.GetPower(), 2.5);
  EXPECT_EQ(usm.GetThreshold(), 1.0);
  EXPECT_FALSE(usm.GetAffectNoise());
  EXPECT_EQ(usm.GetPlaneMask(), 1);
  EXPECT_EQ(usm.GetMaskMethod(), 5);
  double a, b, c, d;
  ASSERT_FALSE(Failed(usm.GetRange(&a, &b, &c, &d)));
  EXPECT_EQ(c, 1.0);
}

// Changes from the source grow by the kernel's reach (Gaussian radius 1:
// ceil(2 x 3) = 6), clipped to the image.
TEST_P(UnsharpMaskFilterTest, ChangedRectanglesGrowByTheKernel) {
  IPlavexImage* image = Image(40, 30, plavex::kCsGrey8, nullptr);
  CUnsharpMaskFilter usm(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(usm))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(usm), &rec)));
  // Right and bottom are exclusive, so this is one pixel. Grown by 6 on each side it becomes (4,
  // 4, 17, 17).
  PlavexRect one = {10, 10, 11, 11};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 0, &one)));
  PlavexRect all = {0, 0, 40, 30};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 0, &all)));
  // Neither setter notifies, so the recorder holds entries from the image alone and the count of 3
  // stays exact.
  ASSERT_FALSE(Failed(usm.SetMaskMethod(2, false)));
  ASSERT_FALSE(Failed(usm.SetRadii(2.5, 1.0, false)));
  // The reach differs by axis: ceil(2.5) = 3 in x and 1 in y. Growth gives (-3, 27, 5, 31), which
  // is clipped to (0, 27, 5, 30).
  PlavexRect edge = {0, 28, 2, 30};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 0, &edge)));
  ASSERT_EQ(rec.entries.size(), 3u);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(4, 4, 17, 17));
  EXPECT_EQ(CPlavexRect(rec.entries[1].rect), CPlavexRect(0, 0, 40, 30));
  EXPECT_EQ(CPlavexRect(rec.entries[2].rect), CPlavexRect(0, 27, 5, 30));
}

TEST_P(UnsharpMaskFilterTest, UnsupportedColourSpaceFails) {
  IPlavexImage* bgr = Image(10, 10, plavex::kCsBgr8, nullptr);
  CUnsharpMaskFilter usm(manager);
  // Connecting succeeds. The colour space is refused when a tile is asked for, so callers have to
  // check LockTile as well.
  ASSERT_FALSE(Failed(PlavexDataConnect(bgr, Dst(usm))));
  void* data = nullptr;
  IPlavexError* err = Src(usm)->LockTile(&data, 0, 0, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(std::string(err->GetText()), "Bad source data color space");
  // The caller owns the returned error and releases it once the text has been compared.
  err->Release();
}

// The eight-lane sums give the bits of the one-product-at-a-time definition,
// for every shape and size, on random and on extreme samples.
TEST(UnsharpMaskKernelTest, VectorSumsMatchTheDefinition) {
  std::mt19937 rng(1);
  for (long method : {0L, 2L, 3L, 4L, 5L, 9L}) {
    for (double radius : {0.3, 1.0, 2.2, 4.0, 7.5}) {
      for (bool mmx : {false, true}) {
        CUnsharpMaskKernel k;
        ASSERT_FALSE(Failed(k.Generate(method, radius, radius * 0.7, 1.5, mmx, 1)));
        // The last group starts at column 20 and yields four columns, each reading ahead by the
        // kernel's reach, so rows need that much beyond 24.
        const long n = k.Size(), width = 24 + k.SampleReach();
        for (int fill = 0; fill < 3; ++fill) {
          std::vector<std::vector<uint16_t>> data(n, std::vector<uint16_t>(width));
          // The largest odd and even samples stress the lane sums for overflow, and halving takes
          // both to 32767.
          for (auto& row : data)
            for (auto& v : row) v = fill == 0 ? static_cast<uint16_t>(rng()) : (fill == 1 ? 65535 : 65534);
          std::vector<const uint16_t*> rows;
          for (auto& row : data) rows.push_back(row.data());
          for (long col = 0; col < 24; col += 4) {
            uint32_t fast[4], slow[4];
            if (mmx) {
              k.WeightedSum4Mmx(rows.data(), col, fast);
              k.WeightedSum4MmxReference(rows.data(), col, slow);
            } else {
              k.WeightedSum4(rows.data(), col, fast);
              k.WeightedSum4Reference(rows.data(), col, slow);
            }
            for (int m = 0; m < 4; ++m)
              ASSERT_EQ(fast[m], slow[m]) << method << " r" << radius << (mmx ? " mmx" : "") << " col " << col;
          }
        }
      }
    }
  }
}

// The whole-row sums give the four-at-a-time definition's bits at every
// column, also where the samples are largest and the 32-bit lane sums of
// several rows come closest to wrapping.
TEST(UnsharpMaskKernelTest, RowSumsMatchTheDefinition) {
  std::mt19937 rng(2);
  // 37 is not a multiple of 4 or 8, so the columns left after the last full vector are tested too.
  const long count = 37;
  for (long method : {0L, 2L, 3L, 5L, 9L}) {
    for (double radius : {0.1, 0.3, 1.0, 3.0, 10.0}) {  // 0.1: a lone centre weight, M above 2^32
      for (bool mmx : {false, true}) {
        CUnsharpMaskKernel k;
        ASSERT_FALSE(Failed(k.Generate(method, radius, radius * 0.8, 1.5, mmx, 1)));
        const long n = k.Size();
        // Rows must serve both readers: the row sum with its own read-ahead, and the reference,
        // which computes four columns even from the last one.
        const long width = std::max(k.RowReach(count), count + 3 + k.SampleReach());
        for (int fill = 0; fill < 2; ++fill) {
          std::vector<std::vector<uint16_t>> data(n, std::vector<uint16_t>(width)), halved = data;
          for (long r = 0; r < n; ++r)
            for (long x = 0; x < width; ++x) {
              data[r][x] = fill == 0 ? static_cast<uint16_t>(rng()) : 65535;
              // The row sum in the lane form expects samples already halved, whereas the
              // four-at-a-time reference is given them in full. Passing one kind to both would
              // compare different inputs.
              halved[r][x] = static_cast<uint16_t>(data[r][x] >> 1);
            }
          std::vector<const uint16_t*> rows, lanes;
          for (long r = 0; r < n; ++r) {
            rows.push_back(data[r].data());
            lanes.push_back(mmx ? halved[r].data() : data[r].data());
          }
          // The output buffer is sized by RowOutput and not by count, as the row sum may write
          // past the last requested column. Just the first 37 values are compared.
          std::vector<uint32_t> out(CUnsharpMaskKernel::RowOutput(count));
          k.WeightedSumRow(lanes.data(), count, out.data());
          for (long col = 0; col < count; ++col) {
            uint32_t slow[4];
            if (mmx)
              k.WeightedSum4MmxReference(rows.data(), col, slow);
            else
              k.WeightedSum4Reference(rows.data(), col, slow);
            // The reference is restarted at every column and its first lane used, so columns that
            // are not multiples of four are checked as well.
            ASSERT_EQ(out[col], slow[0]) << method << " r" << radius << (mmx ? " mmx" : "") << " col " << col;
          }
        }
      }
    }
  }
}

// Eager processing into a destination gives the tiles of the lazy path.
TEST_P(UnsharpMaskFilterTest, EagerProcessMatchesLazyTiles) {
  std::mt19937 rng(2);
  std::vector<uint8_t> noise(41 * 35 * 3);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  IPlavexImage* image = Image(41, 35, plavex::kCsRgb8,
                              [&](long x, long y, uint8_t* px) { std::memcpy(px, &noise[(y * 41 + x) * 3], 3); });
  IPlavexImage* dest = Blank();
  CUnsharpMaskFilter eager(manager);
  ASSERT_FALSE(Failed(eager.SetRadius(1.5, false)));
  const IPlavexDataSource* list[1] = {image};
  // Process takes its sources as a list and needs no prior connection. The eager filter writes to
  // dest at once, while the lazy one computes tiles as Run reads them.
  ASSERT_FALSE(Failed(eager.Process(list, 1, dest)));
  CUnsharpMaskFilter lazy(manager);
  ASSERT_FALSE(Failed(lazy.SetRadius(1.5, false)));
  long rb1 = 0, rb2 = 0;
  EXPECT_EQ(zrtest::ReadImage(dest, &rb1), Run(lazy, image, &rb2));
}
