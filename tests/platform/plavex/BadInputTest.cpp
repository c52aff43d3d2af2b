// Bad input to the framework gives error chains, never a crash.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "PlavexTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using plavextest::Fails;
using plavextest::Ok;

namespace {

// Gives each test a fresh manager and a 24-bit image of 37 x 23 in tiles of 16. Neither side
// divides by 16, so the last column of tiles holds only 5 pixels of the image and the last row
// only 7. Column 37 and row 23 are the first outside.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&m_manager, PlavexFile(), 0, 16)));
    ASSERT_TRUE(Ok(m_manager->CreateImage(&m_image, 0)));
    ASSERT_TRUE(Ok(m_image->SetColorSpace(plavex::kCsRgb8)));
    ASSERT_TRUE(Ok(m_image->SetSize(37, 23)));
  }
  void TearDown() override {
    m_image->Destroy();
    m_manager->Release();
  }
  IPlavexManager* m_manager = nullptr;
  IPlavexImage* m_image = nullptr;
};

TEST_F(BadInput, RectanglesOutsideTheImageAreRefused) {
  std::vector<uint8_t> buf(64 * 64 * 3, 0);
  // Right and bottom are exclusive: 38 is refused on an image 37 wide, while the 23 in the same
  // rectangle is allowed. The last entry lies next to the largest 32-bit signed number, where a
  // check that adds to a coordinate before it compares could wrap round.
  const CPlavexRect bad[] = {
      CPlavexRect(30, 20, 38, 23),  // one column too far
      CPlavexRect(0, 0, 37, 24),    // one row too far
      CPlavexRect(-1, 0, 5, 5),     // left of the image
      CPlavexRect(10, 10, 5, 12),   // right before left
      CPlavexRect(0, 5, 4, 2),      // bottom above top
      CPlavexRect(0x7FFFFFF0, 0, 0x7FFFFFFF, 1),
  };
  for (const CPlavexRect& r : bad) {
    long rowBytes = 0;
    EXPECT_TRUE(Fails(m_image->SetData(buf.data(), 64 * 3, r), 1014));
    EXPECT_TRUE(Fails(m_image->SetData(buf.data(), 64 * 3, true, 180.0, r), 1014));
    EXPECT_TRUE(Fails(m_image->GetData(buf.data(), 64 * 3, r), 1014));
    EXPECT_TRUE(Fails(m_image->GetDataSize(r, &rowBytes, nullptr), 1014));
  }
  IPlavexTileGrid* grid = nullptr;
  // MapRect gets only the reversed rectangle here. One that merely reaches past the image is no
  // error for it: the image without size further down gives a grid of no columns.
  EXPECT_TRUE(Fails(m_image->MapRect(&grid, CPlavexRect(10, 10, 5, 12)), 1014));
  EXPECT_EQ(grid, nullptr);
  PlavexPixel px = {};
  EXPECT_TRUE(Fails(m_image->GetPixel(37, 0, &px), 1014));
  EXPECT_TRUE(Fails(m_image->SetPixel(0, -1, px), 1014));
  // The qualified name calls the default in the base class without virtual dispatch, so that
  // version has to check the range too.
  EXPECT_TRUE(Fails(m_image->IPlavexDataSource::GetPixel(0, 23, &px), 1014));
}

TEST_F(BadInput, ShortRowsAndOddRotationsAreRefused) {
  std::vector<uint8_t> buf(37 * 3 * 23, 0);
  CPlavexRect r(0, 0, 37, 23);
  // A row of 37 pixels at 3 bytes takes 111 bytes, so 110 is one too few.
  EXPECT_TRUE(Fails(m_image->SetData(buf.data(), 37 * 3 - 1, r), 1014));
  EXPECT_TRUE(Fails(m_image->GetData(buf.data(), 37 * 3 - 1, r), 1014));
  EXPECT_TRUE(Fails(m_image->SetData(buf.data(), -1, r), 1014));
  // Turned by 90 degrees, the rows in the buffer run along the image's height: 23 * 3 = 69 bytes
  // are needed and 68 are given.
  EXPECT_TRUE(Fails(m_image->SetData(buf.data(), 23 * 3 - 1, false, 90.0, r), 1014));
  // The row length is good from here on, so the angle alone causes the refusal. 45 is no quarter
  // turn, and a loop that brought an angle into range by subtracting would never end on infinity.
  EXPECT_TRUE(Fails(m_image->SetData(buf.data(), 37 * 3, false, 45.0, r), 1014));
  EXPECT_TRUE(Fails(m_image->SetData(buf.data(), 37 * 3, false, std::numeric_limits<double>::infinity(), r), 1014));
  EXPECT_TRUE(Fails(m_image->SetData(nullptr, 37 * 3, r), 1014));
  EXPECT_TRUE(Fails(m_image->GetData(nullptr, 37 * 3, r), 1014));
}

TEST_F(BadInput, UnknownTilesAreRefused) {
  IPlavexTile* tile = nullptr;
  void* data = nullptr;
  // 37 x 23 with tiles of 16: columns 0 to 2, rows 0 and 1.
  const long cells[][2] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {1000000, 1000000}};
  for (const auto& c : cells) {
    EXPECT_TRUE(Fails(m_image->GetTile(c[0], c[1], &tile), 1014));
    EXPECT_TRUE(Fails(m_image->LockTile(&data, c[0], c[1], nullptr), 1014));
    EXPECT_TRUE(Fails(m_image->UnlockTile(c[0], c[1]), 1014));
  }
  // Three columns by two rows give six tiles with ids 0 to 5, so 6 is the first that does not
  // exist. IPlavexTileID picks the overloads that take an id instead of a column and a row.
  const long ids[] = {6, -1, 0x7FFFFFFF};
  for (long id : ids) {
    EXPECT_TRUE(Fails(m_image->GetTile(IPlavexTileID(id), &tile), 1014));
    EXPECT_TRUE(Fails(m_image->LockTile(&data, IPlavexTileID(id), nullptr), 1014));
    EXPECT_TRUE(Fails(m_image->UnlockTile(IPlavexTileID(id)), 1014));
  }
  // A tile that was never locked cannot be unlocked.
  EXPECT_TRUE(Fails(m_image->UnlockTile(1, 1), 1014));
  // Grid cells outside the grid.
  IPlavexTileGrid* grid = nullptr;
  // The rectangle lies inside the first tile, so the grid has the single cell 0, 0. Cells 1, 0 and
  // 0, 1 are refused although the image has tiles there, because the grid's own extent counts.
  ASSERT_TRUE(Ok(m_image->MapRect(&grid, CPlavexRect(0, 0, 10, 10))));
  PlavexRect tr, cr;
  EXPECT_TRUE(Fails(m_image->LockTile(&data, &tr, &cr, nullptr, grid, 1, 0, nullptr), 1014));
  EXPECT_TRUE(Fails(m_image->UnlockTile(grid, 0, 1), 1014));
  EXPECT_TRUE(Fails(grid->GetClipRect(-1, 0, &cr), 1014));
  EXPECT_TRUE(Fails(grid->GetTileRect(0, 5, &tr), 1014));
  EXPECT_TRUE(Fails(m_image->LockTile(&data, &tr, &cr, nullptr, nullptr, 0, 0, nullptr), 1014));
  grid->Release();
}

TEST_F(BadInput, ZeroAndAbsurdSizesAreRefusedAndTheImageKeepsItsSize) {
  const long sizes[][2] = {{0, 10}, {10, 0}, {0, 0}, {-5, 5}, {5, -5},
                           {(1 << 20) + 1, 1}, {1, (1 << 20) + 1},
                           {1 << 20, 1 << 20},  // a 3 TiB buffer
                           {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& s : sizes) EXPECT_TRUE(Fails(m_image->SetSize(s[0], s[1]), 1014));
  long w = 0, h = 0;
  ASSERT_TRUE(Ok(m_image->GetSize(&w, &h)));
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 23);
  // A colour space that would make the image too large is refused too.
  ASSERT_TRUE(Ok(m_image->SetColorSpace(plavex::kCsBilevel)));
  // Bilevel has to be set first: 2^33 pixels fit at 1 bit each but not at 3 bytes each, so the
  // limit on the whole image lies between these two sizes.
  ASSERT_TRUE(Ok(m_image->SetSize(1 << 20, 1 << 13)));  // 1 GiB at 1 bit, 24 GiB at 24
  // The code is 1014 and not 1010, since the colour space is supported and only the resulting size
  // is refused. The old colour space must stay in force.
  EXPECT_TRUE(Fails(m_image->SetColorSpace(plavex::kCsRgb8), 1014));
  long cs = 0;
  ASSERT_TRUE(Ok(m_image->GetColorSpace(&cs)));
  EXPECT_EQ(cs, plavex::kCsBilevel);
}

TEST_F(BadInput, UnsupportedColourSpacesAndSettingsAreRefused) {
  EXPECT_TRUE(Fails(m_image->SetColorSpace(0x03020001), 1010));  // 3 bits
  EXPECT_TRUE(Fails(m_image->SetColorSpace(0x0C020001), 1010));  // 12 bits
  EXPECT_TRUE(Fails(m_image->SetColorSpace(0x08000001), 1010));  // no channels
  EXPECT_TRUE(Fails(m_image->SetUsage(3), 1014));
  EXPECT_TRUE(Fails(m_image->SetUsage(-1), 1014));
  EXPECT_TRUE(Fails(m_image->SetResolution(-1.0), 1014));
  // NaN compares false with every number, so a plain test for too small or too large would let it
  // pass.
  EXPECT_TRUE(Fails(m_image->SetTransform(false, std::numeric_limits<double>::quiet_NaN(), false), 1014));
  PlavexPalette pal = {};
  pal.count = 257;
  EXPECT_TRUE(Fails(m_image->SetPalette(&pal), 1014));
  PlavexPixel px = {};
  px.colorSpace = plavex::kCsRgb16;  // 48 bits into a 24-bit image
  EXPECT_TRUE(Fails(m_image->SetPixel(0, 0, px), 1010));

  // An image without colour space has no tile data to hand out.
  IPlavexImage* bare = nullptr;
  ASSERT_TRUE(Ok(m_manager->CreateImage(&bare, 0)));
  ASSERT_TRUE(Ok(bare->SetSize(10, 10)));
  void* data = nullptr;
  long rowBytes = 0;
  EXPECT_TRUE(Fails(bare->LockTile(&data, 0, 0, nullptr), 1010));
  EXPECT_TRUE(Fails(bare->GetRowBytes(&rowBytes), 1010));
  EXPECT_TRUE(Fails(bare->GetData(&data, 4, CPlavexRect(0, 0, 1, 1)), 1010));
  // Nor does an image without size.
  IPlavexTile* tile = nullptr;
  IPlavexImage* empty = nullptr;
  ASSERT_TRUE(Ok(m_manager->CreateImage(&empty, 0)));
  // Without a size even tile 0, 0 is out of range, hence 1014, although the colour space is
  // missing as well.
  EXPECT_TRUE(Fails(empty->GetTile(0, 0, &tile), 1014));
  IPlavexTileGrid* grid = nullptr;
  ASSERT_TRUE(Ok(empty->MapRect(&grid, CPlavexRect(0, 0, 10, 10))));
  EXPECT_EQ(grid->GetColumns(), 0);
  grid->Release();
  empty->Destroy();
  bare->Destroy();
}

// A source whose colour space is not one the framework stores: the default
// GetPixel refuses it instead of shifting by a negative amount.
class OddDepthSource : public plavextest::TestFilter {
 public:
  explicit OddDepthSource(long colorSpace) : TestFilter(PLAVEX_FOURCC('o', 'd', 'd', ' '), 0), m_cs(colorSpace) {}
  IPlavexError* GetColorSpace(long* cs) const override {
    *cs = m_cs;
    return nullptr;
  }

 private:
  long m_cs;
};

TEST_F(BadInput, DefaultGetPixelRefusesDepthsItCannotRead) {
  const long codes[] = {0x03020001, 0x05020001, 0x0C020001, 0x200A0001};  // 3, 5, 12 and 160 bits
  for (long cs : codes) {
    OddDepthSource odd(cs);
    ASSERT_TRUE(Ok(PlavexDataConnect(m_image, &odd)));
    PlavexPixel px;
    // At 3 bits, x 0 begins on a byte, but x 2 begins at bit 6 and x 5 at bit 15, so both run over
    // the end of their byte. Shifting x 2 down would take 8 - 3 - 6 = -1 places. All three are
    // refused alike: the depth decides, not the position.
    for (long x : {0L, 2L, 5L}) EXPECT_TRUE(Fails(odd.GetPixel(x, 1, &px), 1010)) << std::hex << cs << " x " << x;
    ASSERT_TRUE(Ok(PlavexDataDisconnect(m_image, &odd)));
  }
}

TEST_F(BadInput, NullOutPointersAreRefused) {
  IPlavexTile* tile = nullptr;
  ASSERT_TRUE(Ok(m_image->GetTile(0, 0, &tile)));
  IPlavexTileGrid* grid = nullptr;
  ASSERT_TRUE(Ok(m_image->MapRect(&grid, CPlavexRect(0, 0, 10, 10))));
  const CPlavexRect r(0, 0, 4, 4);
  // All calls run here, in the order listed, while the array is filled; the loop below then checks
  // the errors they returned. The number in a failure message counts from 0 in this list.
  IPlavexError* calls[] = {
      m_image->GetWidth(nullptr),
      m_image->GetHeight(nullptr),
      m_image->GetColorSpace(nullptr),
      m_image->GetResolution(nullptr),
      m_image->GetFlip(nullptr),
      m_image->GetRotation(nullptr),
      m_image->GetTileSize(nullptr),
      m_image->GetPalette(nullptr),
      m_image->TileExists(0, 0, nullptr),
      m_image->TileExists(IPlavexTileID(0), nullptr),
      m_image->GetTile(0, 0, nullptr),
      m_image->GetTile(IPlavexTileID(0), nullptr),
      m_image->LockTile(nullptr, 0, 0, nullptr),
      m_image->LockTile(nullptr, IPlavexTileID(0), nullptr),
      m_image->LockTile(nullptr, nullptr, nullptr, nullptr, grid, 0, 0, nullptr),
      m_image->GetPixel(0, 0, nullptr),
      m_image->IPlavexDataSource::GetPixel(0, 0, nullptr),
      m_image->MapRect(nullptr, r),
      m_image->GetSize(nullptr, nullptr),
      m_image->GetRowBytes(nullptr),
      m_image->GetTransform(nullptr, nullptr),
      m_image->GetDataSize(r, nullptr, nullptr),
      tile->GetID(nullptr),
      tile->GetRect(nullptr),
      tile->GetRowBytes(nullptr),
      tile->GetImage(nullptr),
      tile->GetColorSpace(nullptr),
      tile->Lock(nullptr, nullptr),
      grid->TileExists(0, 0, nullptr),
      grid->GetTile(0, 0, nullptr),
      grid->GetTileRect(0, 0, nullptr),
      grid->GetClipRect(0, 0, nullptr),
      grid->GetRect(nullptr),
      m_manager->CreateImage(nullptr, 0),
      IPlavexManager::CreateManager(nullptr, PlavexFile(), 0, 65520, 0),
  };
  for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i)
    EXPECT_TRUE(Fails(calls[i], 1014)) << "call " << i;
  grid->Release();
}

TEST(BadInputManager, TileSizesMustBeEvenAndInRange) {
  // The values 0, -16, 4098 and 1 << 20 are even, so it is their range that is refused; 1 and 15
  // are odd. The size 2 is accepted below.
  const long sizes[] = {0, 1, 15, -16, 4098, 1 << 20};
  for (long s : sizes) {
    // Starts as a pointer that is not null and is never followed, so the check for null proves
    // that the refusing call has cleared it.
    IPlavexManager* m = reinterpret_cast<IPlavexManager*>(1);
    EXPECT_TRUE(Fails(IPlavexManager::CreateManagerWithTileSize(&m, PlavexFile(), 0, s), 1014));
    EXPECT_EQ(m, nullptr);
  }
  IPlavexManager* m = nullptr;
  ASSERT_TRUE(Ok(IPlavexManager::CreateManagerWithTileSize(&m, PlavexFile(), 0, 2)));
  IPlavexImage* img = nullptr;
  EXPECT_TRUE(Fails(m->CreateImage(&img, 3), 1014));
  EXPECT_EQ(img, nullptr);
  m->Release();
  // A file name too long for a path is refused and leaves it empty.
  std::string longName(300, 'a');
  PlavexFile f;
  EXPECT_FALSE(f.Set(longName.c_str()));
  EXPECT_TRUE(f.IsEmpty());
}

}  // namespace
