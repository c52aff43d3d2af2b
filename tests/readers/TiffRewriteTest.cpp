// TIFF and raw files written anew through the TIFF reader's rewrite slots:
// libtiff's tools read every directory and find the same pixels, the strips
// are copied byte for byte, and the reopened file holds the same images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "filelib/core/ZrInfoTypes.h"
#include "readers/CZrJpegReader.h"
#include "readers/CZrTiffReader.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"
#include "support/raw/RawFileBuilder.h"
#include "support/rewrite/RewriteTools.h"
#include "support/tiff/LibtiffReference.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/ReaderTestUtil.h"
#include "tests/readers/RewriteTestUtil.h"
#include "tests/readers/TiffBandTestUtil.h"

using namespace readertest;
using rewritetest::Output;
using tifftest::TiffBuilder;

using rewritetest::PlainTiff;

namespace {

std::vector<uint8_t> RawFile(bool big, const std::vector<uint8_t>& preview) {
  return rewritetest::RawTiff(big, preview);
}

// The main image's strips, one after another.
std::vector<uint8_t> StripData(const std::vector<uint8_t>& file, uint32_t* embedded = nullptr) {
  MemFile m(file);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  if (Code(reader.Open())) return {};
  if (embedded) *embedded = reader.GetEmbeddedImageCount();
  const CZrTiffImageRecord& r = reader.GetMainRecord();
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < r.GetUsableStripCount(); ++i) {
    const uint8_t* p = file.data() + r.stripOffsets[i];
    out.insert(out.end(), p, p + r.stripByteCounts[i]);
  }
  return out;
}

long RewriteTiff(const std::vector<uint8_t>& in, std::vector<uint8_t>* out, IPlavexDataSource** sources = nullptr,
                 uint32_t count = 0) {
  MemFile m(in);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  Output o;
  const long code = Code(count ? reader.RewriteWithImageSources(o.stream(), sources, count) : reader.Rewrite(o.stream()));
  *out = o.Bytes();
  return code;
}

class TiffcpFiles : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(TiffcpFiles, LibtiffReadsTheRewrittenFile) {
  if (!rewritetest::HaveTool("tiffcp") || !rewritetest::HaveTool("tiffcmp")) GTEST_SKIP() << "libtiff tools missing";
  const bool big = std::get<0>(GetParam());
  const int spp = std::get<1>(GetParam());
  zrtest::TempFolder folder;
  const std::string built = folder.Write("built.tif", PlainTiff(!big, 61, 45, spp));
  const std::string made = folder.File("made.tif");
  ASSERT_EQ(0, std::system(("tiffcp -c none -r 7 " + std::string(big ? "-B " : "-L ") + built + " " + made).c_str()));
  const bool exiftool = rewritetest::HaveTool("exiftool");
  if (exiftool) {
    const std::string icc = std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/ZRsRGB.icm";
    ASSERT_EQ(0, std::system(("exiftool -q -overwrite_original -Make=Zerin -Model=X -Artist=me -ISO=100 "
                              "-GPSLatitude=1.5 -GPSLatitudeRef=N -IPTC:Keywords=k '-ICC_Profile<=" + icc + "' " + made)
                                 .c_str()));
  }
  const std::vector<uint8_t> in = folder.Read("made.tif");
  std::vector<uint8_t> out;
  ASSERT_EQ(0, RewriteTiff(in, &out));
  const std::string written = folder.Write("written.tif", out);
  int status = -1;
  const std::string info = rewritetest::Run("tiffinfo -D " + written, &status, true);
  EXPECT_EQ(0, status) << info;
  EXPECT_EQ(std::string::npos, info.find("rror")) << info;
  rewritetest::Run("tiffdump " + written, &status, true);
  EXPECT_EQ(0, status);
  const std::string cmp = rewritetest::Run("tiffcmp " + made + " " + written, &status, true);
  EXPECT_EQ(0, status) << cmp;
  EXPECT_EQ(StripData(in), StripData(out));
  EXPECT_EQ(big ? 'M' : 'I', out[0]);
  if (exiftool) {
    std::set<std::string> wa = rewritetest::ExifWarnings(made), wb = rewritetest::ExifWarnings(written);
    for (const std::string& w : wb) EXPECT_TRUE(wa.count(w)) << "new warning:" << w;
    for (const std::string& d : rewritetest::TagDifferences(made, written)) ADD_FAILURE() << d;
  }
  // A second rewrite of the written file gives the same bytes.
  std::vector<uint8_t> again;
  ASSERT_EQ(0, RewriteTiff(out, &again));
  EXPECT_EQ(out, again);
}

INSTANTIATE_TEST_SUITE_P(OrdersAndSamples, TiffcpFiles,
                         ::testing::Combine(::testing::Values(false, true), ::testing::Values(1, 3)));

// An uncompressed YCbCr image of w x h in strips of rows rows, with the
// given subsampling and positioning (0: no tag 531), its samples in
// subsampling blocks as TIFF stores them.
std::vector<uint8_t> YcbcrTiff(uint32_t w, uint32_t h, uint16_t sh, uint16_t sv, uint16_t positioning, uint32_t rows) {
  TiffBuilder b;
  const int d = b.AddIfd();
  const uint32_t blockRow = (w + sh - 1) / sh * (sh * sv + 2);
  std::vector<int> blobs;
  std::vector<uint32_t> counts;
  uint32_t x = 11;
  for (uint32_t y = 0; y < h; y += rows) {
    const uint32_t n = std::min(rows, h - y);
    std::vector<uint8_t> strip((n + sv - 1) / sv * blockRow);
    for (uint8_t& v : strip) v = static_cast<uint8_t>(40 + ((x = x * 1103515245u + 12345u) >> 25));
    blobs.push_back(b.AddBlob(strip));
    counts.push_back(static_cast<uint32_t>(strip.size()));
  }
  b.Long(d, 256, {w});
  b.Long(d, 257, {h});
  b.Short(d, 258, {8, 8, 8});
  b.Short(d, 259, {1});
  b.Short(d, 262, {6});
  b.BlobPointers(d, 273, blobs);
  b.Short(d, 277, {3});
  b.Long(d, 278, {rows});
  b.Long(d, 279, counts);
  b.Short(d, 284, {1});
  b.Short(d, 530, {sh, sv});
  if (positioning) b.Short(d, 531, {positioning});
  return b.Build();
}

// Every kind of TIFF file the writer accepts is read by libtiff after the
// rewrite as before it: the same stored samples (TIFFReadEncodedStrip) and
// the same rendered pixels (libtiff's RGBA interface, which applies the
// YCbCr subsampling, palettes and CMYK). A raw file keeps its main image's
// undecoded strips.
TEST(TiffRewrite, LibtiffDecodesEveryAcceptedKindAlikeAfterTheRewrite) {
  zrtest::TempFolder folder;
  struct Made {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Made> files = {
      {"ycbcr 2x1 multi-strip", YcbcrTiff(21, 9, 2, 1, 2, 4)},
      {"ycbcr 2x2 centred by default", YcbcrTiff(21, 9, 2, 2, 0, 4)},
      {"ycbcr 4x2 one strip", YcbcrTiff(21, 9, 4, 2, 1, 9)},
      {"grey big-endian", PlainTiff(true, 30, 20, 1)},
      {"rgb", PlainTiff(false, 30, 20, 3)},
  };
  if (rewritetest::HaveTool("convert")) {
    // ImageMagick's files, as users have them.
    const char* base = "convert -seed 5 -size 101x77 plasma: ";
    const std::vector<std::pair<std::string, std::string>> made = {
        {"ycbcr 1x1 (ImageMagick)", "-colorspace YCbCr -depth 8"},
        {"grey 8", "-colorspace Gray -depth 8 -define tiff:rows-per-strip=9"},
        {"grey 16 big-endian", "-colorspace Gray -depth 16 -endian MSB"},
        {"bilevel", "-monochrome"},
        {"palette", "-type Palette -depth 8"},
        {"grey with alpha", "-colorspace Gray -alpha set -channel A -fx 'i/w' +channel -depth 8"},
        {"rgb 8 multi-strip", "-depth 8 -define tiff:rows-per-strip=5"},
        {"rgb 16", "-depth 16 -endian LSB"},
        {"rgb with alpha", "-alpha set -channel A -fx 'j/h' +channel -depth 8"},
        {"cmyk", "-colorspace CMYK -depth 8"},
    };
    for (const auto& m : made) {
      const std::string path = folder.File("im.tif");
      ASSERT_EQ(0, std::system((base + m.second + " -compress none " + path + " 2>/dev/null").c_str())) << m.first;
      files.push_back({m.first, folder.Read("im.tif")});
    }
  }
  for (const Made& f : files) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> out;
    ASSERT_EQ(0, RewriteTiff(f.bytes, &out));
    const std::string a = folder.Write("in.tif", f.bytes), b = folder.Write("out.tif", out);
    const tifftest::LibtiffImage before = tifftest::LibtiffDecode(a), after = tifftest::LibtiffDecode(b);
    ASSERT_TRUE(before.ok);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(before.photometric, after.photometric);
    EXPECT_EQ(before.samples, after.samples);
    EXPECT_EQ(before.bits, after.bits);
    EXPECT_EQ(-1, bandtest::FirstDifference(before.pixels, after.pixels));
    const tifftest::LibtiffImage rgbaBefore = tifftest::LibtiffRgba(a), rgbaAfter = tifftest::LibtiffRgba(b);
    EXPECT_EQ(rgbaBefore.ok, rgbaAfter.ok);
    EXPECT_EQ(-1, bandtest::FirstDifference(rgbaBefore.pixels, rgbaAfter.pixels));
  }
  const std::vector<uint8_t> preview = jpegfix::Encode(jpegfix::Layout("420", 40, 30));
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "raw big-endian" : "raw");
    std::vector<uint8_t> out;
    const std::vector<uint8_t> in = RawFile(big, preview);
    ASSERT_EQ(0, RewriteTiff(in, &out));
    const tifftest::LibtiffImage before = tifftest::LibtiffSubDirectoryRawStrips(folder.Write("in.tif", in));
    const tifftest::LibtiffImage after = tifftest::LibtiffSubDirectoryRawStrips(folder.Write("out.tif", out));
    ASSERT_TRUE(before.ok);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(before.width, after.width);
    EXPECT_EQ(-1, bandtest::FirstDifference(before.pixels, after.pixels));
  }
}

// The YCbCr fields written are the image's own: ImageMagick's 1 x 1 file
// keeps 1, 1 and gets no other positioning than TIFF's default.
TEST(TiffRewrite, YcbcrKeepsItsSubsamplingAndPositioning) {
  struct Case {
    uint16_t h, v, positioning, written;
  } cases[] = {{1, 1, 0, 1}, {2, 1, 2, 2}, {2, 2, 1, 1}, {4, 4, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + "x" + std::to_string(c.v));
    std::vector<uint8_t> out;
    ASSERT_EQ(0, RewriteTiff(YcbcrTiff(16, 8, c.h, c.v, c.positioning, 8), &out));
    MemFile m(out);
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(c.h, reader.GetMainRecord().ycbcrSubsampling[0]);
    EXPECT_EQ(c.v, reader.GetMainRecord().ycbcrSubsampling[1]);
    EXPECT_EQ(c.written, reader.GetMainRecord().ycbcrPositioning);
  }
}

// What one strip of interleaved samples cannot describe is refused (1013)
// and nothing is reported written: separate planes, tiles, strips that are
// not whole rows, more than four samples.
TEST(TiffRewrite, ImagesTheDirectoryCannotDescribeAreRefused) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  {
    // Grey rows of 8 bytes in strips of 2 rows, each strip 4 bytes longer.
    TiffBuilder b;
    const int d = b.AddIfd();
    std::vector<int> blobs;
    for (int i = 0; i < 3; ++i) blobs.push_back(b.AddBlob(std::vector<uint8_t>(20, static_cast<uint8_t>(i * 50))));
    b.Long(d, 256, {8});
    b.Long(d, 257, {6});
    b.Short(d, 258, {8});
    b.Short(d, 259, {1});
    b.Short(d, 262, {1});
    b.BlobPointers(d, 273, blobs);
    b.Long(d, 278, {2});
    b.Long(d, 279, {20, 20, 20});
    files.push_back({"padded strips", b.Build()});
  }
  {
    TiffBuilder b;
    const int d = b.AddIfd();
    const int blob = b.AddBlob(std::vector<uint8_t>(4 * 3 * 5, 9));
    b.Long(d, 256, {4});
    b.Long(d, 257, {3});
    // One BitsPerSample value for all samples (five would not be read).
    b.Short(d, 258, {8});
    b.Short(d, 259, {1});
    b.Short(d, 262, {5});
    b.BlobPointers(d, 273, {blob});
    b.Short(d, 277, {5});
    b.Long(d, 278, {3});
    b.Long(d, 279, {60});
    b.Short(d, 338, {2});
    files.push_back({"five samples", b.Build()});
  }
  if (rewritetest::HaveTool("tiffcp")) {
    zrtest::TempFolder folder;
    const std::string rgb = folder.Write("rgb.tif", PlainTiff(false, 40, 30, 3));
    for (const char* opts : {"-p separate", "-t -w 16 -l 16"}) {
      const std::string made = folder.File("made.tif");
      ASSERT_EQ(0, std::system(("tiffcp -c none " + std::string(opts) + " " + rgb + " " + made).c_str()));
      files.push_back({opts, folder.Read("made.tif")});
    }
  }
  for (const auto& f : files) {
    SCOPED_TRACE(f.first);
    std::vector<uint8_t> out;
    EXPECT_EQ(1013, RewriteTiff(f.second, &out));
  }
}

TEST(TiffRewrite, RawFileKeepsEveryImage) {
  const std::vector<uint8_t> preview = jpegfix::Encode(jpegfix::Layout("420", 40, 30));
  for (bool big : {false, true}) {
    SCOPED_TRACE(big);
    const std::vector<uint8_t> in = RawFile(big, preview);
    std::vector<uint8_t> out;
    ASSERT_EQ(0, RewriteTiff(in, &out));
    uint32_t before = 0, after = 0;
    EXPECT_EQ(StripData(in, &before), StripData(out, &after));
    EXPECT_EQ(3u, before);
    EXPECT_EQ(before, after);
    // The preview JPEG comes back byte for byte.
    MemFile m(out);
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(kZrFileRaw, reader.GetFileKind());
    bool found = false;
    for (uint32_t n = 1; n <= reader.GetEmbeddedImageCount(); ++n) {
      found = found || rewritetest::StoredJpeg(&reader, n) == preview;
    }
    EXPECT_TRUE(found);
    if (rewritetest::HaveTool("tiffinfo")) {
      zrtest::TempFolder folder;
      int status = -1;
      const std::string info = rewritetest::Run("tiffinfo " + folder.Write("raw.tif", out), &status, true);
      EXPECT_EQ(0, status) << info;
    }
  }
}

TEST(TiffRewrite, FilesTheWriterCannotCopyFail) {
  std::vector<uint8_t> in = PlainTiff(false, 40, 30, 3);
  MemFile whole(in);
  Store ws;
  CZrTiffReader wr(whole.stream(), ws.get());
  ASSERT_OK(wr.Open());
  const uint32_t end = wr.GetMainRecord().stripOffsets[0] + wr.GetMainRecord().stripByteCounts[0];
  // Cut inside the strip (the directory stands before the data).
  std::vector<uint8_t> cut(in.begin(), in.begin() + std::min<size_t>(in.size(), end - 100));
  std::vector<uint8_t> out;
  MemFile m(cut);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  if (Code(reader.Open()) == 0) {
    Output o;
    EXPECT_NE(0, Code(reader.Rewrite(o.stream())));
  }
  // Without a store nothing is written and the call says so.
  MemFile m2(in);
  CZrTiffReader storeless(m2.stream(), nullptr);
  Output o2;
  EXPECT_EQ(1014, Code(storeless.Rewrite(o2.stream())));
  // A reader not opened yet opens first.
  EXPECT_EQ(0, RewriteTiff(in, &out));
  EXPECT_EQ(StripData(in), StripData(out));
}

TEST(TiffRewrite, NewThumbnails) {
  readertest::Manager mgr16(16), mgr256(256);
  for (readertest::Manager* mgr : {&mgr16, &mgr256}) {
    std::vector<uint8_t> px, px2;
    ImagePtr thumb(rewritetest::MakeSource(mgr->get(), 160, 120, &px));
    ImagePtr second(rewritetest::MakeSource(mgr->get(), 96, 64, &px2, 3));
    // A TIFF: the new thumbnail is uncompressed RGB in IFD1.
    {
      IPlavexDataSource* sources[1] = {thumb.get()};
      std::vector<uint8_t> out;
      ASSERT_EQ(0, RewriteTiff(PlainTiff(false, 160, 120, 3), &out, sources, 1));
      MemFile m(out);
      Store s;
      CZrTiffReader reader(m.stream(), s.get());
      ASSERT_OK(reader.Open());
      ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
      const CZrTiffImageRecord& r = reader.GetEmbeddedRecord(1);
      ASSERT_EQ(1u, r.GetUsableStripCount());
      EXPECT_EQ(57600u, r.stripByteCounts[0]);
      EXPECT_EQ(0, std::memcmp(out.data() + r.stripOffsets[0], px.data(), 57600));
    }
    // A TIFF: a ready JPEG becomes a JPEG thumbnail in IFD1, without its
    // APPn segments.
    {
      const std::vector<uint8_t> ready = jpegfix::Encode(jpegfix::Layout("420", 40, 30));
      ZrDataBlock block = {kZrDataBlockTag, static_cast<uint32_t>(ready.size()), const_cast<uint8_t*>(ready.data())};
      ZrImageDescriptor d = {ZrImageDescriptor::kDataBlock, 0, &block};
      MemFile in(PlainTiff(true, 160, 120, 3));
      Store st;
      CZrTiffReader source(in.stream(), st.get());
      Output o;
      ASSERT_OK(source.RewriteWithImageDescriptors(o.stream(), &d, 1));
      MemFile m(o.Bytes());
      Store s;
      CZrTiffReader reader(m.stream(), s.get());
      ASSERT_OK(reader.Open());
      ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
      EXPECT_EQ(jpegfix::StripApp0(ready), rewritetest::StoredJpeg(&reader, 1));
      // The caller's bytes stay; libtiff reads the thumbnail's directory,
      // which names the JPEG's geometry.
      EXPECT_EQ(jpegfix::Encode(jpegfix::Layout("420", 40, 30)), ready);
      if (rewritetest::HaveTool("tiffinfo")) {
        zrtest::TempFolder folder;
        int status = -1;
        const std::string info = rewritetest::Run("tiffinfo " + folder.Write("t.tif", o.Bytes()), &status, true);
        EXPECT_EQ(0, status) << info;
        EXPECT_NE(std::string::npos, info.find("Image Width: 40 Image Length: 30")) << info;
      }
    }
    // A raw file: the second new image is a JPEG at code 15.
    {
      IPlavexDataSource* sources[2] = {thumb.get(), second.get()};
      std::vector<uint8_t> out;
      ASSERT_EQ(0, RewriteTiff(RawFile(false, jpegfix::Encode(jpegfix::Layout("420", 40, 30))), &out, sources, 2));
      MemFile m(out);
      Store s;
      CZrTiffReader reader(m.stream(), s.get());
      ASSERT_OK(reader.Open());
      bool decoded = false;
      for (uint32_t n = 1; n <= reader.GetEmbeddedImageCount(); ++n) {
        const std::vector<uint8_t> bytes = rewritetest::StoredJpeg(&reader, n);
        if (bytes.empty()) continue;
        EXPECT_GE(rewritetest::DecodedPsnr(bytes, px2, 96, 64), 36.0);
        decoded = true;
      }
      EXPECT_TRUE(decoded);
    }
  }
}

}  // namespace

namespace {

TEST(TiffRewriteFailures, OutputFailingAtEveryWrite) {
  const std::vector<uint8_t> in = RawFile(false, jpegfix::Encode(jpegfix::Layout("420", 40, 30)));
  uint32_t total = 0;
  {
    MemFile m(in);
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    rewritetest::FailingOutput counting(1u << 20, 0);
    ASSERT_OK(reader.Rewrite(&counting));
    total = counting.Writes();
  }
  ASSERT_GT(total, 20u);
  for (uint32_t n = 1; n <= total; ++n) {
    MemFile m(in);
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    rewritetest::FailingOutput out(1u << 20, n);
    EXPECT_NE(0, Code(reader.Rewrite(&out))) << n;
    // The reader's records are its own again.
    EXPECT_EQ(3u, reader.GetEmbeddedImageCount());
  }
}

}  // namespace

namespace {

int32_t Verdict(const std::vector<uint8_t>& file) {
  MemFile m(file);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  if (Code(reader.Open())) return -1;
  int32_t verdict[2] = {-1, -1};
  if (Code(s.get()->GetValue(0x80E04, 269, 8, verdict, 0))) return -1;
  return verdict[0];
}

// The image sample of the maker note: a new thumbnail writes one of zeros;
// a file whose sample was found intact gets a sample from the middle of its
// image, which the reopened file finds intact again. An image whose middle
// lies outside its strips gets zeros.
TEST(TiffRewrite, ImageSampleRoundTrip) {
  readertest::Manager mgr(64);
  std::vector<uint8_t> px;
  ImagePtr thumb(rewritetest::MakeSource(mgr.get(), 40, 30, &px));
  for (int spp : {3, 1}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(::testing::Message() << spp << " " << big);
      std::vector<uint8_t> in = PlainTiff(big, 160, 120, spp);
      {
        MemFile m(in);
        Store s;
        CZrTiffReader reader(m.stream(), s.get());
        ASSERT_OK(reader.Open());
        std::fill_n(in.begin() + reader.GetMainRecord().stripOffsets[0], 48, 0);
      }
      IPlavexDataSource* sources[1] = {thumb.get()};
      std::vector<uint8_t> first, second, third;
      ASSERT_EQ(0, RewriteTiff(in, &first, sources, 1));
      // Zeros that point at the image's first bytes, which are zeros.
      EXPECT_EQ(100, Verdict(first));
      ASSERT_EQ(0, RewriteTiff(first, &second));
      EXPECT_EQ(100, Verdict(second));
      EXPECT_EQ(StripData(in), StripData(second));
      ASSERT_EQ(0, RewriteTiff(second, &third));
      EXPECT_EQ(second, third);
    }
  }
}

}  // namespace

namespace {

// The main image as the reader delivers it.
std::vector<uint8_t> DecodedMain(const std::vector<uint8_t>& file) {
  MemFile m(file);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  readertest::Manager mgr;
  ImagePtr img(mgr.NewImage());
  if (DecodeAll(&reader, img.get(), 0)) return {};
  long rowBytes = 0;
  return ReadPixels(img.get(), &rowBytes);
}

// Raw files of the camera layouts: the rewritten file decodes to the same
// mosaic, its strips are the same bytes, and its thumbnail stays.
TEST(TiffRewrite, CameraRawFilesDecodeAlike) {
  for (rawtest::RawLayout layout : {rawtest::RawLayout::kHuffman, rawtest::RawLayout::kPacked12,
                                    rawtest::RawLayout::kPadded12}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(layout) << " " << big);
      rawtest::RawFileSpec spec;
      spec.layout = layout;
      spec.bigEndian = big;
      spec.samples = rawtest::TestSamples(spec.width, spec.height);
      spec.curve = rawtest::TestCurve();
      if (layout == rawtest::RawLayout::kPadded12) spec.rawMode = 2;
      const std::vector<uint8_t> in = rawtest::BuildRawFile(spec);
      std::vector<uint8_t> out;
      ASSERT_EQ(0, RewriteTiff(in, &out));
      uint32_t before = 0, after = 0;
      EXPECT_EQ(StripData(in, &before), StripData(out, &after));
      EXPECT_EQ(before, after);
      const std::vector<uint8_t> decoded = DecodedMain(in);
      ASSERT_FALSE(decoded.empty());
      EXPECT_EQ(decoded, DecodedMain(out));
      EXPECT_EQ(Verdict(in), Verdict(out));
    }
  }
}

}  // namespace

namespace {

// The maker-note values of the file opened anew.
std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> MakerNoteValues(const std::vector<uint8_t>& file) {
  MemFile m(file);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  EXPECT_OK(reader.Open());
  return rewritetest::MakerNoteValues(s.get());
}

// Camera TIFF files with a maker note in each layout: libtiff reads every
// directory, exiftool finds the same tags and no new warning, and the
// maker-note values (or the opaque block) come back.
class TiffCameraFiles : public ::testing::TestWithParam<rewritetest::NoteLayout> {};

TEST_P(TiffCameraFiles, MakerNoteSurvivesTheRewrite) {
  const std::vector<uint8_t> in = rewritetest::CameraExif(GetParam(), false, "Zerin", true);
  std::vector<uint8_t> out;
  ASSERT_EQ(0, RewriteTiff(in, &out));
  EXPECT_EQ(StripData(in), StripData(out));
  EXPECT_EQ(MakerNoteValues(in), MakerNoteValues(out));
  EXPECT_FALSE(MakerNoteValues(out).empty());
  std::vector<uint8_t> again;
  ASSERT_EQ(0, RewriteTiff(out, &again));
  EXPECT_EQ(out, again);
  if (!rewritetest::HaveTool("tiffinfo") || !rewritetest::HaveTool("exiftool")) GTEST_SKIP() << "tools missing";
  zrtest::TempFolder folder;
  const std::string before = folder.Write("before.tif", in), after = folder.Write("after.tif", out);
  int status = -1;
  const std::string info = rewritetest::Run("tiffinfo " + after, &status, true);
  EXPECT_EQ(0, status) << info;
  EXPECT_EQ(std::string::npos, info.find("rror")) << info;
  std::set<std::string> wa = rewritetest::ExifWarnings(before), wb = rewritetest::ExifWarnings(after);
  for (const std::string& w : wb) EXPECT_TRUE(wa.count(w)) << "new warning:" << w;
  for (const std::string& d : rewritetest::TagDifferences(before, after)) ADD_FAILURE() << d;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffCameraFiles,
                         ::testing::Values(rewritetest::NoteLayout::kPlain, rewritetest::NoteLayout::kOwnHeader,
                                           rewritetest::NoteLayout::kUnknownVersion,
                                           rewritetest::NoteLayout::kCompact,
                                           rewritetest::NoteLayout::kImplausible));

}  // namespace

namespace {

// Found by fuzzing: an Exif rational of count 0 is stored as a key without
// value, which the directory writer took 0 doubles from through a null
// buffer. The file rewrites, twice to the same bytes, and reads back.
TEST(TiffRewrite, ExifRationalWithoutValues) {
  TiffBuilder b(true);
  const int ifd0 = b.AddIfd(), exif = b.AddIfd();
  const int strip = b.AddBlob(std::vector<uint8_t>(32, 0x80));
  b.Long(ifd0, 256, {8});
  b.Long(ifd0, 257, {4});
  b.Short(ifd0, 258, {8});
  b.Short(ifd0, 259, {1});
  b.Short(ifd0, 262, {1});
  b.BlobPointers(ifd0, 273, {strip});
  b.Long(ifd0, 278, {4});
  b.Long(ifd0, 279, {32});
  b.IfdPointer(ifd0, 34665, exif);
  b.Raw(exif, 33434, tifftest::kRational, 0, {});
  b.Rational(exif, 33437, {{28, 10}});
  const std::vector<uint8_t> in = b.Build();
  std::vector<uint8_t> out, again;
  ASSERT_EQ(0, RewriteTiff(in, &out));
  ASSERT_EQ(0, RewriteTiff(out, &again));
  EXPECT_EQ(out, again);
  EXPECT_EQ(StripData(in), StripData(out));
  MemFile m(out);
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  double f = 0;
  ASSERT_OK(s.get()->GetValue(33437, kZrTypeDoubles, 8, &f, 0));
  EXPECT_DOUBLE_EQ(2.8, f);
}

}  // namespace
