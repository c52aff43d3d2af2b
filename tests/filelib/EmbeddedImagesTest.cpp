// Commands 37, 33, 289 and 34 through the embedded-image class, on a JPEG
// carrying a JFXX thumbnail, against libjpeg's decode of the thumbnail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionViewFixture.h"
#include "filelib/CZrflEmbeddedImages.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"

using sessionfix::Picture;
using sessiontest::GuardedBuffer;
using sessiontest::OpenedFile;

namespace {

const int kThumbWidth = 40, kThumbHeight = 30;
const int kJpegTolerance = 2;

class EmbeddedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    thumb = jpegfix::Encode(jpegfix::Layout("444", kThumbWidth, kThumbHeight));
    jpegfix::Decoded d = jpegfix::DecodeReference(thumb, 1);
    ASSERT_TRUE(d.ok);
    reference.width = d.width;
    reference.height = d.height;
    reference.channels = d.components;
    reference.pixels = d.pixels;
    std::vector<uint8_t> payload = jpegfix::Bytes("JFXX");
    payload.push_back(0x10);
    payload.insert(payload.end(), thumb.begin(), thumb.end());
    ASSERT_TRUE(file.Open(jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 160, 120)),
                                                  jpegfix::Segment(0xFFE0, payload), true)));
  }
  int Info(uint32_t n, uint32_t* out) {
    uint32_t block[8] = {32, 1, n, 0, 0, 0, 0, 0};
    int r = images.GetInfo(file.view, block);
    std::copy(block, block + 8, out);
    return r;
  }
  int Geometry(uint32_t n, uint32_t w, uint32_t h, uint32_t orientation) {
    uint32_t block[8] = {32, 1, n, w, h, 0, 0, orientation};
    return images.SetGeometry(file.view, block);
  }
  int Decode(uint32_t n, long l, long t, long r, long b, GuardedBuffer* buffer, uint32_t* written) {
    uint32_t block[9] = {36, 1, n, static_cast<uint32_t>(l), static_cast<uint32_t>(t), static_cast<uint32_t>(r),
                         static_cast<uint32_t>(b), 0, ZrPtrToWord(buffer->Data())};
    int result = images.Decode(file.view, block);
    *written = block[7];
    return result;
  }

  OpenedFile file;
  CZrflEmbeddedImages images;
  std::vector<uint8_t> thumb;
  Picture reference;
};

}  // namespace

TEST_F(EmbeddedImages, CountAndInfo) {
  uint32_t count[3] = {12, 1, 0};
  ASSERT_EQ(images.Count(file.view, count), 0);
  EXPECT_EQ(count[2], 1u);
  uint32_t info[8];
  ASSERT_EQ(Info(1, info), 0);
  EXPECT_EQ(info[3], static_cast<uint32_t>(kThumbWidth));
  EXPECT_EQ(info[4], static_cast<uint32_t>(kThumbHeight));
  EXPECT_EQ(info[5], 1u);
  EXPECT_EQ(info[6], 0x20u);
  EXPECT_EQ(info[7], 1u);
  for (uint32_t n : {0u, 2u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Info(n, info), 4);
    EXPECT_EQ(Geometry(n, 10, 10, 1), 4);
  }
}

TEST_F(EmbeddedImages, GeometryIsTakenAsTheTurnedSize) {
  uint32_t info[8];
  // The native size asks for no scaling.
  ASSERT_EQ(Geometry(1, kThumbWidth, kThumbHeight, 1), 0);
  ASSERT_EQ(Info(1, info), 0);
  EXPECT_EQ(info[3], static_cast<uint32_t>(kThumbWidth));
  ASSERT_EQ(Geometry(1, 20, 16, 6), 0);
  ASSERT_EQ(Info(1, info), 0);
  // Scaled to 20 x 16, then turned by code 6.
  EXPECT_EQ(info[3], 16u);
  EXPECT_EQ(info[4], 20u);
  // With the file turned by 90 degrees the host's request is the turned size.
  file.view.fileRotation = 90.0;
  ASSERT_EQ(Geometry(1, 16, 20, 1), 0);
  int32_t w = 0, h = 0;
  images.GetRequestedSize(1, &w, &h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 16);
  ASSERT_EQ(Info(1, info), 0);
  EXPECT_EQ(info[3], 16u);
  EXPECT_EQ(info[4], 20u);
  ASSERT_EQ(Geometry(1, 0, 20, 1), 0);
  images.GetRequestedSize(1, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(EmbeddedImages, WholeImageAndRegionsMatchLibjpeg) {
  const struct {
    long l, t, r, b;
  } regions[] = {{0, 0, kThumbWidth, kThumbHeight}, {5, 7, 25, 20}, {39, 29, 40, 30}};
  for (const auto& g : regions) {
    SCOPED_TRACE(std::to_string(g.l) + "," + std::to_string(g.t));
    const int w = static_cast<int>(g.r - g.l), h = static_cast<int>(g.b - g.t);
    GuardedBuffer buffer(static_cast<size_t>(w) * h * 3);
    uint32_t written = 0;
    ASSERT_EQ(Decode(1, g.l, g.t, g.r, g.b, &buffer, &written), 0);
    EXPECT_EQ(written, buffer.Size());
    EXPECT_TRUE(buffer.GuardIntact());
    EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, h, 3), sessionfix::Crop(reference, g.l, g.t, g.r, g.b)),
              kJpegTolerance);
  }
}

TEST_F(EmbeddedImages, TurnedDeliveryMatchesTheTurnedReference) {
  ASSERT_EQ(Geometry(1, 0, 0, 8), 0);
  GuardedBuffer buffer(kThumbWidth * kThumbHeight * 3);
  uint32_t written = 0;
  ASSERT_EQ(Decode(1, 0, 0, kThumbHeight, kThumbWidth, &buffer, &written), 0);
  EXPECT_TRUE(buffer.GuardIntact());
  EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(kThumbHeight, kThumbWidth, 3), sessionfix::Orient(reference, false, 90)),
            kJpegTolerance);
}

TEST_F(EmbeddedImages, RegionsOutsideTheReportedSizeWriteNothing) {
  ASSERT_EQ(Geometry(1, 20, 15, 1), 0);
  const struct {
    long l, t, r, b;
  } regions[] = {{0, 0, kThumbWidth, kThumbHeight}, {0, 0, 21, 15}, {-2, 0, 5, 5}, {5, 5, 5, 6}};
  for (const auto& g : regions) {
    GuardedBuffer buffer(8);
    uint32_t written = 0;
    EXPECT_EQ(Decode(1, g.l, g.t, g.r, g.b, &buffer, &written), 4);
    EXPECT_TRUE(buffer.Untouched());
  }
  GuardedBuffer empty(0);
  uint32_t written = 0;
  uint32_t block[9] = {36, 1, 1, 0, 0, 20, 15, 0, 0};
  EXPECT_EQ(images.Decode(file.view, block), 4);
  (void)empty;
  (void)written;
}

TEST_F(EmbeddedImages, ChangedImageDataListsNothing) {
  // The image check's verdict 0: the image data are not what the camera
  // recorded.
  uint32_t verdict[2] = {0, 1};
  IPlavexError* err = file.store->DeclareKey(0x80E04);
  if (!err) err = file.store->SetValue(0x80E04, 269, 8, verdict, 0);
  if (err) {
    err->Release();
    GTEST_SKIP() << "the store does not hold the image check";
  }
  uint32_t count[3] = {12, 1, 7};
  ASSERT_EQ(images.Count(file.view, count), 0);
  EXPECT_EQ(count[2], 0u);
  uint32_t info[8];
  EXPECT_EQ(Info(1, info), 4);
}
