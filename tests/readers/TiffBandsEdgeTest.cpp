/*
 * Builds small TIFF files in memory, decodes them through the strip readers and compares the
 * pixels or the error code. An Image describes a file, Build turns it into bytes, and DecodeFile
 * runs these through the reader class named as its template argument. The tests mostly change a
 * few fields of one Image and build it again, so earlier settings stay in force until they are
 * reset. Huffman raw files and mosaics come from the rawtest builder instead.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "readers/CZrTiffDeflateReader.h"
#include "readers/CZrTiffJpegReader.h"
#include "readers/CZrTiffPackBitsReader.h"
#include "readers/CZrTiffReader.h"
#include "support/jpeg/JpegFixture.h"
#include "support/raw/RawFileBuilder.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/TiffBandTestUtil.h"

using bandtest::Decode;
using bandtest::Decoded;
using readertest::Code;
using readertest::MemFile;
using readertest::Store;
using tifftest::TiffBuilder;

namespace {

// Describes a file with one directory; the defaults give 4 x 2 grey pixels of 8 bits,
// uncompressed. Nothing checks that the fields agree, so a test can describe a broken file.
struct Image {
  uint32_t width = 4, height = 2;
  uint16_t samples = 1, bits = 8, photometric = 1, compression = 1;
  // The bytes as they stand in the file, already compressed where the compression tag says so.
  std::vector<std::vector<uint8_t>> strips;
  uint32_t rowsPerStrip = 0;     // 0: tag left out
  // This alone decides whether tag 278 is written: while it is true, a rowsPerStrip of 0 goes into
  // the file as the value 0.
  bool rowsPerStripTag = true;
  // Replaces the real sizes in tag 279, so that a file can claim more than it holds.
  std::vector<uint32_t> byteCounts;  // empty: the strips' sizes
  std::vector<uint16_t> subsampling;
  uint16_t predictor = 1;
  std::vector<uint8_t> jpegTables;
  bool big = false;
};

std::vector<uint8_t> Build(const Image& im) {
  TiffBuilder b(im.big);
  const int d = b.AddIfd();
  std::vector<int> blobs;
  std::vector<uint32_t> counts = im.byteCounts;
  for (const auto& s : im.strips) {
    blobs.push_back(b.AddBlob(s));
    // Tests im.byteCounts and not counts, which is no longer empty after the first strip; the
    // later strips would then get no count.
    if (im.byteCounts.empty()) counts.push_back(static_cast<uint32_t>(s.size()));
  }
  b.Long(d, 256, {im.width});
  b.Long(d, 257, {im.height});
  // One depth for each sample of a pixel: three samples of 8 bits give 8, 8, 8.
  b.Short(d, 258, std::vector<uint16_t>(im.samples, im.bits));
  b.Short(d, 259, {im.compression});
  b.Short(d, 262, {im.photometric});
  b.BlobPointers(d, 273, blobs);
  b.Short(d, 277, {im.samples});
  if (im.rowsPerStripTag) b.Long(d, 278, {im.rowsPerStrip});
  b.Long(d, 279, counts);
  // Predictor 1 means none, which a reader also assumes when the tag is absent.
  if (im.predictor != 1) b.Short(d, 317, {im.predictor});
  if (!im.subsampling.empty()) b.Short(d, 530, im.subsampling);
  if (!im.jpegTables.empty()) b.Bytes(d, 347, tifftest::kUndefined, im.jpegTables);
  return b.Build();
}

// The file and the store are declared before the reader, so they outlive it. A failed decode comes
// back as Decoded::code with no pixels.
template <typename R = CZrTiffReader>
Decoded DecodeFile(const std::vector<uint8_t>& file, uint32_t scale = 0, long tile = 256) {
  MemFile m(file);
  Store st;
  R reader(m.stream(), st.get());
  return Decode(&reader, scale, tile);
}

TEST(TiffBandsEdge, YcbcrPairsShareTheirChroma) {
  Image im;
  // An odd width: five pixels need three groups of 4 bytes, so a row takes 12 bytes and the second
  // Y of its last group is padding.
  im.width = 5;
  im.height = 2;
  im.samples = 3;
  im.photometric = 6;
  im.subsampling = {2, 1};
  // Three groups a row (the last one pixel), Y0 Y1 Cb Cr.
  im.strips = {{128, 128, 128, 128, 100, 200, 90, 160, 50, 0, 128, 128,
                10, 20, 128, 128, 30, 40, 200, 60, 70, 0, 128, 128}};
  Decoded d = DecodeFile(Build(im));
  ASSERT_EQ(0, d.code);
  // Rounds to nearest and clamps to 0..255. The group 100 200 90 160 has Cb - 128 = -38 and Cr -
  // 128 = 32, so its first pixel is 144.9, 90.2, 32.6, stored as 145, 90, 33.
  auto rgb = [](double y, double cb, double cr) {
    auto c = [](double v) { return static_cast<uint8_t>(std::max(0.0, std::min(255.0, std::floor(v + 0.5)))); };
    return std::vector<uint8_t>{c(y + 1.403 * (cr - 128)), c(y - 0.344 * (cb - 128) - 0.715 * (cr - 128)),
                                c(y + 1.773 * (cb - 128))};
  };
  std::vector<uint8_t> expected;
  const uint8_t* g = im.strips[0].data();
  for (int row = 0; row < 2; ++row, g += 12) {
    for (int x = 0; x < 5; ++x) {
      // Two neighbouring pixels use one group and differ in Y alone. Pixel 4 takes group 2 and its
      // first Y; the padding Y is never read.
      const uint8_t* q = g + 4 * (x / 2);
      std::vector<uint8_t> p = rgb(q[x % 2], q[2], q[3]);
      expected.insert(expected.end(), p.begin(), p.end());
    }
  }
  // Neutral chroma must give plain grey. This check uses literal values, so it doesn't depend on
  // the formula above.
  EXPECT_EQ(std::vector<uint8_t>({128, 128, 128, 128, 128, 128}), std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 6));
  EXPECT_EQ(expected, d.bytes);
  // Other subsamplings (2 x 2 is the default) and depths are refused.
  im.subsampling.clear();
  // The cleared list leaves tag 530 out, so the reader has to apply the default.
  EXPECT_EQ(1072, DecodeFile(Build(im)).code);
  im.subsampling = {1, 1};
  EXPECT_EQ(1072, DecodeFile(Build(im)).code);
}

TEST(TiffBandsEdge, DepthsAndCompressionsNoDecoderReads) {
  Image im;
  im.strips = {std::vector<uint8_t>(8, 1)};
  // An unsupported depth gives 1502, an unsupported compression 1072. Compressions 8 and 7 are
  // refused here because DecodeFile uses the plain CZrTiffReader; the readers for them are tested
  // further down.
  struct {
    uint16_t bits, compression;
    long code;
  } cases[] = {{12, 1, 1502}, {4, 1, 1502}, {1, 1, 1502}, {8, 2, 1072}, {8, 6, 1072}, {8, 5, 1072}, {8, 7, 1072}};
  for (auto& c : cases) {
    im.bits = c.bits;
    im.compression = c.compression;
    EXPECT_EQ(c.code, DecodeFile(Build(im)).code) << c.bits << " " << c.compression;
  }
  // Mosaics of 1 to 16 bits only.
  for (uint32_t bits : {0u, 17u}) {
    rawtest::RawFileSpec mosaic;
    mosaic.layout = rawtest::RawLayout::k16Bit;
    mosaic.width = 20;
    mosaic.height = 14;
    mosaic.samples = rawtest::TestSamples(20, 14);
    mosaic.bits = bits;
    EXPECT_EQ(1502, DecodeFile(rawtest::BuildRawFile(mosaic)).code) << bits;
  }
  // PackBits with the horizontal predictor.
  im.bits = 8;
  im.compression = 32773;
  im.predictor = 2;
  // The same code as for an unsupported compression, not the 1407 that bad PackBits data gives.
  EXPECT_EQ(1072, DecodeFile<CZrTiffPackBitsReader>(Build(im)).code);
}

TEST(TiffBandsEdge, PackBitsRunsAndTheirEnds) {
  Image im;
  im.width = 8;
  im.height = 1;
  im.compression = 32773;
  // Literal "abc", a control byte 0x80 that does nothing, a run of three x,
  // then literal "de".
  im.strips = {{0x02, 'a', 'b', 'c', 0x80, 0xFE, 'x', 0x01, 'd', 'e'}};
  Decoded d = DecodeFile<CZrTiffPackBitsReader>(Build(im));
  ASSERT_EQ(0, d.code);
  EXPECT_EQ(std::vector<uint8_t>({'a', 'b', 'c', 'x', 'x', 'x', 'd', 'e'}), d.bytes);
  // A literal run past its strip, a repeat without its byte, and rows past
  // the last strip.
  im.strips = {{0x07, 'a', 'b', 'c'}};
  EXPECT_EQ(1407, DecodeFile<CZrTiffPackBitsReader>(Build(im)).code);
  // Five literals leave three pixels open; 0xFD then asks for four copies, but the strip ends
  // before the byte to copy.
  im.strips = {{0x04, 'a', 'b', 'c', 'd', 'e', 0xFD}};
  EXPECT_EQ(1407, DecodeFile<CZrTiffPackBitsReader>(Build(im)).code);
  im.height = 3;
  im.rowsPerStrip = 1;
  // 0xF9 repeats its byte 257 - 249 = 8 times, exactly one row. Both strips are sound, but the
  // third row has none.
  im.strips = {{0xF9, 'q'}, {0xF9, 'r'}};
  EXPECT_EQ(1407, DecodeFile<CZrTiffPackBitsReader>(Build(im)).code);
  // At 1/2 a grey image keeps the first pixel of every pair and every
  // second row.
  im.width = 4;
  im.height = 4;
  im.rowsPerStrip = 0;
  // 0x0F copies 16 bytes, the whole 4 x 4 image, in one strip.
  im.strips = {{0x0F, 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}};
  d = DecodeFile<CZrTiffPackBitsReader>(Build(im), 2);
  ASSERT_EQ(0, d.code);
  // Columns 0 and 2 of rows 0 and 2.
  EXPECT_EQ(std::vector<uint8_t>({0, 2, 20, 22}), d.bytes);
}

TEST(TiffBandsEdge, TruncatedStripsAndCountsPastTheFile) {
  Image im;
  im.width = 16;
  im.height = 8;
  im.rowsPerStrip = 4;
  // Four rows of 16 pixels need 64 bytes; the second strip holds one full row and 14 bytes of the
  // next.
  im.strips = {std::vector<uint8_t>(64, 5), std::vector<uint8_t>(30, 6)};
  EXPECT_EQ(1407, DecodeFile(Build(im)).code);
  im.strips[1].resize(64, 6);
  // A count past the file: the rows the file holds still decode, the
  // others fail.
  im.byteCounts = {64, 0x7FFFFFF0u};
  EXPECT_EQ(0, DecodeFile(Build(im)).code);
  // Row 8 would belong to strip 8 / 4 = 2, and the file has strips 0 and 1.
  im.height = 9;
  EXPECT_EQ(1407, DecodeFile(Build(im)).code);
  im.height = 8;
  // Deflate: a strip cut inside its stream, and counts past the file.
  std::vector<uint8_t> rows(64, 9);
  uLongf n = compressBound(64);
  std::vector<uint8_t> z(n);
  compress(z.data(), &n, rows.data(), 64);
  // compressBound gives an upper limit; compress has put the real size into n, and the spare bytes
  // must not end up in the strip.
  z.resize(n);
  im.compression = 8;
  // Back to the real sizes, so that the cut strip is the cause of the next failure.
  im.byteCounts.clear();
  im.strips = {z, std::vector<uint8_t>(z.begin(), z.begin() + static_cast<long>(z.size() / 2))};
  EXPECT_NE(0, DecodeFile<CZrTiffDeflateReader>(Build(im)).code);
  im.strips = {z, z};
  EXPECT_EQ(0, DecodeFile<CZrTiffDeflateReader>(Build(im)).code);
  im.byteCounts = {static_cast<uint32_t>(z.size()), 0xFFFFFF00u};
  // Unlike the uncompressed strips above, a Deflate strip whose count runs past the file fails
  // even though its data is complete.
  EXPECT_EQ(1407, DecodeFile<CZrTiffDeflateReader>(Build(im)).code);
}

TEST(TiffBandsEdge, RowsPerStripZeroOrPastTheHeightMeanOneStrip) {
  Image im;
  im.width = 3;
  im.height = 5;
  std::vector<uint8_t> px(15);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 3);
  im.strips = {px};
  // The extremes break a plain (height + rps - 1) / rps in 32 bits: 0 divides by zero, and
  // 0xFFFFFFFF wraps the sum to 3 and gives no strips. 5 is the exact height and 6 the first value
  // past it.
  for (uint32_t rps : {0u, 5u, 6u, 0xFFFFFFFFu}) {
    im.rowsPerStrip = rps;
    Decoded d = DecodeFile(Build(im));
    ASSERT_EQ(0, d.code) << rps;
    EXPECT_EQ(px, d.bytes) << rps;
  }
  // The same with Deflate strips, whose sizes follow from the rows.
  uLongf n = compressBound(15);
  std::vector<uint8_t> z(n);
  compress(z.data(), &n, px.data(), 15);
  z.resize(n);
  im.compression = 8;
  im.strips = {z};
  for (uint32_t rps : {0u, 0xFFFFFFFFu}) {
    im.rowsPerStrip = rps;
    Decoded d = DecodeFile<CZrTiffDeflateReader>(Build(im));
    ASSERT_EQ(0, d.code) << rps;
    EXPECT_EQ(px, d.bytes) << rps;
  }
}

TEST(TiffBandsEdge, JpegTablesAndStripSizes) {
  // A strip holding a whole JPEG of 16 x 8, and one of another size.
  const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("grey", 16, 8));
  Image im;
  im.width = 16;
  im.height = 8;
  im.compression = 7;
  im.strips = {jpeg};
  EXPECT_EQ(0, DecodeFile<CZrTiffJpegReader>(Build(im)).code);
  // The tag now promises one row more than the JPEG in the strip has.
  im.height = 9;
  EXPECT_EQ(1407, DecodeFile<CZrTiffJpegReader>(Build(im)).code);
  im.height = 8;
  // The first lacks an end marker, the second a start marker, and the third has no marker after
  // its start and closes with a second start instead of an end.
  for (std::vector<uint8_t> tables : std::vector<std::vector<uint8_t>>{
           {0xFF, 0xD8, 0xFF}, {0x00, 0xD8, 0xFF, 0xD9}, {0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xD8}}) {
    im.jpegTables = tables;
    // Tables of four bytes or less stand inline, where the directory
    // refuses them; longer ones reach the strip reader.
    EXPECT_EQ(tables.size() > 4 ? 1407 : 1402, DecodeFile<CZrTiffJpegReader>(Build(im)).code);
  }
  // Marker lengths of 0 or past the strip.
  im.jpegTables.clear();
  // A segment length counts its own two bytes, so 0 is impossible, and a parser that steps by it
  // would not get past the segment.
  std::vector<uint8_t> zero = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x00, 0xFF, 0xD9};
  // Claims 0x7FFF = 32767 bytes in a strip of seven.
  std::vector<uint8_t> past = {0xFF, 0xD8, 0xFF, 0xC4, 0x7F, 0xFF, 0x00};
  for (const auto& s : {zero, past}) {
    im.strips = {s};
    EXPECT_EQ(1407, DecodeFile<CZrTiffJpegReader>(Build(im)).code);
  }
}

TEST(TiffBandsEdge, BandRowsAndProgress) {
  // Rows of 8 KB with 256-row tiles: bands of 128 rows; the last band is
  // shorter and sets done; progress then reads 0 of 0.
  Image im;
  im.width = 8192;
  im.height = 300;
  // 300 rows make bands of 128, 128 and 44.
  im.strips = {std::vector<uint8_t>(static_cast<size_t>(8192) * 300, 3)};
  MemFile m(Build(im));
  Store st;
  CZrTiffReader reader(m.stream(), st.get());
  readertest::Manager mgr(256);
  readertest::ImagePtr img(mgr.NewImage());
  ASSERT_EQ(0, Code(reader.BeginDecode(img.get(), nullptr)));
  EXPECT_EQ(128u, reader.GetBandRows());
  // Starts at values the reader wouldn't give, so the checks show that GetProgress writes both.
  uint32_t done = 9, total = 9;
  reader.GetProgress(&done, &total);
  EXPECT_EQ(0u, done);
  EXPECT_EQ(300u, total);
  ASSERT_EQ(0, Code(reader.DecodeBand()));
  ASSERT_EQ(0, Code(reader.DecodeBand()));
  reader.GetProgress(&done, &total);
  EXPECT_EQ(256u, done);
  EXPECT_FALSE(reader.IsDecodeDone());
  ASSERT_EQ(0, Code(reader.DecodeBand()));
  EXPECT_TRUE(reader.IsDecodeDone());
  reader.GetProgress(&done, &total);
  EXPECT_EQ(0u, done);
  // After the end there is no total left to divide by, so a caller has to ask IsDecodeDone whether
  // the image is complete.
  EXPECT_EQ(0u, total);
  // Rows of more than 512 KB at 1/2 still make bands of 2 s rows.
  Image wide;
  wide.width = 600000;
  wide.height = 9;
  wide.strips = {std::vector<uint8_t>(static_cast<size_t>(600000) * 9, 4)};
  MemFile wm(Build(wide));
  Store ws;
  CZrTiffReader wr(wm.stream(), ws.get());
  readertest::ImagePtr wimg(mgr.NewImage());
  ASSERT_EQ(0, Code(wr.BeginDecodeScaled(wimg.get(), 2, nullptr)));
  // 600000 bytes exceed 512 KB = 524288, so a single row is already over; the band still gets 2 *
  // 2 = 4 rows.
  EXPECT_EQ(4u, wr.GetBandRows());
}

TEST(TiffBandsEdge, BigEndianSixteenBitSamplesInMachineOrder) {
  Image im;
  im.big = true;
  im.bits = 16;
  im.width = 2;
  im.height = 1;
  im.strips = {{0x12, 0x34, 0xAB, 0xCD}};
  Decoded d = DecodeFile(Build(im));
  ASSERT_EQ(0, d.code);
  // Samples16 copies the bytes unchanged, so the values match only if the reader has already put
  // them into the machine's byte order.
  EXPECT_EQ(std::vector<uint16_t>({0x1234, 0xABCD}), bandtest::Samples16(d.bytes));
}

TEST(TiffBandsEdge, RefusedRawTablesBadAndShortData) {
  rawtest::RawFileSpec spec;
  spec.width = 32;
  spec.height = 16;
  spec.samples = rawtest::TestSamples(32, 16);
  spec.curve = rawtest::TestCurve(4096);
  uint8_t key[32];
  ASSERT_TRUE(rawtest::ReadRawTableKey(key));
  auto edited = [&](void (*edit)(uint8_t*)) {
    std::vector<uint8_t> t = rawtest::ScrambledTableSpec(rawtest::RawTable::Default());
    for (int i = 0; i < 32; ++i) t[i] ^= key[i];
    edit(t.data());
    for (int i = 0; i < 32; ++i) t[i] ^= key[i];
    return t;
  };
  // In turn: no codes at all, a changed count of 16-bit codes, five 1-bit codes where two exist, a
  // symbol of 20 where 16 is the highest, and a specification shorter than 32 bytes.
  std::vector<std::vector<uint8_t>> tables = {
      edited([](uint8_t* t) { std::memset(t + 3, 0, 16); }),
      edited([](uint8_t* t) { t[3 + 15] = 1; }),
      edited([](uint8_t* t) { t[3] = 5; }),
      edited([](uint8_t* t) { t[19] = 20; }),
      std::vector<uint8_t>(20, 0),
  };
  for (const auto& t : tables) {
    spec.tableSpecOverride = t;
    EXPECT_EQ(1007, DecodeFile(rawtest::BuildRawFile(spec)).code);
  }
  // While an override is set it is used in place of the real table, so it has to go before the
  // files that should decode.
  spec.tableSpecOverride.clear();
  spec.curve.assign(1, 100);
  EXPECT_EQ(0, DecodeFile(rawtest::BuildRawFile(spec)).code);
  // Data cut short: 1404; data that matches no code: 1407.
  spec.curve = rawtest::TestCurve(4096);
  std::vector<uint8_t> file = rawtest::BuildRawFile(spec);
  MemFile m(file);
  Store st;
  CZrTiffReader reader(m.stream(), st.get());
  // Opened just to learn where the sample data lies, so that the damage hits the data and not the
  // directories.
  ASSERT_EQ(0, Code(reader.Open()));
  const uint32_t offset = reader.GetMainRecord().stripOffsets[0], count = reader.GetMainRecord().stripByteCounts[0];
  std::vector<uint8_t> cut(file.begin(), file.begin() + offset + count / 2);
  EXPECT_EQ(1404, DecodeFile(cut).code);
  std::vector<uint8_t> bad = file;
  // This table leaves gaps in its codes, so a run of one bits matches none of them. The file is
  // built again because the table and the encoded data both change, and its strip position is read
  // anew.
  spec.table = rawtest::RawTable::WithLongest(16);
  bad = rawtest::BuildRawFile(spec);
  MemFile bm(bad);
  Store bs;
  CZrTiffReader br(bm.stream(), bs.get());
  ASSERT_EQ(0, Code(br.Open()));
  std::fill(bad.begin() + br.GetMainRecord().stripOffsets[0],
            bad.begin() + br.GetMainRecord().stripOffsets[0] + br.GetMainRecord().stripByteCounts[0], 0xFF);
  EXPECT_EQ(1407, DecodeFile(bad).code);
}

TEST(TiffBandsEdge, RawMainImageUnderADeflateFirstDirectory) {
  rawtest::RawFileSpec spec;
  spec.width = 30;
  spec.height = 20;
  spec.samples = rawtest::TestSamples(30, 20, 4);
  spec.curve = rawtest::TestCurve(4096);
  // Makes the first directory a Deflate thumbnail while the main image stays Huffman raw data.
  // Sniff therefore names the Deflate kind, and the Deflate reader must decode both.
  spec.deflateThumbnail = true;
  const std::vector<uint8_t> file = rawtest::BuildRawFile(spec);
  MemFile m(file);
  uint32_t kind = 0;
  ASSERT_EQ(0, Code(CZrTiffReader::Sniff(m.stream(), &kind)));
  EXPECT_EQ(kZrFileTiffDeflate, kind);
  Store st;
  CZrTiffDeflateReader reader(m.stream(), st.get());
  Decoded d = Decode(&reader, 0);
  ASSERT_EQ(0, d.code);
  EXPECT_EQ(rawtest::ExpectedMosaic(spec), bandtest::Samples16(d.bytes));
  readertest::Manager mgr;
  readertest::ImagePtr thumb(mgr.NewImage());
  // Runs on the reader that has just finished the main image, so the embedded image must not
  // depend on a fresh reader.
  ASSERT_EQ(0, Code(reader.DecodeEmbeddedImage(1, thumb.get())));
  // 16 pixels of 3 bytes make rows of 48.
  EXPECT_EQ(rawtest::ThumbnailPixels(16, 12), bandtest::PackedPixels(thumb.get(), 48, 12));
}

}  // namespace
