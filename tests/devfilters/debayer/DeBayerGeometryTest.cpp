// Output geometry, crop, aspect correction and point mapping of the De-Bayer
// filters, the sources too small to develop, and the aspect-corrected
// output against the uncorrected one resampled as the corrected rows and
// columns are centred.
#include <random>

#include "DeBayerTestSupport.h"
#include "framework/base/ZrErrorCodes.h"
#include "support/framework/NotifyRecorder.h"
#include "plavex/PlavexColorSpace.h"

using debayertest::Kind;
using debayertest::Workspace;
using mosaicfix::Rgb;

namespace {

// No samples are written, so the image serves for sizes and point mapping, not for reading
// developed pixels. Gives null when a step fails, which callers should check before connecting a
// filter.
IPlavexImage* SizedMosaic(Workspace& w, long width, long height) {
  IPlavexImage* image = w.Blank();
  if (!image || zrtest::Failed(image->SetColorSpace(plavex::kCsBodyMosaic1)) || zrtest::Failed(image->SetSize(width, height)))
    return nullptr;
  return image;
}

// Source size and the expected output size. The table of refused sources leaves the last two at 0
// and does not read them.
struct SizeCase {
  Kind kind;
  bool aspect;
  long width, height, outWidth, outHeight;
};

TEST(DeBayerGeometryTest, OutputSizes) {
  // The filters lose 12 columns and 12 rows, then scale and drop the fraction: 4028 gives 4016,
  // and 1324 gives 1312. Aspect correction takes 0.75 of the width and 1.5 of the height, 3012 by
  // 1968; the half size filter takes 0.5 of both. The last three rows are the smallest sources
  // that still leave one pixel: 14 columns with aspect give 0.75 * 2 = 1.5, so 1.
  const SizeCase cases[] = {
      {Kind::kHighQuality, false, 4028, 1324, 4016, 1312}, {Kind::kStandard, false, 4028, 1324, 4016, 1312},
      {Kind::kHighQuality, true, 4028, 1324, 3012, 1968},  {Kind::kStandard, true, 4028, 1324, 3012, 1968},
      {Kind::kHalf, false, 4028, 1324, 2008, 656},         {Kind::kHighQuality, false, 13, 13, 1, 1},
      {Kind::kStandard, true, 14, 13, 1, 1},               {Kind::kHalf, false, 14, 14, 1, 1},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(debayertest::KindName(c.kind) + " " + std::to_string(c.width) + (c.aspect ? " aspect" : ""));
    Workspace w(256);
    IPlavexImage* source = SizedMosaic(w, c.width, c.height);
    ASSERT_NE(source, nullptr);
    debayertest::Config config;
    config.kind = c.kind;
    config.aspect = c.aspect;
    debayertest::Connected f(w.manager, source, config);
    long width = 0, height = 0, code = 0;
    ASSERT_FALSE(zrtest::Failed(f.Output()->GetSize(&width, &height)));
    EXPECT_EQ(width, c.outWidth);
    EXPECT_EQ(height, c.outHeight);
    ASSERT_FALSE(zrtest::Failed(f.Output()->GetColorSpace(&code)));
    EXPECT_EQ(code, plavex::kCsRgb16);
  }
}

// A source of at most 12 columns or rows, or one the scale leaves without a
// column or row, is refused, never reported with a wrapped or empty size.
TEST(DeBayerGeometryTest, TooSmallSourcesAreRefused) {
  // At 12 the rest is 0 and at 5 it is negative. Thirteen columns leave one, which scales to 0.75
  // with aspect or 0.5 at half size, and both truncate to 0.
  const SizeCase cases[] = {
      {Kind::kHighQuality, false, 12, 12, 0, 0}, {Kind::kStandard, false, 100, 12, 0, 0},
      {Kind::kStandard, false, 5, 100, 0, 0},    {Kind::kHighQuality, true, 13, 100, 0, 0},
      {Kind::kHalf, false, 13, 13, 0, 0},        {Kind::kHalf, false, 1, 1, 0, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(debayertest::KindName(c.kind) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    Workspace w(16);
    IPlavexImage* source = mosaicfix::MakeMosaicImage(w.manager, c.width, c.height, [](long, long) { return 100; });
    w.Keep(source);
    std::unique_ptr<CDeBayerBase> filter = debayertest::MakeFilter(w.manager, c.kind);
    const PlavexRect extent = {0, 0, c.width, c.height};
    if (c.aspect) {
      // The call reports the error but the correction stays switched on, so the checks that follow
      // run with it.
      EXPECT_EQ(zrtest::ErrorCode(filter->SetAspectCorrection(true, &extent, false)), zrerr::kUnsupported);
      ASSERT_TRUE(filter->HasAspectCorrection());
    }
    EXPECT_EQ(zrtest::ErrorCode(filter->SetCropRect(nullptr, &extent, false)), zrerr::kUnsupported);
    // Connecting succeeds even for such a source; the refusal comes when size, tile or processing
    // is asked for.
    ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(source, static_cast<IPlavexDataDestination*>(filter.get()))));
    const IPlavexDataSource* out = filter.get();
    long width = -1, height = -1;
    EXPECT_EQ(zrtest::ErrorCode(out->GetSize(&width, &height)), zrerr::kUnsupported);
    void* data = nullptr;
    EXPECT_EQ(zrtest::ErrorCode(out->LockTile(&data, 0, 0, nullptr)), zrerr::kUnsupported);
    const IPlavexDataSource* sources[1] = {source};
    IPlavexImage* dest = w.Blank();
    long id = 0;
    EXPECT_EQ(zrtest::ErrorCode(filter->BeginProcess(&id, sources, 1, dest)), zrerr::kUnsupported);
  }
}

TEST(DeBayerGeometryTest, SizeNotificationsAreConvertedOrRefused) {
  Workspace w(256);
  IPlavexImage* source = SizedMosaic(w, 100, 80);
  debayertest::Connected f(w.manager, source, debayertest::Config());
  zrtest::NotifyRecorder recorder;
  ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(f.Output(), &recorder)));
  // Old size first, then new. The notification is handed straight to the filter, which takes 12
  // off each number: 100 by 80 becomes 88 by 68, and 60 by 50 becomes 48 by 38.
  IPlavexDataDestination::ChangeSize change = {100, 80, 60, 50};
  ASSERT_FALSE(zrtest::Failed(f.filter->PlavexNotify(source, IPlavexDataDestination::kNotifySize, &change)));
  ASSERT_EQ(recorder.entries.size(), 1u);
  EXPECT_EQ(recorder.entries[0].size.oldWidth, 88);
  EXPECT_EQ(recorder.entries[0].size.oldHeight, 68);
  EXPECT_EQ(recorder.entries[0].size.newWidth, 48);
  EXPECT_EQ(recorder.entries[0].size.newHeight, 38);
  // A new width of 12 leaves no column, so the change is refused and nothing is passed downstream;
  // the count below stays at 1.
  IPlavexDataDestination::ChangeSize shrink = {60, 50, 12, 50};
  EXPECT_EQ(zrtest::ErrorCode(f.filter->PlavexNotify(source, IPlavexDataDestination::kNotifySize, &shrink)),
            zrerr::kUnsupported);
  EXPECT_EQ(recorder.entries.size(), 1u);
  // An old size of 0 by 0 is passed on as 0 rather than as -12 or an error, so a source that had
  // no size before can still announce one.
  IPlavexDataDestination::ChangeSize grow = {0, 0, 60, 50};
  ASSERT_FALSE(zrtest::Failed(f.filter->PlavexNotify(source, IPlavexDataDestination::kNotifySize, &grow)));
  ASSERT_EQ(recorder.entries.size(), 2u);
  EXPECT_EQ(recorder.entries[1].size.oldWidth, 0);
  EXPECT_EQ(recorder.entries[1].size.newWidth, 48);
  PlavexDataDisconnect(f.Output(), &recorder);
}

TEST(DeBayerGeometryTest, CropIsClampedIntoTheScaledArea) {
  Workspace w(256);
  IPlavexImage* source = SizedMosaic(w, 4028, 1324);
  debayertest::Connected f(w.manager, source, debayertest::Config());
  const PlavexRect extent = {0, 0, 4028, 1324};
  // The scaled area is 4016 by 1312. A crop wider than that takes the full width, as with 100 to
  // 5000, while its rows stay. An empty one selects the whole area, its valid rows included. One
  // that sticks out is moved, not cut: 4000 to 4100 keeps its 100 columns and becomes 3916 to
  // 4016.
  const struct {
    PlavexRect crop, want;
  } cases[] = {
      {{100, 50, 5000, 400}, {0, 50, 4016, 400}},
      {{10, 20, 10, 300}, {0, 0, 4016, 1312}},
      {{-30, -10, 70, 90}, {0, 0, 100, 100}},
      {{4000, 1300, 4100, 1400}, {3916, 1212, 4016, 1312}},
      {{5, 7, 37, 29}, {5, 7, 37, 29}},
  };
  for (const auto& c : cases) {
    // The same filter is used throughout, so a crop replaces the one before and is not applied
    // within it.
    ASSERT_FALSE(zrtest::Failed(f.filter->SetCropRect(&c.crop, &extent, false)));
    const PlavexRect& got = f.filter->GetCropRect();
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
    long width = 0, height = 0;
    ASSERT_FALSE(zrtest::Failed(f.Output()->GetSize(&width, &height)));
    EXPECT_EQ(width, c.want.right - c.want.left);
    EXPECT_EQ(height, c.want.bottom - c.want.top);
  }
}

TEST(DeBayerGeometryTest, AspectCorrectionResetsTheCropAndReportsTheSizeOnce) {
  Workspace w(256);
  IPlavexImage* source = SizedMosaic(w, 4028, 1324);
  debayertest::Connected f(w.manager, source, debayertest::Config());
  zrtest::NotifyRecorder recorder;
  ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(f.Output(), &recorder)));
  const PlavexRect extent = {0, 0, 4028, 1324};
  const PlavexRect crop = {10, 10, 500, 400};
  // The last argument false keeps this change silent, so the single entry counted below comes from
  // the aspect correction.
  ASSERT_FALSE(zrtest::Failed(f.filter->SetCropRect(&crop, &extent, false)));
  ASSERT_FALSE(zrtest::Failed(f.filter->SetAspectCorrection(true, &extent, true)));
  ASSERT_EQ(recorder.entries.size(), 1u);
  EXPECT_EQ(recorder.entries[0].code, IPlavexDataDestination::kNotifySize);
  // The old size is that of the crop, 500 - 10 by 400 - 10, not of the whole output.
  EXPECT_EQ(recorder.entries[0].size.oldWidth, 490);
  EXPECT_EQ(recorder.entries[0].size.oldHeight, 390);
  EXPECT_EQ(recorder.entries[0].size.newWidth, 3012);
  EXPECT_EQ(recorder.entries[0].size.newHeight, 1968);
  EXPECT_EQ(f.filter->GetCropRect().right, 3012);
  EXPECT_EQ(f.filter->GetCropRect().bottom, 1968);
  // Setting the state it already has sends no second notification.
  ASSERT_FALSE(zrtest::Failed(f.filter->SetAspectCorrection(true, &extent, true)));
  EXPECT_EQ(recorder.entries.size(), 1u);
  PlavexDataDisconnect(f.Output(), &recorder);
}

TEST(DeBayerGeometryTest, PointMapping) {
  Workspace w(256);
  IPlavexImage* source = SizedMosaic(w, 200, 100);
  debayertest::Connected f(w.manager, source, debayertest::Config());
  const PlavexRect extent = {0, 0, 200, 100};
  // The filter's margin is 6 on the left and top, so source point 6 is output point 0 and 10 is 4.
  long x = 6, y = 6;
  ASSERT_FALSE(zrtest::Failed(f.filter->FilterPoint(&x, &y, nullptr, 0)));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  x = y = 10;
  f.filter->FilterPoint(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 4);
  ASSERT_FALSE(zrtest::Failed(f.filter->SetAspectCorrection(true, &extent, false)));
  x = y = 10;
  f.filter->FilterPoint(&x, &y, nullptr, 0);
  // The margin goes first, then the scale: (10 - 6) * 0.75 = 3 and (10 - 6) * 1.5 = 6.
  // DefilterPoint undoes this in reverse order and gets back to 10.
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 6);
  f.filter->DefilterPoint(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  double dx = 10.0, dy = 10.0;
  f.filter->FilterPoint(&dx, &dy, nullptr, 0);
  EXPECT_DOUBLE_EQ(dx, 3.0);
  EXPECT_DOUBLE_EQ(dy, 6.0);
  // The crop is set after the aspect correction, because switching that on resets the crop. Its
  // numbers are in scaled output coordinates.
  const PlavexRect crop = {5, 7, 50, 60};
  ASSERT_FALSE(zrtest::Failed(f.filter->SetCropRect(&crop, &extent, false)));
  PlavexRect r = {10, 10, 30, 20};
  f.filter->FilterRect(&r, nullptr, 0);
  // The crop's corner is subtracted last and the rectangle is not clipped, so left and top become
  // -2 and -1. The right edge is (30 - 6) * 0.75 = 18, less 5.
  EXPECT_EQ(r.left, 3 - 5);
  EXPECT_EQ(r.top, 6 - 7);
  EXPECT_EQ(r.right, 18 - 5);
  EXPECT_EQ(r.bottom, 21 - 7);
  // A disabled filter maps points to themselves, whatever margin, scale and crop are set.
  ASSERT_FALSE(zrtest::Failed(f.filter->Enable(false, false)));
  x = y = 10;
  f.filter->FilterPoint(&x, &y, nullptr, 0);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
}

// With aspect correction output row y' is centred on source row
// trunc(y' / 1.5) + 6 at vertical phase y' mod 3, and three output columns
// take four source columns with weights (3, 1), (2, 2), (1, 3).
TEST(DeBayerGeometryTest, AspectCorrectionResamplesTheFinishedRows) {
  // Without the margin 59 by 41 remain, and aspect correction makes 44 by 61 of them. Neither is a
  // multiple of 3, so the pattern is also cut off in mid-cycle.
  const long width = 71, height = 53;
  mosaicfix::Plane plane;
  plane.width = width;
  plane.height = height;
  // The fixed seed gives the same samples in each run, so a mismatch can be repeated.
  std::mt19937 rng(3);
  for (long i = 0; i < width * height; ++i) plane.samples.push_back(static_cast<uint16_t>(rng() % 4096));
  const Kind kinds[] = {Kind::kHighQuality, Kind::kStandard};
  for (Kind kind : kinds) {
    SCOPED_TRACE(debayertest::KindName(kind));
    Workspace w(16);
    IPlavexImage* source = w.Mosaic(plane);
    debayertest::Config flat;
    flat.kind = kind;
    debayertest::Config stretched = flat;
    stretched.aspect = true;
    debayertest::Connected a(w.manager, source, flat);
    debayertest::Connected b(w.manager, source, stretched);
    const Rgb plain = mosaicfix::ReadRgb(a.Output());
    const Rgb aspect = mosaicfix::ReadRgb(b.Output());
    ASSERT_EQ(aspect.width, static_cast<long>(0.75 * (width - 12)));
    ASSERT_EQ(aspect.height, static_cast<long>(1.5 * (height - 12)));
    // Weights in 1/16384 for the four rows from row - 1 to row + 2, by phase; phase 2 is phase 1
    // reversed. The positive weights add up to at most 18204, so even samples of 65535 keep the
    // sum within int32_t.
    static const int32_t kV[3][4] = {{0, 16384, 0, 0}, {-606, 5461, 12743, -1213}, {-1213, 12743, 5461, -606}};
    long mismatches = 0, compared = 0;
    for (long yo = 0; yo < aspect.height; ++yo) {
      // Three output rows cover two source rows: yo 3, 4 and 5 give rows 2, 2 and 3 with phases 0,
      // 1 and 2.
      const long p = yo % 3, row = static_cast<long>(yo / 1.5);
      // Skips the rows whose four-row window would leave the plain picture, as the edge handling
      // is not modelled here.
      if (row - 1 < 0 || row + 2 >= plain.height) continue;
      long column = 0;
      for (long xo = 0; xo < aspect.width; ++xo) {
        const long q = xo % 3;
        if (column + 1 < plain.width) {
          for (int c = 0; c < 3; ++c) {
            const int32_t wa = 3 - static_cast<int32_t>(q), wb = 1 + static_cast<int32_t>(q);
            int32_t want;
            // Phase 0 lies on a source row and needs no vertical step. In the others the columns
            // are blended and truncated per row before the rows are combined; another order would
            // round differently and break the exact comparison.
            if (p == 0) {
              want = (wa * plain.At(column, row, c) + wb * plain.At(column + 1, row, c)) / 4;
            } else {
              int32_t sum = 0;
              for (int k = 0; k < 4; ++k)
                sum += kV[p][k] * ((wa * plain.At(column, row - 1 + k, c) + wb * plain.At(column + 1, row - 1 + k, c)) / 4);
              // Negative weights can push the sum below 0 or above 65535, hence the limits.
              want = std::min(65535, std::max(0, sum / 16384));
            }
            mismatches += aspect.At(xo, yo, c) != want;
            ++compared;
          }
        }
        // The steps 1, 1, 2 make three output columns advance four source columns, so xo 3 starts
        // at column 4.
        column += q == 2 ? 2 : 1;
      }
    }
    // Shows that the loops did compare something: 57 rows, 44 columns and 3 channels make 7524
    // samples, above the 6000 asked for.
    EXPECT_GT(compared, 3 * 40 * 50);
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
