/*
 * Checks the layer beneath the directories: the growing byte buffer, the conversions of rationals
 * and orientations, and the reading and writing of single entries by CZrIfd. The reading tests
 * build a small file, bind a CZrIfd to its stream and to a store, and place the stream behind an
 * entry's tag before each read, since a read consumes the rest of that entry. The writing tests
 * set the next out-of-line offset first, then compare the entry bytes in the output with the
 * values collected in the separate out-of-line buffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "filelib/core/CZrByteBuffer.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/tiffmeta/TiffTestUtil.h"
#include "tiffmeta/CZrIfd.h"
#include "tiffmeta/ZrTiffValues.h"

using namespace tifftest;

namespace {

// Positions the entry stream of ifd just past the tag of entry index of the
// first directory of file.
void AtEntry(CZrIfd* ifd, uint32_t dirOffset, uint32_t index) {
  // Skips the two-byte count, the entries before index and the two bytes of the tag, because the
  // read methods start at the type. Entry 1 of a directory at 8 gives 8 + 2 + 12 + 2 = 24.
  IPlavexError* err = ifd->GetEntryStream().SeekTo(dirOffset + 2 + 12 * index + 2);
  ASSERT_EQ(nullptr, err);
}

TEST(ByteBuffer, GrowsByAtLeast512AndZeroFills) {
  CZrByteBuffer b;
  uint8_t* p = b.Append(10);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(512u, b.GetCapacity());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(0, p[i]);
  uint8_t* before = b.GetData();
  ASSERT_NE(nullptr, b.Append(100));
  EXPECT_EQ(before, b.GetData());  // within the capacity
  ASSERT_NE(nullptr, b.Append(600));
  // The 110 bytes in use plus 600 make 710, past the 512 available, and the new capacity is
  // exactly that sum.
  EXPECT_EQ(710u, b.GetCapacity());
  EXPECT_EQ(710u, b.GetUsed());
  EXPECT_EQ(b.GetData() + 710, b.GetWritePointer());
  b.Free();
  EXPECT_EQ(nullptr, b.GetData());
  EXPECT_EQ(0u, b.GetCapacity());
  EXPECT_EQ(0u, b.GetUsed());
}

TEST(ByteBuffer, RefusesASizePast32Bits) {
  CZrByteBuffer b;
  ASSERT_NE(nullptr, b.Append(16));
  // 16 + 0xFFFFFFF8 is 8 in 32 bits, which would seem to fit the present block; the request must
  // fail and leave the used size alone.
  EXPECT_EQ(nullptr, b.Append(0xFFFFFFF8u));
  EXPECT_EQ(16u, b.GetUsed());
}

TEST(Rational, ConvertsAsTheWritersExpect) {
  struct Case {
    double x;
    // Numerators are kept as 32-bit patterns, so the -15 of -1.5 is compared in its unsigned form.
    // Fractions are not reduced: 0.75 stays 75/100.
    uint32_t n, d;
  } cases[] = {{0.5, 5, 10}, {1.0 / 3, 1, 3}, {2.0, 2, 1}, {0.1, 1, 10}, {0.75, 75, 100},
               {-1.5, static_cast<uint32_t>(-15), 10}, {2.5, 25, 10}};
  for (const Case& c : cases) {
    uint32_t out[2];
    DoubleToRational(&c.x, out, 1);
    EXPECT_EQ(c.n, out[0]) << c.x;
    EXPECT_EQ(c.d, out[1]) << c.x;
  }
  double pi = 3.14159265358979;
  uint32_t out[2];
  DoubleToRational(&pi, out, 1);
  // Pi has no short decimal form, so the denominator stops at 100000000 and the numerator keeps
  // the digits that fit.
  EXPECT_EQ(100000000u, out[1]);
  EXPECT_EQ(314159265u, out[0]);
  double huge[2] = {-1e12, NAN};
  uint32_t out2[4];
  DoubleToRational(huge, out2, 2);  // clamped, never undefined
  // The output holds a numerator and a denominator per input. -1e12 is clamped to the lowest
  // signed 32-bit number, and the NaN's numerator, at index 2, becomes 0.
  EXPECT_EQ(0x80000000u, out2[0]);
  EXPECT_EQ(0u, out2[2]);
}

TEST(Orientation, TableAndInverse) {
  const uint8_t mirrors[9] = {0, 0, 1, 0, 1, 1, 0, 1, 0};
  const double angles[9] = {0, 0, 0, 180, 180, 90, 90, 270, 270};
  for (uint16_t code = 1; code <= 8; ++code) {
    uint8_t m;
    double a;
    OrientationToTransform(code, &m, &a);
    EXPECT_EQ(mirrors[code], m);
    EXPECT_EQ(angles[code], a);
    uint32_t back;
    TransformToOrientation(m, a, &back);
    EXPECT_EQ(code, back);
  }
  // Both outputs start at 9, so the zeros expected below prove that an unknown code overwrites
  // them with the plain orientation.
  uint8_t m = 9;
  double a = 9;
  OrientationToTransform(42, &m, &a);
  EXPECT_EQ(0, m);
  EXPECT_EQ(0.0, a);
  // Angles outside the four quarter turns still get a code: 450 is one full turn plus 90 and gives
  // 6, 300 counts as 270, and -30 and 1e300 count as 0.
  struct {
    uint8_t mirror;
    double angle;
    uint32_t code;
  } cases[] = {{0, 450, 6}, {0, 300, 8}, {0, -30, 1}, {1, 1e300, 2}};
  for (auto& c : cases) {
    uint32_t code;
    TransformToOrientation(c.mirror, c.angle, &code);
    EXPECT_EQ(c.code, code) << c.angle;
  }
}

class EntryReading : public ::testing::TestWithParam<bool> {};

TEST_P(EntryReading, InlineAndOutOfLineIntegers) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Short(d, 300, {0x1234});
  b.Long(d, 301, {7, 0x01020304});
  b.Long(d, 302, {99});
  b.Short(d, 303, {1, 2, 3});
  MemFile f(b.Build());
  Store s;
  CZrIfd ifd;
  ifd.Init(s.info, &f.stream, GetParam());
  uint32_t v[3] = {0, 0, 0};
  AtEntry(&ifd, b.IfdOffset(d), 0);
  ASSERT_EQ(nullptr, ifd.ReadIntegers(v, 1));
  // A SHORT stands in the first two bytes of the value field. Reading the field as one big-endian
  // LONG would give 0x12340000 here.
  EXPECT_EQ(0x1234u, v[0]);
  AtEntry(&ifd, b.IfdOffset(d), 1);
  ASSERT_EQ(nullptr, ifd.ReadIntegers(v, 2));
  EXPECT_EQ(7u, v[0]);
  EXPECT_EQ(0x01020304u, v[1]);
  AtEntry(&ifd, b.IfdOffset(d), 2);
  ASSERT_EQ(nullptr, ifd.ReadIntegers(v, 1));
  EXPECT_EQ(99u, v[0]);
  // The stream is left at the next entry.
  EXPECT_EQ(b.IfdOffset(d) + 2 + 12 * 3, ifd.GetEntryStream().GetPosition());
  AtEntry(&ifd, b.IfdOffset(d), 3);
  // The entry holds three values and two are asked for. The mismatch is an error, yet the stream
  // still moves on to the next entry, so a caller can continue from there.
  EXPECT_EQ(1800, CodeOf(ifd.ReadIntegers(v, 2)));
  EXPECT_EQ(b.IfdOffset(d) + 2 + 12 * 4, ifd.GetEntryStream().GetPosition());
  uint16_t sv[3];
  AtEntry(&ifd, b.IfdOffset(d), 3);
  ASSERT_EQ(nullptr, ifd.ReadShortArray(sv, 3));
  EXPECT_EQ(3, sv[2]);
}

TEST_P(EntryReading, TextKeyKeepsItsCountUnknownKeepsTheField) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Ascii(d, 271, "AB");
  b.Ascii(d, 50000, "AB");
  MemFile f(b.Build());
  Store s;
  CZrIfd ifd;
  ifd.Init(s.info, &f.stream, GetParam());
  AtEntry(&ifd, b.IfdOffset(d), 0);
  ASSERT_EQ(nullptr, ifd.ReadKey(271, 2));
  EXPECT_EQ(3u, s->GetValueSize(271, 0));
  AtEntry(&ifd, b.IfdOffset(d), 1);
  ASSERT_EQ(nullptr, ifd.ReadUnknown(50000, 1));
  // The text takes three bytes with its NUL, but an unknown inline text is stored as the whole
  // four-byte field; the known key above keeps 3.
  EXPECT_EQ(4u, s->GetValueSize(50000, 1));
  EXPECT_EQ(2u, s->GetValueType(50000, 1));
}

TEST_P(EntryReading, ZeroDenominator) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Rational(d, 33434, {{1, 2}, {3, 0}, {5, 4}});
  MemFile f(b.Build());
  Store s;
  CZrIfd ifd;
  ifd.Init(s.info, &f.stream, GetParam());
  AtEntry(&ifd, b.IfdOffset(d), 0);
  ASSERT_EQ(nullptr, ifd.ReadKey(33434, 4));
  // One zero denominator among the three values drops the whole key, whereas ReadRationals below
  // keeps the array and puts 0.0 in that place.
  EXPECT_FALSE(s->HasKey(33434, 0));
  double v[3];
  AtEntry(&ifd, b.IfdOffset(d), 0);
  ASSERT_EQ(nullptr, ifd.ReadRationals(v, 3));
  EXPECT_EQ(0.5, v[0]);
  EXPECT_EQ(0.0, v[1]);
  EXPECT_EQ(1.25, v[2]);
}

TEST_P(EntryReading, UnknownValuesInHostOrder) {
  TiffBuilder b(GetParam());
  int d = b.AddIfd();
  b.Short(d, 50001, {0x0102, 0x0304, 0x0506});
  b.Rational(d, 50002, {{10, 20}}, 10);
  b.Short(d, 50003, {0xABCD});
  MemFile f(b.Build());
  Store s;
  CZrIfd ifd;
  ifd.Init(s.info, &f.stream, GetParam());
  for (uint32_t i = 0; i < 3; ++i) {
    AtEntry(&ifd, b.IfdOffset(d), i);
    ASSERT_EQ(nullptr, ifd.ReadUnknown(50001 + i, 1));
  }
  std::vector<uint8_t> v = Bytes(s.info, 50001, 1);
  ASSERT_EQ(6u, v.size());
  uint16_t w[3];
  std::memcpy(w, v.data(), 6);
  EXPECT_EQ(0x0506, w[2]);
  std::vector<uint8_t> r = Bytes(s.info, 50002, 1);
  uint32_t p[2];
  std::memcpy(p, r.data(), 8);
  EXPECT_EQ(10u, p[0]);
  // The two halves are swapped as separate 32-bit words; swapping all eight bytes at once would
  // exchange numerator and denominator.
  EXPECT_EQ(20u, p[1]);
  EXPECT_EQ(2u, s->GetValueSize(50003, 1));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, EntryReading, ::testing::Values(false, true));

TEST(EntryReadingBad, ValuesOutsideTheStreamAreEntryFormErrors) {
  TiffBuilder b;
  int d = b.AddIfd();
  b.Field(d, 33434, kRational, 0x10000000, 0x7FFFFFF0);  // count x 8 wraps 32 bits
  b.Field(d, 271, kAscii, 0xFFFFFFFF, 20);
  b.Field(d, 50000, kLong, 0x40000001, 8);  // 4 x count wraps to 4
  b.Field(d, 50001, kSByte, 1, 0);
  MemFile f(b.Build());
  Store s;
  CZrIfd ifd;
  ifd.Init(s.info, &f.stream, 0);
  AtEntry(&ifd, b.IfdOffset(d), 0);
  EXPECT_EQ(1800, CodeOf(ifd.ReadKey(33434, 4)));
  AtEntry(&ifd, b.IfdOffset(d), 1);
  EXPECT_EQ(1800, CodeOf(ifd.ReadKey(271, 2)));
  AtEntry(&ifd, b.IfdOffset(d), 2);
  EXPECT_EQ(1800, CodeOf(ifd.ReadUnknown(50000, 1)));
  AtEntry(&ifd, b.IfdOffset(d), 3);
  EXPECT_EQ(1800, CodeOf(ifd.ReadUnknown(50001, 1)));
  EXPECT_EQ(b.IfdOffset(d) + 2 + 12 * 4, ifd.GetEntryStream().GetPosition());
  uint8_t* block = nullptr;
  AtEntry(&ifd, b.IfdOffset(d), 1);
  EXPECT_EQ(1800, CodeOf(ifd.ReadByteValue(&block, nullptr)));
  // On failure the caller's pointer stays null, so there is no block to free.
  EXPECT_EQ(nullptr, block);
}

// A write stream over a large zeroed block.
struct OutFile {
  // The fill of 0xEE makes a byte that was not written differ from a zero written as padding. The
  // stream writes straight into this vector, which must therefore not be resized while it is in
  // use.
  OutFile() : data(4096, 0xEE) {
    stream.SetBuffer(data.data(), static_cast<uint32_t>(data.size()));
    IPlavexError* err = stream.Open(IZrByteStream::kModeWrite);
    if (err) err->Release();
  }
  std::vector<uint8_t> data;
  CZrMemoryStream stream;
};

uint32_t Get32(const uint8_t* p, bool big) {
  return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
             : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

TEST(EntryWriting, OddBytesArePaddedAndOffsetsAdvance) {
  OutFile out;
  Store s;
  CZrIfd ifd;
  ifd.Init(s.info, &out.stream, 0);
  ifd.SetNextOutOfLineOffset(100);
  // Four letters and the NUL exceed the four-byte field, so they go out of line at 100. A pad byte
  // makes them six, and the next offset becomes 106.
  ASSERT_EQ(nullptr, ifd.WriteEntry(270, 2, 5, "ABCD"));
  EXPECT_EQ(106u, ifd.GetNextOutOfLineOffset());
  EXPECT_EQ(100u, Get32(&out.data[8], false));
  ASSERT_EQ(6u, ifd.GetOutOfLineData().GetUsed());
  EXPECT_EQ(0, ifd.GetOutOfLineData().GetData()[5]);  // pad byte zero
  EXPECT_EQ(1007, CodeOf(ifd.WriteEntry(1, 6, 1, "A")));
  EXPECT_EQ(1007, CodeOf(ifd.WriteEntry(1, 9, 1, "AAAA")));
}

TEST(EntryWriting, KeysAsRationals) {
  for (bool big : {false, true}) {
    OutFile out;
    Store s;
    double v = 0.75, w = -1.5;
    SetRecord(s.info, 33434, 4, &v, 8);
    SetRecord(s.info, 37379, 4, &w, 8);
    CZrIfd ifd;
    ifd.Init(s.info, &out.stream, big);
    // The two entries written below take 2 x 12 = 24 bytes, so the out-of-line values start
    // directly behind them.
    ifd.SetNextOutOfLineOffset(24);
    ASSERT_EQ(nullptr, ifd.WriteKey(33434, 5));
    ASSERT_EQ(nullptr, ifd.WriteKey(37379, 10));
    ASSERT_EQ(nullptr, ifd.WriteKey(33437, 5));  // absent: nothing
    const uint8_t* ool = ifd.GetOutOfLineData().GetData();
    EXPECT_EQ(75u, Get32(ool, big));
    EXPECT_EQ(100u, Get32(ool + 4, big));
    EXPECT_EQ(static_cast<uint32_t>(-15), Get32(ool + 8, big));
    EXPECT_EQ(10u, Get32(ool + 12, big));
  }
}

TEST(EntryWriting, ModelConversionOfTag92) {
  struct {
    // The model is matched without regard to case and also behind the prefix "Mod ". For a match
    // the stored 6 is written as 5; ZERIN R8 is not converted.
    const char* model;
    int32_t stored, written;
  } cases[] = {{"ZERIN R7S", 6, 5}, {"zerin r7q", 6, 5}, {"Mod ZERIN R7S", 6, 5}, {"ZERIN R8", 6, 6}};
  for (auto& c : cases) {
    OutFile out;
    Store s;
    SetText(s.info, 272, c.model);
    SetInts(s.info, 0x80092, {c.stored});
    CZrIfd ifd;
    ifd.Init(s.info, &out.stream, 0);
    ASSERT_EQ(nullptr, ifd.WriteKey(0x80092, 8));
    EXPECT_EQ(0x92, out.data[0]);
    EXPECT_EQ(c.written, out.data[8]) << c.model;
  }
}

}  // namespace
