// Decoding against libjpeg's own decode of the same file (accurate IDCT, no
// smoothing): in order at every scale, and on demand in random order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <random>
#include <string>

#include "support/jpeg/JpegFixture.h"
#include "readers/CZrJpegReader.h"
#include "ReaderTestUtil.h"

using namespace readertest;

namespace {

// One picture to encode and the manager setting to decode it with: restart goes to the encoder's
// restart interval, and tile is passed to Manager.
struct Case {
  const char* layout;
  int width, height;
  int restart;
  bool progressive;
  long tile;
};

// Gives names such as L420_99x67_r0_prog_t16. All six fields take part, because gtest requires the
// names within a suite to be unique: two equal cases would clash.
std::string Name(const testing::TestParamInfo<Case>& i) {
  const Case& c = i.param;
  return std::string("L") + c.layout + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
         "_r" + std::to_string(c.restart) + (c.progressive ? "_prog" : "") + "_t" + std::to_string(c.tile);
}

class JpegDecodeTest : public testing::TestWithParam<Case> {
 protected:
  // Encodes the current parameter's picture; each test calls it once and uses the same bytes for
  // all its decodes.
  std::vector<uint8_t> Make() {
    const Case& c = GetParam();
    jpegfix::EncodeOptions o = jpegfix::Layout(c.layout, c.width, c.height);
    o.restartInterval = c.restart;
    o.progressive = c.progressive;
    return jpegfix::Encode(o);
  }
};

TEST_P(JpegDecodeTest, InOrderMatchesLibjpegAtEveryScale) {
  const Case& c = GetParam();
  const std::vector<uint8_t> jpeg = Make();
  ASSERT_FALSE(jpeg.empty());
  for (uint32_t scale : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    jpegfix::Decoded ref = jpegfix::DecodeReference(jpeg, static_cast<int>(scale));
    ASSERT_TRUE(ref.ok);
    MemFile file(jpeg);
    CZrJpegReader reader(file.stream(), nullptr);
    Manager mgr(c.tile);
    ImagePtr img(mgr.NewImage());
    ASSERT_EQ(0, DecodeAll(&reader, img.get(), scale));
    long w = 0, h = 0;
    img->GetWidth(&w);
    img->GetHeight(&h);
    // Scaled sizes round down: 67 columns at 1/8 give 8, where libjpeg rounds up to 9.
    EXPECT_EQ(c.width / static_cast<int>(scale), w);
    EXPECT_EQ(c.height / static_cast<int>(scale), h);
    long rowBytes = 0;
    std::vector<uint8_t> px = ReadPixels(img.get(), &rowBytes);
    // The reference keeps its own width for the row step, while the comparisons below cover just
    // the w by h pixels that the reader delivers.
    const long refRow = static_cast<long>(ref.width) * ref.components;
    // At full size each sample may differ from libjpeg by at most 2. The reduced sizes are held to
    // an overall likeness of 30 dB instead, which tolerates single samples that are further off.
    if (scale == 1) {
      EXPECT_LE(jpegfix::MaxDiff(px.data(), rowBytes, ref.pixels.data(), refRow, w, h, ref.components), 2);
    } else {
      EXPECT_GE(jpegfix::Psnr(px.data(), rowBytes, ref.pixels.data(), refRow, w, h, ref.components), 30.0);
    }
    // Preset to 7 so that the zeros have to come from GetProgress, which reports 0 of 0 once the
    // decode is complete.
    uint32_t done = 7, total = 7;
    reader.GetProgress(&done, &total);
    EXPECT_EQ(0u, done);
    EXPECT_EQ(0u, total);
  }
}

TEST_P(JpegDecodeTest, OnDemandInRandomOrderMatchesInOrder) {
  const Case& c = GetParam();
  const std::vector<uint8_t> jpeg = Make();
  MemFile file(jpeg);
  CZrJpegReader reader(file.stream(), nullptr);
  Manager mgr(c.tile);
  ImagePtr inOrder(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&reader, inOrder.get(), 1));
  long rowA = 0;
  std::vector<uint8_t> a = ReadPixels(inOrder.get(), &rowA);

  // First call: the whole image (and the index); then each band alone into a
  // fresh image, in random order.
  ImagePtr first(mgr.NewImage());
  ASSERT_OK(reader.BeginDecode(first.get(), nullptr));
  const uint32_t bandRows = reader.GetBandRows();
  ASSERT_GT(bandRows, 0u);
  // Rounded up to count a partial last band: 83 rows in bands of 16 make 6.
  const int bands = static_cast<int>((c.height + bandRows - 1) / bandRows);
  // Asking for the last band covers both kinds of file: a progressive one is decoded in order up
  // to it, which is the whole image.
  ASSERT_OK(reader.DecodeBandAt(bands - 1));
  long rowB = 0;
  std::vector<uint8_t> b = ReadPixels(first.get(), &rowB);
  EXPECT_EQ(0, jpegfix::MaxDiff(a.data(), rowA, b.data(), rowB, c.width, c.height, c.layout == std::string("grey") ? 1 : 3));
  // Progressive data has no random access: a band request decodes in order
  // up to that band.
  if (c.progressive) return;

  // Starts without pixels from the earlier decodes, so a matching band must have been written by
  // its own request.
  ImagePtr again(mgr.NewImage());
  ASSERT_OK(reader.BeginDecode(again.get(), nullptr));
  std::vector<int> order(bands);
  for (int i = 0; i < bands; ++i) order[i] = i;
  // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::shuffle(order.begin(), order.end(), rng);
  const int ch = c.layout == std::string("grey") ? 1 : 3;
  for (int k : order) {
    ASSERT_OK(reader.DecodeBandAt(k));
    const long top = k * static_cast<long>(bandRows);
    // The last band ends at the image height, not at a full band.
    const long bottom = std::min<long>(top + bandRows, c.height);
    PlavexRect r = {0, top, c.width, bottom};
    long rb = 0, size = 0;
    // Supplies the row step and buffer size that GetData needs for this rectangle.
    ASSERT_OK(again->GetDataSize(r, &rb, &size));
    std::vector<uint8_t> part(size);
    ASSERT_OK(again->GetData(part.data(), rb, r));
    // The rectangle's rows start at 0 in part but at row top in the full image, hence the offset
    // into a.
    EXPECT_EQ(0, jpegfix::MaxDiff(a.data() + top * rowA, rowA, part.data(), rb, c.width,
                                  static_cast<int>(bottom - top), ch))
        << "band " << k;
  }
  // Valid bands run from 0 to bands - 1; the index just past each end must return an error.
  EXPECT_NE(0, Code(reader.DecodeBandAt(bands)));
  EXPECT_NE(0, Code(reader.DecodeBandAt(-1)));
}

// Sizes such as 97x83 leave partial blocks at the right and bottom edges. The layouts run with and
// without restart intervals and with both tile settings, and three cases are progressive, which
// end the on-demand test early.
INSTANTIATE_TEST_SUITE_P(
    Layouts, JpegDecodeTest,
    testing::Values(Case{"grey", 67, 45, 0, false, 16}, Case{"444", 64, 48, 0, false, 256},
                    Case{"422", 101, 61, 0, false, 16}, Case{"420", 97, 83, 0, false, 16},
                    Case{"420", 130, 75, 3, false, 256}, Case{"440", 53, 77, 0, false, 16},
                    Case{"440", 53, 77, 5, false, 256}, Case{"444", 41, 37, 7, false, 16},
                    Case{"grey", 33, 129, 2, false, 256}, Case{"221212", 70, 66, 0, false, 16},
                    Case{"221212", 70, 66, 4, false, 256}, Case{"420", 1001, 61, 0, false, 16},
                    Case{"420", 99, 67, 0, true, 16}, Case{"grey", 64, 40, 0, true, 256},
                    Case{"444", 50, 31, 2, true, 16}, Case{"420", 30000, 40, 2, false, 256}),
    Name);

}  // namespace

namespace {

// The same comparison against the djpeg tool itself, where it is installed.
TEST(JpegDjpeg, InOrderDecodeMatchesDjpeg) {
  if (std::system("djpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
  const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("422", 77, 51));
  // mkstemp replaces the six X characters in place, so the name must be a writable array and not a
  // pointer to a literal.
  char name[] = "/tmp/zrjpegXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor, so fclose closes both.
  FILE* f = fdopen(fd, "wb");
  fwrite(jpeg.data(), 1, jpeg.size(), f);
  fclose(f);
  const std::string ppm = std::string(name) + ".ppm";
  // Accurate integer transform and no chroma smoothing, to match how the reader decodes; other
  // settings would differ by more than the tolerance of 2.
  const std::string cmd = "djpeg -dct int -nosmooth -ppm -outfile " + ppm + " " + name;
  ASSERT_EQ(0, std::system(cmd.c_str()));
  FILE* in = fopen(ppm.c_str(), "rb");
  ASSERT_NE(nullptr, in);
  int w = 0, h = 0, maxv = 0;
  ASSERT_EQ(3, fscanf(in, "P6 %d %d %d", &w, &h, &maxv));
  // Exactly one whitespace byte separates the PPM header from the samples, and fscanf leaves it
  // unread. Skipping more could swallow a sample that looks like a space.
  fgetc(in);
  std::vector<uint8_t> ref(static_cast<size_t>(w) * h * 3);
  ASSERT_EQ(ref.size(), fread(ref.data(), 1, ref.size(), in));
  fclose(in);
  std::remove(name);
  std::remove(ppm.c_str());

  MemFile file(jpeg);
  CZrJpegReader reader(file.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&reader, img.get(), 1));
  long rb = 0;
  std::vector<uint8_t> px = ReadPixels(img.get(), &rb);
  // PPM rows have no padding, so the reference row step is w * 3.
  EXPECT_LE(jpegfix::MaxDiff(px.data(), rb, ref.data(), w * 3L, w, h, 3), 2);
}

}  // namespace

namespace {

// The older fixture names encode through the same encoder: sampling and
// restart rows reach the file.
TEST(JpegFixtureWrappers, ZrtestNamesEncodeAndDecode) {
  zrtest::JpegOptions o;
  o.width = 40;
  o.height = 32;
  o.restartRows = 1;
  const std::vector<uint8_t> jpeg = zrtest::EncodeJpeg(zrtest::MakeTestPicture(40, 32, 3), o);
  ASSERT_FALSE(jpeg.empty());
  MemFile file(jpeg);
  CZrJpegReader reader(file.stream(), nullptr);
  ASSERT_OK(reader.Open());
  // One hex digit for each sampling factor: 2x2 for the first component, 1x1 for each of the other
  // two.
  EXPECT_EQ(0x221111u, reader.GetSamplingCode());
  // 40 columns need 40 / 16 rounded up, that is 3 MCUs in a row.
  EXPECT_EQ(3u, reader.GetRestartInterval());  // one MCU row of 16-pixel MCUs
  std::vector<uint8_t> px;
  int w = 0, h = 0, ch = 0;
  ASSERT_TRUE(zrtest::DecodeJpegReference(jpeg, 2, &px, &w, &h, &ch));
  EXPECT_EQ(20, w);
  EXPECT_EQ(16, h);
  EXPECT_EQ(3, ch);
}

}  // namespace
