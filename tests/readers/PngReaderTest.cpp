// PNG reader: files written by libpng in every colour type and depth, with
// each filter and adaptive filtering, read bit-identically to libpng; files
// of our own writer for what libpng will not write; header, palette and
// data faults; cut files.
#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "filelib/core/CZrSubStream.h"
#include "readers/CZrPngReader.h"
#include "support/formats/PngFixture.h"
#include "tests/readers/ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;
using pngfix::Image;

namespace {

// The code starts at -1 so that a result nobody filled in cannot pass for success.
struct Decoded {
  long code = -1;
  long width = 0, height = 0, colorSpace = 0;
  std::vector<uint8_t> pixels;  // rows without padding
};

// Copies width x pixelBytes from the start of each row and leaves out whatever padding rowBytes
// includes, because libpng's reference rows are packed. The caller must pass the pixel size that
// belongs to the image's colour space.
Decoded Packed(IPlavexImage* img, uint32_t pixelBytes) {
  Decoded d;
  Code(img->GetWidth(&d.width));
  Code(img->GetHeight(&d.height));
  Code(img->GetColorSpace(&d.colorSpace));
  long rowBytes = 0;
  std::vector<uint8_t> all = ReadPixels(img, &rowBytes);
  for (long y = 0; y < d.height; ++y) {
    d.pixels.insert(d.pixels.end(), &all[y * rowBytes], &all[y * rowBytes] + d.width * pixelBytes);
  }
  d.code = 0;
  return d;
}

// The top byte times half of the byte below it gives the bits of a pixel, and 24 bits give 3
// bytes. The shift binds tighter than the mask, so the second byte is isolated before it is
// halved.
uint32_t PixelBytes(long colorSpace) {
  return static_cast<uint32_t>(((colorSpace >> 24) * ((colorSpace >> 16 & 0xFF) / 2)) / 8);
}

// Runs a whole decode and returns the packed pixels. The tile size given to the manager influences
// how many rows a band has.
Decoded DecodePng(IZrByteStream* stream, long tileSize, CZrImageInfo* store = nullptr) {
  Manager m(tileSize);
  ImagePtr img(m.NewImage());
  CZrPngReader reader(stream, store);
  Decoded d;
  // A failed decode returns here with its code and no pixels, so bands set before the failure are
  // not seen by the caller.
  if ((d.code = DecodeAll(&reader, img.get(), 0)) != 0) return d;
  long cs = 0;
  Code(img->GetColorSpace(&cs));
  return Packed(img.get(), PixelBytes(cs));
}

// The file object lives until the decode has returned, and the result owns its copy of the pixels,
// so nothing refers to the stream afterwards.
Decoded DecodePng(const std::vector<uint8_t>& file, long tileSize, CZrImageInfo* store = nullptr) {
  MemFile f(file);
  return DecodePng(f.stream(), tileSize, store);
}

// Stops after Open, so it shows which faults are found before any image data is decoded.
long OpenPng(const std::vector<uint8_t>& file, CZrImageInfo* store = nullptr) {
  MemFile f(file);
  CZrPngReader reader(f.stream(), store);
  return Code(reader.Open());
}

// Bands against libpng's read of the same file.
void ExpectAsLibpng(const std::vector<uint8_t>& file, const std::string& what) {
  // The reference has to be valid first. ASSERT returns from this helper alone, so a failure here
  // does not stop the calling test's loops.
  pngfix::Decoded ref = pngfix::LibpngRead(file);
  ASSERT_TRUE(ref.ok) << what;
  // PNG filters refer to the row above, so a band's first row needs the last row of the band
  // before. Two tile sizes move the band edges, and the pixels must not change with them.
  for (long tile : {16L, 256L}) {
    Decoded d = DecodePng(file, tile);
    ASSERT_EQ(0, d.code) << what << " tile " << tile;
    EXPECT_EQ(static_cast<long>(ref.width), d.width) << what;
    EXPECT_EQ(static_cast<long>(ref.height), d.height) << what;
    EXPECT_TRUE(ref.pixels == d.pixels) << what << " tile " << tile;
  }
}

// A PNG colour type and depth with the colour space the reader should report for it.
struct Kind {
  uint8_t colorType, depth;
  uint32_t colorSpace;
};
// Grey below 8 bits is widened to 8, palette images come out as RGB, and 16-bit samples stay
// 16-bit. The alpha colour types are absent because Open refuses them, as HeaderChecks shows.
const Kind kKinds[] = {
    {pngfix::kGrey, 1, plavex::kCsGrey8},     {pngfix::kGrey, 2, plavex::kCsGrey8},
    {pngfix::kGrey, 4, plavex::kCsGrey8},     {pngfix::kGrey, 8, plavex::kCsGrey8},
    {pngfix::kGrey, 16, plavex::kCsGrey16},   {pngfix::kRgb, 8, plavex::kCsRgb8},
    {pngfix::kRgb, 16, plavex::kCsRgb16},     {pngfix::kPalette, 1, plavex::kCsRgb8},
    {pngfix::kPalette, 2, plavex::kCsRgb8},   {pngfix::kPalette, 4, plavex::kCsRgb8},
    {pngfix::kPalette, 8, plavex::kCsRgb8},
};

// A label for failure messages. std::to_string promotes the uint8_t fields to int and prints
// digits, where streaming them would print characters. Filter -1 marks files from the fixture's
// own writer.
std::string Name(const Kind& k, uint32_t width, int filter) {
  return "type " + std::to_string(k.colorType) + " depth " + std::to_string(k.depth) + " width " +
         std::to_string(width) + " filter " + std::to_string(filter);
}

}  // namespace

TEST(PngSniff, SignatureDecides) {
  std::vector<uint8_t> sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  MemFile f(sig);
  uint32_t kind = 0;
  ASSERT_OK(CZrPngReader::Sniff(f.stream(), &kind));
  EXPECT_EQ(kZrFilePng, kind);
  // Changes just the last of the eight bytes, so a shorter comparison would still say PNG. Because
  // kind still holds kZrFilePng from the first call, the check also proves that Sniff overwrites
  // it.
  sig[7] = 0x0B;
  MemFile g(sig);
  ASSERT_OK(CZrPngReader::Sniff(g.stream(), &kind));
  EXPECT_EQ(kZrFileUnknown, kind);
  MemFile shortFile({0x89, 0x50});
  // A file too short for the signature is a read error, 1103, whereas a full but wrong signature
  // is a success with the kind unknown.
  EXPECT_EQ(1103, Code(CZrPngReader::Sniff(shortFile.stream(), &kind)));
  EXPECT_EQ(1014, Code(CZrPngReader::Sniff(nullptr, &kind)));
}

// Every colour type and depth, odd and even widths, each filter forced and
// adaptive filtering, tile sizes 16 and 256: libpng's rows.
TEST(PngDecode, LibpngFilesOfEveryKindAndFilter) {
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                         PNG_ALL_FILTERS};
  for (const Kind& k : kKinds) {
    // At 1 bit a pixel, 13 pixels fill 13 of the 16 bits in their two bytes, while 16 pixels fill
    // both, so the unused bits at a row's end are covered as well as the exact fit.
    for (uint32_t width : {13u, 16u}) {
      const Image image = pngfix::Pattern(width, 37, k.depth, k.colorType, width);
      for (int filter : filters) {
        const std::vector<uint8_t> file = pngfix::LibpngWrite(image, filter);
        // An empty vector here means that the fixture wrote no file; the loop would otherwise go
        // on to compare nothing.
        ASSERT_FALSE(file.empty());
        ExpectAsLibpng(file, Name(k, width, filter));
      }
      // Opens the file once more with a store and without decoding: Open alone must set the pixel
      // format, the size and the resolution. The counts 4 and 8 are the byte sizes of the int32_t
      // and the double.
      Store store;
      MemFile f(pngfix::LibpngWrite(image, PNG_ALL_FILTERS));
      CZrPngReader reader(f.stream(), store.get());
      ASSERT_OK(reader.Open());
      int32_t v = 0;
      ASSERT_OK(store.get()->GetValue(kZrKeyPixelFormat, kZrTypeInts, 4, &v, 0));
      EXPECT_EQ(static_cast<int32_t>(k.colorSpace), v) << Name(k, width, 0);
      ASSERT_OK(store.get()->GetValue(kZrKeyWidth, kZrTypeInts, 4, &v, 0));
      EXPECT_EQ(static_cast<int32_t>(width), v);
      double dpi = 0;
      ASSERT_OK(store.get()->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &dpi, 0));
      EXPECT_EQ(72.0, dpi);
    }
  }
}

// Image data over many IDAT chunks, and in one IDAT above 1 MiB, which is
// read in pieces: the same rows. Streams without a direct pointer read
// the data through the stream.
TEST(PngDecode, ManyIdatsAndOneAboveOneMebibyte) {
  // 45 rows of 1 + 61 x 3 = 184 bytes make 8280 bytes before compression. Noise hardly shrinks, so
  // chunks of 97 bytes give far more than the 20 asserted.
  const Image image = pngfix::Noise(61, 45, 8, pngfix::kRgb, 3);
  const std::vector<uint8_t> many = pngfix::LibpngWrite(image, PNG_ALL_FILTERS, 97);
  ExpectAsLibpng(many, "IDATs of 97 bytes");
  MemFile f(many);
  CZrPngReader counted(f.stream(), nullptr);
  ASSERT_OK(counted.Open());
  EXPECT_GT(counted.GetIdatCount(), 20u);

  // 600 rows of 1 + 640 x 3 = 1921 bytes make 1152600, above the 1048576 of one MiB. The chunk
  // limit of 4 MiB keeps them in a single IDAT, and the assertions confirm both conditions before
  // the comparison.
  const Image noise = pngfix::Noise(640, 600, 8, pngfix::kRgb, 5);
  const std::vector<uint8_t> big = pngfix::LibpngWrite(noise, PNG_FILTER_NONE, 4u << 20);
  MemFile g(big);
  CZrPngReader one(g.stream(), nullptr);
  ASSERT_OK(one.Open());
  EXPECT_EQ(1u, one.GetIdatCount());
  ASSERT_GT(big.size(), 1100000u);
  ExpectAsLibpng(big, "one IDAT above 1 MiB");
  pngfix::Decoded ref = pngfix::LibpngRead(big);
  for (const std::vector<uint8_t>* file : {&many, &big}) {
    MemFile h(*file);
    // The wrapper starts at offset 0 of the same file, so just the way the bytes are fetched
    // differs from the decodes above.
    CZrSubStream window(h.stream(), 0);
    Decoded d = DecodePng(&window, 64);
    ASSERT_EQ(0, d.code);
    // The pointer comparison picks the reference: the large file reuses the one read before the
    // loop, the small one is read here.
    EXPECT_TRUE((file == &big ? ref.pixels : pngfix::LibpngRead(many).pixels) == d.pixels);
  }
}

// What libpng will not write: every filter type on chosen rows, empty IDAT
// chunks between the others, unknown chunks, a bad CRC.
TEST(PngDecode, OwnWriterFilesDecodeAsLibpng) {
  for (const Kind& k : kKinds) {
    const Image image = pngfix::Pattern(11, 9, k.depth, k.colorType, 7);
    pngfix::WriteOptions o;
    // The list begins with type 4, Paeth, which refers to the row above. On the first row there is
    // none, and PNG takes zeros for it.
    o.filters = {4, 3, 2, 1, 0};
    // Five bytes a chunk cut the zlib stream at arbitrary places, so the inflate state has to
    // carry over from one IDAT to the next, across the empty ones too.
    o.idatBytes = 5;
    o.emptyIdats = true;
    o.chunksBeforeIdat = {pngfix::Chunk("tEXt", {'a', 0, 'b'}), pngfix::Chunk("gAMA", {0, 0, 0xB1, 0x8F})};
    ExpectAsLibpng(pngfix::Write(image, o), Name(k, 11, -1));
    // The same image filtered with None gives the same rows.
    pngfix::WriteOptions none;
    // The plain file has neither the gAMA nor the tEXt chunk, so equal pixels also show that gamma
    // is not applied to the samples.
    EXPECT_TRUE(DecodePng(pngfix::Write(image, none), 4).pixels == DecodePng(pngfix::Write(image, o), 4).pixels);
  }
  // CRCs are not checked.
  std::vector<uint8_t> file = pngfix::Write(pngfix::Pattern(8, 8, 8, pngfix::kGrey));
  // Signature 8, length and type 8, header data 13: byte 29 is the first byte of the CRC.
  file[8 + 8 + 13] ^= 0xFF;  // IHDR's CRC
  EXPECT_EQ(0, DecodePng(file, 256).code);
}

TEST(PngDecode, SubByteSamplesAndPalettes) {
  // A 2-bit grey row 0b11100100 gives 192, 128, 64, 0.
  Image grey;
  grey.width = 4;
  grey.height = 1;
  grey.depth = 2;
  grey.colorType = pngfix::kGrey;
  grey.rows = {0xE4};
  Decoded d = DecodePng(pngfix::Write(grey), 256);
  ASSERT_EQ(0, d.code);
  // Samples are shifted up and not stretched to the full range: 3 becomes 3 x 64 = 192, not 255.
  // Stretching them would change the output of the low-depth grey files.
  EXPECT_EQ((std::vector<uint8_t>{192, 128, 64, 0}), d.pixels);
  // A 1-bit palette image 10 pixels wide: two raw bytes a row, 30 output
  // bytes, the low 6 bits of the last byte unused.
  Image palette;
  palette.width = 10;
  palette.height = 1;
  palette.depth = 1;
  palette.colorType = pngfix::kPalette;
  // 0xA5 holds the first eight pixels, 10100101. The top two bits of 0x7F, 0 and 1, are pixels 8
  // and 9, and its remaining bits are all set so that reading too far would show.
  palette.rows = {0xA5, 0x7F};
  palette.palette = {10, 20, 30, 200, 210, 220};
  d = DecodePng(pngfix::Write(palette), 256);
  ASSERT_EQ(0, d.code);
  ASSERT_EQ(30u, d.pixels.size());
  const int bits[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
  // Bit 1 selects the entry that starts with 200, bit 0 the one that starts with 10. The first
  // sample of each pixel is enough to tell them apart.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(bits[x] ? 200 : 10, d.pixels[3 * x]) << x;
  // Indices beyond the PLTE entries give black, as libpng gives them.
  Image beyond = pngfix::Pattern(9, 5, 8, pngfix::kPalette, 2, 3);
  // With 9 one-byte indices a row, rows[4] is pixel 4 of row 0 and rows[10] is pixel 1 of row 1.
  // In the output they start at 4 x 3 = 12 and 10 x 3 = 30. Index 3 is the first past a palette of
  // three, 200 lies far beyond it.
  beyond.rows[4] = 200;
  beyond.rows[10] = 3;
  const std::vector<uint8_t> file = pngfix::Write(beyond);
  d = DecodePng(file, 256);
  ASSERT_EQ(0, d.code);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), std::vector<uint8_t>(d.pixels.begin() + 12, d.pixels.begin() + 15));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), std::vector<uint8_t>(d.pixels.begin() + 30, d.pixels.begin() + 33));
  pngfix::Decoded ref = pngfix::LibpngRead(file);
  // libpng may refuse such a file, so its rows are compared only if it produced some; the checks
  // for black above hold either way.
  if (ref.ok) {
    EXPECT_TRUE(ref.pixels == d.pixels);
  }
}

TEST(PngDecode, BandsProgressAndRepeatedDecodes) {
  MemFile f(pngfix::Write(pngfix::Pattern(7, 10, 8, pngfix::kRgb)));
  CZrPngReader reader(f.stream(), nullptr);
  Manager m(4);
  ImagePtr img(m.NewImage());
  ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
  uint32_t done = 0, total = 0;
  // Ten rows with tile size 4 come as bands of 4, 4 and 2 rows. Progress counts finished rows, so
  // the last step must stop at 10 and not at 12.
  for (uint32_t expected : {4u, 8u, 10u}) {
    EXPECT_FALSE(reader.IsDecodeDone());
    ASSERT_OK(reader.DecodeBand());
    reader.GetProgress(&done, &total);
    EXPECT_EQ(expected, done);
    EXPECT_EQ(10u, total);
  }
  EXPECT_TRUE(reader.IsDecodeDone());
  // A call after the last band is harmless: it succeeds and does nothing, so a loop that runs one
  // step too far gets no error.
  EXPECT_OK(reader.DecodeBand());
  Decoded first = Packed(img.get(), 3);
  // A second decode with a larger tile size: its buffers fit its bands.
  Manager big(256);
  ImagePtr other(big.NewImage());
  // The same reader starts over from the first row. Going from bands of 4 rows to larger ones
  // would overrun row buffers still sized for the first decode.
  ASSERT_EQ(0, DecodeAll(&reader, other.get(), 0));
  EXPECT_TRUE(first.pixels == Packed(other.get(), 3).pixels);
  ImagePtr again(m.NewImage());
  ASSERT_EQ(0, DecodeAll(&reader, again.get(), 1));
  EXPECT_TRUE(first.pixels == Packed(again.get(), 3).pixels);
  // Scaled decoding, bands out of order and rewriting are not offered for PNG. They answer 1013,
  // the code that Open also gives for interlaced files, while a null image is a bad argument,
  // 1014.
  EXPECT_EQ(1013, Code(reader.BeginDecodeScaled(again.get(), 2, nullptr)));
  EXPECT_EQ(1013, Code(reader.DecodeBandAt(0)));
  EXPECT_EQ(1013, Code(reader.Rewrite(nullptr)));
  EXPECT_EQ(1013, Code(reader.RewriteWithImageSources(nullptr, nullptr, 0)));
  EXPECT_EQ(1013, Code(reader.RewriteWithImageDescriptors(nullptr, nullptr, 0)));
  EXPECT_EQ(0u, reader.GetEmbeddedImageCount());
  EXPECT_EQ(1014, Code(reader.BeginDecode(nullptr, nullptr)));
  // A reader on which no decode was begun has no band to deliver and answers 1003.
  CZrPngReader idle(f.stream(), nullptr);
  EXPECT_EQ(1003, Code(idle.DecodeBand()));
}

// Header faults are refused at Open before any key is set.
TEST(PngOpen, HeaderChecks) {
  auto header = [](uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0) {
    return pngfix::Chunk("IHDR", pngfix::HeaderData(w, h, depth, type, 0, 0, interlace));
  };
  // One filter byte and one sample, the whole image data of a 1 x 1 grey picture with 8 bits.
  // Cases that fail at the header never get as far as using it.
  const std::vector<uint8_t> idat = pngfix::Chunk("IDAT", pngfix::Deflate({0, 0}));
  const std::vector<uint8_t> iend = pngfix::Chunk("IEND", {});
  // An IHDR has exactly 13 bytes; these two are one too long and one too short.
  std::vector<uint8_t> longHeader = pngfix::HeaderData(1, 1, 8, 0);
  longHeader.push_back(0);
  std::vector<uint8_t> shortHeader = pngfix::HeaderData(1, 1, 8, 0);
  shortHeader.pop_back();
  // Each case is a full list of chunks with the code Open must return. 1071 stands for an invalid
  // or refused header, 1013 for valid PNG features that are not supported. In the last case a row
  // needs 0x7FFFFFFF x 6 = 12884901882 bytes, which no 32-bit row size can hold.
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> chunks;
    long code;
  } cases[] = {
      {"good", {header(1, 1, 8, 0), idat, iend}, 0},
      {"IHDR not first", {pngfix::Chunk("gAMA", {0, 0, 0, 1}), header(1, 1, 8, 0), idat, iend}, 1071},
      {"IHDR twice", {header(1, 1, 8, 0), header(1, 1, 8, 0), idat, iend}, 1071},
      {"IHDR of 14 bytes", {pngfix::Chunk("IHDR", longHeader), idat, iend}, 1071},
      {"IHDR of 12 bytes", {pngfix::Chunk("IHDR", shortHeader), idat, iend}, 1071},
      {"width 0", {header(0, 1, 8, 0), idat, iend}, 1071},
      {"height 0", {header(1, 0, 8, 0), idat, iend}, 1071},
      {"width 2^31", {header(0x80000000u, 1, 8, 0), idat, iend}, 1071},
      {"colour type 1", {header(1, 1, 8, 1), idat, iend}, 1071},
      {"colour type 5", {header(1, 1, 8, 5), idat, iend}, 1071},
      {"colour type 7", {header(1, 1, 8, 7), idat, iend}, 1071},
      {"grey with alpha", {header(1, 1, 8, 4), idat, iend}, 1071},
      {"RGB with alpha", {header(1, 1, 8, 6), idat, iend}, 1071},
      {"grey 3 bits", {header(1, 1, 3, 0), idat, iend}, 1071},
      {"RGB 4 bits", {header(1, 1, 4, 2), idat, iend}, 1071},
      {"palette 16 bits", {header(1, 1, 16, 3), idat, iend}, 1071},
      {"depth 0", {header(1, 1, 0, 0), idat, iend}, 1071},
      {"Adam7", {header(1, 1, 8, 0, 1), idat, iend}, 1013},
      {"compression 1", {pngfix::Chunk("IHDR", pngfix::HeaderData(1, 1, 8, 0, 1)), idat, iend}, 1013},
      {"palette without PLTE", {header(1, 1, 8, 3), idat, iend}, 1800},
      {"no IDAT", {header(1, 1, 8, 0), iend}, 1007},
      {"rows beyond 32 bits", {header(0x7FFFFFFF, 1, 16, 2), idat, iend}, 1071},
  };
  for (Case& c : cases) {
    Store store;
    EXPECT_EQ(c.code, OpenPng(pngfix::Assemble(c.chunks), store.get())) << c.what;
    // Picks the cases with a single faulty header followed by IDAT and IEND. The two 1071 cases
    // with four chunks are left out, so nothing is claimed here about keys after a repeated or
    // late IHDR.
    if (c.code == 1071 && c.chunks.size() == 3) {
      EXPECT_EQ(0u, store.get()->GetCount(0)) << c.what;
    }
  }
  // libpng's own interlaced and alpha files.
  const Image image = pngfix::Pattern(9, 9, 8, pngfix::kRgb);
  EXPECT_EQ(1013, OpenPng(pngfix::LibpngWrite(image, PNG_ALL_FILTERS, 8192, true)));
  EXPECT_EQ(1071, OpenPng(pngfix::LibpngWrite(image, PNG_ALL_FILTERS, 8192, false, true)));
  // A chunk length above 2^31 - 1, and one past the file.
  std::vector<uint8_t> lying = pngfix::Assemble({header(1, 1, 8, 0), idat, iend});
  // The signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, so byte 33 is the top byte
  // of the IDAT length.
  const size_t idatAt = 8 + 25;
  lying[idatAt] = 0x80;
  EXPECT_EQ(1072, OpenPng(lying));
  // Now the length is at least 0x10000000, about 268 million: legal in PNG but past the end of the
  // file, so the code changes from 1072 for a bad length to 1103 for a failed read.
  lying[idatAt] = 0x10;
  EXPECT_EQ(1103, OpenPng(lying));
}

TEST(PngOpen, PaletteChecks) {
  auto header = [](uint8_t depth, uint8_t type) {
    return pngfix::Chunk("IHDR", pngfix::HeaderData(4, 1, depth, type));
  };
  const std::vector<uint8_t> idat = pngfix::Chunk("IDAT", pngfix::Deflate({0, 0, 0, 0, 0}));
  const std::vector<uint8_t> iend = pngfix::Chunk("IEND", {});
  // At three bytes an entry these are 2 entries, 86 entries, a length that does not divide, and
  // 257 entries.
  const std::vector<uint8_t> six(6, 9), big(258, 9), odd(7, 9), wholeRgb(771, 9);
  // The limit on entries follows the bit depth: 1-bit indices reach 2 entries, so 86 are refused
  // although a PLTE may hold up to 256. An RGB image may carry a PLTE, but 257 entries are too
  // many there as well.
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> chunks;
    long code;
  } cases[] = {
      {"1-bit, 2 entries", {header(1, 3), pngfix::Chunk("PLTE", six), idat, iend}, 0},
      {"1-bit, 86 entries", {header(1, 3), pngfix::Chunk("PLTE", big), idat, iend}, 1014},
      {"length not a multiple of 3", {header(8, 3), pngfix::Chunk("PLTE", odd), idat, iend}, 1014},
      {"second PLTE", {header(8, 3), pngfix::Chunk("PLTE", six), pngfix::Chunk("PLTE", six), idat, iend}, 1014},
      {"PLTE in a grey image", {header(8, 0), pngfix::Chunk("PLTE", six), idat, iend}, 1014},
      {"PLTE in an RGB image", {pngfix::Chunk("IHDR", pngfix::HeaderData(1, 1, 8, 2)), pngfix::Chunk("PLTE", six),
                                 pngfix::Chunk("IDAT", pngfix::Deflate({0, 1, 2, 3})), iend},
       0},
      {"257 entries in an RGB image", {pngfix::Chunk("IHDR", pngfix::HeaderData(1, 1, 16, 2)),
                                        pngfix::Chunk("PLTE", wholeRgb), idat, iend},
       1014},
  };
  for (Case& c : cases) EXPECT_EQ(c.code, OpenPng(pngfix::Assemble(c.chunks))) << c.what;
}

// Image data that ends before the last row, a filter type above 4, and a
// small file claiming a huge image: 1007 for each, never rows from stale
// bytes.
TEST(PngBadInput, DataFaults) {
  const Image image = pngfix::Pattern(20, 12, 8, pngfix::kRgb);
  std::vector<uint8_t> filtered = pngfix::Filter(image, {1});
  // A row is one filter byte and 20 x 3 samples, 61 bytes, so this keeps seven whole rows. With
  // bands of four the first is complete and the second lacks its last row.
  std::vector<uint8_t> fewer(filtered.begin(), filtered.begin() + 61 * 7);
  const std::vector<uint8_t> ihdr = pngfix::Chunk("IHDR", pngfix::HeaderData(20, 12, 8, 2));
  const std::vector<uint8_t> iend = pngfix::Chunk("IEND", {});
  Decoded d = DecodePng(pngfix::Assemble({ihdr, pngfix::Chunk("IDAT", pngfix::Deflate(fewer)), iend}), 4);
  EXPECT_EQ(1007, d.code) << "seven rows of twelve";
  std::vector<uint8_t> five = filtered;
  // Byte 61 x 5 is the filter byte of the sixth row. PNG defines types 0 to 4, so 5 is the
  // smallest invalid one.
  five[61 * 5] = 5;
  d = DecodePng(pngfix::Assemble({ihdr, pngfix::Chunk("IDAT", pngfix::Deflate(five)), iend}), 4);
  EXPECT_EQ(1007, d.code) << "filter type 5";
  std::vector<uint8_t> garbage = pngfix::Deflate(filtered);
  // Starts at byte 10 to leave the zlib header intact and damage the compressed data itself. Where
  // inflate notices depends on the bytes, so the test asks for a failure and not for a particular
  // code.
  for (size_t i = 10; i < garbage.size(); i += 3) garbage[i] ^= 0x5A;
  d = DecodePng(pngfix::Assemble({ihdr, pngfix::Chunk("IDAT", garbage), iend}), 4);
  EXPECT_NE(0, d.code) << "corrupt zlib data";
  // A chunk other than IDAT between the IDAT chunks.
  const std::vector<uint8_t> z = pngfix::Deflate(filtered);
  // The two halves together are the complete stream, so the tEXt chunk between them is the only
  // fault.
  std::vector<uint8_t> half1(z.begin(), z.begin() + z.size() / 2), half2(z.begin() + z.size() / 2, z.end());
  d = DecodePng(pngfix::Assemble({ihdr, pngfix::Chunk("IDAT", half1), pngfix::Chunk("tEXt", {'a', 0}),
                                  pngfix::Chunk("IDAT", half2), iend}),
                4);
  EXPECT_EQ(1007, d.code);
  // 40000 x 40000 pixels claimed by a file of a few bytes: one band is
  // inflated and the decode stops there.
  Manager m(256);
  ImagePtr img(m.NewImage());
  MemFile f(pngfix::Assemble({pngfix::Chunk("IHDR", pngfix::HeaderData(40000, 40000, 8, 0)),
                              pngfix::Chunk("IDAT", pngfix::Deflate(std::vector<uint8_t>(100, 0))), iend}));
  CZrPngReader reader(f.stream(), nullptr);
  ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
  // The band is 16 rows high in spite of the tile size of 256, so the width also limits it. At
  // 40000 bytes a row that keeps the buffer small whatever height the header claims.
  EXPECT_EQ(16u, reader.GetBandRowsSet());
  // The 100 inflated bytes do not even fill the first row of 40001, so the first band fails.
  EXPECT_EQ(1007, Code(reader.DecodeBand()));
}

TEST(PngBadInput, EveryCutGivesAResultCode) {
  const Image image = pngfix::Pattern(15, 11, 4, pngfix::kPalette);
  pngfix::WriteOptions o;
  o.idatBytes = 16;
  const std::vector<uint8_t> file = pngfix::Write(image, o);
  // The cuts run from an empty file to one lacking just its last byte, so a file with a damaged
  // end of IEND must fail too, even though all its rows are there.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
    Decoded d = DecodePng(part, 4);
    EXPECT_NE(0, d.code) << cut;
  }
  // The IEND present but the data cut short of the last row.
  for (size_t keep = 0; keep < 40; keep += 3) {
    const std::vector<uint8_t> z = pngfix::Deflate(pngfix::Filter(image, {0}));
    // The minimum keeps the end iterator inside the stream if it compresses to fewer bytes than
    // the loop wants to keep.
    std::vector<uint8_t> partial(z.begin(), z.begin() + static_cast<long>(std::min(keep, z.size())));
    std::vector<std::vector<uint8_t>> chunks = {pngfix::Chunk("IHDR", pngfix::HeaderData(15, 11, 4, 3)),
                                                pngfix::Chunk("PLTE", image.palette), pngfix::Chunk("IDAT", partial),
                                                pngfix::Chunk("IEND", {})};
    // The chunks are all well formed and the missing rows show only when the data is inflated: 11
    // rows of 1 + 8 = 9 bytes, 99 in all, are needed.
    EXPECT_NE(0, DecodePng(pngfix::Assemble(chunks), 4).code) << keep;
  }
}
