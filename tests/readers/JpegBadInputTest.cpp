// Bad input: truncated files, lying lengths, corrupt entropy data. Every
// case ends with an error chain or a result, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" {
#include <jpeglib.h>
}

#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "ReaderTestUtil.h"
#include "framework/base/ZrErrorCodes.h"

using namespace readertest;

namespace {

// Open, decode in order and on demand; returns the first error code.
long Exercise(const std::vector<uint8_t>& bytes, IPlavexManager* mgr) {
  MemFile f(bytes);
  Store store;
  CZrJpegReader r(f.stream(), store.get());
  long first = Code(r.Open());
  r.GetEmbeddedImageCount();
  IPlavexImage* img = nullptr;
  Code(mgr->CreateImage(&img, 0));
  long c = DecodeAll(&r, img, 1);
  if (!first) first = c;
  EXPECT_NE(-1, c) << "band loop without progress";
  IPlavexImage* img2 = nullptr;
  Code(mgr->CreateImage(&img2, 0));
  if (!Code(r.BeginDecode(img2, nullptr))) {
    c = Code(r.DecodeBandAt(0));
    if (!first) first = c;
    Code(r.DecodeBandAt(1));
  }
  img->Destroy();
  img2->Destroy();
  return first;
}

std::vector<uint8_t> Sample(bool progressive) {
  jpegfix::EncodeOptions o = jpegfix::Layout("420", 40, 40);
  o.restartInterval = 2;
  o.progressive = progressive;
  return jpegfix::Encode(o);
}

TEST(JpegBadInput, EveryTruncationFailsCleanly) {
  Manager mgr(16);
  for (bool progressive : {false, true}) {
    const std::vector<uint8_t> full = Sample(progressive);
    const long sos = jpegfix::FindMarker(full, 0xDA);
    for (size_t n = 0; n + 2 < full.size(); ++n) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + n);
      const long c = Exercise(cut, mgr.get());
      // Anything cut before the scan data cannot even parse.
      if (static_cast<long>(n) < sos + 14) {
        EXPECT_NE(0, c) << "cut at " << n;
      }
    }
  }
}

TEST(JpegBadInput, LyingSegmentLengths) {
  Manager mgr(16);
  const std::vector<uint8_t> full = Sample(false);
  for (uint8_t marker : {0xE0, 0xDB, 0xC4, 0xC0, 0xDA, 0xDD}) {
    const long at = jpegfix::FindMarker(full, marker);
    ASSERT_GT(at, 0) << std::hex << int(marker);
    for (uint32_t len : {0u, 1u, 2u, 3u, 7u, 0x7FFFu, 0xFFFFu}) {
      std::vector<uint8_t> bad = full;
      bad[at + 2] = static_cast<uint8_t>(len >> 8);
      bad[at + 3] = static_cast<uint8_t>(len);
      Exercise(bad, mgr.get());
    }
  }
}

TEST(JpegBadInput, CorruptEntropyDataAndHuffmanTables) {
  Manager mgr(16);
  for (bool progressive : {false, true}) {
    const std::vector<uint8_t> full = Sample(progressive);
    const long sos = jpegfix::FindMarker(full, 0xDA);
    std::mt19937 rng(7);
    for (int round = 0; round < 150; ++round) {
      std::vector<uint8_t> bad = full;
      const int hits = 1 + round % 8;
      for (int i = 0; i < hits; ++i) {
        const size_t at = sos + 2 + rng() % (full.size() - sos - 4);
        bad[at] = static_cast<uint8_t>(rng());
      }
      Exercise(bad, mgr.get());
    }
    // Garbage in the tables as well.
    for (int round = 0; round < 100; ++round) {
      std::vector<uint8_t> bad = full;
      const size_t at = 2 + rng() % static_cast<size_t>(sos);
      bad[at] = static_cast<uint8_t>(rng());
      Exercise(bad, mgr.get());
    }
  }
}

TEST(JpegBadInput, AcRunPastTheBlockIsCorruptData) {
  // A hand-made grey 8 x 8 scan: DC table {0: code 0}, AC table {0xF1 run
  // 15 size 1: code 0}; four ZRL-like runs walk past coefficient 63.
  std::vector<uint8_t> j = {0xFF, 0xD8};
  auto put = [&](std::initializer_list<int> b) {
    for (int x : b) j.push_back(static_cast<uint8_t>(x));
  };
  put({0xFF, 0xDB, 0x00, 0x43, 0x00});
  for (int i = 0; i < 64; ++i) j.push_back(1);
  put({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00});
  put({0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01});
  for (int i = 0; i < 15; ++i) j.push_back(0);
  j.push_back(0x00);
  put({0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01});
  for (int i = 0; i < 15; ++i) j.push_back(0);
  j.push_back(0xF1);
  put({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  put({0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9});
  MemFile f(j);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(r.BeginDecode(img.get(), nullptr));
  EXPECT_EQ(1323, Code(r.DecodeBandAt(0)));
}

// A progressive frame of two components: the reader decodes one or three
// (grey or RGB), so the frame is refused rather than two-byte pixels being
// delivered from rows too short for an RGB image.
TEST(JpegBadInput, ProgressiveTwoComponentFrameIsRefused) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = 24;
  c.image_height = 16;
  c.input_components = 2;
  c.in_color_space = JCS_UNKNOWN;
  jpeg_set_defaults(&c);
  // One scan per component, DC first, so the first scan passes the header
  // checks that an interleaved two-component scan would fail.
  static jpeg_scan_info scans[4] = {
      {1, {0}, 0, 0, 0, 0}, {1, {1}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}, {1, {1}, 1, 63, 0, 0}};
  c.scan_info = scans;
  c.num_scans = 4;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(24 * 2, 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  const std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&c);
  std::free(out);

  MemFile f(bytes);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  EXPECT_EQ(zrerr::kBadScan, Code(r.BeginDecode(img.get(), nullptr)));
}

// A frame larger than its data could code (two bits a block at least for
// a baseline frame, one for a progressive one, whose decoder would first
// make the whole frame's coefficients) is refused by the first band
// request, in order and on demand, at every scale, while the file still
// opens for its metadata and size.
TEST(JpegBadInput, FrameTooLargeForItsDataIsRefused) {
  Manager mgr(16);
  for (bool progressive : {false, true})
  for (const char* layout : {"420", "444", "grey"}) {
    jpegfix::EncodeOptions o = jpegfix::Layout(layout, 16, 16);
    o.progressive = progressive;
    std::vector<uint8_t> bytes = jpegfix::Encode(o);
    const long sof = jpegfix::FindMarker(bytes, progressive ? 0xC2 : 0xC0);
    ASSERT_GT(sof, 0);
    const uint8_t size[4] = {0x99, 0x94, 0x3B, 0xE1};  // 39316 rows of 15329
    std::copy(size, size + 4, bytes.begin() + sof + 5);
    MemFile f(bytes);
    CZrJpegReader r(f.stream(), nullptr);
    ASSERT_OK(r.Open());
    EXPECT_EQ(15329u, r.GetWidth());
    EXPECT_EQ(39316u, r.GetHeight());
    for (uint32_t scale : {1u, 8u}) {
      ImagePtr img(mgr.NewImage());
      ASSERT_OK(r.BeginDecodeScaled(img.get(), scale, nullptr));
      EXPECT_FALSE(r.IsDecodeDone()) << layout << " 1/" << scale;
      EXPECT_EQ(zrerr::kShortData, Code(r.DecodeBand())) << layout << " 1/" << scale;
      ASSERT_OK(r.BeginDecodeScaled(img.get(), scale, nullptr));
      EXPECT_EQ(zrerr::kShortData, Code(r.DecodeBandAt(0))) << layout << " 1/" << scale;
    }
  }
}

}  // namespace
