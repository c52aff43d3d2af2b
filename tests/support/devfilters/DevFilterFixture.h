// Fixture of the development-filter tests: one manager per test, run with
// tiles of 16 and of 256 pixels; images made from a fill function. Filters
// are run on a source and read back in a chosen tile order, and a part of a
// filter's output can be invalidated and read again.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plavex/Plavex.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/NotifyRecorder.h"
#include "support/framework/PlavexTestImage.h"

namespace zrtest {

// Tile orders of ReadImageInOrder: rows, reversed, shuffled.
enum { kOrderRows = 0, kOrderReversed = 1, kOrderShuffled = 2 };

// The output of filter (connected to source here, disconnected after) with
// its tiles read in the given order; empty on failure.
template <class Filter>
std::vector<uint8_t> RunFilter(Filter* filter, IPlavexDataSource* source, int order, long* rowBytes,
                               unsigned seed = 7) {
  IPlavexDataDestination* in = filter;
  const IPlavexDataSource* out = filter;
  if (Failed(PlavexDataConnect(source, in))) return std::vector<uint8_t>();
  std::vector<uint8_t> rows = ReadImageInOrder(out, TileOrder(out, order, seed), rowBytes);
  PlavexDataDisconnect(source, in);
  return rows;
}

// Tells the filter connected to source that rect of source changed (the
// pixels stay), so that part of its cache is made again on the next read.
inline bool TouchSource(IPlavexDataSource* source, PlavexRect rect) {
  return !Failed(PlavexSendDataNotification(source, IPlavexDataDestination::kNotifyData, &rect));
}

// Output of a filter made anew by make() for every tile order; true when
// all orders agree, with the row-order output in *rows.
template <class Make>
bool SameInEveryOrder(IPlavexDataSource* source, Make make, std::vector<uint8_t>* rows, long* rowBytes) {
  std::vector<uint8_t> first;
  for (int order : {kOrderRows, kOrderReversed, kOrderShuffled}) {
    auto filter = make();
    std::vector<uint8_t> got = RunFilter(filter.get(), source, order, rowBytes);
    if (got.empty()) return false;
    if (order == kOrderRows)
      first = got;
    else if (got != first)
      return false;
  }
  *rows = first;
  return true;
}

// The filter's output, then the same after parts of several tiles were
// invalidated (rectangles inside the image that do not start or end at
// tile edges); true when the two agree. The source must be at least 8 x 8.
template <class Filter>
bool PartialEqualsWhole(Filter* filter, IPlavexDataSource* source, long tileSize) {
  IPlavexDataDestination* in = filter;
  const IPlavexDataSource* out = filter;
  if (Failed(PlavexDataConnect(source, in))) return false;
  long rowBytes = 0, w = 0, h = 0;
  source->GetSize(&w, &h);
  std::vector<uint8_t> whole = ReadImageInOrder(out, TileOrder(out, kOrderRows, 0), &rowBytes);
  bool ok = !whole.empty();
  const long tw = w < tileSize ? w : tileSize, th = h < tileSize ? h : tileSize;
  const PlavexRect parts[] = {{tw / 3 + 1, th / 3 + 1, tw, th},
                              {w / 2 + 1, 2, w - 2, h / 3},
                              {w - w / 4, h - h / 4, w, h},
                              {w / 5, h / 2, w - 3, h / 2 + 3}};
  for (const PlavexRect& r : parts) ok = ok && TouchSource(source, r);
  std::vector<uint8_t> again = ReadImageInOrder(out, TileOrder(out, kOrderShuffled, 3), &rowBytes);
  PlavexDataDisconnect(source, in);
  return ok && again == whole;
}

// A filter that lets a test call its tile pass on a tile of the test's own.
template <class Base>
class TilePassProbe : public Base {
 public:
  using Base::Base;
  using Base::ProcessTile;
};

// With src as its source, the tile pass of probe fails on the first tile of
// dest (made marked: first byte 0x5A) with code, and text when given; the
// tile stays as it was, unlocked and invalid. Then a tile with nothing
// invalid succeeds without being locked.
template <class Probe>
void ExpectRefusedTile(Probe* probe, IPlavexImage* src, IPlavexImage* dest, long code, const char* text) {
  IPlavexDataDestination* in = probe;
  PlavexDataConnect(src, in);
  IPlavexTile* tile = nullptr;
  ASSERT_FALSE(Failed(dest->GetTile(0L, 0L, &tile)));
  ASSERT_FALSE(Failed(tile->Invalidate()));
  IPlavexError* err = probe->ProcessTile(tile, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetCode(), code);
  if (text) {
    EXPECT_STREQ(err->GetText(), text);
  }
  err->Release();
  EXPECT_EQ(tile->GetLockCount(), 0);
  EXPECT_TRUE(tile->IsInvalid());
  ASSERT_FALSE(Failed(tile->Validate()));
  long rowBytes = 0;
  EXPECT_EQ(ReadImage(dest, &rowBytes)[0], 0x5A);
  EXPECT_EQ(probe->ProcessTile(tile, nullptr), nullptr);
  EXPECT_EQ(tile->GetLockCount(), 0);
  PlavexDataDisconnect(src, in);
}

}  // namespace zrtest

using DevFilterTest = DisplayFilterTest;
#define ZR_DEV_TILE_SIZES testing::Values(16L, 256L)
