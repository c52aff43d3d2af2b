// The dust process context: its start, the luminance, spot classes,
// texture flags, repair levels and gains by their definitions' hand-worked
// values, progress, abort and release, and the stored form "DstL".
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>

#include "DustTestSupport.h"
#include "devfilters/dust/CDustBandDeflater.h"

namespace dusttest {
namespace {

// A done detector for a map of the image's size (the copy path).
struct Analysis {
  // Runs the reader and the detector to the end, since Begin of the process refuses a detector
  // that is not done. The map must hold w * h bytes. The checks are EXPECT because gtest's ASSERT
  // macros return from the function and cannot be used in a constructor.
  Analysis(long tile, long w, long h, const std::vector<uint8_t>& map)
      : m(tile), reader(m.m), detector(m.m) {
    dustfix::DustMapSpec spec;
    spec.width = w;
    spec.height = h;
    spec.pixels = map;
    spec.model = 258;
    spec.exitPupil = 20;
    spec.aperture = 48;
    EXPECT_EQ(Load(&reader, dustfix::BuildDustMap(spec)), 0);
    ShotStore::Fill(&store, "ZERIN R7S", 4.0, 20);
    EXPECT_EQ(ErrorCode(detector.Begin(&reader, store.info)), 0);
    EXPECT_EQ(RunToEnd(&detector), 0);
  }
  // Must stay the first member: members are built in declaration order, and the reader and the
  // detector both take m.m. They are also destroyed before it.
  Manager m;
  CFltDust::CDustMapReader reader;
  CFltDust::CDustDetector detector;
  ShotStore store;
};

// Steps until the machine reaches state (or fails or is done).
long StepUntil(CFltDust::CDustProcess* p, long state) {
  long done = 0, total = 0;
  // States 0 and 14 end the loop as well, because a failed or done machine would never arrive at
  // the wanted state.
  while (p->GetState() != state && p->GetState() != 0 && p->GetState() != 14) {
    const long code = ErrorCode(p->Step(&done, &total));
    if (code) return code;
  }
  // Zero means that no step failed. It is also returned when the machine ended in state 0 or 14
  // before reaching the wanted state.
  return 0;
}

// The background is 255 and a single pixel carries v, so whatever the later stages mark can be
// traced to one known place.
std::vector<uint8_t> OnePixelMap(long w, long h, long x, long y, uint8_t v) {
  std::vector<uint8_t> map(static_cast<size_t>(w * h), 255);
  map[static_cast<size_t>(y * w + x)] = v;
  return map;
}

// With three equal channels the direct luminance is v itself, (v + 2v + v) >> 2, so a test can set
// a luminance exactly. The callers hand the returned image to an Image holder.
IPlavexImage* Uniform16(IPlavexManager* m, long w, long h, uint16_t v) {
  return Rgb16(m, w, h, [v](long, long, uint16_t p[3]) { p[0] = p[1] = p[2] = v; });
}

TEST(DustProcess, BeginRefusesMissingArgumentsAndUnfinishedMachines) {
  Analysis a(256, 120, 100, OnePixelMap(120, 100, 50, 50, 10));
  Image src(Uniform16(a.m.m, 120, 100, 3000));
  CFltDust::CDustProcess p(a.m.m);
  EXPECT_EQ(ErrorCode(p.Begin(nullptr, src.p, true, false)), 1014);
  EXPECT_EQ(ErrorCode(p.Begin(&a.detector, nullptr, true, false)), 1014);
  CFltDust::CDustDetector idle(a.m.m);
  // This detector was never begun, so the refusal is 1003 for its state and not 1014 for a missing
  // argument.
  EXPECT_EQ(ErrorCode(p.Begin(&idle, src.p, true, false)), 1003);
  // The counters start at 9 so that the zeros below prove that Step writes them even when it
  // fails.
  long done = 9, total = 9;
  EXPECT_EQ(ErrorCode(p.Step(&done, &total)), 1007);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(total, 0);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  // Neither rotated nor a mosaic: the luminance comes first.
  EXPECT_EQ(p.GetState(), 3);
  // Begin on a running context is refused with 1007 and leaves the job intact: the run below still
  // goes to its end.
  EXPECT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 1007);
  std::vector<std::pair<long, long>> progress;
  ASSERT_EQ(RunToEnd(&p, &progress), 0);
  // At tile 256 the whole 120 x 100 image is one tile, so the first step finishes one unit out of
  // nine.
  EXPECT_EQ(progress[0], std::make_pair(1L, 9L));  // P = 9, luminance phase 0
  // Stepping a done context is not an error; it keeps reporting 1 of 1, so a caller's loop may
  // step once too often.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ErrorCode(p.Step(&done, &total)), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(total, 1);
  }
  // A done context begins again.
  EXPECT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
}

TEST(DustProcess, ADetectorWithoutDustGivesADoneContextWithoutMaps) {
  Manager m;
  CFltDust::CDustMapReader reader(m.m);
  dustfix::DustMapSpec spec;
  spec.width = 120;
  spec.height = 100;
  spec.pixels = OnePixelMap(120, 100, 50, 50, 100);
  spec.aperture = 200;  // a widening that smooths the shadow away
  ASSERT_EQ(Load(&reader, dustfix::BuildDustMap(spec)), 0);
  ShotStore store;
  ShotStore::Fill(&store, "ZERIN R7S", 4.0, 20);
  CFltDust::CDustDetector d(m.m);
  ASSERT_EQ(ErrorCode(d.Begin(&reader, store.info)), 0);
  ASSERT_EQ(RunToEnd(&d), 0);
  // The detector finished without an error but has no map image, which is how the process learns
  // that there is nothing to repair.
  ASSERT_EQ(d.GetMapImage(), nullptr);
  Image src(Uniform16(m.m, 120, 100, 3000));
  CFltDust::CDustProcess p(m.m);
  ASSERT_EQ(ErrorCode(p.Begin(&d, src.p, true, false)), 0);
  // Begin goes straight to the done state, with no step in between.
  EXPECT_EQ(p.GetState(), 14);
  EXPECT_EQ(p.GetGainMap(), nullptr);
  EXPECT_EQ(p.GetTextureMask(), nullptr);
  long done = 0, total = 0;
  EXPECT_EQ(ErrorCode(p.Step(&done, &total)), 0);
  EXPECT_EQ(done, 1);
  std::vector<uint8_t> stored(static_cast<size_t>(p.GetStoredSize()));
  ASSERT_EQ(ErrorCode(p.Store(static_cast<uint32_t>(stored.size()), stored.data())), 0);
  // Offsets 32 and 36 hold the compressed lengths of the gain map and the mask; both are zero
  // because neither was made.
  EXPECT_EQ(dustfix::GetU32(stored, 32), 0u);
  EXPECT_EQ(dustfix::GetU32(stored, 36), 0u);
  // The gain map is always rebuilt: a form without one does not restore.
  CFltDust::CDustProcess q(m.m);
  // The error is kept as a pointer instead of going through ErrorCode because its domain is
  // checked too, so the test has to release it itself.
  IPlavexError* err = q.Restore(static_cast<uint32_t>(stored.size()), stored.data());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetDomain(), PLAVEX_FOURCC('z', 'l', 'i', 'b'));
  err->Release();
  EXPECT_EQ(q.GetState(), 0);
}

TEST(DustProcess, LuminanceDirectAndThroughTheForwardTable) {
  for (bool eight : {false, true}) {
    Analysis a(16, 120, 100, OnePixelMap(120, 100, 50, 50, 10));
    Image src(eight ? Rgb8(a.m.m, 120, 100, [](long, long, uint16_t p[3]) { p[0] = p[1] = p[2] = 255; })
                    : Rgb16(a.m.m, 120, 100, [](long, long, uint16_t p[3]) {
                        p[0] = 1000;
                        // Green differs from the other two, so its double weight shows: (1000 + 2
                        // * 2000 + 3000) >> 2 is 2000, while doubling red would give 1750 and
                        // doubling blue 2250.
                        p[1] = 2000;
                        p[2] = 3000;
                      }));
    for (bool direct : {true, false}) {
      CFltDust::CDustProcess p(a.m.m);
      ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, direct, false)), 0);
      ASSERT_EQ(StepUntil(&p, 5), 0);
      const std::vector<uint8_t> lum = Pixels(p.GetLuminanceImage());
      // The luminance has 16 bits per pixel, low byte first. Pixel 777 is column 57 of row 6, a
      // place inside the image.
      const uint16_t got = static_cast<uint16_t>(lum[2 * 777] | (lum[2 * 777 + 1] << 8));
      const uint16_t* f = p.GetToneTable().data();
      // Directly, an 8-bit 255 widens to the full 65535. Through the table each channel is looked
      // up first and the results are weighted 1, 2, 1 afterwards; looking up the weighted sum
      // would differ for a table that is not linear. An 8-bit source indexes the table with its
      // 8-bit value, hence f[255].
      const uint16_t want = direct ? (eight ? 65535 : 2000)
                                   : eight ? static_cast<uint16_t>((4 * f[255]) >> 2)
                                           : static_cast<uint16_t>((f[1000] + 2 * f[2000] + f[3000]) >> 2);
      EXPECT_EQ(got, want) << eight << direct;
    }
  }
}

TEST(DustProcess, ProgressCountsTheOrientationAndDevelopmentPhases) {
  Analysis a(16, 120, 100, OnePixelMap(120, 100, 50, 50, 10));
  Image src(Uniform16(a.m.m, 100, 120, 3000));
  // The image is 100 x 120 and the map 120 x 100. The 90 degree transform makes them fit, and it
  // puts the turning of the map, state 1, in front of the usual nine phases.
  ASSERT_EQ(ErrorCode(src.p->SetTransform(false, 90.0, false)), 0);
  CFltDust::CDustProcess p(a.m.m);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  EXPECT_EQ(p.GetState(), 1);
  std::vector<std::pair<long, long>> progress;
  ASSERT_EQ(RunToEnd(&p, &progress), 0);
  // The turn reports the framework's counts over 10 phases, then the
  // luminance starts at one tenth.
  const long tiles = 7 * 8;
  EXPECT_EQ(progress[0], std::make_pair(1L, 10 * tiles));
  // Finds the report (1, 10) that closes the turn. The next one must be 57 of 560: the luminance
  // goes on from the 56 tiles already counted, so the progress does not jump back.
  size_t turned = 0;
  while (turned < progress.size() && progress[turned] != std::make_pair(1L, 10L)) ++turned;
  // Guards the index turned + 1 below; without it a missing (1, 10) would read past the end of the
  // list.
  ASSERT_LT(turned + 1, progress.size());
  EXPECT_EQ(progress[turned + 1], std::make_pair(tiles + 1, 10 * tiles));
  EXPECT_EQ(progress.back(), std::make_pair(10 * tiles, 10 * tiles));
  EXPECT_EQ(p.GetWidth(), 100);
  EXPECT_EQ(p.GetHeight(), 120);
  EXPECT_TRUE(p.GetRotation() == 90.0);
  // A sensor-oriented context never turns the map.
  CFltDust::CDustProcess q(a.m.m);
  ASSERT_EQ(ErrorCode(q.Begin(&a.detector, src.p, true, true)), 0);
  EXPECT_EQ(q.GetState(), 3);
}

TEST(DustProcess, SpotClassesNeedEnoughLightAndWidenByClass) {
  // Map value 10 is class 5, whose pixels need a luminance above 514.
  for (uint16_t lum : {uint16_t(514), uint16_t(515)}) {
    Analysis a(16, 120, 100, OnePixelMap(120, 100, 60, 50, 10));
    Image src(Uniform16(a.m.m, 120, 100, lum));
    CFltDust::CDustProcess p(a.m.m);
    ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
    ASSERT_EQ(StepUntil(&p, 7), 0);
    const std::vector<uint8_t> spots = Pixels(p.GetSpotClassImage());
    if (lum == 514) {
      // 514 is not above the limit, so the pixel gets no class and there is nothing to widen.
      for (uint8_t c : spots) ASSERT_EQ(c, 0);
      continue;
    }
    // A 15 x 15 disc of class 5 around the pixel.
    const int half[15] = {2, 4, 5, 6, 6, 7, 7, 7, 7, 7, 6, 6, 5, 4, 2};
    for (long y = 0; y < 100; ++y)
      for (long x = 0; x < 120; ++x) {
        const long dy = y - 50, dx = x - 60;
        // half holds the half width of each disc row: at dy = -7 it is 2, so five pixels, and at
        // dy = 0 it is 7, so fifteen. The range test on dy must come first, since it keeps the
        // index dy + 7 within 0 to 14.
        const bool in = dy >= -7 && dy <= 7 && std::labs(dx) <= half[dy + 7];
        ASSERT_EQ(spots[y * 120 + x], in ? 5 : 0) << x << "," << y;
      }
  }
  // Class 2 widens to a 3 x 3 square; class 1 stays where it is.
  std::vector<uint8_t> map = OnePixelMap(120, 100, 30, 30, 115);
  // Value 121 falls in class 1 and 115 in class 2. The two spots lie far enough apart that their
  // widened areas cannot touch.
  map[70 * 120 + 80] = 121;
  Analysis a(256, 120, 100, map);
  Image src(Uniform16(a.m.m, 120, 100, 7000));
  CFltDust::CDustProcess p(a.m.m);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  ASSERT_EQ(StepUntil(&p, 7), 0);
  const std::vector<uint8_t> spots = Pixels(p.GetSpotClassImage());
  // The position checks in the loop would also pass on an empty image, so the pixels are counted:
  // nine for the 3 x 3 square and one for the spot that is not widened.
  long twos = 0, ones = 0;
  for (long y = 0; y < 100; ++y)
    for (long x = 0; x < 120; ++x) {
      const uint8_t c = spots[y * 120 + x];
      if (c == 2) {
        ++twos;
        EXPECT_TRUE(std::labs(x - 30) <= 1 && std::labs(y - 30) <= 1);
      }
      if (c == 1) {
        ++ones;
        EXPECT_TRUE(x == 80 && y == 70);
      }
    }
  EXPECT_EQ(twos, 9);
  EXPECT_EQ(ones, 1);
}

TEST(DustProcess, TheMapTurnsWithTheSourceAndASourceThatChangesIsRefused) {
  // A shadow at (30, 20) of a 120 x 100 map; the image is the sensor's
  // picture turned 90 degrees clockwise, 100 x 120.
  Analysis a(16, 120, 100, OnePixelMap(120, 100, 30, 20, 10));
  Image src(Uniform16(a.m.m, 100, 120, 3000));
  ASSERT_EQ(ErrorCode(src.p->SetTransform(false, 90.0, false)), 0);
  CFltDust::CDustProcess p(a.m.m);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  ASSERT_EQ(StepUntil(&p, 7), 0);
  const std::vector<uint8_t> spots = Pixels(p.GetSpotClassImage());
  // A clockwise quarter turn takes (x, y) to (h - 1 - y, x). With h = 100 the shadow at (30, 20)
  // moves to column 79 of row 30.
  EXPECT_EQ(spots[30 * 100 + (100 - 1 - 20)], 5);
  // The shadow's place before the turn stays empty; it is 49 columns from the new one, far outside
  // a disc that reaches 7 pixels.
  EXPECT_EQ(spots[20 * 100 + 30], 0);

  // A source whose colour space changes after Begin is refused at the
  // luminance.
  Image other(Uniform16(a.m.m, 120, 100, 3000));
  CFltDust::CDustProcess q(a.m.m);
  ASSERT_EQ(ErrorCode(q.Begin(&a.detector, other.p, true, false)), 0);
  // Begin has already accepted the image, so the change only shows when the first step looks at
  // the source again. That step fails with 1013 and the context falls back to state 0.
  ASSERT_EQ(ErrorCode(other.p->SetColorSpace(plavex::kCsGrey16)), 0);
  long done = 0, total = 0;
  EXPECT_EQ(ErrorCode(q.Step(&done, &total)), 1013);
  EXPECT_EQ(q.GetState(), 0);
}

TEST(DustProcess, TextureFlagsMarkTheBorderAndDarkPixels) {
  Analysis a(16, 120, 100, OnePixelMap(120, 100, 60, 50, 10));
  // Returns a copy of the flags, because the process and its images are gone when the lambda
  // returns. The checks are EXPECT since ASSERT cannot be used in a function that returns a value.
  auto flagsOf = [&](uint16_t v) {
    Image src(Uniform16(a.m.m, 120, 100, v));
    CFltDust::CDustProcess p(a.m.m);
    EXPECT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
    EXPECT_EQ(StepUntil(&p, 8), 0);
    return Pixels(p.GetTextureFlagImage());
  };
  const std::vector<uint8_t> flags = flagsOf(30000);
  auto at = [&](long x, long y) { return flags[y * 120 + x]; };
  // Outside the image stage 1 gives 0x8F: bits 0x01 and 0x02 within 3
  // pixels of the border, 0x04 within 4, 0x08 within 5.
  EXPECT_EQ(at(60, 2) & 0x0F, 0x0F);
  // Row 3 is the first outside the 3-pixel range, so bits 0x01 and 0x02 drop out. Row 4 loses 0x04
  // and row 5 loses 0x08.
  EXPECT_EQ(at(60, 3) & 0x0F, 0x0C);
  EXPECT_EQ(at(60, 4) & 0x0F, 0x08);
  EXPECT_EQ(at(60, 5) & 0x0F, 0x00);
  // Column 117 is two pixels from the last column, 119, so it matches row 2 and shows that the
  // right border counts like the top one.
  EXPECT_EQ(at(117, 40) & 0x0F, 0x0F);
  EXPECT_EQ(at(90, 80), 0);
  // Pixels darker than 1800 carry the low bits.
  const std::vector<uint8_t> dark = flagsOf(1000);
  // The same pixel had no flags at 30000, so its low bits come from the darkness and not from the
  // border.
  EXPECT_EQ(dark[80 * 120 + 90] & 0x0F, 0x0F);
}

TEST(DustProcess, GainsAreLuminanceRatiosSmoothedWhereMild) {
  // Level 1: a pixel at half its 3 x 3 mean gets 64.
  const uint16_t half[9] = {1700, 1700, 1700, 1700, 800, 1700, 1700, 1700, 1700};
  // The nine values add up to 14400, a mean of 1600, and 800 * 128 / 1600 is 64. The pointer goes
  // to the centre pixel and 3 is the row stride, so the method reads neighbours before and after
  // the pointer; the caller must provide them.
  EXPECT_EQ(CFltDust::CDustProcess::GainOfPixel(1, half + 4, 3), 64);
  const uint16_t flat[9] = {900, 900, 900, 900, 900, 900, 900, 900, 900};
  EXPECT_EQ(CFltDust::CDustProcess::GainOfPixel(1, flat + 4, 3), 128);
  // Level 0 means no repair: the same dark pixel gets the neutral gain 128.
  EXPECT_EQ(CFltDust::CDustProcess::GainOfPixel(0, half + 4, 3), 128);
  const uint16_t bright[9] = {100, 100, 100, 100, 900, 100, 100, 100, 100};
  // A pixel brighter than its surroundings would come out far above 128, about 900 * 128 / 188,
  // but the gain is capped at 128, the neutral value.
  EXPECT_EQ(CFltDust::CDustProcess::GainOfPixel(1, bright + 4, 3), 128);
  // (100 + 8 x 128) / 9 truncates to 124; 90 and below stay.
  const uint8_t g[9] = {128, 128, 128, 128, 100, 128, 128, 128, 128};
  EXPECT_EQ(CFltDust::CDustProcess::SmoothedGain(g + 4, 3, false), 124);
  // With the last argument true the same nine gains give the neutral 128 instead of their mean.
  EXPECT_EQ(CFltDust::CDustProcess::SmoothedGain(g + 4, 3, true), 128);
  const uint8_t low[9] = {128, 128, 128, 128, 64, 128, 128, 128, 128};
  // The mean here would be (64 + 1024) / 9 = 120, which would weaken a strong correction, so a
  // gain this low is returned unchanged.
  EXPECT_EQ(CFltDust::CDustProcess::SmoothedGain(low + 4, 3, false), 64);
  const uint8_t all[9] = {128, 128, 128, 128, 128, 128, 128, 128, 128};
  EXPECT_EQ(CFltDust::CDustProcess::SmoothedGain(all + 4, 3, false), 128);
}

TEST(DustProcess, TextureThresholdsAndMapFits) {
  using P = CFltDust::CDustProcess;
  EXPECT_EQ(P::TextureThreshold(258, 200, 0, 1, false), 3);
  EXPECT_EQ(P::TextureThreshold(258, 1600, 3, 1, false), 7);
  // Differs from the call above only in the fourth argument, 16 instead of 1, which lowers the
  // threshold from 7 to 5.
  EXPECT_EQ(P::TextureThreshold(258, 1600, 3, 16, false), 5);
  EXPECT_EQ(P::TextureThreshold(258, 999, 5, 1, false), 6);  // an ISO not in the list
  EXPECT_EQ(P::TextureThreshold(260, 200, 0, 1, false), 6);
  EXPECT_EQ(P::TextureThreshold(1025, -2, 0, 1, false), 13);
  EXPECT_EQ(P::TextureThreshold(259, 125, 0, 1, false), 3);
  EXPECT_EQ(P::TextureThreshold(259, -2, 1, 1, false), 12);
  EXPECT_EQ(P::TextureThreshold(258, 200, 9, 16, false), 3);  // auto sharpening: row 4
  EXPECT_EQ(P::TextureThreshold(258, 250, 3, 16, true), 3);  // sensor-oriented: row 0
  double sx = 0, sy = 0;
  P::FitScales(400, 300, 400, 300, &sx, &sy);
  EXPECT_EQ(sx, 1.0);
  EXPECT_EQ(sy, 1.0);
  // The scales are map size over image size: 400 / 300 and 300 / 225 are both 4/3.
  P::FitScales(400, 300, 300, 225, &sx, &sy);
  EXPECT_EQ(sx, 4.0 / 3.0);
  EXPECT_EQ(sy, 4.0 / 3.0);
  P::FitScales(900, 300, 675, 500, &sx, &sy);  // a wide map, an image of 3/4 its width
  EXPECT_EQ(sx, 4.0 / 3.0);
  // Not the plain height ratio, which would be 300 / 500 = 0.6; the expected value is exactly half
  // of sx.
  EXPECT_EQ(sy, 2.0 / 3.0);
  P::FitScales(400, 300, 400, 130, &sx, &sy);  // a wide image
  EXPECT_EQ(sx, 1.0);
  // Again not the plain ratio, 300 / 130 or about 2.31, but exactly twice sx.
  EXPECT_EQ(sy, 2.0);
}

TEST(DustProcess, AbortReleasesWhatTheJobBuilt) {
  Analysis a(16, 120, 100, OnePixelMap(120, 100, 50, 50, 10));
  Image src(Uniform16(a.m.m, 120, 100, 3000));
  CFltDust::CDustProcess p(a.m.m);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  // State 3 only returns to 0.
  EXPECT_EQ(ErrorCode(p.Abort()), 0);
  EXPECT_EQ(p.GetState(), 0);
  // An abort this early keeps the luminance image, unlike the abort from state 7 below, which
  // drops it. In both cases state 0 allows a new Begin.
  EXPECT_NE(p.GetLuminanceImage(), nullptr);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  ASSERT_EQ(StepUntil(&p, 7), 0);
  EXPECT_EQ(ErrorCode(p.Abort()), 0);
  EXPECT_EQ(p.GetState(), 0);
  EXPECT_EQ(p.GetLuminanceImage(), nullptr);
  EXPECT_EQ(p.GetSpotClassImage(), nullptr);
  EXPECT_EQ(p.GetGainMap(), nullptr);
  long done = 0, total = 0;
  // An aborted context cannot be stepped on; it needs a new Begin, as one that was never started
  // does.
  EXPECT_EQ(ErrorCode(p.Step(&done, &total)), 1007);
  // A done context keeps everything.
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, true, false)), 0);
  ASSERT_EQ(RunToEnd(&p), 0);
  const long size = p.GetStoredSize();
  EXPECT_EQ(ErrorCode(p.Abort()), 0);
  EXPECT_EQ(p.GetState(), 14);
  EXPECT_EQ(p.GetStoredSize(), size);
}

// Inflates a block list.
std::vector<uint8_t> Inflated(const CDustBlockList& blocks, long length, size_t size) {
  // uncompress needs its input in one piece, so the blocks are first copied into a single buffer.
  std::vector<uint8_t> z(static_cast<size_t>(length)), out(size);
  EXPECT_TRUE(blocks.CopyOut(z.data(), length));
  // n goes in as the room in out and comes back as the number of bytes written. A shorter stream
  // also gives Z_OK and leaves zeros at the end of out, which the caller's comparison with the
  // pixels has to catch.
  uLongf n = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), static_cast<uLong>(length)), Z_OK);
  return out;
}

TEST(DustProcess, StoredFormRoundTripsByteForByte) {
  const std::vector<uint8_t> map = dustfix::SpotMap(150, 120, {{40, 40, 5, 30}, {100, 80, 4, 90}});
  Analysis a(16, 150, 120, map);
  // Darkens a ramp by the map: a map value of 64 halves the pixel and values from 128 up leave it
  // alone. The ramp peaks at 20000 + 40 * 149 = 25960, so the cast to 16 bits loses no high bits.
  Image src(Rgb16(a.m.m, 150, 120, [&](long x, long y, uint16_t p[3]) {
    const double k = map[y * 150 + x] >= 128 ? 1.0 : map[y * 150 + x] / 128.0;
    p[0] = p[1] = p[2] = static_cast<uint16_t>((20000 + 40 * x) * k);
  }));
  ASSERT_EQ(ErrorCode(src.p->SetTransform(true, 180.0, false)), 0);
  CFltDust::CDustProcess p(a.m.m);
  ASSERT_EQ(ErrorCode(p.Begin(&a.detector, src.p, false, false)), 0);
  ASSERT_EQ(RunToEnd(&p), 0);
  const long size = p.GetStoredSize();
  // The stored size is the 40 header bytes plus three compressed parts: the table, whose length is
  // read from offset 28 of a stored copy, the gain map and the mask. The GetU32 on the fresh
  // buffer adds zero.
  EXPECT_EQ(size, p.GetGainLength() + p.GetMaskLength() + 40 +
                      static_cast<long>(dustfix::GetU32(std::vector<uint8_t>(40), 0)) +
                      [&] {
                        std::vector<uint8_t> s(static_cast<size_t>(size));
                        p.Store(static_cast<uint32_t>(size), s.data());
                        return static_cast<long>(dustfix::GetU32(s, 28));
                      }());
  std::vector<uint8_t> first(static_cast<size_t>(size));
  // One byte too few is refused with 1004, so the caller has to ask GetStoredSize first.
  EXPECT_EQ(ErrorCode(p.Store(static_cast<uint32_t>(size - 1), first.data())), 1004);
  ASSERT_EQ(ErrorCode(p.Store(static_cast<uint32_t>(size), first.data())), 0);
  EXPECT_EQ(dustfix::GetU32(first, 8), 28u);
  EXPECT_EQ(dustfix::GetU32(first, 12), 150u);
  // The orientation field holds the flip in its lowest bit and twice the angle above it: 1 + 2 *
  // 180 = 361.
  EXPECT_EQ(dustfix::GetU32(first, 20), 1u + 360u);  // flip, 180 degrees
  EXPECT_EQ(dustfix::GetU32(first, 24), 0x20000u);
  EXPECT_EQ(Inflated(p.GetGainBlocks(), p.GetGainLength(), 150 * 120), Pixels(p.GetGainMap()));
  CFltDust::CDustProcess q(a.m.m);
  ASSERT_EQ(ErrorCode(q.Restore(static_cast<uint32_t>(size), first.data())), 0);
  EXPECT_EQ(q.GetState(), 14);
  EXPECT_TRUE(q.GetFlip());
  EXPECT_EQ(q.GetRotation(), 180.0);
  EXPECT_EQ(q.GetToneTable(), p.GetToneTable());
  EXPECT_EQ(Pixels(q.GetGainMap()), Pixels(p.GetGainMap()));
  EXPECT_EQ(Pixels(q.GetTextureMask()), Pixels(p.GetTextureMask()));
  std::vector<uint8_t> second(static_cast<size_t>(q.GetStoredSize()));
  ASSERT_EQ(ErrorCode(q.Store(static_cast<uint32_t>(second.size()), second.data())), 0);
  // Restoring and storing again must change no byte, so a context can be saved repeatedly without
  // drifting.
  EXPECT_EQ(second, first);
  // Not done: nothing to store.
  CFltDust::CDustProcess idle(a.m.m);
  EXPECT_EQ(idle.GetStoredSize(), 0);
  EXPECT_EQ(ErrorCode(idle.Store(1000, second.data())), 1003);
}

// Random bytes W x 1 whose default-level deflate stream is exactly n bytes.
std::vector<uint8_t> IncompressibleOf(size_t n, long* width) {
  // The fixed seed makes the search repeatable. The generator is not reset between widths, so each
  // attempt draws new bytes.
  std::mt19937 rng(7);
  // Random bytes do not shrink, and deflate adds only a few bytes for headers and checksum, so the
  // width to find lies slightly below n.
  for (long w = static_cast<long>(n) - 40; w < static_cast<long>(n); ++w) {
    std::vector<uint8_t> v(static_cast<size_t>(w));
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    if (dustfix::Deflate(v, Z_DEFAULT_COMPRESSION).size() == n) {
      *width = w;
      return v;
    }
  }
  // An empty result tells the caller that no width gave exactly n bytes; the test asserts on it
  // before using the width.
  return {};
}

TEST(DustProcess, AStreamEndingAtABlockBoundaryLeavesAnEmptyLastBlock) {
  long w = 0;
  const std::vector<uint8_t> bytes = IncompressibleOf(32768, &w);
  ASSERT_FALSE(bytes.empty());
  Manager m;
  Image image(Grey8(m.m, w, 1, [&](long x, long) { return bytes[static_cast<size_t>(x)]; }));
  CDustBandDeflater deflater;
  CDustBlockList blocks;
  // The calls depend on their order: the band buffer for w pixels, then the stream with its block
  // list, then the bands, and last EndStream, which reports the length. The one row of this image
  // is the last band, hence the true.
  ASSERT_EQ(ErrorCode(deflater.AllocateBand(w)), 0);
  ASSERT_EQ(ErrorCode(deflater.StartStream(&blocks)), 0);
  ASSERT_EQ(ErrorCode(deflater.Band(image.p, 0, 1, w, true)), 0);
  long length = 0;
  ASSERT_EQ(ErrorCode(deflater.EndStream(false, &length)), 0);
  EXPECT_EQ(length, 32768);
  EXPECT_EQ(blocks.GetCount(), 3);  // two full blocks and an empty third

  // Restored, the same stream lies in exactly two blocks, and stores whole.
  dustfix::StoredContextSpec spec;
  spec.width = w;
  spec.height = 1;
  spec.gain = bytes;
  std::vector<uint8_t> stored = dustfix::BuildStoredContext(spec);
  ASSERT_EQ(dustfix::GetU32(stored, 32), 32768u);
  CFltDust::CDustProcess p(m.m);
  ASSERT_EQ(ErrorCode(p.Restore(static_cast<uint32_t>(stored.size()), stored.data())), 0);
  // Both lists carry the same 32768 bytes, yet the counts are 3 and 2. Storing must therefore go
  // by the stream length and not by the number of blocks.
  EXPECT_EQ(p.GetGainBlocks().GetCount(), 2);
  std::vector<uint8_t> again(static_cast<size_t>(p.GetStoredSize()));
  ASSERT_EQ(ErrorCode(p.Store(static_cast<uint32_t>(again.size()), again.data())), 0);
  EXPECT_EQ(again, stored);
}

TEST(DustProcess, TheOrientationFieldRoundTripsForNegativeRotations) {
  // A fuzzed form: flip with -90 degrees is 1 - 180 = -179, which must not
  // come back as -89 degrees.
  Manager m;
  // Odd values mean flip, negative ones included, since -179 & 1 is 1 in two's complement. The
  // angle must be taken after removing that bit: (-179 - 1) / 2 is -90, whereas -179 / 2 truncates
  // to -89 and would be stored as -177.
  for (int32_t orientation : {-179, -1, -65537, 181, 540}) {
    dustfix::StoredContextSpec spec;
    spec.width = 20;
    spec.height = 10;
    spec.orientation = orientation;
    spec.gain.assign(200, 100);
    const std::vector<uint8_t> stored = dustfix::BuildStoredContext(spec);
    CFltDust::CDustProcess p(m.m);
    ASSERT_EQ(ErrorCode(p.Restore(static_cast<uint32_t>(stored.size()), stored.data())), 0) << orientation;
    EXPECT_EQ(p.GetFlip(), (orientation & 1) != 0) << orientation;
    std::vector<uint8_t> again(static_cast<size_t>(p.GetStoredSize()));
    ASSERT_EQ(ErrorCode(p.Store(static_cast<uint32_t>(again.size()), again.data())), 0);
    EXPECT_EQ(static_cast<int32_t>(dustfix::GetU32(again, 20)), orientation);
  }
}

TEST(DustProcess, RestoreRefusesLyingOrCutFormsAndKeepsWhatItHad) {
  Manager m(16);
  dustfix::StoredContextSpec spec;
  spec.width = 120;
  spec.height = 101;
  spec.gain.assign(120 * 101, 200);
  // One differing pixel, column 80 of row 41, keeps the gain map from being uniform, so a
  // disturbed copy is easier to notice.
  spec.gain[5000] = 40;
  spec.mask.assign(120 * 101, 0);
  const std::vector<uint8_t> good = dustfix::BuildStoredContext(spec);
  auto field = [&](size_t offset, uint32_t v) {
    std::vector<uint8_t> b = good;
    dustfix::PutU32(&b, offset, v);
    return b;
  };
  dustfix::StoredContextSpec shortTable = spec;
  // One entry below 0x10100, the count that the next but one form uses.
  shortTable.entries = 65791;
  dustfix::StoredContextSpec oneRowShort = spec;
  // Drops the last 120 bytes before compression, so the stream itself is valid and only its
  // inflated size is wrong.
  oneRowShort.gain.resize(120 * 100);
  // A table stream of 0x10100 entries under a header claiming 0x20000.
  dustfix::StoredContextSpec small = spec;
  small.entries = 0x10100;
  std::vector<uint8_t> fewer = dustfix::BuildStoredContext(small);
  // Offset 24 holds the entry count. Only the header is changed; the compressed table keeps its
  // own size.
  dustfix::PutU32(&fewer, 24, 0x20000);
  // The other way round: more table than the header says.
  dustfix::StoredContextSpec big = spec;
  std::vector<uint8_t> more = dustfix::BuildStoredContext(big);
  dustfix::PutU32(&more, 24, 0x10100);
  // The domain tells who refused: 0 goes with the reader's own codes, while zlib's errors keep
  // their zlib code under the domain 'zlib'.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    long code;
    long domain;
  } cases[] = {
      {"signature", field(0, 0x4C747345), 1003, 0},
      {"header length 27", field(8, 27), 1003, 0},
      {"a header length that wraps the sum", field(8, 0xFFFFFFF0u), 1003, 0},
      {"a gain length that wraps the sum", field(32, 0xFFFFFFF0u), 1003, 0},
      {"negative lengths", field(28, 0x80000000u), 1003, 0},
      {"lengths past the end", field(36, dustfix::GetU32(good, 36) + 1), 1003, 0},
      {"cut inside the mask", std::vector<uint8_t>(good.begin(), good.end() - 1), 1003, 0},
      {"39 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 39), 1003, 0},
      {"65791 entries", dustfix::BuildStoredContext(shortTable), 1014, 0},
      {"a table shorter than it claims", fewer, 1014, 0},
      {"a table longer than it claims", more, Z_BUF_ERROR, PLAVEX_FOURCC('z', 'l', 'i', 'b')},
      {"width 65536", field(12, 65536), 1003, 0},
      {"width 0", field(12, 0), 1003, 0},
      // An image of 4 GB: the framework refuses it before anything is made.
      {"huge width and height", [&] {
         // 65535 passes the limit on a single side, as 65536 is the first width refused, so only
         // the product of about 4.29 billion pixels is too large.
         std::vector<uint8_t> b = field(12, 65535);
         dustfix::PutU32(&b, 16, 65535);
         return b;
       }(), 1014, 0},
      {"a gain map one row short", dustfix::BuildStoredContext(oneRowShort), 1003, 0},
      {"no gain map", field(32, 0), Z_BUF_ERROR, PLAVEX_FOURCC('z', 'l', 'i', 'b')},
  };
  // One context serves all the cases, so damage done by an earlier refusal would also show in the
  // later ones.
  CFltDust::CDustProcess p(m.m);
  ASSERT_EQ(ErrorCode(p.Restore(static_cast<uint32_t>(good.size()), good.data())), 0);
  // A copy of the pixels and not the image pointer, so a change made inside the same image would
  // be noticed too.
  const std::vector<uint8_t> before = Pixels(p.GetGainMap());
  for (const Case& c : cases) {
    IPlavexError* err = p.Restore(static_cast<uint32_t>(c.bytes.size()), c.bytes.data());
    ASSERT_NE(err, nullptr) << c.name;
    EXPECT_EQ(err->GetCode(), c.code) << c.name;
    EXPECT_EQ(err->GetDomain(), c.domain) << c.name;
    err->Release();
    EXPECT_EQ(p.GetState(), 14) << c.name;
    EXPECT_EQ(Pixels(p.GetGainMap()), before) << c.name;
  }
  EXPECT_EQ(ErrorCode(p.Restore(10, nullptr)), 1014);
}

}  // namespace
}  // namespace dusttest
