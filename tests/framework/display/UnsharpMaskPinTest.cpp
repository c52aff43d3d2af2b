// Unsharp mask output pinned bit for bit: a checksum of the whole output of
// both arithmetic forms for representative settings on one fixed image, at
// every tile size. Faster summation or row handling must keep these values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/display/CUnsharpMaskFilter.h"
#include "support/display/DisplayFilterFixture.h"
#include "plavex/PlavexColorSpace.h"
#include "support/platform/PlainForms.h"

using zrtest::Failed;

namespace {

// Runs the unsharp mask filter over a synthetic image for each table row, once per arithmetic
// form, and compares a 64-bit checksum of the output with the stored value. BytesPerPixel derives
// the pixel size from the colour space code, and both Fill and the checksummed line length depend
// on it. Each pass configures a new filter, connects the image to it and reads the result back
// from its data source side. Changing the image size, the fill formula or the checksum invalidates
// the whole table.
const long kWidth = 67, kHeight = 53;

// The fields from method to planeMask are passed to the filter's setters, with range supplying
// SetRange's four arguments in order.
struct PinCase {
  const char* name;
  long colorSpace;
  long method;
  double rx, ry;
  double power;
  double threshold;
  bool affectNoise;
  double range[4];
  long planeMask;
  // sumMmx belongs to the pass with plain forms switched off, sumPlain to the pass with them on.
  uint64_t sumMmx, sumPlain;
};

// The method 1 rows and the method 5 row hold the same sum twice, so both forms must agree to the
// bit there; the remaining rows pin a separate value per form. As plane masks, -1 has all bits
// set, 5 has bits 0 and 2, and 0xB has bits 0, 1 and 3.
const PinCase kCases[] = {
    {"rgb8 gauss r1", plavex::kCsRgb8, 0, 1, 1, 1.0, 0, true, {0, 0, 1, 0}, -1, 0x6ac6c5b116c1e2b1ull, 0x3bd158045e026bc1ull},
    {"rgb8 gauss r3", plavex::kCsRgb8, 0, 3, 3, 1.0, 0, true, {0, 0, 1, 0}, -1, 0xec00704a2ac3bb98ull, 0x9fc2bd50f73b6ec6ull},
    {"rgb8 gauss r10", plavex::kCsRgb8, 0, 10, 10, 1.0, 0, true, {0, 0, 1, 0}, -1, 0x41c3d266ca1cdf16ull, 0x77eb18ece57c0eacull},
    {"rgb8 box r1", plavex::kCsRgb8, 1, 1, 1, 1.0, 0, true, {0, 0, 1, 0}, -1, 0x1a90b9749e2d7205ull, 0x1a90b9749e2d7205ull},
    {"rgb8 box r3", plavex::kCsRgb8, 1, 3, 3, 1.0, 0, true, {0, 0, 1, 0}, -1, 0xba5abd4e92178d65ull, 0xba5abd4e92178d65ull},
    {"rgb8 box r10", plavex::kCsRgb8, 1, 10, 10, 1.0, 0, true, {0, 0, 1, 0}, -1, 0xfdd6f9444b8b3269ull, 0xfdd6f9444b8b3269ull},
    {"rgb8 cone 2x1", plavex::kCsRgb8, 2, 2, 1, 1.3, 0, true, {0, 0, 1, 0}, -1, 0xfb4263afc1fdda5full, 0x1e77a44457b89412ull},
    {"rgb8 gauss threshold noise", plavex::kCsRgb8, 0, 1, 1, 1.7, 6, true, {0, 0, 1, 0}, -1, 0x75f073577330f163ull, 0x101276ed2bb6a55bull},
    {"rgb8 gauss threshold plain", plavex::kCsRgb8, 0, 1, 1, 0.6, 6, false, {0, 0, 1, 0}, 5, 0xf2d27482f86524c5ull, 0xd404b0ca99cd428cull},
    {"rgb16 gauss r3 tone", plavex::kCsRgb16, 0, 3, 3, 2.0, 0, true, {0.25, 0.1, 0.7, 0.1}, -1, 0x34430107b5ad01a1ull, 0x02d08c984b4ba68bull},
    {"rgb16 box r3 threshold", plavex::kCsRgb16, 1, 3, 3, 1.0, 4, true, {0, 0, 1, 0}, -1, 0xa9d5041cfa666b23ull, 0xa9d5041cfa666b23ull},
    {"grey8 gauss r3", plavex::kCsGrey8, 0, 3, 3, 0.8, 0, true, {0, 0, 1, 0}, -1, 0x9a76809ae0f58f75ull, 0xd7559fb249a478ebull},
    {"grey8 box r10 tone", plavex::kCsGrey8, 1, 10, 10, 1.5, 2, false, {0.1, 0.2, 0.6, 0.05}, -1, 0x26c6e63f19252ea7ull, 0x26c6e63f19252ea7ull},
    {"grey16 gauss r10", plavex::kCsGrey16, 0, 10, 10, 1.0, 0, true, {0, 0, 1, 0}, -1, 0x4a1191a59b49e56eull, 0x1b01642ae81395d5ull},
    {"grey16 cosine r3", plavex::kCsGrey16, 3, 3, 3, 1.0, 3, true, {0, 0, 1, 0}, -1, 0x761ec4e19b5bd4faull, 0x1e0c7a1c32b2f87aull},
    {"lch16 gauss r1 hue", plavex::kCsLch16, 0, 1, 1, 1.5, 0, true, {0.95, 0.08, 0.05, 0.08}, -1, 0x7dcbd7dab053d31aull, 0x554e4831a4292f01ull},
    {"lch8 box r3 hue", plavex::kCsLch8, 1, 3, 3, 1.0, 0, true, {0.3, 0.1, 0.6, 0.2}, -1, 0x618bbedc52519fa9ull, 0x618bbedc52519fa9ull},
    {"lab8 parabolic r3", plavex::kCsLab8, 5, 3, 3, 1.0, 0, true, {0, 0, 1, 0}, -1, 0x63d79286e1efb44dull, 0x63d79286e1efb44dull},
    {"cmyk8 sine r1", plavex::kCsCmyk8, 4, 1, 1, 1.0, 0, true, {0, 0, 1, 0}, 0xB, 0x60c8dea969f14d0full, 0xee071650ff9f550aull},
};

// Half of bits 16 to 23, times the bits from 24 up divided by 8. A code with 6 in the first field
// and 16 in the second gives 3 * 2 = 6 bytes.
long BytesPerPixel(long cs) { return ((cs >> 16) & 0xFF) / 2 * ((cs >> 24) / 8); }

// Structured content (edges, gradients) with noise on top, the same bytes
// for every colour space.
void Fill(long x, long y, uint8_t* px, long bytes) {
  for (long i = 0; i < bytes; ++i) {
    // The unsigned casts make the products wrap modulo 2^32, so the noise is the same on every
    // platform.
    uint32_t v = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                 (static_cast<uint32_t>(i) * 83492791u);
    v = (v ^ (v >> 13)) * 0x5bd1e995u;
    // Checkerboard of cells 9 wide and 7 high: x = 9, y = 0 gives 1 + 0, odd, hence 180.
    const long base = ((x / 9 + y / 7) & 1) ? 180 : 60;
    // Odd bytes rise with y and even bytes fall. The sum wraps at 256: an odd byte at x = 65, y =
    // 48 starts from 180 + 65 + 48 = 293 and is stored as 37 before noise of 0 to 31.
    px[i] = static_cast<uint8_t>(base + x + (i & 1 ? y : -y) + static_cast<long>((v >> 24) & 31));
  }
}

// FNV-1a over the pixel bytes of every row (row padding excluded).
uint64_t Checksum(const std::vector<uint8_t>& rows, long rowBytes, long lineBytes) {
  uint64_t h = 1469598103934665603ull;
  for (long y = 0; y < kHeight; ++y)
    for (long i = 0; i < lineBytes; ++i) {
      // Rows are found by rowBytes but read only for lineBytes, so the padding cannot influence
      // the sum.
      h ^= rows[static_cast<size_t>(y) * rowBytes + i];
      h *= 1099511628211ull;
    }
  return h;
}

}  // namespace

class UnsharpMaskPinTest : public DisplayFilterTest {};
// Every tile size is held to the same sums, so the output may not depend on the tiling.
INSTANTIATE_TEST_SUITE_P(Tiles, UnsharpMaskPinTest, ZR_DISPLAY_TILE_SIZES);

TEST_P(UnsharpMaskPinTest, OutputIsPinned) {
  zrtest::PlainForms guard(false);
  for (const PinCase& pc : kCases) {
    const long bpp = BytesPerPixel(pc.colorSpace);
    // 67 and 53 are both prime, so a tile side other than 1 or the dimension itself leaves partial
    // tiles at the edge.
    IPlavexImage* image =
        Image(kWidth, kHeight, pc.colorSpace, [bpp](long x, long y, uint8_t* px) { Fill(x, y, px, bpp); });
    ASSERT_NE(image, nullptr) << pc.name;
    for (int mmx = 1; mmx >= 0; --mmx) {
      guard.Set(mmx == 0);
      // A new filter per pass means no result computed in the other arithmetic form can be reused.
      CUnsharpMaskFilter usm(manager);
      ASSERT_FALSE(Failed(usm.SetMaskMethod(pc.method, false)));
      ASSERT_FALSE(Failed(usm.SetRadii(pc.rx, pc.ry, false)));
      ASSERT_FALSE(Failed(usm.SetPower(pc.power, false)));
      ASSERT_FALSE(Failed(usm.SetThreshold(pc.threshold, false)));
      ASSERT_FALSE(Failed(usm.SetAffectNoise(pc.affectNoise, false)));
      ASSERT_FALSE(Failed(usm.SetRange(pc.range[0], pc.range[1], pc.range[2], pc.range[3], false)));
      ASSERT_FALSE(Failed(usm.SetPlaneMask(pc.planeMask, false)));
      ASSERT_FALSE(Failed(PlavexDataConnect(image, static_cast<IPlavexDataDestination*>(&usm))));
      long rb = 0;
      const std::vector<uint8_t> out = zrtest::ReadImage(static_cast<IPlavexDataSource*>(&usm), &rb);
      ASSERT_FALSE(out.empty()) << pc.name;
      const uint64_t sum = Checksum(out, rb, kWidth * bpp);
      const uint64_t expected = mmx ? pc.sumMmx : pc.sumPlain;
      // A mismatch does not end the test, so one run reports all the differing sums.
      EXPECT_EQ(sum, expected) << pc.name << (mmx ? " (lane form)" : " (plain form)");
      // Printed as a literal ready for the table; the number after the name is 1 for sumMmx and 0
      // for sumPlain.
      if (sum != expected) std::printf("PIN %s %d 0x%016llxull\n", pc.name, mmx, static_cast<unsigned long long>(sum));
    }
  }
}
