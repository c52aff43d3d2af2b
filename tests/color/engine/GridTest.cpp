// Grids: CLUT loading and evaluation, sampling and node encoding, and the
// plain and MMX fixed-point interpolation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include "color/engine/CZrcmClutGrid.h"
#include "color/engine/CZrcmInterpGrid.h"
#include "color/engine/CZrcmMmxGrid.h"

namespace {

// A kernel that makes every node's value depend on its coordinates.
int32_t Ramp(const CZrcmKernelContext*, const double* in, double* out) {
  out[0] = 0.6 * in[0] + 0.3 * in[1 % 4] * in[0] + 0.1;
  out[1] = in[0] * in[0];
  out[2] = 1.0 - in[0] * 0.5;
  out[3] = 0.25 + 0.5 * in[0];
  return 0;
}
int32_t Ramp3(const CZrcmKernelContext*, const double* in, double* out) {
  out[0] = 0.2 * in[0] + 0.5 * in[1] * in[2] + 0.3 * in[2];
  out[1] = in[1] * in[1];
  // Goes above 1 when in[0] is under 0.05. Its peak of 1.05 encodes to about 59800, so it uses the
  // headroom of the node format without being clamped.
  out[2] = 1.05 - in[0];
  out[3] = 0.5 * (in[0] + in[1]);
  return 0;
}
int32_t Constant(const CZrcmKernelContext*, const double*, double* out) {
  out[0] = -0.2;
  out[1] = 1.2;
  out[2] = 0.0;
  out[3] = 1.0;
  return 0;
}

TEST(ZrcmSampledGrid, NodeEncoding) {
  // Nodes store 8192 + 49151 * v, which leaves room for values from about -0.167 to 1.167. Beyond
  // that they clamp: -0.2 would give about -1638 and becomes 0, while 1.2 would give about 67173
  // and becomes 65535.
  EXPECT_EQ(CZrcmSampledGrid::EncodeNode(-0.2), 0);
  EXPECT_EQ(CZrcmSampledGrid::EncodeNode(1.2), 65535);
  EXPECT_EQ(CZrcmSampledGrid::EncodeNode(0.0), 8192);
  EXPECT_EQ(CZrcmSampledGrid::EncodeNode(1.0), 57343);
  CZrcmInterpGrid3x3 grid;
  ASSERT_EQ(grid.Sample(Constant, nullptr), 0);
  const uint16_t* n = grid.Nodes().Data();
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(n[1], 65535);
  EXPECT_EQ(n[2], 8192);
  // The fourth value of a three-output node and the spare slice are zero.
  EXPECT_EQ(n[3], 0);
  // 32 x 32 x 32 nodes of four words make 131072, and one spare slice of 32 x 32 nodes adds 4096,
  // so 135168 words in all.
  const uint32_t count = grid.Nodes().Count();
  EXPECT_EQ(count, 32768u * 4 + 32768u * 4 / 32);
  EXPECT_EQ(n[count - 1], 0);
}

TEST(ZrcmInterpGrid, IndexTableAndExactNodes) {
  CZrcmInterpGrid3x4 grid;
  ASSERT_EQ(grid.Sample(Ramp3, nullptr), 0);
  // The table holds two words for each 16-bit input, the lower node's index and the fraction
  // towards the next node. Full scale maps to node 31 with fraction 0, so it lands on the last
  // node exactly.
  const uint16_t* t = grid.IndexTable().Data();
  EXPECT_EQ(t[2 * 65535], 31);
  EXPECT_EQ(t[2 * 65535 + 1], 0);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 0);
  const uint16_t* n = grid.Nodes().Data();
  // Two pixels, the far corner and then the origin. Each output pixel takes four words, so the
  // second one starts at out[4].
  uint16_t in[6] = {65535, 65535, 65535, 0, 0, 0}, out[8];
  grid.Interpolate(in, out, 2);
  const uint32_t last = (32 * 32 * 32 - 1) * 4;
  // Exact equality is right here because both pixels have zero fractions on each axis, so no
  // rounding takes part.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(out[c], n[last + c]);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(out[4 + c], n[c]);
}

TEST(ZrcmMmxGrid, NodesLoseTheirLowestBitExceptOneInputFourOutputs) {
  CZrcmMmxGrid grid(32, 3, 4);
  ASSERT_TRUE(grid.HasKernel());
  ASSERT_EQ(grid.Sample(Ramp3, nullptr), 0);
  const uint16_t* n = grid.Nodes().Data();
  uint16_t in[3] = {65535, 65535, 65535}, out[4];
  grid.Interpolate(in, out, 1);
  const uint32_t last = (32 * 32 * 32 - 1) * 4;
  // This form interpolates on halved nodes and doubles the result, so an odd node comes back one
  // lower: 57343 is halved to 28671 and returns as 57342.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(out[c], n[last + c] & ~1u);
  CZrcmMmxGrid one(256, 1, 4);
  ASSERT_EQ(one.Sample(Ramp, nullptr), 0);
  uint16_t x[1] = {65535}, o1[4];
  one.Interpolate(x, o1, 1);
  // With one input and four outputs the nodes come back whole, so nothing is masked off in this
  // comparison.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(o1[c], one.Nodes().Data()[255 * 4 + c]);
}

TEST(ZrcmMmxGrid, OneOutputKernelsWorkInGroupsOfFour) {
  CZrcmMmxGrid grid(32, 3, 1);
  ASSERT_EQ(grid.Sample(Ramp3, nullptr), 0);
  // Input for eight pixels although five are asked for, because the kernel rounds the count up to
  // a multiple of four. Callers must have room for the rounded count in both buffers. The largest
  // sample is 23 * 2731 = 62813, so none wraps.
  uint16_t in[8 * 3] = {};
  for (int i = 0; i < 24; ++i) in[i] = static_cast<uint16_t>(i * 2731);
  uint16_t out[8];
  for (auto& o : out) o = 0xBEEF;
  grid.Interpolate(in, out, 5);
  // A changed marker proves that the word was written, including the three beyond the requested
  // five.
  for (int i = 0; i < 8; ++i) EXPECT_NE(out[i], 0xBEEF) << i;
}

TEST(ZrcmMmxGrid, StepsRoundTowardMinusInfinity) {
  // Two nodes 100 and 99 along one axis at fraction 1/2: the plain form
  // keeps 100, the MMX form works on 50 and 49 and gives (50 - 1) * 2.
  int32_t (*k)(const CZrcmKernelContext*, const double*, double*) =
      [](const CZrcmKernelContext*, const double* in, double* out) {
        // The inverse of the node encoding, so that the stored nodes are exactly 100 and 99. Node
        // 127 sits at 127 / 255 = 0.498 and gets 100; node 128 sits at 0.502 and gets 99.
        out[0] = ((in[0] < 0.5 ? 100.0 : 99.0) - 8192.0) / 49151.0;
        return 0;
      };
  CZrcmInterpGrid1x1 plain;
  CZrcmMmxGrid mmx(256, 1, 1);
  ASSERT_EQ(plain.Sample(k, nullptr), 0);
  ASSERT_EQ(mmx.Sample(k, nullptr), 0);
  // Value between node 127 (100) and 128 (99) at fraction 1/2.
  uint16_t in[4] = {static_cast<uint16_t>((127.5 * 65535.0) / 255.0 + 0.5), 0, 0, 0};
  // Four words each, since the one-output MMX kernel writes in groups of four even for a single
  // pixel. The input in[0] is 32768, from 127.5 * 257 = 32767.5 rounded up.
  uint16_t a[4], b[4];
  plain.Interpolate(in, a, 1);
  mmx.Interpolate(in, b, 1);
  EXPECT_EQ(a[0], 100);
  EXPECT_EQ(b[0], 98);
}

TEST(ZrcmMmxGrid, AgreesWithPlainFormWithinFewUnits) {
  struct { uint32_t in, out; } shapes[] = {{1, 1}, {1, 3}, {1, 4}, {3, 1}, {3, 3}, {3, 4},
                                          {4, 1}, {4, 3}, {4, 4}};
  for (auto s : shapes) {
    std::unique_ptr<CZrcmInterpGrid> plain(CreateInterpGrid(s.in, s.out));
    ASSERT_TRUE(plain);
    // Takes the point count from the plain grid, so that both forms sample the same kernel at the
    // same nodes and differ in interpolation alone.
    CZrcmMmxGrid mmx(plain->Points(), s.in, s.out);
    auto kernel = s.in == 1 ? Ramp : Ramp3;
    ASSERT_EQ(plain->Sample(kernel, nullptr), 0);
    ASSERT_EQ(mmx.Sample(kernel, nullptr), 0);
    const uint32_t n = 1000;
    // Sized for the widest case of four words a pixel, with four pixels to spare for kernels that
    // work in groups.
    std::vector<uint16_t> src((n + 4) * s.in), a((n + 4) * 4), b((n + 4) * 4);
    uint32_t x = 7;
    for (auto& v : src) {
      // A linear congruential generator with a fixed start, so a failure repeats. The upper half
      // of the state is used because the low bits of such a generator repeat after short periods.
      x = x * 1103515245u + 12345u;
      v = static_cast<uint16_t>(x >> 16);
    }
    plain->Interpolate(src.data(), a.data(), n);
    mmx.Interpolate(src.data(), b.data(), n);
    // One-output pixels are packed one word apart, but three-output pixels still take four words.
    // The fourth word is skipped in the comparison, which stops at s.out.
    const uint32_t width = s.out == 1 ? 1 : 4;
    // The largest gap allowed below is 4 for one input, 8 for three and 10 for four.
    int worst = 0;
    for (uint32_t p = 0; p < n; ++p)
      for (uint32_t c = 0; c < s.out; ++c)
        worst = std::max(worst, std::abs(int(a[p * width + c]) - int(b[p * width + c])));
    // One unit from halving plus one per interpolation step, doubled.
    EXPECT_LE(worst, int(2 * s.in + 2)) << s.in << "x" << s.out;
  }
}

TEST(ZrcmClutGrid, WideningAndEvaluation) {
  CZrcmBuffer<uint8_t> bytes;
  // A 2 x 2 x 2 grid with three outputs needs 24 bytes; those not listed are zero.
  const uint8_t v[24] = {255, 255, 255, 0, 0, 0};
  ASSERT_EQ(bytes.SetFrom(v, 24), 0);
  CZrcmClutGrid lab, dev;
  ASSERT_EQ(lab.LoadUniform8(2, 3, 3, bytes, true), 0);
  ASSERT_EQ(dev.LoadUniform8(2, 3, 3, bytes, false), 0);
  // Lab bytes widen by 256, which takes 255 to 65280, the 16-bit code of L = 100 in the older Lab
  // encoding. Device bytes widen by 257, so 255 reaches full scale.
  EXPECT_EQ(lab.Nodes().Data()[0], 65280);
  EXPECT_EQ(dev.Nodes().Data()[0], 65535);
  // Too short a source, and grids of fewer than two points, are refused.
  CZrcmClutGrid bad;
  // Three points on three axes with three outputs would need 81 bytes, and the buffer holds 24.
  EXPECT_EQ(bad.LoadUniform8(3, 3, 3, bytes, false), 9);
  EXPECT_EQ(bad.LoadUniform8(1, 3, 3, bytes, false), 9);

  // Per-axis grid of 2 x 3 points, one output: f = 1000 i + 10 j.
  CZrcmBuffer<uint16_t> words;
  // The last axis varies fastest: node (i, j) is w[3 * i + j].
  const uint16_t w[6] = {0, 10, 20, 1000, 1010, 1020};
  ASSERT_EQ(words.SetFrom(w, 6), 0);
  const uint8_t points[2] = {2, 3};
  CZrcmClutGrid g;
  ASSERT_EQ(g.LoadPerAxis16(points, 2, 1, words), 0);
  // Inputs run from 0 to 65535 over an axis. Half of the first axis lies midway between 0 and 1000
  // and gives 500; 0.75 of the second is 1.5 steps, between 10 and 20, and gives 15.
  double in[2] = {65535.0 / 2, 65535.0 * 0.75}, out[1];
  g.Evaluate(in, out);
  EXPECT_NEAR(out[0], 500 + 15, 1e-9);
  // Inputs outside the range are held at the nearest end, so these read the last node and the
  // negative ones below read the first.
  double top[2] = {70000, 70000};
  g.Evaluate(top, out);
  EXPECT_EQ(out[0], 1020);
  double low[2] = {-5, -5};
  g.Evaluate(low, out);
  EXPECT_EQ(out[0], 0);
}

TEST(ZrcmClutGrid, LchNodesBecomeLab) {
  CZrcmBuffer<uint16_t> words;
  // (L 50, C 10, h 90 degrees) and (L 100, C 0, h 0).
  const uint16_t w[6] = {32640, 2560, 16384, 65280, 0, 0};
  ASSERT_EQ(words.SetFrom(w, 6), 0);
  const uint8_t points[1] = {2};
  CZrcmClutGrid g;
  ASSERT_EQ(g.LoadPerAxis16(points, 1, 3, words), 0);
  ASSERT_EQ(g.ConvertLchNodesToLab(), 0);
  const uint16_t* n = g.Nodes().Data();
  EXPECT_EQ(n[0], 32640);
  // At 90 degrees the chroma goes wholly to b. Both a and b are offset by 32768, so a stays at
  // that neutral value and b becomes 32768 + 10 * 256 = 35328.
  EXPECT_EQ(n[1], 32768);
  EXPECT_EQ(n[2], 32768 + 2560);
  // Nodes of this grid are packed three words apart, so n[4] is the a value of the second node,
  // neutral because its chroma is 0.
  EXPECT_EQ(n[4], 32768);
}
}  // namespace
