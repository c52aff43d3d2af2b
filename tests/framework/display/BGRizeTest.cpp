// BGR conversion filter: conversions, tile headers and refused sources.
#include <cstring>

#include "framework/display/CBGRizeFilter.h"
#include "support/display/DisplayFixture.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

// A filter is both a destination and a source. These helpers convert it to one of the two
// interfaces, so that connecting uses the first and reading the second.
IPlavexDataDestination* Dest(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Src(CPlavexFilterBase* f) { return f; }

}  // namespace

class BGRizePixels : public DisplayTest {};

// One case per source colour space: a source pixel and the three bytes
// (blue, green, red) it becomes; the 16-bit forms drop the low byte.
TEST_P(BGRizePixels, Conversions) {
  struct {
    long cs;
    uint8_t in[6];
    uint8_t out[3];
  } cases[] = {
      {plavex::kCsGrey8, {0x7B}, {0x7B, 0x7B, 0x7B}},
      {plavex::kCsGrey16, {0xFF, 0x12}, {0x12, 0x12, 0x12}},  // 0x12FF in host order
      {plavex::kCsRgb8, {10, 20, 30}, {30, 20, 10}},
      {plavex::kCsRgb16, {0xFF, 0x01, 0x80, 0x02, 0x7F, 0x03}, {0x03, 0x02, 0x01}},
  };
  for (const auto& c : cases) {
    // The size of one source pixel, from 1 byte for 8-bit grey to 6 for 16-bit RGB. The output
    // always has 3.
    const long bytes = IPlavexDataSource::GetBitsPerPixel(c.cs) / 8;
    // Every pixel carries the case's pixel except for a position mark in
    // the first byte, so that misplaced pixels show.
    const long w = 41, h = 19;
    IPlavexImage* src = Image(w, h, c.cs, [&](long x, long y, uint8_t* px) {
      std::memcpy(px, c.in, bytes);
      // Pixels with an odd x + y become zero in every byte. This checkerboard makes a shift by one
      // column or one row show up as a mismatch.
      if ((x + y) % 2) std::memset(px, 0, bytes);
    });
    ASSERT_NE(src, nullptr);
    CBGRizeFilter f(manager);
    PlavexDataConnect(src, Dest(&f));
    long cs = 0;
    ASSERT_FALSE(Failed(Src(&f)->GetColorSpace(&cs)));
    EXPECT_EQ(cs, plavex::kCsBgr8);
    long rb = 0;
    std::vector<uint8_t> out = zrtest::ReadImageShuffled(Src(&f), 3, &rb);
    ASSERT_FALSE(out.empty());
    for (long y = 0; y < h; ++y) {
      for (long x = 0; x < w; ++x) {
        uint8_t expect[3] = {0, 0, 0};
        // Zero input converts to zero in all four colour spaces, so odd positions keep the zeros
        // set above.
        if ((x + y) % 2 == 0) std::memcpy(expect, c.out, 3);
        // Rows are rb bytes apart, which may be more than 3 * w, so the row offset uses the
        // reported stride and not the width.
        ASSERT_EQ(std::memcmp(&out[y * rb + x * 3], expect, 3), 0) << std::hex << c.cs << " at " << x << "," << y;
      }
    }
    // The filter is a local of this loop pass, so it is disconnected before it is destroyed and
    // the next case starts with a new one.
    PlavexDataDisconnect(src, Dest(&f));
  }
}

TEST_P(BGRizePixels, TileHeaderDescribesTheTile) {
  IPlavexImage* src =
      Image(300, 40, plavex::kCsRgb8, [](long x, long, uint8_t* px) { px[0] = static_cast<uint8_t>(x); });
  CBGRizeFilter f(manager);
  PlavexDataConnect(src, Dest(&f));
  void* data = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  // The header pointer is read only while the tile is locked; the matching UnlockTile comes after
  // the last check.
  ASSERT_FALSE(Failed(Src(&f)->LockTile(&data, 0L, 0L, &header)));
  ASSERT_NE(header, nullptr);
  long rowBytes = 0;
  Src(&f)->GetRowBytes(&rowBytes);
  EXPECT_EQ(header->biSize, 40u);
  EXPECT_EQ(header->biWidth, tileSize);
  // A negative height marks a bitmap whose first row is the top one. The sizes are those of the
  // whole tile, not of the 300 x 40 image.
  EXPECT_EQ(header->biHeight, -tileSize);
  EXPECT_EQ(header->biPlanes, 1);
  EXPECT_EQ(header->biBitCount, 24);
  EXPECT_EQ(header->biCompression, 0u);
  EXPECT_EQ(long(header->biSizeImage), rowBytes * tileSize);
  EXPECT_EQ(header->biXPelsPerMeter, 3880);
  EXPECT_EQ(header->biYPelsPerMeter, 3880);
  EXPECT_EQ(header->biClrUsed, 0u);
  Src(&f)->UnlockTile(0L, 0L);
  PlavexDataDisconnect(src, Dest(&f));
}

TEST_P(BGRizePixels, OtherSourcesAreRefused) {
  for (long cs : {plavex::kCsCmyk8, plavex::kCsLab16, plavex::kCsBilevel}) {
    IPlavexImage* src = Image(20, 20, cs, nullptr);
    ASSERT_NE(src, nullptr);
    CBGRizeFilter f(manager);
    PlavexDataConnect(src, Dest(&f));
    long w = 0, value = 0;
    void* data = nullptr;
    // The refusal is checked on three separate calls after connecting: size, colour space and
    // pixels. Each must return its own error object, which the loop below releases once its text
    // has been compared.
    IPlavexError* errs[] = {Src(&f)->GetWidth(&w), Src(&f)->GetColorSpace(&value),
                            Src(&f)->LockTile(&data, 0L, 0L, nullptr)};
    for (IPlavexError* err : errs) {
      ASSERT_NE(err, nullptr);
      EXPECT_STREQ(err->GetText(), "Bad source data color space");
      err->Release();
    }
    PlavexDataDisconnect(src, Dest(&f));
  }
}

// Parameterised tests run only when instantiated; this runs each of them once per display tile
// size.
INSTANTIATE_TEST_SUITE_P(Tiles, BGRizePixels, ZR_DISPLAY_TILE_SIZES);
