// Metadata as phones and image editors write it, read through the C entry:
// empty blocks that must not refuse the picture, values that are empty or of
// the wrong type, GPS coordinates written as text, long SubSecTime texts, and
// number texts under a host locale with a decimal comma.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/filelib/EntryModule.h"
#include "support/filelib/DecimalCommaLocale.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"
#include "support/tiff/TiffBuilder.h"
#include "zrwin/zrabi.h"

using tifftest::TiffBuilder;
using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

zrtest::ZrflEntryFn Entry() { return zrtest::EntryModule(); }

int Call(int command, uint32_t* block) { return Entry()(command, block); }

std::vector<uint8_t> BaseJpeg() { return jpegfix::Encode(jpegfix::Layout("420", 48, 32)); }

// The JPEG with the segment inserted before its first table.
std::vector<uint8_t> With(const std::vector<uint8_t>& segment) {
  return rewritetest::InsertBefore(BaseJpeg(), 0xDB, segment);
}

// A JPEG whose Exif block is the builder's structure.
std::vector<uint8_t> WithExif(TiffBuilder& tiff) { return With(tifftest::ExifSegment(tiff)); }

class MetadataEntry : public ::testing::Test {
 protected:
  MetadataEntry() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    ASSERT_NE(Entry(), nullptr);
    StartBlock start(StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  // Command 3 on a copy of bytes in memory; the result in *result.
  uint32_t Open(const std::vector<uint8_t>& bytes, int* result) {
    held = bytes;
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(held.data()), static_cast<uint32_t>(held.size())};
    *result = Call(3, block);
    return block[1];
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Call(4, block);
  }
  // The ids command 81 lists.
  std::vector<uint32_t> Ids(uint32_t handle) {
    uint32_t count[4] = {16, handle, 0, 0};
    if (Call(81, count) != 0) return {};
    std::vector<uint32_t> ids(count[2] + 1, 0);
    uint32_t list[4] = {16, handle, 0, ZrPtrToWord(ids.data())};
    if (Call(81, list) != 0) return {};
    ids.resize(list[2]);
    return ids;
  }
  bool Listed(uint32_t handle, uint32_t id) {
    for (uint32_t i : Ids(handle)) {
      if (i == id) return true;
    }
    return false;
  }
  // Command 82 with a buffer of size bytes filled with 0xEE; the result.
  int Read(uint32_t handle, uint32_t id, uint32_t size, std::vector<uint8_t>* buffer, uint32_t* words = nullptr) {
    buffer->assign(size + 16, 0xEE);
    uint32_t block[7] = {28, handle, id, 0xEEEEEEEEu, 0xEEEEEEEEu, size, size ? ZrPtrToWord(buffer->data()) : 0};
    int r = Call(82, block);
    if (words) std::memcpy(words, block, sizeof block);
    return r;
  }
  // A property read the host's way: a query, then a read into a buffer of
  // the size the query reported. The result of the read, or of the query
  // when it fails.
  int ReadAsHost(uint32_t handle, uint32_t id, std::vector<uint8_t>* buffer) {
    uint32_t query[7] = {28, handle, id, 0, 0, 0, 0};
    int r = Call(82, query);
    if (r != 0) return r;
    return Read(handle, id, query[5], buffer);
  }
  std::string Text(uint32_t handle, uint32_t id) {
    std::vector<uint8_t> buffer;
    if (ReadAsHost(handle, id, &buffer) != 0) return "(refused)";
    return reinterpret_cast<const char*>(buffer.data());
  }
  static double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
    double d;
    std::memcpy(&d, &b[at], 8);
    return d;
  }
  static int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  }

  TempFolder tmp;
  ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  std::vector<uint8_t> held;
};

}  // namespace

// An empty block of any kind costs at most its own value: the picture opens,
// decodes and lists its other properties.
TEST_F(MetadataEntry, EmptyBlocksDoNotRefuseThePicture) {
  std::vector<uint8_t> iccEmpty = jpegfix::Bytes("ICC_PROFILE");
  iccEmpty.push_back(1);
  iccEmpty.push_back(1);
  std::vector<uint8_t> xmp = jpegfix::Bytes("http://ns.adobe.com/xap/1.0/");
  TiffBuilder emptyValues;
  {
    int ifd0 = emptyValues.AddIfd(), exif = emptyValues.AddIfd();
    emptyValues.Ascii(ifd0, 271, "Zerin");
    emptyValues.Raw(ifd0, 315, tifftest::kAscii, 0, {});
    emptyValues.IfdPointer(ifd0, 34665, exif);
    emptyValues.Raw(exif, 33437, tifftest::kRational, 0, {});
    emptyValues.Raw(exif, 37510, tifftest::kUndefined, 0, {});
  }
  TiffBuilder emptyNote;
  {
    TiffBuilder note;
    int d = note.AddIfd();
    note.Raw(d, 0x04, tifftest::kAscii, 0, {});
    note.Raw(d, 0x84, tifftest::kRational, 0, {});
    note.Short(d, 0x91, {1, 2, 3});
    int ifd0 = emptyNote.AddIfd(), exif = emptyNote.AddIfd();
    emptyNote.Ascii(ifd0, 271, "Zerin");
    emptyNote.Ascii(ifd0, 272, "ZERIN E1");
    emptyNote.IfdPointer(ifd0, 34665, exif);
    emptyNote.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  }
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t absentId;  // a property the empty block must not bring, or 0
  } rows[] = {
      {"IPTC resource of size 0 beside a digest", With(rewritetest::PhotoshopEmptyIptcSegment()), 33723},
      {"IPTC resource of size 0 alone",
       With(rewritetest::PhotoshopSegment({rewritetest::PhotoshopResource(0x0404, {})})), 33723},
      {"ICC profile chunk without data", With(jpegfix::Segment(0xFFE2, iccEmpty)), 0},
      {"XMP segment without a packet", With(jpegfix::Segment(0xFFE1, xmp)), 0},
      {"COM segment without text", With(jpegfix::Segment(0xFFFE, {})), 0},
      {"APP13 without resources", With(jpegfix::Segment(0xFFED, jpegfix::Bytes("Photoshop 3.0"))), 33723},
      {"Exif values of count 0", WithExif(emptyValues), 0},
      {"maker-note entries of count 0", WithExif(emptyNote), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int r = -1;
    uint32_t handle = Open(row.file, &r);
    EXPECT_EQ(r, 0);
    if (r != 0) continue;
    EXPECT_TRUE(Listed(handle, 256));
    if (row.absentId) {
      EXPECT_FALSE(Listed(handle, row.absentId));
    }
    for (uint32_t id : Ids(handle)) {
      std::vector<uint8_t> buffer;
      const int got = ReadAsHost(handle, id, &buffer);
      EXPECT_TRUE(got == 0 || got == 4) << "property " << id << " answered " << got;
    }
    uint32_t describe[10] = {40, handle};
    EXPECT_EQ(Call(17, describe), 0);
    EXPECT_EQ(describe[3], 48u);
    EXPECT_EQ(Close(handle), 0);
  }
}

namespace {

// An Exif block of a camera's JPEG: IFD0 (Make "Zerin"), the Exif directory
// and the GPS directory, each filled by its function.
template <typename Ifd0, typename Exif, typename Gps>
std::vector<uint8_t> CameraFile(Ifd0 ifd0Entries, Exif exifEntries, Gps gpsEntries) {
  TiffBuilder b;
  int ifd0 = b.AddIfd(), exif = b.AddIfd(), gps = b.AddIfd();
  b.Ascii(ifd0, 271, "Zerin");
  b.Ascii(ifd0, 272, "ZERIN E1");
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointer(ifd0, 34853, gps);
  ifd0Entries(b, ifd0);
  exifEntries(b, exif);
  gpsEntries(b, gps);
  return WithExif(b);
}

void None(TiffBuilder&, int) {}

}  // namespace

// A value the reader could not fill (an entry of count 0 or of the wrong
// type, a text too short to hold a date, a maker-note field outside its
// codes, a GPS value that is not a number) answers 4, as a property the file
// lacks, and leaves the host's buffer as it was. Keys declared without a
// value stay listed by command 81; GPS entries kept for the rewrite are not
// listed.
TEST_F(MetadataEntry, EmptyOrWrongTypedValuesAnswerFourAndWriteNothing) {
  TiffBuilder note;
  {
    int d = note.AddIfd();
    note.Bytes(d, 0x88, tifftest::kUndefined, {7, 9, 0, 0});  // focus fields outside 0-1 and 0-4
  }
  const std::vector<uint8_t> makerNote = tifftest::MakerNoteWithHeader(note);
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t id;
    bool listed;
  } rows[] = {
      {"exposure time as text",
       CameraFile(None, [](TiffBuilder& b, int d) { b.Ascii(d, 33434, "1/250"); }, None), 33434, true},
      {"f-number as text", CameraFile(None, [](TiffBuilder& b, int d) { b.Ascii(d, 33437, "F2.8"); }, None), 33437,
       true},
      {"exposure bias as text", CameraFile(None, [](TiffBuilder& b, int d) { b.Ascii(d, 37380, "+1"); }, None),
       37380, true},
      {"exposure time of count 0",
       CameraFile(None, [](TiffBuilder& b, int d) { b.Raw(d, 33434, tifftest::kRational, 0, {}); }, None), 33434,
       true},
      {"date of four bytes", CameraFile([](TiffBuilder& b, int d) { b.Ascii(d, 306, "200"); }, None, None), 306,
       true},
      {"date of count 0",
       CameraFile([](TiffBuilder& b, int d) { b.Raw(d, 306, tifftest::kAscii, 0, {}); }, None, None), 306, true},
      {"artist of count 0",
       CameraFile([](TiffBuilder& b, int d) { b.Raw(d, 315, tifftest::kAscii, 0, {}); }, None, None), 315, true},
      {"Exif version of count 0",
       CameraFile(None, [](TiffBuilder& b, int d) { b.Raw(d, 36864, tifftest::kUndefined, 0, {}); }, None), 36864,
       true},
      {"focus field outside its codes",
       CameraFile(None, [&](TiffBuilder& b, int d) { b.Bytes(d, 37500, tifftest::kUndefined, makerNote); }, None),
       0x8008A, true},
      {"focus mode outside its codes",
       CameraFile(None, [&](TiffBuilder& b, int d) { b.Bytes(d, 37500, tifftest::kUndefined, makerNote); }, None),
       0x8008B, true},
      {"latitude as a text of no number",
       CameraFile(None, None, [](TiffBuilder& b, int d) { b.Ascii(d, 2, "north of here"); }), 0x30002, false},
      {"longitude with a zero denominator",
       CameraFile(None, None, [](TiffBuilder& b, int d) { b.Rational(d, 4, {{13, 1}, {24, 0}, {10, 1}}); }),
       0x30004, false},
      {"GPS time as text",
       CameraFile(None, None, [](TiffBuilder& b, int d) { b.Ascii(d, 7, "12:34:56"); }), 0x30007, false},
      {"latitude reference of no letter",
       CameraFile(None, None, [](TiffBuilder& b, int d) { b.Ascii(d, 1, "?"); }), 0x30001, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int r = -1;
    uint32_t handle = Open(row.file, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(Listed(handle, row.id), row.listed);
    std::vector<uint8_t> buffer;
    uint32_t words[7];
    EXPECT_EQ(Read(handle, row.id, 0, &buffer, words), 4) << "query";
    EXPECT_EQ(words[4], 0xEEEEEEEEu);
    EXPECT_EQ(Read(handle, row.id, 64, &buffer, words), 4) << "read";
    EXPECT_EQ(words[4], 0xEEEEEEEEu);
    EXPECT_EQ(buffer, std::vector<uint8_t>(80, 0xEE));
    EXPECT_EQ(Close(handle), 0);
  }
}

// GPS coordinates that phones write as ASCII text are read where the text
// has one reading; the property delivers degrees, minutes and seconds.
TEST_F(MetadataEntry, GpsCoordinatesWrittenAsText) {
  std::vector<uint8_t> file = CameraFile(None, None, [](TiffBuilder& b, int d) {
    b.Ascii(d, 1, "N");
    b.Ascii(d, 2, "52,00000,50,00000,34,01180");
    b.Ascii(d, 3, "E");
    b.Ascii(d, 4, "13.0,24.5,0.0");
  });
  int r = -1;
  uint32_t handle = Open(file, &r);
  ASSERT_EQ(r, 0);
  std::vector<uint8_t> latitude, longitude;
  ASSERT_EQ(ReadAsHost(handle, 0x30002, &latitude), 0);
  EXPECT_DOUBLE_EQ(DoubleAt(latitude, 8), 52.0);
  EXPECT_DOUBLE_EQ(DoubleAt(latitude, 16), 50.0);
  EXPECT_NEAR(DoubleAt(latitude, 24), 34.0118, 1e-9);
  ASSERT_EQ(ReadAsHost(handle, 0x30004, &longitude), 0);
  EXPECT_DOUBLE_EQ(DoubleAt(longitude, 8), 13.0);
  EXPECT_DOUBLE_EQ(DoubleAt(longitude, 16), 24.0);
  EXPECT_NEAR(DoubleAt(longitude, 24), 30.0, 1e-9);
  EXPECT_EQ(Close(handle), 0);
}

// Property 306 writes its seconds whatever the length of SubSecTime: phones
// write six digits.
TEST_F(MetadataEntry, DateSecondsWithEveryLengthOfSubSecTime) {
  struct Row {
    const char* subSec;  // null: no SubSecTime
    double seconds;
  } rows[] = {{nullptr, 44.0}, {"25", 44.25}, {"6026", 44.6026}, {"602695", 44.602695},
              {"602695123456", 44.602695123456}, {"", 44.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.subSec ? row.subSec : "none");
    std::vector<uint8_t> file = CameraFile([](TiffBuilder& b, int d) { b.Ascii(d, 306, "2024:05:06 07:08:44"); },
                                           [&](TiffBuilder& b, int d) {
                                             if (row.subSec) b.Ascii(d, 37520, row.subSec);
                                           },
                                           None);
    int r = -1;
    uint32_t handle = Open(file, &r);
    ASSERT_EQ(r, 0);
    std::vector<uint8_t> date;
    ASSERT_EQ(ReadAsHost(handle, 306, &date), 0);
    EXPECT_EQ(IntAt(date, 4), 2024);
    EXPECT_EQ(IntAt(date, 20), 8);
    EXPECT_DOUBLE_EQ(DoubleAt(date, 24), row.seconds);
    EXPECT_EQ(Close(handle), 0);
  }
}

// A host that has set a locale with decimal commas reads the same number
// texts and seconds as any other.
TEST_F(MetadataEntry, NumberTextsReadUnderADecimalCommaLocale) {
  zrtest::DecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << locale.Problem();
  struct Row {
    uint32_t exposure[2], fNumber[2];
    const char* exposureText;
    const char* fNumberText;
  } rows[] = {{{5, 2}, {17, 10}, "2.5", "F1.7"}, {{3, 10}, {56, 10}, "1/3.3", "F5.6"},
              {{1, 250}, {28, 10}, "1/250", "F2.8"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exposureText);
    std::vector<uint8_t> file = CameraFile([](TiffBuilder& b, int d) { b.Ascii(d, 306, "2024:05:06 07:08:44"); },
                                           [&](TiffBuilder& b, int d) {
                                             b.Rational(d, 33434, {{row.exposure[0], row.exposure[1]}});
                                             b.Rational(d, 33437, {{row.fNumber[0], row.fNumber[1]}});
                                             b.Ascii(d, 37520, "602695");
                                           },
                                           None);
    int r = -1;
    uint32_t handle = Open(file, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(Text(handle, 33434), row.exposureText);
    EXPECT_EQ(Text(handle, 33437), row.fNumberText);
    std::vector<uint8_t> date;
    ASSERT_EQ(ReadAsHost(handle, 306, &date), 0);
    EXPECT_DOUBLE_EQ(DoubleAt(date, 24), 44.602695);
    EXPECT_EQ(Close(handle), 0);
  }
}
