// QuickTime reader: movies from the test writer against exiftool and
// libjpeg, the shooting-data values and their tables, the preview, the
// frame, atoms that lie about their sizes and cut files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "readers/CZrQuickTimeReader.h"
#include "support/filelib/TempFolder.h"
#include "support/formats/QuickTimeFixture.h"
#include "support/jpeg/JpegFixture.h"
#include "support/tools/ExternalTool.h"
#include "tests/readers/ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;

namespace {

// Encoded on the first call and kept for the whole run, so a returned reference stays valid and
// later byte comparisons see the very JPEG that was written into the movies.
const std::vector<uint8_t>& Preview() {
  static const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", 80, 60));
  return jpeg;
}
const std::vector<uint8_t>& Frame() {
  static const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("422", 160, 120));
  return jpeg;
}

// Returned by value: each test changes its own copy and writes a new file from it. Preview (80x60,
// 4:2:0) and frame (160x120, 4:2:2) differ in size and sampling, so a reader that mixes them up
// fails the size checks.
qtfix::Options Movie() {
  qtfix::Options o;
  o.preview = Preview();
  o.previewWidth = 80;
  o.previewHeight = 60;
  o.frame = Frame();
  o.width = 160;
  o.height = 120;
  return o;
}

std::vector<uint8_t> Bytes(const qtfix::Options& o) { return qtfix::Write(o).bytes; }

// The string has the full stored size, NULs included, which is why expected texts are spelled with
// '\0' or an explicit length. The '?' fill shows up in a failure message if the store writes less
// than the size it reports.
std::string Text(CZrImageInfo* s, uint32_t key) {
  const uint32_t size = s->GetValueSize(key, 0);
  std::string v(size, '?');
  if (Code(s->GetValue(key, kZrTypeText, size, &v[0], 0))) return "<none>";
  return v;
}
// Answers -12345 when the value is not exactly four bytes or cannot be read. Tables use the same
// number as the expected result where no such integer may exist.
int32_t Int(CZrImageInfo* s, uint32_t key) {
  int32_t v = -12345;
  if (s->GetValueSize(key, 0) != 4 || Code(s->GetValue(key, kZrTypeInts, 4, &v, 0))) return -12345;
  return v;
}
// Checks no size first; a key that is missing or not readable as a double gives -12345, which no
// test expects as a real value.
double Double(CZrImageInfo* s, uint32_t key) {
  double v = -12345;
  if (Code(s->GetValue(key, kZrTypeDoubles, 8, &v, 0))) return -12345;
  return v;
}
// Reads the value under whatever type the store reports, so records of different types compare as
// raw bytes. A missing or unreadable key gives an empty vector.
std::vector<uint8_t> Blob(CZrImageInfo* s, uint32_t key) {
  const uint32_t size = s->GetValueSize(key, 0);
  std::vector<uint8_t> v(size);
  if (!size || Code(s->GetValue(key, s->GetValueType(key, 0), size, v.data(), 0))) return {};
  return v;
}

// Only the store outlives this call; stream and reader are gone on return. It therefore suits
// tests that look at keys, while tests that decode build their own reader.
long OpenMovie(const std::vector<uint8_t>& file, CZrImageInfo* store) {
  MemFile f(file);
  CZrQuickTimeReader reader(f.stream(), store);
  return Code(reader.Open());
}

// Patches a 32-bit big-endian value.
void PutBE32(std::vector<uint8_t>* v, size_t at, uint32_t x) {
  // The highest byte goes first: for x = 0x10000 the shifts 24, 16, 8, 0 write 00 01 00 00.
  // Nothing is bounds-checked, so at + 4 must not pass the end of the vector.
  for (int i = 0; i < 4; ++i) (*v)[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}

}  // namespace

// A file of another type is no error: Sniff answers success and reports the unknown kind. Only a
// file too short to hold the type, or a null stream, gives an error code.
TEST(QuickTimeSniff, PreviewAtomAtOffsetFour) {
  struct {
    const char* type;
    uint32_t kind;
  } cases[] = {{"pnot", kZrFileQuickTime}, {"moov", kZrFileUnknown}, {"ftyp", kZrFileUnknown}};
  for (auto& c : cases) {
    std::vector<uint8_t> bytes = {0, 0, 0, 20};
    // Copies exactly the four type characters, without the literal's NUL. The resize then pads the
    // file to 20 bytes, the size its first field states.
    bytes.insert(bytes.end(), c.type, c.type + 4);
    bytes.resize(20, 0);
    MemFile f(bytes);
    uint32_t kind = 0;
    EXPECT_OK(CZrQuickTimeReader::Sniff(f.stream(), &kind));
    EXPECT_EQ(c.kind, kind) << c.type;
  }
  // Five bytes hold the size but only the first letter of the type, so the comparison with "pnot"
  // cannot be made.
  MemFile shortFile({0, 0, 0, 20, 'p'});
  uint32_t kind = 0;
  EXPECT_EQ(1103, Code(CZrQuickTimeReader::Sniff(shortFile.stream(), &kind)));
  EXPECT_EQ(1014, Code(CZrQuickTimeReader::Sniff(nullptr, &kind)));
}

// The movie header's date, the sample description and the shooting data,
// checked against exiftool where it reads them.
TEST(QuickTimeOpen, MovieKeysMatchExiftool) {
  const std::vector<uint8_t> movie = Bytes(Movie());
  Store store;
  ASSERT_EQ(0, OpenMovie(movie, store.get()));
  CZrImageInfo* s = store.get();
  // Fields are padded with spaces, not zeros: the two blanks before 9 are the separator and the
  // padding of the hour. With its NUL the text takes 20 bytes. Exiftool prints the same moment as
  // 2003:05:07 09:03:01 further down.
  EXPECT_EQ(std::string("2003: 5: 7  9: 3: 1") + '\0', Text(s, 0x0132));
  EXPECT_EQ(160, Int(s, kZrKeyWidth));
  EXPECT_EQ(120, Int(s, kZrKeyHeight));
  EXPECT_EQ(72.0, Double(s, kZrKeyResolution)) << "16.16 fixed point";
  EXPECT_EQ(66, Int(s, 0x80004));
  // Four 32-bit integers, one for each channel. Depth 24 gives 8, 8, 8 and a 0 for the absent
  // fourth.
  const std::vector<uint8_t> bits = Blob(s, 0x0102);
  ASSERT_EQ(16u, bits.size());
  int32_t b[4];
  std::memcpy(b, bits.data(), 16);
  EXPECT_EQ(8, b[0]);
  EXPECT_EQ(8, b[2]);
  EXPECT_EQ(0, b[3]);
  // The skip leaves the test at once, so it stands after the store checks; those run on machines
  // without the tool as well.
  if (!zrtest::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  zrtest::TempFolder tmp;
  // With -a exiftool also reports tags whose name occurs more than once; the group prefix in the
  // lookup then picks the track's own value.
  auto tags = zrtest::ExiftoolTags(tmp.Write("movie.mov", movie), "-a");
  EXPECT_EQ("2003:05:07 09:03:01", tags["QuickTime:ModifyDate"]);
  EXPECT_EQ("160", tags["Track1:ImageWidth"]);
  EXPECT_EQ("120", tags["Track1:ImageHeight"]);
  EXPECT_EQ("72", tags["Track1:XResolution"]);
  EXPECT_EQ("24", tags["Track1:BitDepth"]);
}

TEST(QuickTimeOpen, ShootingData) {
  Store store;
  ASSERT_EQ(0, OpenMovie(Bytes(Movie()), store.get()));
  CZrImageInfo* s = store.get();
  std::string description("ZERIN DIGITAL CAMERA");
  // The text has 20 characters, so four NULs fill the field. The store keeps the padding, and a
  // comparison with the bare literal would fail.
  description.resize(24, '\0');
  EXPECT_EQ(description, Text(s, 0x010E)) << "all 24 bytes";
  EXPECT_EQ(std::string("ZERIN") + '\0', Text(s, 0x010F)) << "stored NUL-terminated";
  // The length argument is needed: without it the string would end at the first NUL and have 6
  // characters instead of 8.
  EXPECT_EQ(std::string("ZR-Q10\0\0", 8), Text(s, 0x0110));
  EXPECT_EQ(0, Int(s, kZrKeyMirror));
  EXPECT_EQ(0.0, Double(s, kZrKeyRotation));
  // Values that come from a division are compared within a few units in the last place, as 1/60
  // has no exact binary form. Zero and 72.0 are exact and use plain equality.
  EXPECT_DOUBLE_EQ(1.0 / 60, Double(s, 0x829A));
  EXPECT_DOUBLE_EQ(2.8, Double(s, 0x829D));
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 1, 0, 3, 0}), Blob(s, 0x9204));
  EXPECT_DOUBLE_EQ(3.0, Double(s, 0x9205));
  EXPECT_EQ(5, Int(s, 0x9207));
  EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}), Blob(s, 0x80005)) << "sunny";
  EXPECT_EQ(1, Int(s, 0x9209));
  EXPECT_DOUBLE_EQ(7.2, Double(s, 0x920A));
  EXPECT_EQ(std::string("ZR Q10 V1.02\0\0\0\0", 16), Text(s, 0x0131)) << "NUL-padded: kept as it is";
  EXPECT_EQ(1, Int(s, kZrKeyPixelFormat));
  EXPECT_EQ(2, Int(s, 0x8822));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0x90, 1}), Blob(s, 0x80002));
  EXPECT_EQ(17, Int(s, 0x80007));
  EXPECT_DOUBLE_EQ(1.5, Double(s, 0x8000A));
  EXPECT_EQ(1, Int(s, 0x80080));
  // The adapter table in TablesAndTheirRefusals does not list this code, so the default movie is
  // what covers it.
  EXPECT_EQ(0x1002, Int(s, 0x80082));
  EXPECT_DOUBLE_EQ(1.25, Double(s, 0x80085));
  EXPECT_DOUBLE_EQ(3.5, Double(s, 0x80086));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}), Blob(s, 0x80088));
  EXPECT_EQ(0, Int(s, 0x80003));
  EXPECT_EQ(3, Int(s, 0x80006));
}

TEST(QuickTimeOpen, SampleDescriptionValues) {
  // The expected bits follow three patterns. Depths 8 and 24 are shared by three channels, rounded
  // down (8 / 3 = 2, 24 / 3 = 8). Depth 32 is shared by four. For 34 and 40 the part above 32
  // fills all four places (34 - 32 = 2, 40 - 32 = 8).
  struct {
    uint16_t depth;
    int32_t bits[4];
  } depths[] = {{24, {8, 8, 8, 0}}, {32, {8, 8, 8, 8}}, {40, {8, 8, 8, 8}}, {34, {2, 2, 2, 2}}, {8, {2, 2, 2, 0}}};
  for (auto& d : depths) {
    qtfix::Options o = Movie();
    o.depth = d.depth;
    Store store;
    ASSERT_EQ(0, OpenMovie(Bytes(o), store.get()));
    std::vector<uint8_t> expected(16);
    std::memcpy(expected.data(), d.bits, 16);
    EXPECT_EQ(expected, Blob(store.get(), 0x0102)) << d.depth;
  }
  // Only exact steps have a code. 0x3FF and 0x400 lie one apart yet give 68 and 69, so dividing by
  // 0x100 would not do. 0x250 lies between two steps: the movie still opens, but no integer can be
  // read under the key.
  struct {
    uint32_t quality;
    int32_t code;
  } qualities[] = {{0, 64}, {0x100, 65}, {0x300, 67}, {0x3FF, 68}, {0x400, 69}, {0x250, -12345}};
  for (auto& q : qualities) {
    qtfix::Options o = Movie();
    o.spatialQuality = q.quality;
    Store store;
    ASSERT_EQ(0, OpenMovie(Bytes(o), store.get()));
    EXPECT_EQ(q.code, Int(store.get(), 0x80004)) << q.quality;
  }
  qtfix::Options o = Movie();
  // The upper half 0x012C is 300, the lower half 0x8000 is half of 65536. Reading only the integer
  // part would give 300.
  o.resolution = 0x012C8000;  // 300.5
  Store store;
  ASSERT_EQ(0, OpenMovie(Bytes(o), store.get()));
  EXPECT_EQ(300.5, Double(store.get(), kZrKeyResolution));
}

TEST(QuickTimeOpen, DatesAndTheirFormat) {
  // Room for 19 characters and the NUL.
  char text[20];
  // QuickTime counts seconds from 1904, and 2082844800 of them lie before 1970. Here 3135142981 -
  // 2082844800 = 1052298181, which is 12179 days and 32581 seconds: 7 May 2003, 9:03:01.
  CZrQuickTimeReader::FormatDate(3135142981u, text);
  EXPECT_STREQ("2003: 5: 7  9: 3: 1", text);
  // A time before 1970 gets a fixed text padded with zeros. That sets it apart from a true 1970
  // date, which is padded with spaces as in the next case.
  CZrQuickTimeReader::FormatDate(1000, text);
  EXPECT_STREQ("1970:01:01 00:00:00", text);
  CZrQuickTimeReader::FormatDate(2082844800u, text);
  EXPECT_STREQ("1970: 1: 1  0: 0: 0", text);
  // The last second a signed 32-bit Unix time can hold. The sum, 4230328447, still fits the
  // unsigned 32-bit argument.
  CZrQuickTimeReader::FormatDate(2082844800u + 0x7FFFFFFFu, text);
  EXPECT_STREQ("2038: 1:19  3:14: 7", text);
}

// The tables differ in how they treat unknown input: a white balance of 7 makes Open fail with
// 1403, while a lens adapter of 6 is accepted and stored as 0.
TEST(QuickTimeOpen, TablesAndTheirRefusals) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain function pointer, so each row carries its
    // own change to the shooting data.
    void (*change)(qtfix::Shooting*);
    long code;
  } cases[] = {
      {"white balance 7", [](qtfix::Shooting* s) { s->whiteBalance = 7; }, 1403},
      {"focus mode 3", [](qtfix::Shooting* s) { s->focusMode = 3; }, 1403},
      {"adjustment 7", [](qtfix::Shooting* s) { s->adjustment = 7; }, 1403},
      {"field 334 of 5", [](qtfix::Shooting* s) { s->field334 = 5; }, 1403},
  };
  for (const Case& c : cases) {
    qtfix::Options o = Movie();
    c.change(&o.shooting);
    Store store;
    EXPECT_EQ(c.code, OpenMovie(Bytes(o), store.get())) << c.what;
    EXPECT_EQ(5, Int(store.get(), 0x9207)) << "keys of the fields before stay: " << c.what;
  }
  // Open stops at the refused field. Its own key is not stored and neither is 0x9209, which a good
  // movie has, so a caller that gets 1403 holds a partly filled store.
  Store before;
  qtfix::Options o = Movie();
  o.shooting.whiteBalance = 7;
  EXPECT_EQ(1403, OpenMovie(Bytes(o), before.get()));
  EXPECT_FALSE(before.get()->HasKey(0x80005, 0));
  EXPECT_FALSE(before.get()->HasKey(0x9209, 0));

  // The last two bytes carry the speed, low byte first: 3200 is 0x0C80 and gives 80 0C, 1600 is
  // 0x0640 and gives 40 06. The first two bytes vary as well, so the whole record is compared.
  struct {
    uint16_t iso;
    std::vector<uint8_t> record;
  } isos[] = {{3200, {1, 0, 0x80, 0x0C}}, {0, {0x09, 0x80, 0, 0}}, {1600, {0, 0, 0x40, 6}}};
  for (auto& i : isos) {
    qtfix::Options q = Movie();
    q.shooting.iso = i.iso;
    Store store;
    ASSERT_EQ(0, OpenMovie(Bytes(q), store.get()));
    EXPECT_EQ(i.record, Blob(store.get(), 0x80002)) << i.iso;
  }
  struct {
    uint16_t value;
    int32_t code;
  } balances[] = {{0, 0}, {1, 7}, {3, 1}, {4, 2}, {5, 6}, {6, 4}};
  for (auto& b : balances) {
    qtfix::Options q = Movie();
    q.shooting.whiteBalance = b.value;
    Store store;
    ASSERT_EQ(0, OpenMovie(Bytes(q), store.get()));
    std::vector<uint8_t> record = Blob(store.get(), 0x80005);
    ASSERT_EQ(8u, record.size());
    int32_t code;
    // The code is the first four of the record's eight bytes; memcpy reads it without relying on
    // the alignment of the byte buffer.
    std::memcpy(&code, record.data(), 4);
    EXPECT_EQ(b.code, code) << b.value;
  }
  struct {
    uint16_t adapter;
    int32_t code;
  } adapters[] = {{0, 0}, {1, 0x1001}, {3, 0x2001}, {4, 0x3001}, {5, 0x3002}, {6, 0}};
  for (auto& a : adapters) {
    qtfix::Options q = Movie();
    q.shooting.lensAdapter = a.adapter;
    Store store;
    ASSERT_EQ(0, OpenMovie(Bytes(q), store.get()));
    EXPECT_EQ(a.code, Int(store.get(), 0x80082)) << a.adapter;
  }
}

// Image adjustment 6 (black and white) sets the colour mode; the field of
// key 0x80006 is read at its own offset all the same.
TEST(QuickTimeOpen, BlackAndWhiteAdjustmentReadsItsOwnFields) {
  qtfix::Options o = Movie();
  o.shooting.adjustment = 6;
  // The value 3 must not reach key 0x80003: with adjustment 6 the key reads 1. The second movie
  // sets adjustment 0 and colour field 1, and there the key follows the field.
  o.shooting.colourField = 3;
  o.shooting.field334 = 2;
  Store store;
  ASSERT_EQ(0, OpenMovie(Bytes(o), store.get()));
  EXPECT_EQ(266, Int(store.get(), 0x80080));
  EXPECT_EQ(1, Int(store.get(), 0x80003));
  EXPECT_EQ(2, Int(store.get(), 0x80006));
  o.shooting.adjustment = 0;
  o.shooting.colourField = 1;
  Store colour;
  ASSERT_EQ(0, OpenMovie(Bytes(o), colour.get()));
  EXPECT_EQ(1, Int(colour.get(), 0x80003));
}

TEST(QuickTimeOpen, ZeroDenominatorsAndOtherTexts) {
  qtfix::Options o = Movie();
  // Four fractions with a zero denominator and different numerators. Open must neither fail nor
  // store an infinity: the doubles read back as 0.0 and the numerators are dropped.
  o.shooting.exposureTime = {1, 0};
  o.shooting.exposureBias = {7, 0};
  o.shooting.value314 = {5, 0};
  o.shooting.focalLength = {3, 0};
  o.shooting.description = "Another camera";
  o.shooting.orientation = 6;
  Store store;
  ASSERT_EQ(0, OpenMovie(Bytes(o), store.get()));
  EXPECT_EQ(0.0, Double(store.get(), 0x829A));
  EXPECT_EQ(0.0, Double(store.get(), 0x80085));
  EXPECT_EQ(0.0, Double(store.get(), 0x920A));
  EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 1, 0}), Blob(store.get(), 0x9204));
  EXPECT_FALSE(store.get()->HasKey(0x010F, 0)) << "Make only for the maker's text";
  // Orientation 6 in Exif terms is a quarter turn clockwise, stored here as degrees.
  EXPECT_EQ(90.0, Double(store.get(), kZrKeyRotation));
  // A description that fills its 24 bytes gains a NUL.
  o.shooting.description = "ABCDEFGHIJKLMNOPQRSTUVWX";
  // The stored text grows to 25 bytes. The shorter descriptions already end in a NUL inside their
  // field and stay at 24.
  Store full;
  ASSERT_EQ(0, OpenMovie(Bytes(o), full.get()));
  EXPECT_EQ(o.shooting.description + '\0', Text(full.get(), 0x010E));
}

TEST(QuickTimePreview, DataSizeAndDecode) {
  const std::vector<uint8_t> movie = Bytes(Movie());
  MemFile f(movie);
  Store store;
  CZrQuickTimeReader reader(f.stream(), store.get());
  // Open is not called in this test. Count and format are answered all the same, and the width and
  // height calls below have to get at the file by themselves.
  EXPECT_EQ(1u, reader.GetEmbeddedImageCount());
  int32_t v = 0;
  EXPECT_OK(reader.GetEmbeddedImageFormat(1, &v));
  EXPECT_EQ(plavex::kCsRgb8, v);
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageFormat(2, &v)));
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageWidth(2, &v)));
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageHeight(1, nullptr)));
  ASSERT_OK(reader.GetEmbeddedImageWidth(1, &v));
  EXPECT_EQ(80, v);
  ASSERT_OK(reader.GetEmbeddedImageHeight(1, &v));
  EXPECT_EQ(60, v);

  // A tagged block without a buffer is a question for the size; the call fills in block.size and
  // copies nothing.
  ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
  ZrEmbeddedImageRequest request = {0, 0, {0, 0, 0}, &block};
  ASSERT_OK(reader.GetEmbeddedImageData(1, &request));
  EXPECT_EQ(1u, request.kind);
  EXPECT_EQ(Preview().size(), block.size);
  // Eight spare bytes of 0xEE follow the JPEG, and the check after the copy shows that the first
  // of them was not touched.
  std::vector<uint8_t> bytes(block.size + 8, 0xEE);
  block.data = bytes.data();
  block.size = static_cast<uint32_t>(Preview().size()) - 1;
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageData(1, &request))) << "a buffer that says it is too small";
  // A size of 0 together with a buffer does not count as too small: the data is copied, and the
  // caller answers for the room.
  block.size = 0;
  ASSERT_OK(reader.GetEmbeddedImageData(1, &request));
  EXPECT_TRUE(std::equal(Preview().begin(), Preview().end(), bytes.begin()));
  EXPECT_EQ(0xEE, bytes[Preview().size()]);
  // Image numbers start at 1. A wrong number gives 1073 here and in DecodeEmbeddedImage, but 1014
  // in the format and width calls.
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageData(2, &request)));
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageData(1, nullptr)));
  ZrDataBlock untagged = {0, 0, nullptr};
  ZrEmbeddedImageRequest bad = {0, 0, {0, 0, 0}, &untagged};
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageData(1, &bad)));
  ZrEmbeddedImageRequest decodeKind = {2, 0, {0, 0, 0}, &block};
  EXPECT_EQ(1014, Code(reader.GetEmbeddedImageData(1, &decodeKind)));
  // Without a block the request only asks which kind of data there is.
  ZrEmbeddedImageRequest ask = {0, 0, {0, 0, 0}, nullptr};
  EXPECT_OK(reader.GetEmbeddedImageData(1, &ask));
  EXPECT_EQ(1u, ask.kind);

  // Decoding the preview opens the file first.
  MemFile g(movie);
  CZrQuickTimeReader fresh(g.stream(), nullptr);
  Manager m;
  ImagePtr img(m.NewImage());
  ASSERT_OK(fresh.DecodeEmbeddedImage(1, img.get()));
  EXPECT_EQ(1073, Code(fresh.DecodeEmbeddedImage(2, img.get())));
  jpegfix::Decoded ref = jpegfix::DecodeReference(Preview(), 1);
  ASSERT_TRUE(ref.ok);
  long rowBytes = 0;
  std::vector<uint8_t> got = ReadPixels(img.get(), &rowBytes);
  // Rows of the image may be padded, so its own row size is passed beside the packed width * 3 of
  // the reference. A difference of 2 leaves room for rounding between decoders.
  EXPECT_LE(jpegfix::MaxDiff(got.data(), rowBytes, ref.pixels.data(), ref.width * 3, ref.width, ref.height, 3), 2);
}

// A preview atom too short for its JPEG: the preview operations answer
// 1073, the movie still opens.
TEST(QuickTimePreview, ShortPreviewAtom) {
  qtfix::Options o = Movie();
  o.preview.clear();
  std::vector<uint8_t> movie = Bytes(o);
  // 236 bytes hold an empty preview; cut the atom to 200 by moving the
  // rest of the file up.
  qtfix::Movie layout = qtfix::Write(o);
  const uint32_t s1 = layout.previewStart;
  // Keeps 200 bytes of the atom, drops the next 36 and closes the gap. The size field is patched
  // to match, so a walk still lands on the following atom and only the preview is at fault.
  std::vector<uint8_t> cut(movie.begin(), movie.begin() + s1 + 200);
  cut.insert(cut.end(), movie.begin() + s1 + 236, movie.end());
  PutBE32(&cut, s1, 200);
  for (const std::vector<uint8_t>* file : {&movie, &cut}) {
    MemFile f(*file);
    Store store;
    CZrQuickTimeReader reader(f.stream(), store.get());
    ASSERT_OK(reader.Open());
    ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
    ZrEmbeddedImageRequest request = {0, 0, {0, 0, 0}, &block};
    EXPECT_EQ(1073, Code(reader.GetEmbeddedImageData(1, &request)));
    // The failed call leaves the size at 0, so a caller cannot take it for a length to allocate.
    EXPECT_EQ(0u, block.size);
    Manager m;
    ImagePtr img(m.NewImage());
    EXPECT_NE(0, Code(reader.DecodeEmbeddedImage(1, img.get())));
  }
  // A reader that was never opened gives the same 1073 when the width is the first thing asked of
  // it.
  MemFile f(cut);
  CZrQuickTimeReader reader(f.stream(), nullptr);
  int32_t v = 0;
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageWidth(1, &v)));
}

// One band delivers the whole frame, at full size whatever the scale.
TEST(QuickTimeFrame, OneBandDeliversTheFrame) {
  const std::vector<uint8_t> movie = Bytes(Movie());
  jpegfix::Decoded ref = jpegfix::DecodeReference(Frame(), 1);
  ASSERT_TRUE(ref.ok);
  for (uint32_t scale : {1u, 4u}) {
    MemFile f(movie);
    CZrQuickTimeReader reader(f.stream(), nullptr);
    Manager m;
    ImagePtr img(m.NewImage());
    ASSERT_OK(reader.BeginDecodeScaled(img.get(), scale, nullptr));
    long w = 0, h = 0, cs = 0;
    Code(img->GetWidth(&w));
    Code(img->GetHeight(&h));
    Code(img->GetColorSpace(&cs));
    EXPECT_EQ(160, w) << "sized at BeginDecode";
    EXPECT_EQ(120, h);
    EXPECT_EQ(plavex::kCsRgb8, cs);
    // BeginDecode has already sized the image, but the pixels arrive only with the band, so the
    // decode must not count as done yet.
    EXPECT_FALSE(reader.IsDecodeDone());
    ASSERT_OK(reader.DecodeBand());
    EXPECT_TRUE(reader.IsDecodeDone());
    long rowBytes = 0;
    std::vector<uint8_t> got = ReadPixels(img.get(), &rowBytes);
    EXPECT_LE(jpegfix::MaxDiff(got.data(), rowBytes, ref.pixels.data(), ref.width * 3, ref.width, ref.height, 3), 2);
  }
  // On demand, any band decodes the frame once.
  MemFile f(movie);
  CZrQuickTimeReader reader(f.stream(), nullptr);
  // A band needs a decode that has begun; before that the call answers 1003.
  EXPECT_EQ(1003, Code(reader.DecodeBandAt(0)));
  Manager m;
  ImagePtr img(m.NewImage());
  ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
  ASSERT_OK(reader.DecodeBandAt(3));
  EXPECT_TRUE(reader.IsDecodeDone());
  // The band number has no effect: 3 decoded the whole frame, and asking for 0 afterwards succeeds
  // with nothing left to do.
  EXPECT_OK(reader.DecodeBandAt(0));
  EXPECT_EQ(1014, Code(reader.BeginDecode(nullptr, nullptr)));
  EXPECT_EQ(1013, Code(reader.Rewrite(nullptr)));
  EXPECT_EQ(1013, Code(reader.RewriteWithImageSources(nullptr, nullptr, 0)));
  EXPECT_EQ(1013, Code(reader.RewriteWithImageDescriptors(nullptr, nullptr, 0)));
}

// A sample description that disagrees with the frame: the image and the
// size keys are the frame's; a grey frame gives a grey image whatever the
// colour code says.
TEST(QuickTimeFrame, FrameGeometryWins) {
  qtfix::Options o = Movie();
  o.width = 640;
  o.height = 480;
  o.frame = jpegfix::Encode(jpegfix::Layout("grey", 48, 32));
  // The code still reaches its own key as 3, although the image itself follows the one-channel
  // JPEG.
  o.shooting.colourCode = 3;
  MemFile f(Bytes(o));
  Store store;
  CZrQuickTimeReader reader(f.stream(), store.get());
  Manager m;
  ImagePtr img(m.NewImage());
  ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
  long w = 0, h = 0, cs = 0;
  Code(img->GetWidth(&w));
  Code(img->GetHeight(&h));
  Code(img->GetColorSpace(&cs));
  EXPECT_EQ(48, w);
  EXPECT_EQ(32, h);
  EXPECT_EQ(plavex::kCsGrey8, cs);
  EXPECT_EQ(48, Int(store.get(), kZrKeyWidth));
  EXPECT_EQ(32, Int(store.get(), kZrKeyHeight));
  EXPECT_EQ(3, Int(store.get(), kZrKeyPixelFormat));
  ASSERT_OK(reader.DecodeBand());
  // A frame that is no JPEG: the movie opens with the description's size,
  // the decode fails.
  o.frame.assign(500, 0x55);
  MemFile g(Bytes(o));
  Store other;
  CZrQuickTimeReader broken(g.stream(), other.get());
  ASSERT_OK(broken.Open());
  EXPECT_EQ(640, Int(other.get(), kZrKeyWidth));
  // A frame that is no JPEG fails here, before a band is asked for. The half frame in
  // EveryCutGivesAResultCode passes this step and fails in DecodeBand.
  EXPECT_NE(0, Code(broken.BeginDecode(img.get(), nullptr)));
}

TEST(QuickTimeOpen, WalksReachTheSampleDescription) {
  // An "iods" atom is optional in a movie. With and without it the atoms after it sit at different
  // offsets, so the reader has to step by size and type, not by position.
  for (bool iods : {true, false}) {
    qtfix::Options o = Movie();
    o.iods = iods;
    Store store;
    ASSERT_EQ(0, OpenMovie(Bytes(o), store.get())) << iods;
    EXPECT_EQ(66, Int(store.get(), 0x80004));
  }
}

// Atoms that lie about their sizes end every walk with 1072.
TEST(QuickTimeBadInput, LyingAtomSizes) {
  const qtfix::Movie good = qtfix::Write(Movie());
  struct Case {
    const char* what;
    size_t at;
    // The format gives sizes 0 and 1 a meaning (up to the end of the file, and a 64-bit size to
    // follow), but this reader refuses both. The huge sizes would wrap in 32 bits: a start of
    // 0x200 plus 0xFFFFFF00 is 0x100, which looks like a position inside the file.
    uint32_t size;
  } cases[] = {
      {"preview atom of size 0", 0, 0},
      {"preview atom of size 1", 0, 1},
      {"preview picture of size 7", good.previewStart, 7},
      {"movie data of size 0", good.movieDataStart, 0},
      {"movie data past the file", good.movieDataStart, 0xFFFFFF00u},
      {"preview past the file", good.previewStart, 0x7FFFFFF0u},
      {"movie atom of size 4", good.movieStart, 4},
      {"movie atom past the file", good.movieStart, 0x10000},
      {"movie header of size 12", good.movieStart + 8, 12},
      {"movie header of size 0", good.movieStart + 8, 0},
      {"sample description of size 60", good.sampleStart, 60},
  };
  for (const Case& c : cases) {
    // A new copy for each row, so that one wrong size is tested at a time.
    std::vector<uint8_t> bytes = good.bytes;
    PutBE32(&bytes, c.at, c.size);
    Store store;
    EXPECT_EQ(1072, OpenMovie(bytes, store.get())) << c.what;
  }
  // Every atom of the movie with a size of 0, 1, 7, or one past its parent.
  for (const auto& atom : good.atoms) {
    for (uint32_t size : {0u, 1u, 7u, atom.second + 1}) {
      std::vector<uint8_t> bytes = good.bytes;
      PutBE32(&bytes, atom.first, size);
      Store store;
      const long code = OpenMovie(bytes, store.get());
      // Both codes are allowed because the reader need not depend on each atom: a wrong size in
      // one it does not use may go unnoticed. Another code, or a crash, is a failure.
      EXPECT_TRUE(code == 1072 || code == 0) << atom.first << " size " << size << ": " << code;
    }
  }
  // No "udta" in the movie atom.
  qtfix::Options o = Movie();
  o.userData = false;
  Store store;
  EXPECT_EQ(1072, OpenMovie(Bytes(o), store.get()));
  // A "udta" too short for the shooting data.
  std::vector<uint8_t> bytes = good.bytes;
  // The file is cut inside the shooting data, then the sizes of "udta" and of the movie atom are
  // made to agree with the cut. The walk itself finds nothing wrong, so the 1072 comes from the
  // missing length. The resize must come first, as the movie size is taken from the new end.
  bytes.resize(good.userDataStart + 200);
  PutBE32(&bytes, good.userDataStart, 200);
  PutBE32(&bytes, good.movieStart, static_cast<uint32_t>(bytes.size() - good.movieStart));
  Store shortData;
  EXPECT_EQ(1072, OpenMovie(bytes, shortData.get()));
}

TEST(QuickTimeBadInput, EveryCutGivesAResultCode) {
  const qtfix::Movie good = qtfix::Write(Movie());
  std::vector<size_t> cuts;
  for (const auto& atom : good.atoms) {
    // Cuts before the atom, inside its size field, between size and type, right after the header
    // and one byte into the content. The line below adds the cut one byte short of the atom's end.
    for (size_t d : {0u, 1u, 4u, 8u, 9u}) cuts.push_back(atom.first + d);
    cuts.push_back(atom.first + atom.second - 1);
  }
  // An odd step moves the cuts through all alignments, so they also fall inside 16-bit and 32-bit
  // fields.
  for (size_t step = 0; step < good.bytes.size(); step += 37) cuts.push_back(step);
  for (size_t cut : cuts) {
    // A cut at or past the end would leave the file whole, where success is right, and would take
    // the iterator out of range.
    if (cut >= good.bytes.size()) continue;
    std::vector<uint8_t> part(good.bytes.begin(), good.bytes.begin() + static_cast<long>(cut));
    MemFile f(part);
    Store store;
    CZrQuickTimeReader reader(f.stream(), store.get());
    EXPECT_NE(0, Code(reader.Open())) << cut;
    Manager m;
    ImagePtr img(m.NewImage());
    // The same reader is used on after its failed Open. The later calls must fail too and not work
    // from what was read before the cut.
    EXPECT_NE(0, Code(reader.BeginDecode(img.get(), nullptr))) << cut;
    EXPECT_NE(0, Code(reader.DecodeEmbeddedImage(1, img.get()))) << cut;
  }
  // A frame cut inside the movie data: the movie opens, the frame fails.
  qtfix::Options o = Movie();
  // The frame is halved before the movie is written, so the atom sizes are true and only the JPEG
  // data ends early.
  o.frame.resize(o.frame.size() / 2);
  MemFile f(Bytes(o));
  CZrQuickTimeReader reader(f.stream(), nullptr);
  Manager m;
  ImagePtr img(m.NewImage());
  ASSERT_OK(reader.BeginDecode(img.get(), nullptr));
  EXPECT_NE(0, Code(reader.DecodeBand()));
  // A failed band must not mark the decode as done, or a loop that waits for the end would take a
  // broken image for a finished one.
  EXPECT_FALSE(reader.IsDecodeDone());
}
