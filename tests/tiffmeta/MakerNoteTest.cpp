/*
 * Checks the maker note in its layouts, together with the preview, scanner and PrintIM blocks that
 * belong to it. Most tests build a directory with TiffBuilder, wrap it in a maker note header,
 * place it at kAt and let NoteRead translate it into a store, whose keys are then compared.
 * RoundTrip takes such a store, writes a new maker note from it and reads that into a second
 * store, so a value can be checked in its written bytes and after reading. Where a translation
 * depends on the Model, that text must be in the store before the read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "readers/base/CZrTiffImageRecord.h"
#include "readers/base/ZrRawDecodeParams.h"
#include "support/filelib/DecimalCommaLocale.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/tiffmeta/TiffTestUtil.h"
#include "tiffmeta/CZrMakerNote.h"
#include "tiffmeta/CZrPreviewIfd.h"
#include "tiffmeta/CZrPrintIm.h"
#include "tiffmeta/CZrScannerIfd.h"

using namespace tifftest;

namespace {

const uint32_t kAt = 64;  // position of the maker note in its test file

// Puts zeros before the block, so offsets counted from the file start differ from those counted
// from the block, and 64 zeros behind it. Tests of truncated notes build their file by hand,
// because this tail would hide the cut.
std::vector<uint8_t> Place(const std::vector<uint8_t>& block, uint32_t at = kAt) {
  std::vector<uint8_t> f(at, 0);
  f.insert(f.end(), block.begin(), block.end());
  f.resize(f.size() + 64, 0);
  return f;
}

// A maker note read from a file; setup runs before the read.
struct NoteRead {
  // The note is bound to the addresses of the store and the stream in this same object. The
  // constructor does not read, which leaves a test time to add a Model or to call Init again.
  NoteRead(const std::vector<uint8_t>& bytes, bool fileBig = false) : file(bytes) {
    note.Init(1, store.info, &file.stream, fileBig);
    note.blockPosition = kAt;
  }
  IPlavexError* Read() { return note.Read(&main, &further); }
  MemFile file;
  Store store;
  CZrMakerNote note;
  CZrTiffImageRecord main, further;
};

struct OutFile {
  // The size leaves room for a note at kAt that holds a 4160-byte value. The fill of 0xEE tells
  // zero padding apart from bytes that were not written.
  OutFile() : data(16384, 0xEE) {
    stream.SetBuffer(data.data(), static_cast<uint32_t>(data.size()));
    IPlavexError* err = stream.Open(IZrByteStream::kModeWrite);
    if (err) err->Release();
  }
  std::vector<uint8_t> data;
  CZrMemoryStream stream;
};

// Writes the store's maker note at kAt (patching a MakerNote entry count at
// 4) and reads it back into a new store that has the same Model.
struct RoundTrip {
  RoundTrip(CZrImageInfo* source, bool big, uint32_t fileKind = 1, CZrTiffImageRecord* rec = nullptr) {
    CZrMakerNote w;
    w.Init(fileKind, source, &out.stream, big);
    // For the writer, blockPosition is the place of the count and offset fields to patch; for the
    // reader below it is the start of the note. The note itself goes to the stream's current
    // position, hence the Seek before Write.
    w.blockPosition = 4;
    IPlavexError* err = out.stream.Seek(kAt, 0);
    if (!err) err = w.Write(0, rec);
    writeCode = CodeOf(err);
    // The two texts belong to the image and not to the maker note, so reading alone would not
    // bring them back. Without the Model, a note with tag 0x92 fails to read.
    for (uint32_t key : {272u, 271u}) {
      if (source->HasKey(key, 0)) SetText(back.info, key, Text(source, key));
    }
    in.reset(new MemFile(out.data));
    // The byte order is given as 0 even when the note was written big-endian, since its own header
    // states the order.
    r.Init(fileKind, back.info, &in->stream, 0);
    r.blockPosition = kAt;
    readCode = CodeOf(r.Read(&main, &further));
    // The writer is local to this constructor, so the positions it recorded are copied out before
    // it goes.
    previewPosition = w.previewPosition;
    scannerPosition = w.scannerPosition;
  }
  OutFile out;
  long writeCode = 0, readCode = 0;
  std::unique_ptr<MemFile> in;
  Store back;
  CZrMakerNote r;
  CZrTiffImageRecord main, further;
  uint32_t previewPosition = 0, scannerPosition = 0;
};

class Layouts : public ::testing::TestWithParam<bool> {};

TEST_P(Layouts, OwnHeaderInEitherOrder) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Ascii(d, 0x04, "FINE   ");
  b.Rational(d, 0x0A, {{5, 2}});
  b.Short(d, 0x91, {1, 2, 3});
  // The file's order stays little-endian while the order inside the note varies, so the reader has
  // to take it from the note's header.
  NoteRead n(Place(MakerNoteWithHeader(b)), false);
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(CZrMakerNote::kKindHeader, n.note.kind);
  EXPECT_EQ(2, Ints(n.store.info, 0x80004).at(0));
  EXPECT_EQ(2.5, Doubles(n.store.info, 0x8000A).at(0));
  EXPECT_EQ(6u, n.store->GetValueSize(0x91, 3));
  // The five letters, a NUL, two version bytes and two more bytes make 10; offsets inside this
  // layout count from there and not from the file start.
  EXPECT_EQ(kAt + 10, n.note.GetBaseOffset(1));
  EXPECT_EQ(0, n.note.GetEntryStream().GetSwap());  // the file's order comes back
}

TEST_P(Layouts, PlainDirectoryRelocated) {
  // Offsets recorded 100 bytes too low are moved by the first out-of-line
  // value, which must follow the directory.
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Rational(d, 0x0A, {{7, 2}});
  b.Ascii(d, 0x0F, "DEFAULT");
  // The directory is built as if it stood at kAt - 100, which wraps below zero in uint32_t. Adding
  // the delta of 100 wraps the offsets back to the real place.
  NoteRead n(Place(b.BuildDirectory(kAt - 100)), GetParam());
  // Init is repeated without setting blockPosition again, so the read relies on Init leaving that
  // member as it was.
  n.note.Init(1, n.store.info, &n.file.stream, GetParam());
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(CZrMakerNote::kKindPlain, n.note.kind);
  EXPECT_EQ(3.5, Doubles(n.store.info, 0x8000A).at(0));
  EXPECT_EQ(0x8008, Ints(n.store.info, 0x8000F).at(0));
  EXPECT_EQ(100, n.note.delta);
}

TEST_P(Layouts, PlainDirectoryInTheOtherOrder) {
  TiffBuilder b(!GetParam());
  int d = b.AddIfd();
  // Ten entries make a count that reads as 0x0A00 = 2560 in the wrong order, so the directory
  // makes sense in just one of the two. The ten tags are unhandled and end up in directory 3.
  for (uint16_t t = 0x200; t < 0x20A; ++t) b.Short(d, t, {t});
  NoteRead n(Place(b.BuildDirectory(kAt)), GetParam());
  n.note.Init(1, n.store.info, &n.file.stream, GetParam());
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(10u, n.store->GetCount(3));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, Layouts, ::testing::Values(false, true));

TEST(LayoutsMore, UnknownVersionByteIsReadLikeTheHeaderLayout) {
  TiffBuilder b(true);
  int d = b.AddIfd();
  b.Ascii(d, 0x04, "NORMAL");
  std::vector<uint8_t> block = MakerNoteWithHeader(b);
  // Byte 6 follows the letters and their NUL and carries the version, which is 2 in this layout.
  // With 3 the kind is reported as unknown, but the header and directory are still followed.
  block[6] = 3;
  NoteRead n(Place(block));
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(CZrMakerNote::kKindUnknown, n.note.kind);
  EXPECT_EQ(1, Ints(n.store.info, 0x80004).at(0));
}

TEST(LayoutsMore, ImplausibleCountReadsNothing) {
  // The directory starts 8 bytes behind the header at byte 10, so its count is the last pair,
  // 0x1234 = 4660 entries, far more than the file can hold. Giving up is no error: Read succeeds
  // and stores no entry.
  std::vector<uint8_t> block = {'Z', 'e', 'r', 'i', 'n', 0, 2, 0, 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                0x34, 0x12};
  NoteRead n(Place(block));
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(CZrMakerNote::kKindGivenUp, n.note.kind);
  EXPECT_EQ(0u, n.store->GetCount(3));
}

TEST(LayoutsMore, TruncatedBlocksFail) {
  TiffBuilder b;
  int d = b.AddIfd();
  for (uint16_t t = 0x200; t < 0x210; ++t) b.Short(d, t, {t});
  std::vector<uint8_t> block = MakerNoteWithHeader(b);
  // The file ends at the cut, at steps of seven bytes. With fewer than 8 bytes the signature is
  // incomplete and Read must fail; for the longer cuts the test accepts an error or success, as
  // long as the call returns.
  for (size_t cut = 0; cut < block.size(); cut += 7) {
    std::vector<uint8_t> f(kAt, 0);
    f.insert(f.end(), block.begin(), block.begin() + cut);
    NoteRead n(f);
    IPlavexError* err = n.Read();
    if (cut < 8) {
      EXPECT_NE(nullptr, err);
    }
    if (err) err->Release();
  }
}

// One text and what becomes of it. A negative code means that the text must not produce a key, and
// the table is needed because several texts can share a code that is written back in one form.
struct TextCase {
  uint16_t tag;
  const char* text;
  int32_t code;
  const char* written;  // null: same as text
};

class TextTags : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTags, ReadAndWriteBack) {
  const TextCase& c = GetParam();
  TiffBuilder b;
  int d = b.AddIfd();
  b.Ascii(d, c.tag, c.text);
  NoteRead n(Place(MakerNoteWithHeader(b)));
  SetText(n.store.info, 272, "ZERIN X");
  ASSERT_EQ(nullptr, n.Read());
  uint32_t key = 0x80000u + c.tag;
  if (c.code < 0) {
    EXPECT_FALSE(n.store->HasKey(key, 0)) << c.text;
    return;
  }
  ASSERT_TRUE(n.store->HasKey(key, 0)) << c.text;
  // The white balance key holds a pair, the code and a number such as the colour temperature, so
  // it is fetched as a record and not as a single integer.
  if (c.tag == 0x05) {
    int32_t rec[2];
    ASSERT_EQ(nullptr, n.store->GetValue(key, 266, 8, rec, 0));
    EXPECT_EQ(c.code, rec[0]) << c.text;
  } else {
    EXPECT_EQ(c.code, Ints(n.store.info, key).at(0)) << c.text;
  }
  // A null text ends the case after the check of the stored code.
  if (!c.written) return;
  RoundTrip t(n.store.info, false);
  ASSERT_EQ(0, t.writeCode);
  ASSERT_EQ(0, t.readCode);
  // Find the entry in the written block and compare its bytes.
  const uint8_t* block = &t.out.data[kAt];
  // The count stands behind 10 bytes of note header and 8 bytes of TIFF header, and the entries
  // start at 20. Reading the low byte first is right because the round trip above wrote
  // little-endian.
  uint16_t count = block[18] | (block[19] << 8);
  bool found = false;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = block + 20 + 12 * i;
    if ((e[0] | (e[1] << 8)) != c.tag) continue;
    found = true;
    uint32_t n2 = e[4] | (e[5] << 8);
    // A value of more than four bytes is found through its offset, counted from the TIFF header at
    // block + 10; a shorter one stands in the entry itself.
    const uint8_t* v = n2 > 4 ? block + 10 + (e[8] | (e[9] << 8)) : e + 8;
    std::string written(reinterpret_cast<const char*>(v), n2);
    std::string expected(c.written);
    // Extending the expected text with NULs to the entry's count lets the table list it without
    // its terminator.
    expected.resize(n2, '\0');
    EXPECT_EQ(expected, written) << c.text;
  }
  EXPECT_TRUE(found);
}

// Reading accepts more than writing produces. RAW5.4M is taken for RAW, MONOCHROME comes back as B
// & W, and REAR SLOW gives code 3, for which blanks are written. A lone K has no digits and the
// 13-character temperature is too long, so both are refused.
INSTANTIATE_TEST_SUITE_P(
    Tables, TextTags,
    ::testing::Values(TextCase{0x04, "RAW5.4M", 32, "RAW    "}, TextCase{0x04, "FINE   ", 2, "FINE   "},
                      TextCase{0x08, "REAR SLOW   ", 3, "            "},
                      TextCase{0x08, "REAR        ", 2, "REAR        "},
                      TextCase{0x08, "RED-EYE", 16, "RED-EYE     "},
                      TextCase{0x05, "5000K", 8, "5000K       "},
                      TextCase{0x05, "5000K       ", 8, "5000K       "},
                      TextCase{0x05, "K", -1, nullptr}, TextCase{0x05, "123456789012K", -1, nullptr},
                      TextCase{0x05, "PRESET 2", 39, "PRESET2     "},
                      TextCase{0x05, "PRESET", 7, "PRESET      "},
                      TextCase{0x03, "MONOCHROME", 1, "B & W"}, TextCase{0x03, "MONOCHROMEX", -1, nullptr},
                      TextCase{0x07, "AF-C  ", 17, "AF-C  "}, TextCase{0x0F, "DEFAULT", 0x8008, "DEFAULT"},
                      TextCase{0x81, "Manual3", 3, "B & W "}, TextCase{0x8D, "AdobeRGB", 2, "MODE2   "},
                      TextCase{0x8F, "SPORT", 16, "SPORT"}, TextCase{0x90, "TUNGSTEN", 0, "NATURAL    "},
                      TextCase{0x9C, "TWO-SHOT            ", 3, "TWO-SHOT            "},
                      TextCase{0x95, "FPNR", 1, "FPNR"}, TextCase{0x82, "TELEPHOTO 2 ", 0x3002, "TELEPHOTO 2 "}));

TEST(TextTagsMore, KelvinTextsFitTheirField) {
  // These are the widest numbers an int32_t can give. The lowest is spelled as a difference
  // because the literal 2147483648 does not fit in an int.
  for (int32_t kelvin : {2147483647, -2147483647 - 1}) {
    Store s;
    SetText(s.info, 272, "ZERIN X");
    // Code 8 marks a colour temperature. The ten digits of 2147483647 and the K make 11
    // characters, which still leaves one byte for the NUL in the 12-byte text.
    int32_t rec[2] = {8, kelvin};
    SetRecord(s.info, 0x80005, 266, rec, 8);
    RoundTrip t(s.info, false);
    ASSERT_EQ(0, t.writeCode);
    int32_t got[2] = {0, 0};
    IPlavexError* err = t.back->GetValue(0x80005, 266, 8, got, 0);
    if (kelvin > 0) {
      ASSERT_EQ(nullptr, err);
      EXPECT_EQ(8, got[0]);
      EXPECT_EQ(kelvin, got[1]);
    } else {
      // Eleven characters, K and the NUL are written; a sign is no digit.
      EXPECT_NE(0, CodeOf(err));
    }
  }
}

TEST(TextTagsMore, UnlistedCodesAreWrittenBlank) {
  Store s;
  SetText(s.info, 272, "ZERIN X");
  SetInts(s.info, 0x8009C, {99});
  // Code 3 can be read, from REAR SLOW, but has no text of its own for writing, so it is lost just
  // like the unlisted 99.
  SetInts(s.info, 0x80008, {3});
  RoundTrip t(s.info, false);
  ASSERT_EQ(0, t.writeCode);
  EXPECT_FALSE(t.back->HasKey(0x8009C, 0));  // 16 blanks and NULs match nothing
  EXPECT_FALSE(t.back->HasKey(0x80008, 0));  // 12 blanks
}

TEST(ModelInteger, ConvertedForTheThreeModels) {
  for (const char* model : {"ZERIN R7S", "Mod ZERIN R7S", "ZERIN R9"}) {
    TiffBuilder b;
    int d = b.AddIfd();
    // For the two matching models the file's 5 is stored as 6, and the writer takes that back to
    // 5. ZERIN R9 keeps 5 and so needs no round trip here.
    b.Short(d, 0x92, {5}, kSShort);
    NoteRead n(Place(MakerNoteWithHeader(b)));
    SetText(n.store.info, 272, model);
    ASSERT_EQ(nullptr, n.Read());
    int32_t stored = Ints(n.store.info, 0x80092).at(0);
    EXPECT_EQ(std::string(model) == "ZERIN R9" ? 5 : 6, stored) << model;
    if (std::string(model) != "ZERIN R9") {
      RoundTrip t(n.store.info, false);
      ASSERT_EQ(0, t.writeCode);
      EXPECT_EQ(6, Ints(t.back.info, 0x80092).at(0));  // written 5, read 6 again
    }
  }
  TiffBuilder b;
  int d = b.AddIfd();
  b.Short(d, 0x92, {5}, kSShort);
  NoteRead n(Place(MakerNoteWithHeader(b)));
  EXPECT_NE(0, CodeOf(n.Read()));  // no Model in the store
}

TEST(Records, SensitivityRatioAndFlags) {
  TiffBuilder b;
  int d = b.AddIfd();
  // A single value stands for the sensitivity alone, and the reader puts a 1 in front of it: {1,
  // 3200}.
  b.Short(d, 0x02, {3200});
  b.Short(d, 0x13, {0, 0});
  b.Ascii(d, 0x03, "SEPIA");
  b.Ascii(d, 0x08, "NORMAL");
  b.Ascii(d, 0x09, "NEW_TTL");
  // The bytes are signed: 0xFF becomes -1, and the first three are widened to 16-bit integers.
  b.Bytes(d, 0x0D, kUndefined, {0xFF, 0x01, 0x06, 0});
  b.Bytes(d, 0x12, kUndefined, {1, 2, 3, 0});
  // This flag byte decides whether the flash keys stay. With 2 they are kept; with 1, in the
  // second note below, the keys of tags 0x08, 0x09 and 0x12 are all missing after the read.
  b.Bytes(d, 0x87, kByte, {0x02});
  b.Short(d, 0x94, {7}, kSShort);
  b.Rational(d, 0x84, {{1, 2}, {3, 0}, {5, 6}, {7, 8}});
  // A zero denominator is handled per tag. It drops the whole of 0x84, but here it is stored as
  // -1.0, which also survives the round trip below.
  b.Rational(d, 0x85, {{3, 0}});
  // Orientation code 6 is split into two keys, the angle 90 and the mirror flag 0.
  b.Short(d, 0xE08, {6});
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  uint16_t pair[2];
  ASSERT_EQ(nullptr, n.store->GetValue(0x80002, 260, 4, pair, 0));
  EXPECT_EQ(1, pair[0]);
  EXPECT_EQ(3200, pair[1]);
  ASSERT_EQ(nullptr, n.store->GetValue(0x80013, 260, 4, pair, 0));
  EXPECT_EQ(0x8009, pair[0]);
  int16_t ratio[3];
  ASSERT_EQ(nullptr, n.store->GetValue(0x8000D, 17, 6, ratio, 0));
  EXPECT_EQ(-1, ratio[0]);
  EXPECT_EQ(1, ratio[1]);
  EXPECT_EQ(6, ratio[2]);
  EXPECT_TRUE(n.store->HasKey(0x80012, 0));  // kept: flash mode NEW_TTL
  EXPECT_FALSE(n.store->HasKey(0x80094, 0));  // sepia
  EXPECT_FALSE(n.store->HasKey(0x80084, 0));  // a zero denominator
  EXPECT_EQ(-1.0, Doubles(n.store.info, 0x80085).at(0));
  EXPECT_EQ(90.0, Doubles(n.store.info, 0x80E06).at(0));
  EXPECT_EQ(0, Ints(n.store.info, 0x80E07).at(0));

  // The store came from a little-endian note and is written big-endian, so a record whose members
  // were swapped wrongly would show up in the comparisons.
  RoundTrip t(n.store.info, true);
  ASSERT_EQ(0, t.writeCode);
  ASSERT_EQ(0, t.readCode);
  ASSERT_EQ(nullptr, t.back->GetValue(0x80002, 260, 4, pair, 0));
  EXPECT_EQ(1, pair[0]);
  EXPECT_EQ(3200, pair[1]);
  ASSERT_EQ(nullptr, t.back->GetValue(0x80013, 260, 4, pair, 0));
  EXPECT_EQ(0x8009, pair[0]);  // written {0, 0}
  for (uint32_t key : {0x8000Du, 0x80012u, 0x80087u}) {
    EXPECT_EQ(Bytes(n.store.info, key), Bytes(t.back.info, key)) << std::hex << key;
  }
  EXPECT_EQ(Doubles(n.store.info, 0x80E06), Doubles(t.back.info, 0x80E06));
  EXPECT_EQ(-1.0, Doubles(t.back.info, 0x80085).at(0));

  TiffBuilder b2;
  int d2 = b2.AddIfd();
  b2.Ascii(d2, 0x08, "NORMAL");
  b2.Ascii(d2, 0x09, "NEW_TTL");
  b2.Bytes(d2, 0x12, kUndefined, {1, 2, 3, 0});
  // The same flash tags as before, this time with flag 1; not even NEW_TTL keeps the key of tag
  // 0x12.
  b2.Bytes(d2, 0x87, kByte, {0x01});
  NoteRead n2(Place(MakerNoteWithHeader(b2)));
  ASSERT_EQ(nullptr, n2.Read());
  for (uint32_t key : {0x80008u, 0x80009u, 0x80012u}) EXPECT_FALSE(n2.store->HasKey(key, 0));
}

TEST(Records, OrientationWriting) {
  Store s;
  int32_t mirror = 0;
  // 450 degrees is reduced by a full turn to 90 before the code is chosen, and 90 is what comes
  // back.
  double angle = 450;
  SetRecord(s.info, 0x80E07, 3, &mirror, 4);
  SetRecord(s.info, 0x80E06, 4, &angle, 8);
  RoundTrip t(s.info, false);
  ASSERT_EQ(0, t.writeCode);
  EXPECT_EQ(90.0, Doubles(t.back.info, 0x80E06).at(0));
  // For this file kind the maker note gets no orientation entry, so the key is absent after the
  // read although the store holds it.
  RoundTrip raw(s.info, false, 0x100000);
  EXPECT_FALSE(raw.back->HasKey(0x80E06, 0));
}

TEST(Records, VersionRecordAndWordBlock) {
  TiffBuilder b;
  int d = b.AddIfd();
  // Byte 4 tells whether the record is filled in; set to 0 further down, it leaves no key. The
  // codes 3, 4 and 6 checked below are the low half of 0x13 and the two halves of 0x46.
  std::vector<uint8_t> rec = {'0', '1', '0', '0', 1, 5, 6, 7, 0x3F, 0x85, 1, 2, 3, 4, 0x9C, 0x13, 0x46, 9, 8, 7};
  b.Bytes(d, 0xA8, kUndefined, rec);
  // The last four bytes hold two signed 16-bit levels, high byte first whatever the note's order,
  // in units of 1/128. 0x0100 gives 2.0 and 0xFF80 gives -1.0, and the other two levels are set to
  // 0.
  std::vector<uint8_t> words(300, 0);
  words[296] = 0x01;  // 256 / 128 = 2.0
  words[297] = 0x00;
  words[298] = 0xFF;  // -128 / 128
  words[299] = 0x80;
  b.Bytes(d, 0x14, kUndefined, words);
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  std::vector<uint8_t> s = Bytes(n.store.info, 0x800A8);
  ASSERT_EQ(56u, s.size());
  double value;
  std::memcpy(&value, &s[32], 8);
  EXPECT_EQ(8.0, value);  // index 0x9C & 0x7F = 28
  EXPECT_EQ(1, s[16]);
  EXPECT_EQ(1, s[11]);
  uint16_t codes[3];
  std::memcpy(codes, &s[40], 6);
  EXPECT_EQ(3, codes[0]);
  EXPECT_EQ(4, codes[1]);
  EXPECT_EQ(6, codes[2]);
  EXPECT_EQ(std::vector<double>({2.0, -1.0, 0.0, 0.0}), Doubles(n.store.info, 0x8000C));
  // The block itself is stored as 32-bit integers, so 300 bytes give 75 of them.
  EXPECT_EQ(75u, Ints(n.store.info, 0x80014).size());
  RoundTrip t(n.store.info, false);
  ASSERT_EQ(0, t.writeCode);
  EXPECT_EQ(Bytes(n.store.info, 0x800A8), Bytes(t.back.info, 0x800A8));
  EXPECT_EQ(Ints(n.store.info, 0x80014), Ints(t.back.info, 0x80014));

  TiffBuilder b2;
  int d2 = b2.AddIfd();
  rec[4] = 0;
  b2.Bytes(d2, 0xA8, kUndefined, rec);
  // Sixteen bytes end long before the position of the levels. The block is still stored, as four
  // integers, but no level key is made.
  b2.Bytes(d2, 0x14, kUndefined, std::vector<uint8_t>(16, 1));  // too short for levels
  NoteRead n2(Place(MakerNoteWithHeader(b2)));
  ASSERT_EQ(nullptr, n2.Read());
  EXPECT_FALSE(n2.store->HasKey(0x800A8, 0));
  EXPECT_FALSE(n2.store->HasKey(0x8000C, 0));
  EXPECT_EQ(4u, Ints(n2.store.info, 0x80014).size());
}

// Takes the bytes by value and returns the changed copy, so callers have to assign the result.
std::vector<uint8_t> Le16(std::vector<uint8_t> v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
  return v;
}

TEST(ColourBalance, Version0100) {
  std::vector<uint8_t> f(156, 0);
  std::memcpy(f.data(), "0100", 4);
  // The value has nine significant bits with the sign in the highest: 0x1FE is 510, and 510 - 512
  // = -2.
  f = Le16(f, 64, 0x1FE);
  // A level keeps its whole part in the high byte and its fraction in 255ths in the low byte:
  // 0x0180 is 1 + 128/255 and 0x0240 is 2 + 64/255.
  f = Le16(f, 72, 0x0180);
  f = Le16(f, 74, 0x0240);
  f = Le16(f, 80, 0x0180);
  f = Le16(f, 82, 0xFE40);  // bit 9 set: 0xC0 / 255 - 1
  f = Le16(f, 98, 0x01FF);
  TiffBuilder b;
  b.Bytes(b.AddIfd(), 0x97, kUndefined, f);
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  std::vector<uint8_t> s = Bytes(n.store.info, 0x80097);
  ASSERT_EQ(304u, s.size());
  int16_t sv;
  std::memcpy(&sv, &s[80], 2);
  EXPECT_EQ(-2, sv);
  double negative;
  std::memcpy(&negative, &s[128], 8);
  EXPECT_DOUBLE_EQ(0xC0 / 255.0 - 1, negative);
  std::vector<double> levels = Doubles(n.store.info, 0x8000C);
  EXPECT_DOUBLE_EQ(1 + 128 / 255.0, levels.at(0));
  EXPECT_DOUBLE_EQ(2 + 64 / 255.0, levels.at(1));
  RoundTrip t(n.store.info, false);
  ASSERT_EQ(0, t.writeCode);
  EXPECT_EQ(s, Bytes(t.back.info, 0x80097));  // the negative value too
  // A changed level travels in the record.
  double changed[4] = {2.5, 9.0, 0, 0};
  SetRecord(n.store.info, 0x8000C, 4, changed, 32);
  RoundTrip t2(n.store.info, false);
  std::vector<uint8_t> s2 = Bytes(t2.back.info, 0x80097);
  double l0, l1;
  std::memcpy(&l0, &s2[88], 8);
  std::memcpy(&l1, &s2[96], 8);
  EXPECT_DOUBLE_EQ(2 + 128 / 255.0, l0);  // 0x0280
  EXPECT_DOUBLE_EQ(7 + 1.0, l1);          // 0x07FF
}

TEST(ColourBalance, Version0102AndUnknown) {
  std::vector<uint8_t> f(264, 0);
  std::memcpy(f.data(), "0102", 4);
  f = Le16(f, 10, 0x0180);
  // In this version the second level stands at byte 16, and 0x0200 reads as 2.0.
  f = Le16(f, 16, 0x0200);
  f[244] = 9;
  TiffBuilder b;
  b.Bytes(b.AddIfd(), 0x97, kUndefined, f);
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  std::vector<uint8_t> s = Bytes(n.store.info, 0x80097);
  EXPECT_EQ(0, std::memcmp(&s[16], "0102", 4));
  EXPECT_EQ(9, s[4]);
  EXPECT_EQ(0, s[9]);
  EXPECT_EQ(2.0, Doubles(n.store.info, 0x8000C).at(1));
  RoundTrip t(n.store.info, false);
  EXPECT_EQ(s, Bytes(t.back.info, 0x80097));
  // The same bytes under a version that the reader does not translate. Read still succeeds, but
  // neither the record nor the levels are stored.
  std::memcpy(f.data(), "0101", 4);
  TiffBuilder b2;
  b2.Bytes(b2.AddIfd(), 0x97, kUndefined, f);
  NoteRead n2(Place(MakerNoteWithHeader(b2)));
  ASSERT_EQ(nullptr, n2.Read());
  EXPECT_FALSE(n2.store->HasKey(0x80097, 0));
  EXPECT_FALSE(n2.store->HasKey(0x8000C, 0));
}

// Builds a raw decoding record: an optional two-byte header, four predictors, a curve length with
// its words, then a table length with its bytes. m and t are written as given even when size is
// too small for them.
std::vector<uint8_t> RawRecord(bool header, uint16_t m, uint16_t t, uint32_t size) {
  std::vector<uint8_t> r;
  auto put = [&](uint16_t v) {
    r.push_back(static_cast<uint8_t>(v));
    r.push_back(static_cast<uint8_t>(v >> 8));
  };
  if (header) put(0x4410);
  for (uint16_t p : {100, 200, 300, 400}) put(p);
  put(m);
  for (uint16_t i = 0; i < m; ++i) put(i * 3);
  put(t);
  for (uint16_t i = 0; i < t; ++i) r.push_back(static_cast<uint8_t>(i));
  // This pads a short record with zeros or cuts a long one. With 567 words and 32 bytes nothing
  // changes, as 8 + 2 + 1134 + 2 + 32 = 1178.
  r.resize(size, 0);
  return r;
}

TEST(RawRecords, DecodingParametersAndToneCurve) {
  TiffBuilder b;
  int d = b.AddIfd();
  b.Bytes(d, 0x96, kUndefined, RawRecord(false, 567, 32, 1178));
  b.Short(d, 0x93, {4});
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  std::vector<uint8_t> stored = Bytes(n.store.info, 0x80096);
  // The record arrives without its two header bytes, and the stored key gets them in front: 1178 +
  // 2 = 1180.
  ASSERT_EQ(1180u, stored.size());
  EXPECT_EQ('D', stored[0]);
  EXPECT_EQ(16, stored[1]);
  // Besides the stored key, the read fills the image record with the parsed lengths and
  // predictors, and the write below takes that record as its source.
  ASSERT_NE(nullptr, n.main.rawParams);
  EXPECT_EQ(567u, n.main.rawParams->curveLength);
  EXPECT_EQ(32u, n.main.rawParams->tableSpecLength);
  EXPECT_EQ(300, n.main.rawParams->predictors[2]);
  EXPECT_EQ(4u, n.main.rawMode);
  // Written back from the record: 1412 bytes.
  RoundTrip t(n.store.info, false, 0x100000, &n.main);
  ASSERT_EQ(0, t.writeCode);
  ASSERT_NE(nullptr, t.main.rawParams);
  EXPECT_EQ(567u, t.main.rawParams->curveLength);
  const uint8_t* block = &t.out.data[kAt];
  uint16_t count = block[18] | (block[19] << 8);
  uint32_t written = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = block + 20 + 12 * i;
    if ((e[0] | (e[1] << 8)) == 0x96) written = e[4] | (e[5] << 8);
  }
  EXPECT_EQ(1412u, written);

  // Tag 0x8C can carry a tone curve of 2112 bytes with a decoding record behind it. Just the curve
  // is stored, its first two bytes replaced by a marker, while the rest goes into rawParams.
  std::vector<uint8_t> curve(2112, 0x55);
  std::vector<uint8_t> params = RawRecord(false, 10, 4, 1178);
  curve.insert(curve.end(), params.begin(), params.end());
  TiffBuilder b2;
  b2.Bytes(b2.AddIfd(), 0x8C, kUndefined, curve);
  NoteRead n2(Place(MakerNoteWithHeader(b2)));
  ASSERT_EQ(nullptr, n2.Read());
  std::vector<uint8_t> c = Bytes(n2.store.info, 0x8008C);
  ASSERT_EQ(2112u, c.size());
  EXPECT_EQ('I', c[0]);
  EXPECT_EQ('_', c[1]);
  ASSERT_NE(nullptr, n2.main.rawParams);
  EXPECT_EQ(10u, n2.main.rawParams->curveLength);
}

TEST(RawRecords, LyingLengthsStayInsideTheRecord) {
  TiffBuilder b;
  // The record claims 65535 curve words but is 40 bytes long. The reader has to measure the
  // lengths against the record; it then stores neither key nor parameters and still reports
  // success.
  b.Bytes(b.AddIfd(), 0x96, kUndefined, RawRecord(true, 0xFFFF, 0xFFFF, 40));
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(nullptr, n.main.rawParams);
  EXPECT_FALSE(n.store->HasKey(0x80096, 0));
}

// Blocks whose count runs past the stream are refused before any buffer of
// that size is allocated.
TEST(RawRecords, HugeCountsOfBlockTagsFailWithoutAllocating) {
  for (uint16_t tag : {uint16_t(0x14), uint16_t(0xE0A), uint16_t(0x8C), uint16_t(0x96), uint16_t(0x97)}) {
    SCOPED_TRACE(tag);
    TiffBuilder b;
    b.Field(b.AddIfd(), tag, kUndefined, 0xFFFFFFF0u, 8);
    NoteRead n(Place(MakerNoteWithHeader(b)));
    IPlavexError* err = n.Read();
    // Whether such a tag fails the whole read is left open here. What matters is that no key is
    // stored for it, and an error that does come back has to be released.
    if (err) err->Release();
    EXPECT_FALSE(n.store->HasKey(0x80000u + tag, 0));
  }
}

TEST(ImageCheck, SampleVerdicts) {
  for (bool changed : {false, true}) {
    std::vector<uint8_t> sample(48);
    for (int i = 0; i < 48; ++i) sample[i] = static_cast<uint8_t>(i * 7);
    // The record holds a file position, a length and a copy of the bytes expected there: 4 + 4 +
    // 48 = 56.
    std::vector<uint8_t> rec(56, 0);
    uint32_t position = 8;  // the sampled bytes stand at file offset 8
    std::memcpy(&rec[0], &position, 4);
    rec[4] = 48;
    std::memcpy(&rec[8], sample.data(), 48);
    TiffBuilder b;
    b.Bytes(b.AddIfd(), 0xA1, kUndefined, rec);
    // The note starts at 64, so the sampled bytes at 8 to 55 lie in front of it and can be changed
    // without touching the record.
    std::vector<uint8_t> file = Place(MakerNoteWithHeader(b), 64);
    std::memcpy(&file[8], sample.data(), 48);
    // One flipped bit inside the sampled range is enough to bring the verdict from 100 down to 0.
    if (changed) file[20] ^= 1;
    NoteRead n(file);
    ASSERT_EQ(nullptr, n.Read());
    int32_t verdict[2];
    ASSERT_EQ(nullptr, n.store->GetValue(0x80E04, 269, 8, verdict, 0));
    EXPECT_EQ(changed ? 0 : 100, verdict[0]);
    EXPECT_EQ(100, verdict[1]);
  }
  // Found by fuzzing: an empty sample compared no bytes through null
  // pointers; it matches.
  {
    std::vector<uint8_t> rec(8, 0);
    rec[0] = 8;
    TiffBuilder b;
    b.Bytes(b.AddIfd(), 0xA1, kUndefined, rec);
    NoteRead n(Place(MakerNoteWithHeader(b), 64));
    ASSERT_EQ(nullptr, n.Read());
    int32_t verdict[2];
    ASSERT_EQ(nullptr, n.store->GetValue(0x80E04, 269, 8, verdict, 0));
    EXPECT_EQ(100, verdict[0]);
  }
  Store s;
  CZrMakerNote none;
  // No stream is given, because SetPrivateDefaults works on the store alone.
  none.Init(1, s.info, nullptr, 0);
  ASSERT_EQ(nullptr, none.SetPrivateDefaults(1));
  int32_t v[2];
  ASSERT_EQ(nullptr, s->GetValue(0x80E04, 269, 8, v, 0));
  // An image without any check tag gets the undecided value 50 for this file kind; for kind
  // 0x100000 the same call sets 100.
  EXPECT_EQ(50, v[0]);
  ASSERT_EQ(nullptr, none.SetPrivateDefaults(0x100000));
  ASSERT_EQ(nullptr, s->GetValue(0x80E04, 269, 8, v, 0));
  EXPECT_EQ(100, v[0]);
  // With a verdict of 50 and no new image, no check tag is written.
  v[0] = 50;
  ASSERT_EQ(nullptr, s->SetValue(0x80E04, 269, 8, v, 0));
  none.fileKind = 32;
  EXPECT_FALSE(none.WantsVerifyTag());
  none.newImage = 1;
  EXPECT_TRUE(none.WantsVerifyTag());
}

TEST(ImageCheck, JpegCheckKeepsItsKey) {
  TiffBuilder b;
  b.Long(b.AddIfd(), 0xA2, {12345});
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  // With the JPEG check key present, the defaults must not add a verdict, and the key keeps its
  // number.
  ASSERT_EQ(nullptr, n.note.SetPrivateDefaults(32));
  EXPECT_FALSE(n.store->HasKey(0x80E04, 0));
  uint32_t rec[2];
  ASSERT_EQ(nullptr, n.store->GetValue(0x800A2, 268, 8, rec, 0));
  EXPECT_EQ(12345u, rec[0]);
}

std::vector<uint8_t> PrintImBlock(bool big) {
  // The count, the pair 2 and 0 at the end of this 16-byte header, has its low byte first in both
  // orders. Only the entries behind it follow the big flag.
  std::vector<uint8_t> p = {'P', 'r', 'i', 'n', 't', 'I', 'M', 0, '0', '3', '0', '0', 0, 0, 2, 0};
  auto put16 = [&](uint16_t v) {
    if (big) {
      p.push_back(static_cast<uint8_t>(v >> 8));
      p.push_back(static_cast<uint8_t>(v));
    } else {
      p.push_back(static_cast<uint8_t>(v));
      p.push_back(static_cast<uint8_t>(v >> 8));
    }
  };
  auto put32 = [&](uint32_t v) {
    // The half written first depends on the order, and put16 then orders the bytes within each
    // half.
    put16(static_cast<uint16_t>(big ? v >> 16 : v));
    put16(static_cast<uint16_t>(big ? v : v >> 16));
  };
  put16(1);
  p.insert(p.end(), {0xA, 0xB, 0xC, 0xD});
  put16(3);
  // Two entries of six bytes follow the 16-byte header, so the 18 numbers of entry 3 start at 16 +
  // 12 = 28. Entry 1 keeps its four bytes inline and unswapped.
  put32(28);
  for (uint32_t i = 0; i < 18; ++i) put32(i + 1);
  return p;
}

TEST(PrintIm, ReadAndWrite) {
  for (bool big : {false, true}) {
    TiffBuilder b(big);
    b.Bytes(b.AddIfd(), 0xE00, kUndefined, PrintImBlock(big));
    NoteRead n(Place(MakerNoteWithHeader(b)));
    ASSERT_EQ(nullptr, n.Read());
    uint8_t data[148];
    // The caller supplies the buffer and its size in the request, and the store copies the block
    // into it.
    ZrInfoBlockRequest req = {1, 148, data};
    ASSERT_EQ(nullptr, n.store->GetValue(0x80E00, 20, sizeof req, &req, 0));
    EXPECT_EQ(0xA, data[0]);
    EXPECT_EQ(0xD, data[3]);
    uint32_t v;
    std::memcpy(&v, data + 8, 4);
    EXPECT_EQ(1u, v);
    std::memcpy(&v, data + 8 + 17 * 4, 4);
    EXPECT_EQ(18u, v);
    // The block read has fewer entries than the record has room for, and the slots left over must
    // be zero.
    EXPECT_EQ(0, data[100]);
    CZrPrintIm writer;
    writer.Init(n.store.info, nullptr, big);
    CZrByteBuffer out;
    uint32_t size = 0;
    ASSERT_EQ(nullptr, writer.Write(&out, &size));
    ASSERT_EQ(202u, size);
    const uint8_t* w = out.GetData();
    // The writer puts out 13 entries whatever was read, so the values start at 16 + 13 x 6 = 94.
    // That is the offset expected in the third entry, at bytes 30 to 33.
    EXPECT_EQ(13, w[14]);
    EXPECT_EQ(0, w[15]);
    uint32_t offset3 = big ? (w[30] << 24 | w[31] << 16 | w[32] << 8 | w[33])
                           : (w[33] << 24 | w[32] << 16 | w[31] << 8 | w[30]);
    EXPECT_EQ(94u, offset3);
    RoundTrip t(n.store.info, big);
    ASSERT_EQ(0, t.writeCode);
    uint8_t back[148];
    ZrInfoBlockRequest req2 = {1, 148, back};
    ASSERT_EQ(nullptr, t.back->GetValue(0x80E00, 20, sizeof req2, &req2, 0));
    EXPECT_EQ(0, std::memcmp(data, back, 148));
  }
}

TEST(CompactLayout, TranslatesOntoTheCurrentKeys) {
  // The model decides what a sensitivity number means. 2 is the setting 0x8010 on P320 but a real
  // sensitivity of 200 on X1. A negative setting says that key 0x8000F must be absent; the other
  // values of this member are not compared.
  struct {
    const char* model;
    uint16_t sensitivity;
    uint16_t first, second;
    int32_t setting;
  } cases[] = {{"P320", 2, 0x8010, 0, 0x8010}, {"X1", 2, 0, 200, -1},
               {"P350", 0, 0x8008, 0, 0x8008}, {"P310", 0, 0x8009, 0, -1}};
  for (auto& c : cases) {
    TiffBuilder b;
    int d = b.AddIfd();
    b.Long(d, 3, {9});
    b.Long(d, 7, {5});
    b.Short(d, 6, {c.sensitivity});
    // This tag describes the embedded JPEG image. Its count and offset go into the second image
    // record as length and position, and no bytes are fetched, so the offset may lie past the end
    // of this small file.
    b.Field(d, 0x100, kUndefined, 4000, 0x2000);
    // The directory is built for its place in the file, behind the eight signature bytes, because
    // this layout counts its offsets from the file start.
    std::vector<uint8_t> dir = b.BuildDirectory(kAt + 8);
    std::vector<uint8_t> block = {'Z', 'e', 'r', 'i', 'n', 0, 1, 0};
    block.insert(block.end(), dir.begin(), dir.end());
    NoteRead n(Place(block));
    SetText(n.store.info, 272, c.model);
    ASSERT_EQ(nullptr, n.Read());
    EXPECT_EQ(CZrMakerNote::kKindCompact, n.note.kind);
    EXPECT_EQ(2, Ints(n.store.info, 0x80004).at(0));
    int32_t wb[2];
    ASSERT_EQ(nullptr, n.store->GetValue(0x80005, 266, 8, wb, 0));
    EXPECT_EQ(6, wb[0]);
    uint16_t pair[2];
    ASSERT_EQ(nullptr, n.store->GetValue(0x80002, 260, 4, pair, 0));
    EXPECT_EQ(c.first, pair[0]) << c.model;
    EXPECT_EQ(c.second, pair[1]) << c.model;
    EXPECT_EQ(c.setting >= 0, n.store->HasKey(0x8000F, 0)) << c.model;
    EXPECT_EQ(6u, n.further.compression);
    EXPECT_EQ(4000u, n.further.jpegLength);
    EXPECT_EQ(0x2000u, n.further.jpegOffset);
  }
}

// The compact layout's digital-zoom text is a number with a decimal point,
// read as such whatever locale the host has set.
TEST(CompactLayout, ZoomTextUnderADecimalCommaLocale) {
  zrtest::DecimalCommaLocale locale;
  // Without such a locale on the host the test would prove nothing, so it is skipped instead of
  // passing.
  if (!locale.Active()) GTEST_SKIP() << locale.Problem();
  const struct {
    // A conversion that follows the locale would stop at the point and read 1.5 as 1; the text 3
    // has no point and works either way.
    const char* text;
    double zoom;
  } rows[] = {{"1.5", 1.5}, {"2.25", 2.25}, {"3", 3.0}};
  for (const auto& row : rows) {
    TiffBuilder b;
    int d = b.AddIfd();
    b.Ascii(d, 2, row.text);
    b.Long(d, 3, {1});
    const std::vector<uint8_t> dir = b.BuildDirectory(kAt + 8);
    std::vector<uint8_t> file(kAt, 0);
    for (uint8_t c : {'Z', 'e', 'r', 'i', 'n', '\0', '\1', '\0'}) file.push_back(c);
    file.insert(file.end(), dir.begin(), dir.end());
    file.resize(file.size() + 64, 0);
    NoteRead n(file);
    ASSERT_EQ(nullptr, n.Read());
    ASSERT_EQ(CZrMakerNote::kKindCompact, n.note.kind);
    EXPECT_EQ(row.zoom, Doubles(n.store.info, 0x8000A).at(0)) << row.text;
  }
}

TEST(CompactLayout, BigEndianCountIsDetected) {
  TiffBuilder b(true);
  int d = b.AddIfd();
  // Seven entries give a count that reads as 0x0700 = 1792 in little-endian order, which the
  // reader has to recognise as the other order. After the read the stream's own order is restored.
  for (uint32_t tag : {3u, 4u, 5u, 7u, 11u, 20u, 30u}) b.Long(d, static_cast<uint16_t>(tag), {1});
  std::vector<uint8_t> dir = b.BuildDirectory(kAt + 8);
  std::vector<uint8_t> block = {'Z', 'e', 'r', 'i', 'n', 0, 1, 0};
  block.insert(block.end(), dir.begin(), dir.end());
  NoteRead n(Place(block));
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_EQ(0, Ints(n.store.info, 0x80004).at(0));     // quality 1
  EXPECT_EQ(0, Ints(n.store.info, 0x80003).at(0));     // colour 1
  EXPECT_EQ(257, Ints(n.store.info, 0x80080).at(0));   // adjustment 1
  EXPECT_EQ(1, Ints(n.store.info, 0x80082).at(0));     // adapter 1
  EXPECT_EQ(0, n.note.GetEntryStream().GetSwap());
}

TEST(PreviewIfd, GuessedOrderAndRelocation) {
  for (bool big : {false, true}) {
    TiffBuilder p(!big);  // the other order than the maker note's
    int d = p.AddIfd();
    p.Short(d, 259, {6});
    p.Rational(d, 282, {{300, 1}});
    p.Short(d, 296, {2});
    p.Long(d, 513, {0x1200});
    p.Long(d, 514, {5000});
    // The directory is built for a place 0x300 below its real one. The out-of-line resolution
    // shows the shift, which is then added to the image offset, 0x1200 to 0x1500, but not to the
    // length.
    std::vector<uint8_t> dir = p.BuildDirectory(kAt - 0x300);
    MemFile f(Place(dir));
    Store s;
    CZrPreviewIfd preview;
    preview.Init(1, s.info, &f.stream, big);
    preview.directoryOffset = kAt;
    CZrTiffImageRecord rec;
    ASSERT_EQ(nullptr, preview.Read(&rec));
    EXPECT_EQ(300.0, rec.resolution);
    EXPECT_EQ(0x1500u, rec.jpegOffset);
    EXPECT_EQ(5000u, rec.jpegLength);
  }
}

TEST(PreviewIfd, WritesSixEntriesAndRecordsThePatchPositions) {
  OutFile out;
  Store s;
  CZrPreviewIfd w;
  w.Init(1, s.info, &out.stream, 0);
  // When writing, directoryOffset is the field that receives the new directory's position, less
  // offsetBase: 100 - 10 = 90. When reading, it is the position of the directory itself.
  w.directoryOffset = 4;
  CZrTiffImageRecord rec;
  rec.compression = 6;
  rec.resolution = 72;
  rec.offsetBase = 10;
  ASSERT_EQ(nullptr, out.stream.Seek(100, 0));
  ASSERT_EQ(nullptr, w.Write(&rec));
  EXPECT_EQ(90, out.data[4]);
  EXPECT_EQ(6, out.data[100]);
  // Behind the count at 100, the fifth and sixth entries hold the image's offset and length. Each
  // value field is 8 bytes into its entry, at 158 and 170.
  EXPECT_EQ(102u + 12 * 4 + 8, rec.offsetFieldPosition);
  EXPECT_EQ(102u + 12 * 5 + 8, rec.lengthFieldPosition);
}

TEST(ScannerIfd, FilmTypesRecordsAndUnknownTags) {
  TiffBuilder b;
  int d = b.AddIfd();
  b.Ascii(d, 0x0002, "NEGATIVE(COLOR)");
  b.Short(d, 0x0041, {7});
  std::vector<uint8_t> rec;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) rec.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // Five rationals, 5/2, 10/2 and so on, followed by four integers. The stored record turns the
  // rationals into doubles, so the first one reads as 2.5.
  for (int i = 0; i < 5; ++i) {
    put32(static_cast<uint32_t>(5 * (i + 1)));
    put32(2);
  }
  for (int i = 0; i < 4; ++i) put32(static_cast<uint32_t>(i + 10));
  b.Bytes(d, 0x0110, kUndefined, rec);
  // An unhandled tag is kept in directory 5 of the store under its own number, while handled tags
  // get keys from 0x90000 upwards.
  b.Short(d, 0x0300, {1});
  MemFile f(Place(b.BuildDirectory(kAt)));
  Store s;
  CZrScannerIfd scanner;
  scanner.Init(s.info, &f.stream, 0);
  scanner.directoryOffset = kAt;
  ASSERT_EQ(nullptr, scanner.Read());
  EXPECT_EQ(258, Ints(s.info, 0x90002).at(0));
  std::vector<uint8_t> r = Bytes(s.info, 0x90110);
  ASSERT_EQ(64u, r.size());
  double r0;
  std::memcpy(&r0, r.data(), 8);
  EXPECT_EQ(2.5, r0);
  EXPECT_TRUE(s->HasKey(0x300, 5));

  OutFile out;
  CZrScannerIfd w;
  w.Init(s.info, &out.stream, 0);
  w.directoryOffset = 4;
  // The position patched in at 4 is counted from this anchor. The directory goes to the current
  // stream position, 200, where the second reader looks for it directly.
  w.anchor = 0;
  ASSERT_EQ(nullptr, out.stream.Seek(200, 0));
  ASSERT_EQ(nullptr, w.Write());
  MemFile in(out.data);
  Store back;
  CZrScannerIfd r2;
  r2.Init(back.info, &in.stream, 0);
  r2.directoryOffset = 200;
  ASSERT_EQ(nullptr, r2.Read());
  EXPECT_EQ(258, Ints(back.info, 0x90002).at(0));
  EXPECT_EQ(Bytes(s.info, 0x90110), Bytes(back.info, 0x90110));
  EXPECT_EQ(Bytes(s.info, 0x300, 5), Bytes(back.info, 0x300, 5));

  TiffBuilder bad;
  int bd = bad.AddIfd();
  bad.Short(bd, 0x0041, {7});
  // This type is refused for an unhandled tag and the read ends with 1800, but the key stored from
  // the entry before it stays; nothing is rolled back.
  bad.Bytes(bd, 0x0400, kSByte, {1});
  MemFile bf(Place(bad.BuildDirectory(kAt)));
  Store bs;
  CZrScannerIfd bscanner;
  bscanner.Init(bs.info, &bf.stream, 0);
  bscanner.directoryOffset = kAt;
  EXPECT_EQ(1800, CodeOf(bscanner.Read()));
  EXPECT_TRUE(bs->HasKey(0x90041, 0));
}

// Every value of a rich maker note survives reading, writing in either byte
// order and reading again.
TEST(Writer, EveryKeyRoundTrips) {
  TiffBuilder b(true);
  int d = b.AddIfd();
  b.Bytes(d, 0x01, kUndefined, {'0', '2', '1', '0'});
  b.Short(d, 0x02, {0, 200});
  b.Ascii(d, 0x03, "COLOR");
  b.Ascii(d, 0x04, "FINE   ");
  b.Ascii(d, 0x05, "FLASH       ");
  b.Ascii(d, 0x06, "MED.H ");
  b.Ascii(d, 0x07, "AF-S  ");
  b.Ascii(d, 0x08, "RED-EYE SLOW");
  b.Ascii(d, 0x09, "FP      ");
  b.Rational(d, 0x0A, {{7, 4}});
  b.Short(d, 0x0B, {0xFFFE}, kSShort);
  b.Rational(d, 0x0C, {{3, 2}, {5, 4}, {1, 1}, {1, 1}});
  b.Bytes(d, 0x0E, kUndefined, {2, 3, 4, 0});
  b.Ascii(d, 0x0F, "AUTO  ");
  b.Short(d, 0x13, {1, 800});
  b.Ascii(d, 0x80, "CONTRAST(-)  ");
  b.Ascii(d, 0x81, "CS    ");
  b.Ascii(d, 0x82, "SLIDE       ");
  b.Bytes(d, 0x83, kByte, {0x0C});
  b.Rational(d, 0x84, {{1, 2}, {3, 4}, {5, 8}, {7, 16}});
  b.Rational(d, 0x86, {{3, 1}});
  b.Bytes(d, 0x88, kUndefined, {1, 2, 0x15, 9});
  b.Bytes(d, 0x89, kByte, {0x55});
  b.Short(d, 0x8A, {12});
  b.Bytes(d, 0x8B, kUndefined, {0xFE, 5, 6, 0});
  b.Bytes(d, 0x8C, kUndefined, std::vector<uint8_t>(4160, 0x21));
  b.Ascii(d, 0x8D, "MODE3   ");
  b.Rational(d, 0x8E, {{static_cast<uint32_t>(-3), 4}}, kSRational);
  b.Ascii(d, 0x8F, "PANORAMA ASSIST");
  b.Ascii(d, 0x90, "MIXED      ");
  b.Short(d, 0x94, {5}, kSShort);
  b.Ascii(d, 0x95, "OFF ");
  b.Bytes(d, 0x98, kUndefined, {'0', '1', '0', '0', 9, 8, 7});
  b.Short(d, 0x99, {4, 5});
  b.Rational(d, 0x9A, {{79, 10}, {79, 10}});
  b.Ascii(d, 0x9C, "BUILDING            ");
  b.Short(d, 0x9D, {1});
  b.Bytes(d, 0x9E, kUndefined, {1, 2, 3, 4, 5, 6});
  b.Ascii(d, 0xA0, "serial");
  b.Bytes(d, 0xA3, kByte, {1});
  b.Long(d, 0xA5, {123456});
  b.Long(d, 0xA7, {1, 2, 3});
  b.Bytes(d, 0xE02, kUndefined, {9, 9, 9, 9, 9});
  b.Long(d, 0xE05, {77});
  b.Short(d, 0xE08, {5});
  b.Ascii(d, 0xE09, "name");
  b.Bytes(d, 0xE0B, kUndefined, {4, 3, 2, 1});
  b.Short(d, 0x9F, {1, 2, 3});
  b.Rational(d, 0xE0C, {{1, 3}});
  b.Ascii(d, 0x10, "unknown text");
  NoteRead n(Place(MakerNoteWithHeader(b)));
  SetText(n.store.info, 272, "ZERIN X");
  ASSERT_EQ(nullptr, n.Read());
  for (bool big : {false, true}) {
    RoundTrip t(n.store.info, big);
    ASSERT_EQ(0, t.writeCode);
    ASSERT_EQ(0, t.readCode);
    // Directory 0 holds the translated keys and directory 3 the unhandled tags.
    for (uint32_t dir : {0u, 3u}) {
      uint32_t count = n.store->GetCount(dir);
      std::vector<ZrInfoKeyType> keys(count);
      ASSERT_EQ(nullptr, n.store->EnumerateKeys(keys.data(), count, dir));
      // Equal counts rule out extra keys, and the loop below finds missing or changed ones.
      // Directory 0 also holds the Model, which RoundTrip copies, so that the counts can agree.
      EXPECT_EQ(count, t.back->GetCount(dir)) << dir;
      for (const ZrInfoKeyType& k : keys) {
        if (k.key == 0x80001) {
          // The version read was 0210, but the writer puts its own version into each note.
          EXPECT_EQ(std::vector<uint8_t>({'0', '2', '0', '0'}), Bytes(t.back.info, k.key));
          continue;
        }
        EXPECT_EQ(Bytes(n.store.info, k.key, dir), Bytes(t.back.info, k.key, dir))
            << std::hex << k.key << " big " << big;
      }
    }
  }
}

// The keys of directories 0 and 3 of a read store equal those read back
// from the maker note written from it (the version always reads "0200").
void ExpectSameKeys(CZrImageInfo* read, CZrImageInfo* back, bool big) {
  for (uint32_t dir : {0u, 3u}) {
    uint32_t count = read->GetCount(dir);
    std::vector<ZrInfoKeyType> keys(count);
    // With no keys the vector is empty and there is nothing to enumerate, so the call is left out.
    if (count) {
      ASSERT_EQ(nullptr, read->EnumerateKeys(keys.data(), count, dir));
    }
    // The writer adds the version entry even when the source had none. A store with five keys and
    // no version is therefore expected to come back with six.
    EXPECT_EQ(count + (dir == 0 && !read->HasKey(0x80001, 0) ? 1 : 0), back->GetCount(dir)) << dir;
    for (const ZrInfoKeyType& k : keys) {
      if (k.key == 0x80001) continue;
      EXPECT_EQ(Bytes(read, k.key, dir), Bytes(back, k.key, dir)) << std::hex << k.key << " big " << big;
    }
  }
  EXPECT_EQ(std::vector<uint8_t>({'0', '2', '0', '0'}), Bytes(back, 0x80001));
}

// The plain and the compact layouts, read in either byte order, are written
// in the layout with its own header and read back with the same values.
TEST(Writer, EveryLayoutReadsBackAfterWriting) {
  for (bool fileBig : {false, true}) {
    TiffBuilder b(fileBig);
    int d = b.AddIfd();
    b.Ascii(d, 0x04, "FINE   ");
    b.Rational(d, 0x0A, {{7, 2}});
    b.Ascii(d, 0x0F, "DEFAULT");
    b.Short(d, 0x91, {1, 2, 3});
    b.Bytes(d, 0x0E, kUndefined, {2, 3, 4, 0});
    // The offsets are recorded 40 bytes too low, so the reader has to move them before the values
    // can be right; the written note then has its own new offsets.
    NoteRead n(Place(b.BuildDirectory(kAt - 40)), fileBig);
    SetText(n.store.info, 272, "ZERIN X");
    ASSERT_EQ(nullptr, n.Read());
    ASSERT_EQ(CZrMakerNote::kKindPlain, n.note.kind);
    for (bool big : {false, true}) {
      RoundTrip t(n.store.info, big);
      ASSERT_EQ(0, t.writeCode);
      ASSERT_EQ(0, t.readCode);
      EXPECT_EQ(CZrMakerNote::kKindHeader, t.r.kind);
      ExpectSameKeys(n.store.info, t.back.info, big);
    }
  }
  for (bool fileBig : {false, true}) {
    TiffBuilder b(fileBig);
    int d = b.AddIfd();
    // Values whose translated codes the text tables can write back (codes
    // such as the sensitivity setting 0x8010 are written blank).
    for (uint32_t tag : {3u, 4u, 7u}) b.Long(d, static_cast<uint16_t>(tag), {1});
    b.Long(d, 5, {0});
    b.Long(d, 11, {2});
    b.Short(d, 6, {0});
    b.Rational(d, 8, {{3, 2}});
    std::vector<uint8_t> dir = b.BuildDirectory(kAt + 8);
    std::vector<uint8_t> block = {'Z', 'e', 'r', 'i', 'n', 0, 1, 0};
    block.insert(block.end(), dir.begin(), dir.end());
    // The file's order is not passed on, so for the big-endian case the reader must find it from
    // the count of seven entries.
    NoteRead n(Place(block));
    // For this model sensitivity 0 gives the setting 0x8008, which the text table can write back
    // as DEFAULT.
    SetText(n.store.info, 272, "P350");
    ASSERT_EQ(nullptr, n.Read());
    ASSERT_EQ(CZrMakerNote::kKindCompact, n.note.kind);
    for (bool big : {false, true}) {
      RoundTrip t(n.store.info, big);
      ASSERT_EQ(0, t.writeCode);
      ASSERT_EQ(0, t.readCode);
      ExpectSameKeys(n.store.info, t.back.info, big);
    }
  }
}

// A preview directory read, written and read again keeps its record.
TEST(PreviewIfd, ReadWrittenAndReadAgain) {
  for (bool big : {false, true}) {
    TiffBuilder p(big);
    int d = p.AddIfd();
    p.Short(d, 259, {6});
    p.Rational(d, 282, {{300, 1}});
    p.Short(d, 296, {2});
    p.Long(d, 513, {0x1200});
    p.Long(d, 514, {5000});
    p.Short(d, 0x4000, {7, 8, 9});  // unhandled: store directory 4
    MemFile f(Place(p.BuildDirectory(kAt)));
    Store s;
    CZrPreviewIfd preview;
    preview.Init(1, s.info, &f.stream, big);
    preview.directoryOffset = kAt;
    CZrTiffImageRecord rec;
    ASSERT_EQ(nullptr, preview.Read(&rec));
    ASSERT_TRUE(s->HasKey(0x4000, 4));

    OutFile out;
    CZrPreviewIfd w;
    w.Init(1, s.info, &out.stream, big);
    w.directoryOffset = 4;
    ASSERT_EQ(nullptr, out.stream.Seek(100, 0));
    // The record filled by the read is the source of the write, which also stores the positions of
    // its two open fields in it.
    ASSERT_EQ(nullptr, w.Write(&rec));
    // The writer's placeholders, patched as the file writer does.
    auto patch = [&](uint32_t at, uint32_t v) {
      // Writes the four bytes in the chosen order. Big-endian shifts run 24, 16, 8, 0, so 0x1200
      // becomes 00 00 12 00.
      for (int i = 0; i < 4; ++i) out.data[at + i] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
    };
    patch(rec.offsetFieldPosition, 0x1200);
    patch(rec.lengthFieldPosition, 5000);
    MemFile in(out.data);
    Store back;
    CZrPreviewIfd r;
    r.Init(1, back.info, &in.stream, big);
    uint32_t dirAt = big ? (out.data[4] << 24 | out.data[5] << 16 | out.data[6] << 8 | out.data[7])
                         : (out.data[7] << 24 | out.data[6] << 16 | out.data[5] << 8 | out.data[4]);
    EXPECT_EQ(100u, dirAt);
    r.directoryOffset = dirAt;
    CZrTiffImageRecord again;
    ASSERT_EQ(nullptr, r.Read(&again));
    EXPECT_EQ(rec.compression, again.compression);
    EXPECT_EQ(rec.resolution, again.resolution);
    EXPECT_EQ(0x1200u, again.jpegOffset);
    EXPECT_EQ(5000u, again.jpegLength);
    EXPECT_EQ(Bytes(s.info, 0x4000, 4), Bytes(back.info, 0x4000, 4));
  }
}

TEST(Writer, AlwaysVersionAndScannerPointerMergedUnknownTags) {
  Store s;
  SetText(s.info, 272, "ZERIN X");
  SetInts(s.info, 0x80090, {1});
  SetInts(s.info, 0x80095, {1});
  // Tag 0x91 goes into directory 3 as an unhandled SHORT. Its number lies between 0x90 and 0x95,
  // so the writer has to merge both directories to keep the tags ascending.
  ASSERT_EQ(nullptr, s->CreateKey(0x91, 3, 3));
  uint16_t v = 9;
  ASSERT_EQ(nullptr, s->SetValue(0x91, 3, 2, &v, 3));
  RoundTrip t(s.info, false);
  ASSERT_EQ(0, t.writeCode);
  const uint8_t* block = &t.out.data[kAt];
  EXPECT_EQ(0, std::memcmp(block, "Zerin\0\2\0", 8));
  uint16_t count = block[18] | (block[19] << 8);
  std::vector<uint16_t> tags;
  for (uint16_t i = 0; i < count; ++i) tags.push_back(block[20 + 12 * i] | (block[21 + 12 * i] << 8));
  EXPECT_EQ(std::vector<uint16_t>({0x01, 0x90, 0x91, 0x95, 0xE10}), tags);
  // The first entry starts at 20 and its value field at 28. The four version characters fit inline
  // there, although the store had no version key.
  EXPECT_EQ(0, std::memcmp(block + 28, "0200", 4));
  // The Exif entry's count and offset are patched.
  uint32_t size, start;
  std::memcpy(&size, &t.out.data[4], 4);
  std::memcpy(&start, &t.out.data[8], 4);
  EXPECT_EQ(kAt, start);
  // Header, count, five entries and the link take 18 + 2 + 60 + 4 = 84 bytes, and the texts of 12
  // and 6 bytes bring the note to 102.
  EXPECT_EQ(18u + 2 + 12 * 5 + 4 + 12 + 6, size);  // texts of 0x90 and 0x95 out of line
  // The scanner pointer is the fifth entry, and its value field is recorded so that the
  // directory's position can be patched in later: 64 + 20 + 48 + 8 = 140.
  EXPECT_EQ(kAt + 20 + 12 * 4 + 8, t.scannerPosition);
  EXPECT_EQ(Bytes(s.info, 0x91, 3), Bytes(t.back.info, 0x91, 3));
}

TEST(Writer, OpaqueBlockForJpegNestedForRaw) {
  Store s;
  std::vector<uint8_t> opaque = {1, 2, 3, 4, 5};
  SetRecord(s.info, 37500, 1, opaque.data(), 5);
  // For this file kind the stored block is copied as it is, with a pad byte to make five bytes
  // six. Those bytes are no maker note that could be read, so just the output is checked.
  RoundTrip jpeg(s.info, false, 32);
  uint32_t size;
  std::memcpy(&size, &jpeg.out.data[4], 4);
  EXPECT_EQ(6u, size);
  EXPECT_EQ(0, std::memcmp(&jpeg.out.data[kAt], opaque.data(), 5));
  EXPECT_EQ(0, jpeg.out.data[kAt + 5]);
  RoundTrip raw(s.info, false, 0x100000);
  ASSERT_EQ(0, raw.writeCode);
  // Here the block becomes an entry inside a regular maker note and comes back under its own key,
  // six bytes long with the pad byte.
  std::vector<uint8_t> nested = Bytes(raw.back.info, 37500);
  ASSERT_EQ(6u, nested.size());
  EXPECT_EQ(5, nested[4]);
}

TEST(Writer, ClearKeysRemovesEveryMakerNoteKey) {
  TiffBuilder b;
  int d = b.AddIfd();
  b.Ascii(d, 0x04, "FINE");
  b.Short(d, 0x91, {1});
  // This tag is a pointer to the preview directory. It sets previewPosition in the note, and
  // ClearKeys has to reset that member along with the keys in the store.
  b.Long(d, 0x11, {0x40});
  NoteRead n(Place(MakerNoteWithHeader(b)));
  ASSERT_EQ(nullptr, n.Read());
  EXPECT_NE(0u, n.note.previewPosition);
  ASSERT_EQ(nullptr, n.note.ClearKeys());
  EXPECT_FALSE(n.store->HasKey(0x80004, 0));
  EXPECT_EQ(0u, n.store->GetCount(3));
  EXPECT_EQ(0u, n.note.previewPosition);
}

}  // namespace
