// The thumbnail encoder over the PICTools stand-in: block fields, bands,
// quality against libjpeg's decode, and the ways it refuses or fails.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "filelib/core/CZrMemoryStream.h"
#include "pictools/Pegasus.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/base/CZrJpegEncoder.h"
#include "support/framework/PlavexTestImage.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/FaultySource.h"

namespace {

using zrtest::ErrorCode;

// Images end with Destroy and managers with Release, so each interface has its own deleter and
// plain delete is never applied to either. Tests declare the manager pointer before the image
// pointers; locals are destroyed in reverse order, so the images go while their manager is still
// held.
struct ImageDeleter {
  void operator()(IPlavexImage* i) const {
    if (i) i->Destroy();
  }
};
using ImagePtr = std::unique_ptr<IPlavexImage, ImageDeleter>;
struct ManagerDeleter {
  void operator()(IPlavexManager* m) const {
    if (m) m->Release();
  }
};
using ManagerPtr = std::unique_ptr<IPlavexManager, ManagerDeleter>;

// An output block with room to spare; Bytes() is what was written.
class Output {
 public:
  // The stream writes straight into m_bytes, so the vector must not be resized or reassigned while
  // the stream is open on it.
  explicit Output(size_t capacity = 4u << 20) : m_bytes(capacity) {
    ErrorCode(CZrMemoryStream::Create(&m_stream));
    ErrorCode(m_stream->SetBuffer(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    ErrorCode(m_stream->Open(2));
  }
  ~Output() { m_stream->Release(); }
  IZrByteStream* stream() { return m_stream; }
  // The length is the stream's current position, not a stored size, so the result is complete only
  // while the position stands at the end of what was written.
  std::vector<uint8_t> Bytes() {
    int32_t pos = 0;
    ErrorCode(m_stream->Tell(&pos));
    return std::vector<uint8_t>(m_bytes.begin(), m_bytes.begin() + pos);
  }

 private:
  std::vector<uint8_t> m_bytes;
  CZrMemoryStream* m_stream = nullptr;
};

// Pixels of jpegfix::MakePixels as a framework image.
ImagePtr MakeSource(IPlavexManager* manager, int width, int height, int components,
                    std::vector<uint8_t>* pixels) {
  *pixels = jpegfix::MakePixels(width, height, components, 7);
  const std::vector<uint8_t>& px = *pixels;
  const long cs = components == 1 ? plavex::kCsGrey8 : plavex::kCsRgb8;
  // The source pixels are interleaved rows without padding. At width 160 with three components,
  // pixel (2, 1) starts at (1 * 160 + 2) * 3 = 486.
  return ImagePtr(zrtest::MakeImage(manager, width, height, cs, [&](long x, long y, uint8_t* p) {
    for (int c = 0; c < components; ++c) p[c] = px[(static_cast<size_t>(y) * width + x) * components + c];
  }));
}

// The copy through memcpy allows an offset of any alignment and reads the field in the machine's
// own byte order.
uint32_t Word(const uint8_t* b, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, b + off, 4);
  return v;
}

// Runs the whole encoding with the caller's SOI; the error code of the
// first failing call.
long EncodeAll(CZrJpegEncoder* enc, IZrByteStream* out, IPlavexDataSource* src, uint32_t quality,
               uint8_t flag = 0) {
  long c = ErrorCode(enc->Begin(out, src, 32, quality, flag));
  if (c) return c;
  if ((c = ErrorCode(enc->WriteStartOfImage()))) return c;
  // The bound turns an encoder that never reports its end into a result of -1, so the test fails
  // instead of hanging.
  for (int guard = 0; !enc->IsDone(); ++guard) {
    if (guard > 1000000) return -1;
    if ((c = ErrorCode(enc->EncodeStep()))) return c;
  }
  return 0;
}

TEST(JpegEncoder, BlockFieldsFollowQualityCodeAndSource) {
  ManagerPtr manager(zrtest::MakeManager(256));
  std::vector<uint8_t> px;
  ImagePtr rgb = MakeSource(manager.get(), 160, 120, 3, &px);
  ImagePtr grey = MakeSource(manager.get(), 160, 120, 1, &px);
  // Flag 1 changes only the sub field of a colour source, from 2 to 1, while grey expects 0 there
  // and the lowest options bit set. The code 0x1B must give the same fields as 11, which is its
  // low four bits (0xB). Code 15 expects both table values and sub to be 0.
  struct Case {
    IPlavexImage* source;
    uint32_t quality;
    uint8_t flag;
    uint32_t lum, chrom, sub, options;
  } cases[] = {
      {rgb.get(), 11, 0, 70, 70, 2, 0x01000204},  {rgb.get(), 11, 1, 70, 70, 1, 0x01000204},
      {grey.get(), 11, 1, 70, 70, 0, 0x01000205}, {rgb.get(), 0x1B, 0, 70, 70, 2, 0x01000204},
      {rgb.get(), 12, 0, 24, 30, 2, 0x01000204},  {rgb.get(), 15, 0, 0, 0, 0, 0x01000204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    Output out;
    CZrJpegEncoder enc;
    ASSERT_EQ(0, ErrorCode(enc.Begin(out.stream(), c.source, 32, c.quality, c.flag)));
    const uint8_t* b = enc.GetBlock();
    EXPECT_EQ(2108u, Word(b, 4));
    EXPECT_EQ(10010u, Word(b, 16));
    EXPECT_EQ(160u, Word(b, 24));
    // The block keeps the height negated: 120 rows appear as the 32-bit pattern of -120, while the
    // width stays positive.
    EXPECT_EQ(static_cast<uint32_t>(-120), Word(b, 28));
    EXPECT_EQ(c.lum, Word(b, 1860));
    EXPECT_EQ(c.chrom, Word(b, 1864));
    EXPECT_EQ(c.sub, Word(b, 1868));
    EXPECT_EQ(c.options, Word(b, 1844));
  }
}

TEST(JpegEncoder, RefusesBadArguments) {
  ManagerPtr manager(zrtest::MakeManager(256));
  std::vector<uint8_t> px;
  ImagePtr rgb = MakeSource(manager.get(), 16, 16, 3, &px);
  // No fill function is needed, because the call must be refused for the colour space before
  // pixels matter.
  ImagePtr rgb16(zrtest::MakeImage(manager.get(), 16, 16, plavex::kCsRgb16, nullptr));
  Output out;
  CZrJpegEncoder enc;
  // The value 0x10 is not zero, but its low four bits are. Together with 0x1B passing as 11 above,
  // this pins down that the low bits alone must hold a usable code.
  EXPECT_EQ(1014, ErrorCode(enc.Begin(out.stream(), rgb.get(), 32, 0x10, 0)));
  EXPECT_EQ(1014, ErrorCode(enc.Begin(out.stream(), rgb16.get(), 32, 11, 0)));
  // Only the third argument differs from the accepted calls, which pass 32.
  EXPECT_EQ(1014, ErrorCode(enc.Begin(out.stream(), rgb.get(), 8, 11, 0)));
  EXPECT_EQ(1014, ErrorCode(enc.Begin(nullptr, rgb.get(), 32, 11, 0)));
  EXPECT_EQ(1014, ErrorCode(enc.Begin(out.stream(), nullptr, 32, 11, 0)));
  // A tile size of 0 would make bands without rows.
  zrtest::FaultySource noTiles(rgb.get());
  noTiles.ReportTileSize(0);
  // This goes through EncodeAll, so the test asks that the encoding be refused with 1014 without
  // fixing which of its calls does so.
  EXPECT_EQ(1014, EncodeAll(&enc, out.stream(), &noTiles, 11));
  // So would a source without rows or columns.
  class Empty : public zrtest::FaultySource {
   public:
    Empty(const IPlavexDataSource* inner, long w, long h) : FaultySource(inner), m_w(w), m_h(h) {}
    IPlavexError* GetWidth(long* width) const override { *width = m_w; return nullptr; }
    IPlavexError* GetHeight(long* height) const override { *height = m_h; return nullptr; }
   private:
    long m_w, m_h;
  };
  // The two rounds give 0 x 16 and 16 x 0, so each dimension is zero once while the other stays
  // valid.
  for (long w : {0L, 16L}) {
    Empty empty(rgb.get(), w, 16 - w);
    EXPECT_EQ(1014, EncodeAll(&enc, out.stream(), &empty, 11)) << w;
  }
}

TEST(JpegEncoder, OutputStartsAtFirstTableAfterTheCallersBytes) {
  ManagerPtr manager(zrtest::MakeManager(256));
  std::vector<uint8_t> px;
  ImagePtr rgb = MakeSource(manager.get(), 160, 120, 3, &px);
  Output out;
  const uint8_t head[4] = {0xFF, 0xD8, 0xFF, 0xE0};
  // These four bytes already hold an SOI, which is why WriteStartOfImage is left out below. The
  // encoder has to append at the stream's position and leave the bytes before it alone.
  ASSERT_EQ(0, ErrorCode(out.stream()->Write(head, 4)));
  CZrJpegEncoder enc;
  ASSERT_EQ(0, ErrorCode(enc.Begin(out.stream(), rgb.get(), 32, 11, 0)));
  while (!enc.IsDone()) ASSERT_EQ(0, ErrorCode(enc.EncodeStep()));
  std::vector<uint8_t> bytes = out.Bytes();
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(0, std::memcmp(bytes.data(), head, 4));
  // FF DB is the JPEG marker of a quantisation table. Finding it at offset 4 shows that Begin and
  // EncodeStep add no SOI of their own; a caller that wants one must call WriteStartOfImage, as
  // EncodeAll does.
  EXPECT_EQ(0xFF, bytes[4]);
  EXPECT_EQ(0xDB, bytes[5]);
  // D9 is the second byte of the end-of-image marker, so nothing may follow the end of the JPEG
  // data.
  EXPECT_EQ(0xD9, bytes.back());
}

// Decoded by libjpeg at the source's size, at the PSNR each code promises,
// for band heights from small tiles (a last band of fewer rows) to one band.
TEST(JpegEncoder, DecodesToTheSourceAtEveryTileSize) {
  // With 16-row tiles, 117 rows make seven full bands and a last one of 5 rows; with 256-row tiles
  // the whole picture fits in one band. Neither 150 nor 117 is a multiple of 8, so blocks at the
  // right and bottom edges are only partly covered by the picture.
  for (long tile : {16L, 256L}) {
    for (int components : {3, 1}) {
      ManagerPtr manager(zrtest::MakeManager(tile));
      std::vector<uint8_t> px;
      ImagePtr src = MakeSource(manager.get(), 150, 117, components, &px);
      for (uint32_t code : {11u, 15u}) {
        SCOPED_TRACE(::testing::Message() << "tile " << tile << " components " << components << " code " << code);
        Output out;
        CZrJpegEncoder enc;
        ASSERT_EQ(0, EncodeAll(&enc, out.stream(), src.get(), code));
        // GetBandRows still tells the rows of the last band after the encoding has ended, here 117
        // % 16 = 5.
        if (tile == 16) {
          EXPECT_EQ(117u % 16, enc.GetBandRows());
        }
        jpegfix::Decoded d = jpegfix::DecodeReference(out.Bytes(), 1);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(150, d.width);
        ASSERT_EQ(117, d.height);
        ASSERT_EQ(components, d.components);
        // Both strides are in bytes and equal the width times the components, as neither buffer
        // pads its rows.
        const double psnr = jpegfix::Psnr(d.pixels.data(), 150 * components, px.data(), 150 * components, 150,
                                          117, components);
        EXPECT_GE(psnr, code == 11 ? 30.0 : 36.0);
      }
    }
  }
}

TEST(JpegEncoder, SizeDoesNotGrowAsTheCodeFalls) {
  ManagerPtr manager(zrtest::MakeManager(64));
  std::vector<uint8_t> px;
  ImagePtr src = MakeSource(manager.get(), 200, 150, 3, &px);
  // The largest value lets the first code, 15, pass whatever its size; from then on each size is
  // held against that of the code above it. Equal sizes are allowed.
  size_t previous = SIZE_MAX;
  for (uint32_t code = 15; code >= 1; --code) {
    Output out;
    CZrJpegEncoder enc;
    ASSERT_EQ(0, EncodeAll(&enc, out.stream(), src.get(), code));
    const size_t size = out.Bytes().size();
    EXPECT_LE(size, previous) << "code " << code;
    previous = size;
  }
}

// Output larger than the 256 KiB queue passes through it in several pieces.
TEST(JpegEncoder, LargeOutputPassesThroughTheQueue) {
  ManagerPtr manager(zrtest::MakeManager(256));
  std::vector<uint8_t> px;
  ImagePtr src = MakeSource(manager.get(), 800, 600, 3, &px);
  // The raw pixels alone are 800 * 600 * 3 = 1,440,000 bytes; the larger block keeps the stream's
  // capacity from being what limits the encoding.
  Output out(16u << 20);
  CZrJpegEncoder enc;
  ASSERT_EQ(0, EncodeAll(&enc, out.stream(), src.get(), 15));
  std::vector<uint8_t> bytes = out.Bytes();
  // Without this check the test could pass with an output that fits the queue at once, and would
  // then say nothing about emptying and refilling it.
  EXPECT_GT(bytes.size(), static_cast<size_t>(CZrJpegEncoder::kOutputSize));
  jpegfix::Decoded d = jpegfix::DecodeReference(bytes, 1);
  ASSERT_TRUE(d.ok);
  EXPECT_GE(jpegfix::Psnr(d.pixels.data(), 2400, px.data(), 2400, 800, 600, 3), 36.0);
}

TEST(JpegEncoder, FailuresEndTheEncoding) {
  ManagerPtr manager(zrtest::MakeManager(16));
  std::vector<uint8_t> px;
  ImagePtr src = MakeSource(manager.get(), 160, 120, 3, &px);
  // A tile lock that fails in the second band (10 tile columns a band).
  zrtest::FaultySource faulty(src.get());
  faulty.FailLockFrom(11);
  Output out;
  CZrJpegEncoder enc;
  EXPECT_EQ(1007, EncodeAll(&enc, out.stream(), &faulty, 11));
  // A failed encoding has to count as done, since callers loop on IsDone and would otherwise keep
  // stepping after the error.
  EXPECT_TRUE(enc.IsDone());
  // An output that takes nothing.
  uint8_t none[4];
  CZrMemoryStream* tiny = nullptr;
  ASSERT_EQ(0, ErrorCode(CZrMemoryStream::Create(&tiny)));
  ErrorCode(tiny->SetBuffer(none, 4));
  ErrorCode(tiny->Open(2));
  CZrJpegEncoder enc2;
  // Any error code will do: the test fixes neither which call fails nor the code that comes back.
  EXPECT_NE(0, EncodeAll(&enc2, tiny, src.get(), 11));
  tiny->Release();
}

// A second Begin ends the first encoding; a destroyed encoder ends its own.
TEST(JpegEncoder, RestartAndDestroyWhileRunning) {
  ManagerPtr manager(zrtest::MakeManager(16));
  std::vector<uint8_t> px;
  ImagePtr src = MakeSource(manager.get(), 64, 64, 3, &px);
  // Each encoding gets its own output, so the bytes decoded below can come only from the second
  // one and are not mixed with the abandoned start of the first.
  Output first, second;
  CZrJpegEncoder enc;
  ASSERT_EQ(0, ErrorCode(enc.Begin(first.stream(), src.get(), 32, 11, 0)));
  ASSERT_EQ(0, ErrorCode(enc.EncodeStep()));
  ASSERT_EQ(0, EncodeAll(&enc, second.stream(), src.get(), 11));
  EXPECT_TRUE(jpegfix::DecodeReference(second.Bytes(), 1).ok);
  {
    // The inner scope runs the destructor after a single step, while the source and the output
    // stream it was given are still alive.
    CZrJpegEncoder running;
    ASSERT_EQ(0, ErrorCode(running.Begin(first.stream(), src.get(), 32, 11, 0)));
    ASSERT_EQ(0, ErrorCode(running.EncodeStep()));
  }
}

}  // namespace
