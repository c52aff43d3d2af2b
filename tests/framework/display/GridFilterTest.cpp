// Grid filter: line positions and dash patterns on small previews worked out
// from the interval rules, source conversions, settings without a finite
// step, and the unchanged-setting rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/display/CPlavexFilterGrid.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/NotifyRecorder.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

IPlavexDataSource* Src(CPlavexFilterGrid& f) { return static_cast<IPlavexDataSource*>(&f); }
IPlavexDataDestination* Dst(CPlavexFilterGrid& f) { return static_cast<IPlavexDataDestination*>(&f); }

struct Rgb {
  const std::vector<uint8_t>* rows;
  long rowBytes;
  bool IsRed(long x, long y) const {
    const uint8_t* p = rows->data() + y * rowBytes + 3 * x;
    return p[0] == 255 && p[1] == 0 && p[2] == 0;
  }
  bool Is(long x, long y, uint8_t v) const {
    const uint8_t* p = rows->data() + y * rowBytes + 3 * x;
    return p[0] == v && p[1] == v && p[2] == v;
  }
};

}  // namespace

class GridFilterTest : public DisplayFilterTest {};
INSTANTIATE_TEST_SUITE_P(Tiles, GridFilterTest, ZR_DISPLAY_TILE_SIZES);

// Defaults (1 inch, 3 parts) for a 3000 x 2000 image at 300 ppi shown at
// 600 x 400: 60-pixel interval, centre lines at column 300 and row 200,
// dotted subdivisions 20 and 40 pixels after each line.
TEST_P(GridFilterTest, PrintGridOnAPreview) {
  IPlavexImage* image = Image(600, 400, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 100; });
  CPlavexFilterGrid grid(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(grid))));
  ASSERT_FALSE(Failed(grid.SetGridColor(255, 0, 0, false)));
  ASSERT_FALSE(Failed(grid.SetAssumedImageSize(3000, 2000, 300.0, false)));
  long cs = 0;
  ASSERT_FALSE(Failed(Src(grid)->GetColorSpace(&cs)));
  EXPECT_EQ(cs, plavex::kCsRgb8);
  long rb = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(Src(grid), &rb);
  ASSERT_FALSE(out.empty());
  Rgb px{&out, rb};
  // Solid centre column; dashed columns skip rows that are multiples of 4.
  for (long y : {1L, 4L, 8L, 133L, 399L}) EXPECT_TRUE(px.IsRed(300, y)) << y;
  for (long x : {240L, 360L, 0L, 540L}) {
    EXPECT_TRUE(px.IsRed(x, 1)) << x;
    EXPECT_TRUE(px.Is(x, 8, 100)) << x;  // row 8: a gap (and no horizontal line there)
  }
  // Dotted subdivisions: only rows that are multiples of 4.
  for (long x : {320L, 340L, 260L, 280L, 20L, 580L}) {
    EXPECT_TRUE(px.IsRed(x, 8)) << x;
    EXPECT_TRUE(px.Is(x, 9, 100)) << x;
  }
  // No line between them.
  EXPECT_TRUE(px.Is(310, 9, 100));
  EXPECT_TRUE(px.Is(301, 9, 100));
  // Horizontal lines: solid centre row 200, dashed rows 140 and 260 (gaps at
  // columns that are multiples of 4), dotted rows 220 and 240.
  EXPECT_TRUE(px.IsRed(1, 200));
  EXPECT_TRUE(px.IsRed(4, 200));
  EXPECT_TRUE(px.IsRed(1, 140));
  EXPECT_TRUE(px.Is(4, 140, 100));
  EXPECT_TRUE(px.IsRed(4, 220));
  EXPECT_TRUE(px.Is(5, 220, 100));
  EXPECT_TRUE(px.Is(5, 210, 100));
}

// An interval of 1.5 pixels is doubled twice to 6; 6 x 0.1 gives a single
// part, so there are no subdivisions.
TEST_P(GridFilterTest, SmallIntervalIsDoubled) {
  IPlavexImage* image = Image(64, 40, plavex::kCsRgb8, [](long, long, uint8_t* px) { px[0] = px[1] = px[2] = 9; });
  CPlavexFilterGrid grid(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(grid))));
  ASSERT_FALSE(Failed(grid.SetGridColor(255, 0, 0, false)));
  ASSERT_FALSE(Failed(grid.SetGridInterval(1.5, CPlavexFilterGrid::kUnitPixels, 3, false)));
  ASSERT_FALSE(Failed(grid.SetAssumedImageSize(64, 40, 72.0, false)));
  long rb = 0;
  std::vector<uint8_t> out = zrtest::ReadImage(Src(grid), &rb);
  Rgb px{&out, rb};
  for (long x : {32L, 26L, 38L, 2L, 62L}) EXPECT_TRUE(px.IsRed(x, 1)) << x;
  for (long x : {33L, 29L, 35L}) EXPECT_TRUE(px.Is(x, 1, 9)) << x;  // no dotted parts
  for (long y : {20L, 14L, 26L, 2L, 38L}) EXPECT_TRUE(px.IsRed(1, y)) << y;
}

TEST_P(GridFilterTest, SourceFormatsShowAsRGB) {
  struct Case { long space; std::vector<uint8_t> bytes; std::vector<uint8_t> shown; } cases[] = {
      {plavex::kCsGrey16, {0x34, 171}, {171, 171, 171}},   // 16-bit grey: its high byte
      {plavex::kCsGrey8, {77}, {77, 77, 77}},
      {plavex::kCsRgb8, {1, 2, 3}, {1, 2, 3}},
      {plavex::kCsRgb16, {0, 10, 0xFF, 20, 1, 30}, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    IPlavexImage* image = Image(21, 19, c.space, [&](long, long, uint8_t* px) {
      std::memcpy(px, c.bytes.data(), c.bytes.size());
    });
    CPlavexFilterGrid grid(manager);  // assumed width 0: no lines
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(grid))));
    long rb = 0;
    std::vector<uint8_t> out = zrtest::ReadImage(Src(grid), &rb);
    ASSERT_FALSE(out.empty());
    for (long y = 0; y < 19; ++y)
      for (long x = 0; x < 21; ++x)
        ASSERT_TRUE(std::memcmp(out.data() + y * rb + 3 * x, c.shown.data(), 3) == 0) << x << "," << y;
  }
  IPlavexImage* lab = Image(8, 8, plavex::kCsLab8, nullptr);
  CPlavexFilterGrid grid(manager);
  ASSERT_FALSE(Failed(PlavexDataConnect(lab, Dst(grid))));
  void* data = nullptr;
  IPlavexError* err = Src(grid)->LockTile(&data, 0, 0, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(std::string(err->GetText()), "Bad source data color space");
  err->Release();
}

// Settings that give no finite step draw no lines (and finish); absurd
// intervals and part counts finish as well.
TEST_P(GridFilterTest, SettingsWithoutFiniteStepDrawNothing) {
  struct Case { double interval; long unit; long parts; long width; double resolution; bool lines; } cases[] = {
      {1.0, 1, 3, 0, 300.0, false},      // the state after construction
      {1.0, 1, 3, 3000, 0.0, false},     // resolution 0
      {0.0, 0, 3, 50, 72.0, false},      // interval 0
      {-4.0, 0, 3, 50, 72.0, false},     // negative interval
      {1e300, 0, 1 << 30, 50, 72.0, true},  // only the centre lines
      {1e12, 0, 1 << 30, 50, 72.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << " " << c.width << " " << c.resolution);
    IPlavexImage* image = Image(50, 30, plavex::kCsGrey8, [](long, long, uint8_t* px) { px[0] = 5; });
    CPlavexFilterGrid grid(manager);
    ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(grid))));
    ASSERT_FALSE(Failed(grid.SetGridColor(255, 0, 0, false)));
    ASSERT_FALSE(Failed(grid.SetGridInterval(c.interval, c.unit, c.parts, false)));
    ASSERT_FALSE(Failed(grid.SetAssumedImageSize(c.width, 30, c.resolution, false)));
    long rb = 0;
    std::vector<uint8_t> out = zrtest::ReadImage(Src(grid), &rb);
    ASSERT_FALSE(out.empty());
    Rgb px{&out, rb};
    EXPECT_EQ(px.IsRed(25, 1), c.lines);
    EXPECT_TRUE(px.Is(24, 1, 5));
  }
}

TEST_P(GridFilterTest, EqualSettingsSendNothing) {
  IPlavexImage* image = Image(10, 10, plavex::kCsGrey8, nullptr);
  CPlavexFilterGrid grid(manager);
  zrtest::NotifyRecorder rec;
  ASSERT_FALSE(Failed(PlavexDataConnect(image, Dst(grid))));
  ASSERT_FALSE(Failed(PlavexDataConnect(Src(grid), &rec)));
  ASSERT_FALSE(Failed(grid.SetGridColor(1, 2, 3, true)));
  ASSERT_FALSE(Failed(grid.SetGridColor(1, 2, 3, true)));
  ASSERT_FALSE(Failed(grid.SetGridInterval(1.0, 1, 3, true)));  // the defaults
  ASSERT_FALSE(Failed(grid.SetAssumedImageSize(0, 0, 0.0, true)));
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 10, 10));
  unsigned char r, g, b;
  ASSERT_FALSE(Failed(grid.GetGridColor(&r, &g, &b)));
  EXPECT_EQ(r + g + b, 6);
  double interval = 0;
  long unit = 0, parts = 0;
  ASSERT_FALSE(Failed(grid.GetGridInterval(&interval, &unit, &parts)));
  EXPECT_EQ(interval, 1.0);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(parts, 3);
  // A source colour-space change is reported as changed pixels.
  IPlavexDataDestination::ChangeColorSpace change = {plavex::kCsGrey8, plavex::kCsRgb8};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(image, 2, &change)));
  ASSERT_EQ(rec.entries.size(), 2u);
  EXPECT_EQ(rec.entries[1].code, 0);
}
