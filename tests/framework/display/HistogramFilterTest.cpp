// Histogram filter: counts per colour space on hand-built images, reduced
// bins, crops, counting once per tile, time budgets, watchers and
// notifications, restarts on source changes, and eager processing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/display/CPlavexFilterHistogram.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/NotifyRecorder.h"
#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;
// Counts pixel values with a histogram filter while tiles pass through it, and checks the
// resulting banks. Counting is driven in several ways: by locking tiles through the filter, by
// SpendTime with a budget, by ForceCompletion, or by the eager BeginProcess, ExecuteProcess and
// EndProcess sequence. They share one set of counts, in which a tile counts once until a source
// change starts it afresh. The tests read the counts through Bank and compare them with image
// areas worked out by hand.
typedef CPlavexFilterHistogram Histo;

namespace {

IPlavexDataSource* Src(Histo& f) { return static_cast<IPlavexDataSource*>(&f); }
IPlavexDataDestination* Dst(Histo& f) { return static_cast<IPlavexDataDestination*>(&f); }

// Returns one channel's counts, sized to what the filter delivered: asking for 10 bits of an 8-bit
// channel gives 256 entries, and an absent channel gives none. The buffer has room for 16 bits and
// is filled with a non-zero marker, so entries left unwritten would spoil the sums.
std::vector<unsigned long> Bank(const Histo& h, long channel, long bits, long* delivered = nullptr) {
  std::vector<unsigned long> out(1ul << 16, 0xDEADu);
  long got = h.GetHistogram(channel, out.data(), bits);
  if (delivered) *delivered = got;
  out.resize(got > 0 ? (1ul << got) : 0);
  return out;
}

unsigned long Sum(const std::vector<unsigned long>& v) {
  unsigned long s = 0;
  for (unsigned long x : v) s += x;
  return s;
}

class Watcher : public CPlavexFilterWatcher {
 public:
  IPlavexError* PlavexFilterNotify(CPlavexFilterBase*, long code, void*) override {
    codes.push_back(code);
    return nullptr;
  }
  std::vector<long> codes;
};

}  // namespace

class HistogramFilterTest : public DisplayFilterTest {};
INSTANTIATE_TEST_SUITE_P(Tiles, HistogramFilterTest, ZR_DISPLAY_TILE_SIZES);

TEST_P(HistogramFilterTest, CountsPerColourSpace) {
  // For RGB, channel 0 counts the mean of the three components rounded down: 10, 20, 61 give 91 /
  // 3 = 30. The other channels follow the stored order, also for BGR. Sixteen-bit samples are
  // stored low byte first, so 0x10, 0x27 is 10000.
  struct Case {
    long space;
    std::vector<uint8_t> bytes;  // one pixel, as stored
    long bits;
    // 1 for the spaces where channel 0 must deliver nothing and counting starts at channel 1.
    long first;
    long channels;
    std::vector<long> entries;   // the counted entry of each channel from first
  } cases[] = {
      {plavex::kCsRgb8, {10, 20, 60}, 8, 0, 4, {30, 10, 20, 60}},
      {plavex::kCsBgr8, {10, 20, 61}, 8, 0, 4, {30, 10, 20, 61}},
      {plavex::kCsRgb16, {0x10, 0x27, 0x20, 0x4E, 0x31, 0x75}, 16, 0, 4, {20000, 10000, 20000, 30001}},
      {plavex::kCsCmyk8, {10, 20, 30, 40}, 8, 0, 5, {22, 10, 20, 30, 40}},  // (10 + 20 + 60) / 4
      {plavex::kCsGrey8, {77}, 8, 0, 1, {77}},
      {plavex::kCsIndexed8, {5}, 8, 0, 1, {5}},
      {plavex::kCsBodyMosaic1, {0x34, 0x12}, 16, 0, 1, {0x1234}},
      {plavex::kCsLch8, {1, 2, 3}, 8, 1, 3, {1, 2, 3}},
      {plavex::kCsLab16, {1, 0, 2, 0, 3, 0}, 16, 1, 3, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.space);
    IPlavexImage* image = Image(21, 19, c.space, [&](long, long, uint8_t* px) {
      std::memcpy(px, c.bytes.data(), c.bytes.size());
    });
    Histo h(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
    // Connecting alone does not read the source's format, so no bit depth is known yet.
    EXPECT_EQ(h.GetNativeBits(), 0);
    ASSERT_FALSE(Failed(h.ForceCompletion()));
    EXPECT_TRUE(h.IsComplete());
    EXPECT_EQ(h.GetNativeBits(), c.bits);
    for (long k = 0; k < c.channels; ++k) {
      long bits = 0;
      std::vector<unsigned long> bank = Bank(h, c.first + k, 16, &bits);
      ASSERT_EQ(bits, c.bits);
      EXPECT_EQ(bank[c.entries[k]], 21u * 19u) << "channel " << c.first + k;
      // Together with the line above, this proves that every other entry is 0.
      EXPECT_EQ(Sum(bank), 21u * 19u);
    }
    EXPECT_EQ(Bank(h, c.first + c.channels, 8).size(), 0u);
    if (c.first == 1) {
      EXPECT_EQ(Bank(h, 0, 8).size(), 0u);  // no combined channel
    }
  }
  // Lab 8-bit is accepted and counts nothing.
  IPlavexImage* lab = Image(10, 10, plavex::kCsLab8, [](long, long, uint8_t* px) { px[0] = 9; });
  Histo h(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(lab, Dst(h))));
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  EXPECT_EQ(Sum(Bank(h, 0, 8)), 0u);
}

TEST_P(HistogramFilterTest, FewerBinsSumNeighbours) {
  IPlavexImage* image =
      Image(16, 16, plavex::kCsGrey8, [](long x, long y, uint8_t* px) { px[0] = static_cast<uint8_t>(y * 16 + x); });
  Histo h(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  long bits = 0;
  // The image holds each value from 0 to 255 once, so each of the 16 bins adds up 16 neighbouring
  // entries. Asking for more bits than the native 8 gives 8, and asking for 0 gives nothing.
  std::vector<unsigned long> four = Bank(h, 0, 4, &bits);
  EXPECT_EQ(bits, 4);
  ASSERT_EQ(four.size(), 16u);
  for (unsigned long v : four) EXPECT_EQ(v, 16u);
  std::vector<unsigned long> ten = Bank(h, 0, 10, &bits);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(ten.size(), 256u);
  EXPECT_EQ(Bank(h, 0, 0, &bits).size(), 0u);
}

TEST_P(HistogramFilterTest, CropIsNormalisedAndClamped) {
  IPlavexImage* image = Image(130, 70, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 1; });
  // The first crop has its edges swapped and is read as 20 to 100 by 10 to 50. The second is cut
  // to the image, the all-zero one means the whole image, and the last keeps only the 10 x 10
  // corner inside 130 x 70.
  struct Case { PlavexRect crop; unsigned long count; } cases[] = {
      {{100, 50, 20, 10}, 80u * 40u},
      {{-5, -5, 500, 500}, 130u * 70u},
      {{0, 0, 0, 0}, 130u * 70u},
      {{120, 60, 200, 90}, 10u * 10u},
  };
  for (const Case& c : cases) {
    Histo h(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
    ASSERT_FALSE(Failed(h.SetCrop(c.crop)));
    ASSERT_FALSE(Failed(h.ForceCompletion()));
    EXPECT_TRUE(h.IsComplete());
    EXPECT_EQ(Bank(h, 0, 8)[1], c.count) << c.crop.left << "," << c.crop.top;
    // GetCrop is held against the rectangle as it was passed in, so -5, -5, 500, 500 comes back
    // uncut.
    EXPECT_EQ(CPlavexRect(h.GetCrop()), CPlavexRect(c.crop));
  }
}

// An empty counted area has no tiles: it is complete at once and nothing is
// counted; no call loops over it.
TEST_P(HistogramFilterTest, EmptyAreaCompletes) {
  IPlavexImage* image = Image(64, 40, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 1; });
  // Two crops without width and one without height. Unlike the all-zero rectangle, these do not
  // stand for the whole image.
  for (PlavexRect crop : {PlavexRect{32, 0, 32, 40}, PlavexRect{20, 10, 20, 30}, PlavexRect{0, 40, 64, 40}}) {
    Histo h(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
    ASSERT_FALSE(Failed(h.SetCrop(crop)));
    ASSERT_FALSE(Failed(h.SpendTime(50)));
    ASSERT_FALSE(Failed(h.ForceCompletion()));
    EXPECT_TRUE(h.IsComplete());
    EXPECT_EQ(Sum(Bank(h, 0, 8)), 0u);
  }
}

TEST_P(HistogramFilterTest, EachTileCountsOnce) {
  IPlavexImage* image = Image(40, 40, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 3; });
  Histo h(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
  void* data = nullptr;
  for (int i = 0; i < 2; ++i) {
    ASSERT_FALSE(Failed(Src(h)->LockTile(&data, 0, 0, nullptr)));
    ASSERT_FALSE(Failed(Src(h)->UnlockTile(0, 0)));
  }
  // The second lock of the same tile must add nothing. With 32-pixel tiles the count is 32 * 32 =
  // 1024; a tile of 40 or more covers the whole image and completes the histogram at once.
  const unsigned long first = std::min(40L, tileSize) * std::min(40L, tileSize);
  EXPECT_EQ(Bank(h, 0, 8)[3], first);
  EXPECT_EQ(h.IsComplete(), tileSize >= 40);
  // The grid form counts too; a further ForceCompletion adds the rest only.
  IPlavexTileGrid* grid = nullptr;
  // The grid covers the whole image, including the tile already counted, so the final 1600 also
  // shows that both ways of locking share one record of counted tiles. The caller owns the grid
  // and releases it after the last unlock.
  ASSERT_FALSE(Failed(Src(h)->MapRect(&grid, PlavexRect{0, 0, 40, 40})));
  for (long r = 0; r < grid->GetRows(); ++r)
    for (long c = 0; c < grid->GetColumns(); ++c) {
      ASSERT_FALSE(Failed(Src(h)->LockTile(&data, nullptr, nullptr, nullptr, grid, c, r, nullptr)));
      ASSERT_FALSE(Failed(Src(h)->UnlockTile(grid, c, r)));
    }
  grid->Release();
  EXPECT_TRUE(h.IsComplete());
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  EXPECT_EQ(Bank(h, 0, 8)[3], 1600u);
}

TEST_P(HistogramFilterTest, TimeBudgets) {
  IPlavexImage* image = Image(70, 50, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 2; });
  Histo h(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
  // A budget of 0 counts no tile at all, not even a first one.
  ASSERT_FALSE(Failed(h.SpendTime(0)));
  EXPECT_EQ(Sum(Bank(h, 0, 8)), 0u);
  EXPECT_FALSE(h.IsComplete());
  ASSERT_FALSE(Failed(h.SpendTime(60000)));  // returns once every tile is counted
  EXPECT_TRUE(h.IsComplete());
  EXPECT_EQ(Bank(h, 0, 8)[2], 3500u);
  // Once complete, a further call finds nothing left and must not add to the 3500.
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  EXPECT_EQ(Bank(h, 0, 8)[2], 3500u);
}

// A disabled histogram counts nothing and has nothing to spend its budget
// on: it returns at once instead of busy-waiting.
TEST_P(HistogramFilterTest, DisabledCountsNothingAndReturns) {
  IPlavexImage* image = Image(70, 50, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 2; });
  Histo h(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
  ASSERT_FALSE(Failed(h.Enable(false, true)));
  const DWORD start = GetTickCount();
  ASSERT_FALSE(Failed(h.SpendTime(20000)));
  // Unsigned subtraction keeps the elapsed time right even if the tick counter wraps in between.
  EXPECT_LT(GetTickCount() - start, 20000u);
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  EXPECT_FALSE(h.IsComplete());
  void* data = nullptr;
  // Locking still works while disabled, but it neither counts nor sets the native bit depth.
  ASSERT_FALSE(Failed(Src(h)->LockTile(&data, 0, 0, nullptr)));
  ASSERT_FALSE(Failed(Src(h)->UnlockTile(0, 0)));
  EXPECT_EQ(h.GetNativeBits(), 0);
}

TEST_P(HistogramFilterTest, WatchersAndDestinationsHearProgress) {
  IPlavexImage* image = Image(40, 20, plavex::kCsGrey8, nullptr);
  Histo h(manager);
  Watcher w;
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(h), &rec)));
  ASSERT_FALSE(Failed(h.AddWatcher(&w)));
  // Drops anything heard while the watcher was being added, so the number of codes below belongs
  // to ForceCompletion alone.
  w.codes.clear();
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  // Rounds up in both directions: 32-pixel tiles give 2 columns and 1 row. Each counted tile sends
  // one watcher code and one notification, and only the last of each says complete.
  const size_t tiles = static_cast<size_t>(((40 + tileSize - 1) / tileSize) * ((20 + tileSize - 1) / tileSize));
  ASSERT_EQ(w.codes.size(), tiles);
  ASSERT_EQ(rec.entries.size(), tiles);
  for (size_t i = 0; i < tiles; ++i) {
    const bool last = i + 1 == tiles;
    EXPECT_EQ(w.codes[i], last ? Histo::kWatchComplete : Histo::kWatchIncomplete);
    EXPECT_EQ(rec.entries[i].code, last ? Histo::kNotifyComplete : Histo::kNotifyIncomplete);
    // The data pointer is the address of the Histo object itself; a pointer to one of its
    // interface bases could differ once cast to void*.
    EXPECT_EQ(rec.entries[i].data, static_cast<void*>(&h));
  }
  // The watcher is declared after the filter and so is destroyed first; the filter must not be
  // left holding it.
  ASSERT_FALSE(Failed(h.RemoveWatcher(&w)));
}

TEST_P(HistogramFilterTest, SourceNotificationsRestartOrKeepCounts) {
  IPlavexImage* image = Image(30, 30, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 4; });
  Histo h(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(h))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(h), &rec)));
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  // Clears the progress entries of the count, leaving room for just the two forwarded ones.
  rec.entries.clear();
  IPlavexDataDestination::ChangeResolution res = {72.0, 300.0};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 3, &res)));
  // A resolution change does not touch pixel values, so the counts stay. The changed-pixels
  // notification further down makes the histogram incomplete again.
  EXPECT_TRUE(h.IsComplete());
  EXPECT_EQ(Bank(h, 0, 8)[4], 900u);
  PlavexRect all = {0, 0, 30, 30};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 0, &all)));
  ASSERT_EQ(rec.entries.size(), 2u);  // both passed on unchanged
  EXPECT_EQ(rec.entries[0].code, 3);
  EXPECT_EQ(rec.entries[1].code, 0);
  EXPECT_EQ(CPlavexRect(rec.entries[1].rect), CPlavexRect(all));
  EXPECT_FALSE(h.IsComplete());
  long w = 0;
  ASSERT_FALSE(Failed(Src(h)->GetWidth(&w)));  // re-resolves the source
  EXPECT_EQ(h.GetNativeBits(), 0);
  ASSERT_FALSE(Failed(h.ForceCompletion()));
  EXPECT_EQ(Bank(h, 0, 8)[4], 900u);  // counted afresh, not added
}

TEST_P(HistogramFilterTest, WithoutASingleSourceEverythingReports1003) {
  Histo h(manager);
  long w = 0;
  void* data = nullptr;
  EXPECT_EQ(ErrorCode(Src(h)->GetWidth(&w)), kPlavexErrNoSource);
  EXPECT_EQ(ErrorCode(Src(h)->LockTile(&data, 0, 0, nullptr)), kPlavexErrNoSource);
  EXPECT_EQ(ErrorCode(h.SpendTime(10)), kPlavexErrNoSource);
  EXPECT_EQ(ErrorCode(h.ForceCompletion()), kPlavexErrNoSource);
  EXPECT_FALSE(h.IsComplete());
  IPlavexImage* a = Image(8, 8, plavex::kCsGrey8, nullptr);
  IPlavexImage* b = Image(8, 8, plavex::kCsGrey8, nullptr);
  ASSERT_FALSE(Failed(PlavexDataConnect(a, Dst(h))));
  ASSERT_FALSE(Failed(PlavexDataConnect(b, Dst(h))));
  // Two sources are refused just like none. Removing one makes the filter usable again without
  // further setup.
  EXPECT_EQ(ErrorCode(Src(h)->GetWidth(&w)), kPlavexErrNoSource);
  ASSERT_FALSE(Failed(PlavexDataDisconnect(b, Dst(h))));
  ASSERT_FALSE(Failed(Src(h)->GetWidth(&w)));
  EXPECT_EQ(w, 8);
  IPlavexTile* tile = nullptr;
  EXPECT_EQ(ErrorCode(h.GenerateTile(tile, nullptr, 0)), kPlavexErrNotSupported);
}

TEST_P(HistogramFilterTest, EagerProcessCopiesAndCounts) {
  IPlavexImage* image = Image(45, 37, plavex::kCsRgb8, [](long x, long y, uint8_t* px) {
    px[0] = static_cast<uint8_t>(x);
    px[1] = static_cast<uint8_t>(y);
    px[2] = 9;
  });
  IPlavexImage* dest = Blank();
  Histo h(manager);
  const IPlavexDataSource* list[1] = {image};
  long id = 0;
  ASSERT_FALSE(Failed(h.BeginProcess(&id, list, 1, dest)));
  EXPECT_EQ(id, 1);
  long again = 0;
  // Only one process may be open at a time, and the refused call leaves the first one running. An
  // id other than the open one gives 1001.
  EXPECT_EQ(ErrorCode(h.BeginProcess(&again, list, 1, dest)), 1002);
  EXPECT_EQ(ErrorCode(h.ExecuteProcess(2, nullptr, nullptr)), 1001);
  // A total of 1 lets the loop start before the first call has reported the real number of tiles.
  long done = 0, total = 1, calls = 0;
  while (total != 0 && done < total) {
    ASSERT_FALSE(Failed(h.ExecuteProcess(id, &done, &total)));
    ++calls;
  }
  const long columns = (45 + tileSize - 1) / tileSize, rows = (37 + tileSize - 1) / tileSize;
  // Each ExecuteProcess call handles one tile: 45 x 37 in 32-pixel tiles takes 2 x 2 = 4 calls.
  EXPECT_EQ(calls, columns * rows);
  EXPECT_EQ(total, columns * rows);
  EXPECT_TRUE(h.IsComplete());
  EXPECT_EQ(Bank(h, 3, 8)[9], 45u * 37u);
  // With no tile left the call still succeeds and reports 0 of 0; the total != 0 test in the loop
  // allows for that answer.
  ASSERT_FALSE(Failed(h.ExecuteProcess(id, &done, &total)));
  EXPECT_EQ(done + total, 0);
  ASSERT_FALSE(Failed(h.EndProcess(id)));
  EXPECT_EQ(ErrorCode(h.EndProcess(2)), 1001);
  long rb1 = 0, rb2 = 0;
  // Separate row-byte variables are needed because the two reads may run in either order.
  EXPECT_EQ(zrtest::ReadImage(dest, &rb1), zrtest::ReadImage(image, &rb2));
  // Process does the same in one call.
  IPlavexImage* dest2 = Blank();
  Histo h2(manager);
  ASSERT_FALSE(Failed(h2.Process(list, 1, dest2)));
  EXPECT_EQ(zrtest::ReadImage(dest2, &rb1), zrtest::ReadImage(image, &rb2));
}
