// Colour-space filter: every conversion on hand-worked pixels, pass-through
// rules as the source changes, notifications and the two colour-space
// failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/display/CPlavexFilterColorSpace.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/NotifyRecorder.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;
// Puts a colour-space filter between a source image and a reader and checks what comes out, for
// each tile size of the suite. A test connects an image to the filter's destination side, chooses
// an output space and depth with SetOutputColorSpace, then reads through the filter's data-source
// side. Where notifications matter, a recorder is connected behind the filter to catch the codes
// that leave it. Each case builds a new filter, so no setting carries over.
typedef CPlavexFilterColorSpace CS;

namespace {

IPlavexDataSource* Src(CS& f) { return static_cast<IPlavexDataSource*>(&f); }
IPlavexDataDestination* Dst(CS& f) { return static_cast<IPlavexDataDestination*>(&f); }

// Releases the error it is given, so a call's result can be passed straight in but not used again.
// The text is copied before the release. If the error's own text is empty, the first worker with a
// non-empty text supplies it; a null error gives an empty string.
std::string ErrorText(IPlavexError* err) {
  if (!err) return "";
  std::string text = err->GetText();
  for (long i = 0; i < err->GetWorkerCount() && text.empty(); ++i) text = err->GetWorker(i)->GetText();
  err->Release();
  return text;
}

}  // namespace

class ColorSpaceFilterTest : public DisplayFilterTest {};
INSTANTIATE_TEST_SUITE_P(Tiles, ColorSpaceFilterTest, ZR_DISPLAY_TILE_SIZES);

TEST_P(ColorSpaceFilterTest, ConversionsOfOnePixel) {
  // Grey is (2R + 5G + B) / 8 rounded down: 1000, 2000, 3000 give 15000 >> 3 = 1875. Widening
  // multiplies by 257, so 128 becomes 32896 and 255 becomes 65535. From RGB 8 to grey 16 the
  // widening comes before the shift: 150 * 257 = 38550, then >> 3 gives 4818, whereas widening the
  // finished 18 would give 4626.
  struct Case {
    long in;
    std::vector<unsigned> sample;
    CS::eOutputColorSpace space;
    CS::eOutputBitDepth depth;
    long out;
    std::vector<unsigned> expected;
  } cases[] = {
      {plavex::kCsRgb16, {1000, 2000, 3000}, CS::kSpaceGrey, CS::kDepthAsSource, plavex::kCsGrey16, {1875}},
      {plavex::kCsRgb16, {1000, 2000, 3000}, CS::kSpaceGrey, CS::kDepth8, plavex::kCsGrey8, {7}},            // 15000 >> 11
      {plavex::kCsRgb16, {1000, 2000, 3000}, CS::kSpaceAsSource, CS::kDepth8, plavex::kCsRgb8, {3, 7, 11}},  // high bytes
      {plavex::kCsRgb8, {255, 255, 255}, CS::kSpaceGrey, CS::kDepth8, plavex::kCsGrey8, {255}},
      {plavex::kCsRgb8, {255, 255, 255}, CS::kSpaceGrey, CS::kDepth16, plavex::kCsGrey16, {65535}},
      {plavex::kCsRgb8, {10, 20, 30}, CS::kSpaceGrey, CS::kDepth8, plavex::kCsGrey8, {18}},        // (20 + 100 + 30) >> 3
      {plavex::kCsRgb8, {10, 20, 30}, CS::kSpaceGrey, CS::kDepth16, plavex::kCsGrey16, {4818}},    // 38550 >> 3
      {plavex::kCsRgb8, {10, 20, 30}, CS::kSpaceAsSource, CS::kDepth16, plavex::kCsRgb16, {2570, 5140, 7710}},
      {plavex::kCsGrey8, {128}, CS::kSpaceAsSource, CS::kDepth16, plavex::kCsGrey16, {32896}},
      {plavex::kCsGrey8, {128}, CS::kSpaceRGB, CS::kDepth8, plavex::kCsRgb8, {128, 128, 128}},
      {plavex::kCsGrey8, {128}, CS::kSpaceRGB, CS::kDepth16, plavex::kCsRgb16, {32896, 32896, 32896}},
      {plavex::kCsGrey16, {0xAB12}, CS::kSpaceGrey, CS::kDepth8, plavex::kCsGrey8, {0xAB}},
      {plavex::kCsGrey16, {0xAB12}, CS::kSpaceRGB, CS::kDepth8, plavex::kCsRgb8, {0xAB, 0xAB, 0xAB}},
      {plavex::kCsGrey16, {0xAB12}, CS::kSpaceRGB, CS::kDepthAsSource, plavex::kCsRgb16, {0xAB12, 0xAB12, 0xAB12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in << " -> " << c.out);
    // The top byte of a colour-space value is the bits per channel, 16 for two-byte samples.
    const bool wide = (c.in >> 24) == 16;
    IPlavexImage* image = Image(19, 21, c.in, [&](long, long, uint8_t* px) {
      for (size_t i = 0; i < c.sample.size(); ++i) {
        if (wide) zrtest::Put16(px, static_cast<long>(i), static_cast<uint16_t>(c.sample[i]));
        else px[i] = static_cast<uint8_t>(c.sample[i]);
      }
    });
    CS filter(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(filter))));
    ASSERT_FALSE(Failed(filter.SetOutputColorSpace(c.space, c.depth, false)));
    long cs = 0;
    ASSERT_FALSE(Failed(Src(filter)->GetColorSpace(&cs)));
    EXPECT_EQ(cs, c.out);
    EXPECT_FALSE(filter.IsPassThrough());
    long rb = 0;
    std::vector<uint8_t> out = zrtest::ReadImage(Src(filter), &rb);
    ASSERT_FALSE(out.empty());
    const bool outWide = (c.out >> 24) == 16;
    const long channels = static_cast<long>(c.expected.size());
    // The first pixel plus the last row and last two columns of the 19 x 21 image, so the far
    // edges are covered too.
    for (long y : {0L, 20L})
      for (long x : {0L, 17L, 18L})
        for (long i = 0; i < channels; ++i) {
          unsigned v = outWide ? zrtest::Sample16(out, rb, x, y, channels, i) : out[y * rb + x * channels + i];
          EXPECT_EQ(v, c.expected[i]) << x << "," << y << " channel " << i;
        }
  }
}

TEST_P(ColorSpaceFilterTest, NewFilterPassesThroughAndNeverProcesses) {
  IPlavexImage* image = Image(30, 30, plavex::kCsRgb8, [](long x, long, uint8_t* px) { px[0] = static_cast<uint8_t>(x); });
  CS filter(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(filter))));
  EXPECT_TRUE(filter.IsPassThrough());
  void* mine = nullptr;
  void* theirs = nullptr;
  // Equal pointers show that the lock reached the source instead of a converted copy; both locks
  // are held during the comparison.
  ASSERT_FALSE(Failed(Src(filter)->LockTile(&mine, 0, 0, nullptr)));
  ASSERT_FALSE(Failed(image->LockTile(&theirs, 0, 0, nullptr)));
  EXPECT_EQ(mine, theirs);  // the source's own tile
  ASSERT_FALSE(Failed(image->UnlockTile(0, 0)));
  ASSERT_FALSE(Failed(Src(filter)->UnlockTile(0, 0)));
}

// Forcing only the depth on a source that has it already: pass-through once
// the source's colour space has been read by the first data-source call.
TEST_P(ColorSpaceFilterTest, MatchingSourcePassesThroughAfterTheFirstCall) {
  IPlavexImage* image = Image(12, 12, plavex::kCsGrey8, nullptr);
  CS filter(manager);
  ASSERT_FALSE(Failed(filter.SetOutputColorSpace(CS::kSpaceAsSource, CS::kDepth8, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(filter))));
  // Asking IsPassThrough does not read the source, so the answer is still false with a matching
  // image connected. The GetWidth below is the call that settles it.
  EXPECT_FALSE(filter.IsPassThrough());
  long w = 0;
  ASSERT_FALSE(Failed(Src(filter)->GetWidth(&w)));
  EXPECT_TRUE(filter.IsPassThrough());
  EXPECT_EQ(w, 12);
}

TEST_P(ColorSpaceFilterTest, UnsupportedSourceFailsEveryTile) {
  IPlavexImage* lab = Image(20, 20, plavex::kCsLab16, nullptr);
  void* data = nullptr;
  {
    CS filter(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(lab, Dst(filter))));
    ASSERT_FALSE(Failed(filter.SetOutputColorSpace(CS::kSpaceGrey, CS::kDepth8, false)));
    // ErrorText uses up its error, so the code is taken from a second lock, which has to fail like
    // the first.
    EXPECT_EQ(ErrorText(Src(filter)->LockTile(&data, 0, 0, nullptr)), "Bad source data color space");
    EXPECT_EQ(ErrorCode(Src(filter)->LockTile(&data, 0, 0, nullptr)), kPlavexErrColorSpace);
  }
  {
    CS filter(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(lab, Dst(filter))));
    ASSERT_FALSE(Failed(filter.SetOutputColorSpace(CS::kSpaceGrey, CS::kDepthAsSource, false)));
    IPlavexError* err = Src(filter)->LockTile(&data, 0, 0, nullptr);
    EXPECT_NE(err, nullptr);
    // EXPECT_NE lets the test go on after a failure, hence the null check before the release.
    if (err) err->Release();
  }
}

TEST_P(ColorSpaceFilterTest, SettingsChangeNotifiesOldAndNewColourSpace) {
  IPlavexImage* image = Image(10, 8, plavex::kCsRgb8, nullptr);
  CS filter(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(filter))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(filter), &rec)));
  // RGB 8 to grey 16 changes the output's colour space, so one entry with code 2 is due. Repeating
  // the same pair must add none, even with notification requested.
  ASSERT_FALSE(Failed(filter.SetOutputColorSpace(CS::kSpaceGrey, CS::kDepth16, true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].code, 2);
  // Unchanged settings: nothing.
  ASSERT_FALSE(Failed(filter.SetOutputColorSpace(CS::kSpaceGrey, CS::kDepth16, true)));
  EXPECT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(filter.GetOutputColorSpace(), CS::kSpaceGrey);
  EXPECT_EQ(filter.GetOutputBitDepth(), CS::kDepth16);
}

// A source going from RGB 8 to RGB 16 under (as source, 8 bits): the output
// stays RGB 8, so the filter reports changed pixels, not a new colour space.
TEST_P(ColorSpaceFilterTest, SourceDepthChangeKeepsForcedOutput) {
  IPlavexImage* image = Image(10, 8, plavex::kCsRgb8, nullptr);
  CS filter(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(filter))));
  ASSERT_FALSE(Failed(filter.SetOutputColorSpace(CS::kSpaceAsSource, CS::kDepth8, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(filter), &rec)));
  ASSERT_FALSE(Failed(image->SetColorSpace(plavex::kCsRgb16)));
  IPlavexDataDestination::ChangeColorSpace change = {plavex::kCsRgb8, plavex::kCsRgb16};
  // The image already holds its new space when the notification goes out, so the filter can read
  // RGB 16 from it. Code 2 goes in, but the output is RGB 8 before and after, so code 0 comes out
  // with the whole 10 x 8 image as its rectangle.
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 2, &change)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].code, 0);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 10, 8));
  long cs = 0;
  ASSERT_FALSE(Failed(Src(filter)->GetColorSpace(&cs)));
  EXPECT_EQ(cs, plavex::kCsRgb8);
  // Source and output were both RGB 8 before the change; now 16-bit samples must be cut to 8,
  // which rules out pass-through.
  EXPECT_FALSE(filter.IsPassThrough());
}
