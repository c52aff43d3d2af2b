// Eager processing, one destination tile per call, and the filter's watchers.
#include <gtest/gtest.h>

#include <algorithm>

#include "FrameworkFixture.h"
#include "TestFilter.h"
#include "framework/CPlavexFilterWatcher.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// Keeps every notification in order of arrival, so a test can check who was told what and how
// often. The data pointer is stored as it came and is only good for comparing addresses.
class RecordingWatcher : public CPlavexFilterWatcher {
 public:
  struct Entry {
    CPlavexFilterBase* filter;
    long code;
    bool added;
    CPlavexFilterWatcher* watcher;
    std::vector<CPlavexFilterWatcher*> all;
    void* data;
  };
  IPlavexError* PlavexFilterNotify(CPlavexFilterBase* filter, long code, void* data) override {
    Entry e = {filter, code, false, nullptr, {}, data};
    // Only this code carries a ListChange. Other codes bring a payload of another type, such as
    // the progress record below, so the cast must stay behind this check.
    if (code == kCodeWatchersChanged) {
      const ListChange* change = static_cast<const ListChange*>(data);
      e.added = change->bAdded;
      e.watcher = change->pWatcher;
      // The list is copied, so a test can compare it after the notification has returned.
      e.all.assign(change->ppWatchers, change->ppWatchers + change->nCount);
    }
    // The entry is recorded before the failure is raised, so a failing call is counted too.
    entries.push_back(e);
    if (fail) return PLAVEX_NEW(0x7E57, 0, 1014);
    return nullptr;
  }
  // Counts distinct filters, not registrations: a filter watched twice is still one map entry.
  size_t WatchedCount() const { return m_mapWatched.size(); }
  std::vector<Entry> entries;
  bool fail = false;
};

}  // namespace

class FilterProcessTest : public FrameworkTest {
 protected:
  // The base SetUp has to run first, since tileSize and the manager come from it.
  void SetUp() override {
    FrameworkTest::SetUp();
    // 3 columns and 2 rows of tiles.
    width = 2 * tileSize + tileSize / 2;
    // Tiles of 16 give 40 x 24 pixels and tiles of 256 give 640 x 384. In both cases the last
    // column and the last row are only half filled, so clipped tiles are covered as well.
    height = tileSize + tileSize / 2;
    source = Grey(width, height);
    ASSERT_NE(source, nullptr);
    dest = Blank();
    ASSERT_NE(dest, nullptr);
    list[0] = source;
  }
  long width = 0, height = 0;
  IPlavexImage* source = nullptr;
  IPlavexImage* dest = nullptr;
  const IPlavexDataSource* list[1] = {nullptr};
};

// BeginProcess gives the blank destination its size and colour space, and each ExecuteProcess call
// then makes one tile.
TEST_P(FilterProcessTest, OneTilePerCallInRowMajorOrder) {
  TestFilter f(manager);
  f.SetOffset(7, false);
  long id = 0;
  ASSERT_FALSE(Failed(f.BeginProcess(&id, list, 1, dest)));
  EXPECT_EQ(id, 1);
  long w = 0, h = 0, cs = 0;
  ASSERT_FALSE(Failed(dest->GetSize(&w, &h)));
  ASSERT_FALSE(Failed(dest->GetColorSpace(&cs)));
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(cs, plavex::kCsGrey8);

  // For i = 4 this gives row 1 and column 1, so done is 5 and the tile starts at (tileSize,
  // tileSize). The count includes the tile just made.
  for (long i = 0; i < 6; ++i) {
    long done = -1, total = -1;
    ASSERT_FALSE(Failed(f.ExecuteProcess(id, &done, &total)));
    long row = i / 3, column = i % 3;
    EXPECT_EQ(done, row * 3 + column + 1);
    EXPECT_EQ(total, 6);
    ASSERT_EQ(f.calls.size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(f.calls[i].tileRect.left, column * tileSize);
    EXPECT_EQ(f.calls[i].tileRect.top, row * tileSize);
    EXPECT_TRUE(f.calls[i].withInfo);
  }
  // With all tiles made, further calls still succeed but answer 0 of 0 and process nothing. A
  // caller can therefore loop until the total is 0.
  for (int extra = 0; extra < 2; ++extra) {
    long done = -1, total = -1;
    ASSERT_FALSE(Failed(f.ExecuteProcess(id, &done, &total)));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(total, 0);
  }
  EXPECT_EQ(f.calls.size(), 6u);
  // Both counters are optional.
  ASSERT_FALSE(Failed(f.ExecuteProcess(id, nullptr, nullptr)));

  long rowBytes = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(dest, &rowBytes);
  ASSERT_FALSE(out.empty());
  // The source holds x + 3y and the filter adds 7, wrapping at 256: pixel (3, 5) becomes 3 + 15 +
  // 7 = 25. The steps sample the image rather than visit every pixel.
  for (long y = 0; y < height; y += 5)
    for (long x = 0; x < width; x += 3) ASSERT_EQ(out[y * rowBytes + x], static_cast<uint8_t>(x + 3 * y + 7));
  EXPECT_FALSE(Failed(f.EndProcess(id)));
  EXPECT_EQ(f.Cache(), nullptr);  // eager processing does not use the cache
}

TEST_P(FilterProcessTest, ProcessRunsEveryTileOnce) {
  TestFilter f(manager);
  f.SetOffset(1, false);
  // Process opens a job of its own. The first job of a new filter has id 1, so asking for id 1
  // afterwards shows whether it was left open.
  ASSERT_FALSE(Failed(f.Process(list, 1, dest)));
  EXPECT_EQ(f.calls.size(), 6u);
  // The job was ended.
  EXPECT_EQ(ErrorCode(f.ExecuteProcess(1, nullptr, nullptr)), 1001);
}

TEST_P(FilterProcessTest, UnknownOrEndedProcessIdsAnswer1001) {
  TestFilter f(manager);
  long a = 0, b = 0;
  ASSERT_FALSE(Failed(f.BeginProcess(&a, list, 1, dest)));
  IPlavexImage* dest2 = Blank();
  ASSERT_FALSE(Failed(f.BeginProcess(&b, list, 1, dest2)));
  // Ids count up from 1 within one filter, and several jobs can be open at once.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);

  const IPlavexDataSource** sources = nullptr;
  long count = 0;
  IPlavexImage* d = nullptr;
  ASSERT_FALSE(Failed(f.GetProcessInfo(b, &sources, &count, &d)));
  ASSERT_EQ(count, 1);
  // The job hands back the caller's own source and destination pointers.
  EXPECT_EQ(sources[0], static_cast<const IPlavexDataSource*>(source));
  EXPECT_EQ(d, dest2);

  ASSERT_FALSE(Failed(f.EndProcess(a)));
  EXPECT_EQ(ErrorCode(f.ExecuteProcess(a, nullptr, nullptr)), 1001);
  EXPECT_EQ(ErrorCode(f.GetProcessInfo(a, &sources, &count, &d)), 1001);
  // Ending a job twice is answered with the same error as an unknown id, so the second call does
  // no harm to other jobs.
  EXPECT_EQ(ErrorCode(f.EndProcess(a)), 1001);
  EXPECT_EQ(ErrorCode(f.ExecuteProcess(99, nullptr, nullptr)), 1001);
  // The other job is untouched; ids are not reused.
  long done = 0, total = 0;
  ASSERT_FALSE(Failed(f.ExecuteProcess(b, &done, &total)));
  EXPECT_EQ(done, 1);
  long c = 0;
  // Job a has ended, so its destination can be used for a new one.
  ASSERT_FALSE(Failed(f.BeginProcess(&c, list, 1, dest)));
  EXPECT_EQ(c, 3);
  EXPECT_FALSE(Failed(f.EndProcess(b)));
  EXPECT_FALSE(Failed(f.EndProcess(c)));
}

// A filter destroyed with a job still open frees its record and grid (the
// sanitizer build sees a leak otherwise).
TEST_P(FilterProcessTest, OpenJobsAreFreedWithTheFilter) {
  TestFilter f(manager);
  long id = 0, done = 0, total = 0;
  ASSERT_FALSE(Failed(f.BeginProcess(&id, list, 1, dest)));
  ASSERT_FALSE(Failed(f.ExecuteProcess(id, &done, &total)));
}

TEST_P(FilterProcessTest, FailedTileStaysAndCanBeRetried) {
  TestFilter f(manager);
  long id = 0, done = 0, total = 0;
  ASSERT_FALSE(Failed(f.BeginProcess(&id, list, 1, dest)));
  ASSERT_FALSE(Failed(f.ExecuteProcess(id, &done, &total)));
  // Makes the next ProcessTile call fail once. The filter's own error code comes out of
  // ExecuteProcess unchanged.
  f.failCalls = 1;
  EXPECT_EQ(ErrorCode(f.ExecuteProcess(id, &done, &total)), kPlavexErrParameter);
  IPlavexTile* tile = nullptr;
  // The first call made tile (0, 0), so the failure hit column 1, row 0. That tile stays invalid,
  // and its contents cannot pass for finished pixels.
  ASSERT_FALSE(Failed(dest->GetTile(1, 0, &tile)));
  EXPECT_TRUE(tile->IsInvalid());
  ASSERT_FALSE(Failed(f.ExecuteProcess(id, &done, &total)));
  // The failed call did not advance the job: the retry makes the same tile and reports 2, not 3.
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(tile->IsValid());
  EXPECT_FALSE(Failed(f.EndProcess(id)));
}

TEST_P(FilterProcessTest, ProcessStopsAtTheFirstFailureAndEndsTheJob) {
  TestFilter f(manager);
  f.failCalls = 1;
  EXPECT_EQ(ErrorCode(f.Process(list, 1, dest)), kPlavexErrParameter);
  // The failed attempt is itself recorded, so a count of 1 means that no other tile was tried
  // after it.
  EXPECT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(ErrorCode(f.EndProcess(1)), 1001);
}

// A pass-through or disabled filter copies its first source unchanged, packed
// pixels included.
TEST_P(FilterProcessTest, TransparentFilterCopiesTheSource) {
  // The enabled flag also drives pass-through below. The first three cases are enabled and passing
  // through, while the last is disabled without pass-through, so both ways of being transparent
  // are covered.
  struct Case {
    long colorSpace;
    bool enabled;
  } cases[] = {
      {plavex::kCsGrey8, true}, {plavex::kCsRgb16, true}, {plavex::kCsBilevel, true}, {plavex::kCsPacked4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.colorSpace);
    // With tiles of 16 the width is 43: a row takes 43 bits at one bit per pixel and 172 bits at
    // four, neither a whole number of bytes.
    long w = width + 3;  // packed rows that end inside a byte
    IPlavexImage* src = Keep(zrtest::MakeImage(manager, w, height, c.colorSpace, [](long x, long y, uint8_t* px) {
      // Six bytes fill the widest pixel among the cases, RGB 16.
      for (int i = 0; i < 6; ++i) px[i] = static_cast<uint8_t>(x * 7 + y * 13 + i);
    }));
    ASSERT_NE(src, nullptr);
    TestFilter f(manager);
    // An offset that would change the pixels if the filter did any processing of its own.
    f.SetOffset(9, false);
    f.SetPassThrough(c.enabled);
    ASSERT_FALSE(Failed(f.Enable(c.enabled, false)));
    const IPlavexDataSource* one[] = {src};
    IPlavexImage* out = Blank();
    ASSERT_FALSE(Failed(f.Process(one, 1, out)));
    EXPECT_TRUE(f.calls.empty());
    long rb1 = 0, rb2 = 0;
    std::vector<uint8_t> a = zrtest::ReadImage(src, &rb1);
    std::vector<uint8_t> b = zrtest::ReadImage(out, &rb2);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
  }
}

// The destination of a transparent filter takes the source's geometry, even
// where the filter's own output would differ (another size, no colour space).
TEST_P(FilterProcessTest, TransparentFilterShapesTheDestinationLikeItsSource) {
  IPlavexImage* src = Keep(zrtest::MakeImage(manager, width, height, plavex::kCsRgb8, [](long x, long y, uint8_t* px) {
    for (int i = 0; i < 3; ++i) px[i] = static_cast<uint8_t>(x * 5 + y * 3 + i);
  }));
  ASSERT_NE(src, nullptr);
  TestFilter f(manager);
  // The shrink and the zero colour space describe what the filter itself would produce. If the
  // destination were shaped from them, the size or colour space checked below would come out
  // wrong.
  f.SetShrink(4, false);
  f.zeroColorSpace = true;
  f.SetPassThrough(true);
  const IPlavexDataSource* one[] = {src};
  IPlavexImage* out = Blank();
  ASSERT_FALSE(Failed(f.Process(one, 1, out)));
  long w = 0, h = 0, cs = 0;
  out->GetSize(&w, &h);
  ASSERT_FALSE(Failed(out->GetColorSpace(&cs)));
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(cs, plavex::kCsRgb8);
  long rb1 = 0, rb2 = 0;
  EXPECT_EQ(zrtest::ReadImage(src, &rb1), zrtest::ReadImage(out, &rb2));
}

TEST_P(FilterProcessTest, WatchersAreToldOfListChanges) {
  TestFilter f(manager);
  RecordingWatcher w1, w2;
  ASSERT_FALSE(Failed(f.AddWatcher(&w1)));
  // A new watcher is told of its own arrival, and the list it receives already includes it.
  ASSERT_EQ(w1.entries.size(), 1u);
  EXPECT_EQ(w1.entries[0].code, 0);
  EXPECT_TRUE(w1.entries[0].added);
  EXPECT_EQ(w1.entries[0].watcher, &w1);
  EXPECT_EQ(w1.entries[0].all, std::vector<CPlavexFilterWatcher*>({&w1}));
  EXPECT_EQ(w1.entries[0].filter, &f);

  // A second registration of the same watcher tells nobody.
  ASSERT_FALSE(Failed(f.AddWatcher(&w1)));
  EXPECT_EQ(w1.entries.size(), 1u);

  ASSERT_FALSE(Failed(f.AddWatcher(&w2)));
  ASSERT_EQ(w1.entries.size(), 2u);
  ASSERT_EQ(w2.entries.size(), 1u);
  std::vector<CPlavexFilterWatcher*> both = {&w1, &w2};
  // The list arrives in address order, and which of the two locals has the lower address is not
  // fixed, so the expected list is sorted in the same way.
  std::sort(both.begin(), both.end());
  EXPECT_EQ(w2.entries[0].all, both);

  // Removing once of two registrations: nothing; the second removal tells
  // the remaining watchers only.
  ASSERT_FALSE(Failed(f.RemoveWatcher(&w1)));
  EXPECT_EQ(w1.entries.size(), 2u);
  EXPECT_EQ(w2.entries.size(), 1u);
  ASSERT_FALSE(Failed(f.RemoveWatcher(&w1)));
  // A removed watcher does not hear of its own removal, unlike the one that was added.
  EXPECT_EQ(w1.entries.size(), 2u);
  ASSERT_EQ(w2.entries.size(), 2u);
  EXPECT_FALSE(w2.entries[1].added);
  EXPECT_EQ(w2.entries[1].watcher, &w1);
  EXPECT_EQ(w2.entries[1].all, std::vector<CPlavexFilterWatcher*>({&w2}));
  // Removing an unregistered or the only watcher sends nothing.
  ASSERT_FALSE(Failed(f.RemoveWatcher(&w1)));
  ASSERT_FALSE(Failed(f.RemoveWatcher(&w2)));
  EXPECT_EQ(w2.entries.size(), 2u);
}

TEST_P(FilterProcessTest, ProgressRecordsReachEveryWatcherUntilOneFails) {
  TestFilter f(manager);
  RecordingWatcher a, b;
  ASSERT_FALSE(Failed(f.AddWatcher(&a)));
  ASSERT_FALSE(Failed(f.AddWatcher(&b)));
  // Adding the watchers has already left entries, two in a and one in b. They are cleared so that
  // only progress records are counted from here on.
  a.entries.clear();
  b.entries.clear();
  struct {
    long tag, done, total;
  } progress = {PLAVEX_FOURCC('d', 'b', '1', 'g'), 3, 10};
  ASSERT_FALSE(Failed(f.NotifyWatchers(1, &progress)));
  ASSERT_EQ(a.entries.size(), 1u);
  ASSERT_EQ(b.entries.size(), 1u);
  EXPECT_EQ(a.entries[0].code, 1);
  // The record is passed on by address, not copied, so it only has to live as long as the call.
  EXPECT_EQ(a.entries[0].data, &progress);

  // Map order is by address: the first watcher's failure stops the walk.
  RecordingWatcher* first = &a < &b ? &a : &b;
  RecordingWatcher* second = first == &a ? &b : &a;
  first->fail = true;
  EXPECT_EQ(ErrorCode(f.NotifyWatchers(1, &progress)), 1014);
  // The first watcher has one entry from the successful round and one from the failed round. The
  // second still has its single entry, because the walk never reached it.
  EXPECT_EQ(first->entries.size(), 2u);
  EXPECT_EQ(second->entries.size(), 1u);
  // Removing a notifies b, and b may be the one set to fail, so the flag is cleared first. Both
  // are removed because they are declared after the filter and so are destroyed before it, which
  // would leave it with dangling pointers.
  first->fail = false;
  ASSERT_FALSE(Failed(f.RemoveWatcher(&a)));
  ASSERT_FALSE(Failed(f.RemoveWatcher(&b)));
}

TEST(FilterWatcherTest, StartAndStopWatchingCount) {
  RecordingWatcher w;
  // Made-up addresses that must never be dereferenced. They serve only as map keys, so watching
  // may not touch the filter itself.
  CPlavexFilterBase* f1 = reinterpret_cast<CPlavexFilterBase*>(0x1000);
  CPlavexFilterBase* f2 = reinterpret_cast<CPlavexFilterBase*>(0x2000);
  w.PlavexFilterStartWatching(f1);
  w.PlavexFilterStartWatching(f1);
  w.PlavexFilterStartWatching(f2);
  EXPECT_EQ(w.WatchedCount(), 2u);
  w.PlavexFilterStopWatching(f1);
  // f1 was started twice, so one stop only lowers its count from 2 to 1 and the entry stays.
  EXPECT_EQ(w.WatchedCount(), 2u);
  w.PlavexFilterStopWatching(f1);
  w.PlavexFilterStopWatching(f1);  // no longer there: ignored
  EXPECT_EQ(w.WatchedCount(), 1u);
  // The destructor stops watching f2 without calling it.
}

INSTANTIATE_TEST_SUITE_P(TileSizes, FilterProcessTest, ZR_TILE_SIZES);
