// Fisheye filter: checksums of the exact output through the generated lens
// tables, both table pairs, 8 and 16 bits, for both tile sizes (which give
// the same pixels). The values were taken from the filter as first built;
// any change to a delivered byte shows here.
#include <cstring>

#include "devfilters/lens/CFisheyeFilter.h"
#include "LensTestStore.h"
#include "plavex/PlavexColorSpace.h"
#include "support/devfilters/DevFilterFixture.h"
#include "support/framework/PixelChecksum.h"

using zrtest::ErrorCode;

namespace {

// Smooth ramps, hard edges and noise.
unsigned Value(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u ^ c * 97u) >> 9;
  const long block = (x / 23 + y / 17 + c) % 3;
  return (5000u + static_cast<unsigned>(block) * 20000u + static_cast<unsigned>(x * 37 + y * 53) + h % 4000u) &
         0xFFFFu;
}

}  // namespace

class FisheyePin : public DevFilterTest {};

TEST_P(FisheyePin, OutputChecksums) {
  zrtest::LensStore store;
  store.Fisheye();
  struct Case {
    bool b16, alternate;
    long mode;
    uint64_t want;
  } cases[] = {
      {false, false, 3, 0x844fa7e7fa84e219ull},
      {false, true, 7, 0xb91393de0a6fd351ull},
      {true, false, 3, 0xe5fd1d679b212f73ull},
      {true, true, 7, 0x9f1de00c6a0a3327ull},
  };
  const long w = 203, h = 141;
  for (const Case& k : cases) {
    IPlavexImage* src = Image(w, h, k.b16 ? plavex::kCsRgb16 : plavex::kCsRgb8, [&k](long x, long y, uint8_t* px) {
      for (int c = 0; c < 3; ++c) {
        const unsigned v = Value(x, y, c);
        if (k.b16)
          zrtest::Put16(px, c, static_cast<uint16_t>(v));
        else
          px[c] = static_cast<uint8_t>(v >> 8);
      }
    });
    ASSERT_NE(src, nullptr);
    CFisheyeFilter f(manager);
    ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0);
    ASSERT_EQ(ErrorCode(f.SetAlternateProjection(k.alternate, false)), 0);
    ASSERT_EQ(ErrorCode(f.SetMode(k.mode, false)), 0);
    long rowBytes = 0;
    const std::vector<uint8_t> out = zrtest::RunFilter(&f, src, zrtest::kOrderShuffled, &rowBytes);
    ASSERT_FALSE(out.empty());
    const uint64_t got = zrtest::PixelChecksum(out, rowBytes, w, h, k.b16 ? 6 : 3);
    EXPECT_EQ(got, k.want) << (k.b16 ? "16" : "8") << (k.alternate ? " alternate" : "") << ": 0x" << std::hex << got
                           << "ull";
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, FisheyePin, ZR_DEV_TILE_SIZES);
