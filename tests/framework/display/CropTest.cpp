// Crop filter: geometry, size changes of the source and pixels.
#include <cstring>

#include "framework/display/CCropFilter.h"
#include "support/display/DisplayFixture.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

// Checks a crop filter against a source whose pixels can be computed from their coordinates. Each
// test connects a patterned image to the filter, sets a crop, and compares the filter's size,
// coordinate mapping or pixels with the pattern shifted by the crop's left and top. One test
// shrinks the source instead and follows how the crop and the reported sizes adapt.
IPlavexDataDestination* Dest(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Src(CPlavexFilterBase* f) { return f; }

// Each byte is at least 1, so a source pixel cannot be mistaken for the 0 fill outside the source.
// Pixel (100, 50) is 101, 51, 1, because 5000 % 250 is 0.
void Pattern(long x, long y, uint8_t* px) {
  px[0] = static_cast<uint8_t>(1 + x % 200);
  px[1] = static_cast<uint8_t>(1 + y % 200);
  px[2] = static_cast<uint8_t>(1 + (x * y) % 250);
}

}  // namespace

class CropPixels : public DisplayTest {};

TEST_P(CropPixels, GeometryAndMapping) {
  IPlavexImage* src = Image(640, 480, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  CCropFilter f(manager);
  PlavexDataConnect(src, Dest(&f));
  // An all-zero rectangle selects the whole source, and GetCrop returns it resolved to the real
  // size.
  ASSERT_FALSE(Failed(f.SetCrop(PlavexRect{0, 0, 0, 0}, false)));
  EXPECT_EQ(CPlavexRect(f.GetCrop()), CPlavexRect(0, 0, 640, 480));
  void* a = nullptr;
  void* b = nullptr;
  Src(&f)->LockTile(&a, 0L, 0L, nullptr);
  src->LockTile(&b, 0L, 0L, nullptr);
  EXPECT_EQ(a, b);  // pass-through
  Src(&f)->UnlockTile(0L, 0L);
  src->UnlockTile(0L, 0L);

  ASSERT_FALSE(Failed(f.SetCrop(PlavexRect{100, 50, 300, 250}, false)));
  long w = 0, h = 0;
  Src(&f)->GetSize(&w, &h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 200);
  long x = 150, y = 60;
  // FilterPoint goes from source to crop coordinates by subtracting left and top: 150 - 100 = 50
  // and 60 - 50 = 10. The Defilter calls add them back.
  f.FilterPoint(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 10);
  f.DefilterPoint(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 150);
  PlavexRect r = {0, 0, 10, 10};
  f.DefilterRect(&r, nullptr, 0);
  EXPECT_EQ(CPlavexRect(r), CPlavexRect(100, 50, 110, 60));
  PlavexPixel px;
  ASSERT_FALSE(Failed(Src(&f)->GetPixel(0, 0, &px)));
  uint8_t expect[3];
  Pattern(100, 50, expect);
  EXPECT_EQ(std::memcmp(px.data, expect, 3), 0);

  // An inverted rectangle is refused and nothing changes.
  EXPECT_EQ(zrtest::ErrorCode(f.SetCrop(PlavexRect{10, 10, 5, 20}, false)), kPlavexErrParameter);
  EXPECT_EQ(CPlavexRect(f.GetCrop()), CPlavexRect(100, 50, 300, 250));
  PlavexDataDisconnect(src, Dest(&f));
}

// Every pixel of several crops, inside, touching and beyond the source,
// read in shuffled tile order; pixels without a source pixel are 0, also
// where the cache tile held other pixels before.
TEST_P(CropPixels, PixelsOfCrops) {
  const long w = 70, h = 45;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  CCropFilter f(manager);
  PlavexDataConnect(src, Dest(&f));
  // The last two have the same size, so the cache keeps its tiles between
  // them and rows beyond the source must not show the earlier pixels.
  const PlavexRect crops[] = {{13, 7, 60, 40}, {0, 0, 33, 45}, {50, 20, 90, 60}, {-5, -3, 20, 17},
                              {13, 7, 60, 40}, {0, 0, 40, 40}, {30, 20, 70, 60}};
  unsigned seed = 1;
  for (const PlavexRect& c : crops) {
    ASSERT_FALSE(Failed(f.SetCrop(c, false)));
    long ow = 0, oh = 0, rb = 0;
    Src(&f)->GetSize(&ow, &oh);
    std::vector<uint8_t> out = zrtest::ReadImageShuffled(Src(&f), seed++, &rb);
    ASSERT_FALSE(out.empty());
    for (long Y = 0; Y < oh; ++Y) {
      for (long X = 0; X < ow; ++X) {
        // For the crop starting at (-5, -3), output (0, 0) lies outside the source and must be 0,
        // while output (5, 3) shows source pixel (0, 0).
        const long sx = X + c.left, sy = Y + c.top;
        uint8_t expect[3] = {0, 0, 0};
        if (sx >= 0 && sx < w && sy >= 0 && sy < h) Pattern(sx, sy, expect);
        ASSERT_EQ(std::memcmp(&out[Y * rb + X * 3], expect, 3), 0) << "crop " << c.left << "," << c.top << " at " << X
                                                                    << "," << Y;
      }
    }
  }
  PlavexDataDisconnect(src, Dest(&f));
}

TEST_P(CropPixels, SourceShrinksUnderTheCrop) {
  IPlavexImage* src = Image(640, 480, plavex::kCsRgb8, Pattern);
  ASSERT_NE(src, nullptr);
  CCropFilter f(manager);
  zrtest::ChangeRecorder rec;
  PlavexDataConnect(src, Dest(&f));
  PlavexDataConnect(Src(&f), &rec);
  ASSERT_FALSE(Failed(f.SetCrop(PlavexRect{100, 50, 300, 250}, true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  // The first crop reports an old width of 0, not the source's 640.
  EXPECT_EQ(rec.entries[0].size.oldWidth, 0);
  EXPECT_EQ(rec.entries[0].size.newWidth, 200);
  src->SetSize(250, 200);
  IPlavexDataDestination::ChangeSize change = {640, 480, 250, 200};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(src, 1, &change)));
  // The 200 x 200 crop still fits in 250 x 200, so it keeps its size and moves 50 left and 50 up.
  // A size notification goes out even though old and new sizes are equal.
  EXPECT_EQ(CPlavexRect(f.GetCrop()), CPlavexRect(50, 0, 250, 200));
  ASSERT_EQ(rec.entries.size(), 2u);
  EXPECT_EQ(rec.entries[1].code, 1);
  EXPECT_EQ(rec.entries[1].size.oldWidth, 200);
  EXPECT_EQ(rec.entries[1].size.oldHeight, 200);
  EXPECT_EQ(rec.entries[1].size.newWidth, 200);
  EXPECT_EQ(rec.entries[1].size.newHeight, 200);
  // Smaller than the crop: the crop shrinks to the image.
  src->SetSize(120, 90);
  change = {250, 200, 120, 90};
  PlavexSendDataNotification(src, 1, &change);
  EXPECT_EQ(CPlavexRect(f.GetCrop()), CPlavexRect(0, 0, 120, 90));
  EXPECT_EQ(rec.entries.back().size.newWidth, 120);
  PlavexDataDisconnect(src, Dest(&f));
}

// Packed pixels: a 1-bit source cropped at left 3 copies bit-exactly into
// byte-aligned output rows; a 4-bit crop beyond the source fills with 0.
TEST_P(CropPixels, PackedPixels) {
  const long w = 53, h = 9;
  for (long cs : {plavex::kCsBilevel, plavex::kCsPacked4}) {
    const long bits = IPlavexDataSource::GetBitsPerPixel(cs);
    // At 4 bits the values run from 1 to 7, so none equals the 0 fill; at 1 bit only the lowest
    // bit is left. Pixel (3, 1) is 18 % 7 + 1 = 5, or 1 in the bilevel image.
    auto value = [bits](long x, long y) { return static_cast<uint8_t>(((x * 5 + y * 3) % 7 + 1) % (1 << bits)); };
    IPlavexImage* src = Image(w, h, cs, [&](long x, long y, uint8_t* px) { px[0] = value(x, y); });
    ASSERT_NE(src, nullptr);
    CCropFilter f(manager);
    PlavexDataConnect(src, Dest(&f));
    // Left 3 starts inside a byte at both depths, at bit 3 or bit 12, so rows cannot be copied
    // bytewise. The second crop leaves the 53 x 9 source from output column 8 and row 7 on.
    const PlavexRect crops[] = {{3, 1, 40, 8}, {45, 2, 60, 12}};
    for (const PlavexRect& c : crops) {
      f.SetCrop(c, false);
      long ow = 0, oh = 0, rb = 0;
      Src(&f)->GetSize(&ow, &oh);
      std::vector<uint8_t> out = zrtest::ReadImageShuffled(Src(&f), 2, &rb);
      ASSERT_FALSE(out.empty());
      for (long Y = 0; Y < oh; ++Y) {
        for (long X = 0; X < ow; ++X) {
          const long sx = X + c.left, sy = Y + c.top;
          const long bit = X * bits;
          // Pixels are packed from the high bit down. At 4 bits, X = 3 starts at bit 12: byte 1,
          // shift 0, the low half. At 1 bit, X = 10 is byte 1, shift 5.
          const long v = (out[Y * rb + (bit >> 3)] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
          const long expect = (sx < w && sy < h) ? value(sx, sy) : 0;
          ASSERT_EQ(v, expect) << bits << "-bit at " << X << "," << Y;
        }
      }
    }
    PlavexDataDisconnect(src, Dest(&f));
  }
}

// Without this the TEST_P bodies above would have no parameters to run with.
INSTANTIATE_TEST_SUITE_P(Tiles, CropPixels, ZR_DISPLAY_TILE_SIZES);
