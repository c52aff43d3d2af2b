// The dust-removal settings record: its stored form byte for byte, reading
// short, foreign and lying records, copies, the container round trip, and
// Prepare and RestoreProcess with progress, cancels and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "DustTestSupport.h"
#include "develop/CZrImageProcSet.h"
#include "devfilters/dust/CZrDustRemoval.h"

namespace dusttest {
namespace {

// Tests a dust-removal record in its stored form and in its working form, the context that Prepare
// builds from the record's blob. The byte tests fill a record through SetParams, write it with
// Written and compare it with bytes built independently by the dustfix helpers. The processing
// tests start from a Shot, whose image is darkened by the same map the record carries, and use
// Calls to log or cancel the progress reports. GetProcess is null until a Prepare, a
// RestoreProcess or a copy supplies a context, and the later tests follow when that context is
// replaced, copied or dropped.
const std::vector<uint8_t> kBlob = {'D', 's', 't', 'R', 1, 2, 3};

// Each value differs from the one HasResetParams expects, so a field that a reset misses, or that
// a read fails to fill, shows up in the comparison.
dustfix::DustRecordSpec Params() {
  dustfix::DustRecordSpec s;
  s.blob = kBlob;
  s.word1 = 0x1234;
  s.bytes[0] = 5;
  s.bytes[1] = 6;
  s.bytes[2] = 7;
  s.bytes[3] = 8;
  s.bytes[4] = 9;
  s.word2 = 0xABCD;
  s.word3 = 0x0102;
  return s;
}

// The blob is allocated first because GetBlob must point to room for all its bytes before the
// copy. A failed ASSERT_TRUE leaves only this helper, so the calling test goes on with the record
// unfilled.
void SetParams(CZrDustRemoval* r, const dustfix::DustRecordSpec& s) {
  ASSERT_TRUE(r->AllocateBlob(static_cast<uint32_t>(s.blob.size())));
  std::copy(s.blob.begin(), s.blob.end(), r->GetBlob());
  r->m_word1 = s.word1;
  r->m_byte1 = s.bytes[0];
  r->m_byte2 = s.bytes[1];
  r->m_byte3 = s.bytes[2];
  r->m_byte4 = s.bytes[3];
  r->m_byte5 = s.bytes[4];
  r->m_word2 = s.word2;
  r->m_word3 = s.word3;
}

bool HasResetParams(const CZrDustRemoval& r) {
  return r.m_word1 == 1900 && r.m_byte1 == 1 && r.m_byte2 == 1 && r.m_byte3 == 0 && r.m_byte4 == 0 &&
         r.m_byte5 == 0 && r.m_word2 == 0 && r.m_word3 == 0;
}

// Write answers the size of the whole record, blob plus 37, however small the buffer is: a 21-byte
// buffer for the 7-byte blob still gives 44. The fill value shows which bytes Write left alone, as
// none of the golden bytes checked against it is 0xCC.
std::vector<uint8_t> Written(CZrDustRemoval* r, int32_t size, uint8_t fill = 0xCC) {
  std::vector<uint8_t> b(static_cast<size_t>(size), fill);
  EXPECT_EQ(r->Write(b.data(), size), static_cast<int32_t>(r->GetBlobSize() + 37));
  return b;
}

TEST(DustRecord, WritesTheGoldenBytesAndValidPrefixes) {
  const dustfix::DustRecordSpec spec = Params();
  const std::vector<uint8_t> golden = dustfix::BuildDustRecord(spec);
  // The fixed 37 bytes are 18 for the id and version, 4 for the length, 4 for the blob size and 11
  // for the parameters. The blob sits between its size and the parameters, at offsets 26 to 32
  // here.
  ASSERT_EQ(golden.size(), kBlob.size() + 37);
  CZrDustRemoval r;
  SetParams(&r, spec);
  EXPECT_EQ(r.GetSize(), 44);
  // With no buffer Write only answers the size needed, even when the size passed claims there is
  // room.
  EXPECT_EQ(r.Write(nullptr, 0), 44);
  EXPECT_EQ(r.Write(nullptr, 100), 44);
  EXPECT_EQ(Written(&r, 44), golden);
  // 21 bytes: the id and the version; the length field stays untouched.
  std::vector<uint8_t> b = Written(&r, 21);
  EXPECT_TRUE(std::equal(golden.begin(), golden.begin() + 18, b.begin()));
  EXPECT_EQ(b[18], 0xCC);
  EXPECT_EQ(b[20], 0xCC);
  // Nothing after the length field: it stays untouched too.
  b = Written(&r, 25);
  EXPECT_EQ(b[18], 0xCC);
  EXPECT_EQ(b[22], 0xCC);
  // Cut inside the blob: the size is written, and the length counts it.
  b = Written(&r, 30);
  // The length counts the bytes written after offset 18, not those of the full record. The blob is
  // written whole or not at all, so a 30-byte buffer ends at offset 26 and the length is 26 - 18 =
  // 8.
  EXPECT_EQ(dustfix::GetU32(b, 18), 8u);
  EXPECT_EQ(dustfix::GetU32(b, 22), 7u);
  EXPECT_EQ(b[26], 0xCC);
  // Cut inside the parameters: the fields that fit.
  b = Written(&r, 36);
  // The blob ends at offset 33, so three of the eleven parameter bytes fit. The length field
  // differs from the golden one (18 against 26), which is why the comparison starts at 22.
  EXPECT_EQ(dustfix::GetU32(b, 18), 36u - 18u);
  EXPECT_TRUE(std::equal(golden.begin() + 22, golden.begin() + 36, b.begin() + 22));
  // The full length is n + 19.
  EXPECT_EQ(dustfix::GetU32(golden, 18), 26u);
}

TEST(DustRecord, ReadsFullShortAndForeignRecords) {
  const dustfix::DustRecordSpec spec = Params();
  const std::vector<uint8_t> golden = dustfix::BuildDustRecord(spec);
  CZrDustRemoval r;
  EXPECT_TRUE(r.IsEmpty());
  ASSERT_EQ(r.Read(golden.data(), static_cast<int32_t>(golden.size())), 44);
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_EQ(Written(&r, 44), golden);
  // Version 2, another id, too short or no buffer: refused, unchanged.
  dustfix::DustRecordSpec v2 = spec;
  v2.version = 2;
  const std::vector<uint8_t> two = dustfix::BuildDustRecord(v2);
  EXPECT_EQ(r.Read(two.data(), static_cast<int32_t>(two.size())), 0);
  std::vector<uint8_t> foreign = golden;
  foreign[3] ^= 1;
  EXPECT_EQ(r.Read(foreign.data(), static_cast<int32_t>(foreign.size())), 0);
  EXPECT_EQ(r.Read(golden.data(), 15), 0);
  EXPECT_EQ(r.Read(nullptr, 44), 0);
  EXPECT_EQ(r.Read(golden.data(), -5), 0);
  EXPECT_EQ(Written(&r, 44), golden);
  // Ending inside the blob: an empty record with reset parameters.
  EXPECT_EQ(r.Read(golden.data(), 30), 44);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_TRUE(HasResetParams(r));
  // No blob: reset parameters whatever the record carries.
  dustfix::DustRecordSpec none = spec;
  none.blob.clear();
  const std::vector<uint8_t> empty = dustfix::BuildDustRecord(none);
  EXPECT_EQ(r.Read(empty.data(), static_cast<int32_t>(empty.size())), 37);
  EXPECT_TRUE(HasResetParams(r));
  // A blob size whose record would not fit 32 bits is refused; the largest
  // that fits is read as cut short.
  std::vector<uint8_t> lying = golden;
  // Reloads a full record, so that the refusal below can be seen to leave the blob in place.
  ASSERT_EQ(r.Read(golden.data(), 44), 44);
  // Adding 37 to this size passes 32 bits and would wrap round to 21, which looks like a small
  // record.
  dustfix::PutU32(&lying, 22, 0xFFFFFFF0u);
  EXPECT_EQ(r.Read(lying.data(), 44), 0);
  EXPECT_FALSE(r.IsEmpty());
  // The limit is exact: INT32_MAX - 36 + 37 is one more than an int32_t holds, while INT32_MAX -
  // 37 + 37 is INT32_MAX itself and is accepted.
  dustfix::PutU32(&lying, 22, INT32_MAX - 36);
  EXPECT_EQ(r.Read(lying.data(), 44), 0);
  dustfix::PutU32(&lying, 22, INT32_MAX - 37);
  EXPECT_EQ(r.Read(lying.data(), 44), INT32_MAX);
  EXPECT_TRUE(r.IsEmpty());
}

TEST(DustRecord, BlobsAreBoundedAndSelfAssignmentKeepsTheBlob) {
  CZrDustRemoval r;
  EXPECT_FALSE(r.AllocateBlob(0));
  // The same bound as in Read: the blob plus the 37 fixed bytes must fit an int32_t.
  EXPECT_FALSE(r.AllocateBlob(INT32_MAX - 36));
  EXPECT_TRUE(r.IsEmpty());
  SetParams(&r, Params());
  CZrDustRemoval& same = r;
  r = same;
  EXPECT_EQ(Written(&r, 44), dustfix::BuildDustRecord(Params()));
  CZrDustRemoval copy(r);
  EXPECT_EQ(Written(&copy, 44), dustfix::BuildDustRecord(Params()));
  r.Reset();
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_TRUE(HasResetParams(r));
  // The copy owns its blob, so resetting the source leaves its bytes as they were.
  EXPECT_EQ(Written(&copy, 44), dustfix::BuildDustRecord(Params()));
}

TEST(DustRecord, TravelsAsThePartOfTheDevelopmentSettings) {
  CZrDustRemoval dust;
  SetParams(&dust, Params());
  CZrImageProcSet set;
  // The set takes a plain pointer to the record. The record is declared first and so is destroyed
  // after the set.
  set.m_dust = &dust;
  set.m_dustFlag = 1;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ErrorCode(set.Save(&bytes)), 0);
  CZrDustRemoval back;
  CZrImageProcSet other;
  other.m_dust = &back;
  ASSERT_EQ(ErrorCode(other.Load(bytes.data(), static_cast<int32_t>(bytes.size()), 100, 100, nullptr)), 0);
  // The part's bit in m_recordsDone tells that Load met the dust record; the comparison below then
  // checks its contents.
  EXPECT_NE(other.m_recordsDone & CZrImageProcSet::kPartDust, 0u);
  EXPECT_EQ(Written(&back, 44), dustfix::BuildDustRecord(Params()));
}

// A record with a map of spots, a shot of the same camera and an image.
struct Shot {
  // The store, the image and the blob describe one matching shot, so Prepare succeeds unless a
  // test changes one of them.
  explicit Shot(long tile = 256, long w = 120, long h = 100) : m(tile) {
    map = dustfix::SpotMap(w, h, {{40, 40, 4, 30}, {90, 60, 3, 100}});
    dustfix::DustMapSpec spec;
    spec.width = w;
    spec.height = h;
    spec.pixels = map;
    blob = dustfix::BuildDustMap(spec);
    EXPECT_TRUE(record.AllocateBlob(static_cast<uint32_t>(blob.size())));
    std::copy(blob.begin(), blob.end(), record.GetBlob());
    ShotStore::Fill(&store, "ZERIN R7S", 4.0, 20);
    // Map values of 128 and more leave a pixel alone, and lower ones scale it by value / 128. A
    // value of 30 at x = 40 gives 21200 x 30 / 128 = 4968.
    source.p = Rgb16(m.m, w, h, [&](long x, long y, uint16_t p[3]) {
      const double k = map[y * w + x] >= 128 ? 1.0 : map[y * w + x] / 128.0;
      p[0] = p[1] = p[2] = static_cast<uint16_t>((20000 + 30 * x) * k);
    });
  }
  // May be called repeatedly on one Shot: each successful run puts a new context in the record.
  long Prepare(DustProgressProc cb = nullptr, void* user = nullptr) {
    return record.Prepare(m.m, source.p, store.info, false, true, cb, user);
  }
  // Declared first because the constructor needs it to build the image, and members are destroyed
  // in reverse order, so the manager goes after the record and the image.
  Manager m;
  std::vector<uint8_t> map, blob;
  CZrDustRemoval record;
  ShotStore store;
  Image source;
};

struct Calls {
  std::vector<std::pair<long, long>> seen;
  long cancelAt = -1;  // the index of the call that answers false
  // Static, so that it can be passed as a plain callback, with the Calls object coming back
  // through user. The call is logged before it is judged, so a cancelled call is in seen too. The
  // default cancelAt of -1 matches no index.
  static bool Proc(long phase, long percent, void* user) {
    Calls* c = static_cast<Calls*>(user);
    c->seen.push_back({phase, percent});
    return static_cast<long>(c->seen.size()) - 1 != c->cancelAt;
  }
};

TEST(DustRecord, PrepareReportsProgressFromZeroToOneHundred) {
  Shot s;
  Calls calls;
  ASSERT_EQ(s.Prepare(&Calls::Proc, &calls), 0);
  ASSERT_NE(s.record.GetProcess(), nullptr);
  EXPECT_EQ(s.record.GetProcess()->GetState(), 14);
  ASSERT_GE(calls.seen.size(), 4u);
  EXPECT_EQ(calls.seen.front(), std::make_pair(0L, 0L));
  EXPECT_EQ(calls.seen.back(), std::make_pair(2L, 100L));
  bool detecting = true;
  long last = 0;
  // Skips the first and the last call, which are the start (phase 0) and the end (phase 2). Those
  // between are phase 1, and their percentages may repeat but never fall.
  for (size_t i = 1; i + 1 < calls.seen.size(); ++i) {
    EXPECT_EQ(calls.seen[i].first, 1);
    const long p = calls.seen[i].second;
    EXPECT_GE(p, last);
    if (p > 5) detecting = false;
    if (detecting) {
      EXPECT_LE(p, 5);
    }
    last = p;
  }
  EXPECT_EQ(last, 100);
  EXPECT_FALSE(detecting);
}

TEST(DustRecord, ACancelAtAnyStepStopsWithNoReadyContext) {
  Shot s;
  Calls all;
  ASSERT_EQ(s.Prepare(&Calls::Proc, &all), 0);
  // For ten calls this is 8, so the loop below cancels at indexes 1 to 7. Index 8, the last phase
  // 1 report, and index 9, the end call, are not tried. Each run repeats the same shot, so the
  // indexes of this uncancelled run hold for the later ones.
  const long steps = static_cast<long>(all.seen.size()) - 2;
  // False at the start: 4, and no end call.
  Calls first;
  first.cancelAt = 0;
  EXPECT_EQ(s.Prepare(&Calls::Proc, &first), 4);
  EXPECT_EQ(first.seen.size(), 1u);
  // The context of the successful run above is gone as well: a cancelled Prepare doesn't fall back
  // to the earlier result.
  EXPECT_EQ(s.record.GetProcess(), nullptr);
  for (long k = 1; k < steps; ++k) {
    Calls c;
    c.cancelAt = k;
    EXPECT_EQ(s.Prepare(&Calls::Proc, &c), 4) << k;
    EXPECT_EQ(c.seen.back(), std::make_pair(2L, 100L)) << k;
    CFltDust::CDustProcess* p = s.record.GetProcess();
    // A later cancel may leave no context or one in state 0. The filter must accept either and
    // pass the image through unchanged.
    if (p) {
      EXPECT_EQ(p->GetState(), 0) << k;
    }
    CFltDust filter(s.m.m);
    EXPECT_EQ(ErrorCode(filter.SetDustProcess(p, false)), 0);
    EXPECT_TRUE(filter.IsCopyThrough()) << k;
  }
}

TEST(DustRecord, PrepareAnswersItsResultCodes) {
  Shot s;
  ASSERT_EQ(s.Prepare(), 0);
  // Missing arguments leave the context alone.
  EXPECT_EQ(s.record.Prepare(s.m.m, s.source.p, nullptr, false, true, nullptr, nullptr), 2);
  EXPECT_NE(s.record.GetProcess(), nullptr);
  EXPECT_EQ(s.record.Prepare(nullptr, s.source.p, s.store.info, false, true, nullptr, nullptr), 2);
  EXPECT_NE(s.record.GetProcess(), nullptr);
  // A stage that fails: no source.
  EXPECT_EQ(s.record.Prepare(s.m.m, nullptr, s.store.info, false, true, nullptr, nullptr), 1);
  // A malformed map, and a map whose reference exit pupil is 0.
  struct Bad {
    size_t offset;
    uint32_t value;
  } bad[] = {{0, 0}, {28, 0}, {16, 99}};
  for (const Bad& b : bad) {
    Shot t;
    dustfix::PutU32(&t.blob, b.offset, b.value);
    // The record holds its own copy of the blob, so the patched bytes must be copied in again. The
    // size is unchanged, so the allocation still fits.
    std::copy(t.blob.begin(), t.blob.end(), t.record.GetBlob());
    Calls c;
    EXPECT_EQ(t.Prepare(&Calls::Proc, &c), 5) << b.offset;
    // A bad map is refused before any phase 1 report, yet the end call still comes, unlike after a
    // cancel at the start.
    ASSERT_EQ(c.seen.size(), 2u);
    EXPECT_EQ(c.seen[0], std::make_pair(0L, 0L));
    EXPECT_EQ(c.seen[1], std::make_pair(2L, 100L));
  }
  // A shot of another camera, or with an f-number of 0.
  Shot foreign;
  foreign.store.Model("ZERIN T26  ");
  EXPECT_EQ(foreign.Prepare(), 1);
  Shot closed;
  closed.store.FNumber(0.0);
  EXPECT_EQ(closed.Prepare(), 1);
  // An empty record first drops its context.
  s.record.Reset();
  ASSERT_EQ(s.record.GetProcess(), nullptr);
  Shot again;
  ASSERT_EQ(again.Prepare(), 0);
  CZrDustRemoval empty;
  // Assigning a prepared record brings a context along, so the Reset below has something to drop.
  empty = again.record;
  ASSERT_NE(empty.GetProcess(), nullptr);
  empty.Reset();
  EXPECT_EQ(empty.Prepare(again.m.m, again.source.p, again.store.info, false, true, nullptr, nullptr), 5);
}

TEST(DustRecord, CopiesCarryATwinOfADoneContextOnly) {
  Shot s;
  ASSERT_EQ(s.Prepare(), 0);
  const CFltDust::CDustProcess* p = s.record.GetProcess();
  std::vector<uint8_t> a(static_cast<size_t>(p->GetStoredSize()));
  ASSERT_EQ(ErrorCode(p->Store(static_cast<uint32_t>(a.size()), a.data())), 0);
  std::unique_ptr<CZrDustRemoval> copy(new CZrDustRemoval(s.record));
  ASSERT_NE(copy->GetProcess(), nullptr);
  // The copy has a context of its own, so the pointers differ and the two are compared by their
  // stored bytes.
  EXPECT_NE(copy->GetProcess(), p);
  std::vector<uint8_t> b(a.size());
  ASSERT_EQ(ErrorCode(copy->GetProcess()->Store(static_cast<uint32_t>(b.size()), b.data())), 0);
  EXPECT_EQ(a, b);
  // A context that is not done is not copied.
  Calls c;
  // The run must make at least six calls for this index to be reached; otherwise Prepare would
  // finish and answer 0.
  c.cancelAt = 5;
  EXPECT_EQ(s.Prepare(&Calls::Proc, &c), 4);
  CZrDustRemoval copy2;
  copy2 = s.record;
  EXPECT_EQ(copy2.GetProcess(), nullptr);
  EXPECT_FALSE(copy2.IsEmpty());
}

TEST(DustRecord, RestoreProcessFromAStoredForm) {
  Shot s;
  ASSERT_EQ(s.Prepare(), 0);
  std::vector<uint8_t> stored(static_cast<size_t>(s.record.GetProcess()->GetStoredSize()));
  ASSERT_EQ(ErrorCode(s.record.GetProcess()->Store(static_cast<uint32_t>(stored.size()), stored.data())), 0);
  CZrDustRemoval r;
  EXPECT_EQ(r.RestoreProcess(nullptr, stored.data(), static_cast<long>(stored.size())), 2);
  EXPECT_EQ(r.RestoreProcess(s.m.m, nullptr, static_cast<long>(stored.size())), 2);
  EXPECT_EQ(r.RestoreProcess(s.m.m, stored.data(), 0), 2);
  EXPECT_EQ(r.RestoreProcess(s.m.m, stored.data(), -1), 2);
  ASSERT_EQ(r.RestoreProcess(s.m.m, stored.data(), static_cast<long>(stored.size())), 0);
  EXPECT_EQ(r.GetProcess()->GetState(), 14);
  // Cut-short data gets its own code, 7, and also drops the context restored just before.
  EXPECT_EQ(r.RestoreProcess(s.m.m, stored.data(), 39), 7);
  EXPECT_EQ(r.GetProcess(), nullptr);
}

TEST(DustRecord, TheFilterOutlivesEveryWayTheRecordDropsItsContext) {
  // Small tiles, and sides that are not multiples of 16, so the filter's output includes partial
  // tiles at the right and bottom edges.
  Shot s(16, 130, 110);
  ASSERT_EQ(s.Prepare(), 0);
  CFltDust filter(s.m.m);
  // The first argument matches the true that Shot::Prepare passes, so the filter runs in the mode
  // the context was prepared for.
  ASSERT_EQ(ErrorCode(filter.SetToneTableMode(true, false)), 0);
  ASSERT_EQ(ErrorCode(filter.SetDustProcess(s.record.GetProcess(), false)), 0);
  ASSERT_EQ(ErrorCode(PlavexDataConnect(s.source.p, static_cast<IPlavexDataDestination*>(&filter))), 0);
  const std::vector<uint8_t> before = Pixels(static_cast<IPlavexDataSource*>(&filter));
  // Shows that the filter really corrects something. Without this, a filter that only copied its
  // input would pass each later comparison.
  EXPECT_NE(before, Pixels(s.source.p));
  auto same = [&](const char* what) {
    // Fresh tiles from a stale cache: invalidate it by mode round trip.
    EXPECT_EQ(ErrorCode(filter.SetToneTableMode(false, false)), 0);
    EXPECT_EQ(ErrorCode(filter.SetToneTableMode(true, false)), 0);
    EXPECT_EQ(Pixels(static_cast<IPlavexDataSource*>(&filter)), before) << what;
  };
  // The filter isn't given the new context, so it must go on working from the one it was handed
  // first.
  ASSERT_EQ(s.Prepare(), 0);  // a new context replaces the one the filter saw
  same("after Prepare");
  const std::vector<uint8_t> rec = Written(&s.record, static_cast<int32_t>(s.record.GetSize()));
  EXPECT_GT(s.record.Read(rec.data(), static_cast<int32_t>(rec.size())), 0);
  // Read drops the context even though the bytes are the record's own, as a context belongs to the
  // blob it was prepared from.
  EXPECT_EQ(s.record.GetProcess(), nullptr);
  same("after Read");
  ASSERT_EQ(s.Prepare(), 0);
  s.record.Reset();
  same("after Reset");
  {
    CZrDustRemoval other;
    ASSERT_TRUE(other.AllocateBlob(static_cast<uint32_t>(s.blob.size())));
    std::copy(s.blob.begin(), s.blob.end(), other.GetBlob());
    ASSERT_EQ(other.Prepare(s.m.m, s.source.p, s.store.info, false, true, nullptr, nullptr), 0);
    ASSERT_EQ(ErrorCode(filter.SetDustProcess(other.GetProcess(), false)), 0);
    // Assigning an empty record drops the context while the filter still uses it, and the end of
    // the block then destroys the record itself. The blob and shot are the same, so the output
    // must still equal the first one.
    other = CZrDustRemoval();
  }
  same("after assignment and destruction");
  // Unlinks the two while both exist; the filter is destroyed before the Shot that holds the
  // source.
  ASSERT_EQ(ErrorCode(PlavexDataDisconnect(s.source.p, static_cast<IPlavexDataDestination*>(&filter))), 0);
}

}  // namespace
}  // namespace dusttest
