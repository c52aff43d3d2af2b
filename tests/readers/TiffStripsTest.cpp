/*
 * Decodes small TIFF images through the readers that CZrTiffReader::Create returns and compares
 * the pixels with libtiff, with libjpeg or with sums worked out here. Input files come from
 * SourceFile, from libtiff itself, or from the external tools tiffcp and convert; a test whose
 * tool is missing is skipped. The usual path is file bytes into a MemFile, MakeReader, Decode at
 * full or reduced size, then FirstDifference, where -1 means equal pixels. Refusals are compared
 * as exact result codes, so a changed code fails here even when the file is still refused.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "readers/CZrTiffDeflateReader.h"
#include "readers/CZrTiffReader.h"
#include "support/platform/PlainForms.h"
#include "support/tiff/LibtiffReference.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/TiffBandTestUtil.h"

using bandtest::Decode;
using bandtest::Decoded;
using readertest::Code;
using readertest::MemFile;
using readertest::Store;
using tifftest::TiffBuilder;

namespace {

// The kind found by Sniff picks the reader class, so a test also covers that choice. The sniff's
// own result is not tested here. Callers declare the MemFile and the Store before the returned
// reader, so that the reader is destroyed first.
std::unique_ptr<CZrTiffReader> MakeReader(IZrByteStream* stream, CZrImageInfo* store) {
  uint32_t kind = 0;
  Code(CZrTiffReader::Sniff(stream, &kind));
  return std::unique_ptr<CZrTiffReader>(CZrTiffReader::Create(kind, stream, store));
}

// The three numbers go unchanged into the SamplesPerPixel, BitsPerSample and
// PhotometricInterpretation tags. Photometric 1 is grey with black as zero, 2 is RGB and 5 is
// separated inks (CMYK).
struct Source {
  const char* name;
  uint16_t samples, bits, photometric;
};
// Tests below pick entries by position: 0 for grey8, 2 for rgb8 and 4 for cmyk8. A new entry
// therefore belongs at the end.
const Source kSources[] = {
    {"grey8", 1, 8, 1}, {"grey16", 1, 16, 1}, {"rgb8", 3, 8, 2}, {"rgb16", 3, 16, 2}, {"cmyk8", 4, 8, 5},
};

// An uncompressed single-strip image with runs and noise, so that every
// compression has work to do.
std::vector<uint8_t> SourceFile(const Source& src, uint32_t w, uint32_t h) {
  TiffBuilder b;
  const int d = b.AddIfd();
  const size_t n = static_cast<size_t>(w) * h * src.samples;
  std::vector<uint8_t> px;
  // The fixed start value makes the noise, and so the file, the same in each run.
  uint32_t x = 7;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Out of every 92 samples the first 23 hold one constant and the other 69 hold noise: samples
    // 0 to 22 are a run, 23 to 91 noise, and 92 starts the next run. The constant 0x3A7 is stored
    // as A7 in 8 bits and as A7 03, low byte first, in 16 bits.
    const uint32_t v = (i / 23) % 4 == 0 ? 0x3A7 : (x >> 12);
    px.push_back(static_cast<uint8_t>(v));
    if (src.bits == 16) px.push_back(static_cast<uint8_t>(v >> 8));
  }
  const int blob = b.AddBlob(px);
  b.Long(d, 256, {w});
  b.Long(d, 257, {h});
  // BitsPerSample holds one value per sample, so rgb8 gets {8, 8, 8}.
  b.Short(d, 258, std::vector<uint16_t>(src.samples, src.bits));
  b.Short(d, 259, {1});
  b.Short(d, 262, {src.photometric});
  // One entry in StripOffsets (273), with RowsPerStrip (278) equal to the height and
  // StripByteCounts (279) equal to the whole blob, makes the image a single strip.
  b.BlobPointers(d, 273, {blob});
  b.Short(d, 277, {src.samples});
  b.Long(d, 278, {h});
  b.Long(d, 279, {static_cast<uint32_t>(px.size())});
  b.Short(d, 284, {1});
  return b.Build();
}

// Returns the path of the new file, or an empty string when the command fails. The options are
// pasted in unquoted so that the shell splits "-c zip -r 7" into separate arguments; the paths are
// unquoted too and must hold no spaces. The caller removes the file.
std::string Tiffcp(const std::string& source, const std::string& options, const std::string& name) {
  const std::string dst = bandtest::TempFile(name + ".tif");
  const std::string cmd = "tiffcp " + options + " " + source + " " + dst + " 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? dst : std::string();
}

bool HaveTiffcp() { return std::system("command -v tiffcp >/dev/null 2>&1") == 0; }

// The reduced image by a kind's rule: each output pixel the per-sample
// average of s stored pixels (uncompressed, Deflate) or the first of them
// (PackBits), from every s-th row.
std::vector<uint8_t> Reduce(const tifftest::LibtiffImage& img, uint32_t s, bool average) {
  // Integer division drops an incomplete last column or row: 37 x 29 at s = 8 gives 4 x 3, and the
  // 5 left-over columns and rows are ignored.
  const uint32_t ow = img.width / s, oh = img.height / s, spp = img.samples, bytes = img.bits / 8;
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < oh; ++y) {
    const uint8_t* row = &img.pixels[static_cast<size_t>(y) * s * img.width * spp * bytes];
    for (uint32_t x = 0; x < ow; ++x) {
      for (uint32_t c = 0; c < spp; ++c) {
        uint32_t sum = 0;
        for (uint32_t t = 0; t < (average ? s : 1); ++t) {
          // Index of sample c in stored pixel x * s + t of the row. With s = 4, x = 2, t = 1,
          // three samples and c = 2 it is (8 + 1) * 3 + 2 = 29, which is byte 29 for 8-bit data
          // and bytes 58 and 59 for 16-bit.
          const size_t i = (static_cast<size_t>(x) * s + t) * spp + c;
          sum += bytes == 2 ? static_cast<uint32_t>(row[2 * i] | row[2 * i + 1] << 8) : row[i];
        }
        // The average is rounded down: 10, 11, 11 and 11 sum to 43 and give 10. The tests compare
        // without tolerance, so a reader that rounds to nearest would fail.
        const uint32_t v = sum / (average ? s : 1);
        out.push_back(static_cast<uint8_t>(v));
        if (bytes == 2) out.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
  }
  return out;
}

TEST(TiffStrips, TiffcpFilesDecodeAsLibtiffDecodesThem) {
  if (!HaveTiffcp()) GTEST_SKIP() << "tiffcp missing";
  // Neither side is a multiple of the scales 2, 4 and 8, so reduced sizes have pixels to drop.
  const uint32_t w = 37, h = 29;
  for (const Source& src : kSources) {
    const std::string source = bandtest::TempFile(std::string("src_") + src.name + ".tif");
    bandtest::WriteBytes(source, SourceFile(src, w, h));
    // In tiffcp's options "zip:2" is Deflate with the horizontal predictor, and -L and -B below
    // choose little-endian or big-endian output.
    for (const char* compression : {"none", "packbits", "zip", "zip:2"}) {
      for (const char* order : {"-L", "-B"}) {
        // For 29 rows these give 29 strips of one row, four strips of seven rows with a last strip
        // of one row, and one strip holding the whole image.
        for (const char* rows : {"-r 1", "-r 7", "-r 29"}) {
          const std::string opts = std::string("-c ") + compression + " " + order + " " + rows;
          SCOPED_TRACE(std::string(src.name) + " " + opts);
          const std::string file = Tiffcp(source, opts, "c");
          ASSERT_FALSE(file.empty());
          const tifftest::LibtiffImage ref = tifftest::LibtiffDecode(file);
          ASSERT_TRUE(ref.ok);
          MemFile m(bandtest::ReadBytes(file));
          Store st;
          std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
          // The reader refuses the horizontal predictor on 16-bit samples with 1013, while the
          // same samples under plain "zip" must decode.
          const bool predicted16 = std::string(compression) == "zip:2" && src.bits == 16;
          Decoded full = Decode(reader.get(), 0);
          if (predicted16) {
            EXPECT_EQ(1013, full.code);
            // The continue skips the removal at the end of the loop body, so the file is removed
            // here.
            std::remove(file.c_str());
            continue;
          }
          ASSERT_EQ(0, full.code);
          EXPECT_EQ(-1, bandtest::FirstDifference(ref.pixels, full.bytes));
          // On demand, in any order, for every kind.
          Decoded onDemand = Decode(reader.get(), 0, 16, true, 3);
          ASSERT_EQ(0, onDemand.code);
          EXPECT_EQ(-1, bandtest::FirstDifference(ref.pixels, onDemand.bytes));
          const bool average = std::string(compression) != "packbits";
          // The same reader has already decoded the image twice by now, so a decode must not
          // depend on what an earlier one left behind.
          for (uint32_t s : {2u, 4u, 8u}) {
            Decoded d = Decode(reader.get(), s, 16);
            ASSERT_EQ(0, d.code) << s;
            EXPECT_EQ(w / s, d.width);
            EXPECT_EQ(h / s, d.height);
            EXPECT_EQ(-1, bandtest::FirstDifference(Reduce(ref, s, average), d.bytes)) << s;
          }
          std::remove(file.c_str());
        }
      }
    }
    std::remove(source.c_str());
  }
}

// Rows of every length up to a few registers of each pixel size, written
// by libtiff in both byte orders (8-bit samples with the horizontal
// predictor, 16-bit without, which the reader refuses), so that every tail
// after the vector steps of the predictor's undo and of the check sum is
// met; noise carries through every sum. The plain form decodes alike.
TEST(TiffStrips, DeflateRowsOfEveryWidthDecodeAsLibtiffInBothForms) {
  // With two rows per strip below, three rows give a full strip and a short last one.
  const uint32_t h = 3;
  for (const Source& src : kSources) {
    for (const char* mode : {"wl", "wb"}) {
      for (uint32_t w = 1; w <= 40; ++w) {
        SCOPED_TRACE(std::string(src.name) + " " + mode + " width " + std::to_string(w));
        const std::string file = bandtest::TempFile("predicted.tif");
        TIFF* t = TIFFOpen(file.c_str(), mode);
        ASSERT_NE(nullptr, t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, src.samples);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, src.bits);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, src.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // libtiff knows the predictor tag only once a compression that supports it is set, so this
        // call has to follow the one for TIFFTAG_COMPRESSION. Value 2 is the horizontal predictor
        // and 1 is none.
        TIFFSetField(t, TIFFTAG_PREDICTOR, src.bits == 8 ? 2 : 1);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<uint8_t> row(static_cast<size_t>(w) * src.samples * (src.bits / 8));
        uint32_t x = w;
        for (uint32_t y = 0; y < h; ++y) {
          // The top byte is taken because the low bits of such a generator repeat after short
          // periods. Starting from w gives each width its own noise.
          for (uint8_t& b : row) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
          ASSERT_EQ(1, TIFFWriteScanline(t, row.data(), y, 0));
        }
        // Closing writes out the last strip and the directory; before that the file cannot be read
        // back.
        TIFFClose(t);
        const tifftest::LibtiffImage ref = tifftest::LibtiffDecode(file);
        ASSERT_TRUE(ref.ok);
        MemFile m(bandtest::ReadBytes(file));
        for (bool plain : {false, true}) {
          // Declared ahead of the reader, so that it is in effect while the reader is created and
          // while it decodes.
          zrtest::PlainForms forms(plain);
          Store st;
          std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
          Decoded d = Decode(reader.get(), 0);
          ASSERT_EQ(0, d.code) << plain;
          EXPECT_EQ(-1, bandtest::FirstDifference(ref.pixels, d.bytes)) << plain;
        }
        std::remove(file.c_str());
      }
    }
  }
}

// The predictor's undo against running sums written out here: pixels of 1
// to 5 samples (the vector forms take 1, 3 and 4), rows of every width up
// to several registers and a few long ones, rows whose length is not a
// whole number of pixels, into another buffer (nothing written past the
// rows) and in place, in both forms.
TEST(TiffStrips, PredictorUndoGivesTheRunningSumsInBothForms) {
  std::vector<uint32_t> widths;
  for (uint32_t w = 1; w <= 80; ++w) widths.push_back(w);
  for (uint32_t w : {255u, 256u, 257u, 1001u, 4000u}) widths.push_back(w);
  const uint32_t rows = 2, guard = 64;
  uint32_t x = 7;
  for (bool plain : {false, true}) {
    zrtest::PlainForms forms(plain);
    for (uint32_t samples = 1; samples <= 5; ++samples) {
      for (uint32_t w : widths) {
        // Up to two bytes beyond the last whole pixel: 5 pixels of 3 samples with 2 extra make a
        // row of 17 bytes, whose last two bytes still add the byte three places before them.
        for (uint32_t extra : {0u, 1u, 2u}) {
          const uint32_t rowBytes = w * samples + extra;
          SCOPED_TRACE(std::to_string(samples) + " samples, row " + std::to_string(rowBytes) + " bytes, plain " +
                       std::to_string(plain));
          std::vector<uint8_t> in(rowBytes * rows);
          for (uint8_t& b : in) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
          std::vector<uint8_t> expected(in);
          for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* p = &expected[static_cast<size_t>(r) * rowBytes];
            // The byte one pixel back is already a sum, so sums run along the row, and the cast
            // wraps them modulo 256: 200 + 100 gives 44. The first pixel stays as stored, and each
            // row starts afresh.
            for (uint32_t i = samples; i < rowBytes; ++i) p[i] = static_cast<uint8_t>(p[i - samples] + p[i]);
          }
          std::vector<uint8_t> out(in.size() + guard, 0xCC);
          ASSERT_EQ(0, Code(CZrTiffDeflateReader::UndoPredictor(out.data(), in.data(), rows, rowBytes, samples)));
          EXPECT_EQ(expected, std::vector<uint8_t>(out.begin(), out.begin() + in.size()));
          EXPECT_EQ(std::vector<uint8_t>(guard, 0xCC), std::vector<uint8_t>(out.begin() + in.size(), out.end()));
          // The in-place call overwrites its input, so it comes after the call into a separate
          // buffer; expected was worked out on a copy.
          ASSERT_EQ(0, Code(CZrTiffDeflateReader::UndoPredictor(in.data(), in.data(), rows, rowBytes, samples)));
          EXPECT_EQ(expected, in);
        }
      }
    }
  }
  uint8_t b[4] = {};
  // A null output, a null input and a count of zero rows are each refused with 1014.
  EXPECT_EQ(1014, Code(CZrTiffDeflateReader::UndoPredictor(nullptr, b, 1, 4, 1)));
  EXPECT_EQ(1014, Code(CZrTiffDeflateReader::UndoPredictor(b, nullptr, 1, 4, 1)));
  EXPECT_EQ(1014, Code(CZrTiffDeflateReader::UndoPredictor(b, b, 0, 4, 1)));
}

TEST(TiffStrips, LzwAndSeparatePlanesAreRefused) {
  if (!HaveTiffcp()) GTEST_SKIP() << "tiffcp missing";
  const std::string source = bandtest::TempFile("src_rgb.tif");
  // Three samples are needed here, as separate planes differ from contiguous ones only with more
  // than one sample.
  bandtest::WriteBytes(source, SourceFile(kSources[2], 20, 10));
  for (const char* opts : {"-c lzw", "-p separate", "-c zip -p separate", "-c packbits -p separate"}) {
    const std::string file = Tiffcp(source, opts, "refused");
    ASSERT_FALSE(file.empty());
    MemFile m(bandtest::ReadBytes(file));
    Store st;
    std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
    EXPECT_EQ(1072, Decode(reader.get(), 0).code) << opts;
    std::remove(file.c_str());
  }
  std::remove(source.c_str());
}

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// An image with alpha as ImageMagick writes it (RGB and one extra sample,
// ExtraSamples 2) decodes as RGB: the colours libtiff's raw strip samples
// hold, the alpha dropped (not premultiplied, not read as CMYK), in order,
// on demand and at reduced sizes, for every strip kind that decodes.
TEST(TiffStrips, RgbWithAlphaDecodesAsRgbWithoutTheAlpha) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick convert missing";
  const uint32_t w = 37, h = 29;
  for (const char* compression : {"None", "RLE", "Zip"}) {
    for (const char* rows : {"7", "29"}) {
      SCOPED_TRACE(std::string(compression) + " rows " + rows);
      const std::string file = bandtest::TempFile(std::string("rgba_") + compression + ".tif");
      // The alpha changes with the position, for example (10 * 7 + 5 * 3) % 256 = 85 of 255 at
      // column 10, row 5. Alpha mixed into the colours would therefore show up as a difference,
      // and the fixed seed keeps the picture the same between runs.
      const std::string cmd = "convert -seed 3 -size " + std::to_string(w) + "x" + std::to_string(h) +
                              " plasma: -alpha set -channel A -fx '(i*7+j*3)%256/255' +channel -depth 8"
                              " -define tiff:rows-per-strip=" + rows + " -compress " + compression + " " + file +
                              " 2>/dev/null";
      ASSERT_EQ(0, std::system(cmd.c_str()));
      const tifftest::LibtiffImage ref = tifftest::LibtiffDecode(file);
      ASSERT_TRUE(ref.ok);
      // The loop below steps by four bytes and drops the fourth, which is right only for 8-bit
      // data with four samples, so the layout convert chose is checked first.
      ASSERT_EQ(4u, ref.samples);
      ASSERT_EQ(2u, ref.photometric);
      tifftest::LibtiffImage rgb = ref;
      rgb.samples = 3;
      rgb.pixels.clear();
      for (size_t i = 0; i < ref.pixels.size(); i += 4) rgb.pixels.insert(rgb.pixels.end(), &ref.pixels[i], &ref.pixels[i + 3]);
      MemFile m(bandtest::ReadBytes(file));
      Store st;
      std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
      ASSERT_EQ(0, Code(reader->Open()));
      EXPECT_EQ(plavex::kCsRgb8, reader->GetMainRecord().colorSpace);
      Decoded full = Decode(reader.get(), 0);
      ASSERT_EQ(0, full.code);
      EXPECT_EQ(w, full.width);
      EXPECT_EQ(-1, bandtest::FirstDifference(rgb.pixels, full.bytes));
      Decoded onDemand = Decode(reader.get(), 0, 16, true, 5);
      ASSERT_EQ(0, onDemand.code);
      EXPECT_EQ(-1, bandtest::FirstDifference(rgb.pixels, onDemand.bytes));
      // "RLE" is ImageMagick's name for PackBits in a TIFF, the kind that keeps the first pixel
      // instead of averaging.
      const bool average = std::string(compression) != "RLE";
      for (uint32_t s : {2u, 4u}) {
        Decoded d = Decode(reader.get(), s, 16);
        ASSERT_EQ(0, d.code) << s;
        EXPECT_EQ(-1, bandtest::FirstDifference(Reduce(rgb, s, average), d.bytes)) << s;
      }
      std::remove(file.c_str());
    }
  }
}

// Four samples are RGB with an extra sample or CMYK, 8-bit: any other
// photometric interpretation, and 16-bit RGB with alpha, are refused.
TEST(TiffStrips, OtherFourSampleImagesAreRefused) {
  struct Case {
    uint16_t photometric, bits;
    long code;
  } cases[] = {{1, 8, 1072}, {6, 8, 1072}, {8, 8, 1072}, {2, 16, 1071}, {5, 16, 1071}};
  // These files are built in memory, so this test needs no external tool. Code 1072 is expected
  // for the photometric values refused at 8 bits and 1071 for 16 bits, even where 2 or 5 would be
  // accepted at 8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photometric);
    MemFile m(SourceFile({"four", 4, c.bits, c.photometric}, 6, 4));
    Store st;
    std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
    EXPECT_EQ(c.code, Code(reader->Open()));
  }
  // The accepted counterpart: photometric 5 with four 8-bit samples opens and is reported as CMYK.
  MemFile cmyk(SourceFile(kSources[4], 6, 4));
  Store st;
  std::unique_ptr<CZrTiffReader> reader = MakeReader(cmyk.stream(), st.get());
  ASSERT_EQ(0, Code(reader->Open()));
  EXPECT_EQ(plavex::kCsCmyk8, reader->GetMainRecord().colorSpace);
}

TEST(TiffStrips, JpegStripsDecodeAsLibjpegWithoutFancyUpsampling) {
  if (!HaveTiffcp()) GTEST_SKIP() << "tiffcp missing";
  const uint32_t w = 45, h = 40;
  for (const Source& src : {kSources[0], kSources[2]}) {
    const std::string source = bandtest::TempFile(std::string("jsrc_") + src.name + ".tif");
    bandtest::WriteBytes(source, SourceFile(src, w, h));
    // By default tiffcp stores RGB input as YCbCr in JPEG strips; "jpeg:r" keeps it as RGB, so
    // both colour paths are decoded.
    for (const char* compression : {"jpeg", "jpeg:r"}) {
      for (const char* rows : {"-r 16", "-r 32", "-r 40"}) {
        const std::string opts = std::string("-c ") + compression + " " + rows;
        SCOPED_TRACE(std::string(src.name) + " " + opts);
        const std::string file = Tiffcp(source, opts, "j");
        ASSERT_FALSE(file.empty());
        MemFile m(bandtest::ReadBytes(file));
        Store st;
        std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
        // Skips the three characters of "-r " so that "-r 16" gives 16.
        const uint32_t rps = static_cast<uint32_t>(std::stoi(rows + 3));
        for (uint32_t s : {1u, 2u, 4u, 8u}) {
          // Strips whose rows the scale divides decode scaled, others at
          // full size with every s-th pixel kept.
          const bool scaled = rps % s == 0;
          const tifftest::LibtiffImage ref = tifftest::LibjpegStrips(file, scaled ? s : 1);
          ASSERT_TRUE(ref.ok);
          std::vector<uint8_t> expected;
          const uint32_t ow = w / s, oh = h / s, spp = src.samples;
          for (uint32_t y = 0; y < oh; ++y) {
            for (uint32_t x = 0; x < ow; ++x) {
              // Rows are stepped by ref.width, not by ow, because libjpeg rounds a scaled width
              // up: 45 pixels at s = 2 become 23, while only 22 are expected from the reader.
              // Using ow would shift each row after the first.
              const size_t i = scaled ? (static_cast<size_t>(y) * ref.width + x) * spp
                                      : (static_cast<size_t>(y) * s * ref.width + x * s) * spp;
              expected.insert(expected.end(), ref.pixels.begin() + i, ref.pixels.begin() + i + spp);
            }
          }
          Decoded d = Decode(reader.get(), s, 16);
          ASSERT_EQ(0, d.code) << s;
          // The loop below indexes both buffers by expected's size, so unequal sizes must stop the
          // test first.
          ASSERT_EQ(expected.size(), d.bytes.size()) << s;
          int worst = 0;
          for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(expected[i] - d.bytes[i]));
          // Unlike the other kinds, JPEG samples may differ from the reference by up to 2.
          EXPECT_LE(worst, 2) << s;
        }
        Decoded onDemand = Decode(reader.get(), 0, 16, true, 5);
        ASSERT_EQ(0, onDemand.code);
        // On-demand decoding is held to the reader's own in-order result, and here without
        // tolerance.
        EXPECT_EQ(Decode(reader.get(), 0, 16).bytes, onDemand.bytes);
        std::remove(file.c_str());
      }
    }
    std::remove(source.c_str());
  }
  // CMYK JPEG strips are refused as JPEG files of four components are.
  const std::string source = bandtest::TempFile("jsrc_cmyk.tif");
  bandtest::WriteBytes(source, SourceFile(kSources[4], 32, 16));
  const std::string file = Tiffcp(source, "-c jpeg -r 16", "jc");
  // When tiffcp cannot write this file the check is passed over, while in the loops above that
  // would fail the test.
  if (!file.empty()) {
    MemFile m(bandtest::ReadBytes(file));
    Store st;
    std::unique_ptr<CZrTiffReader> reader = MakeReader(m.stream(), st.get());
    EXPECT_EQ(1315, Decode(reader.get(), 0).code);
    std::remove(file.c_str());
  }
  std::remove(source.c_str());
}

}  // namespace

namespace {

TEST(TiffStrips, StripReadersDoNotRewrite) {
  MemFile m(SourceFile(kSources[0], 4, 4));
  Store st;
  // The kind is given to Create directly, without Sniff, so one uncompressed file serves for three
  // readers: Open must succeed on it, and no pixels are decoded.
  for (uint32_t kind : {kZrFileTiffDeflate, kZrFileTiffJpeg, kZrFileTiffPackBits}) {
    std::unique_ptr<CZrTiffReader> reader(CZrTiffReader::Create(kind, m.stream(), st.get()));
    ASSERT_EQ(0, Code(reader->Open()));
    EXPECT_EQ(1013, Code(reader->Rewrite(m.stream())));
    // The null source list with a count of 0 must also give 1013, the code for an unsupported
    // rewrite here, and not an argument error.
    EXPECT_EQ(1013, Code(reader->RewriteWithImageSources(m.stream(), nullptr, 0)));
    ZrImageDescriptor d = {};
    EXPECT_EQ(1013, Code(reader->RewriteWithImageDescriptors(m.stream(), &d, 1)));
  }
}

}  // namespace
