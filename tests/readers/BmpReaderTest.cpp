// BMP reader: files from netpbm and ImageMagick decoded as bmptopnm decodes
// them, test-built files for the header sizes, palettes, row orders and
// resolutions, the rewrite against exiftool, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "filelib/core/CZrSubStream.h"
#include "readers/CZrBmpReader.h"
#include "support/filelib/TempFolder.h"
#include "support/formats/BmpFixture.h"
#include "support/tools/ExternalTool.h"
#include "tests/readers/ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;

namespace {

// code is 0 after a full decode. On a failure the size and the pixels stay empty, so callers check
// code first.
struct Decoded {
  long code = -1;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows without padding
};

// The reader's in-order decode as packed RGB rows.
Decoded DecodeBmp(IZrByteStream* stream, long tileSize, CZrImageInfo* store = nullptr) {
  // Runs the reader over the whole image in bands that depend on tileSize, then copies the image
  // out. The loop at the end drops the image's row padding, so results can be compared byte by
  // byte with packed reference pixels whatever the image's row size is.
  Decoded d;
  Manager m(tileSize);
  ImagePtr img(m.NewImage());
  CZrBmpReader reader(stream, store);
  if ((d.code = DecodeAll(&reader, img.get(), 0)) != 0) return d;
  long w = 0, h = 0, rowBytes = 0;
  Code(img->GetWidth(&w));
  Code(img->GetHeight(&h));
  d.width = static_cast<int>(w);
  d.height = static_cast<int>(h);
  std::vector<uint8_t> pixels = ReadPixels(img.get(), &rowBytes);
  for (long y = 0; y < h; ++y) d.rgb.insert(d.rgb.end(), &pixels[y * rowBytes], &pixels[y * rowBytes] + 3 * w);
  return d;
}

Decoded DecodeBmp(const std::vector<uint8_t>& file, long tileSize, CZrImageInfo* store = nullptr) {
  MemFile f(file);
  return DecodeBmp(f.stream(), tileSize, store);
}

std::string PpmBytes(int w, int h, const std::vector<uint8_t>& rgb) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  s.append(rgb.begin(), rgb.end());
  return s;
}

double Resolution(CZrImageInfo* s) {
  // The result code is dropped here, and -1 is a value no check expects, so a resolution that was
  // left unset fails the comparison.
  double d = -1;
  Code(s->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &d, 0));
  return d;
}

int32_t IntKey(CZrImageInfo* s, uint32_t key) {
  int32_t v = -1;
  Code(s->GetValue(key, kZrTypeInts, 4, &v, 0));
  return v;
}

}  // namespace

TEST(BmpSniff, SignatureDecides) {
  struct {
    std::vector<uint8_t> bytes;
    uint32_t kind;
  } cases[] = {{{'B', 'M', 0, 0}, kZrFileBmp}, {{'B', 'M'}, kZrFileBmp}, {{'M', 'B', 0}, kZrFileUnknown},
               {{'B', 'A', 0}, kZrFileUnknown}};
  for (auto& c : cases) {
    MemFile f(c.bytes);
    uint32_t kind = 0;
    EXPECT_OK(CZrBmpReader::Sniff(f.stream(), &kind));
    EXPECT_EQ(c.kind, kind);
  }
  // One byte cannot hold the signature: that is an error, while two wrong bytes are only an
  // unknown kind.
  MemFile one({'B'});
  uint32_t kind = 0;
  EXPECT_EQ(1103, Code(CZrBmpReader::Sniff(one.stream(), &kind)));
  EXPECT_EQ(1014, Code(CZrBmpReader::Sniff(one.stream(), nullptr)));
  EXPECT_EQ(1014, Code(CZrBmpReader::Sniff(nullptr, &kind)));
}

// netpbm's ppmtobmp and ImageMagick's BMP3 and BMP (V5 header) writers, odd widths and
// heights that are no multiple of the band: pixels as bmptopnm gives them.
TEST(BmpDecode, ToolFilesDecodeAsBmptopnm) {
  for (const char* tool : {"ppmtobmp", "bmptopnm", "convert"}) {
    if (!zrtest::HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  }
  zrtest::TempFolder tmp;
  // A row takes 37 * 3 = 111 bytes and is padded to 112 in a 24-bit file; 29 rows at tile size 16
  // leave a partial band of 13.
  const int w = 37, h = 29;
  // Few colours, so that the palette writers can take them.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // i runs from 0 to 13, so there are at most 14 colours, within the 16 of a 4-bit palette.
      const int i = (x / 5 + y / 4 + x * y) % 14;
      rgb.push_back(static_cast<uint8_t>(i * 17));
      rgb.push_back(static_cast<uint8_t>(255 - i * 13));
      rgb.push_back(static_cast<uint8_t>((i * 71) & 0xFF));
    }
  }
  const std::string ppm = PpmBytes(w, h, rgb);
  const std::string in = tmp.Write("in.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
  // bits 0 marks the commands where the tool picks the depth itself; the depth is then not
  // checked. The convert commands end in a format prefix such as "BMP3:", and the output path is
  // joined straight on to it.
  struct Case {
    const char* name;
    std::string command;
    uint16_t bits;
  } cases[] = {
      {"ppmtobmp 24", "ppmtobmp -bpp 24", 24},
      {"ppmtobmp 8", "ppmtobmp -bpp 8", 8},
      {"ppmtobmp 4", "ppmtobmp -bpp 4", 4},
      {"BMP3 24", "convert " + in + " -type truecolor BMP3:", 24},
      {"BMP3 palette", "convert " + in + " -type palette BMP3:", 0},
      // ImageMagick's own BMP format writes the 124-byte header.
      {"BMP 24", "convert " + in + " -type truecolor BMP:", 24},
      {"BMP palette", "convert " + in + " -type palette BMP:", 0},
  };
  for (const Case& c : cases) {
    // The first space becomes an underscore, "BMP3 palette" giving BMP3_palette.bmp, as the path
    // goes unquoted into a shell command.
    const std::string out = tmp.File(std::string(c.name).replace(std::string(c.name).find(' '), 1, "_") + ".bmp");
    const std::string command = c.command.compare(0, 8, "ppmtobmp") == 0 ? c.command + " " + in + " > " + out
                                                                          : c.command + out;
    ASSERT_EQ(0, zrtest::RunTool(command + " 2>/dev/null").exitCode) << command;
    const std::vector<uint8_t> file = tmp.Read(out.substr(tmp.Path().size() + 1));
    ASSERT_GT(file.size(), 54u) << c.name;
    // Bits per pixel lie little-endian at offset 28, behind the 14-byte file header; 0x18 0x00
    // gives 24. The size check above keeps these indices inside the file.
    const uint16_t bits = static_cast<uint16_t>(file[28] | file[29] << 8);
    if (c.bits) {
      EXPECT_EQ(c.bits, bits) << c.name;
    }
    if (std::string(c.name).compare(0, 4, "BMP ") == 0) {
      EXPECT_EQ(124, file[14]) << c.name;
    }
    const bmpfix::Ppm reference = bmpfix::ParsePpm(zrtest::RunTool("bmptopnm " + out + " 2>/dev/null").out);
    ASSERT_TRUE(reference.ok) << c.name;
    // Tile size 16 splits the 29 rows over two bands, 256 takes them in one.
    for (long tile : {16L, 256L}) {
      Decoded d = DecodeBmp(file, tile);
      ASSERT_EQ(0, d.code) << c.name << " bits " << bits;
      EXPECT_EQ(reference.width, d.width) << c.name;
      EXPECT_EQ(reference.height, d.height) << c.name;
      EXPECT_TRUE(reference.rgb == d.rgb) << c.name << " tile " << tile;
    }
  }
}

// Test-built files: each bit depth in both row orders and with the larger
// information headers; the palette follows the header wherever it ends.
TEST(BmpDecode, HeadersRowOrdersAndPalettes) {
  struct Case {
    uint16_t bits;
    int32_t height;
    uint32_t headerSize;
  } cases[] = {{24, 13, 40}, {24, -13, 40}, {8, 13, 108}, {8, -13, 124}, {4, 13, 124}, {4, -13, 40},
               {24, 1, 108}, {4, 7, 40}};
  for (const Case& c : cases) {
    // At 24 bits these widths need 3, 9, 30 and 99 bytes a row, so the padding is 1, 3, 2 and 1
    // bytes. At 4 bits the odd widths leave half of their last pixel byte unused.
    for (int32_t width : {1, 3, 10, 33}) {
      bmpfix::Options o;
      o.width = width;
      o.height = c.height;
      o.bits = c.bits;
      o.headerSize = c.headerSize;
      const uint32_t entries = c.bits <= 8 ? 1u << c.bits : 0;
      const std::vector<uint8_t> palette = bmpfix::PatternPalette(entries);
      const std::vector<uint8_t> pixels = bmpfix::PatternPixels(width, c.height, c.bits);
      const std::vector<uint8_t> file = bmpfix::Write(o, pixels, palette);
      Store store;
      // With bands of up to 4 rows, a height of 13 takes four bands, one of them a single row.
      Decoded d = DecodeBmp(file, 4, store.get());
      ASSERT_EQ(0, d.code) << c.bits << " " << c.height << " " << width;
      EXPECT_EQ(width, d.width);
      EXPECT_EQ(std::abs(c.height), d.height);
      EXPECT_TRUE(bmpfix::ToRgb(pixels, c.bits, palette) == d.rgb)
          << c.bits << " bits, height " << c.height << ", header " << c.headerSize << ", width " << width;
      EXPECT_EQ(std::abs(c.height), IntKey(store.get(), kZrKeyHeight)) << "the height is stored unsigned";
      EXPECT_EQ(width, IntKey(store.get(), kZrKeyWidth));
    }
  }
}

// Only the colours the header says are used, and only those in the file,
// are taken; indices past them are black.
TEST(BmpDecode, PaletteEntriesUsedAndInTheFile) {
  const std::vector<uint8_t> palette = bmpfix::PatternPalette(256);
  const std::vector<uint8_t> pixels = bmpfix::PatternPixels(20, 6, 8, 40);
  {
    bmpfix::Options o;
    o.width = 20;
    o.height = 6;
    o.bits = 8;
    o.colorsUsed = 16;
    o.paletteEntries = 16;
    Decoded d = DecodeBmp(bmpfix::Write(o, pixels, palette), 256);
    ASSERT_EQ(0, d.code);
    // 16 colours of 3 bytes each. The comparison counts on ToRgb giving black for an index beyond
    // the palette it gets.
    std::vector<uint8_t> sixteen(palette.begin(), palette.begin() + 48);
    EXPECT_TRUE(bmpfix::ToRgb(pixels, 8, sixteen) == d.rgb);
  }
  {
    // A colours-used count beyond the 2^bits entries counts as 2^bits.
    bmpfix::Options o;
    o.width = 20;
    o.height = 6;
    o.bits = 4;
    o.colorsUsed = 1000;
    const std::vector<uint8_t> small = bmpfix::PatternPixels(20, 6, 4);
    Decoded d = DecodeBmp(bmpfix::Write(o, small, palette), 256);
    ASSERT_EQ(0, d.code);
    EXPECT_TRUE(bmpfix::ToRgb(small, 4, std::vector<uint8_t>(palette.begin(), palette.begin() + 48)) == d.rgb);
  }
  {
    // A header claiming a size that puts the palette past the file's end:
    // every colour black, no read past the end.
    bmpfix::Options o;
    o.width = 4;
    o.height = 2;
    o.bits = 8;
    o.paletteEntries = 1;
    std::vector<uint8_t> file = bmpfix::Write(o, bmpfix::PatternPixels(4, 2, 8, 1), palette);
    // The header size becomes 0xFFF0 = 65520, which puts the palette at 14 + 65520 = 65534. The
    // pixels are still found, because the data offset is a field of its own in the file header.
    file[14] = 0xF0;
    file[15] = 0xFF;
    Decoded d = DecodeBmp(file, 256);
    ASSERT_EQ(0, d.code);
    EXPECT_TRUE(std::vector<uint8_t>(24, 0) == d.rgb);
  }
}

TEST(BmpOpen, ResolutionFromPixelsPerMetre) {
  // The expected values fit a division by about 39.361 rounded to a whole number: 11811 / 39.361
  // is 300.07, giving 300, and 39 gives 0.99, so 1. Zero and negative counts fall back to 72.
  struct {
    int32_t ppm;
    double dpi;
  } cases[] = {{2835, 72}, {3780, 96}, {11811, 300}, {0, 72}, {-2835, 72}, {39, 1}, {2147483647, 54558666}};
  for (auto& c : cases) {
    bmpfix::Options o;
    o.pixelsPerMetre = c.ppm;
    MemFile f(bmpfix::Write(o, bmpfix::PatternPixels(o.width, o.height, 24), {}));
    Store store;
    CZrBmpReader reader(f.stream(), store.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(c.dpi, Resolution(store.get())) << c.ppm;
  }
  EXPECT_EQ(0, CZrBmpReader::PixelsPerMetreFromResolution(std::nan("")));
  EXPECT_EQ(0, CZrBmpReader::PixelsPerMetreFromResolution(-300.0));
  EXPECT_EQ(2147483647, CZrBmpReader::PixelsPerMetreFromResolution(1e300));
  // 300 dpi is written as 11808 although 11811 also reads as 300, so writing back need not give
  // the file's earlier count.
  EXPECT_EQ(11808, CZrBmpReader::PixelsPerMetreFromResolution(300.0));
}

// Rewrite at 300 dpi: exiftool reads 11808 pixels per metre, every byte
// after the two headers is the original's, and the file reads back 300 dpi.
TEST(BmpRewrite, ResolutionFromTheStore) {
  zrtest::TempFolder tmp;
  bmpfix::Options o;
  o.width = 21;
  o.height = 11;
  o.bits = 8;
  o.headerSize = 124;
  const std::vector<uint8_t> original =
      bmpfix::Write(o, bmpfix::PatternPixels(21, 11, 8), bmpfix::PatternPalette(256));
  MemFile f(original);
  Store store;
  CZrBmpReader reader(f.stream(), store.get());
  ASSERT_OK(reader.Open());
  const double dpi = 300.0;
  // Set after Open(), which puts the file's own resolution into the same store; the other order
  // would lose this value.
  ASSERT_OK(store.get()->SetValue(kZrKeyResolution, kZrTypeDoubles, 8, &dpi, 0));
  // The 64 spare bytes leave room for output that is too long, so it would show in Tell() as a
  // wrong size.
  std::vector<uint8_t> out(original.size() + 64, 0xEE);
  CZrMemoryStream* output = nullptr;
  ASSERT_OK(CZrMemoryStream::Create(&output));
  // The stream writes into the vector's own memory, so the vector must not be reallocated until
  // the stream is done.
  ASSERT_OK(output->SetBuffer(out.data(), static_cast<uint32_t>(out.size())));
  ASSERT_OK(output->Open(0));
  ASSERT_OK(reader.Rewrite(output));
  int32_t written = 0;
  ASSERT_OK(output->Tell(&written));
  output->Release();
  ASSERT_EQ(original.size(), static_cast<size_t>(written));
  out.resize(original.size());
  EXPECT_TRUE(std::equal(original.begin() + 54, original.end(), out.begin() + 54));
  // Bytes 38 to 45 hold the two resolution fields. The eight bytes after them, up to 54, are left
  // out of the comparison as well.
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 38, out.begin()));
  if (zrtest::HaveTool("exiftool")) {
    const std::string path = tmp.Write("rewritten.bmp", out);
    auto tags = zrtest::ExiftoolTags(path);
    EXPECT_EQ("11808", tags["File:PixelsPerMeterX"]);
    EXPECT_EQ("11808", tags["File:PixelsPerMeterY"]);
  }
  MemFile back(out);
  Store again;
  CZrBmpReader reread(back.stream(), again.get());
  ASSERT_OK(reread.Open());
  EXPECT_EQ(300.0, Resolution(again.get()));
  // With sources for embedded images the bitmap is written the same way.
  std::vector<uint8_t> out2(original.size());
  CZrMemoryStream* output2 = nullptr;
  ASSERT_OK(CZrMemoryStream::Create(&output2));
  ASSERT_OK(output2->SetBuffer(out2.data(), static_cast<uint32_t>(out2.size())));
  ASSERT_OK(output2->Open(0));
  EXPECT_OK(reader.RewriteWithImageSources(output2, nullptr, 0));
  output2->Release();
  EXPECT_TRUE(out2 == out);
  EXPECT_EQ(1013, Code(reader.RewriteWithImageDescriptors(nullptr, nullptr, 0)));
}

// Band order and sizes: the partial band first, from the bottom; every band
// starts at a multiple of the band rows.
TEST(BmpDecode, BandsFromTheBottomPartialFirst) {
  bmpfix::Options o;
  o.width = 5;
  // 100 rows at tile size 64 give 100 % 64 = 36 rows first and then a full band of 64, which is
  // where the progress of 36 below comes from.
  o.height = 100;
  MemFile f(bmpfix::Write(o, bmpfix::PatternPixels(5, 100, 24), {}));
  Manager m(64);
  ImagePtr img(m.NewImage());
  CZrBmpReader reader(f.stream(), nullptr);
  uint32_t done = 9, total = 9;
  reader.GetProgress(&done, &total);
  EXPECT_EQ(0u, done);
  EXPECT_EQ(0u, total);
  // Without a decode in progress the reader counts as done, so a true result says nothing about
  // success.
  EXPECT_TRUE(reader.IsDecodeDone());
  ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
  EXPECT_EQ(64u, reader.GetBandRows());
  EXPECT_FALSE(reader.IsDecodeDone());
  ASSERT_OK(reader.DecodeBand());
  reader.GetProgress(&done, &total);
  EXPECT_EQ(36u, done);
  EXPECT_EQ(100u, total);
  ASSERT_OK(reader.DecodeBand());
  EXPECT_TRUE(reader.IsDecodeDone());
  // Progress falls back to 0 of 0 after the last band, so a caller does not see 100 of 100.
  reader.GetProgress(&done, &total);
  EXPECT_EQ(0u, done);
  EXPECT_EQ(0u, total);
  reader.GetProgress(nullptr, nullptr);
  EXPECT_OK(reader.DecodeBand()) << "after the last band";
}

// The band size rule: 20,000 pixels of 3 bytes give bands of 16 rows at
// tile size 256; a row of 1 MiB or more is a band of its own.
TEST(BmpDecode, BandRowsKeepBandsWithinOneMebibyte) {
  // A row of 20000 pixels takes 60,000 bytes: 16 rows are 960,000 and fit into 1,048,576, while 32
  // would not. At 349525 one row is 1,048,575 bytes, just under the limit, but a second does not
  // fit. At 100 the tile size of 256 is the limit.
  for (auto c : std::vector<std::pair<int32_t, uint32_t>>{{20000, 16}, {349526, 1}, {349525, 1}, {100, 256}}) {
    bmpfix::Options o;
    o.width = c.first;
    o.height = 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(c.first) * 2 * 3, 7);
    MemFile f(bmpfix::Write(o, pixels, {}));
    Manager m(256);
    ImagePtr img(m.NewImage());
    CZrBmpReader reader(f.stream(), nullptr);
    ASSERT_OK(reader.BeginDecode(img.get(), nullptr)) << c.first;
    EXPECT_EQ(c.second, reader.GetBandRows()) << c.first;
  }
}

// On demand, any band in any order, for files in memory and for streams
// without a direct pointer; the same pixels as the in-order decode.
TEST(BmpDecode, BandsOnDemandMatchInOrder) {
  for (int32_t height : {45, -45}) {
    bmpfix::Options o;
    o.width = 19;
    o.height = height;
    o.bits = 4;
    const std::vector<uint8_t> palette = bmpfix::PatternPalette(16);
    const std::vector<uint8_t> pixels = bmpfix::PatternPixels(19, height, 4);
    MemFile f(bmpfix::Write(o, pixels, palette));
    // The window covers the same bytes from offset 0, so the expected pixels are the same on both
    // paths.
    CZrSubStream window(f.stream(), 0);
    for (IZrByteStream* stream : {f.stream(), static_cast<IZrByteStream*>(&window)}) {
      Decoded inOrder = DecodeBmp(stream, 16);
      ASSERT_EQ(0, inOrder.code);
      EXPECT_TRUE(bmpfix::ToRgb(pixels, 4, palette) == inOrder.rgb);
      Manager m(16);
      ImagePtr img(m.NewImage());
      CZrBmpReader reader(stream, nullptr);
      ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
      // 45 rows at tile size 16 make three bands, numbered 0 to 2, so 3 and -1 are the nearest
      // indices out of range.
      for (int band : {2, 0, 1}) ASSERT_OK(reader.DecodeBandAt(band)) << band;
      EXPECT_EQ(1014, Code(reader.DecodeBandAt(3)));
      EXPECT_EQ(1014, Code(reader.DecodeBandAt(-1)));
      long rowBytes = 0;
      std::vector<uint8_t> got = ReadPixels(img.get(), &rowBytes);
      std::vector<uint8_t> packed;
      for (int y = 0; y < 45; ++y) packed.insert(packed.end(), &got[y * rowBytes], &got[y * rowBytes] + 57);
      EXPECT_TRUE(packed == inOrder.rgb) << height;
    }
  }
  CZrBmpReader idle(nullptr, nullptr);
  EXPECT_EQ(1003, Code(idle.DecodeBandAt(0))) << "before BeginDecode";
}

TEST(BmpOpen, RefusedHeadersSetNoKey) {
  // Starts from a valid 4 by 4 file and lets the caller spoil one field. The pixel data stays that
  // of 4 by 4, which does not matter, as the header is refused first.
  auto file = [](auto change) {
    bmpfix::Options o;
    o.width = 4;
    o.height = 4;
    change(o);
    return bmpfix::Write(o, bmpfix::PatternPixels(4, 4, 24), {});
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    long code;
  } cases[] = {
      {"", {}, 1072},
      {"run-length", file([](bmpfix::Options& o) { o.compression = 1; }), 1072},
      {"width 0", file([](bmpfix::Options& o) { o.width = 0; }), 1072},
      {"negative width", file([](bmpfix::Options& o) { o.width = -4; }), 1072},
      {"height 0", file([](bmpfix::Options& o) { o.height = 0; }), 1072},
      {"height INT32_MIN", file([](bmpfix::Options& o) { o.height = INT32_MIN; }), 1072},
      {"12-byte header", file([](bmpfix::Options& o) { o.headerSize = 12; }), 1072},
      {"short", std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0}, 1103},
  };
  // Rows of 0x7FFFFFFF pixels of 24 bits do not fit 32 bits.
  std::vector<uint8_t> wide = file([](bmpfix::Options&) {});
  // Offsets 18 to 21 hold the width, now 0x7FFFFFFF. Three bytes for each pixel make
  // 6,442,450,941, more than the 4,294,967,295 that 32 bits hold. The bytes replace the empty
  // first entry of the table.
  wide[18] = wide[19] = wide[20] = 0xFF;
  wide[21] = 0x7F;
  cases[0].bytes.swap(wide);
  cases[0].what = "rows that wrap";
  for (Case& c : cases) {
    MemFile f(c.bytes);
    Store store;
    CZrBmpReader reader(f.stream(), store.get());
    EXPECT_EQ(c.code, Code(reader.Open())) << c.what;
    // Nothing may be stored from a refused header, not even the fields that were valid.
    EXPECT_EQ(0u, store.get()->GetCount(0)) << c.what;
  }
  CZrBmpReader none(nullptr, nullptr);
  EXPECT_EQ(1014, Code(none.Open()));
}

TEST(BmpDecode, DepthsOtherThan4_8_24OpenButDoNotDecode) {
  for (uint16_t bits : {1, 2, 16, 32}) {
    bmpfix::Options o;
    o.bits = bits;
    o.paletteEntries = bits <= 8 ? 1u << bits : 0;
    MemFile f(bmpfix::Write(o, std::vector<uint8_t>(16 * 8, 0), {}));
    Store store;
    CZrBmpReader reader(f.stream(), store.get());
    ASSERT_OK(reader.Open());
    // 16 and 32 bits both report kCsRgb8 although the decode below is refused, so the pixel format
    // key alone does not tell that a file can be decoded.
    const int32_t expected = bits == 1 ? plavex::kCsPacked1 : bits == 2 ? plavex::kCsPacked2 : plavex::kCsRgb8;
    EXPECT_EQ(expected, IntKey(store.get(), kZrKeyPixelFormat)) << bits;
    Manager m;
    ImagePtr img(m.NewImage());
    EXPECT_EQ(1502, Code(reader.BeginDecode(img.get(), nullptr))) << bits;
    EXPECT_TRUE(reader.IsDecodeDone());
  }
}

// A file shorter than its rows is refused before a row is read; every cut
// of a file gives a result code.
TEST(BmpBadInput, CutAtEveryRowAndHeaderBoundary) {
  bmpfix::Options o;
  o.width = 9;
  o.height = 7;
  o.bits = 8;
  const std::vector<uint8_t> file = bmpfix::Write(o, bmpfix::PatternPixels(9, 7, 8), bmpfix::PatternPalette(256));
  // The data starts at 14 + 40 + 256 * 4 = 1078, and a row of 9 pixels is padded to 12 bytes; 7
  // rows end the file at 1162.
  const uint32_t dataOffset = 14 + 40 + 1024, stride = 12;
  std::vector<size_t> cuts = {0, 1, 2, 13, 14, 53, 54, 55, 100, dataOffset};
  for (uint32_t r = 1; r <= 7; ++r) {
    // One byte short of a row's end, and then exactly at it. Only the cut after row 7 is the whole
    // file.
    cuts.push_back(dataOffset + r * stride - 1);
    cuts.push_back(dataOffset + r * stride);
  }
  for (size_t cut : cuts) {
    std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
    Decoded d = DecodeBmp(part, 4);
    if (cut == file.size()) {
      EXPECT_EQ(0, d.code);
    } else if (cut >= 54) {
      // From 54 bytes on both headers are complete, and what is missing is reported as 1103.
      // Shorter cuts only have to fail, with whatever code.
      EXPECT_EQ(1103, d.code) << cut;
    } else {
      EXPECT_NE(0, d.code) << cut;
    }
  }
  // A data offset past the end.
  std::vector<uint8_t> lying = file;
  lying[10] = lying[11] = lying[12] = 0xFF;
  lying[13] = 0x7F;
  EXPECT_EQ(1103, DecodeBmp(lying, 4).code);
}

// Rows wide enough to be converted and handed over a few at a time inside
// each band, in both row orders.
TEST(BmpDecode, WideRowsInPieces) {
  for (int32_t height : {70, -70}) {
    bmpfix::Options o;
    o.width = 3001;
    o.height = height;
    const std::vector<uint8_t> pixels = bmpfix::PatternPixels(3001, height, 24);
    Decoded d = DecodeBmp(bmpfix::Write(o, pixels, {}), 256);
    ASSERT_EQ(0, d.code);
    // For 24 bits the pattern is already packed RGB from the top row down, so it needs no ToRgb.
    EXPECT_TRUE(pixels == d.rgb) << height;
  }
}
