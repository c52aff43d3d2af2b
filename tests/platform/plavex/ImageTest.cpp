// Tiled images over 37 x 23 pixels in 1-bit grey and 8-bit RGB, with tiles
// of 16 and of 256.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PlavexTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using plavextest::Fails;
using plavextest::Ok;

namespace {

// With tiles of 16, 37 x 23 gives columns 16, 16 and 5 pixels wide and rows 16 and 7 high; with
// tiles of 256, one clipped tile holds it all. Neither number is a multiple of 8, so a 1-bit row
// of the whole image ends inside a byte, with 37 bits in 5 bytes.
constexpr long kWidth = 37;
constexpr long kHeight = 23;

// One parameter set of the fixture. bpp has to be the pixel depth of colorSpace: the image is
// given only colorSpace, while the tests work out their expected strides and bit positions from
// bpp.
struct Geometry {
  long tileSize;
  long colorSpace;
  long bpp;
};

// Gives names such as Tile16Grey1. gtest requires these names to be unique and alphanumeric, so a
// geometry with a third depth would need a name of its own here.
std::string GeometryName(const ::testing::TestParamInfo<Geometry>& info) {
  return "Tile" + std::to_string(info.param.tileSize) + (info.param.bpp == 1 ? "Grey1" : "Rgb8");
}

// Bits count from the most significant bit of each byte: bit 10 is in byte 1, shifted right by 7 -
// 2 = 5.
int GetBit(const uint8_t* row, long bit) { return (row[bit / 8] >> (7 - bit % 8)) & 1; }

// Deterministic content for pixel bits of a buffer row.
int PatternBit(long y, long bit) { return ((y * 7 + bit * 3 + (bit >> 3)) % 5) < 2; }

// Each test gets its own manager and one plain image that already has its colour space and size,
// so a test begins with tiles in place but nothing written to them.
class ImageTest : public ::testing::TestWithParam<Geometry> {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves SetUp at once and gtest then skips the test body but still runs
    // TearDown, which is why TearDown checks both pointers for null.
    ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&m_manager, PlavexFile(), 0,
                                                             GetParam().tileSize)));
    ASSERT_TRUE(Ok(m_manager->CreateImage(&m_image, IPlavexImage::kUsagePlain)));
    ASSERT_TRUE(Ok(m_image->SetColorSpace(GetParam().colorSpace)));
    ASSERT_TRUE(Ok(m_image->SetSize(kWidth, kHeight)));
  }
  void TearDown() override {
    if (m_image) m_image->Destroy();
    if (m_manager) m_manager->Release();
  }

  long Ts() const { return GetParam().tileSize; }
  long Bpp() const { return GetParam().bpp; }
  // Division rounded up, so that a partial tile counts: (37 + 15) / 16 = 3 columns and (23 + 15) /
  // 16 = 2 rows for tiles of 16, and 1 x 1 for tiles of 256.
  long Columns() const { return (kWidth + Ts() - 1) / Ts(); }
  long Rows() const { return (kHeight + Ts() - 1) / Ts(); }
  // Image coordinates with right and bottom exclusive. Tile (2, 1) of size 16 would end at 48, 32
  // and is cut to 32, 16, 37, 23.
  CPlavexRect ExpectedTileRect(long c, long r) const {
    return CPlavexRect(c * Ts(), r * Ts(), std::min((c + 1) * Ts(), kWidth),
                       std::min((r + 1) * Ts(), kHeight));
  }
  // A buffer of rect filled with the pattern, rows rowBytes apart.
  std::vector<uint8_t> Pattern(const CPlavexRect& rect, long rowBytes) const {
    // The bytes beyond each row's pixels keep 0xEE, as do the spare bits of its last byte, so
    // padding that got into the image would show up as nonzero content.
    std::vector<uint8_t> buf((size_t)(rowBytes * rect.Height()), 0xEE);
    for (long y = 0; y < rect.Height(); ++y) {
      uint8_t* row = buf.data() + y * rowBytes;
      for (long b = 0; b < rect.Width() * Bpp(); ++b) {
        uint8_t m = (uint8_t)(0x80 >> (b % 8));
        // The pattern is taken at image coordinates, not buffer coordinates. A given pixel
        // therefore has the same bits whichever rectangle it was written through, and tests can
        // check it with PatternBit(y, x * Bpp() + k).
        if (PatternBit(y + rect.top, b + rect.left * Bpp()))
          row[b / 8] |= m;
        else
          row[b / 8] &= (uint8_t)~m;
      }
    }
    return buf;
  }

  // Both raw pointers are owned by the fixture and given up in TearDown; tests must not destroy or
  // release them.
  IPlavexManager* m_manager = nullptr;
  IPlavexImage* m_image = nullptr;
};

TEST_P(ImageTest, TilesAreClippedAtTheRightAndBottomEdges) {
  long size = 0;
  ASSERT_TRUE(Ok(m_image->GetTileSize(&size)));
  EXPECT_EQ(size, Ts());
  for (long r = 0; r < Rows(); ++r) {
    for (long c = 0; c < Columns(); ++c) {
      bool exists = false;
      ASSERT_TRUE(Ok(m_image->TileExists(c, r, &exists)));
      EXPECT_TRUE(exists);
      IPlavexTile* tile = nullptr;
      ASSERT_TRUE(Ok(m_image->GetTile(c, r, &tile)));
      PlavexRect rect;
      ASSERT_TRUE(Ok(tile->GetRect(&rect)));
      EXPECT_EQ(CPlavexRect(rect), ExpectedTileRect(c, r)) << "tile " << c << "," << r;
      EXPECT_TRUE(tile->IsInvalid());  // new tiles are wholly invalid
      IPlavexTileID id;
      ASSERT_TRUE(Ok(tile->GetID(&id)));
      // Tile indexes run row by row: with 3 columns, tile (2, 1) has index 1 * 3 + 2 = 5.
      EXPECT_EQ(id.index, r * Columns() + c);
      IPlavexTile* byId = nullptr;
      ASSERT_TRUE(Ok(m_image->GetTile(id, &byId)));
      // Lookup by ID and by position must lead to the same tile object, since locks and validity
      // are kept per tile.
      EXPECT_EQ(byId, tile);
    }
  }
  bool exists = true;
  // One past the last column or row is a normal question with the answer false, not an error.
  // exists starts as true so that a call which leaves it alone is noticed.
  ASSERT_TRUE(Ok(m_image->TileExists(Columns(), 0, &exists)));
  EXPECT_FALSE(exists);
  ASSERT_TRUE(Ok(m_image->TileExists(0, Rows(), &exists)));
  EXPECT_FALSE(exists);
}

TEST_P(ImageTest, TileRowsArePaddedToFourBytesAndEqualGetRowBytes) {
  // Bits are rounded up to whole 32-bit words. A tile of 16 takes (16 + 31) / 32 * 4 = 4 bytes a
  // row in 1-bit grey and (384 + 31) / 32 * 4 = 48 in RGB.
  long expected = (Ts() * Bpp() + 31) / 32 * 4;
  long rowBytes = 0;
  ASSERT_TRUE(Ok(m_image->GetRowBytes(&rowBytes)));
  EXPECT_EQ(rowBytes, expected);
  EXPECT_EQ(rowBytes % 4, 0);
  // The edge tile holds a full-size buffer too: its last byte is writable.
  long c = Columns() - 1, r = Rows() - 1;
  void* data = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  ASSERT_TRUE(Ok(m_image->LockTile(&data, c, r, &header)));
  ASSERT_NE(data, nullptr);
  ASSERT_NE(header, nullptr);
  // The header describes the full tile, not the clipped part: with tiles of 16 the edge tile shows
  // 5 columns of the image, yet biWidth is 16.
  EXPECT_EQ(header->biWidth, Ts());
  EXPECT_EQ((long)header->biBitCount, Bpp());
  EXPECT_EQ((long)header->biSizeImage, expected * Ts());
  static_cast<uint8_t*>(data)[expected * Ts() - 1] = 0x5A;
  IPlavexTile* tile = nullptr;
  ASSERT_TRUE(Ok(m_image->GetTile(c, r, &tile)));
  long tileRowBytes = 0;
  ASSERT_TRUE(Ok(tile->GetRowBytes(&tileRowBytes)));
  EXPECT_EQ(tileRowBytes, expected);
  ASSERT_TRUE(Ok(m_image->UnlockTile(c, r)));
}

// Checks a grid against the tiles that the clipped rectangle covers.
void ExpectGrid(const IPlavexTileGrid* grid, const CPlavexRect& clipped, long ts) {
  // right is exclusive, so the last column comes from right - 1. For 15..17 and tiles of 16, c0 is
  // 0 and c1 is 16 / 16 = 1; a right edge of 16 would still end in column 0.
  long c0 = clipped.left / ts, c1 = (clipped.right - 1) / ts;
  long r0 = clipped.top / ts, r1 = (clipped.bottom - 1) / ts;
  // The counts are fatal because the loops below index cells by them. A fatal failure only leaves
  // this helper, and the calling test goes on.
  ASSERT_EQ(grid->GetColumns(), c1 - c0 + 1);
  ASSERT_EQ(grid->GetRows(), r1 - r0 + 1);
  EXPECT_EQ(grid->GetFirstColumn(), c0);
  EXPECT_EQ(grid->GetFirstRow(), r0);
  EXPECT_EQ(grid->GetLeftMargin(), clipped.left - c0 * ts);
  EXPECT_EQ(grid->GetTopMargin(), clipped.top - r0 * ts);
  EXPECT_EQ(grid->GetFirstRowOffset(), clipped.top - r0 * ts);
  // The margin runs to the visible edge of the last tile, not to its full size. When clipped ends
  // at 37, column 2 gives min(48, 37) - 37 = 0 and not 11.
  EXPECT_EQ(grid->GetRightMargin(), std::min((c1 + 1) * ts, kWidth) - clipped.right);
  EXPECT_EQ(grid->GetBottomMargin(), std::min((r1 + 1) * ts, kHeight) - clipped.bottom);
  long covered = 0;
  for (long r = 0; r < grid->GetRows(); ++r) {
    for (long c = 0; c < grid->GetColumns(); ++c) {
      PlavexRect tileRect, clip;
      ASSERT_TRUE(Ok(grid->GetTileRect(c, r, &tileRect)));
      ASSERT_TRUE(Ok(grid->GetClipRect(c, r, &clip)));
      // Cell (c, r) counts from the first tile of the grid, while its rectangles are in image
      // coordinates, hence the c0 and r0 added here.
      CPlavexRect expectedTile((c0 + c) * ts, (r0 + r) * ts, std::min((c0 + c + 1) * ts, kWidth),
                               std::min((r0 + r + 1) * ts, kHeight));
      EXPECT_EQ(CPlavexRect(tileRect), expectedTile);
      EXPECT_EQ(CPlavexRect(clip), expectedTile.Intersect(clipped));
      covered += CPlavexRect(clip).Width() * CPlavexRect(clip).Height();
    }
  }
  // The clip rectangles must cover the area with no gap or overlap. The rectangle 15, 15, 17, 17
  // over tiles of 16 falls into four cells of one pixel each, and 4 is 2 * 2.
  EXPECT_EQ(covered, clipped.Width() * clipped.Height());
}

TEST_P(ImageTest, MapRectGridsAreClippedToTheImage) {
  // Each pair is the rectangle asked for and the one the grid should report. The cases are the
  // whole image, one running over the bottom right, one starting at negative coordinates, one
  // around the corner where four tiles of 16 meet, and the last pixel alone.
  const CPlavexRect cases[][2] = {
      {CPlavexRect(0, 0, kWidth, kHeight), CPlavexRect(0, 0, kWidth, kHeight)},
      {CPlavexRect(30, 20, 40, 30), CPlavexRect(30, 20, kWidth, kHeight)},
      {CPlavexRect(-5, -3, 17, 18), CPlavexRect(0, 0, 17, 18)},
      {CPlavexRect(15, 15, 17, 17), CPlavexRect(15, 15, 17, 17)},
      {CPlavexRect(36, 22, 37, 23), CPlavexRect(36, 22, 37, 23)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rect " << c[0].left << "," << c[0].top << ","
                                      << c[0].right << "," << c[0].bottom);
    IPlavexTileGrid* grid = nullptr;
    ASSERT_TRUE(Ok(m_image->MapRect(&grid, c[0])));
    ASSERT_NE(grid, nullptr);
    PlavexRect r;
    ASSERT_TRUE(Ok(grid->GetRect(&r)));
    EXPECT_EQ(CPlavexRect(r), c[1]);
    EXPECT_EQ(grid->GetSource(), m_image);
    ExpectGrid(grid, c[1], Ts());
    // Grid cells lock the tiles of the image.
    void* data = nullptr;
    PlavexRect tileRect, clip;
    long rowBytes = 0;
    // The last cell is the one most likely to be clipped on both sides, and its indexes are
    // relative to the grid, not to the image.
    long lastC = grid->GetColumns() - 1, lastR = grid->GetRows() - 1;
    ASSERT_TRUE(Ok(m_image->LockTile(&data, &tileRect, &clip, &rowBytes, grid, lastC, lastR,
                                     nullptr)));
    EXPECT_EQ(CPlavexRect(tileRect),
              ExpectedTileRect(grid->GetFirstColumn() + lastC, grid->GetFirstRow() + lastR));
    IPlavexTile* tile = nullptr;
    ASSERT_TRUE(Ok(grid->GetTile(lastC, lastR, &tile)));
    // The tile fetched from the grid counts the lock made through the image, so both refer to one
    // tile and one lock count.
    EXPECT_EQ(tile->GetLockCount(), 1);
    ASSERT_TRUE(Ok(m_image->UnlockTile(grid, lastC, lastR)));
    EXPECT_EQ(tile->GetLockCount(), 0);
    // The caller owns the grid from MapRect. It is released after the unlock, which still takes it
    // as an argument to find the tile.
    grid->Release();
  }
}

TEST_P(ImageTest, MapRectOutsideTheImageGivesAnEmptyGrid) {
  // The first two begin exactly at the exclusive right and bottom edges, the third ends at 0, 0,
  // and the last lies inside the image but has no width. All of them must succeed with an empty
  // grid and not fail.
  const CPlavexRect outside[] = {CPlavexRect(37, 0, 50, 10), CPlavexRect(0, 23, 10, 30),
                                 CPlavexRect(-10, -10, 0, 0), CPlavexRect(5, 5, 5, 9)};
  for (const CPlavexRect& rect : outside) {
    IPlavexTileGrid* grid = nullptr;
    ASSERT_TRUE(Ok(m_image->MapRect(&grid, rect)));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 0);
    EXPECT_EQ(grid->GetRows(), 0);
    bool exists = true;
    ASSERT_TRUE(Ok(grid->TileExists(0, 0, &exists)));
    EXPECT_FALSE(exists);
    IPlavexTile* tile = nullptr;
    // Asking whether a cell exists is allowed on an empty grid, but fetching the cell is an error.
    EXPECT_TRUE(Fails(grid->GetTile(0, 0, &tile), 1014));
    grid->Release();
  }
}

TEST_P(ImageTest, EveryTileIsInvalidAfterSetSize) {
  long rowBytes = 0;
  CPlavexRect all(0, 0, kWidth, kHeight);
  ASSERT_TRUE(Ok(m_image->GetDataSize(all, &rowBytes, nullptr)));
  std::vector<uint8_t> buf = Pattern(all, rowBytes);
  // The tiles are made valid first; new tiles start out invalid, so without this step the loop
  // below could not show that SetSize is what invalidates them.
  ASSERT_TRUE(Ok(m_image->SetData(buf.data(), rowBytes, all)));
  for (long r = 0; r < Rows(); ++r)
    for (long c = 0; c < Columns(); ++c) {
      IPlavexTile* t = nullptr;
      ASSERT_TRUE(Ok(m_image->GetTile(c, r, &t)));
      EXPECT_TRUE(t->IsValid());
    }
  // The first entry repeats the current size: even a call that changes nothing must invalidate.
  // The second grows the image and the third shrinks it back.
  const long sizes[][2] = {{kWidth, kHeight}, {40, 30}, {kWidth, kHeight}};
  for (const auto& s : sizes) {
    ASSERT_TRUE(Ok(m_image->SetSize(s[0], s[1])));
    // Worked out from s, since Columns() and Rows() know only kWidth and kHeight.
    long cols = (s[0] + Ts() - 1) / Ts(), rows = (s[1] + Ts() - 1) / Ts();
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < cols; ++c) {
        IPlavexTile* t = nullptr;
        ASSERT_TRUE(Ok(m_image->GetTile(c, r, &t)));
        EXPECT_TRUE(t->IsInvalid()) << c << "," << r;
        PlavexRect invalid, rect;
        EXPECT_TRUE(t->GetInvalidRect(&invalid));
        ASSERT_TRUE(Ok(t->GetRect(&rect)));
        // The invalid rectangle is the tile's own clipped rectangle, so it does not reach past the
        // image at the edges.
        EXPECT_EQ(CPlavexRect(invalid), CPlavexRect(rect));
      }
  }
}

TEST_P(ImageTest, SetDataAndGetDataOfARectangleRoundTrip) {
  // The left edge at 3 puts 1-bit pixels at another bit offset in the tile than in the caller's
  // buffer, so bits have to be shifted on the way in and out. With tiles of 16 the rectangle also
  // crosses tile borders in both directions.
  const CPlavexRect rect(3, 5, 35, 21);
  long need = (rect.Width() * Bpp() + 7) / 8;
  // For 1-bit grey, need is 4 bytes and the strides are 9 and 7; for RGB, need is 96 and they are
  // 101 and 99. None is a multiple of 4 and the two differ, so a stride assumed instead of taken
  // from the argument fails.
  long inRowBytes = need + 5, outRowBytes = need + 3;  // callers' own strides
  std::vector<uint8_t> in = Pattern(rect, inRowBytes);
  ASSERT_TRUE(Ok(m_image->SetData(in.data(), inRowBytes, rect)));

  std::vector<uint8_t> out((size_t)(outRowBytes * rect.Height()), 0xCC);
  ASSERT_TRUE(Ok(m_image->GetData(out.data(), outRowBytes, rect)));
  for (long y = 0; y < rect.Height(); ++y) {
    // Only the pixel bits are compared, because the two buffers have different strides and
    // different filler bytes.
    for (long b = 0; b < rect.Width() * Bpp(); ++b)
      ASSERT_EQ(GetBit(out.data() + y * outRowBytes, b), GetBit(in.data() + y * inRowBytes, b))
          << "row " << y << " bit " << b;
    EXPECT_EQ(out[(size_t)(y * outRowBytes + need)], 0xCC);  // nothing beyond the row
  }

  // The whole image reads the rectangle back in place and 0 around it.
  long allRowBytes = 0, allSize = 0;
  CPlavexRect all(0, 0, kWidth, kHeight);
  ASSERT_TRUE(Ok(m_image->GetDataSize(all, &allRowBytes, &allSize)));
  // The suggested stride follows the same four-byte padding as a tile but for the width asked
  // about: (37 + 31) / 32 * 4 = 8 bytes in 1-bit grey and (888 + 31) / 32 * 4 = 112 in RGB.
  EXPECT_EQ(allRowBytes, (kWidth * Bpp() + 31) / 32 * 4);
  EXPECT_EQ(allSize, allRowBytes * kHeight);
  std::vector<uint8_t> whole((size_t)allSize, 0xCC);
  ASSERT_TRUE(Ok(m_image->GetData(whole.data(), allRowBytes, all)));
  for (long y = 0; y < kHeight; ++y)
    for (long x = 0; x < kWidth; ++x)
      for (long k = 0; k < Bpp(); ++k) {
        int got = GetBit(whole.data() + y * allRowBytes, x * Bpp() + k);
        // The buffer was filled with 0xCC, so a 0 outside the rectangle shows that GetData writes
        // zeros for pixels nobody has set and does not skip them.
        int want = rect.Contains(x, y) ? PatternBit(y, x * Bpp() + k) : 0;
        ASSERT_EQ(got, want) << "pixel " << x << "," << y;
      }

  // Tiles wholly inside the rectangle became valid; partly covered ones
  // keep only the rest invalid.
  for (long r = 0; r < Rows(); ++r)
    for (long c = 0; c < Columns(); ++c) {
      IPlavexTile* t = nullptr;
      ASSERT_TRUE(Ok(m_image->GetTile(c, r, &t)));
      CPlavexRect tr = ExpectedTileRect(c, r);
      // With tiles of 16, tile (1, 0) spans 16..32 by 0..16 but its rows 0 to 4 were not written,
      // so it is only partly covered.
      if (rect.Contains(tr)) {
        EXPECT_TRUE(t->IsValid());
      } else {
        // IsInvalid is not the opposite of IsValid: it holds only when the whole tile is invalid,
        // so a partly written tile answers false to both.
        EXPECT_FALSE(t->IsValid());
        EXPECT_FALSE(t->IsInvalid());
      }
    }
}

TEST_P(ImageTest, PixelsReadAndWriteAtTheEdges) {
  // Two opposite corners, the top right corner, and (15, 16) and (16, 15), which lie in different
  // tiles on either side of a tile corner when tiles are 16 wide.
  const long points[][2] = {{0, 0}, {36, 22}, {15, 16}, {16, 15}, {36, 0}};
  for (const auto& p : points) {
    PlavexPixel px;
    // The comparisons below cover the whole data array, so the bytes this colour space does not
    // use need a known value.
    std::memset(&px, 0, sizeof px);
    px.colorSpace = GetParam().colorSpace;
    if (Bpp() == 1)
      px.data[0] = 1;
    else
      px.data[0] = 0x11, px.data[1] = (uint8_t)p[0], px.data[2] = (uint8_t)p[1];
    ASSERT_TRUE(Ok(m_image->SetPixel(p[0], p[1], px)));
    PlavexPixel back, viaTiles;
    ASSERT_TRUE(Ok(m_image->GetPixel(p[0], p[1], &back)));
    // The qualified name skips virtual dispatch and runs the base class's own GetPixel, which must
    // agree with the one the image provides.
    ASSERT_TRUE(Ok(m_image->IPlavexDataSource::GetPixel(p[0], p[1], &viaTiles)));
    EXPECT_EQ(std::memcmp(back.data, px.data, sizeof px.data), 0);
    EXPECT_EQ(std::memcmp(viaTiles.data, px.data, sizeof px.data), 0);
    EXPECT_EQ(back.colorSpace, GetParam().colorSpace);
  }
  // Packed neighbours keep their bits.
  PlavexPixel left;
  // In 1-bit grey, pixel (1, 0) shares its byte with pixel (0, 0), which was set to 1. It was
  // never written and must still read 0.
  ASSERT_TRUE(Ok(m_image->GetPixel(1, 0, &left)));
  EXPECT_EQ(left.data[0], 0);
}

TEST_P(ImageTest, NestedLocksPinTheTileData) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_TRUE(Ok(m_image->LockTile(&first, 0, 0, nullptr)));
  // The second lock names the same tile by its ID; both ways must count on one tile and give one
  // address.
  ASSERT_TRUE(Ok(m_image->LockTile(&second, IPlavexTileID(0), nullptr)));
  EXPECT_EQ(first, second);
  IPlavexTile* tile = nullptr;
  ASSERT_TRUE(Ok(m_image->GetTile(0, 0, &tile)));
  EXPECT_EQ(tile->GetLockCount(), 2);
  EXPECT_TRUE(tile->HasData());

  // Another colour space needs another buffer: the locked one stays usable
  // for its holders until the last unlock.
  long rowBytes = (Ts() * Bpp() + 31) / 32 * 4;
  ASSERT_TRUE(Ok(m_image->SetColorSpace(Bpp() == 1 ? plavex::kCsRgb16 : plavex::kCsBilevel)));
  // Writes over the whole old buffer while two locks still hold it. This is allowed only before
  // those locks are given back.
  std::memset(first, 0x77, (size_t)(rowBytes * Ts()));
  void* third = nullptr;
  ASSERT_TRUE(Ok(m_image->LockTile(&third, 0, 0, nullptr)));
  EXPECT_NE(third, first);
  // The count belongs to the tile and not to a buffer: two locks on the old buffer and one on the
  // new one make 3.
  EXPECT_EQ(tile->GetLockCount(), 3);
  // The three locks are undone by position, by ID and on the tile itself, and each lowers the same
  // count by one.
  ASSERT_TRUE(Ok(m_image->UnlockTile(0, 0)));
  ASSERT_TRUE(Ok(m_image->UnlockTile(IPlavexTileID(0))));
  ASSERT_TRUE(Ok(tile->Unlock()));
  EXPECT_EQ(tile->GetLockCount(), 0);
  // One unlock more than there were locks is an error and does not take the count below zero
  // unnoticed.
  EXPECT_TRUE(Fails(tile->Unlock(), 1014));
}

TEST_P(ImageTest, PartOfATileCanBeInvalidated) {
  IPlavexTile* tile = nullptr;
  ASSERT_TRUE(Ok(m_image->GetTile(Columns() - 1, Rows() - 1, &tile)));
  // A new tile is wholly invalid, so it has to be validated first; otherwise the small rectangle
  // below would be lost in the larger one.
  ASSERT_TRUE(Ok(tile->Validate()));
  EXPECT_TRUE(tile->IsValid());
  PlavexRect invalid;
  EXPECT_FALSE(tile->GetInvalidRect(&invalid));
  CPlavexRect tr = ExpectedTileRect(Columns() - 1, Rows() - 1);
  // In every geometry the last tile ends at 37, 23, so this asks for 35, 20, 47, 33 and the part
  // kept is 35, 20, 37, 23.
  ASSERT_TRUE(Ok(tile->InvalidateRect(CPlavexRect(tr.right - 2, tr.bottom - 3, tr.right + 10,
                                                  tr.bottom + 10))));
  EXPECT_TRUE(tile->GetInvalidRect(&invalid));
  EXPECT_EQ(CPlavexRect(invalid), CPlavexRect(tr.right - 2, tr.bottom - 3, tr.right, tr.bottom));
  EXPECT_FALSE(tile->IsInvalid());
  // A rectangle away from the tile changes nothing.
  ASSERT_TRUE(Ok(tile->InvalidateRect(CPlavexRect(-20, -20, -10, -10))));
  EXPECT_TRUE(tile->GetInvalidRect(&invalid));
  EXPECT_EQ(CPlavexRect(invalid), CPlavexRect(tr.right - 2, tr.bottom - 3, tr.right, tr.bottom));
  ASSERT_TRUE(Ok(tile->SetValid(false)));
  EXPECT_TRUE(tile->IsInvalid());
  ASSERT_TRUE(Ok(tile->SetValid(true)));
  EXPECT_TRUE(tile->IsValid());
  ASSERT_TRUE(Ok(tile->Invalidate()));
  EXPECT_TRUE(tile->IsInvalid());
}

TEST_P(ImageTest, SetDataInAnotherOrientation) {
  // A 5 x 3 rectangle handed over turned by 90 degrees: the buffer is 3
  // pixels wide and 5 rows high.
  const CPlavexRect rect(30, 18, 35, 21);
  // A quarter turn swaps the sides, so the buffer is as wide as the rectangle is high. The
  // rectangle passed to SetData stays in image orientation.
  long bw = rect.Height(), bh = rect.Width();
  // One spare byte makes the stride differ from the packed row: 2 bytes in 1-bit grey and 10 in
  // RGB.
  long rowBytes = (bw * Bpp() + 7) / 8 + 1;
  std::vector<uint8_t> buf((size_t)(rowBytes * bh), 0);
  auto bufPixelBit = [&](long bx, long by, long k) { return (int)((bx * 3 + by * 5 + k) % 3 == 0); };
  for (long by = 0; by < bh; ++by)
    for (long bx = 0; bx < bw; ++bx)
      for (long k = 0; k < Bpp(); ++k)
        if (bufPixelBit(bx, by, k)) buf[(size_t)(by * rowBytes + (bx * Bpp() + k) / 8)] |= (uint8_t)(0x80 >> ((bx * Bpp() + k) % 8));
  for (int flip = 0; flip < 2; ++flip) {
    ASSERT_TRUE(Ok(m_image->SetData(buf.data(), rowBytes, flip != 0, 90.0, rect)));
    for (long v = 0; v < rect.Height(); ++v)
      for (long u = 0; u < rect.Width(); ++u) {
        // Mirror (when asked), then a clockwise quarter turn: pixel (u, v)
        // of the rectangle stands at (h - 1 - v, x) of the buffer.
        long x = flip ? rect.Width() - 1 - u : u;
        // Without the mirror, pixel (0, 0) of the rectangle comes from buffer pixel (2, 0); with
        // it, x becomes 4 and the pixel comes from (2, 4).
        long bx = rect.Height() - 1 - v, by = x;
        PlavexPixel px;
        ASSERT_TRUE(Ok(m_image->GetPixel(rect.left + u, rect.top + v, &px)));
        for (long k = 0; k < Bpp(); ++k) {
          // A 1-bit pixel is handed back in the lowest bit of data[0], while RGB bytes are read
          // from the most significant bit down, as in the buffer.
          int got = Bpp() == 1 ? (px.data[0] & 1) : (px.data[k / 8] >> (7 - k % 8)) & 1;
          ASSERT_EQ(got, bufPixelBit(bx, by, k)) << "flip " << flip << " pixel " << u << "," << v;
        }
      }
  }
}

TEST_P(ImageTest, SetDataTurnedByHalfAndThreeQuarters) {
  // Pixel (u, v) of a 5 x 3 rectangle, after the mirror gives x, stands at
  // (w - 1 - x, h - 1 - v) of the buffer for a half turn and at
  // (v, w - 1 - x) for three quarters.
  const CPlavexRect rect(30, 18, 35, 21);
  const long w = rect.Width(), h = rect.Height();
  // sideways marks the rotations that swap width and height. -90 must give the same result as 270,
  // so both rows use one mapping.
  const struct {
    double rotation;
    bool sideways;
  } cases[] = {{180.0, false}, {270.0, true}, {-90.0, true}};
  auto bufPixelBit = [&](long bx, long by, long k) { return (int)((bx * 3 + by * 5 + k) % 3 == 0); };
  for (const auto& tc : cases) {
    const long bw = tc.sideways ? h : w, bh = tc.sideways ? w : h;
    const long rowBytes = (bw * Bpp() + 7) / 8 + 1;
    std::vector<uint8_t> buf((size_t)(rowBytes * bh), 0);
    for (long by = 0; by < bh; ++by)
      for (long bx = 0; bx < bw; ++bx)
        for (long k = 0; k < Bpp(); ++k)
          if (bufPixelBit(bx, by, k)) buf[(size_t)(by * rowBytes + (bx * Bpp() + k) / 8)] |= (uint8_t)(0x80 >> ((bx * Bpp() + k) % 8));
    for (int flip = 0; flip < 2; ++flip) {
      ASSERT_TRUE(Ok(m_image->SetData(buf.data(), rowBytes, flip != 0, tc.rotation, rect)));
      for (long v = 0; v < h; ++v)
        for (long u = 0; u < w; ++u) {
          const long x = flip ? w - 1 - u : u;
          // Without the mirror, pixel (0, 0) comes from (4, 2) after a half turn and from (0, 4)
          // after three quarters; with it, x is 4 and they become (0, 2) and (0, 0).
          const long bx = tc.sideways ? v : w - 1 - x, by = tc.sideways ? w - 1 - x : h - 1 - v;
          PlavexPixel px;
          ASSERT_TRUE(Ok(m_image->GetPixel(rect.left + u, rect.top + v, &px)));
          for (long k = 0; k < Bpp(); ++k) {
            int got = Bpp() == 1 ? (px.data[0] & 1) : (px.data[k / 8] >> (7 - k % 8)) & 1;
            ASSERT_EQ(got, bufPixelBit(bx, by, k))
                << "rotation " << tc.rotation << " flip " << flip << " pixel " << u << "," << v;
          }
        }
    }
  }
}

// A destination pulls a region tile by tile through a source that forwards
// to the image, as a host copies a chain's output into its buffer.
TEST_P(ImageTest, ARegionPulledThroughTheGridMatchesGetData) {
  CPlavexRect all(0, 0, kWidth, kHeight);
  long allRowBytes = 0;
  ASSERT_TRUE(Ok(m_image->GetDataSize(all, &allRowBytes, nullptr)));
  std::vector<uint8_t> content = Pattern(all, allRowBytes);
  ASSERT_TRUE(Ok(m_image->SetData(content.data(), allRowBytes, all)));
  // An added width of 0 leaves the geometry as it is, so grids and tiles seen through the filter
  // must equal those of the image.
  plavextest::TestFilter forward(PLAVEX_FOURCC('f', 'w', 'd', ' '), 0);
  ASSERT_TRUE(Ok(PlavexDataConnect(m_image, &forward)));

  // A region of 28 x 17 that starts inside the first tile, so the first cells have nonzero
  // offsets: 5 columns and 3 rows.
  const CPlavexRect region(5, 3, 33, 20);
  long outRowBytes = (region.Width() * Bpp() + 7) / 8;
  std::vector<uint8_t> out((size_t)(outRowBytes * region.Height()), 0);
  IPlavexTileGrid* grid = nullptr;
  ASSERT_TRUE(Ok(forward.MapRect(&grid, region)));
  for (long r = 0; r < grid->GetRows(); ++r) {
    for (long c = 0; c < grid->GetColumns(); ++c) {
      void* data = nullptr;
      PlavexRect tile, clip;
      long rowBytes = 0;
      ASSERT_TRUE(Ok(forward.LockTile(&data, &tile, &clip, &rowBytes, grid, c, r, nullptr)));
      if (r == 0) {
        EXPECT_EQ(clip.top - tile.top, grid->GetFirstRowOffset());
      }
      if (c == 0) {
        EXPECT_EQ(clip.left - tile.left, grid->GetFirstColumnOffset());
      }
      const uint8_t* base = static_cast<const uint8_t*>(data);
      for (long y = clip.top; y < clip.bottom; ++y)
        for (long b = 0; b < (clip.right - clip.left) * Bpp(); ++b) {
          // Both are bit offsets within a row, one in the locked tile and one in the output. For
          // the second column of tiles of 16 in 1-bit grey, from starts at 0 and to at 16 - 5 =
          // 11, which is bit 3 of output byte 1.
          long from = (clip.left - tile.left) * Bpp() + b;
          long to = (clip.left - region.left) * Bpp() + b;
          // Only set bits are copied, by OR, which relies on out starting as zeros.
          if (GetBit(base + (y - tile.top) * rowBytes, from))
            out[(size_t)((y - region.top) * outRowBytes + to / 8)] |= (uint8_t)(0x80 >> (to % 8));
        }
      ASSERT_TRUE(Ok(forward.UnlockTile(grid, c, r)));
    }
  }
  grid->Release();
  std::vector<uint8_t> expected(out.size(), 0);
  ASSERT_TRUE(Ok(m_image->GetData(expected.data(), outRowBytes, region)));
  // Whole bytes are compared: in 1-bit grey the 28 pixels leave 4 spare bits in each row, which
  // are 0 in both buffers at the start and must stay so in GetData.
  EXPECT_EQ(out, expected);

  // The framework's default GetPixel reads through the forwarding source.
  PlavexPixel viaSource, direct;
  ASSERT_TRUE(Ok(forward.GetPixel(36, 22, &viaSource)));
  ASSERT_TRUE(Ok(m_image->GetPixel(36, 22, &direct)));
  EXPECT_EQ(std::memcmp(viaSource.data, direct.data, sizeof direct.data), 0);
  // The filter is a local variable and the image lives on until TearDown, so the link has to be
  // cut before this function returns.
  ASSERT_TRUE(Ok(PlavexDataDisconnect(m_image, &forward)));
}

// Each colour space is paired with its depth, as Geometry requires: 1 for kCsBilevel and 24 for
// kCsRgb8.
INSTANTIATE_TEST_SUITE_P(Geometries, ImageTest,
                         ::testing::Values(Geometry{16, plavex::kCsBilevel, 1}, Geometry{16, plavex::kCsRgb8, 24},
                                           Geometry{256, plavex::kCsBilevel, 1}, Geometry{256, plavex::kCsRgb8, 24}),
                         GeometryName);

TEST(Image, NewImageIsEmptyAndSettingsReadBack) {
  IPlavexManager* manager = nullptr;
  ASSERT_TRUE(Ok(IPlavexManager::CreateManager(&manager, PlavexFile("C:\\cache\\Zrv1.tmp"),
                                               64u << 20, 65520, 0)));
  // CreateManager takes no tile size, so this is the default; the other tests set theirs through
  // CreateManagerWithTileSize.
  EXPECT_EQ(manager->GetTileSize(), 256);
  EXPECT_EQ(manager->GetMemoryBudget(), 64ul << 20);
  EXPECT_STREQ(manager->GetCacheFile().GetPath(), "C:\\cache\\Zrv1.tmp");
  IPlavexImage* image = nullptr;
  ASSERT_TRUE(Ok(manager->CreateImage(&image, IPlavexImage::kUsageHead)));
  EXPECT_EQ(image->GetManager(), manager);
  EXPECT_EQ(image->GetUsage(), 2);
  // Starting at -1 makes sure that the zeros checked below were written by the calls.
  long w = -1, h = -1, cs = -1;
  ASSERT_TRUE(Ok(image->GetSize(&w, &h)));
  ASSERT_TRUE(Ok(image->GetColorSpace(&cs)));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(cs, 0);

  ASSERT_TRUE(Ok(image->SetResolution(300.0)));
  ASSERT_TRUE(Ok(image->SetTransform(true, -90.0, false)));
  bool flip = false;
  double rotation = 0.0, resolution = 0.0;
  ASSERT_TRUE(Ok(image->GetTransform(&flip, &rotation)));
  ASSERT_TRUE(Ok(image->GetResolution(&resolution)));
  EXPECT_TRUE(flip);
  // Rotations are brought into the range from 0 up to 360, so -90 reads back as 270.
  EXPECT_EQ(rotation, 270.0);
  EXPECT_EQ(resolution, 300.0);
  // Relative with a flip: the flip toggles and the rotation is reflected.
  ASSERT_TRUE(Ok(image->SetTransform(true, 90.0, true)));
  ASSERT_TRUE(Ok(image->GetTransform(&flip, &rotation)));
  EXPECT_FALSE(flip);
  EXPECT_EQ(rotation, 180.0);
  // Without a flip the angles just add up: 180 + 270 = 450, which wraps to 90.
  ASSERT_TRUE(Ok(image->SetTransform(false, 270.0, true)));
  ASSERT_TRUE(Ok(image->GetRotation(&rotation)));
  EXPECT_EQ(rotation, 90.0);

  PlavexPalette pal;
  pal.count = 2;
  pal.colors[0] = 0x000000;
  pal.colors[1] = 0xFFFFFF;
  ASSERT_TRUE(Ok(image->SetPalette(&pal)));
  PlavexPalette back;
  ASSERT_TRUE(Ok(image->GetPalette(&back)));
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.colors[1], 0xFFFFFFu);

  IPlavexImage* other = nullptr;
  ASSERT_TRUE(Ok(manager->CreateImage(&other, IPlavexImage::kUsageCache)));
  EXPECT_NE(other->GetID(), image->GetID());
  other->Destroy();
  image->Destroy();
  manager->Release();
}

TEST(Image, ManagerOutlivesItsImagesAfterRelease) {
  IPlavexManager* manager = nullptr;
  ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 0, 16)));
  IPlavexImage* image = nullptr;
  ASSERT_TRUE(Ok(manager->CreateImage(&image, 0)));
  // Gives up the caller's hold while an image still depends on the manager. From here on the
  // manager is reached only through the image, and Release is not called again.
  manager->Release();
  EXPECT_EQ(image->GetManager()->GetTileSize(), 16);  // still there
  image->Destroy();                                   // the manager goes with it
}

TEST(Image, SixteenBitSamplesAreKeptInHostOrder) {
  IPlavexManager* manager = nullptr;
  ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 0, 16)));
  IPlavexImage* image = nullptr;
  ASSERT_TRUE(Ok(manager->CreateImage(&image, 0)));
  ASSERT_TRUE(Ok(image->SetColorSpace(plavex::kCsGrey16)));
  ASSERT_TRUE(Ok(image->SetSize(20, 3)));
  uint16_t row[20];
  // The high and low byte of each sample differ, so a byte swap would show: sample 18 is 0x1234 +
  // 0x1212 = 0x2446.
  for (int i = 0; i < 20; ++i) row[i] = (uint16_t)(0x1234 + i * 0x0101);
  // Fills row 1 only, with a stride of 40 bytes, which is exactly the 20 samples.
  ASSERT_TRUE(Ok(image->SetData(row, sizeof row, CPlavexRect(0, 1, 20, 2))));
  void* data = nullptr;
  ASSERT_TRUE(Ok(image->LockTile(&data, 1, 0, nullptr)));
  long rowBytes = 0;
  ASSERT_TRUE(Ok(image->GetRowBytes(&rowBytes)));
  EXPECT_EQ(rowBytes, 32);
  uint16_t v;
  // Tile (1, 0) begins at pixel 16, so pixel 18 is its third sample: 32 bytes for row 0 plus 2 * 2
  // gives offset 36. memcpy avoids reading a uint16_t through a byte pointer.
  std::memcpy(&v, static_cast<uint8_t*>(data) + rowBytes + 2 * 2, 2);  // pixel 18 of row 1
  EXPECT_EQ(v, row[18]);
  ASSERT_TRUE(Ok(image->UnlockTile(1, 0)));
  image->Destroy();
  manager->Release();
}

}  // namespace
