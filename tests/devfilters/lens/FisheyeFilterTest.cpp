// Fisheye filter: pixels against a reference taken straight from the
// source, point and rectangle mapping, parameters and failures.
#include <cmath>
#include <cstring>
#include <limits>

#include "devfilters/lens/CFisheyeFilter.h"
#include "support/display/DisplayFixture.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"
#include "support/lens/LensFileBuilder.h"
#include "LensTestStore.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// The filter is at once the destination its source is connected to and a source for readers. These
// two helpers let the implicit upcast pick the interface that a call needs.
IPlavexDataDestination* Dest(CPlavexFilterBase* f) { return f; }
IPlavexDataSource* Src(CPlavexFilterBase* f) { return f; }

// Each channel follows its own formula, so a swapped channel or a shift by one pixel changes the
// bytes. Values wrap at 256: pixel (10, 5) gives 85, 105 and 75.
void Pattern8(long x, long y, uint8_t* px) {
  px[0] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
  px[1] = static_cast<uint8_t>((x * x + y) & 0xFF);
  px[2] = static_cast<uint8_t>(((x ^ y) * 5) & 0xFF);
}
// The 16-bit samples wrap at 65536: at x = 70, y = 0 the first is 68390 - 65536 = 2854. They are
// copied with memcpy because px is a plain byte pointer with no promised alignment.
void Pattern16(long x, long y, uint8_t* px) {
  uint16_t v[3] = {static_cast<uint16_t>((x * 977 + y * 331) & 0xFFFF),
                   static_cast<uint16_t>((x * x * 13 + y * 7) & 0xFFFF), static_cast<uint16_t>(((x ^ y) * 2311) & 0xFFFF)};
  std::memcpy(px, v, 6);
}

// The expected output: each pixel's source position from MapPoint through
// the pixel table, its 4 x 4 radial cubic sum read straight from the source
// with coordinates clamped to the image, or the fill colour.
template <class T>
std::vector<uint8_t> Reference(const std::vector<uint8_t>& src, long rowBytes, long w, long h, const double* table,
                               const T fill[3], double maximum) {
  // The output keeps the source's row length, padding included, so source and result can be
  // indexed with the same rowBytes.
  std::vector<uint8_t> out(src.size(), 0);
  const CFisheyeFilter::Geometry g = CFisheyeFilter::GetGeometry(w, h);
  // Reads beyond an edge repeat the edge pixel: with w = 75, x = -1 reads column 0 and x = 76
  // reads column 74. The step of 3 * x counts samples of type T, not bytes.
  auto at = [&](long x, long y) {
    x = std::min(std::max(x, 0L), w - 1);
    y = std::min(std::max(y, 0L), h - 1);
    return reinterpret_cast<const T*>(src.data() + y * rowBytes) + 3 * x;
  };
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      T* o = reinterpret_cast<T*>(out.data() + y * rowBytes) + 3 * x;
      double sx, sy;
      // The range test is written as a negated conjunction so that a NaN position, for which every
      // comparison is false, also takes the fill colour and never reaches the casts to long below.
      // The upper bound is exclusive: with w = 75, 74.9 is inside and 75.0 is not.
      if (!CFisheyeFilter::MapPoint(g, table, x, y, &sx, &sy) || !(sx >= 0 && sx < w && sy >= 0 && sy < h)) {
        o[0] = fill[0], o[1] = fill[1], o[2] = fill[2];
        continue;
      }
      // The 4 x 4 block runs from one pixel before the floor to two after it. For sx = 10.25 it
      // covers columns 9 to 12, at horizontal distances 1.25, 0.25, 0.75 and 1.75.
      const long ix = static_cast<long>(std::floor(sx)), iy = static_cast<long>(std::floor(sy));
      double ws = 0, s[3] = {0, 0, 0};
      for (long r = -1; r <= 2; ++r) {
        for (long c = -1; c <= 2; ++c) {
          const double dx = sx - (ix + c), dy = sy - (iy + r);
          // The weight depends on the straight-line distance, not on a product of a row and a
          // column weight, so the sixteen weights do not add up to 1. Exactly on a pixel, the
          // centre weighs 1 and the four diagonal neighbours about -0.071 each, a sum of about
          // 0.716; hence the division by ws.
          const double wt = CFisheyeFilter::CubicWeight(std::sqrt(dx * dx + dy * dy));
          const T* p = at(ix + c, iy + r);
          ws += wt;
          for (int k = 0; k < 3; ++k) s[k] += wt * p[k];
        }
      }
      for (int k = 0; k < 3; ++k) {
        // Multiplying by the reciprocal can round differently from dividing by ws. As the samples
        // are then truncated and compared byte for byte, the form of this expression matters.
        const double v = s[k] * (1 / ws);
        // Negative weights can push a sum below 0 or above the maximum, so both ends are clamped
        // before the cast, which would be undefined for a value out of range. The test !(v > 0)
        // also turns NaN into 0. The cast truncates: 12.9 becomes 12.
        o[k] = !(v > 0) ? 0 : (v >= maximum ? static_cast<T>(maximum) : static_cast<T>(v));
      }
    }
  }
  return out;
}

// The filter's output compared with the reference, read in order, reversed
// and shuffled.
template <class T>
void ExpectMatchesReference(CFisheyeFilter& f, IPlavexImage* src, long w, long h, const T fill[3], double maximum,
                            const char* what) {
  long rowBytes = 0;
  const std::vector<uint8_t> in = zrtest::ReadImage(src, &rowBytes);
  double *t0, *t1, *t2, *t3;
  // The tables come from the filter's own lens information, so this comparison checks the mapping
  // and resampling, not the contents of the tables. The first table belongs to the alternate
  // projection, the second to the normal one.
  f.GetLensInformation()->GetTables(&t0, &t1, &t2, &t3);
  const std::vector<uint8_t> want = Reference<T>(in, rowBytes, w, h, f.GetAlternateProjection() ? t0 : t1, fill, maximum);
  for (int kind = 0; kind < 3; ++kind) {
    long outRowBytes = 0;
    const std::vector<uint8_t> got = zrtest::ReadImageInOrder(Src(&f), zrtest::TileOrder(Src(&f), kind, 7), &outRowBytes);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next case.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (long y = 0; y < h; ++y) {
      // Only the w * 3 samples of a row are compared, leaving out any padding. The pixel loop runs
      // just for a row that differs, to name the first wrong pixel.
      if (std::memcmp(got.data() + y * rowBytes, want.data() + y * rowBytes, static_cast<size_t>(w * 3 * sizeof(T))) != 0) {
        for (long x = 0; x < w; ++x) {
          const T* a = reinterpret_cast<const T*>(got.data() + y * rowBytes) + 3 * x;
          const T* b = reinterpret_cast<const T*>(want.data() + y * rowBytes) + 3 * x;
          // The unary plus promotes uint8_t to int, so the message shows numbers instead of
          // characters.
          ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
              << what << " order " << kind << " pixel " << x << "," << y << ": " << +a[0] << " " << +a[1] << " "
              << +a[2] << " want " << +b[0] << " " << +b[1] << " " << +b[2];
        }
      }
    }
  }
}

class Fisheye : public DisplayTest {
 protected:
  void SetUp() override {
    // The override hides the base set-up, so it has to be called here.
    DisplayTest::SetUp();
    store.Fisheye();
  }
  zrtest::LensStore store;
};

// Generated tables (the profile folder's lens file), both pairs, 8 and 16
// bits, every mode, odd and even sizes that are multiples of no tile size.
TEST_P(Fisheye, PixelsMatchReference) {
  const long sizes[][2] = {{75, 53}, {80, 60}};
  for (const auto& size : sizes) {
    const long w = size[0], h = size[1];
    for (long colorSpace : {plavex::kCsRgb8, plavex::kCsRgb16}) {
      IPlavexImage* src = Image(w, h, colorSpace, colorSpace == plavex::kCsRgb8 ? Pattern8 : Pattern16);
      ASSERT_NE(src, nullptr);
      CFisheyeFilter f(manager);
      ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0);
      PlavexDataConnect(src, Dest(&f));
      for (bool alternate : {false, true}) {
        ASSERT_EQ(ErrorCode(f.SetAlternateProjection(alternate, true)), 0);
        // The background colour of a mode matters only in the alternate projection, so all ten
        // modes run there, while the normal projection runs with mode 5 alone and expects a black
        // fill.
        for (long mode = alternate ? 0 : 5; mode < (alternate ? 10 : 6); ++mode) {
          ASSERT_EQ(ErrorCode(f.SetMode(mode, true)), 0);
          const uint8_t* bg = CFisheyeFilter::BackgroundColor(mode);
          std::string what = std::to_string(w) + "x" + std::to_string(h) + (colorSpace == plavex::kCsRgb8 ? " 8" : " 16") +
                             (alternate ? " alternate" : "") + " mode " + std::to_string(mode);
          if (colorSpace == plavex::kCsRgb8) {
            uint8_t fill[3] = {0, 0, 0};
            if (alternate) std::memcpy(fill, bg, 3);
            ExpectMatchesReference<uint8_t>(f, src, w, h, fill, 255.0, what.c_str());
          } else {
            uint16_t fill[3] = {0, 0, 0};
            // Multiplying by 257 stretches 8 bits over the full 16-bit range: 255 becomes 65535
            // and 128 becomes 32896.
            if (alternate)
              for (int k = 0; k < 3; ++k) fill[k] = static_cast<uint16_t>(bg[k] * 257);
            ExpectMatchesReference<uint16_t>(f, src, w, h, fill, 65535.0, what.c_str());
          }
        }
      }
      // The filter is local to this iteration, so the connection is undone before it is destroyed.
      PlavexDataDisconnect(src, Dest(&f));
    }
  }
}

// Tables the lens file may hold whatever they are: non-monotone, negative,
// beyond the image. Every read stays in the buffer (the sanitizer build
// checks) and the pixels match the reference.
TEST_P(Fisheye, AnyTableStaysInsideTheBuffer) {
  // For u from 0 to 1 the first function swings between 0.05 and 0.95, and the third runs from -1
  // to 2. The lambdas capture nothing, which lets them convert to plain function pointers.
  struct Row {
    const char* name;
    double (*backward)(double);
  } rows[] = {
      {"non-monotone", [](double u) { return 0.5 + 0.45 * std::sin(23 * u); }},
      {"negative", [](double u) { return -0.9 * u; }},
      {"far outside", [](double u) { return 3 * u - 1; }},
      {"constant", [](double) { return 0.25; }},
  };
  for (const Row& r : rows) {
    zrtest::TempFolder common;
    // The variable must name the folder, and the lens file must be in it, before the filter looks
    // up its lens below. Destruction runs in reverse, so env goes before the folder it points to.
    zrtest::ScopedEnv env("ZRFL_COMMON_FILES_DIR", common.Path().c_str());
    // Both projections get the same function. The filter is left in its normal projection, which
    // is why the fill is black in both branches below.
    zrtest::WriteLensFile(common.Path(), zrtest::LensRecordBytes(zrtest::LensTablesFrom(r.backward, r.backward)));
    for (long colorSpace : {plavex::kCsRgb8, plavex::kCsRgb16}) {
      const long w = 66, h = 41;
      IPlavexImage* src = Image(w, h, colorSpace, colorSpace == plavex::kCsRgb8 ? Pattern8 : Pattern16);
      CFisheyeFilter f(manager);
      ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0) << r.name;
      PlavexDataConnect(src, Dest(&f));
      if (colorSpace == plavex::kCsRgb8) {
        const uint8_t fill[3] = {0, 0, 0};
        ExpectMatchesReference<uint8_t>(f, src, w, h, fill, 255.0, r.name);
      } else {
        const uint16_t fill[3] = {0, 0, 0};
        ExpectMatchesReference<uint16_t>(f, src, w, h, fill, 65535.0, r.name);
      }
      PlavexDataDisconnect(src, Dest(&f));
    }
  }
}

// A regenerated tile writes 0 where the source lies outside, not what the
// tile held before.
TEST_P(Fisheye, OutsidePixelsAreZeroAfterRegeneration) {
  const long w = 60, h = 40;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern8);
  CFisheyeFilter f(manager);
  ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0);
  PlavexDataConnect(src, Dest(&f));
  ASSERT_EQ(ErrorCode(f.SetAlternateProjection(true, true)), 0);
  ASSERT_EQ(ErrorCode(f.SetMode(0, true)), 0);  // white background
  long rb = 0;
  // This read fills the filter's tiles with the white background, so that leftovers would show in
  // the comparison after the switch.
  std::vector<uint8_t> white = zrtest::ReadImage(Src(&f), &rb);
  ASSERT_FALSE(white.empty());
  ASSERT_EQ(ErrorCode(f.SetAlternateProjection(false, true)), 0);
  const uint8_t zero[3] = {0, 0, 0};
  ExpectMatchesReference<uint8_t>(f, src, w, h, zero, 255.0, "after white background");
  PlavexDataDisconnect(src, Dest(&f));
}

// Halving 1 in integers gives a centre of (0, 0), and 1 / 4 gives R = 0, the case in which points
// map to themselves. All sixteen samples of the cubic sum then clamp to the one pixel.
TEST_P(Fisheye, OneByOneMapsToItself) {
  IPlavexImage* src = Image(1, 1, plavex::kCsRgb16, Pattern16);
  CFisheyeFilter f(manager);
  ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0);
  PlavexDataConnect(src, Dest(&f));
  double x = 0.25, y = 0.75;
  ASSERT_EQ(ErrorCode(f.DefilterPoint(&x, &y, nullptr, 0)), 0);
  EXPECT_EQ(x, 0.25);
  EXPECT_EQ(y, 0.75);
  const uint16_t fill[3] = {0, 0, 0};
  ExpectMatchesReference<uint16_t>(f, src, 1, 1, fill, 65535.0, "1x1");
  PlavexDataDisconnect(src, Dest(&f));
}

TEST_P(Fisheye, FailuresOfTiles) {
  // Without lens data.
  IPlavexImage* src = Image(30, 20, plavex::kCsRgb8, Pattern8);
  // This filter never gets a lens, so tiles, points and rectangles must all fail while it is
  // enabled.
  CFisheyeFilter bare(manager);
  PlavexDataConnect(src, Dest(&bare));
  void* data = nullptr;
  IPlavexError* err = Src(&bare)->LockTile(&data, 0L, 0L, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Fisheye Filter not initialized");
  // The caller owns the returned error: its text is read first, then it is released.
  err->Release();
  double x = 3, y = 4;
  err = bare.FilterPoint(&x, &y, nullptr, 0);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Fisheye Filter not initialized");
  err->Release();
  PlavexRect r = {0, 0, 5, 5};
  EXPECT_NE(ErrorCode(bare.DefilterRect(&r, nullptr, 0)), 0);
  // Disabled, it leaves points alone.
  ASSERT_EQ(ErrorCode(bare.Enable(false, false)), 0);
  // Disabled, the call succeeds even though there is still no lens, and x keeps its 3.
  EXPECT_EQ(ErrorCode(bare.FilterPoint(&x, &y, nullptr, 0)), 0);
  EXPECT_EQ(x, 3);
  PlavexDataDisconnect(src, Dest(&bare));

  // A grey 16-bit source.
  IPlavexImage* grey = Image(30, 20, plavex::kCsGrey16, [](long, long, uint8_t* px) { px[0] = px[1] = 9; });
  CFisheyeFilter f(manager);
  // The lens is set so that the missing-lens error cannot come before the colour space error
  // tested here.
  ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0);
  PlavexDataConnect(grey, Dest(&f));
  err = Src(&f)->LockTile(&data, 0L, 0L, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "Bad source data color space");
  EXPECT_EQ(err->GetCode(), 1010);
  err->Release();
  PlavexDataDisconnect(grey, Dest(&f));
}

TEST_P(Fisheye, ModeAndNotifications) {
  IPlavexImage* src = Image(30, 20, plavex::kCsRgb8, Pattern8);
  CFisheyeFilter f(manager);
  zrtest::ChangeRecorder rec;
  PlavexDataConnect(src, Dest(&f));
  PlavexDataConnect(Src(&f), &rec);
  EXPECT_EQ(f.GetMode(), 3);
  // Modes run from 0 to 9. A rejected value returns 1014 and leaves the current mode in place.
  EXPECT_EQ(ErrorCode(f.SetMode(10, true)), 1014);
  EXPECT_EQ(ErrorCode(f.SetMode(-1, true)), 1014);
  EXPECT_EQ(f.GetMode(), 3);
  // Setting the mode it already has notifies nobody, even with the second argument true; the next
  // call changes the mode but passes false, which keeps it silent.
  EXPECT_EQ(ErrorCode(f.SetMode(3, true)), 0);
  EXPECT_TRUE(rec.entries.empty());
  EXPECT_EQ(ErrorCode(f.SetMode(4, false)), 0);
  EXPECT_TRUE(rec.entries.empty());
  EXPECT_EQ(ErrorCode(f.SetMode(6, true)), 0);
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(rec.entries[0].code, 0);
  // A change of mode invalidates the whole image, not just the pixels that show the background.
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(0, 0, 30, 20));
  EXPECT_EQ(ErrorCode(f.SetAlternateProjection(true, true)), 0);
  EXPECT_EQ(rec.entries.size(), 2u);
  EXPECT_EQ(ErrorCode(f.SetAlternateProjection(true, true)), 0);
  EXPECT_EQ(rec.entries.size(), 2u);
  ASSERT_EQ(ErrorCode(f.Enable(false, false)), 0);
  // While the filter is disabled a new mode is accepted without a notification, so the count stays
  // at 2.
  EXPECT_EQ(ErrorCode(f.SetMode(7, true)), 0);
  EXPECT_EQ(rec.entries.size(), 2u);
  PlavexDataDisconnect(Src(&f), &rec);
  PlavexDataDisconnect(src, Dest(&f));
}

TEST_P(Fisheye, PointMapping) {
  const long w = 300, h = 200;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb8, Pattern8);
  CFisheyeFilter f(manager);
  ASSERT_EQ(ErrorCode(f.SetLensFromImageInfo(store.info)), 0);
  PlavexDataConnect(src, Dest(&f));
  for (bool alternate : {false, true}) {
    ASSERT_EQ(ErrorCode(f.SetAlternateProjection(alternate, false)), 0);
    // The centre maps to itself both ways.
    double x = 150, y = 100;
    ASSERT_EQ(ErrorCode(f.FilterPoint(&x, &y, nullptr, 0)), 0);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 100);
    ASSERT_EQ(ErrorCode(f.DefilterPoint(&x, &y, nullptr, 0)), 0);
    EXPECT_EQ(x, 150);
    // Defilter then Filter comes back, for points whose source lies inside.
    for (long py = 0; py <= h; py += 10) {
      for (long px = 0; px <= w; px += 10) {
        double dx = px, dy = py;
        ASSERT_EQ(ErrorCode(f.DefilterPoint(&dx, &dy, nullptr, 0)), 0);
        // DefilterPoint clamps its result to the image, so a point on the border may have lost its
        // true position and cannot be mapped back.
        if (dx <= 0 || dx >= w || dy <= 0 || dy >= h) continue;
        ASSERT_EQ(ErrorCode(f.FilterPoint(&dx, &dy, nullptr, 0)), 0);
        // The two directions use separate interpolated tables, so the round trip is only close,
        // within half a pixel.
        EXPECT_NEAR(dx, px, 0.5) << px << "," << py << (alternate ? " alternate" : "");
        EXPECT_NEAR(dy, py, 0.5) << px << "," << py;
      }
    }
  }
  // Forward mapping of a point near the corner lands beyond the image and is
  // clamped to the edge itself.
  ASSERT_EQ(ErrorCode(f.SetAlternateProjection(false, false)), 0);
  double x = 298, y = 199;
  ASSERT_EQ(ErrorCode(f.FilterPoint(&x, &y, nullptr, 0)), 0);
  EXPECT_EQ(x, w);
  EXPECT_EQ(y, h);
  long lx = 298, ly = 199;
  ASSERT_EQ(ErrorCode(f.FilterPoint(&lx, &ly, nullptr, 0)), 0);
  EXPECT_EQ(lx, w);
  // Far points extend the last table segment; they are clamped, never read
  // past the table.
  x = 1e7, y = -3e6;
  ASSERT_EQ(ErrorCode(f.DefilterPoint(&x, &y, nullptr, 0)), 0);
  EXPECT_TRUE(x >= 0 && x <= w && y >= 0 && y <= h);
  // Points that are not numbers.
  x = std::numeric_limits<double>::quiet_NaN(), y = 3;
  EXPECT_EQ(ErrorCode(f.FilterPoint(&x, &y, nullptr, 0)), 1014);
  x = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ErrorCode(f.DefilterPoint(&x, &y, nullptr, 0)), 1014);
  x = 1e300, y = 1e300;
  // These coordinates are finite, but their squares exceed the range of a double, so they are
  // refused like infinity.
  EXPECT_EQ(ErrorCode(f.DefilterPoint(&x, &y, nullptr, 0)), 1014);
  PlavexDataDisconnect(src, Dest(&f));
}

// Each TEST_P above runs once for every tile size in this list; the plain tests below need neither
// tiles nor a manager.
INSTANTIATE_TEST_SUITE_P(TileSizes, Fisheye, ZR_DISPLAY_TILE_SIZES);

// ---------------------------------------------------------------------------
// The arithmetic.

TEST(FisheyeMath, GeometryInSixtyFourBits) {
  // 50001 * 50001 is 2500100001, more than a signed 32-bit integer holds, so the squares need 64
  // bits.
  const CFisheyeFilter::Geometry g = CFisheyeFilter::GetGeometry(50000, 50001);
  EXPECT_EQ(g.cx, 25000);
  EXPECT_EQ(g.cy, 25000);
  EXPECT_EQ(g.R, std::sqrt(625000000.0 + 625025000.0));  // 50001 * 50001 / 4 in integers
  const CFisheyeFilter::Geometry odd = CFisheyeFilter::GetGeometry(5, 3);
  EXPECT_EQ(odd.cx, 2);
  EXPECT_EQ(odd.cy, 1);
  EXPECT_EQ(odd.R, std::sqrt(6.0 + 2.0));  // 25 / 4 and 9 / 4 in integers
}

TEST(FisheyeMath, LookupsStayInTheTable) {
  std::vector<double> t(4096);
  // With entry i holding 2 * i, a lookup must return twice its position: 10.25 lies a quarter of
  // the way from 20 to 22, which gives 20.5. Position 4100 is 5 past the end, so 8190 + 5 * 2 =
  // 8200.
  for (int i = 0; i < 4096; ++i) t[i] = 2.0 * i;
  EXPECT_EQ(CFisheyeFilter::InterpolateTable(t.data(), 0), 0);
  EXPECT_EQ(CFisheyeFilter::InterpolateTable(t.data(), 10.25), 20.5);
  EXPECT_EQ(CFisheyeFilter::InterpolateTable(t.data(), 4095), 8190);
  // Past the last entry the last segment continues.
  EXPECT_EQ(CFisheyeFilter::InterpolateTable(t.data(), 4100), 8200);
  // The corner of an even image lies at r = R exactly: the last entry.
  const CFisheyeFilter::Geometry g = CFisheyeFilter::GetGeometry(80, 60);
  std::vector<double> half(4096, 0.5);
  double x, y;
  // The centre is (40, 30) and R is 50, so the corner is exactly R away. A table value of 0.5
  // halves its offset to (20, 15), which leads to (20, 15).
  ASSERT_TRUE(CFisheyeFilter::MapPoint(g, half.data(), 0, 0, &x, &y));
  EXPECT_NEAR(x, 20, 1e-9);
  EXPECT_NEAR(y, 15, 1e-9);
}

TEST(FisheyeMath, CubicWeight) {
  EXPECT_EQ(CFisheyeFilter::CubicWeight(0), 1);
  // The inner piece gives 0.5625 here and the outer piece gives -0.0625 at 1.5. These values are
  // exact in binary, so equality can be tested without a tolerance.
  EXPECT_EQ(CFisheyeFilter::CubicWeight(0.5), 1.5 * 0.125 - 2.5 * 0.25 + 1);
  EXPECT_EQ(CFisheyeFilter::CubicWeight(1), 0);
  EXPECT_EQ(CFisheyeFilter::CubicWeight(1.5), -0.5 * 3.375 + 2.5 * 2.25 - 6 + 2);
  EXPECT_EQ(CFisheyeFilter::CubicWeight(2), 0);
  EXPECT_EQ(CFisheyeFilter::CubicWeight(2.9), 0);
}

TEST(FisheyeMath, MapRectClampsEdges) {
  // R = 0 maps points to themselves: only the clamping acts.
  const CFisheyeFilter::Geometry same = {50, 40, 0};
  std::vector<double> t(4096, 0);
  struct Row {
    PlavexDblRect in;
    PlavexDblRect out;
  } rows[] = {
      {{10, 10, 99.2, 50}, {10, 10, 100, 51}},
      {{10.5, 10, 99.0, 50}, {10, 10, 100, 51}},
      {{10, 10, 98.7, 50}, {10, 10, 99, 51}},
      {{-3, -1, 120, 90}, {0, 0, 100, 80}},
      {{100.5, 85, 130, 90}, {100, 80, 100, 80}},
  };
  for (const Row& r : rows) {
    PlavexDblRect m = r.in;
    // MapRect overwrites its argument, so it works on a copy. Left and top are floored, right and
    // bottom become floor + 1, and then all are clamped: 99.2 and 99.0 both give 100, 98.7 gives
    // 99. A rectangle wholly outside collapses to an empty one at the corner.
    ASSERT_TRUE(CFisheyeFilter::MapRect(same, t.data(), 100, 80, &m));
    EXPECT_EQ(m.left, r.out.left);
    EXPECT_EQ(m.top, r.out.top);
    EXPECT_EQ(m.right, r.out.right);
    EXPECT_EQ(m.bottom, r.out.bottom);
  }
}

TEST(FisheyeMath, MapRectWidensAcrossTheCentreLines) {
  // s(u) = sqrt(u) pushes smaller radii out further: edge midpoints bulge.
  std::vector<double> t(4096);
  for (int i = 0; i < 4096; ++i) t[i] = std::sqrt(i / 4095.0);
  const CFisheyeFilter::Geometry g = CFisheyeFilter::GetGeometry(100, 80);
  auto mapped = [&](double x, double y, int axis) {
    double mx, my;
    // EXPECT is needed here because ASSERT returns without a value, which a lambda returning
    // double does not allow.
    EXPECT_TRUE(CFisheyeFilter::MapPoint(g, t.data(), x, y, &mx, &my));
    return axis == 0 ? mx : my;
  };
  PlavexDblRect across = {20, 20, 80, 60};
  ASSERT_TRUE(CFisheyeFilter::MapRect(g, t.data(), 100, 80, &across));
  // The rectangle crosses the centre column x = 50, where the top edge lies nearest the centre and
  // is pushed out furthest. Point (50, 20) has radius 20, which maps to about 35.8, so y is about
  // 4.2 and top is 4. The corner (20, 20) reaches only about 13.3, so corners alone would give too
  // small a rectangle.
  EXPECT_EQ(across.top, std::floor(mapped(50, 20, 1)));
  EXPECT_LT(across.top, std::floor(mapped(20, 20, 1)));
  EXPECT_EQ(across.bottom, std::floor(mapped(50, 60, 1)) + 1);
  EXPECT_EQ(across.left, std::floor(mapped(20, 40, 0)));
  EXPECT_EQ(across.right, std::floor(mapped(80, 40, 0)) + 1);
  // To one side of both centre lines: the corners only.
  PlavexDblRect side = {60, 5, 90, 30};
  ASSERT_TRUE(CFisheyeFilter::MapRect(g, t.data(), 100, 80, &side));
  // Either corner of a side may lie furthest out, so both are compared: x is about 63.3 for (60,
  // 5) and 71.3 for (60, 30), which makes left 63.
  EXPECT_EQ(side.left, std::floor(std::min(mapped(60, 5, 0), mapped(60, 30, 0))));
  // The corner (60, 5) maps to y of about -6.4, above the image, so top is clamped to 0.
  EXPECT_EQ(side.top, std::max(0.0, std::floor(std::min(mapped(60, 5, 1), mapped(90, 5, 1)))));
  EXPECT_EQ(side.right, std::min(100.0, std::floor(std::max(mapped(90, 5, 0), mapped(90, 30, 0))) + 1));
  EXPECT_EQ(side.bottom, std::floor(std::max(mapped(60, 30, 1), mapped(90, 30, 1))) + 1);
}

}  // namespace
