// The SSE2 row kernels against the portable loops of the same arithmetic
// form, on random rows (edges and flat runs included), for counts that are
// no multiple of the lane widths.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "devfilters/noise/CFltColorNoise.h"
#include "devfilters/noise/ColorNoiseRows.h"
#include "devfilters/noise/ColorNoiseWindowPass.h"
#include "devfilters/noise/FineEdgeRows.h"

namespace {

// Random 16-bit samples: runs of one value, steps, noise and the extremes.
uint16_t RandomSample(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return 0;
    case 1: return 65535;
    case 2: return static_cast<uint16_t>(30000 + rng() % 64);
    default: return static_cast<uint16_t>(rng());
  }
}

}  // namespace

// The SSE2 pass over the rows of a tile, with its kept weights, against the
// portable MMX form row by row.
TEST(ColorNoiseWindowPass, MatchesPortableMmxForm) {
  std::mt19937 rng(11);
  for (long radius = 1; radius <= 3; ++radius) {
    for (double sigma : {1.0, 5.15, 20.0}) {
      std::vector<uint16_t> table(4096);
      CFltColorNoise::BuildWeightTable(sigma, table.data());
      for (long count : {1L, 3L, 4L, 9L, 37L}) {
        // A tight buffer: the pass may read the pixels up to count rounded
        // up to a pair, with the window around them.
        const long stride = ((count + 1) & ~1L) + 2 * radius, rows = 12;
        std::vector<zrnoise::LabSample> buf(static_cast<size_t>(stride * (rows + 2 * radius)));
        for (zrnoise::LabSample& s : buf) s = {RandomSample(rng), RandomSample(rng), RandomSample(rng), 0};
        zrnoise::ColorNoiseWindowPass pass;
        pass.Start(count, radius);
        for (long row = 0; row < rows; ++row) {
          const zrnoise::LabSample* centre = buf.data() + (row + radius) * stride + radius;
          std::vector<uint16_t> a(static_cast<size_t>(3 * count) + 3, 7), b(a);
          zrnoise::WindowRowMmx(centre, stride, count, radius, table.data(), a.data());
          pass.Row(centre, stride, row, table.data(), b.data());
          ASSERT_EQ(a, b) << "radius " << radius << " sigma " << sigma << " count " << count << " row " << row;
          EXPECT_EQ(b.back(), 7);  // nothing written beyond the row
        }
      }
    }
  }
}

TEST(FineEdgeRows, Sse2MatchesPortableLoops) {
  std::mt19937 rng(5);
  long smoothed = 0;
  for (long width : {8L, 16L, 40L}) {
    const long stride = width + 8, sharpStride = width + 4;
    for (int round = 0; round < 20; ++round) {
      std::vector<uint16_t> green(static_cast<size_t>(5 * stride)), sharp(static_cast<size_t>(5 * sharpStride));
      std::vector<zrnoise::ColorDifference> diff(static_cast<size_t>(5 * stride));
      // Steps of green between flat runs make the activity cross the
      // threshold here and there.
      uint16_t level = RandomSample(rng);
      for (size_t i = 0; i < green.size(); ++i) {
        if (rng() % 6 == 0) level = RandomSample(rng);
        green[i] = static_cast<uint16_t>(level ^ (rng() % 8 == 0 ? rng() % 4096 : 0));
      }
      for (uint16_t& v : sharp) v = RandomSample(rng);
      for (zrnoise::ColorDifference& d : diff)
        d = {static_cast<int32_t>(rng() % 131071) - 65535, static_cast<int32_t>(rng() % 131071) - 65535};
      const uint16_t* g[5];
      const uint16_t* s[5];
      for (long r = 0; r < 5; ++r) {
        g[r] = green.data() + r * stride;
        s[r] = sharp.data() + r * sharpStride;
      }
      std::vector<uint32_t> scratch(static_cast<size_t>(zrnoise::FineEdgeScratchSize(width)));
      for (bool mmx : {true, false}) {
        std::vector<zrnoise::ColorDifference> d1 = diff, d2 = diff;
        zrnoise::ColorDifference* p1[5];
        zrnoise::ColorDifference* p2[5];
        for (long r = 0; r < 5; ++r) {
          p1[r] = d1.data() + r * stride;
          p2[r] = d2.data() + r * stride;
        }
        zrnoise::SmoothRow(g, p1, 2, width + 5, stride, mmx, false, scratch.data());
        zrnoise::SmoothRow(g, p2, 2, width + 5, stride, mmx, true, scratch.data());
        for (size_t i = 0; i < d1.size(); ++i) {
          ASSERT_TRUE(d1[i].rg == d2[i].rg && d1[i].bg == d2[i].bg) << i << (mmx ? " mmx" : " plain");
          smoothed += d1[i].rg != diff[i].rg;
        }

        std::vector<uint16_t> o1(static_cast<size_t>(sharpStride), 1), o2(o1);
        zrnoise::SharpenRow(g, o1.data(), 2, width + 5, stride, false);
        zrnoise::SharpenRow(g, o2.data(), 2, width + 5, stride, true);
        EXPECT_EQ(o1, o2);

        const zrnoise::ColorDifference* a[3] = {diff.data() + stride, diff.data() + 2 * stride,
                                                diff.data() + 3 * stride};
        for (bool b16 : {true, false}) {
          std::vector<uint8_t> r1(static_cast<size_t>(6 * width) + 6, 9), r2(r1);
          zrnoise::OutputRow(s, a, 0, width, sharpStride, mmx, false, b16, scratch.data(), r1.data());
          zrnoise::OutputRow(s, a, 0, width, sharpStride, mmx, true, b16, scratch.data(), r2.data());
          EXPECT_EQ(r1, r2) << width << (mmx ? " mmx" : " plain") << (b16 ? " 16" : " 8");
        }
      }
    }
  }
  EXPECT_GT(smoothed, 100);  // the smoothing ran
}
