// The lens record: byte form, tolerant reading and the writing rule.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "devfilters/lens/CZrLensInformation.h"
#include "support/lens/LensFileBuilder.h"
#include "LensTestStore.h"

namespace {

const int32_t kWhole = CZrLensInformation::kRecordSize;

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, since 24
// places could move an int's bit into the sign.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

struct LensRecordTest : testing::Test {
  // A fatal failure here keeps the test body from running, so every test of the fixture can count
  // on a fully read lens.
  void SetUp() override { ASSERT_EQ(lens.Read(record.data(), kWhole), kWhole); }
  std::vector<uint8_t> record = zrtest::LensRecordBytes(zrtest::PatternLensTables());
  CZrLensInformation lens;
};

TEST_F(LensRecordTest, WholeRecordRoundTripsByteForByte) {
  // 23 header bytes and four tables of 4096 doubles: 23 + 4 * 4096 * 8 = 131095.
  EXPECT_EQ(record.size(), 131095u);
  EXPECT_EQ(lens.GetSize(), kWhole);
  EXPECT_EQ(lens.GetModelId(), 128);
  // The 0xAA fill makes a byte that Write skips show up in the comparison with the record.
  std::vector<uint8_t> out(kWhole, 0xAA);
  EXPECT_EQ(lens.Write(out.data(), kWhole), kWhole);
  EXPECT_EQ(out, record);
  // The length sits at byte 18 and counts itself, the model id and the tables: 4 + 1 + 131072 =
  // 131077. The 18 bytes before it are not counted.
  EXPECT_EQ(Le32(out.data() + 18), 131077u);

  double *t0, *t1, *t2, *t3;
  lens.GetTables(&t0, &t1, &t2, &t3);
  const zrtest::LensTables expected = zrtest::PatternLensTables();
  // One entry from each table, among them a first and a last one, so swapped or shifted tables are
  // noticed.
  EXPECT_EQ(t0[17], expected.t[0][17]);
  EXPECT_EQ(t1[4095], expected.t[1][4095]);
  EXPECT_EQ(t2[0], expected.t[2][0]);
  EXPECT_EQ(t3[2048], expected.t[3][2048]);
}

TEST_F(LensRecordTest, AnyTableBitsRoundTrip) {
  // A signalling NaN, an infinity and a negative zero keep their bits.
  const uint64_t bits[] = {0x7FF0000000000001ull, 0x7FF0000000000000ull, 0x8000000000000000ull};
  // Tables start at byte 23, so this overwrites entries 1000 to 1002 of the first one, low byte
  // first; entry 1000 begins at 23 + 8000 = 8023. The check below compares bytes because a NaN is
  // never equal to itself as a double.
  for (size_t k = 0; k < 3; ++k)
    for (int b = 0; b < 8; ++b) record[23 + 8 * (1000 + k) + b] = static_cast<uint8_t>(bits[k] >> (8 * b));
  CZrLensInformation object;
  ASSERT_EQ(object.Read(record.data(), kWhole), kWhole);
  std::vector<uint8_t> out(kWhole);
  object.Write(out.data(), kWhole);
  EXPECT_EQ(out, record);
}

TEST_F(LensRecordTest, GeneratedLensFileRoundTrips) {
  std::ifstream in(std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/Zr0080.lns", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the vector empty, so the test stops here.
  ASSERT_EQ(file.size(), 131095u);
  CZrLensInformation generated;
  ASSERT_EQ(generated.Read(file.data(), static_cast<int32_t>(file.size())), kWhole);
  EXPECT_EQ(generated.GetModelId(), 128);
  std::vector<uint8_t> out(kWhole);
  generated.Write(out.data(), kWhole);
  EXPECT_EQ(out, file);
}

TEST_F(LensRecordTest, RefusedReads) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool keepsTables;  // another id, or too short for one: object unchanged
  };
  std::vector<uint8_t> shorter(record.begin(), record.end() - 1);
  std::vector<uint8_t> longer = record;
  longer.push_back(0);
  zrtest::LensRecordOptions v1;
  v1.version = 1;
  zrtest::LensRecordOptions otherId;
  otherId.otherStateId = true;
  std::vector<uint8_t> fifteen(record.begin(), record.begin() + 15);
  std::vector<uint8_t> header(record.begin(), record.begin() + 23);
  Row rows[] = {
      {"one byte short", shorter, false},
      {"one byte long", longer, false},
      {"version 1", zrtest::LensRecordBytes(zrtest::PatternLensTables(), v1), false},
      {"header only", header, false},
      {"other state id", zrtest::LensRecordBytes(zrtest::PatternLensTables(), otherId), true},
      {"under 16 bytes", fifteen, true},
  };
  for (const Row& r : rows) {
    CZrLensInformation object;
    ASSERT_EQ(object.Read(record.data(), kWhole), kWhole);
    // 7 differs from the 128 in the record, so a refused read that still stored the model id would
    // be seen.
    object.SetModelId(7);
    EXPECT_EQ(object.Read(r.bytes.data(), static_cast<int32_t>(r.bytes.size())), 0) << r.name;
    // Once the state id matches, a refused read costs the object its old tables, though its model
    // id stays. One byte short therefore ends with model 7 and no tables.
    EXPECT_EQ(object.HasTables(), r.keepsTables) << r.name;
    EXPECT_EQ(object.GetModelId(), 7) << r.name;
  }
  // A null buffer is nothing to read, whatever size it claims.
  EXPECT_EQ(lens.Read(nullptr, kWhole), 0);
  EXPECT_TRUE(lens.HasTables());
}

TEST_F(LensRecordTest, AnyLengthFieldIsAccepted) {
  // Neither a length that is too small nor the largest possible one matters: the size passed to
  // Read is what must match. Model 3 in place of 128 shows that the byte after the length is still
  // read from the right place.
  for (uint32_t length : {0u, 4u, 131077u, 0xFFFFFFFFu}) {
    zrtest::LensRecordOptions o;
    o.length = length;
    o.model = 3;
    std::vector<uint8_t> bytes = zrtest::LensRecordBytes(zrtest::PatternLensTables(), o);
    CZrLensInformation object;
    EXPECT_EQ(object.Read(bytes.data(), kWhole), kWhole) << length;
    EXPECT_EQ(object.GetModelId(), 3);
  }
}

TEST_F(LensRecordTest, WritesOnlyFieldsThatFit) {
  // 21 bytes: id and version; the length's place is left alone.
  std::vector<uint8_t> out(32, 0xAA);
  // The result is the size of a whole record even when only 18 bytes were stored, so it does not
  // tell how much was written.
  EXPECT_EQ(lens.Write(out.data(), 21), kWhole);
  EXPECT_EQ(std::memcmp(out.data(), record.data(), 18), 0);
  for (int i = 18; i < 32; ++i) EXPECT_EQ(out[i], 0xAA) << i;
  // 22 bytes: the length field is patched with 4, counting itself.
  std::fill(out.begin(), out.end(), 0xAA);
  EXPECT_EQ(lens.Write(out.data(), 22), kWhole);
  EXPECT_EQ(Le32(out.data() + 18), 4u);
  EXPECT_EQ(out[22], 0xAA);
  // 30 bytes: the model id, no partial double.
  std::fill(out.begin(), out.end(), 0xAA);
  // After the 23 header bytes 7 are left, one too few for a double. The length becomes 4 + 1 = 5,
  // for itself and the model id.
  EXPECT_EQ(lens.Write(out.data(), 30), kWhole);
  EXPECT_EQ(out[22], 128);
  EXPECT_EQ(Le32(out.data() + 18), 5u);
  for (int i = 23; i < 32; ++i) EXPECT_EQ(out[i], 0xAA) << i;
}

TEST(LensRecord, WriteWithoutTables) {
  CZrLensInformation empty;
  EXPECT_EQ(empty.GetSize(), kWhole);
  // A null buffer only asks for the size, and that needs no tables.
  EXPECT_EQ(empty.Write(nullptr, kWhole), kWhole);
  // The header fits without touching a table.
  std::vector<uint8_t> out(kWhole, 0xAA);
  EXPECT_EQ(empty.Write(out.data(), 23), kWhole);
  EXPECT_EQ(out[22], 0);
  // A buffer that reaches a table entry answers 0 and writes nothing.
  std::fill(out.begin(), out.end(), 0xAA);
  // 23 + 8 = 31 is the smallest buffer with room for a table entry.
  EXPECT_EQ(empty.Write(out.data(), 31), 0);
  EXPECT_EQ(empty.Write(out.data(), kWhole), 0);
  for (uint8_t b : out) ASSERT_EQ(b, 0xAA);
}

TEST(LensRecord, DestroyingNullsEveryHolder) {
  CZrLensInformation* object = new CZrLensInformation;
  CZrLensInformation::Holder a, b;
  // Declared after the holders, so the old threshold is back before they are destroyed; by then
  // both are null.
  zrtest::ScopedReleaseThreshold threshold(0);
  a.Attach(object);
  b.Attach(object);
  b.Attach(object);  // already held: nothing
  EXPECT_EQ(object->GetReferenceCount(), 2);
  delete object;
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
}

TEST(LensRecord, WithoutManagerTheLastHolderFrees) {
  zrtest::ScopedReleaseThreshold threshold(1);
  CZrLensInformation::Holder a, b;
  // Nothing in this test deletes the object: it has no manager, so releasing a holder has to free
  // it. Attaching the first holder brings the count to 1, the threshold, without freeing it; only
  // a release does that.
  a.Attach(new CZrLensInformation);
  b.Attach(a.Get());
  // Two holders fall to one: at the threshold the object goes, nulling b.
  a.Release();
  EXPECT_EQ(b.Get(), nullptr);
}

TEST(LensRecord, LensLock) {
  Zr::CSyncCritical& lock = CZrLensInformation::LensLock();
  EXPECT_EQ(lock.GetName(), "CZrLensInformation");
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // The count depends on the number of processors, so the expected value is worked out for the
  // machine the test runs on.
  EXPECT_EQ(lock.GetSpinCount(), Zr::CSyncBase::EffectiveSpinCount(-1, info.dwNumberOfProcessors));
}

}  // namespace
