// Commands 17 and 49 and the buffer size through the output description.
#include <gtest/gtest.h>

#include "SessionViewFixture.h"
#include "filelib/CZrflOutputDescription.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"
#include "plavex/PlavexColorSpace.h"

using sessiontest::OpenedFile;

namespace {

// The block that both commands fill, 40 bytes as ten words: 3 and 4 are width and height, 5 the
// bytes per channel, 6 the channel code, and 8 and 9 together hold the resolution as one double.
struct Description {
  uint32_t words[10] = {40, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  double Resolution() const { return ZrWordsToDouble(&words[8]); }
};

std::vector<uint8_t> Jpeg(const char* layout, int w, int h) { return jpegfix::Encode(jpegfix::Layout(layout, w, h)); }

}  // namespace

TEST(OutputDescription, RequestedOrientationTurnsCommand17Only) {
  OpenedFile file;
  ASSERT_TRUE(file.Open(Jpeg("420", 120, 80)));
  // Code 6 is a request for the output, so only the output description swaps 120 x 80 to 80 x 120;
  // the information about the file stays as stored.
  file.view.outputOrientation = 6;
  Description out, info;
  ASSERT_EQ(CZrflOutputDescription::PrepareOutputImage(file.view, out.words), 0);
  EXPECT_EQ(out.words[3], 80u);
  EXPECT_EQ(out.words[4], 120u);
  EXPECT_EQ(out.words[5], 1u);
  EXPECT_EQ(out.words[6], 0x20u);
  EXPECT_EQ(out.words[7], 1u);
  ASSERT_EQ(CZrflOutputDescription::GetImageInfo(file.view, info.words), 0);
  EXPECT_EQ(info.words[3], 120u);
  EXPECT_EQ(info.words[4], 80u);
  EXPECT_EQ(info.Resolution(), out.Resolution());
}

TEST(OutputDescription, FileRotationTurnsBothAndTheRequestedSizeIsDelivered) {
  OpenedFile file;
  ASSERT_TRUE(file.Open(Jpeg("420", 120, 80)));
  // A turn recorded in the file belongs to the picture itself, so here the information is swapped
  // as well.
  file.view.fileRotation = 90.0;
  Description out, info;
  ASSERT_EQ(CZrflOutputDescription::GetImageInfo(file.view, info.words), 0);
  EXPECT_EQ(info.words[3], 80u);
  EXPECT_EQ(info.words[4], 120u);
  // The requested size is meant before the turn: 60 x 40 is delivered as 40 x 60.
  file.view.requestWidth = 60;
  file.view.requestHeight = 40;
  ASSERT_EQ(CZrflOutputDescription::PrepareOutputImage(file.view, out.words), 0);
  EXPECT_EQ(out.words[3], 40u);
  EXPECT_EQ(out.words[4], 60u);
}

TEST(OutputDescription, ChannelCodesAndBytesFollowTheMode) {
  const struct {
    const char* layout;
    int32_t mode;
    int32_t override;
    uint32_t channels, bytes, bufferSize;
  } cases[] = {
      {"420", 0, 0, 0x20, 1, 100 * 50 * 3}, {"grey", 0, 0, 2, 1, 100 * 50},
      {"420", 3, 1, 0x22, 1, 100 * 50 * 4}, {"420", 4, 1, 2, 1, 100 * 50},
      {"420", 1, 1, 0x20, 1, 100 * 50 * 3}, {"420", 0, 2, 0x20, 2, 100 * 50 * 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " mode " + std::to_string(c.mode));
    OpenedFile file;
    ASSERT_TRUE(file.Open(Jpeg(c.layout, 100, 50)));
    file.view.cmsMode = c.mode;
    file.view.bytesOverride = c.override;
    Description out, info;
    ASSERT_EQ(CZrflOutputDescription::PrepareOutputImage(file.view, out.words), 0);
    EXPECT_EQ(out.words[6], c.channels);
    EXPECT_EQ(out.words[5], c.bytes);
    EXPECT_EQ(CZrflOutputDescription::GetOutputBufferSize(file.view), c.bufferSize);
    // Command 49 reports the file's own format.
    ASSERT_EQ(CZrflOutputDescription::GetImageInfo(file.view, info.words), 0);
    // This holds in the rows with another mode or an override of 2 as well, since neither touches
    // what the file contains.
    EXPECT_EQ(info.words[5], 1u);
    EXPECT_EQ(info.words[6], std::string(c.layout) == "grey" ? 2u : 0x20u);
  }
}

TEST(OutputDescription, ResolutionSources) {
  OpenedFile file;
  ASSERT_TRUE(file.Open(Jpeg("420", 40, 30)));
  double stored = 0.0;
  // The expected value is read from the store and not written down here, so the test holds for
  // whatever resolution the encoder has put in the file.
  ASSERT_FALSE(OpenedFile::Fails(file.store->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &stored, 0)));
  Description info;
  ASSERT_EQ(CZrflOutputDescription::GetImageInfo(file.view, info.words), 0);
  EXPECT_EQ(info.Resolution(), stored);
  // Settings win over the stored key while they are present. They are switched off again below, as
  // they would otherwise hide the camera case.
  file.view.settingsPresent = true;
  file.view.settingsResolution = 240.0;
  ASSERT_EQ(CZrflOutputDescription::GetImageInfo(file.view, info.words), 0);
  EXPECT_EQ(info.Resolution(), 240.0);
  file.view.settingsPresent = false;
  file.view.cameraModel = 259;
  file.view.colourSpace = plavex::kCsBodyMosaic1;
  ASSERT_EQ(CZrflOutputDescription::GetImageInfo(file.view, info.words), 0);
  // The key from the JPEG is still in the store, so 300 shows that a mosaic of this model does not
  // take its resolution from there.
  EXPECT_EQ(info.Resolution(), 300.0);
}

TEST(OutputDescription, TransformFilterOnlyWhenSomethingTurns) {
  OpenedFile file;
  ASSERT_TRUE(file.Open(Jpeg("420", 40, 30)));
  CPlavexFilterTransform* filter = nullptr;
  // Success with a null filter means that there is nothing to turn, so callers have to test the
  // pointer as well as the result. The last argument forces a filter even for an identity
  // transform.
  ASSERT_EQ(CZrflOutputDescription::CreateTransformFilter(file.view, 1, &filter, false), 0);
  EXPECT_EQ(filter, nullptr);
  ASSERT_EQ(CZrflOutputDescription::CreateTransformFilter(file.view, 1, &filter, true), 0);
  ASSERT_NE(filter, nullptr);
  delete filter;
  // The caller owns the filter. Clearing the pointer after the delete keeps the next check from
  // reading an old address if the call leaves it alone.
  filter = nullptr;
  // The file's mirror flag composed with code 2 (flip) turns nothing.
  file.view.fileMirror = true;
  ASSERT_EQ(CZrflOutputDescription::CreateTransformFilter(file.view, 2, &filter, false), 0);
  EXPECT_EQ(filter, nullptr);
  // With code 1 nothing cancels the file's mirror, so the same file now does need a filter.
  ASSERT_EQ(CZrflOutputDescription::CreateTransformFilter(file.view, 1, &filter, false), 0);
  EXPECT_NE(filter, nullptr);
  delete filter;
}

TEST(OutputDescription, HeadImageIsMadeWhenMissing) {
  OpenedFile file;
  ASSERT_TRUE(file.Open(Jpeg("420", 40, 30)));
  file.head->Destroy();
  // The pointer is cleared along with the image, since null is how the call sees that it has to
  // make a new one.
  file.head = nullptr;
  Description out;
  ASSERT_EQ(CZrflOutputDescription::PrepareOutputImage(file.view, out.words), 0);
  EXPECT_NE(file.head, nullptr);
  EXPECT_EQ(out.words[3], 40u);
  // The new head has a size but no pixels yet: describing the output must not start the decode.
  EXPECT_TRUE(file.pending);
}
