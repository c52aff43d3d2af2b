/*
 * Tests the directory classes for image, Exif, interoperability and GPS data on TIFF structures
 * assembled by TiffBuilder, mostly in both byte orders. A reader gets its store, stream and byte
 * order through Init, then directoryOffset, and Read fills the store. For writing, directoryOffset
 * is instead the position of the pointer to patch, here 4, and the stream is first moved to 16,
 * where the directory will stand. Round trips read the output at 16 into a second store and
 * compare.
 */
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cmath>

#include "readers/base/CZrTiffImageRecord.h"
#include "support/filelib/DotlessILocale.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/tiffmeta/TiffTestUtil.h"
#include "tiffmeta/CZrExifIfd.h"
#include "tiffmeta/CZrGpsIfd.h"
#include "tiffmeta/CZrImageIfd.h"
#include "tiffmeta/CZrInteropIfd.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

using namespace tifftest;

namespace {

// Builds the file and points an image directory reader at its first directory. IfdOffset needs the
// layout that Build makes in the initialiser of file. file and store are declared before ifd,
// which is handed their addresses, so they outlive it. The byte order comes from the file's first
// byte, M for big-endian.
struct ImageRead {
  explicit ImageRead(TiffBuilder& b, uint32_t spare = 0) : file(b.Build(), spare) {
    ifd.Init(0, store.info, &file.stream, file.data[0] == 'M');
    ifd.directoryOffset = b.IfdOffset(0);
  }
  MemFile file;
  Store store;
  CZrImageIfd ifd;
  CZrTiffImageRecord record;
};

// A 16 x 8 grey image at 8 bits, 128 bytes in all, with the strips given as blob indices. The byte
// counts are written as 0, so the reader has to find the strip sizes itself.
void AddStripImage(TiffBuilder& b, int d, std::vector<int> strips) {
  b.Long(d, 256, {16});
  b.Long(d, 257, {8});
  b.Short(d, 258, {8});
  b.Short(d, 262, {1});
  b.BlobPointers(d, 273, strips);
  std::vector<uint32_t> counts(strips.size(), 0);
  b.Long(d, 279, counts);
}

class ImageIfd : public ::testing::TestWithParam<bool> {};

TEST_P(ImageIfd, StripsTextsAndUnknownTags) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  // The blobs hold 40 + 40 + 48 = 128 bytes, just the 16 x 8 image, and their even sizes keep
  // padding out of the distances between strips.
  int s0 = b.AddBlob(std::vector<uint8_t>(40, 1));
  int s1 = b.AddBlob(std::vector<uint8_t>(40, 2));
  int s2 = b.AddBlob(std::vector<uint8_t>(48, 3));
  AddStripImage(b, d, {s0, s1, s2});
  b.Ascii(d, 271, "Zerin");
  b.Ascii(d, 272, "ZERIN R7S");
  b.Short(d, 274, {6});
  b.Rational(d, 282, {{11811, 100}});
  b.Short(d, 296, {3});
  b.Long(d, 50000, {1, 2});
  ImageRead r(b);
  ASSERT_EQ(nullptr, r.ifd.Read(&r.record, 1));
  EXPECT_EQ(16u, r.record.width);
  EXPECT_EQ(3u, r.record.GetUsableStripCount());
  // Zero byte counts are derived from the offsets, the last up to the end.
  EXPECT_EQ(40u, r.record.stripByteCounts[0]);
  EXPECT_EQ(40u, r.record.stripByteCounts[1]);
  EXPECT_EQ(48u, r.record.stripByteCounts[2]);
  EXPECT_EQ(plavex::kCsGrey8, r.record.colorSpace);
  EXPECT_NEAR(300.5686, r.record.resolution, 1e-4);
  EXPECT_EQ(90.0, r.record.rotation);
  EXPECT_EQ("ZERIN R7S", Text(r.store.info, 272));
  EXPECT_TRUE(r.store->HasKey(50000, 1));
  EXPECT_EQ(8u, r.store->GetValueSize(50000, 1));
}

// Dimensions alone do not make an image: Read succeeds, but without strip tables the width 16 from
// the file is dropped and the record comes back with width 0 and compression 1.
TEST_P(ImageIfd, MissingStripsResetTheRecord) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Long(d, 256, {16});
  b.Long(d, 257, {8});
  b.Long(d, 513, {100});
  ImageRead r(b, 200);
  ASSERT_EQ(nullptr, r.ifd.Read(&r.record, 1));
  EXPECT_EQ(0u, r.record.width);
  EXPECT_EQ(1u, r.record.compression);
}

TEST_P(ImageIfd, CfaPatternGivesTheMosaicCode) {
  for (uint8_t first : {0, 5}) {
    TiffBuilder b(GetParam());
    int d = b.AddIfd();
    int s0 = b.AddBlob(std::vector<uint8_t>(32, 0));
    AddStripImage(b, d, {s0});
    // AddStripImage has already given 258 and 262, so the directory holds both tags twice; the
    // builder's stable sort writes the earlier entries, 8 and 1, before 16 and 32803.
    b.Short(d, 258, {16});
    b.Short(d, 262, {32803});
    b.Bytes(d, 33422, kByte, {first, 1, 1, 2});
    ImageRead r(b);
    ASSERT_EQ(nullptr, r.ifd.Read(&r.record, 8));
    EXPECT_EQ(first == 5 ? plavex::kCsCompactMosaic : plavex::kCsBodyMosaic1, r.record.colorSpace);
    std::vector<uint8_t> cfa = Bytes(r.store.info, 41730);
    ASSERT_EQ(8u, cfa.size());
    // The stored pattern has 8 bytes: four come before the file's own four, which puts the first
    // pattern byte at index 4.
    EXPECT_EQ(first, cfa[4]);
  }
}

TEST_P(ImageIfd, IptcOnlyAsLong) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Bytes(d, 33723, kUndefined, std::vector<uint8_t>(40, 0x1C));
  ImageRead r(b);
  ASSERT_EQ(nullptr, r.ifd.Read(&r.record, 1));
  EXPECT_FALSE(r.store->HasKey(33723, 0));
  TiffBuilder b2(GetParam());
  int d2 = b2.AddIfd();
  // One dataset of 9 bytes, a 5-byte header with length 4 and the text Name; zeros fill the block
  // to the 40 bytes that ten LONGs take.
  std::vector<uint8_t> iptc = {0x1C, 2, 5, 0, 4, 'N', 'a', 'm', 'e'};
  iptc.resize(40, 0);
  b2.Raw(d2, 33723, kLong, 10, iptc);
  ImageRead r2(b2);
  ASSERT_EQ(nullptr, r2.ifd.Read(&r2.record, 1));
  ASSERT_TRUE(r2.store->HasKey(33723, 0));
  ZrInfoBlockRequest req = {kZrReqWholeBlock, 0, nullptr};
  ASSERT_EQ(nullptr, r2.store->GetValue(33723, 263, sizeof req, &req, 0));
  EXPECT_GE(req.length, 9u);  // the holder keeps the datasets
}

TEST_P(ImageIfd, PhotoshopThumbnailOffset) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  // A resource header of 12 bytes: signature, identifier, an empty padded name and the data size
  // 40. Its numbers are big-endian in either file order.
  std::vector<uint8_t> irb = {'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0, 0, 0, 0, 40};
  std::vector<uint8_t> data(40, 0);
  data[3] = 1;   // JPEG
  data[7] = 160;
  data[11] = 120;
  irb.insert(irb.end(), data.begin(), data.end());
  b.Bytes(d, 34377, kByte, irb);
  ImageRead r(b);
  ASSERT_EQ(nullptr, r.ifd.Read(&r.record, 1));
  CZrTiffImageRecord thumb;
  EXPECT_TRUE(r.ifd.ReadIrbThumbnail(&thumb));
  // The JPEG data starts behind the 12-byte resource header and the 28-byte thumbnail header: 12 +
  // 28 = 40 bytes into the tag's value.
  EXPECT_EQ(b.ValueOffset(0, 34377) + 40, thumb.jpegOffset);
  EXPECT_EQ(160u, thumb.width);
  EXPECT_EQ(120u, thumb.height);
}

TEST_P(ImageIfd, CorruptTablesAreRefusedWithoutAllocation) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Long(d, 256, {16});
  // The table would need 2^32 bytes, which wraps to 0 in 32-bit arithmetic and would then seem to
  // fit into the file.
  b.Field(d, 273, kLong, 0x40000000, 8);  // 4 x count passes 32 bits
  ImageRead r(b);
  EXPECT_NE(0, CodeOf(r.ifd.Read(&r.record, 1)));
  TiffBuilder b2(GetParam());
  int d2 = b2.AddIfd();
  b2.Field(d2, 330, kLong, 2, 0x7FFFFFF0);
  ImageRead r2(b2);
  EXPECT_NE(0, CodeOf(r2.ifd.Read(&r2.record, 1)));
  TiffBuilder b3(GetParam());
  b3.AddIfd();
  ImageRead r3(b3);
  EXPECT_EQ(1401, CodeOf(r3.ifd.Read(&r3.record, 1)));
}

TEST_P(ImageIfd, StripTablesOfDifferentLengths) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  int s0 = b.AddBlob(std::vector<uint8_t>(10, 0));
  b.Long(d, 256, {16});
  b.Long(d, 257, {8});
  // Four offsets but one byte count: the shorter table limits the usable strips to 1. The offsets
  // all name the same blob, so no later strip bounds the first, and its zero count becomes the
  // distance to the end of the file.
  b.BlobPointers(d, 273, {s0, s0, s0, s0});
  b.Long(d, 279, {0});
  ImageRead r(b);
  ASSERT_EQ(nullptr, r.ifd.Read(&r.record, 1));
  EXPECT_EQ(1u, r.record.GetUsableStripCount());
  EXPECT_EQ(r.file.data.size() - r.record.stripOffsets[0], r.record.stripByteCounts[0]);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ImageIfd, ::testing::Values(false, true));

class ExifDir : public ::testing::TestWithParam<bool> {};

TEST_P(ExifDir, ValuesUserCommentAndMakerNoteChoice) {
  // The maker is matched by the start of Make, in any letter case: ZERIN CORP and zerin match,
  // while Zer is too short. The null row leaves Make out of the store.
  struct {
    const char* make;
    bool parsed;
  } makes[] = {{"ZERIN CORP", true}, {"zerin", true}, {"Other", false}, {"Zer", false}, {nullptr, false}};
  for (auto& m : makes) {
    TiffBuilder b(GetParam());
    int d = b.AddIfd();
    b.Rational(d, 33434, {{1, 250}});
    b.Short(d, 34855, {400});
    b.Ascii(d, 36867, "2024:01:02 03:04:05");
    std::vector<uint8_t> uc = {'U', 'n', 'i', 'c', 'o', 'd', 'e', 0};
    // 8 bytes of character code and 12 of text; only the 12 are stored, and the code turns into
    // value type 6.
    uc.resize(20, 'x');
    b.Bytes(d, 37510, kUndefined, uc);
    b.Bytes(d, 37500, kUndefined, std::vector<uint8_t>(30, 7));
    b.Long(d, 40962, {640});
    b.Rational(d, 37377, {{-7, 3}}, kSRational);
    b.Short(d, 60000, {5});
    MemFile f(b.Build());
    Store s;
    // Make comes from the store, not from the directory being read, so it has to be there before
    // Read.
    if (m.make) SetText(s.info, 271, m.make);
    CZrExifIfd exif;
    exif.Init(0, s.info, &f.stream, GetParam());
    exif.directoryOffset = b.IfdOffset(d);
    CZrTiffImageRecord rec;
    ASSERT_EQ(nullptr, exif.Read(&rec));
    EXPECT_EQ(1.0 / 250, Doubles(s.info, 33434).at(0));
    EXPECT_EQ(400, Ints(s.info, 34855).at(0));
    EXPECT_EQ(640u, rec.width);
    EXPECT_EQ(12u, s->GetValueSize(37510, 0));
    EXPECT_EQ(6u, s->GetValueType(37510, 0));
    EXPECT_TRUE(s->HasKey(60000, 2));
    // The signed rational is kept as three 16-bit numbers: a 1, then numerator -7 and denominator
    // 3.
    std::vector<uint8_t> sr = Bytes(s.info, 37377);
    ASSERT_EQ(6u, sr.size());
    int16_t rec3[3];
    std::memcpy(rec3, sr.data(), 6);
    EXPECT_EQ(1, rec3[0]);
    EXPECT_EQ(-7, rec3[1]);
    EXPECT_EQ(3, rec3[2]);
    // The known maker's note is not stored as a value; the reader leaves its file position and
    // length in makerNote and makerNoteLength instead. Any other note is stored whole, and
    // makerNote stays 0.
    if (m.parsed) {
      EXPECT_FALSE(s->HasKey(37500, 0)) << m.make;
      EXPECT_EQ(b.ValueOffset(d, 37500), exif.makerNote);
      EXPECT_EQ(30u, exif.makerNoteLength);
    } else {
      EXPECT_EQ(30u, s->GetValueSize(37500, 0));
      EXPECT_EQ(0u, exif.makerNote);
    }
  }
}

// The maker's Make text compares with ASCII letters folded whatever the
// host's locale: under one that folds 'i' and 'I' apart, "ZERIN" and
// "zerin" still name the maker and the maker note is parsed.
TEST_P(ExifDir, MakerNoteChoiceUnderAHostLocaleThatFoldsIApart) {
  // Where the locale cannot be had the test is skipped, as under an ordinary one it would show
  // little beyond the table in the test before.
  zrtest::DotlessILocale locale;
  if (!locale.Active()) GTEST_SKIP() << locale.Problem();
  for (const char* make : {"ZERIN CORP", "zerin", "Zerin"}) {
    TiffBuilder b(GetParam());
    int d = b.AddIfd();
    b.Bytes(d, 37500, kUndefined, std::vector<uint8_t>(30, 7));
    MemFile f(b.Build());
    Store s;
    SetText(s.info, 271, make);
    CZrExifIfd exif;
    exif.Init(0, s.info, &f.stream, GetParam());
    exif.directoryOffset = b.IfdOffset(d);
    CZrTiffImageRecord rec;
    ASSERT_EQ(nullptr, exif.Read(&rec));
    EXPECT_FALSE(s->HasKey(37500, 0)) << make;
    EXPECT_EQ(b.ValueOffset(d, 37500), exif.makerNote) << make;
  }
}

TEST_P(ExifDir, UnknownCharacterCodeIsNotStored) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  // Nine bytes are enough for the 8-byte code and one character, so it is the code XYZ, not the
  // length, that keeps the comment out.
  std::vector<uint8_t> uc = {'X', 'Y', 'Z', 0, 0, 0, 0, 0, 'a'};
  b.Bytes(d, 37510, kUndefined, uc);
  MemFile f(b.Build());
  Store s;
  CZrExifIfd exif;
  exif.Init(0, s.info, &f.stream, GetParam());
  exif.directoryOffset = b.IfdOffset(d);
  ASSERT_EQ(nullptr, exif.Read(nullptr));
  EXPECT_FALSE(s->HasKey(37510, 0));
}

// Writes with a fresh store and reads the directory back.
struct OutFile {
  // The 0xEE fill marks bytes that no writer has touched, which the interoperability test relies
  // on. The stream works on data's own buffer, so data must not be resized afterwards.
  OutFile() : data(8192, 0xEE) {
    stream.SetBuffer(data.data(), static_cast<uint32_t>(data.size()));
    IPlavexError* err = stream.Open(IZrByteStream::kModeWrite);
    if (err) err->Release();
  }
  std::vector<uint8_t> data;
  CZrMemoryStream stream;
};

// Each of the four character codes gives its value type and is written
// back in front of the comment.
TEST_P(ExifDir, UserCommentCodesRoundTrip) {
  // Expected value types: 2 for ASCII, 5 for JIS, 6 for Unicode and 1 for a code of eight zero
  // bytes.
  struct {
    std::vector<uint8_t> code;
    uint32_t type;
  } codes[] = {{{'A', 'S', 'C', 'I', 'I', 0, 0, 0}, 2},
               {{'J', 'I', 'S', 0, 0, 0, 0, 0}, 5},
               {{'U', 'n', 'i', 'c', 'o', 'd', 'e', 0}, 6},
               {{0, 0, 0, 0, 0, 0, 0, 0}, 1}};
  for (auto& c : codes) {
    std::vector<uint8_t> uc = c.code;
    for (uint8_t x : {'t', 'e', 'x', 't', '!'}) uc.push_back(x);
    TiffBuilder b(GetParam());
    b.Bytes(b.AddIfd(), 37510, kUndefined, uc);
    MemFile f(b.Build());
    Store s;
    CZrExifIfd exif;
    exif.Init(1, s.info, &f.stream, GetParam());
    exif.directoryOffset = b.IfdOffset(0);
    ASSERT_EQ(nullptr, exif.Read(nullptr));
    EXPECT_EQ(c.type, s->GetValueType(37510, 0));
    // Only the text behind the code is stored; the code survives as the value type alone, and the
    // writer has to rebuild it from there.
    EXPECT_EQ(std::vector<uint8_t>(uc.begin() + 8, uc.end()), Bytes(s.info, 37510));
    OutFile out;
    CZrExifIfd w;
    w.Init(1, s.info, &out.stream, GetParam());
    w.directoryOffset = 4;
    ASSERT_EQ(nullptr, out.stream.Seek(16, 0));
    ASSERT_EQ(nullptr, w.Write(nullptr));
    // Code and text are searched as one run of 13 bytes, so a match also shows that the rebuilt
    // code stands directly in front of the text.
    auto found = std::search(out.data.begin(), out.data.end(), uc.begin(), uc.end());
    EXPECT_NE(out.data.end(), found) << c.type;
  }
}

TEST_P(ExifDir, WritingAnEmptyStoreForAProgressiveJpeg) {
  // The MakerNote placeholder only where the maker's note will be written:
  // the store names the maker (in any case).
  for (const char* make : {"", "ZERIN", "Other"}) {
    SCOPED_TRACE(make);
    OutFile out;
    Store s;
    if (*make) SetText(s.info, 271, make);
    CZrExifIfd exif;
    exif.Init(17, s.info, &out.stream, GetParam());
    exif.directoryOffset = 4;  // patch position
    ASSERT_EQ(nullptr, out.stream.Seek(16, 0));
    CZrTiffImageRecord rec;
    // The store holds no dimensions, so the ones read back below must come from this record.
    rec.width = 640;
    rec.height = 480;
    ASSERT_EQ(nullptr, exif.Write(&rec));
    const bool note = std::string(make) == "ZERIN";
    EXPECT_EQ(note, exif.makerNote != 0);
    MemFile in(out.data);
    Store back;
    CZrExifIfd reader;
    reader.Init(17, back.info, &in.stream, GetParam());
    reader.directoryOffset = 16;
    uint16_t count = GetParam() ? (out.data[16] << 8 | out.data[17]) : (out.data[17] << 8 | out.data[16]);
    // Six entries are written in any case; the MakerNote placeholder is the seventh.
    EXPECT_EQ(note ? 7 : 6, count);
    CZrTiffImageRecord got;
    ASSERT_EQ(nullptr, reader.Read(&got));
    EXPECT_EQ(std::vector<uint8_t>({'0', '2', '2', '0'}), Bytes(back.info, 36864));
    EXPECT_EQ(std::vector<uint8_t>({'0', '1', '0', '0'}), Bytes(back.info, 40960));
    EXPECT_EQ(1, Ints(back.info, 40961).at(0));
    EXPECT_EQ(640u, got.width);
    EXPECT_EQ(480u, got.height);
  }
}

TEST_P(ExifDir, ExifVersionFollowsGpsVersion) {
  OutFile out;
  Store s;
  const uint8_t gps[4] = {2, 0, 0, 0};
  SetRecord(s.info, 0x30000, 2, gps, 4);
  CZrExifIfd exif;
  exif.Init(0x100000, s.info, &out.stream, GetParam());
  exif.directoryOffset = 4;
  ASSERT_EQ(nullptr, out.stream.Seek(16, 0));
  ASSERT_EQ(nullptr, exif.Write(nullptr));
  MemFile in(out.data);
  Store back;
  CZrExifIfd reader;
  reader.Init(0, back.info, &in.stream, GetParam());
  reader.directoryOffset = 16;
  ASSERT_EQ(nullptr, reader.Read(nullptr));
  EXPECT_FALSE(back->HasKey(36864, 0));  // raw files get no ExifVersion
  OutFile out2;
  // Init is called again on both objects without setting directoryOffset, so this half relies on
  // Init leaving 4 and 16 in place. The store back can be reused, since the first read put no
  // 36864 into it.
  exif.Init(1, s.info, &out2.stream, GetParam());
  ASSERT_EQ(nullptr, out2.stream.Seek(16, 0));
  ASSERT_EQ(nullptr, exif.Write(nullptr));
  MemFile in2(out2.data);
  reader.Init(0, back.info, &in2.stream, GetParam());
  ASSERT_EQ(nullptr, reader.Read(nullptr));
  EXPECT_EQ(std::vector<uint8_t>({'0', '2', '1', '0'}), Bytes(back.info, 36864));
}

TEST_P(ExifDir, FullRoundTrip) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Rational(d, 33434, {{1, 250}});
  b.Rational(d, 33437, {{28, 10}});
  b.Short(d, 34850, {2});
  b.Ascii(d, 36868, "2024:01:02 03:04:05");
  b.Rational(d, 37380, {{-1, 3}}, kSRational);
  b.Short(d, 37385, {16});
  b.Bytes(d, 41728, kUndefined, {3});
  std::vector<uint8_t> uc = {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'h', 'i'};
  b.Bytes(d, 37510, kUndefined, uc);
  b.Short(d, 50000, {1, 2, 3});
  MemFile f(b.Build());
  Store s;
  CZrExifIfd exif;
  exif.Init(1, s.info, &f.stream, GetParam());
  exif.directoryOffset = b.IfdOffset(d);
  ASSERT_EQ(nullptr, exif.Read(nullptr));
  OutFile out;
  CZrExifIfd writer;
  writer.Init(1, s.info, &out.stream, GetParam());
  writer.directoryOffset = 4;
  ASSERT_EQ(nullptr, out.stream.Seek(16, 0));
  ASSERT_EQ(nullptr, writer.Write(nullptr));
  MemFile in(out.data);
  Store back;
  CZrExifIfd reader;
  reader.Init(1, back.info, &in.stream, GetParam());
  reader.directoryOffset = 16;
  ASSERT_EQ(nullptr, reader.Read(nullptr));
  for (uint32_t key : {33434u, 33437u}) EXPECT_EQ(Doubles(s.info, key), Doubles(back.info, key));
  for (uint32_t key : {34850u, 37385u}) EXPECT_EQ(Ints(s.info, key), Ints(back.info, key));
  for (uint32_t key : {36868u, 37380u, 41728u, 37510u}) EXPECT_EQ(Bytes(s.info, key), Bytes(back.info, key));
  // The ASCII code must come back as type 2; comparing the text alone would not show a lost code.
  EXPECT_EQ(2u, back->GetValueType(37510, 0));
  EXPECT_EQ(Bytes(s.info, 50000, 2), Bytes(back.info, 50000, 2));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ExifDir, ::testing::Values(false, true));

TEST(InteropDir, DefaultsAndReading) {
  for (bool big : {false, true}) {
    OutFile out;
    Store s;
    CZrInteropIfd w;
    w.Init(32, s.info, &out.stream, big);
    w.directoryOffset = 4;
    ASSERT_EQ(nullptr, out.stream.Seek(16, 0));
    // Nothing is stored, so the index R98 and version 0100 read back below are the writer's
    // defaults.
    ASSERT_EQ(nullptr, w.Write());
    MemFile in(out.data);
    Store back;
    CZrInteropIfd r;
    r.Init(32, back.info, &in.stream, big);
    r.directoryOffset = 16;
    ASSERT_EQ(nullptr, r.Read());
    EXPECT_EQ("R98", Text(back.info, 1));
    EXPECT_EQ(std::vector<uint8_t>({'0', '1', '0', '0'}), Bytes(back.info, 2));
    // Only file kind 32 gets the directory.
    OutFile none;
    CZrInteropIfd w1;
    w1.Init(1, s.info, &none.stream, big);
    w1.directoryOffset = 4;
    // Write reports success but does not patch the pointer: its first byte still holds the 0xEE
    // fill.
    ASSERT_EQ(nullptr, w1.Write());
    EXPECT_EQ(0xEE, none.data[4]);
  }
}

// Stored index, version and an unhandled tag (store directory 10) are read,
// written and read again.
TEST(InteropDir, StoredValuesRoundTrip) {
  for (bool big : {false, true}) {
    TiffBuilder b(big);
    int d = b.AddIfd();
    // THM and 0101 differ from the defaults R98 and 0100, so a writer that ignored the store would
    // fail here.
    b.Ascii(d, 1, "THM");
    b.Bytes(d, 2, kUndefined, {'0', '1', '0', '1'});
    b.Short(d, 0x1001, {640});
    MemFile f(b.Build());
    Store s;
    CZrInteropIfd r;
    r.Init(32, s.info, &f.stream, big);
    r.directoryOffset = b.IfdOffset(d);
    ASSERT_EQ(nullptr, r.Read());
    ASSERT_TRUE(s->HasKey(0x1001, 10));
    OutFile out;
    CZrInteropIfd w;
    w.Init(32, s.info, &out.stream, big);
    w.directoryOffset = 4;
    ASSERT_EQ(nullptr, out.stream.Seek(16, 0));
    ASSERT_EQ(nullptr, w.Write());
    MemFile in(out.data);
    Store back;
    CZrInteropIfd again;
    again.Init(32, back.info, &in.stream, big);
    again.directoryOffset = 16;
    ASSERT_EQ(nullptr, again.Read());
    EXPECT_EQ("THM", Text(back.info, 1));
    EXPECT_EQ(Bytes(s.info, 2), Bytes(back.info, 2));
    EXPECT_EQ(Bytes(s.info, 0x1001, 10), Bytes(back.info, 0x1001, 10));
  }
}

class GpsDir : public ::testing::TestWithParam<bool> {};

// Reads the GPS directory at offset of bytes into the store; the read's
// error code, and the count of keys the writer would write.
long ReadGps(const std::vector<uint8_t>& bytes, uint32_t offset, bool big, CZrImageInfo* store,
             uint32_t* keys = nullptr) {
  MemFile f(bytes);
  CZrGpsIfd gps;
  gps.Init(store, &f.stream, big);
  gps.directoryOffset = offset;
  const long code = CodeOf(gps.Read());
  if (keys) *keys = gps.CountKeys();
  return code;
}

// Writes the store's GPS directory at offset 16 of out (its pointer at 4).
long WriteGps(CZrImageInfo* store, bool big, OutFile* out) {
  CZrGpsIfd w;
  w.Init(store, &out->stream, big);
  w.directoryOffset = 4;
  IPlavexError* err = out->stream.Seek(16, 0);
  // A failed seek skips the write, and its code is returned instead.
  if (!err) err = w.Write();
  return CodeOf(err);
}

// Of the directory written at 16: the entry count, and the tag and type of
// entry i.
uint32_t GpsCount(const OutFile& out, bool big) { return big ? (out.data[16] << 8 | out.data[17]) : out.data[16]; }
// Entries start at 18, after the two count bytes, and take 12 bytes each. Only the low byte is
// read, the second one in big-endian order; the GPS tags used here are below 256, so it is the
// whole tag.
uint32_t GpsTag(const OutFile& out, bool big, uint32_t i) { return out.data[18 + 12 * i + (big ? 1 : 0)]; }
// The type follows the two tag bytes: entry 1 has its low byte at 32 little-endian and at 33
// big-endian.
uint32_t GpsType(const OutFile& out, bool big, uint32_t i) { return out.data[18 + 12 * i + (big ? 3 : 2)]; }

TEST_P(GpsDir, CoordinatesReferencesAndUnknownTags) {
  const bool big = GetParam();
  TiffBuilder b(big);
  int d = b.AddIfd();
  b.Bytes(d, 0, kByte, {2, 2, 0, 0});
  b.Ascii(d, 1, "S");
  // 40.5 minutes and 0 seconds are stored as 40 minutes and 30 seconds: the fraction of a minute
  // moves on to the seconds, 0.5 x 60 = 30.
  b.Rational(d, 2, {{35, 1}, {405, 10}, {0, 1}});
  b.Ascii(d, 3, "E");
  b.Rational(d, 4, {{135, 1}, {40, 1}, {30, 1}});
  b.Rational(d, 6, {{0, 0}});
  b.Ascii(d, 29, "2024:01:02");
  Store s;
  uint32_t keys = 0;
  const std::vector<uint8_t> file = b.Build();
  ASSERT_EQ(0, ReadGps(file, b.IfdOffset(d), big, s.info, &keys));
  EXPECT_EQ(std::vector<double>({35, 40, 30}), Doubles(s.info, 0x30002));
  EXPECT_EQ(std::vector<double>({135, 40, 30}), Doubles(s.info, 0x30004));
  EXPECT_EQ(1, Ints(s.info, 0x30001).at(0));
  EXPECT_EQ(2, Ints(s.info, 0x30003).at(0));
  // The altitude with a zero denominator has no value: its entry is kept
  // as it stands beside the unknown tag.
  EXPECT_FALSE(s->HasKey(0x30006, 0));
  EXPECT_TRUE(s->HasKey(6, 6));
  EXPECT_TRUE(s->HasKey(29, 6));
  // Seven keys stand for the seven entries: tags 0 to 4 converted, 6 and 29 kept.
  EXPECT_EQ(7u, keys);

  OutFile out;
  ASSERT_EQ(0, WriteGps(s.info, big, &out));
  Store back;
  ASSERT_EQ(0, ReadGps(out.data, 16, big, back.info));
  EXPECT_EQ(Doubles(s.info, 0x30002), Doubles(back.info, 0x30002));
  EXPECT_EQ(1, Ints(back.info, 0x30001).at(0));
  EXPECT_EQ(Bytes(s.info, 0x30000), Bytes(back.info, 0x30000));
  EXPECT_EQ(Bytes(s.info, 29, 6), Bytes(back.info, 29, 6));
  EXPECT_EQ(Bytes(s.info, 6, 6), Bytes(back.info, 6, 6));
  // The last entry written is the unknown tag 29, after tag 26 and below.
  EXPECT_EQ(29u, GpsTag(out, big, GpsCount(out, big) - 1));
}

// Coordinates written as text: the forms with one reading are converted,
// any other entry of a known tag whose value cannot be converted is kept as
// it stands, and a rewrite writes every entry it read.
TEST_P(GpsDir, CoordinatesAsTextAndEntriesNotConverted) {
  const bool big = GetParam();
  // Six groups between commas are three numbers with a decimal comma, so
  // 52,00000,50,00000,34,01180 is 52, 50 and 34.0118, while three groups such as 52,5,50 are three
  // whole numbers. Four groups have no single reading and are kept as text. A fraction of a minute
  // goes to the seconds but a fraction of a degree stays: 52.5 13.25 0 gives 52.5, 13 and 0.25 x
  // 60 = 15.
  struct Row {
    const char* text;
    std::vector<double> value;  // empty: kept as it stands
  } rows[] = {
      {"52,00000,50,00000,34,01180", {52, 50, 34.0118}},
      {"52.0,50.5,0.0", {52, 50, 30}},
      {"52.5 13.25 0", {52.5, 13, 15}},
      {"52,5,50", {52, 5, 50}},
      {" 52 , 50 , 34.5 ", {52, 50, 34.5}},
      {"52/1,50/1,3401180/100000", {52, 50, 34.0118}},
      {"52.5", {}},
      {"52,5,50,2", {}},
      {"52/0,50/1,34/1", {}},
      {"N 52 50 34", {}},
      {"-52.0,50.0,34.0", {}},
      {"52..0,50,34", {}},
      {"52 5,50,34", {}},
      {"52,,50,34", {}},
      {"52\t50  34.5", {52, 50, 34.5}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TiffBuilder b(big);
    int d = b.AddIfd();
    b.Ascii(d, 1, "N");
    b.Ascii(d, 2, row.text);
    b.Ascii(d, 3, "X");                      // no reference letter
    b.Rational(d, 4, {{13, 1}, {24, 0}});   // zero denominator
    b.Ascii(d, 6, "12 m");                   // the wrong type
    Store s;
    uint32_t keys = 0;
    const std::vector<uint8_t> file = b.Build();
    ASSERT_EQ(0, ReadGps(file, b.IfdOffset(d), big, s.info, &keys));
    if (row.value.empty()) {
      EXPECT_FALSE(s->HasKey(0x30002, 0));
      EXPECT_TRUE(s->HasKey(2, 6));
    } else {
      ASSERT_EQ(Doubles(s.info, 0x30002).size(), 3u);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(Doubles(s.info, 0x30002)[i], row.value[i], 1e-9) << i;
      EXPECT_FALSE(s->HasKey(2, 6));
    }
    for (uint32_t tag : {3u, 4u, 6u}) {
      EXPECT_FALSE(s->HasKey(0x30000 + tag, 0)) << tag;
      EXPECT_TRUE(s->HasKey(tag, 6)) << tag;
    }
    // Converted or kept, each of the five entries counts once, so a rewrite loses none of them.
    EXPECT_EQ(5u, keys);

    // Tags 1, 2, 3, 4, 6 in ascending order; a converted coordinate as
    // three RATIONALs.
    OutFile out;
    ASSERT_EQ(0, WriteGps(s.info, big, &out));
    ASSERT_EQ(GpsCount(out, big), 5u);
    // Converted values are stored under 0x30000 plus the tag and kept entries under the bare tag
    // in directory 6, so the writer has to merge the two groups to get the ascending order that
    // TIFF asks for.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(GpsTag(out, big, i), (std::vector<uint32_t>{1, 2, 3, 4, 6})[i]);
    EXPECT_EQ(GpsType(out, big, 1), row.value.empty() ? kAscii : kRational);
    Store back;
    ASSERT_EQ(0, ReadGps(out.data, 16, big, back.info));
    for (uint32_t tag : {2u, 3u, 4u, 6u}) EXPECT_EQ(Bytes(s.info, tag, 6), Bytes(back.info, tag, 6)) << tag;
  }
  // A kept entry whose key is given a value afterwards is written once, with
  // that value.
  TiffBuilder b(big);
  int d = b.AddIfd();
  b.Ascii(d, 2, "north");
  Store s;
  const std::vector<uint8_t> file = b.Build();
  ASSERT_EQ(0, ReadGps(file, b.IfdOffset(d), big, s.info));
  // The text north has been kept under key 2 of directory 6. Setting 0x30002 gives the same tag a
  // second source; one entry of type RATIONAL shows that the new value wins and the text is not
  // written beside it.
  ASSERT_TRUE(s->HasKey(2, 6));
  const double set[3] = {1, 2, 3};
  ASSERT_EQ(nullptr, s->DeclareKey(0x30002));
  ASSERT_EQ(nullptr, s->SetValue(0x30002, 4, sizeof set, set, 0));
  OutFile out;
  ASSERT_EQ(0, WriteGps(s.info, big, &out));
  EXPECT_EQ(GpsCount(out, big), 1u);
  EXPECT_EQ(GpsType(out, big, 0), kRational);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, GpsDir, ::testing::Values(false, true));

// A directory whose entry count runs past the end of the stream is refused
// before any entry is read, in every directory kind.
TEST(DirectoryBounds, EntriesPastTheStreamAreRefused) {
  // From offset 4 only 16 bytes are left. The count is little-endian, which is why the Init calls
  // below pass 0 as byte order: read big-endian, it would be 0x0500, or 1280 entries.
  std::vector<uint8_t> bytes(20, 0);
  bytes[4] = 5;  // five entries at offset 4 need 62 bytes
  {
    MemFile f(bytes);
    Store s;
    CZrImageIfd ifd;
    CZrTiffImageRecord record;
    ifd.Init(0, s.info, &f.stream, 0);
    ifd.directoryOffset = 4;
    EXPECT_EQ(zrerr::kBadDirectoryData, CodeOf(ifd.Read(&record, 1)));
  }
  {
    MemFile f(bytes);
    Store s;
    CZrExifIfd ifd;
    CZrTiffImageRecord record;
    ifd.Init(0, s.info, &f.stream, 0);
    ifd.directoryOffset = 4;
    EXPECT_EQ(zrerr::kBadDirectoryData, CodeOf(ifd.Read(&record)));
  }
  {
    MemFile f(bytes);
    Store s;
    CZrGpsIfd ifd;
    ifd.Init(s.info, &f.stream, 0);
    ifd.directoryOffset = 4;
    EXPECT_EQ(zrerr::kBadDirectoryData, CodeOf(ifd.Read()));
  }
  {
    MemFile f(bytes);
    Store s;
    CZrInteropIfd ifd;
    // File kind 0 serves here although only kind 32 is written: the bounds check on reading does
    // not depend on the kind.
    ifd.Init(0, s.info, &f.stream, 0);
    ifd.directoryOffset = 4;
    EXPECT_EQ(zrerr::kBadDirectoryData, CodeOf(ifd.Read()));
  }
}

}  // namespace
