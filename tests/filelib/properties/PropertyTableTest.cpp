// Host-visible properties over a metadata store filled by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/properties/CZrPropertyAccessor.h"
#include "filelib/properties/CZrPropertyTable.h"
#include "support/filelib/DecimalCommaLocale.h"
#include "support/filelib/ScopedEnv.h"
#include "zrwin/zrabi.h"

using zrtest::ScopedEnv;

namespace {

// A command-82 block with a buffer guarded by bytes that must stay as set.
struct Query {
  // These extra bytes are there even when the buffer size is 0, so storage is never empty and the
  // readers below have at least 16 pattern bytes to look at.
  enum : size_t { kGuard = 16 };
  // Seven 32-bit words: the block's own size (28 = 7 * 4), a 1, the property id, the answered
  // type, the word in which small values come back, the size and the buffer address. Word 5 goes
  // in as the size of the buffer and comes back as the size of the value.
  uint32_t w[7];
  std::vector<uint8_t> storage;

  // Words 3 and 4 start with patterns and the storage with 0xA5, so a test can tell a word or byte
  // that a call wrote from one it left alone.
  Query(uint32_t id, uint32_t bufferSize) {
    w[0] = 28; w[1] = 1; w[2] = id; w[3] = 0xEEEEEEEEu; w[4] = 0xDDDDDDDDu; w[5] = bufferSize;
    storage.assign(bufferSize + kGuard, 0xA5);
    // Address 0 makes the call a pure query. The word points into this object's own storage, so a
    // copied Query would still point at the first one's bytes; moving, as Read does, hands the
    // block over together with its address.
    w[6] = bufferSize ? ZrPtrToWord(storage.data()) : 0;
  }
  const uint8_t* Data() const { return storage.data(); }
  // The constructor puts kGuard bytes behind any buffer size, so the subtraction can't wrap below
  // zero.
  bool GuardIntact() const {
    for (size_t i = storage.size() - kGuard; i < storage.size(); ++i) {
      if (storage[i] != 0xA5) return false;
    }
    return true;
  }
  // Stops at the first zero byte, so it only suits values that carry their terminator.
  std::string Text() const { return reinterpret_cast<const char*>(storage.data()); }
  // Copies the bytes out because an offset in a byte vector gives no promise of alignment for an
  // int32_t. The offset plus 4 must stay inside the buffer and its guard.
  int32_t I32(size_t at) const {
    int32_t v;
    std::memcpy(&v, &storage[at], 4);
    return v;
  }
  double F64(size_t at) const {
    double v;
    std::memcpy(&v, &storage[at], 8);
    return v;
  }
};

// Each test fills the store with the Put helpers, calls Build to make the table from the keys
// present, then asks the table through Query blocks. A change of the set of keys needs another
// Build before the table is asked about it.
class Properties : public ::testing::Test {
 protected:
  // Store calls answer with an error pointer, so nullptr means success here and in Put.
  void SetUp() override { ASSERT_EQ(CZrImageInfo::Create(&store), nullptr); }
  void TearDown() override { store->Release(); }

  // The key is declared before its value is set. ASSERT needs a void function and leaves only this
  // helper, so after a failure here the calling test still runs on with the failure recorded.
  void Put(uint32_t key, uint32_t type, const void* data, uint32_t size) {
    ASSERT_EQ(store->DeclareKey(key), nullptr) << std::hex << key;
    ASSERT_EQ(store->SetValue(key, type, size, data, 0), nullptr) << std::hex << key;
  }
  void PutInt(uint32_t key, uint32_t v) { Put(key, 3, &v, 4); }
  void PutDouble(uint32_t key, double d) { Put(key, 4, &d, 8); }
  void PutDoubles(uint32_t key, std::vector<double> d) { Put(key, 4, d.data(), 8 * d.size()); }
  // The terminator is stored as part of the value: the 17 letters of "ZERIN CORPORATION" take 18
  // bytes.
  void PutText(uint32_t key, const std::string& s) { Put(key, 2, s.c_str(), s.size() + 1); }
  // The first number isn't a whole part added to the fraction: {-1, 7, 10} reads back as -0.7
  // further down, not as -0.3.
  void PutSRational(uint32_t key, int16_t m, int16_t n, int16_t d) {
    int16_t r[3] = {m, n, d};
    Put(key, 17, r, 6);
  }
  // Clearing first lets a test build again after changing the store without entries left from the
  // previous build. The 0 is the colour mode from the exposure settings; the profile test calls
  // the table itself to pass 3.
  ZrflResult Build() {
    table.Clear();
    return table.Build(store, 0);
  }
  // Reads a property the host's way: a query, then a call with the buffer.
  ZrflResult Read(uint32_t id, Query* out) {
    Query q(id, 0);
    ZrflResult r = table.GetProperty(q.w);
    // A failed query leaves *out as the caller made it, patterns included.
    if (r != kZrflOk) return r;
    *out = Query(id, q.w[5]);
    // The new block has exactly the size the query reported, so one byte too many lands in the
    // guard.
    return table.GetProperty(out->w);
  }

  CZrImageInfo* store = nullptr;
  CZrPropertyTable table;
};

}  // namespace

TEST(PropertyAccessor, FactoryRefusesUnknownClasses) {
  // The accepted classes run from 1 to 59 with a hole at 27, so these are the values just outside
  // both ends, the hole and a negative one.
  for (int id : {0, 27, 60, -1}) {
    // Starts as a non-null value that is never dereferenced, so the null check below proves that a
    // refusal clears the pointer.
    CZrPropertyAccessor* a = reinterpret_cast<CZrPropertyAccessor*>(1);
    EXPECT_EQ(CZrPropertyAccessor::Create(id, &a), kZrflFailed) << id;
    EXPECT_EQ(a, nullptr);
  }
  for (int id = 1; id <= 59; ++id) {
    if (id == 27) continue;
    CZrPropertyAccessor* a = nullptr;
    ASSERT_EQ(CZrPropertyAccessor::Create(id, &a), kZrflOk) << id;
    // The caller owns the accessor that Create hands out.
    delete a;
  }
}

TEST_F(Properties, ListedInAscendingOrderForThePresentKeys) {
  PutInt(0x10000, 640);
  PutInt(0x10001, 480);
  const uint8_t icc[200] = {1, 2, 3};
  Put(0x8773, 1, icc, sizeof icc);
  PutInt(0x30001, 'N');
  PutText(0x0110, "ZERIN R7 ");
  ASSERT_EQ(Build(), kZrflOk);
  // Four words: the size of 16 bytes, a 1, the count and the address of the list. With address 0
  // only the count is filled in.
  uint32_t count[4] = {16, 1, 0, 0};
  ASSERT_EQ(table.ListIds(count), kZrflOk);
  ASSERT_EQ(count[2], 5u);
  // One entry more than the count, preset to all ones, shows a write past the end of the list.
  std::vector<uint32_t> ids(count[2] + 1, 0xFFFFFFFFu);
  uint32_t list[4] = {16, 1, 0, ZrPtrToWord(ids.data())};
  ASSERT_EQ(table.ListIds(list), kZrflOk);
  EXPECT_EQ(list[2], 5u);
  // The keys were stored in another order. Some ids equal their key (0x0110 is 272, 0x8773 is
  // 34675), while 0x10000 and 0x10001 are answered as 256 and 257.
  EXPECT_EQ(ids, (std::vector<uint32_t>{256, 257, 272, 34675, 0x30001, 0xFFFFFFFFu}));
}

TEST_F(Properties, UnknownIdAnswersFour) {
  PutInt(0x10000, 640);
  ASSERT_EQ(Build(), kZrflOk);
  // Id 257 belongs to key 0x10001, which this store doesn't hold, so the table has no entry for
  // it.
  Query q(257, 0);
  EXPECT_EQ(table.GetProperty(q.w), kZrflBadParameter);
  CZrPropertyTable empty;
  EXPECT_EQ(empty.Build(nullptr, 0), kZrflBadParameter);
}

TEST_F(Properties, IntegersInlineAndTextsThroughTheBuffer) {
  PutInt(0x10000, 3008);
  PutText(0x010F, "ZERIN CORPORATION");
  ASSERT_EQ(Build(), kZrflOk);
  // An integer needs no buffer: this one call already brings the value in word 4 and its size of 4
  // bytes in word 5.
  Query w(256, 0);
  ASSERT_EQ(table.GetProperty(w.w), kZrflOk);
  EXPECT_EQ(w.w[3], 0x4u);
  EXPECT_EQ(w.w[4], 3008u);
  EXPECT_EQ(w.w[5], 4u);
  Query make(271, 0);
  ASSERT_EQ(Read(271, &make), kZrflOk);
  EXPECT_EQ(make.w[3], 0x2u);
  EXPECT_EQ(make.w[5], 18u);
  EXPECT_EQ(make.Text(), "ZERIN CORPORATION");
  EXPECT_TRUE(make.GuardIntact());
}

TEST_F(Properties, BufferSmallerThanTheValueIsNotWritten) {
  PutText(0x010F, "ZERIN CORPORATION");
  const uint8_t icc[300] = {9};
  Put(0x8773, 1, icc, sizeof icc);
  ASSERT_EQ(Build(), kZrflOk);
  for (uint32_t id : {271u, 34675u}) {
    // Ten bytes are too few for the 18-byte text and for the 300-byte block. Neither may be cut to
    // fit, so even the first byte keeps its pattern.
    Query q(id, 10);
    EXPECT_EQ(table.GetProperty(q.w), kZrflBadParameter) << id;
    EXPECT_EQ(q.Data()[0], 0xA5) << id;
    EXPECT_TRUE(q.GuardIntact());
  }
}

TEST_F(Properties, ExposureTimeTexts) {
  struct Row {
    double t;
    const char* text;
  } rows[] = {{1.0 / 250, "1/250"}, {1.0 / 60, "1/60"}, {0.3, "1/3.3"}, {2.0, "2.0"},
              {1.0 / 8000, "1/8000"}, {15.0, "15.0"}};
  // Times under a second become "1/" and the reciprocal, with one decimal if it isn't whole: 1 /
  // 0.3 = 3.33 gives "1/3.3". Times of two seconds and more in these rows are plain numbers with
  // one decimal.
  for (const Row& r : rows) {
    store->Clear();
    PutDouble(0x829A, r.t);
    ASSERT_EQ(Build(), kZrflOk);
    Query q(33434, 0);
    ASSERT_EQ(Read(33434, &q), kZrflOk);
    EXPECT_EQ(q.Text(), r.text) << r.t;
    EXPECT_EQ(q.w[5], std::strlen(r.text) + 1);
    EXPECT_TRUE(q.GuardIntact());
  }
  // Without a buffer a text of up to three characters comes in word 4.
  store->Clear();
  PutDouble(0x829A, 2.0);
  ASSERT_EQ(Build(), kZrflOk);
  Query two(33434, 0);
  ASSERT_EQ(table.GetProperty(two.w), kZrflOk);
  // The three characters and their terminator fill the word's four bytes exactly, which is why it
  // can be read as a string.
  EXPECT_STREQ(reinterpret_cast<const char*>(&two.w[4]), "2.0");
}

TEST_F(Properties, FNumberText) {
  PutDouble(0x829D, 5.6);
  ASSERT_EQ(Build(), kZrflOk);
  Query q(33437, 0);
  ASSERT_EQ(Read(33437, &q), kZrflOk);
  EXPECT_EQ(q.Text(), "F5.6");
  EXPECT_EQ(q.w[5], 5u);
}

TEST_F(Properties, DateAndTimeRecord) {
  // Colons and dots both separate the fields, and a one-digit month or day may be padded with a
  // space.
  for (const char* text : {"2003:04:05 12:34:56", "2003.04.05 12.34.56", "2003: 4: 5 12:34:56"}) {
    store->Clear();
    PutText(0x0132, text);
    // Digits after the decimal point of the seconds: "25" turns 56 seconds into 56.25.
    PutText(37520, "25");
    ASSERT_EQ(Build(), kZrflOk);
    Query q(306, 0);
    ASSERT_EQ(Read(306, &q), kZrflOk);
    // Four bytes left alone, five integers from offset 4 to 24 and a double at 24 make 32.
    EXPECT_EQ(q.w[5], 32u);
    EXPECT_EQ(q.w[3], 0x1002u);
    EXPECT_EQ(q.I32(4), 2003);
    EXPECT_EQ(q.I32(8), 4);
    EXPECT_EQ(q.I32(12), 5);
    EXPECT_EQ(q.I32(16), 12);
    EXPECT_EQ(q.I32(20), 34);
    EXPECT_DOUBLE_EQ(q.F64(24), 56.25) << text;
    EXPECT_EQ(q.I32(0), static_cast<int32_t>(0xA5A5A5A5u));  // not written
    EXPECT_TRUE(q.GuardIntact());
  }
  store->Clear();
  // A date without a time is long enough to be tried and then fails as text, so the answer is
  // kZrflFailed and not the kZrflBadParameter of an empty value.
  PutText(0x0132, "2003:04:05");
  ASSERT_EQ(Build(), kZrflOk);
  Query bad(306, 0);
  EXPECT_EQ(Read(306, &bad), kZrflFailed);
}

TEST_F(Properties, IsoTexts) {
  struct Row {
    uint16_t mode, value;
    const char* model;
    const char* text;
  } rows[] = {{0, 400, "ZERIN R7 ", "ISO400"},   {1, 3200, "ZERIN R7 ", "HI-1"},
              {1, 3200, "ZERIN R7Q", "HI-2"},    {1, 6400, "ZERIN R7 ", "HI-2"},
              {1, 6400, "ZERIN R7Q", "HI-1"},    {1, 3200, nullptr, "HI-2"},
              {0x8009, 0, nullptr, "Auto"},      {0x8010, 0, nullptr, "+1.0"},
              {0x8011, 0, nullptr, "+2.0"},      {7, 0, nullptr, "Default"}};
  // Mode 0 prints the value itself. In mode 1 the model decides: 3200 is "HI-1" and 6400 "HI-2" on
  // the R7, the other way round on the R7Q, and 3200 without a model reads as on the R7Q. The
  // remaining rows take their text from the mode alone, with "Default" for 7.
  for (const Row& r : rows) {
    store->Clear();
    uint16_t rec[2] = {r.mode, r.value};
    Put(0x80002, 260, rec, 4);
    if (r.model) PutText(0x0110, r.model);
    ASSERT_EQ(Build(), kZrflOk);
    Query q(0x80002, 0);
    ASSERT_EQ(Read(0x80002, &q), kZrflOk);
    EXPECT_EQ(q.Text(), r.text) << r.mode << " " << r.value << " " << (r.model ? r.model : "-");
    EXPECT_EQ(q.w[5], std::strlen(r.text) + 1);
  }
}

TEST_F(Properties, QualityCodes) {
  struct Row {
    uint32_t stored;
    int fine;  // -1: key absent
    uint32_t read;
  } rows[] = {{64, -1, 2}, {33, -1, 32}, {33, 1, 39}, {33, 0, 32}, {67, -1, 0},
              {66, -1, 1}, {16, -1, 16}, {99, -1, 99}};
  // 64, 66 and 67 are translated, 16 and 99 pass unchanged, and 33 becomes 32 unless key 0x80093
  // holds 1, which makes it 39. A stored 0 there counts like an absent key.
  for (const Row& r : rows) {
    store->Clear();
    PutInt(0x80004, r.stored);
    if (r.fine >= 0) PutInt(0x80093, static_cast<uint32_t>(r.fine));
    ASSERT_EQ(Build(), kZrflOk);
    Query q(0x80004, 0);
    ASSERT_EQ(table.GetProperty(q.w), kZrflOk);
    EXPECT_EQ(q.w[4], r.read) << r.stored << " " << r.fine;
  }
}

TEST_F(Properties, WhiteBalanceRecord) {
  struct Row {
    uint32_t code, kelvin;
    uint32_t mode;  // 0xA5A5A5A5: refused
  } rows[] = {{23, 0, 8}, {8, 5000, 11}, {3, 0, 3}, {39, 0, 9}, {55, 0, 10}, {12, 0, 0xA5A5A5A5u}};
  for (const Row& r : rows) {
    store->Clear();
    uint32_t rec[2] = {r.code, r.kelvin};
    Put(0x80005, 266, rec, 8);
    ASSERT_EQ(Build(), kZrflOk);
    Query q(0x80005, 0);
    if (r.mode == 0xA5A5A5A5u) {
      // A code with no host mode is not delivered as a record.
      EXPECT_EQ(Read(0x80005, &q), kZrflBadParameter) << r.code;
      // The pattern is there whichever call refused: after a failed query q still has its 16 guard
      // bytes, and after a failed read it has a fresh buffer.
      EXPECT_EQ(q.I32(4), static_cast<int32_t>(0xA5A5A5A5u));
      continue;
    }
    ASSERT_EQ(Read(0x80005, &q), kZrflOk);
    // The record starts with its own size: 12 bytes for the size, the mode and the kelvin value,
    // which is passed on unchanged.
    EXPECT_EQ(q.I32(0), 12);
    EXPECT_EQ(static_cast<uint32_t>(q.I32(4)), r.mode) << r.code;
    EXPECT_EQ(static_cast<uint32_t>(q.I32(8)), r.kelvin);
    EXPECT_TRUE(q.GuardIntact());
  }
}

TEST_F(Properties, ResolutionOfTheFixedResolutionCamera) {
  PutDouble(0x10003, 72.0);
  PutText(0x0110, "ZERIN R7Q");
  ASSERT_EQ(Build(), kZrflOk);
  // Both ids are served from the one stored key, and for this model the stored 72 gives way to
  // 300.
  for (uint32_t id : {282u, 283u}) {
    Query q(id, 0);
    ASSERT_EQ(Read(id, &q), kZrflOk);
    EXPECT_EQ(q.w[5], 8u);
    EXPECT_DOUBLE_EQ(q.F64(0), 300.0);
  }
  store->Clear();
  PutDouble(0x10003, 72.0);
  PutText(0x0110, "ZERIN R7 ");
  ASSERT_EQ(Build(), kZrflOk);
  Query q(282, 0);
  ASSERT_EQ(Read(282, &q), kZrflOk);
  EXPECT_DOUBLE_EQ(q.F64(0), 72.0);
}

TEST_F(Properties, RecordsOfTheMakerNoteAndGps) {
  uint32_t bits[3] = {8, 8, 8};
  Put(0x0102, 3, bits, 12);
  PutSRational(0x9204, -1, 7, 10);
  PutSRational(0x8000D, 0, 5, 10);
  // The two focal lengths come back as integers with the fraction cut off, 18 and 55, while the
  // apertures stay doubles at offsets 16 and 24.
  const double lensRange[4] = {18.7, 55.2, 3.5, 5.6};
  Put(0x80084, 256, lensRange, sizeof lensRange);
  // Only the first three bytes reach the host. The 0x77 in fourth place shows that the next byte
  // is zeroed and not copied.
  uint8_t lens[8] = {0x0E, 0x02, 0x06, 0x77, 0, 0, 0, 0};
  Put(0x80083, 261, lens, 8);
  // A fraction in the minutes moves into the seconds: 41.5 minutes are read as 41 minutes and 0.5
  // * 60 = 30 seconds. The longitude has whole minutes and keeps its 12.5 seconds.
  PutDoubles(0x30002, {35.0, 41.5, 0.0});
  PutDoubles(0x30004, {139.0, 45.0, 12.5});
  PutDoubles(0x30007, {12.9, 34.2, 56.99});
  // Stored as a 32-bit 65534 but read as a signed 16-bit number, so the host sees -2.
  PutInt(0x80094, 0xFFFE);
  uint32_t field[5] = {1, 3, 0, 0, 0};
  Put(0x80088, 258, field, 20);
  PutDoubles(0x8008E, {1.0, 2.0, 3.0, 4.0});
  ASSERT_EQ(Build(), kZrflOk);

  Query b(258, 0);
  ASSERT_EQ(Read(258, &b), kZrflOk);
  EXPECT_EQ(b.w[5], 16u);
  EXPECT_EQ(b.I32(0), 16);
  EXPECT_EQ(b.I32(4), 8);
  EXPECT_EQ(b.I32(12), 8);

  Query ev(37380, 0);
  ASSERT_EQ(Read(37380, &ev), kZrflOk);
  EXPECT_DOUBLE_EQ(ev.F64(0), -0.7);
  Query flag(0x8000D, 0);
  ASSERT_EQ(table.GetProperty(flag.w), kZrflOk);
  EXPECT_EQ(flag.w[4], 0u);
  EXPECT_EQ(flag.w[5], 1u);

  Query range(0x80084, 0);
  ASSERT_EQ(Read(0x80084, &range), kZrflOk);
  EXPECT_EQ(range.I32(4), 18);
  EXPECT_EQ(range.I32(8), 55);
  EXPECT_DOUBLE_EQ(range.F64(16), 3.5);
  EXPECT_DOUBLE_EQ(range.F64(24), 5.6);

  Query type(0x80083, 0);
  ASSERT_EQ(Read(0x80083, &type), kZrflOk);
  EXPECT_EQ(type.w[5], 8u);
  EXPECT_EQ(std::vector<uint8_t>(type.Data(), type.Data() + 4),
            (std::vector<uint8_t>{0x0E, 0x02, 0x06, 0x00}));

  Query lat(0x30002, 0);
  ASSERT_EQ(Read(0x30002, &lat), kZrflOk);
  EXPECT_DOUBLE_EQ(lat.F64(8), 35.0);
  EXPECT_DOUBLE_EQ(lat.F64(16), 41.0);
  EXPECT_DOUBLE_EQ(lat.F64(24), 30.0);
  Query lon(0x30004, 0);
  ASSERT_EQ(Read(0x30004, &lon), kZrflOk);
  EXPECT_DOUBLE_EQ(lon.F64(16), 45.0);
  EXPECT_DOUBLE_EQ(lon.F64(24), 12.5);

  Query time(0x30007, 0);
  ASSERT_EQ(Read(0x30007, &time), kZrflOk);
  EXPECT_EQ(time.w[5], 16u);
  EXPECT_EQ(time.I32(4), 12);
  EXPECT_EQ(time.I32(8), 34);
  EXPECT_EQ(time.I32(12), 56);

  Query shortValue(0x80094, 0);
  ASSERT_EQ(table.GetProperty(shortValue.w), kZrflOk);
  EXPECT_EQ(static_cast<int32_t>(shortValue.w[4]), -2);
  EXPECT_EQ(shortValue.w[3], 0x9u);

  // One stored record feeds two properties: its first word is read through 0x8008A and its second
  // through 0x8008B.
  Query f0(0x8008A, 0), f1(0x8008B, 0);
  ASSERT_EQ(table.GetProperty(f0.w), kZrflOk);
  ASSERT_EQ(table.GetProperty(f1.w), kZrflOk);
  EXPECT_EQ(f0.w[4], 1u);
  EXPECT_EQ(f1.w[4], 3u);

  Query four(0x8008E, 0);
  ASSERT_EQ(Read(0x8008E, &four), kZrflOk);
  // The size word, four bytes up to offset 8 and four doubles of 8 bytes make 40.
  EXPECT_EQ(four.I32(0), 40);
  EXPECT_DOUBLE_EQ(four.F64(8), 1.0);
  EXPECT_DOUBLE_EQ(four.F64(32), 4.0);
  EXPECT_TRUE(four.GuardIntact());
}

// Every reading that needs a stored value answers 4 for an empty one (and
// for one too short to hold its record), query and read alike, and leaves
// the host's words and buffer as they were: the values a reader can leave
// empty, and those of the maker-note records that only another writer of
// the store could leave so.
TEST_F(Properties, EmptyValuesAnswerFourAndWriteNothing) {
  struct Row {
    uint32_t key, type, size, id;
  } rows[] = {
      {0x0102, 3, 0, 258},      {0x0132, 2, 0, 306},      {0x0132, 2, 4, 306},     {0x010F, 2, 0, 271},
      {0x829A, 4, 0, 33434},    {0x829D, 4, 0, 33437},    {0x9000, 1, 0, 36864},   {0x9204, 17, 0, 37380},
      {0x9204, 17, 4, 37380},   {0x9209, 3, 0, 37385},    {0x83BB, 263, 0, 33723}, {0x80002, 260, 0, 0x80002},
      {0x80004, 3, 0, 0x80004}, {0x80005, 266, 0, 0x80005}, {0x80005, 266, 4, 0x80005}, {0x8000D, 17, 0, 0x8000D},
      {0x8000E, 17, 4, 0x8000E}, {0x80084, 256, 0, 0x80084}, {0x80084, 256, 4, 0x80084}, {0x80083, 261, 0, 0x80083},
      {0x80086, 4, 0, 0x80086}, {0x80088, 258, 0, 0x8008A}, {0x80088, 258, 4, 0x8008B}, {0x8008C, 262, 0, 0x8008C},
      {0x8008C, 262, 4, 0x8008C}, {0x8008E, 4, 0, 0x8008E}, {0x80094, 3, 0, 0x80094}, {0x30001, 3, 0, 0x30001},
      {0x30002, 4, 0, 0x30002}, {0x30004, 4, 0, 0x30004}, {0x30007, 4, 0, 0x30007},
  };
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << r.key << " size " << r.size);
    store->Clear();
    // Declaring the key without a value makes the property present but empty. Rows with a size
    // pass through Put, which declares the key a second time, and that has to succeed too.
    ASSERT_EQ(store->DeclareKey(r.key), nullptr);
    if (r.size) Put(r.key, r.type, bytes, r.size);
    ASSERT_EQ(Build(), kZrflOk);
    // Covers a pure query, a buffer of one word and buffers up to 4200 bytes, so a refusal can't
    // be put down to a buffer that is too small.
    for (uint32_t size : {0u, 4u, 64u, 4200u}) {
      Query q(r.id, size);
      EXPECT_EQ(table.GetProperty(q.w), kZrflBadParameter) << size;
      EXPECT_EQ(q.w[3], 0xEEEEEEEEu);
      EXPECT_EQ(q.w[4], 0xDDDDDDDDu);
      EXPECT_EQ(std::count(q.storage.begin(), q.storage.end(), 0xA5), static_cast<long>(q.storage.size()));
    }
  }
}

// The texts a host sets are read with a decimal point whatever locale it
// has set, and read back as the same texts.
TEST_F(Properties, NumberTextsSetUnderADecimalCommaLocale) {
  // Stays in force to the end of the test. A parse that followed this locale would stop at the
  // point and read "F5.6" as 5.
  zrtest::DecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << locale.Problem();
  struct Row {
    uint32_t id, key;
    const char* text;
    double stored;
    const char* readBack;
  } rows[] = {{33437, 0x829D, "F5.6", 5.6, "F5.6"},   {33437, 0x829D, "F1.7", 1.7, "F1.7"},
              {33434, 0x829A, "0.5", 0.5, "1/2"},     {33434, 0x829A, "1/2.5", 0.4, "1/2.5"},
              {33434, 0x829A, " 1/250", 0.004, "1/250"}, {33434, 0x829A, "2.5", 2.5, "2.5"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    store->Clear();
    // The property has to exist before Find can return an accessor for it; the 1.0 is replaced by
    // Set.
    PutDouble(r.key, 1.0);
    ASSERT_EQ(Build(), kZrflOk);
    std::string text = r.text;
    Query set(r.id, static_cast<uint32_t>(text.size() + 1));
    std::memcpy(set.storage.data(), text.c_str(), text.size() + 1);
    ASSERT_EQ(table.Find(static_cast<int32_t>(r.id))->Set(set.w), kZrflOk);
    double stored = 0;
    ASSERT_EQ(store->GetValue(r.key, 4, 8, &stored, 0), nullptr);
    EXPECT_DOUBLE_EQ(stored, r.stored);
    Query back(r.id, 0);
    // There is no Build between Set and this read, so the new value has to show through the table
    // as it stands.
    ASSERT_EQ(Read(r.id, &back), kZrflOk);
    EXPECT_EQ(back.Text(), r.readBack);
  }
}

TEST_F(Properties, ToneCurveLayout) {
  std::vector<uint8_t> s(4160);
  // Neighbouring bytes differ by 7, so a copy shifted by one place shows: s[4] is 29 and s[5] is
  // 36.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 7 + 1);
  Put(0x8008C, 262, s.data(), 4160);
  ASSERT_EQ(Build(), kZrflOk);
  Query q(0x8008C, 0);
  ASSERT_EQ(Read(0x8008C, &q), kZrflOk);
  ASSERT_EQ(q.w[5], 2116u);
  EXPECT_EQ(q.I32(0), 2116);
  const uint8_t* h = q.Data();
  EXPECT_EQ(h[4], s[0]);
  EXPECT_EQ(h[7], s[3]);
  EXPECT_EQ(h[8], 0xA5);  // not written
  // The fifth source byte lands one place further on than the bytes before it, and s[5] isn't
  // delivered at all. From s[6] on the shift is 4 again, up to s[2111] at 2115.
  EXPECT_EQ(h[9], s[4]);
  EXPECT_EQ(h[10], s[6]);
  EXPECT_EQ(h[11], s[7]);
  EXPECT_EQ(h[12], s[8]);
  EXPECT_EQ(h[13], s[9]);
  EXPECT_EQ(h[67], s[63]);
  EXPECT_EQ(h[68], s[64]);
  EXPECT_EQ(h[2115], s[2111]);
  EXPECT_TRUE(q.GuardIntact());
}

TEST_F(Properties, ExifVersionAndIptc) {
  Put(0x9000, 1, "0220", 4);
  ASSERT_EQ(Build(), kZrflOk);
  // With a buffer of four bytes the value comes back twice, in word 4 and in the buffer. It has no
  // terminator, so the strings below are built with an explicit length.
  Query v(36864, 4);
  ASSERT_EQ(table.GetProperty(v.w), kZrflOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&v.w[4]), 4), "0220");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.Data()), 4), "0220");
  EXPECT_TRUE(v.GuardIntact());
}

TEST_F(Properties, DefaultProfileOfTheColourMode) {
  ScopedEnv common("ZRFL_COMMON_FILES_DIR", ZR_TEST_COMMON_FILES_DIR);
  std::ifstream adobe(std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/ZRAdobe.icm",
                      std::ios::binary);
  ASSERT_TRUE(adobe.good());
  std::vector<uint8_t> expected((std::istreambuf_iterator<char>(adobe)), std::istreambuf_iterator<char>());

  // No embedded profile is stored under 0x8773, yet id 34675 answers: the table supplies the
  // profile file that goes with the camera model and colour mode.
  PutInt(0x10000, 640);
  PutInt(0x8008D, 2);
  PutText(0x0110, "ZERIN R7 ");
  ASSERT_EQ(Build(), kZrflOk);
  Query q(34675, 0);
  ASSERT_EQ(Read(34675, &q), kZrflOk);
  ASSERT_EQ(q.w[5], expected.size());
  EXPECT_EQ(std::vector<uint8_t>(q.Data(), q.Data() + expected.size()), expected);
  EXPECT_TRUE(q.GuardIntact());

  // A buffer smaller than the profile receives nothing.
  Query small(34675, 100);
  EXPECT_EQ(table.GetProperty(small.w), kZrflBadParameter);
  // A refusal for lack of room still reports the size that is needed.
  EXPECT_EQ(small.w[5], expected.size());
  EXPECT_EQ(small.Data()[0], 0xA5);
  EXPECT_TRUE(small.GuardIntact());

  // The exposure settings' colour mode 3 chooses the NTSC profile.
  table.Clear();
  // The store still says mode 2, so the mode passed to Build takes precedence. Only the size is
  // compared, to show that another file was chosen.
  ASSERT_EQ(table.Build(store, 3), kZrflOk);
  Query ntsc(34675, 0);
  ASSERT_EQ(table.GetProperty(ntsc.w), kZrflOk);
  EXPECT_NE(ntsc.w[5], expected.size());

  store->Clear();
  PutInt(0x10000, 640);
  // This model gets no default profile, so the property is refused as a bad parameter. The R7
  // below, with the same keys, gets as far as the file and fails there with kZrflFileIo.
  PutText(0x0110, "Zerin VELMAR 2 HX");
  ASSERT_EQ(Build(), kZrflOk);
  Query scanner(34675, 0);
  EXPECT_EQ(table.GetProperty(scanner.w), kZrflBadParameter);

  ScopedEnv none("ZRFL_COMMON_FILES_DIR", nullptr);
  store->Clear();
  PutInt(0x10000, 640);
  PutText(0x0110, "ZERIN R7 ");
  ASSERT_EQ(Build(), kZrflOk);
  Query noFolder(34675, 0);
  EXPECT_EQ(table.GetProperty(noFolder.w), kZrflFileIo);
}
