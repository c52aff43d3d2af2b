// An unlock through a filter goes where its lock went, even when the filter
// switched itself off while it generated the tile; and the destination
// cursor validates the tiles it lets go of.
#include "framework/CDestinationPixelCursor.h"
#include "FrameworkFixture.h"
#include "TestFilter.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;

namespace {

// Disables itself in the middle of generating a tile.
class SwitchingOffFilter : public TestFilter {
 public:
  using TestFilter::TestFilter;

 protected:
  // The base class makes the tile first and Enable(false, false) runs only if that worked, so a
  // failed tile leaves the filter enabled. The lock call that asked for the tile is still in
  // progress when the switch happens, which is the moment this test is about.
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override {
    IPlavexError* err = TestFilter::ProcessTile(tile, info);
    if (!err) err = Enable(false, false);
    return err;
  }
};

}  // namespace

class FilterCacheLock : public FrameworkTest {};

TEST_P(FilterCacheLock, UnlockFollowsTheLock) {
  IPlavexImage* src = Grey(40, 30);
  SwitchingOffFilter f(manager);
  IPlavexDataDestination* dest = &f;
  IPlavexDataSource* out = &f;
  PlavexDataConnect(src, dest);
  // Each pass takes the lock in another form: by column and row, by tile ID, or through a grid.
  // The pass before left the filter disabled, so it is enabled again, and a new offset (1, 2, 3)
  // makes the tile be generated anew. With a reused tile ProcessTile would not run and the filter
  // would stay enabled.
  for (int form = 0; form < 3; ++form) {
    ASSERT_EQ(ErrorCode(f.Enable(true, false)), 0);
    ASSERT_EQ(ErrorCode(f.SetOffset(form + 1, false)), 0);
    void* data = nullptr;
    IPlavexTileGrid* grid = nullptr;
    PlavexRect whole = {0, 0, 40, 30};
    if (form == 0) {
      ASSERT_EQ(ErrorCode(out->LockTile(&data, 0L, 0L, nullptr)), 0);
    } else if (form == 1) {
      ASSERT_EQ(ErrorCode(out->LockTile(&data, IPlavexTileID(0), nullptr)), 0);
    } else {
      ASSERT_EQ(ErrorCode(out->MapRect(&grid, whole)), 0);
      PlavexRect tileRect, clip;
      long rowBytes = 0;
      ASSERT_EQ(ErrorCode(out->LockTile(&data, &tileRect, &clip, &rowBytes, grid, 0, 0, nullptr)), 0);
    }
    EXPECT_FALSE(f.IsEnabled());
    IPlavexTile* tile = nullptr;
    ASSERT_EQ(ErrorCode(f.Cache()->GetTile(0L, 0L, &tile)), 0);
    // Asking the cache directly shows where the lock landed: on the cache's own tile, not on the
    // source's.
    EXPECT_EQ(tile->GetLockCount(), 1) << form;
    // The unlock uses the same form as the lock. The filter is disabled by now, so an unlock
    // routed by its current state would go to the source and leave this count at 1.
    if (form == 0) {
      EXPECT_EQ(ErrorCode(out->UnlockTile(0L, 0L)), 0);
    } else if (form == 1) {
      EXPECT_EQ(ErrorCode(out->UnlockTile(IPlavexTileID(0))), 0);
    } else {
      EXPECT_EQ(ErrorCode(out->UnlockTile(grid, 0, 0)), 0);
      // The grid is released only after the unlock, which still needs it to find the tile.
      grid->Release();
    }
    EXPECT_EQ(tile->GetLockCount(), 0) << form;
  }
  // The filter is a local and dies before TearDown destroys the source, so the connection has to
  // be cut here.
  PlavexDataDisconnect(src, dest);
}

TEST_P(FilterCacheLock, DestinationCursorValidatesWhatLeaves) {
  IPlavexImage* img = Blank();
  ASSERT_EQ(ErrorCode(img->SetColorSpace(plavex::kCsGrey8)), 0);
  ASSERT_EQ(ErrorCode(img->SetSize(40, 30)), 0);
  IPlavexTile* first = nullptr;
  ASSERT_EQ(ErrorCode(img->GetTile(0L, 0L, &first)), 0);
  {
    CDestinationPixelCursor cursor(img, 1);
    ASSERT_EQ(ErrorCode(cursor.Locate(0, 0)), 0);
    *cursor.GetPixelPtr() = 77;
    // While the cursor holds the tile it is locked once and not yet valid, although a pixel has
    // been written.
    EXPECT_FALSE(first->IsValid());
    EXPECT_EQ(first->GetLockCount(), 1);
    // Moving to another tile (one slot) lets the first go: valid, unlocked.
    ASSERT_EQ(ErrorCode(cursor.Locate(39, 29)), 0);
    // With tiles of 16, pixel (39, 29) lies in tile (2, 1), so the first tile has been let go.
    // With tiles of 256 both pixels share tile (0, 0), which the cursor still holds.
    if (tileSize < 40) {
      EXPECT_TRUE(first->IsValid());
      EXPECT_EQ(first->GetLockCount(), 0);
    }
    *cursor.GetPixelPtr() = 88;
  }
  IPlavexTile* last = nullptr;
  // The end of the block above destroyed the cursor, and that must validate and unlock the tile it
  // held last.
  ASSERT_EQ(ErrorCode(img->GetTile(39 / tileSize, 29 / tileSize, &last)), 0);
  EXPECT_TRUE(last->IsValid());
  EXPECT_EQ(last->GetLockCount(), 0);
  PlavexPixel px;
  ASSERT_EQ(ErrorCode(img->GetPixel(0, 0, &px)), 0);
  EXPECT_EQ(px.data[0], 77);
  ASSERT_EQ(ErrorCode(img->GetPixel(39, 29, &px)), 0);
  EXPECT_EQ(px.data[0], 88);
}

INSTANTIATE_TEST_SUITE_P(TileSizes, FilterCacheLock, ZR_TILE_SIZES);
