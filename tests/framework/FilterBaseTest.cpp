// The filter base: forwarding, connections, notifications, on-demand tiles.
#include <gtest/gtest.h>

#include <set>

#include "FrameworkFixture.h"
#include "TestFilter.h"
#include "support/framework/NotifyRecorder.h"
#include "support/framework/SpySource.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// Goes through CPlavexRect for its comparison, so plain PlavexRect values can be compared as well.
bool SameRect(const PlavexRect& a, const PlavexRect& b) { return CPlavexRect(a) == b; }

// Pixel count of a rectangle list, and whether every pixel of want is covered
// exactly once by the list.
bool CoversExactly(const std::vector<TestFilter::Call>& calls, const PlavexRect& want) {
  // Pixels met so far over all calls. The insert fails for a pixel already in the set, so
  // overlapping calls are caught even if the total would fit.
  std::set<std::pair<long, long>> seen;
  for (const auto& c : calls)
    for (long y = c.invalid.top; y < c.invalid.bottom; ++y)
      for (long x = c.invalid.left; x < c.invalid.right; ++x)
        if (!seen.insert({x, y}).second) return false;
  // With no pixel counted twice, an equal number and no pixel outside want, the two sets must be
  // the same. Right and bottom are exclusive, so {10, 10, 20, 20} stands for 100 pixels.
  long want_n = (want.right - want.left) * (want.bottom - want.top);
  if (static_cast<long>(seen.size()) != want_n) return false;
  for (const auto& p : seen)
    if (!CPlavexRect(want).Contains(p.first, p.second)) return false;
  return true;
}

}  // namespace

// Runs on a grey image whose pixel at (x, y) is x + 3 * y modulo 256. TestFilter adds its offset
// and notes each ProcessTile call in calls, so a test can check both the pixels and how much work
// was done to get them.
class FilterBaseTest : public FrameworkTest {
 protected:
  // Source of 3 x 2 tiles.
  void SetUp() override {
    FrameworkTest::SetUp();
    // Two full columns and one of 5 pixels, by one full row and one of 7, so the partial tiles at
    // the right and bottom edge are always among the six.
    width = 2 * tileSize + 5;
    height = tileSize + 7;
    source = Grey(width, height);
    ASSERT_NE(source, nullptr);
  }
  long width = 0, height = 0;
  IPlavexImage* source = nullptr;
};

TEST_P(FilterBaseTest, ConsecutiveFiltersGetConsecutiveIds) {
  TestFilter a(manager), b(manager);
  // The first id is only bounded from below; what counts is that the second follows it directly.
  EXPECT_GE(a.GetFilterID(), 1);
  EXPECT_EQ(b.GetFilterID(), a.GetFilterID() + 1);
  EXPECT_TRUE(a.IsEnabled());
  EXPECT_EQ(a.GetCacheUsage(), 1);
  EXPECT_EQ(a.GetManager(), manager);
}

TEST_P(FilterBaseTest, TilesAreGeneratedOnceOnDemand) {
  TestFilter f(manager);
  f.SetOffset(10, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  // Connecting alone doesn't make the cache image; the first request does.
  EXPECT_EQ(f.Cache(), nullptr);

  void* data = nullptr;
  ASSERT_FALSE(Failed(f.LockTile(&data, 1, 0, nullptr)));
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_TRUE(SameRect(f.calls[0].invalid, CPlavexRect(tileSize, 0, 2 * tileSize, tileSize)));
  // The first byte is pixel (tileSize, 0), so its value is tileSize + 3 * 0 plus the offset of 10,
  // cut to a byte.
  EXPECT_EQ(static_cast<BYTE*>(data)[0], static_cast<BYTE>(tileSize + 10));
  ASSERT_FALSE(Failed(f.UnlockTile(1, 0)));
  ASSERT_FALSE(Failed(f.LockTile(&data, 1, 0, nullptr)));
  // The tile stayed valid after the unlock, so the second lock is answered from the cache.
  EXPECT_EQ(f.calls.size(), 1u);
  ASSERT_FALSE(Failed(f.UnlockTile(1, 0)));

  // Every tile once, whole output right.
  long rowBytes = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(&f, &rowBytes);
  ASSERT_FALSE(out.empty());
  // Six includes the call made by the first lock, so reading the whole image generated just the
  // five tiles that were missing.
  EXPECT_EQ(f.calls.size(), 6u);
  EXPECT_TRUE(CoversExactly(f.calls, CPlavexRect(0, 0, width, height)));
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x)
      ASSERT_EQ(out[y * rowBytes + x], static_cast<uint8_t>(x + 3 * y + 10)) << x << "," << y;
  // The record of sources is only passed when GenerateTile is given a list, as a later test does.
  EXPECT_FALSE(f.calls[0].withInfo);
}

TEST_P(FilterBaseTest, GridCellLockFillsRectanglesAndGenerates) {
  TestFilter f(manager);
  f.SetOffset(1, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  IPlavexTileGrid* grid = nullptr;
  // Reaches two pixels into the second column, so the grid is two cells wide and the clip of cell
  // (1, 0) is a strip of 2 by 5 pixels.
  PlavexRect want = {3, 4, tileSize + 2, 9};
  ASSERT_FALSE(Failed(f.MapRect(&grid, want)));
  ASSERT_EQ(grid->GetColumns(), 2);
  void* data = nullptr;
  PlavexRect tileRect, clip;
  long rowBytes = 0;
  ASSERT_FALSE(Failed(f.LockTile(&data, &tileRect, &clip, &rowBytes, grid, 1, 0, nullptr)));
  EXPECT_TRUE(SameRect(tileRect, CPlavexRect(tileSize, 0, 2 * tileSize, tileSize)));
  EXPECT_TRUE(SameRect(clip, CPlavexRect(tileSize, 4, tileSize + 2, 9)));
  EXPECT_EQ(rowBytes, IPlavexDataSource::GetAlignedRowBytes(tileSize, plavex::kCsGrey8));
  // The pointer is to the start of the tile, not of the clip: row 0 gives tileSize + 1, where row
  // 4 would give 12 more.
  EXPECT_EQ(static_cast<BYTE*>(data)[0], static_cast<BYTE>(tileSize + 1));
  EXPECT_EQ(f.calls.size(), 1u);
  EXPECT_FALSE(Failed(f.UnlockTile(grid, 1, 0)));
  // The grid from MapRect belongs to the caller.
  grid->Release();
}

TEST_P(FilterBaseTest, DataNotificationRegeneratesOnlyTheTouchedPart) {
  TestFilter f(manager);
  f.SetOffset(5, false);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&f, &rec)));
  // Fills the whole cache first, so any later call can only come from the invalidated part.
  ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
  ASSERT_EQ(f.calls.size(), 6u);

  // The last rectangle lies across the corner where four tiles meet. Its 6 * 8 = 48 pixels must be
  // generated in parts, one in each of those tiles, without overlap.
  const PlavexRect cases[] = {{10, 10, 20, 20}, {0, 0, 1, 1}, {tileSize - 2, tileSize - 3, tileSize + 4, tileSize + 5}};
  for (const PlavexRect& r : cases) {
    f.calls.clear();
    rec.entries.clear();
    // The notification takes a pointer to a rectangle that may be written to, so the constant case
    // is copied.
    PlavexRect changed = r;
    ASSERT_FALSE(Failed(PlavexSendDataNotification(source, IPlavexDataDestination::kNotifyData, &changed)));
    ASSERT_EQ(rec.entries.size(), 1u);
    EXPECT_EQ(rec.entries[0].code, 0);
    EXPECT_EQ(rec.entries[0].source, static_cast<const IPlavexDataSource*>(&f));
    EXPECT_TRUE(SameRect(rec.entries[0].rect, r));
    EXPECT_TRUE(f.calls.empty());  // nothing is generated before it is asked for

    ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
    // The calls must add up to the changed rectangle itself, not to the full tiles that contain
    // it.
    EXPECT_TRUE(CoversExactly(f.calls, r)) << r.left << "," << r.top;
  }
}

TEST_P(FilterBaseTest, InvalidationLeftOfTheImageTakesTheFirstColumn) {
  TestFilter f(manager);
  f.SetOffset(5, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
  f.calls.clear();
  PlavexRect changed = {-10, 5, -2, 8};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(source, IPlavexDataDestination::kNotifyData, &changed)));
  ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
  // The rectangle lies wholly outside, but it isn't dropped: its columns are moved to the first
  // one, 0 to 1, and its rows 5 to 8 stay, which leaves three pixels.
  EXPECT_TRUE(CoversExactly(f.calls, CPlavexRect(0, 5, 1, 8)));
}

TEST_P(FilterBaseTest, FailedGenerationLeavesTheTileUnlockedAndInvalid) {
  TestFilter f(manager);
  f.SetOffset(5, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  // Makes the next ProcessTile call fail and the ones after it succeed.
  f.failCalls = 1;
  void* data = nullptr;
  IPlavexError* err = f.LockTile(&data, 0, 0, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetCode(), kPlavexErrParameter);
  // The caller owns a returned error and has to release it.
  err->Release();
  IPlavexTile* cacheTile = nullptr;
  ASSERT_FALSE(Failed(f.Cache()->GetTile(0, 0, &cacheTile)));
  // A lock that fails takes back its own count, so the caller must not unlock after an error.
  EXPECT_EQ(cacheTile->GetLockCount(), 0);
  EXPECT_TRUE(cacheTile->IsInvalid());

  ASSERT_FALSE(Failed(f.LockTile(&data, 0, 0, nullptr)));
  // The failed call was recorded too, so this is the second. The tile was still invalid, which is
  // what makes this lock try again.
  EXPECT_EQ(f.calls.size(), 2u);
  EXPECT_EQ(static_cast<BYTE*>(data)[1], 6);
  EXPECT_TRUE(cacheTile->IsValid());
  EXPECT_FALSE(Failed(f.UnlockTile(0, 0)));
}

TEST_P(FilterBaseTest, SettingChangeReshapesAndInvalidatesTheCache) {
  TestFilter f(manager);
  f.SetOffset(5, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
  f.calls.clear();

  // Both sides lose tileSize pixels, which leaves an output of tileSize + 5 by 7. No notification
  // is sent, yet the filter itself must still notice the change at the next request.
  ASSERT_FALSE(Failed(f.SetShrink(tileSize, false)));
  long w = 0, h = 0;
  ASSERT_FALSE(Failed(f.GetSize(&w, &h)));
  EXPECT_EQ(w, width - tileSize);
  EXPECT_EQ(h, height - tileSize);
  long cw = 0, ch = 0;
  // The cache image takes over the new size as part of answering GetSize, before any tile is asked
  // for.
  ASSERT_FALSE(Failed(f.Cache()->GetSize(&cw, &ch)));
  EXPECT_EQ(cw, w);
  EXPECT_EQ(ch, h);
  long rowBytes = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(&f, &rowBytes);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(CoversExactly(f.calls, CPlavexRect(0, 0, w, h)));
  // The last pixel still has the value of its own coordinates, so the output is cut at the right
  // and bottom and its origin stays.
  EXPECT_EQ(out[(h - 1) * rowBytes + w - 1], static_cast<uint8_t>(w - 1 + 3 * (h - 1) + 5));
}

TEST_P(FilterBaseTest, ZeroColorSpaceKeepsTheCachesColorSpace) {
  TestFilter f(manager);
  f.SetOffset(5, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  long cs = 0;
  ASSERT_FALSE(Failed(f.GetColorSpace(&cs)));
  EXPECT_EQ(cs, plavex::kCsGrey8);
  f.zeroColorSpace = true;
  f.SetOffset(6, false);
  ASSERT_FALSE(Failed(f.GetColorSpace(&cs)));
  // A colour space of 0 from the filter means no choice of its own, so the cache stays at Grey8
  // instead of taking the 0, even though a setting changed in between.
  EXPECT_EQ(cs, plavex::kCsGrey8);
}

// Disabled and pass-through filters are transparent: every request reaches
// the first source, the cache is never made and ProcessTile never runs.
struct TransparentCase {
  const char* name;
  bool enabled;
  bool passThrough;
};

TEST_P(FilterBaseTest, DisabledAndPassThroughForwardEverything) {
  const TransparentCase cases[] = {{"disabled", false, false}, {"pass-through", true, true}, {"both", false, true}};
  // Values set on the source itself, so that the answers checked below can be recognised as coming
  // from it.
  ASSERT_FALSE(Failed(source->SetResolution(300.0)));
  ASSERT_FALSE(Failed(source->SetTransform(true, 90.0, false)));
  for (const TransparentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case so that the counts start at zero, and before the filter so that it
    // is destroyed after it.
    zrtest::SpySource spy(source);
    TestFilter f(manager);
    f.SetOffset(5, false);
    ASSERT_FALSE(Failed(f.Enable(c.enabled, false)));
    f.SetPassThrough(c.passThrough);
    ASSERT_FALSE(Failed(PlavexDataConnect(&spy, &f)));

    long w = 0, h = 0, cs = 0, ts = 0;
    double res = 0, rot = 0;
    bool flip = false, exists = false;
    PlavexPalette pal;
    EXPECT_FALSE(Failed(f.GetWidth(&w)));
    EXPECT_FALSE(Failed(f.GetHeight(&h)));
    EXPECT_FALSE(Failed(f.GetColorSpace(&cs)));
    EXPECT_FALSE(Failed(f.GetResolution(&res)));
    EXPECT_FALSE(Failed(f.GetFlip(&flip)));
    EXPECT_FALSE(Failed(f.GetRotation(&rot)));
    EXPECT_FALSE(Failed(f.GetTileSize(&ts)));
    EXPECT_FALSE(Failed(f.GetPalette(&pal)));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(cs, plavex::kCsGrey8);
    EXPECT_EQ(res, 300.0);
    EXPECT_TRUE(flip);
    EXPECT_EQ(rot, 90.0);
    EXPECT_EQ(ts, tileSize);
    EXPECT_FALSE(Failed(f.TileExists(IPlavexTileID(1), &exists)));
    EXPECT_FALSE(Failed(f.TileExists(2, 1, &exists)));
    EXPECT_TRUE(exists);

    IPlavexTile *mine = nullptr, *theirs = nullptr;
    EXPECT_FALSE(Failed(f.GetTile(1, 0, &mine)));
    EXPECT_FALSE(Failed(source->GetTile(1, 0, &theirs)));
    // The same tile object must come back, not a copy. Tile id 1 is cell (1, 0), as ids start at 0
    // and run along the row.
    EXPECT_EQ(mine, theirs);
    EXPECT_FALSE(Failed(f.GetTile(IPlavexTileID(1), &mine)));
    EXPECT_EQ(mine, theirs);

    void *a = nullptr, *b = nullptr, *g = nullptr;
    EXPECT_FALSE(Failed(f.LockTile(&a, 1, 0, nullptr)));
    // Goes to the source directly and not through the spy, so it isn't counted below.
    EXPECT_FALSE(Failed(source->LockTile(&b, 1, 0, nullptr)));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(Failed(f.LockTile(&a, IPlavexTileID(1), nullptr)));
    EXPECT_EQ(a, b);
    IPlavexTileGrid* grid = nullptr;
    PlavexRect whole = {0, 0, width, height};
    EXPECT_FALSE(Failed(f.MapRect(&grid, whole)));
    ASSERT_NE(grid, nullptr);
    // The grid names the real source, so the cells it describes are the source's and not the
    // filter's or the spy's.
    EXPECT_EQ(grid->GetSource(), static_cast<const IPlavexDataSource*>(source));
    EXPECT_FALSE(Failed(f.LockTile(&g, nullptr, nullptr, nullptr, grid, 1, 0, nullptr)));
    EXPECT_EQ(g, b);
    // Four locks were taken on this tile, three through the filter and one on the source. These
    // four calls give them back, and the count must end at 0.
    EXPECT_FALSE(Failed(f.UnlockTile(grid, 1, 0)));
    EXPECT_FALSE(Failed(f.UnlockTile(IPlavexTileID(1))));
    EXPECT_FALSE(Failed(f.UnlockTile(1, 0)));
    EXPECT_FALSE(Failed(source->UnlockTile(1, 0)));
    grid->Release();
    EXPECT_EQ(theirs->GetLockCount(), 0);

    const char* ops[] = {"GetWidth", "GetHeight", "GetColorSpace", "GetResolution", "GetFlip",
                         "GetRotation", "GetTileSize", "GetPalette", "TileExists(id)", "TileExists(cell)",
                         "GetTile(id)", "GetTile(cell)", "LockTile(grid)", "LockTile(id)", "LockTile(cell)",
                         "UnlockTile(grid)", "UnlockTile(id)", "UnlockTile(cell)", "MapRect"};
    // A count of exactly one shows that a request isn't answered by the filter itself and isn't
    // split into further requests on the way.
    for (const char* op : ops) EXPECT_EQ(spy.Count(op), 1) << op;
    EXPECT_EQ(f.Cache(), nullptr);
    EXPECT_TRUE(f.calls.empty());
  }
}

TEST_P(FilterBaseTest, NoSourceConnectedAnswers1003) {
  TestFilter f(manager);
  long w = 0;
  void* data = nullptr;
  // The same error is expected on three paths: from an enabled filter that would need its cache,
  // from a disabled one, and from a pass-through one that would forward.
  EXPECT_EQ(ErrorCode(f.GetWidth(&w)), kPlavexErrNoSource);
  EXPECT_EQ(ErrorCode(f.LockTile(&data, 0, 0, nullptr)), kPlavexErrNoSource);
  ASSERT_FALSE(Failed(f.Enable(false, false)));
  EXPECT_EQ(ErrorCode(f.GetWidth(&w)), kPlavexErrNoSource);
  IPlavexTileGrid* grid = nullptr;
  EXPECT_EQ(ErrorCode(f.MapRect(&grid, CPlavexRect(0, 0, 1, 1))), kPlavexErrNoSource);
  f.SetPassThrough(true);
  ASSERT_FALSE(Failed(f.Enable(true, false)));
  EXPECT_EQ(ErrorCode(f.GetTileSize(&w)), kPlavexErrNoSource);
  IPlavexImage* dest = Blank();
  // Process with an empty list has nothing else to fall back on while no source is connected.
  EXPECT_EQ(ErrorCode(f.Process(nullptr, 0, dest)), kPlavexErrNoSource);
}

TEST_P(FilterBaseTest, ConnectionsKeepTheSourceList) {
  IPlavexImage* second = Grey(8, 8);
  TestFilter f(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  // Cleared before each change of the connections, so the flag checked next can only come from
  // that change.
  f.ClearDirty();
  ASSERT_FALSE(Failed(PlavexDataConnect(second, &f)));
  EXPECT_TRUE(f.IsDirty());
  const IPlavexDataSource** list = nullptr;
  long count = 0;
  f.GetSources(&list, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0], static_cast<const IPlavexDataSource*>(source));
  EXPECT_EQ(list[1], static_cast<const IPlavexDataSource*>(second));
  f.ClearDirty();
  ASSERT_FALSE(Failed(PlavexDataDisconnect(source, &f)));
  EXPECT_TRUE(f.IsDirty());
  // The list is fetched again after the change instead of reusing the old pointer and count.
  f.GetSources(&list, &count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0], static_cast<const IPlavexDataSource*>(second));
  long w = 0;
  ASSERT_FALSE(Failed(f.GetWidth(&w)));
  // Removing the first source moves the other one up, and the first in the list decides the size:
  // 8 instead of the old width.
  EXPECT_EQ(w, 8);
  ASSERT_FALSE(Failed(PlavexDataDisconnect(second, &f)));
  f.GetSources(&list, &count);
  EXPECT_EQ(count, 0);
  // A filter as source: its destination list follows the graph.
  zrtest::NotifyRecorder r1, r2;
  ASSERT_FALSE(Failed(PlavexDataConnect(&f, &r1)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&f, &r2)));
  ASSERT_FALSE(Failed(PlavexDataDisconnect(&f, &r1)));
  // Switching off with the notify flag does send a notification, and only the recorder that is
  // still connected may get it.
  ASSERT_FALSE(Failed(f.Enable(false, true)));
  EXPECT_TRUE(r1.entries.empty());
  ASSERT_EQ(r2.entries.size(), 1u);
}

// Setters notify downstream only when the notify flag is set and the filter
// is enabled.
TEST_P(FilterBaseTest, SettersNotifyOnlyWhenAskedAndEnabled) {
  struct Case {
    bool notify, enabled;
    size_t expected;
  } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    TestFilter f(manager);
    zrtest::NotifyRecorder rec;
    ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
    ASSERT_FALSE(Failed(PlavexDataConnect(&f, &rec)));
    // Passes false so that this call adds no entry of its own to the recorder.
    ASSERT_FALSE(Failed(f.Enable(c.enabled, false)));
    ASSERT_FALSE(Failed(f.SetOffset(3, c.notify)));
    ASSERT_EQ(rec.entries.size(), c.expected) << c.notify << c.enabled;
    if (c.expected) {
      EXPECT_EQ(rec.entries[0].code, 0);
      // An offset can change any pixel but not the size, so the notification is code 0 with the
      // whole output as its rectangle.
      EXPECT_TRUE(SameRect(rec.entries[0].rect, CPlavexRect(0, 0, width, height)));
    }
    rec.entries.clear();
    ASSERT_FALSE(Failed(f.SetShrink(2, c.notify)));
    ASSERT_EQ(rec.entries.size(), c.expected);
    if (c.expected) {
      // A change of size is sent as code 1 with the size before and after, here 2 pixels less each
      // way. The filter is new in each case, so the old size is that of the source.
      EXPECT_EQ(rec.entries[0].code, 1);
      EXPECT_EQ(rec.entries[0].size.oldWidth, width);
      EXPECT_EQ(rec.entries[0].size.oldHeight, height);
      EXPECT_EQ(rec.entries[0].size.newWidth, width - 2);
      EXPECT_EQ(rec.entries[0].size.newHeight, height - 2);
    }
  }
}

TEST_P(FilterBaseTest, EnableNotifiesOnChangeOnly) {
  TestFilter f(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&f, &rec)));
  // The filter starts enabled, so this call changes nothing and sends nothing in spite of the
  // flag.
  ASSERT_FALSE(Failed(f.Enable(true, true)));
  EXPECT_TRUE(rec.entries.empty());
  ASSERT_FALSE(Failed(f.Enable(false, false)));
  EXPECT_TRUE(rec.entries.empty());
  EXPECT_FALSE(f.IsEnabled());
  // The silent switch-off before it makes this a real change, reported as code 7 without data.
  ASSERT_FALSE(Failed(f.Enable(true, true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].code, 7);
  EXPECT_EQ(rec.entries[0].data, nullptr);
}

// Upstream notifications are handled and forwarded whether or not the filter
// is enabled.
TEST_P(FilterBaseTest, UpstreamNotificationsAreHandledAndForwarded) {
  // The contents don't matter here. Only the addresses are compared, because a forwarded
  // notification carries the very same data pointer on.
  IPlavexDataDestination::ChangeSize size = {1, 2, 3, 4};
  IPlavexDataDestination::ChangeColorSpace cs = {1, 2};
  IPlavexDataDestination::ChangeResolution res = {72.0, 300.0};
  IPlavexDataDestination::ChangeTransform xf = {};
  IPlavexDataDestination::ChangePalette pal = {nullptr, nullptr};
  long user = 42;
  struct Case {
    long code;
    // Three rows stand apart: the unknown code -2100 is passed on without marking the filter, 6
    // marks it but stops here, and 8 does neither. Code 0 has its own tests because its rectangle
    // is handled.
    void* data;
    bool dirty;      // the filter is marked dirty
    bool forwarded;  // sent on with the same code and data
  } cases[] = {
      {-2100, &user, false, true}, {1, &size, true, true}, {2, &cs, true, true}, {3, &res, true, true},
      {4, &xf, true, true},        {5, &pal, true, true},  {6, nullptr, true, false},
      {7, nullptr, true, true},    {8, &user, false, false},
  };
  for (bool enabled : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " enabled " << enabled);
      TestFilter f(manager);
      zrtest::NotifyRecorder rec;
      ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
      ASSERT_FALSE(Failed(PlavexDataConnect(&f, &rec)));
      ASSERT_FALSE(Failed(f.Enable(enabled, false)));
      // Runs before the flag is cleared, so the dirty state checked below comes from the
      // notification and not from connecting or enabling.
      ASSERT_FALSE(Failed(f.CheckCache()));
      f.ClearDirty();
      ASSERT_FALSE(Failed(PlavexSendDataNotification(source, c.code, c.data)));
      EXPECT_EQ(f.IsDirty(), c.dirty);
      if (c.forwarded) {
        ASSERT_EQ(rec.entries.size(), 1u);
        EXPECT_EQ(rec.entries[0].code, c.code);
        EXPECT_EQ(rec.entries[0].data, c.data);
        // The receiver sees this filter as the sender, not the image at the head of the graph.
        EXPECT_EQ(rec.entries[0].source, static_cast<const IPlavexDataSource*>(&f));
      } else {
        EXPECT_TRUE(rec.entries.empty());
      }
    }
  }
}

TEST_P(FilterBaseTest, DataNotificationWhileDisabledStillInvalidates) {
  TestFilter f(manager);
  f.SetOffset(1, false);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&f, &rec)));
  ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
  f.calls.clear();
  ASSERT_FALSE(Failed(f.Enable(false, false)));
  PlavexRect changed = {2, 3, 4, 5};
  // The cache isn't used while the filter is off, but it must still learn of the change, or its
  // old pixels would come back once the filter is switched on.
  ASSERT_FALSE(Failed(PlavexSendDataNotification(source, 0, &changed)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_TRUE(SameRect(rec.entries[0].rect, changed));
  ASSERT_FALSE(Failed(f.Enable(true, false)));
  ASSERT_FALSE(zrtest::ReadImage(&f, nullptr).empty());
  // Only the 2 by 2 pixels that changed are generated again, so the rest of the cache survived the
  // time switched off.
  EXPECT_TRUE(CoversExactly(f.calls, changed));
}

TEST_P(FilterBaseTest, CacheUsageReachesTheCacheImage) {
  TestFilter f(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  // Set while there is no cache yet, so the value has to be kept and applied when GetWidth makes
  // it. The default is 1, which both 0 and 2 differ from.
  ASSERT_FALSE(Failed(f.SetCacheUsage(0)));
  long w = 0;
  ASSERT_FALSE(Failed(f.GetWidth(&w)));
  ASSERT_NE(f.Cache(), nullptr);
  EXPECT_EQ(f.Cache()->GetUsage(), 0);
  f.ClearDirty();
  ASSERT_FALSE(Failed(f.SetCacheUsage(0)));
  // Setting the value already in force isn't a change and must not mark the filter.
  EXPECT_FALSE(f.IsDirty());
  ASSERT_FALSE(Failed(f.SetCacheUsage(2)));
  EXPECT_TRUE(f.IsDirty());
  EXPECT_EQ(f.Cache()->GetUsage(), 2);
}

TEST_P(FilterBaseTest, GenerateTileWithSourcesPassesARecord) {
  IPlavexImage* other = Keep(zrtest::MakeImage(manager, width, height, plavex::kCsGrey8,
                                               [](long, long, uint8_t* px) { px[0] = 100; }));
  TestFilter f(manager);
  f.SetOffset(1, false);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  long w = 0;
  // Asked for its side effect: it makes the cache, from which the tile is then taken.
  ASSERT_FALSE(Failed(f.GetWidth(&w)));
  IPlavexTile* tile = nullptr;
  ASSERT_FALSE(Failed(f.Cache()->GetTile(0, 0, &tile)));
  const IPlavexDataSource* list[] = {other};
  // The list stands in for the connected source. Its pixels are all 100, so the result is 101,
  // while the connected source would give 0 + 1 at the first pixel.
  ASSERT_FALSE(Failed(f.GenerateTile(tile, list, 1)));
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_TRUE(f.calls[0].withInfo);
  EXPECT_TRUE(tile->IsValid());
  void* data = nullptr;
  ASSERT_FALSE(Failed(f.LockTile(&data, 0, 0, nullptr)));
  EXPECT_EQ(static_cast<BYTE*>(data)[0], 101);
  // The tile filled by hand counts as valid, so the lock above returned it without another
  // ProcessTile call.
  EXPECT_EQ(f.calls.size(), 1u);
  EXPECT_FALSE(Failed(f.UnlockTile(0, 0)));
}

// Two filters in a chain: requests travel up, pixels come down, and a change
// at the head regenerates only what it touches in both filters.
TEST_P(FilterBaseTest, ChainedFiltersPullTilesAndPassChangesDown) {
  TestFilter first(manager), second(manager);
  first.SetOffset(1, false);
  second.SetOffset(2, false);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &first)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&first, &second)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&second, &rec)));
  long rowBytes = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(&second, &rowBytes);
  ASSERT_FALSE(out.empty());
  // Pixel (7, 5) is 7 + 3 * 5 = 22 at the source, and the two offsets of 1 and 2 make it 25.
  EXPECT_EQ(out[5 * rowBytes + 7], static_cast<uint8_t>(7 + 15 + 3));
  // Each filter caches its own output, so reading through both still makes each produce its six
  // tiles just once.
  EXPECT_EQ(first.calls.size(), 6u);
  EXPECT_EQ(second.calls.size(), 6u);

  first.calls.clear();
  second.calls.clear();
  PlavexRect changed = {tileSize + 1, 2, tileSize + 9, 4};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(source, 0, &changed)));
  // One change at the source arrives as one notification after two filters, with its rectangle
  // unchanged.
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_TRUE(SameRect(rec.entries[0].rect, changed));
  ASSERT_FALSE(zrtest::ReadImage(&second, nullptr).empty());
  EXPECT_TRUE(CoversExactly(first.calls, changed));
  EXPECT_TRUE(CoversExactly(second.calls, changed));

  // Switching the first filter off shows the source through it.
  ASSERT_FALSE(Failed(first.Enable(false, true)));
  ASSERT_EQ(rec.entries.size(), 2u);
  EXPECT_EQ(rec.entries[1].code, 7);
  out = zrtest::ReadImage(&second, &rowBytes);
  ASSERT_FALSE(out.empty());
  // The offset of the first filter is gone, 22 + 2 = 24. Nothing was set on the second filter, so
  // its cached 25 is replaced only because code 7 marked it on the way down.
  EXPECT_EQ(out[5 * rowBytes + 7], static_cast<uint8_t>(7 + 15 + 2));
}

TEST_P(FilterBaseTest, GenerateTileRefusesANullTile) {
  TestFilter f(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(source, &f)));
  const IPlavexDataSource* list[] = {source};
  // Refused with and without a source list, and before ProcessTile is reached.
  EXPECT_EQ(ErrorCode(f.GenerateTile(nullptr, nullptr, 0)), kPlavexErrParameter);
  EXPECT_EQ(ErrorCode(f.GenerateTile(nullptr, list, 1)), kPlavexErrParameter);
  EXPECT_TRUE(f.calls.empty());
}

// Runs each test above once for every tile size in the list, so positions and expected values that
// depend on the tiles have to be written in terms of tileSize.
INSTANTIATE_TEST_SUITE_P(TileSizes, FilterBaseTest, ZR_TILE_SIZES);
