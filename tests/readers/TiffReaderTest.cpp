/*
 * Tests the TIFF side of CZrTiffReader: sniffing, directory and maker note parsing, embedded
 * images, undecoded raw strips and behaviour on damaged input. Most tests assemble a file with
 * TiffBuilder, wrap it in a MemFile, open a reader that writes its findings into a Store, and then
 * query both the store keys and the reader. Ints, Doubles and Text read those keys back. The
 * damage tests check that calls return, whatever their code, while the last group compares results
 * with tiffcp and exiftool and is skipped where those are not installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "readers/CZrTiffReader.h"
#include "readers/base/ZrRawDecodeParams.h"
#include "support/jpeg/JpegFixture.h"
#include "support/raw/RawFileBuilder.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;
using tifftest::TiffBuilder;

namespace {

// Asks for the value's size in bytes first and sizes the vector from it, at four bytes per
// element. A failed read gives an empty vector, so the callers' at(0) throws and the test fails
// instead of comparing a stale or default number.
std::vector<int32_t> Ints(CZrImageInfo* s, uint32_t key) {
  uint32_t size = s->GetValueSize(key, 0);
  std::vector<int32_t> v(size / 4);
  if (Code(s->GetValue(key, 3, size, v.data(), 0))) return {};
  return v;
}
std::vector<double> Doubles(CZrImageInfo* s, uint32_t key) {
  uint32_t size = s->GetValueSize(key, 0);
  std::vector<double> v(size / 8);
  if (Code(s->GetValue(key, 4, size, v.data(), 0))) return {};
  return v;
}
// The buffer has one zero byte more than the value, so the string ends even if the stored text has
// no terminator. Text after an embedded zero is cut off, and a failed read looks the same as an
// empty text.
std::string Text(CZrImageInfo* s, uint32_t key) {
  uint32_t size = s->GetValueSize(key, 0);
  std::vector<char> v(size + 1, 0);
  if (Code(s->GetValue(key, 2, size, v.data(), 0))) return "";
  return std::string(v.data());
}

std::vector<uint8_t> Thumbnail(int w, int h) {
  return jpegfix::Encode(jpegfix::Layout("420", w, h));
}

// A small grey strip image in IFD0.
void StripImage(TiffBuilder& b, int d, int w, int h) {
  // Directory d can be any one in the builder; tests also use this for sub-directories and chained
  // directories. The pixels go into a single strip, with rows per strip equal to the height and
  // the byte count equal to w * h. Pixel values wrap at 256, so pixel 20 holds 260 - 256 = 4.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
  int blob = b.AddBlob(pixels);
  b.Long(d, 256, {static_cast<uint32_t>(w)});
  b.Long(d, 257, {static_cast<uint32_t>(h)});
  b.Short(d, 258, {8});
  b.Short(d, 259, {1});
  b.Short(d, 262, {1});
  b.BlobPointers(d, 273, {blob});
  b.Long(d, 278, {static_cast<uint32_t>(h)});
  b.Long(d, 279, {static_cast<uint32_t>(pixels.size())});
}

TEST(TiffSniff, HeadersAndCompression) {
  struct {
    std::vector<uint8_t> head;
    uint32_t kind;
  } cases[] = {{{'I', 'I', 42, 0, 0, 0, 0, 0}, kZrFileTiff},
               {{'M', 'M', 0, 42, 0, 0, 0, 0}, kZrFileTiff},
               {{'I', 'I', 0, 42, 0, 0, 0, 0}, kZrFileUnknown},
               {{'X', 'X', 42, 0, 0, 0, 0, 0}, kZrFileUnknown}};
  for (auto& c : cases) {
    // The eight header bytes carry a first-directory offset of 0 and are padded to 64. The return
    // code is ignored here because the kind is what counts: 42 has to be stored in the byte order
    // that the first two letters announce.
    std::vector<uint8_t> f = c.head;
    f.resize(64, 0);
    MemFile m(f);
    uint32_t kind = 0;
    Code(CZrTiffReader::Sniff(m.stream(), &kind));
    EXPECT_EQ(c.kind, kind);
  }
  for (auto pair : std::vector<std::pair<uint16_t, uint32_t>>{
           {5, kZrFileTiffLzw}, {7, kZrFileTiffJpeg}, {8, kZrFileTiffDeflate},
           {32773, kZrFileTiffPackBits}, {1, kZrFileTiff}}) {
    // A directory with just a width and a compression tag is enough: the kind follows from the
    // compression value, without strips to read.
    TiffBuilder b(true);
    int d = b.AddIfd();
    b.Long(d, 256, {1});
    b.Short(d, 259, {pair.first});
    MemFile m(b.Build());
    uint32_t kind = 0;
    ASSERT_OK(CZrTiffReader::Sniff(m.stream(), &kind));
    EXPECT_EQ(pair.second, kind);
  }
  uint32_t kind;
  EXPECT_EQ(1014, Code(CZrTiffReader::Sniff(nullptr, &kind)));
}

// IFD0 strips, Exif with a maker note (own header, preview pointer), GPS and
// an IFD1 JPEG thumbnail.
std::vector<uint8_t> FullFile(bool big, const std::vector<uint8_t>& thumb) {
  // AddIfd returns handles, and pointers between directories are set through those handles, so a
  // directory can be referred to before its tags are filled in. The builder works out the real
  // offsets.
  TiffBuilder b(big);
  int ifd0 = b.AddIfd();
  int exif = b.AddIfd();
  int gps = b.AddIfd();
  int ifd1 = b.AddIfd();
  StripImage(b, ifd0, 24, 16);
  b.Ascii(ifd0, 271, "Zerin");
  b.Ascii(ifd0, 272, "ZERIN X");
  b.Short(ifd0, 274, {8});
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointer(ifd0, 34853, gps);
  b.SetNext(ifd0, ifd1);
  b.Rational(exif, 33434, {{1, 60}});
  // The maker note is a TIFF structure of its own, written here in the opposite byte order to the
  // file around it. A reader that carried the outer order into the note would misread its tags.
  TiffBuilder note(!big);
  int nd = note.AddIfd();
  note.Ascii(nd, 0x04, "NORMAL");
  note.Short(nd, 0x91, {3});
  b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  b.Bytes(gps, 0, tifftest::kByte, {2, 2, 0, 0});
  b.Rational(gps, 6, {{1234, 10}});
  int t = b.AddBlob(thumb);
  // IFD1 gets no width or height tags, so the thumbnail size a test reads back has to come from
  // the JPEG data.
  b.Short(ifd1, 259, {6});
  b.BlobPointers(ifd1, 513, {t});
  b.Long(ifd1, 514, {static_cast<uint32_t>(thumb.size())});
  return b.Build();
}

// Backs the Allocate callback. The vector owns the memory, so nobody frees the returned pointer,
// and another call may move the storage and leave an earlier pointer dangling.
std::vector<uint8_t> allocated;
void* ZR_STDCALL Allocate(uint32_t size, uint32_t) {
  allocated.assign(size, 0);
  return allocated.data();
}

// The parameter is the byte order of the outer file: true for big-endian, false for little-endian.
class TiffOpen : public ::testing::TestWithParam<bool> {};

TEST_P(TiffOpen, DirectoriesMakerNoteAndThumbnail) {
  std::vector<uint8_t> thumb = Thumbnail(40, 30);
  ASSERT_FALSE(thumb.empty());
  MemFile m(FullFile(GetParam(), thumb));
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  EXPECT_EQ(kZrFileTiff, reader.GetFileKind());
  EXPECT_EQ(24, Ints(s.get(), 0x10000).at(0));
  // Orientation 8 in IFD0 is reported as a rotation of 270 degrees; the raw file test below covers
  // 6, reported as 90.
  EXPECT_EQ(270.0, Doubles(s.get(), 0x10005).at(0));
  EXPECT_EQ(plavex::kCsGrey8, Ints(s.get(), 0x10002).at(0));
  EXPECT_EQ("ZERIN X", Text(s.get(), 272));
  EXPECT_EQ(1.0 / 60, Doubles(s.get(), 33434).at(0));
  EXPECT_EQ(1, Ints(s.get(), 0x80004).at(0));
  EXPECT_TRUE(s.get()->HasKey(0x91, 3));
  EXPECT_EQ(123.4, Doubles(s.get(), 0x30006).at(0));
  int32_t verdict[2];
  ASSERT_OK(s.get()->GetValue(0x80E04, 269, 8, verdict, 0));
  EXPECT_EQ(50, verdict[0]);

  ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
  int32_t w = 0, h = 0, f = 0;
  ASSERT_OK(reader.GetEmbeddedImageWidth(1, &w));
  ASSERT_OK(reader.GetEmbeddedImageHeight(1, &h));
  ASSERT_OK(reader.GetEmbeddedImageFormat(1, &f));
  EXPECT_EQ(40, w);
  EXPECT_EQ(30, h);
  EXPECT_EQ(plavex::kCsRgb8, f);
  // Embedded images are numbered from 1. With one image present, 2 and 9 are past the end and give
  // 1073, whereas 0 is not a valid number at all and gives 1014.
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageWidth(2, &w)));
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageWidth(9, &w)));
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageWidth(0, &w)));

  // The data is fetched in two calls. With a null data pointer the first call fills in block.size
  // and the kind; the caller then supplies a buffer of that size and repeats the call to receive
  // the JPEG bytes unchanged.
  ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
  ZrEmbeddedImageRequest req = {0, 0, {0, 0, 0}, &block};
  ASSERT_OK(reader.GetEmbeddedImageData(1, &req));
  EXPECT_EQ(1u, req.kind);
  ASSERT_EQ(thumb.size(), block.size);
  std::vector<uint8_t> got(block.size);
  block.data = got.data();
  ASSERT_OK(reader.GetEmbeddedImageData(1, &req));
  EXPECT_EQ(thumb, got);

  Manager mgr;
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(reader.DecodeEmbeddedImage(1, img.get()));
  long rowBytes = 0;
  std::vector<uint8_t> pixels = ReadPixels(img.get(), &rowBytes);
  jpegfix::Decoded ref = jpegfix::DecodeReference(thumb, 1);
  ASSERT_TRUE(ref.ok);
  long width = 0;
  Code(img->GetWidth(&width));
  ASSERT_EQ(40, width);
  int diff = 0;
  // Rows are compared one at a time because the image may pad its rows to rowBytes, while the
  // reference is packed at 40 * 3 = 120 bytes. JPEG decoders may round differently, so a
  // difference of up to 2 per channel is accepted.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40 * 3; ++x) {
      int a = pixels[static_cast<size_t>(y) * rowBytes + x], b = ref.pixels[static_cast<size_t>(y) * 120 + x];
      diff = std::max(diff, std::abs(a - b));
    }
  }
  EXPECT_LE(diff, 2);
}

TEST_P(TiffOpen, RawFileWithTwoSubDirectories) {
  TiffBuilder b(GetParam());
  int ifd0 = b.AddIfd();
  int exif = b.AddIfd();
  int sub1 = b.AddIfd();
  int sub2 = b.AddIfd();
  // The three images have different widths, 8 in IFD0, 16 in the first sub-directory and 64 in the
  // raw one, so the width alone shows which directory the reader picked as main image and which
  // became embedded images 1 and 2.
  StripImage(b, ifd0, 8, 6);
  b.Ascii(ifd0, 271, "Other maker");
  b.Short(ifd0, 274, {6});
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointers(ifd0, 330, {sub1, sub2});
  TiffBuilder note(GetParam());
  int nd = note.AddIfd();
  note.Short(nd, 0x93, {4});
  std::vector<uint8_t> rec;
  // Writes eight 16-bit values in the note's byte order: 10 becomes 0, 10 in a big-endian file and
  // 10, 0 in a little-endian one. The fifth value, 2, is the curve length checked after Open. The
  // table bytes follow directly, and the record is then filled with zeros to 1178 bytes.
  for (uint16_t v : {0, 0, 0, 0, 2, 10, 20, 32}) {
    rec.push_back(static_cast<uint8_t>(GetParam() ? v >> 8 : v));
    rec.push_back(static_cast<uint8_t>(GetParam() ? v : v >> 8));
  }
  const std::vector<uint8_t> table = rawtest::ScrambledTableSpec(rawtest::RawTable::Default());
  rec.insert(rec.end(), table.begin(), table.end());
  rec.resize(1178, 0);
  note.Bytes(nd, 0x96, tifftest::kUndefined, rec);
  b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  StripImage(b, sub1, 16, 12);
  int raw = b.AddBlob(std::vector<uint8_t>(64 * 2 * 4, 0x11));
  b.Long(sub2, 256, {64});
  b.Long(sub2, 257, {4});
  b.Short(sub2, 258, {16});
  b.Short(sub2, 259, {34713});
  b.Short(sub2, 262, {32803});
  b.Short(sub2, 277, {1});
  // Both strips point at the same blob and claim 256 bytes each, so the undecoded data adds up to
  // 512 bytes. That equals 64 samples of 2 bytes over 4 rows.
  b.BlobPointers(sub2, 273, {raw, raw});
  b.Long(sub2, 279, {256, 256});
  b.Bytes(sub2, 33422, tifftest::kByte, {0, 1, 1, 2});
  MemFile m(b.Build());
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  EXPECT_EQ(kZrFileRaw, reader.GetFileKind());
  EXPECT_EQ(64u, reader.GetMainRecord().width);
  EXPECT_EQ(90.0, reader.GetMainRecord().rotation);
  EXPECT_EQ(plavex::kCsBodyMosaic1, reader.GetMainRecord().colorSpace);
  ASSERT_NE(nullptr, reader.GetMainRecord().rawParams);
  EXPECT_EQ(2u, reader.GetMainRecord().rawParams->curveLength);
  EXPECT_EQ(4u, reader.GetMainRecord().rawMode);
  // The main raw directory is not counted as an embedded image; IFD0 comes first and the first
  // sub-directory second.
  EXPECT_EQ(2u, reader.GetEmbeddedImageCount());
  int32_t w = 0;
  ASSERT_OK(reader.GetEmbeddedImageWidth(1, &w));
  EXPECT_EQ(8, w);
  ASSERT_OK(reader.GetEmbeddedImageWidth(2, &w));
  EXPECT_EQ(16, w);
  int32_t verdict[2];
  ASSERT_OK(s.get()->GetValue(0x80E04, 269, 8, verdict, 0));
  EXPECT_EQ(100, verdict[0]);

  Manager mgr;
  ImagePtr img(mgr.NewImage());
  // The undecoded strips: wrong size first, then the right buffer.
  std::vector<uint8_t> buffer(100);
  // A request makes BeginDecode hand over the stored strip bytes. When the size does not match,
  // the call fails with 1014 but writes the needed 512 into req.size, so a caller can size its
  // buffer from the refusal and call again.
  ZrCompressedDataRequest req = {0, 100, 0, buffer.data(), nullptr, 0};
  EXPECT_EQ(1014, Code(reader.BeginDecode(img.get(), &req)));
  EXPECT_EQ(512u, req.size);
  buffer.assign(512, 0);
  req.data = buffer.data();
  ASSERT_OK(reader.BeginDecode(img.get(), &req));
  EXPECT_EQ(16u, req.bits);
  // The buffer was cleared beforehand, so 0x11 in its last byte shows that the second strip was
  // copied behind the first.
  EXPECT_EQ(0x11, buffer[511]);
  // Without a buffer, the request carries an allocation callback instead, and the reader asks it
  // for the full 512 bytes.
  ZrCompressedDataRequest req2 = {0, 0, 0, nullptr, &Allocate, 0};
  ASSERT_OK(reader.BeginDecode(img.get(), &req2));
  EXPECT_EQ(512u, allocated.size());
}

INSTANTIATE_TEST_SUITE_P(BothOrders, TiffOpen, ::testing::Values(false, true));

TEST(TiffMakerNote, UnparsableNoteStaysOpaque) {
  TiffBuilder b;
  int ifd0 = b.AddIfd();
  int exif = b.AddIfd();
  StripImage(b, ifd0, 8, 8);
  b.Ascii(ifd0, 271, "ZERIN");
  b.IfdPointer(ifd0, 34665, exif);
  b.Rational(exif, 33437, {{28, 10}});
  TiffBuilder note;
  int nd = note.AddIfd();
  note.Ascii(nd, 0x04, "FINE");
  note.Short(nd, 0x06, {1});  // a text tag of type SHORT: code 1408
  std::vector<uint8_t> block = tifftest::MakerNoteWithHeader(note);
  // Changing one header byte is enough for the note not to be parsed. Open then still succeeds
  // although the note holds a tag of the wrong type, no parsed note keys appear, and the bytes
  // stay available unchanged under tag 37500. The exposure tag beside the note is read as usual:
  // 28 / 10 = 2.8.
  block[6] = 3;  // unrecognised layout
  b.Bytes(exif, 37500, tifftest::kUndefined, block);
  MemFile m(b.Build());
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  EXPECT_FALSE(s.get()->HasKey(0x80004, 0));
  uint32_t size = s.get()->GetValueSize(37500, 0);
  ASSERT_EQ(block.size(), size);
  std::vector<uint8_t> kept(size);
  ASSERT_OK(s.get()->GetValue(37500, 1, size, kept.data(), 0));
  EXPECT_EQ(block, kept);
  EXPECT_EQ(2.8, Doubles(s.get(), 33437).at(0));
}

TEST(TiffMakerNote, PreviewDirectoryBecomesAnEmbeddedImage) {
  for (bool big : {false, true}) {
    std::vector<uint8_t> preview = Thumbnail(48, 32);
    TiffBuilder note(big);
    int nd = note.AddIfd();
    int pd = note.AddIfd();
    note.Ascii(nd, 0x04, "FINE");
    note.IfdPointer(nd, 0x11, pd);
    int jb = note.AddBlob(preview);
    note.Short(pd, 259, {6});
    note.Rational(pd, 282, {{300, 1}});
    note.BlobPointers(pd, 513, {jb});
    note.Long(pd, 514, {static_cast<uint32_t>(preview.size())});
    // File and note use opposite byte orders in both rounds, so the preview's offset and length
    // have to be read in the note's order.
    TiffBuilder b(!big);
    int ifd0 = b.AddIfd();
    int exif = b.AddIfd();
    StripImage(b, ifd0, 8, 8);
    b.Ascii(ifd0, 271, "Zerin");
    b.IfdPointer(ifd0, 34665, exif);
    b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
    MemFile m(b.Build());
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
    int32_t w = 0, h = 0;
    ASSERT_OK(reader.GetEmbeddedImageWidth(1, &w));
    ASSERT_OK(reader.GetEmbeddedImageHeight(1, &h));
    EXPECT_EQ(48, w);
    EXPECT_EQ(32, h);
    // Offsets inside the note count from the note's own TIFF header, which begins 10 bytes into
    // the tag's value. With the value at 1000 and the blob at 200 within the note, the JPEG would
    // lie at 1000 + 10 + 200 = 1210 in the file.
    EXPECT_EQ(b.ValueOffset(exif, 37500) + 10 + note.BlobOffset(jb), reader.GetEmbeddedRecord(1).jpegOffset);
  }
}

TEST(TiffExifBlock, ThumbnailOfAnExifBlock) {
  std::vector<uint8_t> thumb = Thumbnail(32, 24);
  TiffBuilder b;
  int ifd0 = b.AddIfd();
  int exif = b.AddIfd();
  int ifd1 = b.AddIfd();
  b.Ascii(ifd0, 271, "Other");
  b.IfdPointer(ifd0, 34665, exif);
  b.SetNext(ifd0, ifd1);
  b.Short(exif, 34855, {200});
  int t = b.AddBlob(thumb);
  b.Short(ifd1, 259, {6});
  b.BlobPointers(ifd1, 513, {t});
  b.Long(ifd1, 514, {static_cast<uint32_t>(thumb.size())});
  MemFile m(b.Build());
  Store s;
  int32_t jpegWidth = 1234;
  // Stands for a width that was stored before the Exif block is opened. The key must be declared
  // before it is set, and OpenExifBlock must leave its value alone.
  Code(s.get()->DeclareKey(0x10000));
  Code(s.get()->SetValue(0x10000, 3, 4, &jpegWidth, 0));
  CZrTiffReader reader(m.stream(), s.get());
  ASSERT_OK(reader.OpenExifBlock());
  EXPECT_EQ(kZrFileJpegExif, reader.GetFileKind());
  EXPECT_EQ(1234, Ints(s.get(), 0x10000).at(0));  // the JPEG's own keys stay
  EXPECT_EQ(200, Ints(s.get(), 34855).at(0));
  ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
  int32_t w = 0;
  ASSERT_OK(reader.GetEmbeddedImageWidth(1, &w));
  EXPECT_EQ(32, w);
  EXPECT_EQ(b.BlobOffset(t), reader.GetEmbeddedRecord(1).jpegOffset);
  Manager mgr;
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(reader.DecodeEmbeddedImage(1, img.get()));
  long width = 0, height = 0;
  Code(img->GetWidth(&width));
  Code(img->GetHeight(&height));
  EXPECT_EQ(32, width);
  EXPECT_EQ(24, height);
  EXPECT_EQ(1014, Code(reader.DecodeEmbeddedImage(1, nullptr)));
  EXPECT_EQ(1073, Code(reader.DecodeEmbeddedImage(2, img.get())));
}

// A thumbnail is decoded through a window that runs to the file's end: a
// stored length that says less than the thumbnail holds (written so by some
// tools) still gives the whole image, not one cut at that length, and a
// segment ahead of the frame that spans several of the decoder's smaller
// reads is skipped whole, marker-like bytes and all. Both decoders: the
// in-order one and the progressive one.
TEST(TiffExifBlock, ThumbnailDecodesWholeWhateverItsStoredLength) {
  // Makes 20000 bytes that look like end-of-image markers. Placed in a segment ahead of the frame,
  // they would end the image early for a decoder that searched for markers instead of skipping the
  // segment by its length.
  std::vector<uint8_t> markerBytes;
  for (int i = 0; i < 10000; ++i) markerBytes.insert(markerBytes.end(), {0xFF, 0xD9});
  const struct {
    bool progressive;
    uint32_t length;  // 0: the thumbnail's own
  } cases[] = {{false, 0}, {false, 6000}, {false, 1}, {true, 0}, {true, 6000}, {true, 1}};
  // A stored length of 6000 ends inside the inserted segment, before the frame has begun, and a
  // length of 1 cuts even the two-byte start marker. Either way the whole image has to come out.
  for (const auto& c : cases) {
    jpegfix::EncodeOptions o = jpegfix::Layout("420", 160, 120);
    o.progressive = c.progressive;
    const std::vector<uint8_t> thumb =
        jpegfix::InsertAfterSoi(jpegfix::Encode(o), jpegfix::Segment(0xFFEB, markerBytes), true);
    ASSERT_GT(thumb.size(), 24000u);
    const jpegfix::Decoded ref = jpegfix::DecodeReference(thumb, 1);
    ASSERT_TRUE(ref.ok);
    const uint32_t length = c.length ? c.length : static_cast<uint32_t>(thumb.size());
    SCOPED_TRACE(std::string(c.progressive ? "progressive" : "sequential") + ", stored length " +
                 std::to_string(length));
    TiffBuilder b;
    int ifd0 = b.AddIfd();
    int ifd1 = b.AddIfd();
    b.Ascii(ifd0, 271, "Other");
    b.SetNext(ifd0, ifd1);
    int t = b.AddBlob(thumb);
    b.Short(ifd1, 259, {6});
    b.BlobPointers(ifd1, 513, {t});
    b.Long(ifd1, 514, {length});
    MemFile m(b.Build());
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    ASSERT_OK(reader.OpenExifBlock());
    ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
    Manager mgr;
    // Both passes use the same reader with a fresh image, so whatever the first decode leaves in
    // the reader must not change the second.
    for (int pass = 0; pass < 2; ++pass) {  // measured, then delivered
      ImagePtr img(mgr.NewImage());
      ASSERT_OK(reader.DecodeEmbeddedImage(1, img.get()));
      long rb = 0;
      const std::vector<uint8_t> px = ReadPixels(img.get(), &rb);
      EXPECT_LE(jpegfix::MaxDiff(px.data(), rb, ref.pixels.data(), 160 * 3, 160, 120, 3), 2);
    }
  }
}

// Every truncation and a set of damaged offsets of a full file: an error or
// a success, never a crash.
TEST(TiffBadInput, TruncationsLoopsAndLyingOffsets) {
  std::vector<uint8_t> full = FullFile(false, Thumbnail(16, 16));
  // Each length below 400 is tried, where a single byte can split a header or directory entry;
  // from 400 on the cuts go in steps of 17 to limit the run time. Return codes are dropped on
  // purpose, as some cuts may still open.
  for (size_t cut = 0; cut < full.size(); cut += (cut < 400 ? 1 : 17)) {
    MemFile m(std::vector<uint8_t>(full.begin(), full.begin() + cut));
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    Code(reader.Open());
    reader.GetEmbeddedImageCount();
  }
  for (size_t at = 0; at + 4 <= 600 && at + 4 <= full.size(); ++at) {
    // Each value overwrites four bytes at each position up to 596, aligned or not, and so hits
    // counts, types and offsets alike. The two large values provoke overflow in offset sums, 8
    // points just behind the header, and 0 clears the field.
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFF0u, 8u, 0u}) {
      std::vector<uint8_t> bad = full;
      std::memcpy(&bad[at], &value, 4);
      MemFile m(bad);
      Store s;
      CZrTiffReader reader(m.stream(), s.get());
      Code(reader.Open());
      reader.GetEmbeddedImageCount();
    }
  }
  // The next directory pointing at itself, and at the first directory.
  TiffBuilder b;
  int ifd0 = b.AddIfd();
  int ifd1 = b.AddIfd();
  StripImage(b, ifd0, 4, 4);
  StripImage(b, ifd1, 4, 4);
  b.SetNext(ifd0, ifd1);
  // IFD1 names itself as its successor. Open has to notice the repeat and finish, and IFD1 counts
  // as one embedded image, not one per visit.
  b.SetNext(ifd1, ifd1);
  MemFile m(b.Build());
  Store s;
  CZrTiffReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  EXPECT_EQ(1u, reader.GetEmbeddedImageCount());
  TiffBuilder b2;
  int only = b2.AddIfd();
  StripImage(b2, only, 4, 4);
  // Here the repeat is the main directory itself, which must not show up again as an embedded
  // image.
  b2.SetNext(only, only);
  MemFile m2(b2.Build());
  Store s2;
  CZrTiffReader r2(m2.stream(), s2.get());
  ASSERT_OK(r2.Open());
  EXPECT_EQ(0u, r2.GetEmbeddedImageCount());
  // No first directory.
  std::vector<uint8_t> empty = {'I', 'I', 42, 0, 0, 0, 0, 0};
  MemFile m3(empty);
  Store s3;
  CZrTiffReader r3(m3.stream(), s3.get());
  EXPECT_EQ(1400, Code(r3.Open()));
}

// Deterministic byte damage anywhere in files with every directory kind.
TEST(TiffBadInput, DamagedBytesNeverCrash) {
  std::vector<std::vector<uint8_t>> files = {FullFile(false, Thumbnail(16, 16)),
                                             FullFile(true, Thumbnail(16, 16))};
  // A fixed seed and plain 32-bit wrapping arithmetic give the same damage in each run, so a
  // failing round can be repeated. The shift drops the low bits, which have short periods in this
  // kind of generator and would make the remainders below repeat.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const auto& full : files) {
    for (int round = 0; round < 1500; ++round) {
      std::vector<uint8_t> bad = full;
      // One to four bytes are replaced per round. A new value may equal the old one, so a round
      // can leave a byte as it was.
      int flips = 1 + next() % 4;
      for (int i = 0; i < flips; ++i) bad[next() % bad.size()] = static_cast<uint8_t>(next());
      MemFile m(bad);
      Store s;
      CZrTiffReader reader(m.stream(), s.get());
      Code(reader.Open());
      uint32_t n = reader.GetEmbeddedImageCount();
      for (uint32_t k = 1; k <= n; ++k) {
        // The null data pointer asks for sizes alone. That still makes the reader follow the
        // damaged offsets and lengths of each image it counted.
        ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
        ZrEmbeddedImageRequest req = {0, 0, {0, 0, 0}, &block};
        Code(reader.GetEmbeddedImageData(k, &req));
      }
    }
  }
}

// External tools judge files on disk.
std::string TempPath(const std::string& name) {
  // The process id keeps test runs that share a directory from overwriting each other's files.
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/zrtiff_" + std::to_string(getpid()) + "_" + name;
}
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the statement from being parsed as a
  // function declaration. A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Returns what the command printed, and an empty string if it could not be started. The exit
// status is not passed on, so callers check the number of lines before they use them.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}
// The shell's command -v succeeds when the name can be run; its output is discarded so that the
// test log stays readable.
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(TiffTools, FilesRewrittenByTiffcpReadAsExiftoolReportsThem) {
  if (!HaveTool("tiffcp") || !HaveTool("exiftool")) GTEST_SKIP() << "tiffcp or exiftool missing";
  for (const char* order : {"-B", "-L"}) {
    TiffBuilder b;
    int d = b.AddIfd();
    StripImage(b, d, 33, 21);
    b.Ascii(d, 271, "Zerin");
    b.Ascii(d, 272, "ZERIN TEST");
    b.Ascii(d, 305, "builder");
    b.Rational(d, 282, {{300, 1}});
    b.Rational(d, 283, {{300, 1}});
    b.Short(d, 296, {2});
    b.Short(d, 274, {3});
    std::string src = TempPath("src.tif"), dst = TempPath(std::string("dst") + order + ".tif");
    WriteFile(src, b.Build());
    // The options -B and -L choose the byte order of the output, and -r 7 splits the 21 rows into
    // 3 strips. That is why three usable strips with 33 * 21 = 693 bytes in total are expected
    // below.
    ASSERT_EQ(0, std::system(("tiffcp " + std::string(order) + " -r 7 " + src + " " + dst).c_str()));
    // With -s3 exiftool prints bare values, one per line, and -f prints a dash for a missing tag.
    // The lines therefore keep the order of the request, and tool[n] can be matched to a tag by
    // position.
    std::vector<std::string> tool = Lines(RunTool("exiftool -n -s3 -f -ImageWidth -ImageHeight -Make -Model "
                                              "-Software -XResolution -Orientation -BitsPerSample " + dst));
    ASSERT_EQ(8u, tool.size());
    MemFile m(ReadFile(dst));
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(std::stoi(tool[0]), Ints(s.get(), 0x10000).at(0));
    EXPECT_EQ(std::stoi(tool[1]), Ints(s.get(), 0x10001).at(0));
    EXPECT_EQ(tool[2], Text(s.get(), 271));
    EXPECT_EQ(tool[3], Text(s.get(), 272));
    EXPECT_EQ(std::stod(tool[5]), Doubles(s.get(), 0x10003).at(0));
    // The source file has orientation 3, which corresponds to 180 degrees. If exiftool reported
    // something else, -1.0 would make the comparison fail.
    EXPECT_EQ(tool[6] == "3" ? 180.0 : -1.0, Doubles(s.get(), 0x10005).at(0));
    EXPECT_EQ(std::stoi(tool[7]), Ints(s.get(), 258).at(0));
    EXPECT_EQ(3u, reader.GetMainRecord().GetUsableStripCount());
    EXPECT_EQ(reader.GetMainRecord().GetStripBytesTotal(), 33u * 21u);
    std::remove(src.c_str());
    std::remove(dst.c_str());
  }
}

TEST(TiffTools, SniffedKindsOfTiffcpCompressions) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp missing";
  TiffBuilder b;
  StripImage(b, b.AddIfd(), 16, 16);
  std::string src = TempPath("plain.tif");
  WriteFile(src, b.Build());
  struct {
    const char* option;
    uint32_t kind;
  } cases[] = {{"none", kZrFileTiff}, {"lzw", kZrFileTiffLzw}, {"zip", kZrFileTiffDeflate},
               {"packbits", kZrFileTiffPackBits}};
  // The same pixels are rewritten with each compression, so the differences in the sniffed kind
  // come from tiffcp's output and not from the image.
  for (auto& c : cases) {
    std::string dst = TempPath(std::string("c_") + c.option + ".tif");
    ASSERT_EQ(0, std::system(("tiffcp -c " + std::string(c.option) + " " + src + " " + dst).c_str()));
    MemFile m(ReadFile(dst));
    uint32_t kind = 0;
    ASSERT_OK(CZrTiffReader::Sniff(m.stream(), &kind));
    EXPECT_EQ(c.kind, kind) << c.option;
    std::remove(dst.c_str());
  }
  std::remove(src.c_str());
}

// The APP1 Exif block of a JPEG file, from just after "Exif\0\0".
std::vector<uint8_t> ExifBlockOf(const std::vector<uint8_t>& jpeg) {
  // Starts behind the two-byte start-of-image marker and steps from segment to segment. The walk
  // ends at a byte that is not 0xFF or when fewer than four bytes are left, and the result is then
  // empty.
  size_t p = 2;
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
    uint8_t marker = jpeg[p + 1];
    // Segment lengths are big-endian and include their own two bytes but not the marker, so the
    // next segment begins at p + 2 + length.
    size_t length = (jpeg[p + 2] << 8) | jpeg[p + 3];
    if (marker == 0xE1 && length > 8 && std::memcmp(&jpeg[p + 4], "Exif\0\0", 6) == 0) {
      // Skips marker, length and the six identifier bytes. With p = 2 and length = 256 the block
      // is bytes 12 to 259, which is 256 - 8 = 248 bytes.
      return std::vector<uint8_t>(jpeg.begin() + p + 10, jpeg.begin() + p + 2 + length);
    }
    // Compressed image data follows this segment and cannot be walked by lengths.
    if (marker == 0xDA) break;
    p += 2 + length;
  }
  return {};
}

TEST(TiffTools, ExifWrittenByExiftoolReadsWithItsValues) {
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  std::string path = TempPath("exif.jpg");
  WriteFile(path, jpegfix::Encode(jpegfix::Layout("420", 64, 48)));
  std::string cmd = "exiftool -q -overwrite_original -Make=Zerin -Model='ZERIN E1' -ExposureTime=0.004 "
                    "-FNumber=2.8 -ISO=400 -DateTimeOriginal='2024:05:06 07:08:09' -FocalLength=35 "
                    "-ExposureCompensation=-0.7 -UserComment=hello -GPSLatitude=35.5125 "
                    "-GPSLatitudeRef=S -GPSLongitude=139.25 -GPSLongitudeRef=E -GPSAltitude=12.5 "
                    "-InteropIndex=R98 -ImageDescription=desc " + path;
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::string other = TempPath("exif_mm.jpg");
  WriteFile(other, ReadFile(path));
  // The same values in the other byte order, rewritten by exiftool.
  bool haveOther = std::system(("exiftool -q -overwrite_original -ExifByteOrder=MM " + other +
                                " >/dev/null 2>&1").c_str()) == 0;
  for (const std::string& file : {path, other}) {
    // When exiftool could not rewrite the byte order, the second file is left out and the first
    // still counts.
    if (file == other && !haveOther) continue;
    std::vector<std::string> tool = Lines(RunTool(
        "exiftool -n -s3 -f -Make -Model -ExposureTime -FNumber -ISO -DateTimeOriginal -FocalLength "
        "-ExposureCompensation -UserComment -GPSLatitude -GPSLongitude -GPSAltitude -InteropIndex "
        "-ImageDescription -ExifByteOrder " + file));
    ASSERT_EQ(15u, tool.size());
    std::vector<uint8_t> bytes = ExifBlockOf(ReadFile(file));
    ASSERT_FALSE(bytes.empty());
    // The block must begin directly with the TIFF byte order letter; this also confirms that
    // ExifBlockOf cut it at the right place.
    EXPECT_EQ(tool[14] == "MM" ? 'M' : 'I', bytes[0]);
    MemFile m(bytes);
    Store s;
    CZrTiffReader reader(m.stream(), s.get());
    ASSERT_OK(reader.OpenExifBlock());
    EXPECT_EQ(tool[0], Text(s.get(), 271));
    EXPECT_EQ(tool[1], Text(s.get(), 272));
    EXPECT_DOUBLE_EQ(std::stod(tool[2]), Doubles(s.get(), 33434).at(0));
    EXPECT_DOUBLE_EQ(std::stod(tool[3]), Doubles(s.get(), 33437).at(0));
    EXPECT_EQ(std::stoi(tool[4]), Ints(s.get(), 34855).at(0));
    EXPECT_EQ(tool[5], Text(s.get(), 36867));
    EXPECT_DOUBLE_EQ(std::stod(tool[6]), Doubles(s.get(), 37386).at(0));
    // ExposureBiasValue is held as a record {1, numerator, denominator}.
    int16_t bias[3];
    ASSERT_OK(s.get()->GetValue(37380, 17, 6, bias, 0));
    // The exposure bias is the product of the first two numbers divided by the third: 1, -7, 10
    // gives -0.7. A small tolerance is allowed since exiftool's printed decimal is compared with a
    // quotient.
    EXPECT_NEAR(std::stod(tool[7]), bias[0] * static_cast<double>(bias[1]) / bias[2], 1e-9);
    std::vector<uint8_t> comment(s.get()->GetValueSize(37510, 0));
    ASSERT_OK(s.get()->GetValue(37510, s.get()->GetValueType(37510, 0), comment.size(), comment.data(), 0));
    // The stored comment may be longer than the text exiftool prints, so just as many characters
    // are compared as the tool reported.
    EXPECT_EQ(tool[8], std::string(comment.begin(), comment.end()).substr(0, tool[8].size()));
    std::vector<double> lat = Doubles(s.get(), 0x30002);
    ASSERT_EQ(3u, lat.size());
    // Latitude is kept as unsigned degrees, minutes and seconds, with the hemisphere under a
    // separate key. 35, 30 and 45 give 35 + 0.5 + 0.0125 = 35.5125, and the value 1 under 0x30001
    // makes it negative to match the southern latitude written above. The longitude below is
    // eastern and needs no sign.
    double sign = Ints(s.get(), 0x30001).at(0) == 1 ? -1 : 1;
    EXPECT_NEAR(std::stod(tool[9]), sign * (lat[0] + lat[1] / 60 + lat[2] / 3600), 1e-6);
    std::vector<double> lon = Doubles(s.get(), 0x30004);
    ASSERT_EQ(3u, lon.size());
    EXPECT_NEAR(std::stod(tool[10]), lon[0] + lon[1] / 60 + lon[2] / 3600, 1e-6);
    EXPECT_DOUBLE_EQ(std::stod(tool[11]), Doubles(s.get(), 0x30006).at(0));
    // A dash means that exiftool found no interoperability index in this file, so there is nothing
    // to compare.
    if (tool[12] != "-") {
      EXPECT_EQ(tool[12], Text(s.get(), 1));
    }
    EXPECT_EQ(tool[13], Text(s.get(), 270));
  }
  std::remove(other.c_str());
  std::remove(path.c_str());
}

}  // namespace
