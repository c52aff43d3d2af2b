// The frame size of a JPEG in memory, and the walks that must fail.
#include <gtest/gtest.h>

#include <vector>

#include "readers/base/ZrJpegFrameSize.h"
#include "support/jpeg/JpegFixture.h"

namespace {

TEST(JpegFrameSize, FirstFrameOfEachKind) {
  // Neither 33 nor 17 is a multiple of 16, so a size rounded up to whole 4:2:0 coding units would
  // show. The last case puts a segment of 300 bytes ahead of the frame; its length needs both
  // length bytes, so a walk that reads only one loses its way.
  jpegfix::EncodeOptions progressive = jpegfix::Layout("420", 33, 17);
  progressive.progressive = true;
  const struct {
    std::vector<uint8_t> jpeg;
    uint32_t width, height, components;
  } cases[] = {
      {jpegfix::Encode(jpegfix::Layout("420", 40, 30)), 40, 30, 3},
      {jpegfix::Encode(progressive), 33, 17, 3},
      {jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("444", 8, 9)),
                               jpegfix::Segment(0xFFE1, std::vector<uint8_t>(300, 1))),
       8, 9, 3},
  };
  for (const auto& c : cases) {
    ZrJpegFrame f = {0, 0, 0};
    ASSERT_TRUE(ZrJpegFrameSize(c.jpeg.data(), static_cast<uint32_t>(c.jpeg.size()), &f));
    EXPECT_EQ(c.width, f.width);
    EXPECT_EQ(c.height, f.height);
    EXPECT_EQ(c.components, f.components);
  }
}

TEST(JpegFrameSize, MalformedWalksFail) {
  const std::vector<uint8_t> good = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  // From the marker's FF byte, the segment length lies at +2 and +3, the sample precision at +4
  // and the height at +5 and +6. The case cut at sof + 6 therefore ends between the two height
  // bytes.
  const long sof = jpegfix::FindMarker(good, 0xC0);
  ASSERT_GT(sof, 0);
  std::vector<uint8_t> zeroHeight = good;
  zeroHeight[sof + 5] = zeroHeight[sof + 6] = 0;
  std::vector<uint8_t> shortFrame = good;
  // A length of 5 covers itself, the precision and the height, and leaves no room for the width.
  shortFrame[sof + 2] = 0;
  shortFrame[sof + 3] = 5;
  std::vector<uint8_t> lying = good;
  lying[4] = 0xFF;  // the first segment runs past the data
  const std::vector<uint8_t> cases[] = {
      {}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF, 0xDA, 0, 2},  // nothing before the scan
      std::vector<uint8_t>(good.begin(), good.begin() + sof + 6), zeroHeight, shortFrame, lying,
      {0xFF, 0xD8, 0x00, 0xC0, 0, 11, 8, 0, 16, 0, 16, 3},
  };
  for (const std::vector<uint8_t>& c : cases) {
    ZrJpegFrame f = {0, 0, 0};
    EXPECT_FALSE(ZrJpegFrameSize(c.data(), static_cast<uint32_t>(c.size()), &f)) << c.size();
  }
  ZrJpegFrame f;
  EXPECT_FALSE(ZrJpegFrameSize(nullptr, 10, &f));
  EXPECT_FALSE(ZrJpegFrameSize(good.data(), static_cast<uint32_t>(good.size()), nullptr));
}

}  // namespace
