// The stand-in's row routines give the per-pixel formula's integers for
// every YCbCr triple, at every position of the 16-pixel lanes and in the
// tail, interleaved (also in place) and from planes with chroma replicated.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pictools/PegasusRows.h"

using pictools::PlanesToRgbRow;
using pictools::YccToRgbPixel;
using pictools::YccToRgbRow;

namespace {

// Every (y, cb, cr): one row per (cb, cr) with y running over the row.
TEST(PegasusRows, InterleavedRowsMatchTheFormulaForEveryTriple) {
  const uint32_t n = 256 + 7;  // sixteen whole groups of lanes and a tail
  std::vector<uint8_t> ycc(3 * n), rgb(3 * n + 16), inPlace(3 * n);
  uint8_t want[3];
  for (int cb = 0; cb < 256; ++cb) {
    for (int cr = 0; cr < 256; ++cr) {
      for (uint32_t x = 0; x < n; ++x) {
        ycc[3 * x] = static_cast<uint8_t>(x + cb);
        ycc[3 * x + 1] = static_cast<uint8_t>(cb);
        ycc[3 * x + 2] = static_cast<uint8_t>(cr);
      }
      YccToRgbRow(ycc.data(), rgb.data(), n);
      inPlace = ycc;
      YccToRgbRow(inPlace.data(), inPlace.data(), n);
      for (uint32_t x = 0; x < n; ++x) {
        YccToRgbPixel(ycc[3 * x], cb, cr, want);
        ASSERT_EQ(0, std::memcmp(want, &rgb[3 * x], 3)) << "y " << int(ycc[3 * x]) << " cb " << cb << " cr " << cr;
        ASSERT_EQ(0, std::memcmp(want, &inPlace[3 * x], 3)) << "in place, x " << x;
      }
    }
  }
}

TEST(PegasusRows, PlanesMatchTheFormulaWithChromaReplicated) {
  const uint32_t n = 301;
  std::vector<uint8_t> y(n + 16), cb(n + 16), cr(n + 16), rgb(3 * n);
  uint32_t s = 7;
  auto next = [&s] { return static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24); };
  const struct {
    uint32_t yStep, cStep;
  } steps[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 1}};
  for (int round = 0; round < 200; ++round) {
    for (auto& v : y) v = next();
    for (auto& v : cb) v = next();
    for (auto& v : cr) v = next();
    for (const auto& st : steps) {
      for (uint32_t width : {n, 16u, 17u, 15u, 1u}) {
        PlanesToRgbRow(y.data(), st.yStep, cb.data(), cr.data(), st.cStep, rgb.data(), width);
        uint8_t want[3];
        for (uint32_t x = 0; x < width; ++x) {
          YccToRgbPixel(y[x / st.yStep], cb[x / st.cStep], cr[x / st.cStep], want);
          ASSERT_EQ(0, std::memcmp(want, &rgb[3 * x], 3))
              << "steps " << st.yStep << "/" << st.cStep << " width " << width << " x " << x;
        }
      }
    }
  }
}

// The formula at the edges of its range (the reader's own decoder uses the
// same constants).
TEST(PegasusRows, FormulaAtItsEdges) {
  const struct {
    int y, cb, cr;
    uint8_t rgb[3];
  } cases[] = {
      {128, 128, 128, {128, 128, 128}}, {0, 0, 0, {0, 136, 0}},       {255, 255, 255, {255, 121, 255}},
      {128, 128, 228, {255, 57, 128}},  {255, 128, 128, {255, 255, 255}}, {0, 128, 128, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    uint8_t got[3];
    YccToRgbPixel(c.y, c.cb, c.cr, got);
    EXPECT_EQ(0, std::memcmp(got, c.rgb, 3)) << c.y << " " << c.cb << " " << c.cr << ": " << int(got[0]) << " "
                                             << int(got[1]) << " " << int(got[2]);
  }
}

}  // namespace
