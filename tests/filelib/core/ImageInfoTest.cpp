/*
 * Drives CZrImageInfo through its public calls and checks the numeric code that TakeCode draws
 * from the returned error. A table lists the keys of directory 0 with the type each one starts
 * with; Sample turns a row into a value, sets it and later compares what a store gives back. The
 * same rows run through a declare, set and get cycle and through CopyFrom, so both are held to one
 * list. The remaining tests fix the refusals: wrong type, wrong size, unknown key, bad directory.
 * A key has to be declared or created before SetValue, or the store answers 1001.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrImageInfoBlock.h"
#include "filelib/core/ZrInfoKeyTable.h"
#include "support/filelib/IptcBuilder.h"
#include "tests/filelib/core/ErrorCheck.h"

namespace {

// Picks the payload Sample builds and the way Expect reads it back. It is not the store's type
// number: kBlob rows span types from 1 to 271, while kFile rows share type 1 with plain blobs and
// differ in the wrong type tried on them.
enum class Kind { kInt, kDouble, kBlob, kFile, kIptc, kPrintIm, kRecord };

// One key as the store describes it straight after DeclareKey.
struct KeyRow {
  uint32_t key;
  // Type reported before a value is set. For 0x09286 it is 15 and turns into 2 once Sample has set
  // text.
  uint32_t type;
  Kind kind;
};

// The row count is compared with both GetCount(0) and the store's own key table, so a key added to
// the store needs a row here, and a duplicated row fails because declaring a key twice adds
// nothing. Rows are grouped by type and holder; the tests do not depend on their order.
const KeyRow kKeys[] = {
  // key, type, holder kind: every key of directory 0.
      {0x00002, 1, Kind::kBlob},
      {0x08828, 1, Kind::kBlob},
      {0x09000, 1, Kind::kBlob},
      {0x09101, 1, Kind::kBlob},
      {0x09216, 1, Kind::kBlob},
      {0x0927C, 1, Kind::kBlob},
      {0x0A000, 1, Kind::kBlob},
      {0x0A20C, 1, Kind::kBlob},
      {0x0A300, 1, Kind::kBlob},
      {0x0A301, 1, Kind::kBlob},
      {0x0A302, 1, Kind::kBlob},
      {0x80001, 1, Kind::kBlob},
      {0x80096, 1, Kind::kBlob},
      {0x8009E, 1, Kind::kBlob},
      {0x80E01, 1, Kind::kBlob},
      {0x80E0B, 1, Kind::kBlob},
      {0x00001, 2, Kind::kBlob},
      {0x0010E, 2, Kind::kBlob},
      {0x0010F, 2, Kind::kBlob},
      {0x00110, 2, Kind::kBlob},
      {0x00131, 2, Kind::kBlob},
      {0x00132, 2, Kind::kBlob},
      {0x0013B, 2, Kind::kBlob},
      {0x08298, 2, Kind::kBlob},
      {0x08824, 2, Kind::kBlob},
      {0x09003, 2, Kind::kBlob},
      {0x09004, 2, Kind::kBlob},
      {0x09290, 2, Kind::kBlob},
      {0x09291, 2, Kind::kBlob},
      {0x09292, 2, Kind::kBlob},
      {0x0A004, 2, Kind::kBlob},
      {0x40001, 2, Kind::kBlob},
      {0x40002, 2, Kind::kBlob},
      {0x40003, 2, Kind::kBlob},
      {0x40004, 2, Kind::kBlob},
      {0x41002, 2, Kind::kBlob},
      {0x41003, 2, Kind::kBlob},
      {0x800A0, 2, Kind::kBlob},
      {0x80E09, 2, Kind::kBlob},
      {0x90040, 2, Kind::kBlob},
      {0x90100, 2, Kind::kBlob},
      {0x30000, 2, Kind::kBlob},
      {0x30005, 2, Kind::kBlob},
      {0x30008, 2, Kind::kBlob},
      {0x30009, 2, Kind::kBlob},
      {0x3000A, 2, Kind::kBlob},
      {0x3000C, 2, Kind::kBlob},
      {0x3000E, 2, Kind::kBlob},
      {0x30010, 2, Kind::kBlob},
      {0x30012, 2, Kind::kBlob},
      {0x30013, 2, Kind::kBlob},
      {0x30015, 2, Kind::kBlob},
      {0x30017, 2, Kind::kBlob},
      {0x30019, 2, Kind::kBlob},
      {0x00102, 3, Kind::kInt},
      {0x00106, 3, Kind::kInt},
      {0x00112, 3, Kind::kInt},
      {0x00214, 3, Kind::kInt},
      {0x08822, 3, Kind::kInt},
      {0x08827, 3, Kind::kInt},
      {0x09207, 3, Kind::kInt},
      {0x09208, 3, Kind::kInt},
      {0x09209, 3, Kind::kInt},
      {0x0A001, 3, Kind::kInt},
      {0x0A002, 3, Kind::kInt},
      {0x0A003, 3, Kind::kInt},
      {0x0A210, 3, Kind::kInt},
      {0x0A214, 3, Kind::kInt},
      {0x0A217, 3, Kind::kInt},
      {0x10000, 3, Kind::kInt},
      {0x10001, 3, Kind::kInt},
      {0x10002, 3, Kind::kInt},
      {0x10004, 3, Kind::kInt},
      {0x80003, 3, Kind::kInt},
      {0x80004, 3, Kind::kInt},
      {0x80006, 3, Kind::kInt},
      {0x80007, 3, Kind::kInt},
      {0x80008, 3, Kind::kInt},
      {0x80009, 3, Kind::kInt},
      {0x8000B, 3, Kind::kInt},
      {0x8000F, 3, Kind::kInt},
      {0x80014, 3, Kind::kInt},
      {0x80080, 3, Kind::kInt},
      {0x80081, 3, Kind::kInt},
      {0x80082, 3, Kind::kInt},
      {0x8008A, 3, Kind::kInt},
      {0x8008D, 3, Kind::kInt},
      {0x8008F, 3, Kind::kInt},
      {0x80090, 3, Kind::kInt},
      {0x80092, 3, Kind::kInt},
      {0x80093, 3, Kind::kInt},
      {0x80094, 3, Kind::kInt},
      {0x80095, 3, Kind::kInt},
      {0x80099, 3, Kind::kInt},
      {0x8009C, 3, Kind::kInt},
      {0x8009D, 3, Kind::kInt},
      {0x800A5, 3, Kind::kInt},
      {0x800A6, 3, Kind::kInt},
      {0x800A7, 3, Kind::kInt},
      {0x80E05, 3, Kind::kInt},
      {0x80E07, 3, Kind::kInt},
      {0x90002, 3, Kind::kInt},
      {0x90041, 3, Kind::kInt},
      {0x90060, 3, Kind::kInt},
      {0x90200, 3, Kind::kInt},
      {0x90201, 3, Kind::kInt},
      {0x90202, 3, Kind::kInt},
      {0x30001, 3, Kind::kInt},
      {0x30003, 3, Kind::kInt},
      {0x0829A, 4, Kind::kDouble},
      {0x0829D, 4, Kind::kDouble},
      {0x09102, 4, Kind::kDouble},
      {0x09202, 4, Kind::kDouble},
      {0x09203, 4, Kind::kDouble},
      {0x09205, 4, Kind::kDouble},
      {0x09206, 4, Kind::kDouble},
      {0x0920A, 4, Kind::kDouble},
      {0x0A20B, 4, Kind::kDouble},
      {0x0A20E, 4, Kind::kDouble},
      {0x0A20F, 4, Kind::kDouble},
      {0x0A215, 4, Kind::kDouble},
      {0x10003, 4, Kind::kDouble},
      {0x10005, 4, Kind::kDouble},
      {0x8000A, 4, Kind::kDouble},
      {0x8000C, 4, Kind::kDouble},
      {0x80085, 4, Kind::kDouble},
      {0x80086, 4, Kind::kDouble},
      {0x8008E, 4, Kind::kDouble},
      {0x8009A, 4, Kind::kDouble},
      {0x80E06, 4, Kind::kDouble},
      {0x90050, 4, Kind::kDouble},
      {0x90051, 4, Kind::kDouble},
      {0x30002, 4, Kind::kDouble},
      {0x30004, 4, Kind::kDouble},
      {0x30006, 4, Kind::kDouble},
      {0x30007, 4, Kind::kDouble},
      {0x3000B, 4, Kind::kDouble},
      {0x3000D, 4, Kind::kDouble},
      {0x3000F, 4, Kind::kDouble},
      {0x30011, 4, Kind::kDouble},
      {0x30014, 4, Kind::kDouble},
      {0x30016, 4, Kind::kDouble},
      {0x30018, 4, Kind::kDouble},
      {0x3001A, 4, Kind::kDouble},
      {0x09286, 15, Kind::kBlob},
      {0x09201, 17, Kind::kBlob},
      {0x09204, 17, Kind::kBlob},
      {0x8000D, 17, Kind::kBlob},
      {0x8000E, 17, Kind::kBlob},
      {0x80012, 17, Kind::kBlob},
      {0x8008B, 17, Kind::kBlob},
      {0x90110, 19, Kind::kBlob},
      {0x90120, 19, Kind::kBlob},
      {0x80084, 256, Kind::kBlob},
      {0x80087, 257, Kind::kBlob},
      {0x80088, 258, Kind::kBlob},
      {0x80089, 259, Kind::kBlob},
      {0x80002, 260, Kind::kBlob},
      {0x80013, 260, Kind::kBlob},
      {0x80083, 261, Kind::kBlob},
      {0x8008C, 262, Kind::kBlob},
      {0x80098, 264, Kind::kBlob},
      {0x80097, 265, Kind::kBlob},
      {0x80005, 266, Kind::kBlob},
      {0x800A3, 267, Kind::kBlob},
      {0x800A2, 268, Kind::kBlob},
      {0x80E04, 269, Kind::kBlob},
      {0x800A8, 271, Kind::kBlob},
      {0x08773, 1, Kind::kFile},
      {0x80E02, 1, Kind::kFile},
      {0x083BB, 263, Kind::kIptc},
      {0x80E00, 20, Kind::kPrintIm},
      {0x80E0A, 270, Kind::kRecord},
};

// A value of the row's kind, distinct per key, as (type, size, data) to
// pass to SetValue, and the check that reads it back.
class Sample {
 public:
  // Fills just the member that belongs to the row's kind; Size and Data switch on the same kind to
  // find it again. For block kinds the request points into m_bytes, so m_bytes must be complete
  // before m_req or m_rec is set. A copied Sample would still point into the original's bytes,
  // which is why the tests build each one in place.
  explicit Sample(const KeyRow& row) : m_row(row) {
    uint32_t k = row.key;
    switch (row.kind) {
      case Kind::kInt:
        // Two integers make an 8-byte array value, and the negative one shows that the sign
        // survives. Key 0x00102 gives {258, -7}.
        m_ints = {static_cast<int32_t>(k), -7};
        break;
      case Kind::kDouble:
        // Halves and quarters are exact in binary, so a byte compare is enough later. Key 0x0829A
        // is 33434 and gives {16717.0, -1.25}.
        m_doubles = {k * 0.5, -1.25};
        break;
      case Kind::kBlob:
      case Kind::kFile:
        // The low 24 bits of the key, lowest byte first, make the value distinct: 0x80E0B gives 0B
        // 0E 08 00 'z'. The zero before 'z' catches a holder that would stop at a NUL, even for
        // the text type.
        m_bytes = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16), 0, 'z'};
        break;
      case Kind::kIptc:
        // Two well-formed datasets with nothing behind them, so the block can be compared byte for
        // byte on the way back.
        m_bytes = zrtest::IptcBuilder().Add(2, 25, "kw").Add(2, 120, "caption").Bytes();
        m_req = {1, static_cast<uint32_t>(m_bytes.size()), m_bytes.data()};
        break;
      case Kind::kPrintIm:
        m_bytes = {'P', 'r', 'i', 'n', 't', 'I', 'M', 0, '0', '3', '0', '0'};
        m_req = {1, static_cast<uint32_t>(m_bytes.size()), m_bytes.data()};
        break;
      case Kind::kRecord:
        m_bytes = {1, 2, 3, 4, 5, 6, 7};
        // The leading 7 is the length of m_bytes and has to change with it. The words and the five
        // bytes are the values Expect looks for.
        m_rec = {7, 0x1111, {1, 2, 3, 4, 5}, 0, 0x2222, 0x3333, m_bytes.data()};
        break;
    }
  }

  // The type a value is set with (a UserComment holder takes text).
  uint32_t SetType() const { return m_row.type == 15 ? 2 : m_row.type; }

  // Returns the code instead of asserting, so the caller decides how a failure ends its test. The
  // key must already be present in the store.
  long SetInto(IZrImageInfo* store, uint32_t dir = 0) const {
    return TakeCode(store->SetValue(m_row.key, SetType(), Size(), Data(), dir));
  }

  // Reads the value back from store and compares.
  void Expect(const IZrImageInfo* store) const {
    // Call it after a value has been set, since the type check wants the set type, not the
    // declared one. It returns void because the ASSERT macros leave by a plain return; such a
    // failure ends this method but not the test that called it.
    uint32_t key = m_row.key;
    SCOPED_TRACE(::testing::Message() << "key 0x" << std::hex << key);
    EXPECT_EQ(store->GetValueType(key, 0), SetType());
    switch (m_row.kind) {
      case Kind::kIptc:
      case Kind::kPrintIm: {
        // Read in two passes: with data null the store reports the block's length in q.length,
        // then the same request with a buffer of that length fetches the bytes. The 12 passed as
        // size belongs to the request, not to the block.
        ZrInfoBlockRequest q = {1, 0, nullptr};
        ASSERT_EQ(TakeCode(store->GetValue(key, m_row.type, 12, &q, 0)), 0);
        std::vector<uint8_t> out(q.length);
        q.data = out.data();
        ASSERT_EQ(TakeCode(store->GetValue(key, m_row.type, 12, &q, 0)), 0);
        EXPECT_EQ(out, m_bytes);
        break;
      }
      case Kind::kRecord: {
        // The same two passes, with the length carried in dataLength. The 20 is the record's size
        // and stays 20 whatever the payload.
        ZrImageInfoBlock q = {};
        ASSERT_EQ(TakeCode(store->GetValue(key, 270, 20, &q, 0)), 0);
        std::vector<uint8_t> out(q.dataLength);
        q.data = out.data();
        ASSERT_EQ(TakeCode(store->GetValue(key, 270, 20, &q, 0)), 0);
        EXPECT_EQ(out, m_bytes);
        EXPECT_EQ(q.firstWord, 0x1111);
        EXPECT_EQ(q.fiveBytes[2], 3);
        EXPECT_EQ(q.secondWord, 0x2222);
        EXPECT_EQ(q.thirdWord, 0x3333);
        break;
      }
      default: {
        // Must match before the read, because the buffer below is sized from the sample and not
        // from the store.
        ASSERT_EQ(store->GetValueSize(key, 0), Size());
        std::vector<uint8_t> out(Size());
        ASSERT_EQ(TakeCode(store->GetValue(key, SetType(), Size(), out.data(), 0)), 0);
        EXPECT_EQ(std::memcmp(out.data(), Data(), Size()), 0);
      }
    }
  }

 private:
  // The size argument that goes with Data(): two integers make 8, two doubles 16. Block kinds give
  // the size of the request or record, since their payload length travels inside it.
  uint32_t Size() const {
    switch (m_row.kind) {
      case Kind::kInt: return 8;
      case Kind::kDouble: return 16;
      case Kind::kIptc:
      case Kind::kPrintIm: return 12;
      case Kind::kRecord: return 20;
      default: return static_cast<uint32_t>(m_bytes.size());
    }
  }
  // For block kinds this is the address of the request or record, not of the bytes. The pointer
  // lives no longer than the Sample.
  const void* Data() const {
    switch (m_row.kind) {
      case Kind::kInt: return m_ints.data();
      case Kind::kDouble: return m_doubles.data();
      case Kind::kIptc:
      case Kind::kPrintIm: return &m_req;
      case Kind::kRecord: return &m_rec;
      default: return m_bytes.data();
    }
  }

  KeyRow m_row;
  std::vector<int32_t> m_ints;
  std::vector<double> m_doubles;
  std::vector<uint8_t> m_bytes;
  // Holds a raw pointer into m_bytes, as m_rec does, so m_bytes must not be resized after
  // construction.
  ZrInfoBlockRequest m_req = {};
  ZrImageInfoBlock m_rec = {};
};

// A type no holder of the row accepts.
uint32_t WrongType(const KeyRow& row) {
  // Key 0x00102 has type 3 and gets 4, key 0x0829A has type 4 and gets 3, and file rows get 2. The
  // result is used both before and after a value is set, so it has to be refused in both states.
  if (row.kind == Kind::kFile) return 2;
  if (row.type == 15) return 15;  // any other type would fix a UserComment's type
  return row.type == 3 ? 4 : 3;
}

}  // namespace

// Walks each row through one shared store, which ends up holding the whole table at once for the
// count check.
TEST(CZrImageInfo, EveryKnownKeyDeclaresSetsAndGets) {
  CZrImageInfo store;
  for (const KeyRow& row : kKeys) {
    SCOPED_TRACE(::testing::Message() << "key 0x" << std::hex << row.key);
    ASSERT_EQ(TakeCode(store.DeclareKey(row.key)), 0);
    EXPECT_TRUE(store.HasKey(row.key, 0));
    // Checked before the first set, while the holder still reports its declared type.
    EXPECT_EQ(store.GetValueType(row.key, 0), row.type);
    Sample s(row);
    uint8_t junk[32] = {0};
    // The refused set comes before the good one, so the good one also shows that the holder came
    // through the refusal unharmed. Four bytes are offered from a 32-byte buffer.
    EXPECT_EQ(TakeCode(store.SetValue(row.key, WrongType(row), 4, junk, 0)), 1014);
    ASSERT_EQ(s.SetInto(&store), 0);
    s.Expect(&store);
    // Now with a value present. For 0x09286 the type has become 2, and 15 is still refused.
    EXPECT_EQ(TakeCode(store.GetValue(row.key, WrongType(row), 4, junk, 0)), 1014);
    // Declaring again keeps the holder and its value.
    ASSERT_EQ(TakeCode(store.DeclareKey(row.key)), 0);
    s.Expect(&store);
  }
  // One holder per row: the second DeclareKey of each key must not have raised the count.
  EXPECT_EQ(store.GetCount(0), sizeof kKeys / sizeof kKeys[0]);
  // The store knows no key beyond these.
  uint32_t known = 0;
  GetInfoKeyTable(&known);
  EXPECT_EQ(known, sizeof kKeys / sizeof kKeys[0]);
}

// Integer and double holders want the exact byte count of their value, so too small and too large
// are both refused.
TEST(CZrImageInfo, WrongSizesAreRefused) {
  CZrImageInfo store;
  int32_t i[2] = {1, 2};
  double d[2] = {1, 2};
  ASSERT_EQ(TakeCode(store.DeclareKey(kZrKeyWidth)), 0);
  ASSERT_EQ(TakeCode(store.SetValue(kZrKeyWidth, 3, 8, i, 0)), 0);
  // Two integers are stored, 8 bytes; asking for 4 does not return the first one but fails.
  EXPECT_EQ(TakeCode(store.GetValue(kZrKeyWidth, 3, 4, i, 0)), 1014);
  ASSERT_EQ(TakeCode(store.DeclareKey(kZrKeyResolution)), 0);
  ASSERT_EQ(TakeCode(store.SetValue(kZrKeyResolution, 4, 8, d, 0)), 0);
  // One double is stored, 8 bytes. The array has room for 16, so the refusal comes from the stored
  // size and not from the buffer.
  EXPECT_EQ(TakeCode(store.GetValue(kZrKeyResolution, 4, 16, d, 0)), 1014);
  ZrInfoBlockRequest req = {1, 0, nullptr};
  ASSERT_EQ(TakeCode(store.DeclareKey(kZrKeyIptc)), 0);
  // 8 in place of the 12 that a block request is passed with.
  EXPECT_EQ(TakeCode(store.GetValue(kZrKeyIptc, 263, 8, &req, 0)), 1014);
}

// Directory 0 takes known keys alone; an unknown one is refused with 1409 and leaves nothing
// behind.
TEST(CZrImageInfo, DeclareRules) {
  CZrImageInfo store;
  ASSERT_EQ(TakeCode(store.DeclareKey(0x0110)), 0);
  ASSERT_EQ(TakeCode(store.DeclareKey(0x0110)), 0);
  EXPECT_EQ(store.GetCount(0), 1u);
  // Five characters and the NUL make 6; the trailing blanks belong to the value.
  EXPECT_EQ(TakeCode(store.SetValue(0x0110, 2, 6, "R7S  ", 0)), 0);
  int32_t v = 1;
  EXPECT_EQ(TakeCode(store.SetValue(0x0110, 3, 4, &v, 0)), 1014);
  // Mostly near neighbours of known keys, such as 0x0111 after 0x0110 and 0x80E0C after 0x80E0B,
  // plus both ends of the range.
  for (uint32_t key : {0x0111u, 0x0000u, 0x9287u, 0x80E0Cu, 0xFFFFFFFFu}) {
    EXPECT_EQ(TakeCode(store.DeclareKey(key)), 1409) << std::hex << key;
    EXPECT_FALSE(store.HasKey(key, 0));
  }
  // An absent key gives 1001 from SetValue and GetValue, while the type and size queries, which
  // return no error, answer 0.
  EXPECT_EQ(TakeCode(store.SetValue(0x0111, 3, 4, &v, 0)), 1001);
  EXPECT_EQ(store.GetValueType(0x0111, 0), 0u);
  EXPECT_EQ(store.GetValueSize(0x0111, 0), 0u);
  EXPECT_EQ(TakeCode(store.GetValue(0x0111, 3, 4, &v, 0)), 1001);
}

// Directories 1 to 10 accept free key numbers through CreateKey, with a type from a fixed set
// instead of a key table.
TEST(CZrImageInfo, RawDirectories) {
  CZrImageInfo store;
  EXPECT_EQ(store.GetCount(5), 0u);
  // An empty directory is reported as 1001 even when no pairs are asked for.
  EXPECT_EQ(TakeCode(store.EnumerateKeys(nullptr, 0, 5)), 1001);
  for (uint32_t type : {6u, 11u, 12u, 13u, 0u}) {
    EXPECT_EQ(TakeCode(store.CreateKey(0x1234, type, 1)), 1409) << type;
  }
  // 0 and 11 lie just outside the accepted directories and give 1014, whereas a bad type gives
  // 1409.
  EXPECT_EQ(TakeCode(store.CreateKey(0x1234, 3, 0)), 1014);
  EXPECT_EQ(TakeCode(store.CreateKey(0x1234, 3, 11)), 1014);
  EXPECT_EQ(store.GetCount(1), 0u);
  // As the type rises the key falls, from 0x1FFF for type 1 to 0x1FF6 for type 10, so the keys are
  // created in descending order and the enumeration below has to return them ascending.
  for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u}) {
    ASSERT_EQ(TakeCode(store.CreateKey(0x2000 - type, type, 6)), 0);
  }
  ASSERT_EQ(TakeCode(store.CreateKey(0x1FFF, 4, 6)), 0);  // present: untouched
  EXPECT_EQ(store.GetValueType(0x1FFF, 6), 1u);
  uint8_t raw[3] = {1, 2, 3};
  // Three bytes under type 3 are accepted here: raw holders take the byte count as given.
  ASSERT_EQ(TakeCode(store.SetValue(0x1FFD, 3, 3, raw, 6)), 0);
  ZrInfoKeyType pairs[9];
  // Nine keys were created, so room for 8 pairs is refused and room for 9 is enough.
  EXPECT_EQ(TakeCode(store.EnumerateKeys(pairs, 8, 6)), 1014);
  ASSERT_EQ(TakeCode(store.EnumerateKeys(pairs, 9, 6)), 0);
  for (int i = 0; i < 9; ++i) {
    // Index 0 is 0x1FF6 and index 3 is 0x1FF9. The missing type 6 would be 0x1FFA, so from index 4
    // on the key is one higher: 0x1FFB at 4, 0x1FFF at 8.
    EXPECT_EQ(pairs[i].key, 0x2000u - 10 + (i >= 4 ? i + 1 : i)) << i;  // no type 6
  }
  EXPECT_EQ(pairs[8].type, 1u);
  // Removing is repeatable: a present key, the same key now absent and a key in the empty
  // directory 9 all give 0, and the count drops once, from 9 to 8.
  EXPECT_EQ(TakeCode(store.RemoveKey(0x1FFD, 6)), 0);
  EXPECT_EQ(TakeCode(store.RemoveKey(0x1FFD, 6)), 0);
  EXPECT_EQ(TakeCode(store.RemoveKey(0x1FFD, 9)), 0);
  EXPECT_EQ(store.GetCount(6), 8u);
  EXPECT_EQ(TakeCode(store.Clear()), 0);
  EXPECT_EQ(store.GetCount(6), 0u);
}

// Fills a source with each row and with one raw key in each of the directories 1 to 10, then reads
// everything back from the copy.
TEST(CZrImageInfo, CopyFromCarriesEveryHolderKind) {
  CZrImageInfo* source = nullptr;
  // Create hands out a reference that the Release at the end of the test gives back.
  ASSERT_EQ(TakeCode(CZrImageInfo::Create(&source)), 0);
  for (const KeyRow& row : kKeys) {
    ASSERT_EQ(TakeCode(source->DeclareKey(row.key)), 0);
    // The temporary Sample is gone after this statement, so the later comparison holds only if the
    // store kept its own copy of the bytes.
    ASSERT_EQ(Sample(row).SetInto(source), 0) << std::hex << row.key;
  }
  uint8_t raw[4] = {9, 9, 8, 8};
  for (uint32_t dir = 1; dir <= 10; ++dir) {
    // Keys run from 0x7001 to 0x700A, one per directory. Directory 3 uses type 7 and the others
    // type 4, which shows that the type is copied along with the bytes.
    ASSERT_EQ(TakeCode(source->CreateKey(0x7000 + dir, dir == 3 ? 7 : 4, dir)), 0);
    ASSERT_EQ(TakeCode(source->SetValue(0x7000 + dir, dir == 3 ? 7 : 4, 4, raw, dir)), 0);
  }
  CZrImageInfo target;
  ASSERT_EQ(TakeCode(target.CopyFrom(source)), 0);
  for (const KeyRow& row : kKeys) Sample(row).Expect(&target);
  for (uint32_t dir = 1; dir <= 10; ++dir) {
    EXPECT_EQ(target.GetValueType(0x7000 + dir, dir), dir == 3 ? 7u : 4u);
    uint8_t back[4] = {0};
    ASSERT_EQ(TakeCode(target.GetValue(0x7000 + dir, dir == 3 ? 7 : 4, 4, back, dir)), 0);
    EXPECT_EQ(std::memcmp(back, raw, 4), 0);
  }
  source->Release();
}

// Block holders that were declared but have no data are left out of the target altogether, and the
// copy still succeeds and carries the text key.
TEST(CZrImageInfo, CopyFromSkipsEmptyBlocks) {
  CZrImageInfo source;
  ASSERT_EQ(TakeCode(source.DeclareKey(kZrKeyImageInfoBlock)), 0);
  ASSERT_EQ(TakeCode(source.DeclareKey(kZrKeyIptc)), 0);
  ASSERT_EQ(TakeCode(source.DeclareKey(kZrKeyPrintIm)), 0);
  ASSERT_EQ(TakeCode(source.DeclareKey(0x010F)), 0);
  ASSERT_EQ(TakeCode(source.SetValue(0x010F, 2, 6, "Zerin", 0)), 0);
  CZrImageInfo target;
  ASSERT_EQ(TakeCode(target.CopyFrom(&source)), 0);
  EXPECT_FALSE(target.HasKey(kZrKeyImageInfoBlock, 0));
  EXPECT_FALSE(target.HasKey(kZrKeyIptc, 0));
  EXPECT_FALSE(target.HasKey(kZrKeyPrintIm, 0));
  char make[6] = {0};
  ASSERT_EQ(TakeCode(target.GetValue(0x010F, 2, 6, make, 0)), 0);
  EXPECT_STREQ(make, "Zerin");
}

// The target already has key 0x10 in directory 2 as type 4. CreateKey leaves a present key's type
// alone, so the source's type 3 value cannot be stored and CopyFrom reports 1014.
TEST(CZrImageInfo, CopyFromStopsAtATypeClash) {
  CZrImageInfo source, target;
  ASSERT_EQ(TakeCode(source.CreateKey(0x10, 3, 2)), 0);
  uint8_t v[2] = {1, 2};
  ASSERT_EQ(TakeCode(source.SetValue(0x10, 3, 2, v, 2)), 0);
  ASSERT_EQ(TakeCode(target.CreateKey(0x10, 4, 2)), 0);
  EXPECT_EQ(TakeCode(target.CopyFrom(&source)), 1014);
}

TEST(CZrImageInfo, CreateRefusesNullOut) {
  EXPECT_EQ(TakeCode(CZrImageInfo::Create(nullptr)), 1014);
}

// A file holder has to arrive in the form it had, path or bytes, and unset holders have to arrive
// as unset.
TEST(CZrImageInfo, CopyFromCarriesPathsAndValuesNotYetSet) {
  CZrImageInfo source;
  // The ICC profile as the name of a profile file, the other file holder as
  // bytes; a UserComment and a width declared but never set.
  const char path[] = "C:\\Profiles\\ZRsR.icm";
  ASSERT_EQ(TakeCode(source.DeclareKey(kZrKeyIccProfile)), 0);
  // sizeof path is 21 with the NUL, the size a path is set with; GetValueSize later reports 20,
  // without it.
  ASSERT_EQ(TakeCode(source.SetValue(kZrKeyIccProfile, 16, sizeof path, path, 0)), 0);
  const uint8_t embedded[3] = {7, 8, 9};
  ASSERT_EQ(TakeCode(source.DeclareKey(0x80E02)), 0);
  ASSERT_EQ(TakeCode(source.SetValue(0x80E02, 1, 3, embedded, 0)), 0);
  ASSERT_EQ(TakeCode(source.DeclareKey(0x9286)), 0);
  ASSERT_EQ(TakeCode(source.DeclareKey(kZrKeyWidth)), 0);
  ASSERT_EQ(TakeCode(source.DeclareKey(0x010F)), 0);
  ASSERT_EQ(TakeCode(source.SetValue(0x010F, 2, 6, "Zerin", 0)), 0);

  // A key present here already receives the source's value.
  CZrImageInfo target;
  ASSERT_EQ(TakeCode(target.DeclareKey(0x010F)), 0);
  // Shorter than the incoming "Zerin", so the copy has to replace the value and its size, 4 bytes
  // by 6.
  ASSERT_EQ(TakeCode(target.SetValue(0x010F, 2, 4, "Old", 0)), 0);
  ASSERT_EQ(TakeCode(target.CopyFrom(&source)), 0);

  EXPECT_EQ(target.GetValueType(kZrKeyIccProfile, 0), 16u);
  EXPECT_EQ(target.GetValueSize(kZrKeyIccProfile, 0), sizeof path - 1);
  char back[sizeof path];
  // Filled with 'x' so that the terminator EXPECT_STREQ relies on has to come from GetValue.
  std::memset(back, 'x', sizeof back);
  ASSERT_EQ(TakeCode(target.GetValue(kZrKeyIccProfile, 16, sizeof back, back, 0)), 0);
  EXPECT_STREQ(back, path);
  uint8_t bytes[3] = {0};
  ASSERT_EQ(TakeCode(target.GetValue(0x80E02, 1, 3, bytes, 0)), 0);
  EXPECT_EQ(std::memcmp(bytes, embedded, 3), 0);
  // The UserComment keeps its open type and still takes its first value.
  ASSERT_TRUE(target.HasKey(0x9286, 0));
  EXPECT_EQ(target.GetValueType(0x9286, 0), 15u);
  EXPECT_EQ(TakeCode(target.SetValue(0x9286, 2, 3, "hi", 0)), 0);
  ASSERT_TRUE(target.HasKey(kZrKeyWidth, 0));
  // The width exists in the target with size 0, unlike the empty block holders, which are not
  // copied at all.
  EXPECT_EQ(target.GetValueSize(kZrKeyWidth, 0), 0u);
  char make[6] = {0};
  ASSERT_EQ(TakeCode(target.GetValue(0x010F, 2, 6, make, 0)), 0);
  EXPECT_STREQ(make, "Zerin");
}
