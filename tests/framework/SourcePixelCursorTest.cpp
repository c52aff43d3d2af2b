// The source cursor: edge modes, neighbourhoods across tile borders, tile
// slots.
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "framework/CSourcePixelCursor.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// Pixel (x, y) of the test image holds x in its first and y in its second
// 16-bit word (grey 16-bit would hold only one; RGB 16-bit has three).

void FillXY(long x, long y, uint8_t* px) {
  uint16_t v[3] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), 0x5A5A};
  std::memcpy(px, v, 6);
}

// Reference edge mapping by repeated steps, as the modes are defined; -1 when
// the position has no pixel.
long RefMap(long v, long size, long mode) {
  if (v >= 0 && v < size) return v;
  if (mode > 0) {
    while (v < 0) v += mode;
    while (v >= size) v -= mode;
    return v >= 0 && v < size ? v : -1;
  }
  if (mode == -1) {
    if (size == 1) return 0;
    while (v < 0 || v >= size) v = v < 0 ? -v : 2 * size - v - 2;
    return v;
  }
  return -1;
}

}  // namespace

TEST(SourcePixelCursorMapTest, EdgeModesMapOutsideCoordinates) {
  struct Case {
    long mode, v, size, want;
    bool remapped;
  } cases[] = {
      {1, -5, 100, 0, true},   {1, 104, 100, 99, true}, {1, 50, 100, 50, false}, {2, -1, 100, 1, true},
      {2, -2, 100, 0, true},   {2, 100, 100, 98, true}, {2, 101, 100, 99, true}, {-1, -1, 100, 1, true},
      {-1, 100, 100, 98, true}, {-1, 205, 100, 7, true}, {-1, -7, 1, 0, true},    {-1, 1000000000, 1, 0, true},
      {-1, 3, 2, 1, true},     {0, -1, 100, -1, false}, {-3, 100, 100, 100, false}, {3, 5, 2, -1, true},
  };
  for (const Case& c : cases) {
    long v = c.v;
    bool remapped = CSourcePixelCursor::MapCoordinate(&v, c.size, c.mode);
    EXPECT_EQ(remapped, c.remapped) << c.mode << " " << c.v;
    if (c.want >= 0) {
      EXPECT_EQ(v, c.want) << c.mode << " " << c.v << " " << c.size;
    } else {
      EXPECT_TRUE(v < 0 || v >= c.size) << c.mode << " " << c.v;
    }
  }
}

TEST(SourcePixelCursorMapTest, FarCoordinatesMapWithoutLooping) {
  long v = 2000000000;
  CSourcePixelCursor::MapCoordinate(&v, 3, -1);
  EXPECT_EQ(v, RefMap(2000000000 % 4, 3, -1));
  v = -2000000000;
  CSourcePixelCursor::MapCoordinate(&v, 7, 2);
  EXPECT_EQ(v, 0);  // even distance from -2e9 to 0
}

class SourcePixelCursorTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    width = 2 * tileSize + 3;
    height = tileSize + 5;
    source = Keep(zrtest::MakeImage(manager, width, height, plavex::kCsRgb16, FillXY));
    ASSERT_NE(source, nullptr);
  }
  // The pixel's (x, y) words, or (-1, -1) for no pixel.
  static std::pair<long, long> Read(const CSourcePixelCursor& c) {
    const BYTE* p = c.GetPixelPtr();
    if (!p) return {-1, -1};
    uint16_t v[2];
    std::memcpy(v, p, 4);
    return {v[0], v[1]};
  }
  long width = 0, height = 0;
  IPlavexImage* source = nullptr;
};

// Neighbourhoods around pixels near tile borders and image edges, read with
// every kind of move, in each edge mode; the reference does not depend on the
// tile size, so both tile sizes must read the same.
TEST_P(SourcePixelCursorTest, NeighbourhoodsAcrossTilesAndEdges) {
  const long modes[] = {1, 2, -1, 0, 3};
  const long centresX[] = {0, 1, tileSize - 1, tileSize, 2 * tileSize + 2, width / 2};
  const long centresY[] = {0, tileSize - 1, tileSize, height - 1};
  for (long mode : modes) {
    for (long slots : {1L, 4L}) {
      CSourcePixelCursor c(0, source, slots);
      c.m_nEdgeModeX = mode;
      c.m_nEdgeModeY = mode == 3 ? 1 : mode;
      for (long cy : centresY) {
        for (long cx : centresX) {
          SCOPED_TRACE(testing::Message() << "mode " << mode << " slots " << slots << " at " << cx << "," << cy);
          // Row by row with IncX, down with IncY/MoveX, then MoveTo and DecX.
          ASSERT_FALSE(Failed(c.Locate(cx - 3, cy - 3)));
          for (long dy = -3; dy <= 3; ++dy) {
            for (long dx = -3; dx <= 3; ++dx) {
              long wx = RefMap(cx + dx, width, c.m_nEdgeModeX);
              long wy = RefMap(cy + dy, height, c.m_nEdgeModeY);
              std::pair<long, long> want = (wx < 0 || wy < 0) ? std::make_pair(-1L, -1L) : std::make_pair(wx, wy);
              ASSERT_EQ(Read(c), want) << dx << "," << dy;
              if (dx < 3) {
                ASSERT_FALSE(Failed(c.IncX()));
              }
            }
            if (dy < 3) {
              ASSERT_FALSE(Failed(c.IncY()));
              ASSERT_FALSE(Failed(c.MoveX(-6)));
            }
          }
          EXPECT_EQ(c.m_nX, cx + 3);
          EXPECT_EQ(c.m_nY, cy + 3);
          for (long dx = 3; dx >= -3; --dx) {
            ASSERT_FALSE(Failed(dx == 3 ? c.MoveTo(cx + 3, cy) : c.DecX()));
            long wx = RefMap(cx + dx, width, c.m_nEdgeModeX);
            std::pair<long, long> want = wx < 0 ? std::make_pair(-1L, -1L) : std::make_pair(wx, cy);
            ASSERT_EQ(Read(c), want) << dx;
          }
          ASSERT_FALSE(Failed(c.MoveY(-2)));
          ASSERT_FALSE(Failed(c.DecY()));
          long wx = RefMap(cx - 3, width, c.m_nEdgeModeX), wy = RefMap(cy - 3, height, c.m_nEdgeModeY);
          ASSERT_EQ(Read(c), (wx < 0 || wy < 0) ? std::make_pair(-1L, -1L) : std::make_pair(wx, wy));
        }
      }
    }
  }
}

TEST_P(SourcePixelCursorTest, InsideMovesUpdateTheDistances) {
  CSourcePixelCursor c(source, 4);
  ASSERT_FALSE(Failed(c.Locate(tileSize + 2, 3)));
  EXPECT_EQ(c.m_nLeft, 2);
  EXPECT_EQ(c.m_nTop, 3);
  EXPECT_EQ(c.m_nRight, tileSize - 3);
  EXPECT_EQ(c.m_nBottom, tileSize - 4);
  ASSERT_FALSE(Failed(c.MoveTo(tileSize + 4, 5)));
  EXPECT_EQ(c.m_nLeft, 4);
  EXPECT_EQ(c.m_nBottom, tileSize - 6);
  EXPECT_EQ(Read(c), std::make_pair(tileSize + 4, 5L));
  // A clamped coordinate has no distances, so the next step locates again.
  ASSERT_FALSE(Failed(c.Locate(-1, 5)));
  EXPECT_TRUE(c.m_bRemappedX);
  EXPECT_EQ(c.m_nLeft, 0);
  EXPECT_EQ(c.m_nRight, 0);
  EXPECT_EQ(Read(c), std::make_pair(0L, 5L));
  ASSERT_FALSE(Failed(c.IncX()));
  EXPECT_EQ(Read(c), std::make_pair(0L, 5L));
  ASSERT_FALSE(Failed(c.IncX()));
  EXPECT_EQ(Read(c), std::make_pair(1L, 5L));
  EXPECT_FALSE(c.m_bRemappedX);
}

TEST_P(SourcePixelCursorTest, ModeNoneGivesNoPixelAndUsesASlot) {
  CSourcePixelCursor c(source, 2);
  c.m_nEdgeModeX = 0;
  ASSERT_FALSE(Failed(c.Locate(-1, 0)));
  EXPECT_EQ(c.GetPixelPtr(), nullptr);
  EXPECT_EQ(c.m_nUsed, 1);
  ASSERT_FALSE(Failed(c.Locate(0, 0)));
  EXPECT_EQ(c.m_nUsed, 2);
  IPlavexTile* t0 = nullptr;
  ASSERT_FALSE(Failed(source->GetTile(0, 0, &t0)));
  EXPECT_EQ(t0->GetLockCount(), 1);
  // A second outside position takes a new empty entry, pushing out tile 0.
  ASSERT_FALSE(Failed(c.Locate(width, 0)));
  EXPECT_EQ(c.GetPixelPtr(), nullptr);
  ASSERT_FALSE(Failed(c.Locate(-3, 0)));
  EXPECT_EQ(t0->GetLockCount(), 0);
}

TEST_P(SourcePixelCursorTest, LeastRecentlyUsedTileIsUnlockedFirst) {
  IPlavexImage* wide = Keep(zrtest::MakeImage(manager, 5 * tileSize, 1, plavex::kCsRgb16, FillXY));
  ASSERT_NE(wide, nullptr);
  IPlavexTile* tiles[5];
  for (long i = 0; i < 5; ++i) ASSERT_FALSE(Failed(wide->GetTile(i, 0, &tiles[i])));
  {
    CSourcePixelCursor c(0, wide, 4);
    for (long i = 0; i < 4; ++i) ASSERT_FALSE(Failed(c.Locate(i * tileSize, 0)));
    for (long i = 0; i < 4; ++i) EXPECT_EQ(tiles[i]->GetLockCount(), 1) << i;
    ASSERT_FALSE(Failed(c.Locate(4 * tileSize, 0)));
    EXPECT_EQ(tiles[0]->GetLockCount(), 0);
    EXPECT_EQ(tiles[4]->GetLockCount(), 1);
    ASSERT_FALSE(Failed(c.Locate(0, 0)));
    EXPECT_EQ(tiles[0]->GetLockCount(), 1);
    EXPECT_EQ(tiles[1]->GetLockCount(), 0);
    // A hit moves the tile to the front: tile 2 is now the oldest but one.
    ASSERT_FALSE(Failed(c.Locate(2 * tileSize + 1, 0)));
    ASSERT_FALSE(Failed(c.Locate(tileSize, 0)));
    EXPECT_EQ(tiles[3]->GetLockCount(), 0);
    EXPECT_EQ(tiles[2]->GetLockCount(), 1);
  }
  for (long i = 0; i < 5; ++i) EXPECT_EQ(tiles[i]->GetLockCount(), 0) << i;
}

TEST_P(SourcePixelCursorTest, OnePixelAxesMirrorToZero) {
  IPlavexImage* dot = Keep(zrtest::MakeImage(manager, 1, 1, plavex::kCsRgb16, FillXY));
  ASSERT_NE(dot, nullptr);
  CSourcePixelCursor c(dot, 4);
  c.m_nEdgeModeX = c.m_nEdgeModeY = -1;
  for (long v : {-5L, -1L, 1L, 7L, 1000000L}) {
    ASSERT_FALSE(Failed(c.Locate(v, -v)));
    EXPECT_EQ(Read(c), std::make_pair(0L, 0L)) << v;
    ASSERT_FALSE(Failed(c.IncX()));
    EXPECT_EQ(Read(c), std::make_pair(0L, 0L)) << v;
  }
}

// The same walks over the same image read the same pixels whatever the tile
// size.
TEST(SourcePixelCursorTileSizeTest, TileSizesReadIdentically) {
  std::vector<std::vector<long>> reads;
  for (long ts : {16L, 256L}) {
    IPlavexManager* manager = zrtest::MakeManager(ts);
    ASSERT_NE(manager, nullptr);
    IPlavexImage* image = zrtest::MakeImage(manager, 301, 37, plavex::kCsRgb16, FillXY);
    ASSERT_NE(image, nullptr);
    std::vector<long> seen;
    for (long mode : {1L, 2L, -1L, 0L}) {
      CSourcePixelCursor c(image, 6);
      c.m_nEdgeModeX = c.m_nEdgeModeY = mode;
      for (long y = -20; y < 60; y += 3) {
        ASSERT_FALSE(Failed(c.Locate(-40, y)));
        for (long x = -40; x < 340; ++x) {
          const BYTE* p = c.GetPixelPtr();
          uint16_t v[2] = {0xFFFF, 0xFFFF};
          if (p) std::memcpy(v, p, 4);
          seen.push_back(v[0] << 16 | v[1]);
          ASSERT_FALSE(Failed(c.IncX()));
        }
      }
    }
    reads.push_back(seen);
    image->Destroy();
    manager->Release();
  }
  EXPECT_EQ(reads[0], reads[1]);
}

TEST(SourcePixelCursorErrorTest, MissingSourceFails) {
  CSourcePixelCursor none(nullptr, 4);
  EXPECT_EQ(ErrorCode(none.Locate(0, 0)), kPlavexErrNoSource);
}

INSTANTIATE_TEST_SUITE_P(TileSizes, SourcePixelCursorTest, ZR_TILE_SIZES);
