// Vignetting: checksums of the exact output of both forms (SSE2 lanes and
// the plain loop) for 1, 3 and 4 channels of 8 and 16 bits, amounts of both
// signs, near the narrow limit and beyond it, on both tile sizes (which give
// the same pixels). The values were taken from the filter as first built;
// any change to a delivered byte shows here.
#include "devfilters/vignette/CFltVignette.h"
#include "plavex/PlavexColorSpace.h"
#include "support/devfilters/DevFilterFixture.h"
#include "support/framework/PixelChecksum.h"
#include "support/platform/PlainForms.h"

using zrtest::Failed;

namespace {

unsigned Value(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u ^ c * 97u) >> 9;
  const long block = (x / 37 + y / 29 + c) % 4;
  return (9000u + static_cast<unsigned>(block) * 15000u + static_cast<unsigned>(x + y) * 3u + h % 2500u) & 0xFFFFu;
}

}  // namespace

class VignettePin : public DevFilterTest {};

TEST_P(VignettePin, OutputChecksums) {
  struct Space {
    long code, channels, bits;
  } spaces[] = {{plavex::kCsGrey8, 1, 8},  {plavex::kCsRgb8, 3, 8},    {plavex::kCsCmyk8, 4, 8},
                {plavex::kCsRgb16, 3, 16}, {plavex::kCsGrey16, 1, 16}};
  const double amounts[] = {0.8, -0.7, 3.99, 6.5};
  // want[space][amount]; both forms give the same bytes.
  const uint64_t want[5][4] = {
      {0xa71d8b9fe576f0f7ull, 0x1a8b2107a5e0253bull, 0xbfeaa9bbdaeffa8aull, 0x78d8883203750d20ull},
      {0x11ae7d64c62e2764ull, 0x2cabc6eaf36849eeull, 0x28b8bdf3fa9190acull, 0x6d400da213d22cf4ull},
      {0x20271dc08064f62cull, 0x7057e5c2ae4c4f49ull, 0x8f4b06f22ae2a6a3ull, 0xa6de0cb2cf9ca63cull},
      {0xf0843bbb6378c109ull, 0xad1c7c5ffbd2ecbfull, 0xee893eca9babdfe4ull, 0x3c681f78666f7597ull},
      {0x4ccb0db965b34d4bull, 0x25b15f4d69a97da5ull, 0x9ca81049e4ca589dull, 0x21a7a6a7286528beull},
  };
  const long w = 301, h = 203;
  for (int s = 0; s < 5; ++s) {
    const Space& sp = spaces[s];
    IPlavexImage* src = Image(w, h, sp.code, [&sp](long x, long y, uint8_t* px) {
      for (int c = 0; c < sp.channels; ++c) {
        const unsigned v = Value(x, y, c);
        if (sp.bits == 16)
          zrtest::Put16(px, c, static_cast<uint16_t>(v));
        else
          px[c] = static_cast<uint8_t>(v >> 8);
      }
    });
    ASSERT_NE(src, nullptr);
    for (int a = 0; a < 4; ++a) {
      for (bool plain : {false, true}) {
        zrtest::PlainForms forms(plain);
        CFltVignette f(manager);
        forms.Set(false);
        ASSERT_FALSE(Failed(f.SetFNumber(2.8, false)));
        ASSERT_FALSE(Failed(f.SetAmount(amounts[a], false)));
        long rowBytes = 0;
        const std::vector<uint8_t> out = zrtest::RunFilter(&f, src, zrtest::kOrderShuffled, &rowBytes);
        ASSERT_FALSE(out.empty());
        const uint64_t got = zrtest::PixelChecksum(out, rowBytes, w, h, sp.channels * sp.bits / 8);
        EXPECT_EQ(got, want[s][a]) << "space " << s << " amount " << amounts[a] << (plain ? " plain" : " sse2")
                                   << ": 0x" << std::hex << got << "ull";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, VignettePin, ZR_DEV_TILE_SIZES);
