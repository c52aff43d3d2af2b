// The single-stage point filters: channel mixer, visual crop, lost-detail
// display and placeholder. Pixels against the rules, refused spaces leave
// the tile untouched, notifications, tile sizes and orders.
#include <cmath>
#include <functional>

#include "devfilters/single/CFltChannelMixer.h"
#include "devfilters/single/CFltPlaceHolder.h"
#include "devfilters/single/CFltThreshold.h"
#include "devfilters/single/CFltVisualCrop.h"
#include "support/devfilters/DevFilterFixture.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

// Runs four filters over small generated images and compares their output with expected values
// written out in the tests. Pixel tests hand a factory and a per-sample rule to ExpectPixels,
// which makes fresh filters, runs them in the various tile orders and checks the samples against
// the rule. The other tests connect a filter between a source and a recorder by hand, change its
// settings and look at tile addresses or recorded notifications. Links made by hand are undone
// before the local filter and recorder go out of scope.
IPlavexDataDestination* In(CPlavexFilterBase* f) { return f; }
// The filter base is both a destination and a source, so these implicit upcasts pick the side that
// a connect, lock or read call works on.
IPlavexDataSource* Out(CPlavexFilterBase* f) { return f; }

// Bits 17 to 23 of a space code hold the channel count.
long Channels(long space) { return (space >> 17) & 0x7F; }
// The bits per sample start at bit 24, so 16 gives 2 bytes and 8 gives 1.
long Bytes(long space) { return (space >> 24) / 8; }

// Writes 8 bytes whatever the space, enough for four 16-bit channels, so the buffer behind px must
// have room for them. The product term keeps the pattern from being a plain ramp: at (1,1) the
// first byte is 29 + 53 + 1 = 83 and the next is 154.
void Pattern(long x, long y, uint8_t* px) {
  for (int i = 0; i < 8; ++i) px[i] = static_cast<uint8_t>((x * 29 + y * 53 + i * 71 + (x * y) % 7) % 256);
}

// Takes the row length as an argument because source and output may pad their rows differently.
// For 8-bit RGB with 135-byte rows, x 2, y 1, c 1 reads byte 135 + 6 + 1 = 142.
long Sample(const std::vector<uint8_t>& rows, long rowBytes, long space, long x, long y, long c) {
  if (Bytes(space) == 2) return zrtest::Sample16(rows, rowBytes, x, y, Channels(space), c);
  return rows[static_cast<size_t>(y * rowBytes + x * Channels(space) + c)];
}

// Runs the filter over a w x h source in every tile order, checks that a
// partly invalid tile equals a whole one, and compares every sample with
// want(input samples of the pixel, x, y, channel).
template <class Make>
void ExpectPixels(IPlavexImage* src, long space, Make make,
                  const std::function<long(const long* in, long x, long y, long c)>& want) {
  long w = 0, h = 0, srcRowBytes = 0, rowBytes = 0;
  src->GetSize(&w, &h);
  const std::vector<uint8_t> in = zrtest::ReadImage(src, &srcRowBytes);
  std::vector<uint8_t> out;
  // A failed ASSERT leaves this helper but not the test that called it, so a caller's loop goes on
  // with its next case.
  ASSERT_TRUE(zrtest::SameInEveryOrder(src, make, &out, &rowBytes));
  long bad = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // Room for four channels, the most a space passed here may have. The whole pixel is gathered
      // first because a rule may mix channels, as the mixer's does.
      long px[4];
      for (long c = 0; c < Channels(space); ++c) px[c] = Sample(in, srcRowBytes, space, x, y, c);
      for (long c = 0; c < Channels(space); ++c)
        if (Sample(out, rowBytes, space, x, y, c) != want(px, x, y, c) && ++bad < 5)
          ADD_FAILURE() << std::hex << space << std::dec << " at " << x << "," << y << "," << c;
    }
  EXPECT_EQ(bad, 0);
  // A fresh filter, so nothing kept from the runs above can hide a fault in partial tiles.
  auto f = make();
  long ts = 0;
  src->GetTileSize(&ts);
  EXPECT_TRUE(zrtest::PartialEqualsWhole(f.get(), src, ts));
}

}  // namespace

class SingleFilters : public DevFilterTest {
 protected:
  IPlavexImage* Marked() {
    return Image(20, 20, plavex::kCsRgb8, [](long, long, uint8_t* px) { px[0] = px[1] = px[2] = 0x5A; });
  }
};

// ---------------------------------------------------------------------------
// Channel mixer

TEST(ChannelMixerMix, Cases) {
  // The weighted sum is divided once, at the end, and truncated: 255 in the middle channel gives
  // 149685 / 1000 = 149. Dividing each product by itself would turn white into 76 + 149 + 29 =
  // 254.
  struct Row {
    long c0, c1, c2, out;
  } rows[] = {{255, 0, 0, 76},     {0, 255, 0, 149}, {0, 0, 255, 29},     {255, 255, 255, 255},
              {60, 60, 60, 60},    {59, 59, 59, 59}, {100, 200, 50, 153}, {65535, 65535, 65535, 65535},
              {0, 65535, 0, 38469}};
  for (const Row& r : rows) EXPECT_EQ(static_cast<long>(CFltChannelMixer::Mix(r.c0, r.c1, r.c2)), r.out);
  // Every neutral grey stays itself. Mixed in doubles (the weights summed
  // in that order fall just under 1), nine 8-bit greys and 3,226 16-bit
  // greys would come out one lower.
  std::vector<long> dropped8;
  long dropped16 = 0;
  for (long g = 0; g <= 65535; ++g) {
    EXPECT_EQ(static_cast<long>(CFltChannelMixer::Mix(g, g, g)), g);
    // Keep this order of addition. Doubles don't add associatively, so another order can change
    // which greys drop and with it the two expected results below.
    const long inDoubles = static_cast<long>((g * 0.299 + g * 0.114) + g * 0.587);
    if (inDoubles != g) {
      // The 8-bit list is a subset: its nine greys are counted in dropped16 as well.
      if (g < 256) dropped8.push_back(g);
      ++dropped16;
    }
  }
  EXPECT_EQ(dropped8, (std::vector<long>{59, 63, 118, 126, 223, 236, 239, 249, 252}));
  EXPECT_EQ(dropped16, 3226);
}

TEST_P(SingleFilters, MixerPixels) {
  for (long space : {plavex::kCsRgb8, plavex::kCsLch8, plavex::kCsRgb16, plavex::kCsLch16, plavex::kCsLab16, plavex::kCsYcc16}) {
    IPlavexImage* src = Image(45, 38, space, Pattern);
    ASSERT_NE(src, nullptr);
    ExpectPixels(
        src, space, [&] { return std::unique_ptr<CFltChannelMixer>(new CFltChannelMixer(manager)); },
        [](const long* in, long, long, long) { return (299 * in[0] + 587 * in[1] + 114 * in[2]) / 1000; });
  }
}

TEST_P(SingleFilters, MixerRefusesOtherChannelCounts) {
  // Refusal doesn't go by channel count alone: kCsBgr8 has three channels, as kCsRgb8 does, and is
  // still refused.
  for (long space : {plavex::kCsGrey8, plavex::kCsGrey16, plavex::kCsCmyk8, plavex::kCsLab8, plavex::kCsBgr8, plavex::kCsIndexed8}) {
    zrtest::TilePassProbe<CFltChannelMixer> f(manager);
    zrtest::ExpectRefusedTile(&f, Image(20, 20, space, Pattern), Marked(), kPlavexErrColorSpace, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Visual crop

TEST_P(SingleFilters, VisualCropRectangles) {
  IPlavexImage* src = Image(50, 40, plavex::kCsRgb8, Pattern);
  CFltVisualCrop f(manager);
  zrtest::NotifyRecorder rec;
  // Without a source the rectangle is kept as given.
  const long zeros[4] = {0, 0, 0, 0};
  ASSERT_FALSE(Failed(f.SetCropRect(zeros, false)));
  EXPECT_EQ(CPlavexRect(f.GetCropRect()), CPlavexRect(0, 0, 0, 0));
  PlavexDataConnect(src, In(&f));
  PlavexDataConnect(Out(&f), &rec);
  // The same four zeros now mean the whole image, because a source is connected to give the size.
  ASSERT_FALSE(Failed(f.SetCropRect(zeros, false)));
  EXPECT_EQ(CPlavexRect(f.GetCropRect()), CPlavexRect(0, 0, 50, 40));
  void* a = nullptr;
  void* b = nullptr;
  // With the crop covering the whole image the filter hands out the source's own buffer, so both
  // locks must return the same address.
  Out(&f)->LockTile(&a, 0L, 0L, nullptr);
  src->LockTile(&b, 0L, 0L, nullptr);
  EXPECT_EQ(a, b);  // passed through
  Out(&f)->UnlockTile(0L, 0L);
  src->UnlockTile(0L, 0L);
  const long all[4] = {0, 0, 50, 40}, narrower[4] = {0, 0, 49, 40};
  // One column less than the full width is enough to end the pass-through.
  ASSERT_FALSE(Failed(f.SetCropRect(narrower, false)));
  Out(&f)->LockTile(&a, 0L, 0L, nullptr);
  // b still holds the source address from the earlier lock; it is compared here, not read through.
  EXPECT_NE(a, b);
  Out(&f)->UnlockTile(0L, 0L);
  ASSERT_FALSE(Failed(f.SetCropRect(all, false)));
  Out(&f)->LockTile(&a, 0L, 0L, nullptr);
  EXPECT_EQ(a, b);
  Out(&f)->UnlockTile(0L, 0L);

  // Notifications: the union of old and new.
  const long r1[4] = {10, 10, 20, 20}, r2[4] = {15, 5, 30, 18};
  ASSERT_FALSE(Failed(f.SetCropRect(r1, true)));
  ASSERT_FALSE(Failed(f.SetCropRect(r2, true)));
  ASSERT_EQ(rec.entries.size(), 2u);
  // The old rectangle is the full one restored above, so its union with r1 is the whole image. The
  // earlier calls passed false and left no entries.
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 50, 40));
  // Smallest left and top, largest right and bottom: (10,10,20,20) with (15,5,30,18) gives
  // (10,5,30,20).
  EXPECT_EQ(CPlavexRect(rec.entries[1].rect), CPlavexRect(10, 5, 30, 20));
  PlavexDataDisconnect(Out(&f), &rec);
  PlavexDataDisconnect(src, In(&f));

  // A crop first shown after none was (it was set without a source) tells
  // of the whole image: every pixel outside it changes.
  CFltVisualCrop g(manager);
  zrtest::NotifyRecorder rec2;
  PlavexDataConnect(src, In(&g));
  PlavexDataConnect(Out(&g), &rec2);
  ASSERT_FALSE(Failed(g.SetCropRect(r1, true)));
  ASSERT_EQ(rec2.entries.size(), 1u);
  EXPECT_EQ(CPlavexRect(rec2.entries[0].rect), CPlavexRect(0, 0, 50, 40));
  ASSERT_FALSE(Failed(g.Enable(false, false)));
  // A disabled filter accepts the new rectangle but sends nothing, even with notify set to true.
  ASSERT_FALSE(Failed(g.SetCropRect(r2, true)));
  EXPECT_EQ(rec2.entries.size(), 1u);
  PlavexDataDisconnect(Out(&g), &rec2);
  PlavexDataDisconnect(src, In(&g));
}

TEST_P(SingleFilters, VisualCropPixels) {
  for (long space : {plavex::kCsRgb8, plavex::kCsRgb16}) {
    IPlavexImage* src = Image(45, 38, space, Pattern);
    const long rect[4] = {7, 5, 30, 21};
    // A quarter of the sample range. Outside the crop a sample becomes base + in / 4, so an 8-bit
    // 200 turns into 64 + 50 = 114.
    const long base = space == plavex::kCsRgb8 ? 64 : 16384;
    ExpectPixels(
        src, space,
        [&] {
          std::unique_ptr<CFltVisualCrop> f(new CFltVisualCrop(manager));
          // Set before any source is connected, so this relies on the rectangle being kept as
          // given.
          EXPECT_FALSE(Failed(f->SetCropRect(rect, false)));
          return f;
        },
        [&](const long* in, long x, long y, long c) {
          // Right and bottom are exclusive: column 30 and row 21 are already washed.
          const bool inside = x >= 7 && x < 30 && y >= 5 && y < 21;
          return inside ? in[c] : base + in[c] / 4;
        });
    // Never set: every pixel as it is.
    ExpectPixels(
        src, space, [&] { return std::unique_ptr<CFltVisualCrop>(new CFltVisualCrop(manager)); },
        [](const long* in, long, long, long c) { return in[c]; });
  }
  // The extremes of the washed range.
  IPlavexImage* ends8 = Image(4, 2, plavex::kCsRgb8, [](long x, long, uint8_t* px) { px[0] = px[1] = px[2] = x ? 255 : 0; });
  IPlavexImage* ends16 = Image(4, 2, plavex::kCsRgb16, [](long x, long, uint8_t* px) {
    for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, x ? 65535 : 0);
  });
  // Leaves just the top right pixel inside. White outside gives 64 + 63 = 127, or 16384 + 16383 =
  // 32767 in 16 bits, so washed samples stay in the lower half of the range.
  const long rect[4] = {3, 0, 4, 1};
  for (IPlavexImage* src : {ends8, ends16}) {
    CFltVisualCrop f(manager);
    PlavexDataConnect(src, In(&f));
    ASSERT_FALSE(Failed(f.SetCropRect(rect, false)));
    long rowBytes = 0;
    std::vector<uint8_t> out = zrtest::ReadImage(Out(&f), &rowBytes);
    const long space = src == ends8 ? plavex::kCsRgb8 : plavex::kCsRgb16;
    EXPECT_EQ(Sample(out, rowBytes, space, 0, 0, 0), space == plavex::kCsRgb8 ? 64 : 16384);
    EXPECT_EQ(Sample(out, rowBytes, space, 1, 0, 1), space == plavex::kCsRgb8 ? 127 : 32767);
    EXPECT_EQ(Sample(out, rowBytes, space, 3, 0, 2), space == plavex::kCsRgb8 ? 255 : 65535);
    EXPECT_EQ(Sample(out, rowBytes, space, 3, 1, 2), space == plavex::kCsRgb8 ? 127 : 32767);
    PlavexDataDisconnect(src, In(&f));
  }
}

TEST_P(SingleFilters, VisualCropRefusesOtherSpaces) {
  for (long space : {plavex::kCsGrey8, plavex::kCsLab16, plavex::kCsBgr8, plavex::kCsCmyk8}) {
    zrtest::TilePassProbe<CFltVisualCrop> f(manager);
    zrtest::ExpectRefusedTile(&f, Image(20, 20, space, Pattern), Marked(), kPlavexErrColorSpace,
                              "Bad source data color space");
  }
}

// ---------------------------------------------------------------------------
// Lost-detail display

TEST_P(SingleFilters, ThresholdPixels) {
  for (long space : {plavex::kCsGrey8, plavex::kCsRgb8, plavex::kCsCmyk8, plavex::kCsGrey16, plavex::kCsRgb16}) {
    IPlavexImage* src = Image(45, 38, space, Pattern);
    for (long t : {0L, 128L, 255L}) {
      // Multiplying by 257 maps 0..255 exactly onto 0..65535: 128 becomes 32896 and 255 becomes
      // 65535.
      const long top = Bytes(space) == 2 ? 65535 : 255, level = Bytes(space) == 2 ? t * 257 : t;
      ExpectPixels(
          src, space,
          [&] {
            std::unique_ptr<CFltThreshold> f(new CFltThreshold(manager));
            EXPECT_FALSE(Failed(f->SetThreshold(static_cast<uint8_t>(t), false)));
            return f;
          },
          [&](const long* in, long, long, long c) { return in[c] > level   ? top
                                                           : in[c] < level ? 0
                                                                           : in[c]; });
    }
  }
  // The Part's examples, and 16-bit samples beside t * 257.
  IPlavexImage* hi = Image(3, 1, plavex::kCsRgb8, [](long x, long, uint8_t* px) {
    const uint8_t v[3][3] = {{255, 254, 255}, {0, 1, 0}, {128, 129, 127}};
    for (int c = 0; c < 3; ++c) px[c] = v[x][c];
  });
  IPlavexImage* wide = Image(3, 1, plavex::kCsRgb16, [](long x, long, uint8_t* px) {
    // The first channel runs 32895, 32896, 32897 over the three pixels: one below the level for
    // 128, the level itself and one above.
    const uint16_t v[3] = {static_cast<uint16_t>(128 * 257 - 1 + x), 0, 65535};
    for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, v[c]);
  });
  CFltThreshold f(manager);
  PlavexDataConnect(hi, In(&f));
  long rowBytes = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(Out(&f), &rowBytes);
  // No threshold has been set yet, so this is the default 255: only full samples survive, and 254
  // drops to 0.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 255);
  // Acts as threshold 0, so in the second pixel 0 stays and 1 jumps to 255.
  ASSERT_FALSE(Failed(f.ShowLostShadows(false)));
  out = zrtest::ReadImage(Out(&f), &rowBytes);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 255);
  EXPECT_EQ(out[5], 0);
  PlavexDataDisconnect(hi, In(&f));
  ASSERT_FALSE(Failed(f.SetThreshold(128, false)));
  PlavexDataConnect(wide, In(&f));
  out = zrtest::ReadImage(Out(&f), &rowBytes);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 0, 0, 3, 0), 0);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 1, 0, 3, 0), 128 * 257);
  EXPECT_EQ(zrtest::Sample16(out, rowBytes, 2, 0, 3, 0), 65535);
  PlavexDataDisconnect(wide, In(&f));
}

TEST_P(SingleFilters, ThresholdSetters) {
  IPlavexImage* src = Image(30, 20, plavex::kCsRgb8, Pattern);
  CFltThreshold f(manager);
  EXPECT_EQ(f.GetThreshold(), 255);
  zrtest::NotifyRecorder rec;
  PlavexDataConnect(src, In(&f));
  PlavexDataConnect(Out(&f), &rec);
  // The threshold is already 255, so nothing changes and no notification goes out despite the
  // true.
  ASSERT_FALSE(Failed(f.ShowLostHighlights(true)));
  EXPECT_TRUE(rec.entries.empty());
  ASSERT_FALSE(Failed(f.ShowLostShadows(true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 30, 20));
  // The value does change here, but notify is false, so the count stays at one.
  ASSERT_FALSE(Failed(f.SetThreshold(9, false)));
  EXPECT_EQ(rec.entries.size(), 1u);
  PlavexDataDisconnect(Out(&f), &rec);
  PlavexDataDisconnect(src, In(&f));
}

TEST_P(SingleFilters, ThresholdRefusesOtherSpaces) {
  // The rule treats channels alike, yet the space still decides: kCsBgr8 is refused although
  // kCsRgb8 is taken.
  for (long space : {plavex::kCsLab16, plavex::kCsBgr8, plavex::kCsLch8, plavex::kCsYcc16}) {
    zrtest::TilePassProbe<CFltThreshold> f(manager);
    zrtest::ExpectRefusedTile(&f, Image(20, 20, space, Pattern), Marked(), kPlavexErrColorSpace, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Placeholder

TEST_P(SingleFilters, PlaceHolderHandsOutTheSourceTiles) {
  IPlavexImage* src = Image(40, 30, plavex::kCsRgb16, Pattern);
  CFltPlaceHolder f(manager, 1234);
  EXPECT_EQ(f.GetTag(), 1234);
  EXPECT_EQ(f.GetFilterCode(), PLAVEX_FOURCC('P', 'H', 'l', 'd'));
  EXPECT_STREQ(f.GetFilterDescription(), "PlaceHolder");
  PlavexDataConnect(src, In(&f));
  IPlavexTile* mine = nullptr;
  IPlavexTile* theirs = nullptr;
  ASSERT_FALSE(Failed(Out(&f)->GetTile(0L, 0L, &mine)));
  ASSERT_FALSE(Failed(src->GetTile(0L, 0L, &theirs)));
  // The very same tile object, not a copy with equal pixels.
  EXPECT_EQ(mine, theirs);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_FALSE(Failed(Out(&f)->LockTile(&a, 0L, 0L, nullptr)));
  ASSERT_FALSE(Failed(src->LockTile(&b, 0L, 0L, nullptr)));
  EXPECT_EQ(a, b);
  Out(&f)->UnlockTile(0L, 0L);
  src->UnlockTile(0L, 0L);
  long rowBytes = 0, r2 = 0;
  EXPECT_EQ(zrtest::ReadImage(Out(&f), &rowBytes), zrtest::ReadImage(src, &r2));
  PlavexDataDisconnect(src, In(&f));
}

// Runs each TEST_P above once per listed tile size. ChannelMixerMix is a plain TEST outside this
// suite and runs once.
INSTANTIATE_TEST_SUITE_P(Tiles, SingleFilters, ZR_DEV_TILE_SIZES);
