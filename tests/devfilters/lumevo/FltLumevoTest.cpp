// The Lumevo filter: its phases and their reports, cancellation, staleness
// and the pixels it delivers lazily and eagerly.
#include <gtest/gtest.h>

#include <algorithm>

#include "devfilters/lumevo/CFltLumevo.h"
#include "plavex/PlavexColorSpace.h"
#include "support/display/DisplayFilterFixture.h"
#include "trav/TRAV.h"
#include "LumevoTestSupport.h"

using zrtest::ErrorCode;

namespace {

// The filter is both a destination and a source. These two helpers pick the side that a connect,
// disconnect or read call is meant for.
IPlavexDataDestination* Dest(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Src(CPlavexFilterBase* f) { return f; }

// Connects a filter between a source, a watcher and a recorder downstream
// for the life of the object.
struct Connection {
  // Joins the source first, then downstream, and adds the watcher last. Objects are kept by
  // reference and not owned, so all four must outlive the connection.
  Connection(CFltLumevo& f, IPlavexImage* src, zrtest::ProgressWatcher& w, zrtest::NotifyRecorder& d)
      : filter(f), source(src), watcher(w), downstream(d) {
    PlavexDataConnect(src, Dest(&f));
    PlavexDataConnect(Src(&f), &d);
    EXPECT_EQ(ErrorCode(f.AddWatcher(&w)), 0);
  }
  // Undoes the constructor's steps in reverse order. Tests declare the connection after the
  // filter, so this runs while the filter still exists.
  ~Connection() {
    filter.RemoveWatcher(&watcher);
    PlavexDataDisconnect(Src(&filter), &downstream);
    PlavexDataDisconnect(source, Dest(&filter));
  }
  CFltLumevo& filter;
  IPlavexImage* source;
  zrtest::ProgressWatcher& watcher;
  zrtest::NotifyRecorder& downstream;
};

class Lumevo : public DisplayFilterTest {
 protected:
  // The order changes only the sequence in which tiles are asked for, not the layout of the bytes
  // returned, so reads in different orders can be compared directly.
  std::vector<uint8_t> Read(const IPlavexDataSource* s, int order = 0) {
    long rb = 0;
    return zrtest::ReadImageInOrder(s, zrtest::TileOrder(s, order, 3), &rb);
  }
  // The output of a fresh filter on src.
  std::vector<uint8_t> Clean(IPlavexImage* src) {
    // No watcher is added, so nothing can cancel this render; that makes it the reference for
    // filters that were cancelled or whose source changed.
    CFltLumevo f(manager);
    PlavexDataConnect(src, Dest(&f));
    std::vector<uint8_t> out = Read(Src(&f));
    PlavexDataDisconnect(src, Dest(&f));
    return out;
  }
  // Tells whether downstream was sent code 7, which the tests expect after a cancelled phase has
  // switched the filter off.
  bool Has7() const {
    return std::any_of(downstream.entries.begin(), downstream.entries.end(), [](const auto& e) { return e.code == 7; });
  }

  // Fixture members, so they outlive the filter and the connection declared inside a test.
  zrtest::ProgressWatcher watcher;
  zrtest::NotifyRecorder downstream;
};

// The first read runs both phases. The second asks for the tiles in another order and must return
// the same bytes without one new report, so it is served from the finished render.
TEST_P(Lumevo, PhasesReportAndLaterTilesCallNoTrav) {
  IPlavexImage* src = Image(75, 53, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  CFltLumevo f(manager);
  Connection link(f, src, watcher, downstream);
  EXPECT_TRUE(f.NeedsUpdate());
  const std::vector<uint8_t> first = Read(Src(&f), 2);
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(f.NeedsUpdate());
  // Per phase: done 0 of 1, then the steps (of 100), then 100 of 100.
  for (uint32_t tag : {uint32_t(CFltLumevo::kTagStatistics), uint32_t(CFltLumevo::kTagRender)}) {
    std::vector<CFltLumevo::ProgressRecord> r;
    // Both phases report into one list, so each is picked out by its tag before its sequence is
    // checked.
    for (const auto& p : watcher.reports)
      if (p.tag == tag) r.push_back(p);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r.front().done, 0);
    EXPECT_EQ(r.front().total, 1);
    EXPECT_EQ(r.back().done, 100);
    EXPECT_EQ(r.back().total, 100);
    // Leaves out the first report, whose total is 1, and the last, which was checked above.
    for (size_t i = 1; i + 1 < r.size(); ++i) EXPECT_EQ(r[i].total, 100);
    for (const auto& p : r) {
      EXPECT_EQ(p.one, 1);
      EXPECT_EQ(p.proceed, 1);
    }
  }
  EXPECT_EQ(watcher.reports.front().tag, uint32_t(CFltLumevo::kTagStatistics));
  const size_t reports = watcher.reports.size();
  EXPECT_EQ(Read(Src(&f), 1), first);
  EXPECT_EQ(watcher.reports.size(), reports);
  // The output is TRAV's, not the source's.
  long rb = 0;
  EXPECT_NE(first, zrtest::ReadImage(src, &rb));
}

TEST_P(Lumevo, ParametersMarkWhatIsStale) {
  IPlavexImage* src = Image(40, 30, plavex::kCsRgb8, zrtest::Rgb8Pattern);
  CFltLumevo f(manager);
  Connection link(f, src, watcher, downstream);
  ASSERT_EQ(ErrorCode(f.SetRenderParameters(127, 190, 127, true)), 0);
  ASSERT_EQ(ErrorCode(f.SetStatisticsParameters(11, 16, false, true)), 0);
  EXPECT_TRUE(downstream.entries.empty());
  Read(Src(&f));
  ASSERT_FALSE(f.NeedsUpdate());
  // Only the third argument changes, from false to true. That is enough to make the statistics
  // stale and to send one notification, code 0, for the whole 40 by 30 image.
  ASSERT_EQ(ErrorCode(f.SetStatisticsParameters(11, 16, true, true)), 0);
  EXPECT_TRUE(f.IsStatisticsStale());
  ASSERT_EQ(downstream.entries.size(), 1u);
  EXPECT_EQ(downstream.entries[0].code, 0);
  EXPECT_EQ(CPlavexRect(downstream.entries[0].rect), CPlavexRect(0, 0, 40, 30));
  // The same values again change nothing, so the number of notifications stays at one.
  ASSERT_EQ(ErrorCode(f.SetStatisticsParameters(11, 16, true, true)), 0);
  EXPECT_EQ(downstream.entries.size(), 1u);
  Read(Src(&f));

  // A render-parameter change renders again, without statistics.
  watcher.reports.clear();
  ASSERT_EQ(ErrorCode(f.SetRenderParameters(200, 190, 127, true)), 0);
  EXPECT_FALSE(f.IsStatisticsStale());
  EXPECT_TRUE(f.NeedsUpdate());
  Read(Src(&f));
  EXPECT_EQ(watcher.Count(CFltLumevo::kTagStatistics), 0);
  EXPECT_GT(watcher.Count(CFltLumevo::kTagRender), 0);

  // An upstream change runs both phases and reaches downstream unchanged.
  watcher.reports.clear();
  downstream.entries.clear();
  PlavexRect changed = {1, 2, 3, 4};
  ASSERT_EQ(ErrorCode(PlavexSendDataNotification(src, 0, &changed)), 0);
  ASSERT_EQ(downstream.entries.size(), 1u);
  EXPECT_EQ(downstream.entries[0].code, 0);
  // Compares the pointer, not the rectangle's values: downstream must get the very data the source
  // sent.
  EXPECT_EQ(downstream.entries[0].data, &changed);
  EXPECT_TRUE(f.IsStatisticsStale());
  Read(Src(&f));
  EXPECT_GT(watcher.Count(CFltLumevo::kTagStatistics), 0);
  EXPECT_GT(watcher.Count(CFltLumevo::kTagRender), 0);
}

// After the source changed, the old tiles are not served again.
TEST_P(Lumevo, UpstreamChangeRegeneratesTiles) {
  IPlavexImage* src = Image(50, 40, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  CFltLumevo f(manager);
  Connection link(f, src, watcher, downstream);
  const std::vector<uint8_t> before = Read(Src(&f));
  // Same size, but with x and y swapped in the pattern, so the pixels differ while the tile layout
  // stays the same.
  IPlavexImage* other = Image(50, 40, plavex::kCsRgb16, [](long x, long y, uint8_t* px) {
    zrtest::Rgb16Pattern(y, x, px);
  });
  long rb = 0;
  std::vector<uint8_t> pixels = zrtest::ReadImage(other, &rb);
  ASSERT_EQ(ErrorCode(src->SetData(pixels.data(), rb, PlavexRect{0, 0, 50, 40})), 0);
  PlavexRect all = {0, 0, 50, 40};
  ASSERT_EQ(ErrorCode(PlavexSendDataNotification(src, 0, &all)), 0);
  const std::vector<uint8_t> after = Read(Src(&f));
  EXPECT_NE(after, before);
  // A difference from the old output alone could come from a partly renewed one. Equality with a
  // fresh filter on the other image shows that nothing stale is left.
  EXPECT_EQ(after, Clean(other));
}

TEST_P(Lumevo, CancelAtTheFirstStatisticsReport) {
  IPlavexImage* src = Image(60, 45, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  CFltLumevo f(manager);
  Connection link(f, src, watcher, downstream);
  // Answers true to the very first report, so the statistics never start and the filter passes the
  // source through.
  watcher.cancel = [](const CFltLumevo::ProgressRecord& r) { return r.tag == CFltLumevo::kTagStatistics; };
  // Taken before the read, so the check below can show that a cancel this early does not even load
  // TRAV.
  const long loads = TRAVGetLoadCount();
  long rb = 0;
  EXPECT_EQ(Read(Src(&f), 2), zrtest::ReadImage(src, &rb));
  EXPECT_FALSE(f.IsEnabled());
  EXPECT_TRUE(Has7());
  EXPECT_EQ(watcher.reports.size(), 1u);  // no statistics run, no render
  EXPECT_EQ(TRAVGetLoadCount(), loads);
  EXPECT_EQ(CTRAVBase::GetUseCount(), 0);
  // Enabled again, it renders as a clean filter does.
  watcher.cancel = nullptr;
  // A cancel leaves the filter disabled; it has to be enabled again before it renders.
  ASSERT_EQ(ErrorCode(f.Enable(true, true)), 0);
  EXPECT_EQ(Read(Src(&f)), Clean(src));
}

TEST_P(Lumevo, CancelDuringTheRender) {
  IPlavexImage* src = Image(70, 66, plavex::kCsRgb8, zrtest::Rgb8Pattern);
  CFltLumevo f(manager);
  Connection link(f, src, watcher, downstream);
  watcher.cancel = [](const CFltLumevo::ProgressRecord& r) {
    // A total of 100 leaves out the opening report of 0 of 1, so the cancel comes only once the
    // render has reached 40 of 100.
    return r.tag == CFltLumevo::kTagRender && r.total == 100 && r.done >= 40;
  };
  long rb = 0;
  const std::vector<uint8_t> source = zrtest::ReadImage(src, &rb);
  const std::vector<uint8_t> shown = Read(Src(&f), 1);
  EXPECT_FALSE(f.IsEnabled());
  EXPECT_TRUE(Has7());
  // Every tile is the source's, so nothing of the half-made render is shown.
  EXPECT_EQ(shown, source);
  // The render did not finish, so it is still due although the filter is now disabled.
  EXPECT_TRUE(f.NeedsUpdate());
  const size_t reports = watcher.reports.size();
  EXPECT_EQ(Read(Src(&f)), source);  // disabled: the source, no TRAV
  EXPECT_EQ(watcher.reports.size(), reports);
  watcher.cancel = nullptr;
  ASSERT_EQ(ErrorCode(f.Enable(true, true)), 0);
  EXPECT_EQ(Read(Src(&f), 2), Clean(src));
}

TEST_P(Lumevo, SourceSpaces) {
  IPlavexImage* lab = Image(40, 30, plavex::kCsLab16, zrtest::Rgb16Pattern);
  CFltLumevo f(manager);
  Connection link(f, lab, watcher, downstream);
  void* data = nullptr;
  // Connecting a Lab source is accepted; the error comes only when a tile is asked for.
  IPlavexError* err = Src(&f)->LockTile(&data, 0L, 0L, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Bad source data color space");
  err->Release();
  for (long cs : {long(plavex::kCsGrey8), long(plavex::kCsRgb16), long(plavex::kCsGrey16), long(plavex::kCsRgb8)}) {
    IPlavexImage* src = Image(40, 30, cs, cs == long(plavex::kCsGrey8) ? zrtest::Grey8Pattern : zrtest::Rgb16Pattern);
    // A new filter for each space, as the one above stays connected to the Lab image until the
    // test ends.
    CFltLumevo g(manager);
    PlavexDataConnect(src, Dest(&g));
    EXPECT_FALSE(Read(Src(&g)).empty()) << cs;
    EXPECT_FALSE(g.NeedsUpdate()) << cs;
    PlavexDataDisconnect(src, Dest(&g));
  }
}

TEST_P(Lumevo, EagerProcessGivesTheLazyPixels) {
  IPlavexImage* src = Image(81, 47, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  const std::vector<uint8_t> lazy = Clean(src);
  CFltLumevo f(manager);
  Connection link(f, src, watcher, downstream);
  IPlavexImage* dst = Blank();
  const IPlavexDataSource* sources[1] = {src};
  ASSERT_EQ(ErrorCode(f.Process(sources, 1, dst)), 0);
  long rb = 0;
  EXPECT_EQ(zrtest::ReadImage(dst, &rb), lazy);
  // Its own process: the filter still has its phases to run.
  EXPECT_TRUE(f.NeedsUpdate());

  // Cancelled eagerly: the destination is the source.
  watcher.cancel = [](const CFltLumevo::ProgressRecord& r) { return r.tag == CFltLumevo::kTagRender && r.done > 0; };
  IPlavexImage* cancelled = Blank();
  // A cancel is not an error: Process still returns none, and only the disabled filter and the
  // source's pixels tell of it.
  ASSERT_EQ(ErrorCode(f.Process(sources, 1, cancelled)), 0);
  EXPECT_EQ(zrtest::ReadImage(cancelled, &rb), zrtest::ReadImage(src, &rb));
  EXPECT_FALSE(f.IsEnabled());
}

// Runs every TEST_P of the fixture once for each tile size. The plain tests below make managers of
// their own.
INSTANTIATE_TEST_SUITE_P(TileSizes, Lumevo, ZR_DISPLAY_TILE_SIZES);

// Tile size does not change what TRAV makes.
TEST(LumevoTiles, SameOutputForAnyTileSize) {
  std::vector<std::vector<uint8_t>> outputs;
  for (long tile : {16L, 256L}) {
    IPlavexManager* manager = zrtest::MakeManager(tile);
    // 300 by 77 is a multiple of neither tile size, so both runs have partial tiles at the edges:
    // 300 = 18 * 16 + 12 and 256 + 44.
    IPlavexImage* src = zrtest::MakeImage(manager, 300, 77, plavex::kCsRgb16, zrtest::Rgb16Pattern);
    {
      // The inner block ends the filter's life before the source and the manager it uses are given
      // up.
      CFltLumevo f(manager);
      PlavexDataConnect(src, Dest(&f));
      long rb = 0;
      outputs.push_back(zrtest::ReadImageInOrder(Src(&f), zrtest::TileOrder(Src(&f), 2, 5), &rb));
      PlavexDataDisconnect(src, Dest(&f));
    }
    src->Destroy();
    manager->Release();
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

// A render cancelled in the middle of its second band (an image over
// 32 MiB renders in two), then enabled again, delivers a clean render.
TEST(LumevoBands, CancelledInTheSecondBand) {
  IPlavexManager* manager = zrtest::MakeManager(256);
  // 2400 * 2340 pixels of 6 bytes are 33,696,000 bytes, just over the 33,554,432 of 32 MiB, so
  // there are two bands.
  IPlavexImage* src = zrtest::MakeImage(manager, 2400, 2340, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  ASSERT_NE(src, nullptr);
  std::vector<uint8_t> clean;
  {
    CFltLumevo f(manager);
    PlavexDataConnect(src, Dest(&f));
    long rb = 0;
    clean = zrtest::ReadImage(Src(&f), &rb);
    PlavexDataDisconnect(src, Dest(&f));
  }
  {
    CFltLumevo f(manager);
    zrtest::ProgressWatcher watcher;
    watcher.cancel = [](const CFltLumevo::ProgressRecord& r) {
      // 75 of 100 lies beyond the first band's share, so the cancel falls within the second.
      return r.tag == CFltLumevo::kTagRender && r.total == 100 && r.done >= 75;
    };
    PlavexDataConnect(src, Dest(&f));
    ASSERT_EQ(ErrorCode(f.AddWatcher(&watcher)), 0);
    // The pipeline's road: the lazy render before any tile is asked for.
    ASSERT_EQ(ErrorCode(f.Render(nullptr)), 0);
    EXPECT_FALSE(f.IsEnabled());
    // A cancelled render must not send the closing report of 100.
    EXPECT_LT(watcher.reports.back().done, 100);
    watcher.cancel = nullptr;
    ASSERT_EQ(ErrorCode(f.Enable(true, true)), 0);
    long rb = 0;
    EXPECT_TRUE(zrtest::ReadImage(Src(&f), &rb) == clean);
    // The watcher is declared after the filter and so is destroyed first; it has to be removed
    // before the block ends.
    f.RemoveWatcher(&watcher);
    PlavexDataDisconnect(src, Dest(&f));
  }
  src->Destroy();
  manager->Release();
}

}  // namespace
