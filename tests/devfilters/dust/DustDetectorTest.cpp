// The dust detector: shot parameters from the metadata store, the choice of
// copy, rescale and widening, their pixels against direct evaluations of
// their definitions, the compressed result, progress, and refusals.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>

#include "DustTestSupport.h"
#include "devfilters/dust/ZrDustGeometry.h"
#include "framework/CSourcePixelCursor.h"

namespace dusttest {
namespace {

// Neither side is a multiple of 16: tiles of 16 give a 9 x 7 grid with cut-off tiles at the right
// and bottom, and a tile of 256 holds the whole map. The progress counts below rest on these
// numbers.
const long kW = 130, kH = 110;

std::vector<uint8_t> TestMap(long w = kW, long h = kH) {
  return dustfix::SpotMap(w, h, {{20, 20, 6, 10}, {70, 50, 9, 60}, {110, 90, 4, 100}, {5, 100, 8, 118}});
}

// A detector begun on a map blob and a shot.
struct Detection {
  // The reference values go into the map blob, the others into the shot's store, so a test picks
  // the path through the detector by making the two differ. EXPECT is used since gtest's ASSERT
  // macros cannot return from a constructor.
  Detection(long tile, const std::vector<uint8_t>& map, uint32_t refExitPupil, uint32_t refAperture,
            const char* model, double fNumber, uint8_t exitPupil, uint32_t refModel, long w = kW, long h = kH)
      : m(tile), reader(m.m), detector(m.m) {
    dustfix::DustMapSpec spec;
    spec.width = w;
    spec.height = h;
    spec.pixels = map;
    spec.model = refModel;
    spec.exitPupil = refExitPupil;
    spec.aperture = refAperture;
    EXPECT_EQ(Load(&reader, dustfix::BuildDustMap(spec)), 0);
    ShotStore::Fill(&store, model, fNumber, exitPupil);
  }
  long Begin() { return ErrorCode(detector.Begin(&reader, store.info)); }
  // The order of these members matters: the reader and the detector are built from m.m, so the
  // manager has to be constructed before them and destroyed after them.
  Manager m;
  CFltDust::CDustMapReader reader;
  CFltDust::CDustDetector detector;
  ShotStore store;
};

// Mirror without repeating the edge, as often as needed.
long Mirror(long v, long n) {
  CSourcePixelCursor::MapCoordinate(&v, n, CSourcePixelCursor::kEdgeMirror);
  return v;
}

// The rescale by its definition.
std::vector<uint8_t> Rescaled(const std::vector<uint8_t>& map, long w, long h, const std::vector<int32_t>& xt,
                              const std::vector<int32_t>& yt) {
  // Samples outside the map read as 128, not as the nearest edge pixel; the widening below mirrors
  // instead.
  auto at = [&](long x, long y) -> uint32_t {
    return x < 0 || y < 0 || x >= w || y >= h ? 128 : map[static_cast<size_t>(y * w + x)];
  };
  std::vector<uint8_t> out(map.size());
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const int32_t X = xt[x], Y = yt[y];
      // Table entries are source coordinates in 1/4096 pixel. The shift rounds down, also below
      // zero, and the mask gives the matching positive fraction: X = -1024 becomes x0 = -1 and fx
      // = 3072, so a quarter of 128 mixes with three quarters of column 0.
      const long x0 = X >> 12, y0 = Y >> 12;
      const uint32_t fx = X & 4095, fy = Y & 4095;
      auto H = [&](long r) { return (4096 - fx) * at(x0, r) + fx * at(x0 + 1, r); };
      // The weights of each direction add up to 4096, so the largest sum is 255 * 2^24 =
      // 4278190080, which still fits 32 unsigned bits. The shifts cut the fraction off instead of
      // rounding, and for fy == 0 both forms give the same value.
      out[static_cast<size_t>(y * w + x)] =
          static_cast<uint8_t>(fy == 0 ? H(y0) >> 12 : (H(y0) * (4096 - fy) + H(y0 + 1) * fy) >> 24);
    }
  return out;
}

// The widening by its definition: a w x h box, outer taps at half weight
// for even sizes, mirrored edges.
std::vector<uint8_t> Widened(const std::vector<uint8_t>& map, long w, long h, long hw, bool ew, long hh, bool eh,
                             long area, long* dust) {
  auto at = [&](long x, long y) -> uint32_t { return map[static_cast<size_t>(Mirror(y, h) * w + Mirror(x, w))]; };
  std::vector<uint8_t> out(map.size());
  *dust = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      // Sum of one column of the box, 2 * hh + 1 samples. An even height adds one more sample on
      // each side at half weight, which keeps the box centred: hh = 1 with eh weighs 0.5 + 3 + 0.5
      // = 4.
      auto V = [&](long c) {
        uint32_t v = at(c, y);
        for (long k = 1; k <= hh; ++k) v += at(c, y - k) + at(c, y + k);
        // The two outer samples are added before the halving, so at most one half is lost per
        // pair. Halving each by itself would lose more and give other pixels.
        if (eh) v += (at(c, y - hh - 1) + at(c, y + hh + 1)) >> 1;
        return v;
      };
      uint32_t s = V(x);
      for (long k = 1; k <= hw; ++k) s += V(x - k) + V(x + k);
      if (ew) s += (V(x - hw - 1) + V(x + hw + 1)) >> 1;
      // Multiplying by a rounded reciprocal can land just below a whole number; the small addend
      // keeps the cast from turning such an exact mean into the next lower value.
      const long v = static_cast<long>(s * (1.0 / area) + 1e-10);
      out[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(v);
      // The limit is compared with the value after truncation, so a mean of 123.9 counts as dust
      // and 124.0 does not. The total is checked against GetDustCount.
      if (v < 124) ++*dust;
    }
  return out;
}

// Unpacks the zlib stream held in the block list. On input n is the room in out, on return the
// bytes written, so a stream that is too short fails the last check and one that is too long fails
// with an error from uncompress.
std::vector<uint8_t> Inflate(const CDustBlockList& blocks, long length, size_t size) {
  std::vector<uint8_t> z(static_cast<size_t>(length)), out(size);
  EXPECT_TRUE(blocks.CopyOut(z.data(), length));
  uLongf n = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), static_cast<uLong>(length)), Z_OK);
  EXPECT_EQ(n, size);
  return out;
}

// Codes run at 24 per doubling of the f-number, so 4.0 gives 48. Some nominal values differ from
// the rounded logarithm: 22 would give 107.03 but has the code 108 of 2^4.5 = 22.63, 1.1 would
// give 3.30 but has 4, and 29 would give 116.59 but has 116.
TEST(DustDetector, ApertureCodesOfNominalAndOtherFNumbers) {
  EXPECT_EQ(zrdust::ApertureCode(22.0), 108);
  EXPECT_EQ(zrdust::ApertureCode(22.5), 108);
  EXPECT_EQ(zrdust::ApertureCode(2.8), 36);
  EXPECT_EQ(zrdust::ApertureCode(4.0), 48);
  EXPECT_EQ(zrdust::ApertureCode(1.1), 4);
  EXPECT_EQ(zrdust::ApertureCode(29.0), 116);
}

TEST(DustDetector, TheSameExitPupilAndApertureCopyTheMap) {
  for (long tile : {16L, 256L}) {
    const std::vector<uint8_t> map = TestMap();
    Detection d(tile, map, 20, 48, "ZERIN R7S", 4.0, 20, 258);
    ASSERT_EQ(d.Begin(), 0);
    // States met in these tests: 0 not begun, 1 rescaling, 2 widening, 3 copying, 6 done.
    EXPECT_EQ(d.detector.GetState(), 3);
    EXPECT_FALSE(d.detector.NeedsRescale());
    EXPECT_FALSE(d.detector.NeedsWiden());
    std::vector<std::pair<long, long>> progress;
    ASSERT_EQ(RunToEnd(&d.detector, &progress), 0);
    EXPECT_EQ(d.detector.GetState(), 6);
    ASSERT_NE(d.detector.GetMapImage(), nullptr);
    EXPECT_EQ(Pixels(d.detector.GetMapImage()), map);
    EXPECT_EQ(Inflate(d.detector.GetBlocks(), d.detector.GetCompressedLength(), map.size()), map);
    // Two phases: the copy, then the compression.
    const long tiles = ((kW + tile - 1) / tile) * ((kH + tile - 1) / tile);
    const long bands = (kH + tile - 1) / tile;
    ASSERT_EQ(progress.size(), static_cast<size_t>(tiles + bands));
    // The unit changes between the phases: the copy counts tiles, the compression counts rows of
    // tiles, and the total is rescaled to match. With tiles of 16 the reports run from 1/126 to
    // 63/126, then from 8/14 to 14/14.
    EXPECT_EQ(progress[0], std::make_pair(1L, 2 * tiles));
    EXPECT_EQ(progress[tiles - 1], std::make_pair(tiles, 2 * tiles));
    EXPECT_EQ(progress[tiles], std::make_pair(1 + bands, 2 * bands));
    EXPECT_EQ(progress.back(), std::make_pair(2 * bands, 2 * bands));
    // A further step on a done detector succeeds and reports 1 of 1, so a caller may step once too
    // often.
    long done = 0, total = 0;
    EXPECT_EQ(ErrorCode(d.detector.Step(&done, &total)), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(total, 1);
  }
}

TEST(DustDetector, ARescaleFollowsTheExitPupilsAndReadsCleanOutsideTheMap) {
  // Reference code 20 (100 mm) and shot code 25 (80 mm) on model 260.
  Detection d(16, std::vector<uint8_t>(1000 * 100, 200), 20, 48, "ZERIN T26  ", 4.0, 25, 260, 1000, 100);
  ASSERT_EQ(d.Begin(), 0);
  EXPECT_EQ(d.detector.GetState(), 1);
  // The numbers come from the two distances: 0.2 is 1 - 80 / 100, and 77.8332 is 80 - 2.1668.
  const double scale = 1 + 0.2 * 2.1668 / 77.8332;
  EXPECT_NEAR(scale, 1.005568, 1e-6);
  const std::vector<int32_t>& xt = d.detector.GetXTable();
  ASSERT_EQ(xt.size(), 1000u);
  EXPECT_NEAR(xt[0] / 4096.0, 2.7657, 1e-4);
  EXPECT_NEAR(xt[999] / 4096.0, 996.2343, 1e-4);
  // Coordinates are scaled about the map's centre, (1000 - 1) / 2 = 499.5, then rounded to the
  // nearest 1/4096: column 0 reads 2.7657, stored as 11328.
  EXPECT_EQ(xt[0], static_cast<int32_t>(std::floor((-499.5 / scale + 499.5) * 4096 + 0.5)));
  EXPECT_EQ(xt[999], static_cast<int32_t>(std::floor((499.5 / scale + 499.5) * 4096 + 0.5)));

  // Both directions at two tile sizes against the definition; the shot's
  // farther exit pupil shrinks the shadows' spread, and the border then
  // reads the clean value 128.
  for (long tile : {16L, 256L}) {
    for (uint8_t shot : {uint8_t(25), uint8_t(14)}) {
      const std::vector<uint8_t> map = TestMap();
      Detection r(tile, map, 20, 48, "ZERIN T26  ", 4.0, shot, 260);
      ASSERT_EQ(r.Begin(), 0);
      // The tables are taken from the detector, so this comparison covers the interpolation alone;
      // the table values themselves are checked above.
      const std::vector<int32_t> x = r.detector.GetXTable(), y = r.detector.GetYTable();
      ASSERT_EQ(RunToEnd(&r.detector), 0);
      const std::vector<uint8_t> got = Pixels(r.detector.GetMapImage());
      EXPECT_EQ(got, Rescaled(map, kW, kH, x, y)) << "tile " << tile << " shot " << int(shot);
      // The corner of the spread map falls partly outside: 128 mixes in.
      if (shot == 14) {
        EXPECT_LT(got[0], 255);
      }
    }
  }
}

TEST(DustDetector, TheWideningKernelOfTheShotsAperture) {
  // f/4 (code 48) on model 259: 1480.7 / 4 / 5.9 = 62.74 and 31.37.
  Detection d(256, TestMap(), 20, 60, "ZERIN R7Q", 4.0, 20, 259);
  ASSERT_EQ(d.Begin(), 0);
  EXPECT_EQ(d.detector.GetState(), 2);
  // 62.74 rounds to 63 = 2 * 31 + 1 and 31.37 to 31 = 2 * 15 + 1. Both are odd, so no half-weight
  // taps are needed, and the area is 63 * 31 = 1953.
  EXPECT_EQ(d.detector.GetBlurHalfWidth(), 31);
  EXPECT_EQ(d.detector.GetBlurHalfHeight(), 15);
  EXPECT_FALSE(d.detector.IsBlurWidthEven());
  EXPECT_FALSE(d.detector.IsBlurHeightEven());
  EXPECT_EQ(d.detector.GetBlurArea(), 1953);
}

TEST(DustDetector, WideningMatchesTheBoxDefinitionForOddAndEvenKernels) {
  // Codes 121 and 128 on model 259 give 8 x 4 (even) and 6 x 3 kernels.
  for (long code : {121L, 128L}) {
    for (long tile : {16L, 256L}) {
      const std::vector<uint8_t> map = TestMap();
      Detection d(tile, map, 20, 200, "ZERIN R7Q", std::pow(2.0, code / 24.0), 20, 259);
      ASSERT_EQ(d.Begin(), 0);
      ASSERT_EQ(d.detector.GetState(), 2);
      CFltDust::CDustDetector& k = d.detector;
      long dust = 0;
      // The kernel is read back from the detector, so a wrong size would pass here; the sizes are
      // pinned by the kernel test above and the checks after the loop.
      const std::vector<uint8_t> want = Widened(map, kW, kH, k.GetBlurHalfWidth(), k.IsBlurWidthEven(),
                                                k.GetBlurHalfHeight(), k.IsBlurHeightEven(), k.GetBlurArea(), &dust);
      ASSERT_EQ(RunToEnd(&k), 0);
      EXPECT_EQ(Pixels(k.GetMapImage()), want) << code << " at tile " << tile;
      EXPECT_EQ(k.GetDustCount(), dust);
    }
  }
  // Makes sure that code 121 really gives a box even in both directions, 8 x 4 = 32. Otherwise the
  // loop above could pass without reaching the half-weight taps.
  Detection even(16, TestMap(), 20, 200, "ZERIN R7Q", std::pow(2.0, 121 / 24.0), 20, 259);
  ASSERT_EQ(even.Begin(), 0);
  EXPECT_TRUE(even.detector.IsBlurWidthEven());
  EXPECT_TRUE(even.detector.IsBlurHeightEven());
  EXPECT_EQ(even.detector.GetBlurArea(), 32);
}

TEST(DustDetector, RescaleThenWidenRunsThreePhases) {
  // Exit pupil 25 against 20 asks for the rescale and aperture code 121 against 200 for the
  // widening. The rescale comes first, hence state 1.
  Detection d(16, TestMap(), 20, 200, "ZERIN R7Q", std::pow(2.0, 121 / 24.0), 25, 259);
  ASSERT_EQ(d.Begin(), 0);
  EXPECT_EQ(d.detector.GetState(), 1);
  std::vector<std::pair<long, long>> progress;
  ASSERT_EQ(RunToEnd(&d.detector, &progress), 0);
  const long tiles = 9 * 7;
  EXPECT_EQ(progress[0], std::make_pair(1L, 3 * tiles));
  EXPECT_EQ(progress[tiles], std::make_pair(tiles + 1, 3 * tiles));  // the widening is phase 1
  EXPECT_EQ(progress.back(), std::make_pair(3 * 7L, 3 * 7L));
  // Totals differ between phases, so the fractions are compared by cross-multiplying: going from
  // 126/189 to 15/21 compares 126 * 21 = 2646 with 15 * 189 = 2835.
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_LE(progress[i - 1].first * progress[i].second, progress[i].first * progress[i - 1].second) << i;
}

TEST(DustDetector, AWideningThatLeavesNoShadowEndsWithoutAMap) {
  std::vector<uint8_t> map(kW * kH, 255);
  // One dark pixel spread over the 63 x 31 box lowers the mean by 155 / 1953, about 0.08, so the
  // result is 254 at worst, far above the dust limit. The detector then ends as done, without an
  // error, but has neither image nor compressed data.
  map[50 * kW + 60] = 100;
  Detection d(16, map, 20, 200, "ZERIN R7Q", 4.0, 20, 259);
  ASSERT_EQ(d.Begin(), 0);
  ASSERT_EQ(RunToEnd(&d.detector), 0);
  EXPECT_EQ(d.detector.GetState(), 6);
  EXPECT_EQ(d.detector.GetMapImage(), nullptr);
  EXPECT_EQ(d.detector.GetDustCount(), 0);
  EXPECT_EQ(d.detector.GetCompressedLength(), 0);
}

TEST(DustDetector, RefusesMissingArgumentsForeignCamerasAndUnusableShots) {
  struct Case {
    const char* name;
    std::function<void(ShotStore*)> shot;
    // Model number written into the reference map. It normally agrees with the shot's camera so
    // that the named defect is what gets refused; the first case mismatches it on purpose and gets
    // 1014 instead of 1013.
    uint32_t refModel;
    long code;
  };
  auto fill = [](const char* model, double f, uint8_t ep) {
    // Captures by value, because the parameters of fill are gone by the time the loop calls the
    // returned function.
    return [=](ShotStore* s) { ShotStore::Fill(s, model, f, ep); };
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"another camera than the reference's", fill("ZERIN T26  ", 4, 20), 258, 1014},
      {"a camera without optics", fill("P8100", 4, 20), 513, 1013},
      {"an unknown camera", fill("ZERIN R9", 4, 20), 0, 1013},
      {"a lens without an exit-pupil code", fill("ZERIN R7S", 4, 0), 258, 1013},
      {"f-number 0", fill("ZERIN R7S", 0, 20), 258, 1013},
      {"a negative f-number", fill("ZERIN R7S", -2, 20), 258, 1013},
      {"f-number NaN", fill("ZERIN R7S", nan, 20), 258, 1013},
      {"an infinite f-number", fill("ZERIN R7S", inf, 20), 258, 1013},
      {"lens data of another version",
       [](ShotStore* s) {
         ShotStore::Fill(s, "ZERIN R7S", 4, 20);
         s->Lens(20, 0, "0102");
       },
       258, 1013},
      {"no quality key",
       [](ShotStore* s) {
         // Built entry by entry instead of through Fill, so that the quality key stays absent. A
         // missing key gives 1001, unlike an unusable value.
         s->Model("ZERIN R7S");
         s->FNumber(4);
         s->Lens(20);
       },
       258, 1001},
      {"a 2 x 3 pattern",
       [](ShotStore* s) {
         ShotStore::Fill(s, "ZERIN R7S", 4, 20);
         // The first four bytes are the two pattern dimensions, high byte first, followed by one
         // colour code per cell. The next case announces 2 x 2 but carries two of its four codes.
         s->Cfa({0, 2, 0, 3, 0, 1, 1, 2, 1, 0});
       },
       258, 1013},
      {"a pattern without its codes",
       [](ShotStore* s) {
         ShotStore::Fill(s, "ZERIN R7S", 4, 20);
         s->Cfa({0, 2, 0, 2, 0, 1});
       },
       258, 1013},
      {"a colour code above blue",
       [](ShotStore* s) {
         ShotStore::Fill(s, "ZERIN R7S", 4, 20);
         s->Cfa({0, 2, 0, 2, 0, 1, 1, 3});
       },
       258, 1013},
  };
  for (const Case& c : cases) {
    Manager m;
    CFltDust::CDustMapReader reader(m.m);
    dustfix::DustMapSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.pixels = TestMap();
    spec.model = c.refModel;
    ASSERT_EQ(Load(&reader, dustfix::BuildDustMap(spec)), 0);
    ShotStore store;
    c.shot(&store);
    CFltDust::CDustDetector d(m.m);
    EXPECT_EQ(ErrorCode(d.Begin(&reader, store.info)), c.code) << c.name;
    // A refused Begin leaves the detector as if it had not been begun.
    EXPECT_EQ(d.GetState(), 0) << c.name;
  }
  Manager m;
  CFltDust::CDustMapReader reader(m.m);
  ShotStore store;
  ShotStore::Fill(&store, "ZERIN R7S", 4, 20);
  CFltDust::CDustDetector d(m.m);
  EXPECT_EQ(ErrorCode(d.Begin(nullptr, store.info)), 1014);
  EXPECT_EQ(ErrorCode(d.Begin(&reader, nullptr)), 1014);
  EXPECT_EQ(ErrorCode(d.Begin(&reader, store.info)), 1003);  // not loaded
  // Starting from 5 shows that Step writes zeros to both counters even when it fails because
  // nothing was begun.
  long done = 5, total = 5;
  EXPECT_EQ(ErrorCode(d.Step(&done, &total)), 1007);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(total, 0);
}

TEST(DustDetector, ReadsTheShotParametersOfTheStore) {
  ShotStore s;
  ShotStore::Fill(&s, "ZERIN R7S", 22.0, 20);
  s.Iso(1, 0);
  s.WhiteBalance(1.5, 0.5);
  s.Cfa({0, 2, 0, 2, 1, 0, 2, 1});
  s.Int(0x8008D, 2);
  s.Int(0x80081, 3);
  s.Balance(5);
  zrdust::ShotParameters w;
  ASSERT_EQ(ErrorCode(CFltDust::CDustDetector::BuildShotParameters(s.info, &w)), 0);
  // White balance is stored with 24 fraction bits: 1.5 becomes 3 << 23 and 0.5 becomes 1 << 23.
  // The ISO ratio 1/0 gives 0xFFFFFFFF instead of a division by zero, f/22 gives code 108, and the
  // eight pattern bytes fill two words, first byte highest.
  const zrdust::ShotParameters want = {0x54747344, 4, 12, 2, 258, 108, 20, 0xFFFFFFFF, 3u << 23, 1u << 23,
                                       0x00020002, 0x01000201, 2, 3, 5};
  EXPECT_EQ(w, want);
  // Lens ids with fixed codes, and the "0101" layout.
  ShotStore t;
  ShotStore::Fill(&t, "ZERIN R7S", 4.0, 20);
  // In this layout byte 4 holds the exit-pupil code and byte 11 the lens id. Id 0 leaves the 40 in
  // force, while id 21 has the fixed code 23, which wins over it.
  uint8_t lens[31] = {'0', '1', '0', '1', 40};
  lens[11] = 0;
  t.Set(0x80098, 264, lens, sizeof lens);
  ASSERT_EQ(ErrorCode(CFltDust::CDustDetector::BuildShotParameters(t.info, &w)), 0);
  EXPECT_EQ(w[6], 40u);
  lens[11] = 21;
  t.Set(0x80098, 264, lens, sizeof lens);
  ASSERT_EQ(ErrorCode(CFltDust::CDustDetector::BuildShotParameters(t.info, &w)), 0);
  EXPECT_EQ(w[6], 23u);
  EXPECT_EQ(w[7], 200u);   // ISO
  EXPECT_EQ(w[14], 2u);    // no colour-balance record
}

TEST(DustDetector, AbortReleasesAStepInProgressAndKeepsADoneDetector) {
  Detection d(16, TestMap(), 20, 48, "ZERIN R7S", 4.0, 20, 258);
  ASSERT_EQ(d.Begin(), 0);
  long done = 0, total = 0;
  ASSERT_EQ(ErrorCode(d.detector.Step(&done, &total)), 0);
  // A running detector refuses to begin again rather than restart; Abort has to bring it back to
  // state 0 first.
  EXPECT_EQ(ErrorCode(d.detector.Begin(&d.reader, d.store.info)), 1007);
  EXPECT_EQ(ErrorCode(d.detector.Abort()), 0);
  EXPECT_EQ(d.detector.GetState(), 0);
  EXPECT_EQ(ErrorCode(d.detector.Step(&done, &total)), 1007);
  ASSERT_EQ(d.Begin(), 0);
  ASSERT_EQ(RunToEnd(&d.detector), 0);
  // Comparing the pointer after Abort shows that the finished map is neither released nor rebuilt.
  IPlavexImage* map = d.detector.GetMapImage();
  EXPECT_EQ(ErrorCode(d.detector.Abort()), 0);
  EXPECT_EQ(d.detector.GetState(), 6);
  EXPECT_EQ(d.detector.GetMapImage(), map);
  // A done detector may begin again.
  EXPECT_EQ(d.Begin(), 0);
}

}  // namespace
}  // namespace dusttest
