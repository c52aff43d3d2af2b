// The dust-reference reader and the PICTools path: queue feeding, the
// signature, and failures of the library.
#include <gtest/gtest.h>

#include <cstring>

#include "pictools/Pegasus.h"
#include "readers/CZrDustReferenceReader.h"
#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "ReaderTestUtil.h"

using namespace readertest;
using jpegfix::Segment;

namespace {

std::vector<uint8_t> ExifJpeg() {
  std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
  return jpegfix::InsertAfterSoi(jpegfix::StripApp0(jpegfix::Encode(jpegfix::Layout("422", 48, 32))),
                                 Segment(0xFFE1, body));
}

TEST(DustReference, ReadsAndDecodesLikeTheJpegItCameFrom) {
  const std::vector<uint8_t> jpeg = ExifJpeg();
  std::vector<uint8_t> dust = jpeg;
  std::memcpy(dust.data(), "DMQ0", 4);
  MemFile f(dust);
  uint32_t kind = 0;
  ASSERT_OK(CZrDustReferenceReader::Sniff(f.stream(), &kind));
  EXPECT_EQ(kZrFileDustReference, kind);
  Store store;
  CZrDustReferenceReader r(f.stream(), store.get());
  ASSERT_OK(r.Open());
  EXPECT_EQ(10u, r.GetExifBlock().size());
  Manager mgr(16);
  ImagePtr a(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&r, a.get(), 1));
  jpegfix::Decoded ref = jpegfix::DecodeReference(jpeg, 1);
  long rb = 0;
  std::vector<uint8_t> px = ReadPixels(a.get(), &rb);
  EXPECT_LE(jpegfix::MaxDiff(px.data(), rb, ref.pixels.data(), 48 * 3, 48, 32, 3), 2);
  EXPECT_EQ(1013, Code(r.Rewrite(f.stream())));
  EXPECT_EQ(1013, Code(r.RewriteWithImageSources(f.stream(), nullptr, 0)));

  MemFile plain(jpeg);
  CZrDustReferenceReader notDust(plain.stream(), nullptr);
  EXPECT_EQ(1303, Code(notDust.Open()));
}

TEST(Pictools, LargeFileIsFedThroughTheQueueInChunks) {
  // Noise compresses badly: a file of more than 3 MB.
  jpegfix::EncodeOptions o = jpegfix::Layout("444", 1400, 1000);
  o.quality = 100;
  std::vector<uint8_t> px(static_cast<size_t>(o.width) * o.height * 3);
  uint32_t s = 1;
  for (uint8_t& b : px) b = static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
  const std::vector<uint8_t> jpeg = jpegfix::Encode(o, px);
  ASSERT_GT(jpeg.size(), 3u * 1048576u);
  MemFile f(jpeg);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(256);
  ImagePtr img(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&r, img.get(), 2));
  jpegfix::Decoded ref = jpegfix::DecodeReference(jpeg, 2);
  long rb = 0;
  std::vector<uint8_t> out = ReadPixels(img.get(), &rb);
  EXPECT_GE(jpegfix::Psnr(out.data(), rb, ref.pixels.data(), ref.width * 3L, 700, 500, 3), 30.0);
  // A second decode with the same reader starts over from the set-up.
  ImagePtr again(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&r, again.get(), 8));
}

TEST(Pictools, SegmentSkippedAcrossChunksIsSkippedWhole) {
  // More than 1 MB of APP segments ahead of the frame: one of them straddles
  // the first chunk's end, and libjpeg's skip over it must survive the wait
  // for the next chunk. Bytes that read as markers (an Exif segment holds a
  // whole thumbnail) make a skip resumed inside the segment fail.
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 64, 48));
  std::vector<uint8_t> eoiPairs;
  for (int i = 0; i < 30000; ++i) eoiPairs.insert(eoiPairs.end(), {0xFF, 0xD9});
  for (const std::vector<uint8_t>& fill : {std::vector<uint8_t>(60000, 0xD9), eoiPairs}) {
    std::vector<uint8_t> segs;
    for (int i = 0; i < 20; ++i) {
      const std::vector<uint8_t> seg = jpegfix::Segment(0xFFEB, fill);
      segs.insert(segs.end(), seg.begin(), seg.end());
    }
    const std::vector<uint8_t> jpeg = jpegfix::InsertAfterSoi(base, segs, true);
    SCOPED_TRACE(fill[0] == 0xFF ? "marker bytes" : "plain bytes");
    MemFile f(jpeg);
    CZrJpegReader r(f.stream(), nullptr);
    Manager mgr(16);
    ImagePtr img(mgr.NewImage());
    ASSERT_EQ(0, DecodeAll(&r, img.get(), 1));
    jpegfix::Decoded ref = jpegfix::DecodeReference(base, 1);
    long rb = 0;
    std::vector<uint8_t> out = ReadPixels(img.get(), &rb);
    EXPECT_LE(jpegfix::MaxDiff(out.data(), rb, ref.pixels.data(), ref.width * 3L, 64, 48, 3), 2);
  }
}

TEST(Pictools, TruncatedSmallFileFailsInsteadOfWaiting) {
  std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", 64, 64));
  jpeg.resize(jpeg.size() - 40);
  MemFile f(jpeg);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(r.BeginDecode(img.get(), nullptr));
  EXPECT_EQ(1007, Code(r.DecodeBand()));
}

TEST(Pictools, EntryRefusesBadBlocks) {
  uint8_t block[pictools::kBlockSize] = {};
  EXPECT_EQ(pictools::kResultFailed, Pegasus(block, pictools::kRequestInit));
  EXPECT_EQ(pictools::kResultFailed, Pegasus(block, pictools::kRequestExecute));
  EXPECT_EQ(pictools::kResultFailed, Pegasus(nullptr, pictools::kRequestInit));
  EXPECT_EQ(pictools::kResultDone, Pegasus(block, pictools::kRequestTerminate));
}

}  // namespace
