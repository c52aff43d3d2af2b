// Fine edge: checksums of the exact output of both arithmetic forms, 8 and
// 16 bits, on a photo-like and a harsh image, for both tile sizes. The
// values were taken from the filter as first built; any change to a
// delivered byte shows here.
#include <cstdio>

#include "devfilters/noise/CFltFineEdge.h"
#include "plavex/PlavexColorSpace.h"
#include "support/devfilters/DevFilterFixture.h"
#include "support/framework/PixelChecksum.h"
#include "support/platform/PlainForms.h"

namespace {

// Blocks of colour with hard edges, a ramp and noise (16-bit samples).
unsigned PhotoValue(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u ^ c * 97u) >> 9;
  const long block = (x / 37 + y / 29 + c) % 4;
  return (9000u + static_cast<unsigned>(block) * 12000u + static_cast<unsigned>(x + y) * 3u + h % 2500u) & 0xFFFFu;
}
// Noise, hard colour edges, a diagonal line and full-scale green columns.
unsigned HarshValue(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u) >> 7;
  if (c == 0) return (x + y) % 23 < 3 ? 60000u : 9000u + h % 9000u;
  if (c == 1) {
    if (x % 17 == 5) return 65535u;
    return x > 2 * y - 10 ? 40000u + h % 6000u : 5000u + (h >> 4) % 3000u;
  }
  return (x / 6 + y / 4) % 2 ? 50000u : 12000u + (h >> 9) % 12000u;
}

zrtest::PixelFill Fill(unsigned (*value)(long, long, int), bool b16) {
  return [value, b16](long x, long y, uint8_t* px) {
    for (int c = 0; c < 3; ++c) {
      const unsigned v = value(x, y, c);
      if (b16)
        zrtest::Put16(px, c, static_cast<uint16_t>(v));
      else
        px[c] = static_cast<uint8_t>(v >> 8);
    }
  };
}

}  // namespace

class FineEdgePin : public DevFilterTest {};

TEST_P(FineEdgePin, OutputChecksums) {
  struct Case {
    const char* image;
    bool b16, plain;
    uint64_t tile16, tile256;
  } cases[] = {
      {"photo", false, false, 0xe89eee703f3a836cull, 0x6962712c48d0e534ull},
      {"photo", false, true, 0xa1e7ae3da313320bull, 0xbb164f267bbefdc7ull},
      {"photo", true, false, 0xd9e143111bf4c71ull, 0x91fe1e60987d982eull},
      {"photo", true, true, 0xbff2cd9c33febe6ull, 0x3b93c5e00988e59bull},
      {"harsh", false, false, 0x74b950d8f8596351ull, 0x1603be1b5a283999ull},
      {"harsh", false, true, 0x5ea2bb65b9387729ull, 0xaf88ee3dbfbe404full},
      {"harsh", true, false, 0x6ad28262a6cac877ull, 0x38a5e3b3233d90e1ull},
      {"harsh", true, true, 0xf02968512b9dbaaeull, 0x41528085d957db5aull},
  };
  const long w = 203, h = 141;
  for (const Case& k : cases) {
    const bool photo = k.image[0] == 'p';
    IPlavexImage* src = Image(w, h, k.b16 ? plavex::kCsRgb16 : plavex::kCsRgb8, Fill(photo ? PhotoValue : HarshValue, k.b16));
    ASSERT_NE(src, nullptr);
    zrtest::PlainForms forms(k.plain);
    CFltFineEdge f(manager);
    forms.Set(false);
    long rowBytes = 0;
    const std::vector<uint8_t> out = zrtest::RunFilter(&f, src, zrtest::kOrderShuffled, &rowBytes);
    ASSERT_FALSE(out.empty());
    const uint64_t got = zrtest::PixelChecksum(out, rowBytes, w, h, k.b16 ? 6 : 3);
    EXPECT_EQ(got, tileSize == 16 ? k.tile16 : k.tile256)
        << k.image << (k.b16 ? " 16" : " 8") << (k.plain ? " plain" : " mmx") << " tiles " << tileSize << ": 0x"
        << std::hex << got << "ull";
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, FineEdgePin, ZR_DEV_TILE_SIZES);
