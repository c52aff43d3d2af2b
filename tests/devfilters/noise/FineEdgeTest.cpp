// Fine edge: every pixel against a per-pixel reference of the three steps
// (smoothing in place in row order from each tile's corner, sharpening,
// directional output) in both arithmetic forms; the Part's step, spike,
// threshold and 8-bit cases; tile grids and partly invalid tiles.
#include <algorithm>
#include <cstdlib>

#include "devfilters/noise/CFltFineEdge.h"
#include "support/devfilters/DevFilterFixture.h"
#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::Failed;

namespace {

std::unique_ptr<CFltFineEdge> Make(IPlavexManager* manager, bool plain) {
  zrwin::SetPlainFormsForTest(plain);
  std::unique_ptr<CFltFineEdge> f(new CFltFineEdge(manager));
  zrwin::SetPlainFormsForTest(false);
  EXPECT_EQ(f->UsesMmxForm(), !plain);
  return f;
}

// A harsh image: noise, hard colour edges, a diagonal line and steps.
void Harsh16(long x, long y, uint8_t* px) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u) >> 7;
  int r = (x + y) % 23 < 3 ? 60000 : 9000 + static_cast<int>(h % 9000);
  int g = x > 2 * y - 10 ? 40000 + static_cast<int>(h % 6000) : 5000 + static_cast<int>((h >> 4) % 3000);
  int b = (x / 6 + y / 4) % 2 ? 50000 : 12000 + static_cast<int>((h >> 9) % 12000);
  if (x % 17 == 5) g = 65535;
  zrtest::Put16(px, 0, static_cast<uint16_t>(r));
  zrtest::Put16(px, 1, static_cast<uint16_t>(g));
  zrtest::Put16(px, 2, static_cast<uint16_t>(b));
}
void Harsh8(long x, long y, uint8_t* px) {
  uint8_t wide[6];
  Harsh16(x, y, wide);
  for (int c = 0; c < 3; ++c) px[c] = wide[2 * c + 1];
}

struct Diff {
  long rg, bg;
};

// The reference: the filter's three steps on whole arrays, for the tiles of
// one tile size, written from the formulas.
class Reference {
 public:
  Reference(const std::vector<uint8_t>& rows, long rowBytes, long w, long h, bool b16)
      : m_rows(rows), m_rowBytes(rowBytes), m_w(w), m_h(h), m_b16(b16) {}

  // Output of the whole image as 16-bit RGB (8-bit images shifted back).
  std::vector<long> Run(long tileSize, bool mmx) const {
    std::vector<long> out(static_cast<size_t>(m_w * m_h * 3));
    for (long ty = 0; ty < m_h; ty += tileSize)
      for (long tx = 0; tx < m_w; tx += tileSize)
        Tile(tx, ty, std::min(tileSize, m_w - tx), std::min(tileSize, m_h - ty), mmx, &out);
    return out;
  }

  // A source sample in 16-bit units, positions outside clamped.
  long Sample(long x, long y, long c) const {
    x = std::max(0L, std::min(m_w - 1, x));
    y = std::max(0L, std::min(m_h - 1, y));
    if (m_b16) return zrtest::Sample16(m_rows, m_rowBytes, x, y, 3, c);
    return m_rows[static_cast<size_t>(y * m_rowBytes + x * 3 + c)] * 257;
  }

 private:
  static long Abs(long v) { return v < 0 ? -v : v; }

  void Tile(long X, long Y, long tw, long th, bool mmx, std::vector<long>* out) const {
    const long w = (tw + 7) & ~7L;
    const long cols = w + 8, rows = th + 11;  // image rows Y-8 .. Y+th+2
    std::vector<long> G(static_cast<size_t>(cols * rows), 0);
    std::vector<Diff> D(static_cast<size_t>(cols * rows), Diff{0, 0});
    auto g = [&](long r, long c) -> long& { return G[static_cast<size_t>(r * cols + c)]; };
    auto d = [&](long r, long c) -> Diff& { return D[static_cast<size_t>(r * cols + c)]; };
    // Rows Y-8 .. Y-5 stay zero: the buffers' state before the first fetch.
    for (long r = 4; r < rows; ++r)
      for (long c = 0; c < cols; ++c) {
        const long x = X - 4 + c, y = Y - 8 + r;
        const long R = Sample(x, y, 0), Gv = Sample(x, y, 1), B = Sample(x, y, 2);
        g(r, c) = Gv;
        d(r, c) = Diff{R - Gv, B - Gv};
      }
    // Step 2, in push order: row p + 1 for p = Y-7 .., columns left to right.
    for (long s = 2; s <= rows - 3; ++s)
      for (long c = 2; c <= w + 5; ++c) {
        const long gc = g(s, c);
        long sum = 0;
        for (long r = -2; r <= 2; ++r)
          for (long k = -2; k <= 2; ++k) sum += Abs(g(s + r, c + k) - gc);
        if (mmx ? sum < 115200 : sum <= 115200) continue;
        const long m = mmx ? static_cast<long>((static_cast<unsigned long long>(sum) * 171798691ull) >> 32) : sum / 25;
        const long q = sum / 32768 + 1;
        long sw = 0, srg = 0, sbg = 0;
        for (long r = -2; r <= 2; ++r)
          for (long k = -2; k <= 2; ++k) {
            long wt = std::max(0L, m - Abs(g(s + r, c + k) - gc));
            wt = mmx ? static_cast<long>((static_cast<unsigned long>(wt) * (65535ul / q)) >> 16) : wt / q;
            sw += wt;
            srg += wt * d(s + r, c + k).rg;
            sbg += wt * d(s + r, c + k).bg;
          }
        d(s, c) = Diff{srg / sw, sbg / sw};
      }
    // Step 3: sharpened green at (r, c), from the raw green around it.
    auto sharp = [&](long r, long c) {
      const long v = g(r, c);
      auto col = [&](long k) { return g(r - 1, k) + 2 * g(r, k) + g(r + 1, k); };
      long t = (80 * v - 3 * (col(c - 1) + 2 * col(c) + col(c + 1))) / 32;
      long lo = 1 << 30, hi = -1;
      for (long a = -1; a <= 1; ++a)
        for (long b = -1; b <= 1; ++b)
          if (a || b) {
            lo = std::min(lo, g(r + a, c + b));
            hi = std::max(hi, g(r + a, c + b));
          }
      return std::max(lo, std::min(hi, t));
    };
    for (long oy = 0; oy < th; ++oy)
      for (long ox = 0; ox < tw; ++ox) {
        const long r0 = oy + 8, c0 = ox + 4;  // array position of the pixel
        auto G2 = [&](long a, long b) { return sharp(r0 + a, c0 + b); };
        const long c = G2(0, 0);
        const long H = 3 * (Abs(c - G2(0, -1)) + Abs(c - G2(0, 1))) +
                       2 * (Abs(G2(0, -1) - G2(0, 1)) + Abs(G2(-1, 0) - G2(-1, -2)) + Abs(G2(-1, 0) - G2(-1, 2)));
        const long V = 3 * (Abs(c - G2(-1, 0)) + Abs(c - G2(1, 0))) +
                       2 * (Abs(G2(-1, 0) - G2(1, 0)) + Abs(G2(0, -1) - G2(-2, -1)) + Abs(G2(0, -1) - G2(2, -1)));
        const long M = 3 * (Abs(c - G2(-1, -1)) + Abs(c - G2(1, 1))) +
                       2 * (Abs(G2(-1, -2) - G2(0, -1)) + Abs(G2(0, -1) - G2(1, 0)) + Abs(G2(1, 0) - G2(2, 1)));
        const long N = 3 * (Abs(c - G2(1, -1)) + Abs(c - G2(-1, 1))) +
                       2 * (Abs(G2(1, -2) - G2(0, -1)) + Abs(G2(0, -1) - G2(-1, 0)) + Abs(G2(-1, 0) - G2(-2, 1)));
        const long T = H + V + M + N;
        long wt[4] = {std::max(0L, T - 4 * H), std::max(0L, T - 4 * V), std::max(0L, T - 4 * M),
                      std::max(0L, T - 4 * N)};
        const long W = wt[0] + wt[1] + wt[2] + wt[3];
        const Diff a00 = d(r0, c0);
        long green = c, rg = a00.rg, bg = a00.bg;
        if (W != 0) {
          const long q = W / 32768 + 1;
          long total;
          if (!mmx) {
            total = W / q;
            for (long& v : wt) v /= q;
          } else if (q > 1) {
            for (long& v : wt) v = static_cast<long>((static_cast<unsigned long long>(v) * ((1ull << 32) / q)) >> 32);
            total = wt[0] + wt[1] + wt[2] + wt[3];
          } else {
            total = W;
          }
          const long pairs[4][4] = {{0, -1, 0, 1}, {-1, 0, 1, 0}, {-1, -1, 1, 1}, {-1, 1, 1, -1}};
          long sg = 0, srg = 0, sbg = 0;
          for (int k = 0; k < 4; ++k) {
            const long* p = pairs[k];
            sg += ((G2(p[0], p[1]) + G2(p[2], p[3]) + 2 * c) >> 2) * wt[k];
            const Diff& u = d(r0 + p[0], c0 + p[1]);
            const Diff& v = d(r0 + p[2], c0 + p[3]);
            const long mr = u.rg + v.rg + 2 * a00.rg, mb = u.bg + v.bg + 2 * a00.bg;
            srg += (mmx ? (mr >> 2) : mr / 4) * wt[k];
            sbg += (mmx ? (mb >> 2) : mb / 4) * wt[k];
          }
          auto divide = [&](long v) -> long {
            if (!mmx) return v / total;
            const unsigned long long recip = 0xFFFFFFFFull / static_cast<unsigned long long>(total);
            const long mag = static_cast<long>((static_cast<unsigned long long>(Abs(v)) * recip) >> 32);
            return v < 0 ? -mag : mag;
          };
          green = divide(sg);
          rg = divide(srg);
          bg = divide(sbg);
        }
        const long x = X + ox, y = Y + oy;
        long* o = &(*out)[static_cast<size_t>((y * m_w + x) * 3)];
        o[0] = std::max(0L, std::min(65535L, rg + green));
        o[1] = green;
        o[2] = std::max(0L, std::min(65535L, bg + green));
      }
  }

  const std::vector<uint8_t>& m_rows;
  long m_rowBytes, m_w, m_h;
  bool m_b16;
};

// Output samples in 16-bit units (8-bit ones as read).
long Got(const std::vector<uint8_t>& rows, long rowBytes, long x, long y, long c, bool b16) {
  return b16 ? zrtest::Sample16(rows, rowBytes, x, y, 3, c) : rows[static_cast<size_t>(y * rowBytes + x * 3 + c)];
}

long CountDifferences(const std::vector<uint8_t>& got, long rowBytes, const std::vector<long>& want, long w, long h,
                      bool b16) {
  long bad = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      for (long c = 0; c < 3; ++c) {
        const long v = want[static_cast<size_t>((y * w + x) * 3 + c)];
        if (Got(got, rowBytes, x, y, c, b16) != (b16 ? v : v >> 8)) ++bad;
      }
  return bad;
}

}  // namespace

class FineEdge : public DevFilterTest {};

TEST_P(FineEdge, MatchesReference) {
  const long w = 45, h = 38;
  for (bool b16 : {true, false}) {
    IPlavexImage* src = Image(w, h, b16 ? plavex::kCsRgb16 : plavex::kCsRgb8, b16 ? Harsh16 : Harsh8);
    ASSERT_NE(src, nullptr);
    long srcRowBytes = 0;
    const std::vector<uint8_t> in = zrtest::ReadImage(src, &srcRowBytes);
    const Reference ref(in, srcRowBytes, w, h, b16);
    for (bool plain : {false, true}) {
      std::vector<uint8_t> out;
      long rowBytes = 0;
      ASSERT_TRUE(zrtest::SameInEveryOrder(
          src, [&] { return Make(manager, plain); }, &out, &rowBytes));
      EXPECT_EQ(CountDifferences(out, rowBytes, ref.Run(tileSize, !plain), w, h, b16), 0)
          << (b16 ? "16-bit" : "8-bit") << (plain ? " plain" : " mmx");
      // A partly invalid tile is computed as the whole one.
      auto f = Make(manager, plain);
      EXPECT_TRUE(zrtest::PartialEqualsWhole(f.get(), src, tileSize));
    }
  }
}

// Flat images come out unchanged; a green spike over a flat field is cut to
// the field; a clean vertical step with other colours on either side stays
// exactly as it is (only the vertical direction gets weight beside it, and
// across a high step the smoothing keeps to the pixel's own side).
TEST_P(FineEdge, PartCases) {
  const long w = 30, h = 26;
  for (bool plain : {false, true}) {
    for (bool b16 : {true, false}) {
      const long space = b16 ? plavex::kCsRgb16 : plavex::kCsRgb8;
      auto put = [b16](uint8_t* px, long r, long g, long b) {
        if (b16) {
          zrtest::Put16(px, 0, static_cast<uint16_t>(r));
          zrtest::Put16(px, 1, static_cast<uint16_t>(g));
          zrtest::Put16(px, 2, static_cast<uint16_t>(b));
        } else {
          px[0] = static_cast<uint8_t>(r >> 8);
          px[1] = static_cast<uint8_t>(g >> 8);
          px[2] = static_cast<uint8_t>(b >> 8);
        }
      };
      IPlavexImage* flat = Image(w, h, space, [&](long, long, uint8_t* px) { put(px, 51400, 25700, 8995); });
      IPlavexImage* spike = Image(
          w, h, space, [&](long x, long y, uint8_t* px) { put(px, 25700, x == 13 && y == 11 ? 51400 : 25700, 25700); });
      for (long step : {5140L, 20560L}) {
        IPlavexImage* edge = Image(w, h, space, [&](long x, long, uint8_t* px) {
          if (x < 14)
            put(px, 30840, 10280, 2570);
          else
            put(px, 2570, 10280 + step, 51400);
        });
        long a = 0, b = 0;
        auto f = Make(manager, plain);
        const std::vector<uint8_t> out = zrtest::RunFilter(f.get(), edge, zrtest::kOrderRows, &a);
        const std::vector<uint8_t> in = zrtest::ReadImage(edge, &b);
        ASSERT_FALSE(out.empty());
        // Exact in the plain form; the MMX form's reciprocal division takes
        // up to two 16-bit units off where directions get weight.
        long worst = 0;
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x)
            for (long c = 0; c < 3; ++c)
              worst = std::max(worst, std::labs(Got(out, a, x, y, c, b16) - Got(in, b, x, y, c, b16)));
        EXPECT_LE(worst, (plain || !b16) ? 0 : 2) << step;
      }
      long a = 0, b = 0;
      auto f = Make(manager, plain);
      EXPECT_EQ(zrtest::RunFilter(f.get(), flat, zrtest::kOrderRows, &a), zrtest::ReadImage(flat, &b));
      auto g = Make(manager, plain);
      std::vector<uint8_t> out = zrtest::RunFilter(g.get(), spike, zrtest::kOrderRows, &a);
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(Got(out, a, 13, 11, 1, b16), b16 ? 25700 : 100);
    }
  }
}

// A 5 x 5 green activity of exactly 115200 is smoothed by the MMX form and
// left by the plain one: twelve neighbours share the centre's green, twelve
// lie 9600 above, and the centre's colour differs from all of them.
TEST_P(FineEdge, ThresholdCase) {
  const long w = 24, h = 24, cx = 11, cy = 12;
  IPlavexImage* src = Image(w, h, plavex::kCsRgb16, [&](long x, long y, uint8_t* px) {
    const long dx = std::labs(x - cx), dy = std::labs(y - cy);
    const bool outerRing = std::max(dx, dy) == 2 && !(dx == 0 || dy == 0);
    const long g = (std::max(dx, dy) <= 2 && outerRing) ? 29600 : 20000;
    const long r = (x == cx && y == cy) ? 20000 : 45000;
    zrtest::Put16(px, 0, static_cast<uint16_t>(r));
    zrtest::Put16(px, 1, static_cast<uint16_t>(g));
    zrtest::Put16(px, 2, static_cast<uint16_t>(g));
  });
  long srcRowBytes = 0;
  const std::vector<uint8_t> in = zrtest::ReadImage(src, &srcRowBytes);
  const Reference ref(in, srcRowBytes, w, h, true);
  long activity = 0;
  for (long y = cy - 2; y <= cy + 2; ++y)
    for (long x = cx - 2; x <= cx + 2; ++x) activity += std::labs(ref.Sample(x, y, 1) - ref.Sample(cx, cy, 1));
  ASSERT_EQ(activity, 115200);
  long red[2];
  for (bool plain : {false, true}) {
    auto f = Make(manager, plain);
    long rowBytes = 0;
    std::vector<uint8_t> out = zrtest::RunFilter(f.get(), src, zrtest::kOrderRows, &rowBytes);
    EXPECT_EQ(CountDifferences(out, rowBytes, ref.Run(tileSize, !plain), w, h, true), 0);
    red[plain] = zrtest::Sample16(out, rowBytes, cx, cy, 3, 0);
  }
  // Smoothed, the centre's red - green moves most of the way to its
  // neighbours' before the output step averages it once more.
  EXPECT_GT(red[0] - red[1], 5000) << red[0] << " " << red[1];
}

TEST_P(FineEdge, RefusesOtherSpacesAndLeavesTheTile) {
  for (long space : {plavex::kCsLab16, plavex::kCsGrey8, plavex::kCsGrey16, plavex::kCsBgr8}) {
    zrtest::TilePassProbe<CFltFineEdge> f(manager);
    zrtest::ExpectRefusedTile(&f, Image(20, 20, space, [](long, long, uint8_t* px) { px[0] = 7; }),
                              Image(20, 20, plavex::kCsRgb8, [](long, long, uint8_t* px) { px[0] = 0x5A; }), kPlavexErrColorSpace,
                              "Bad source data color space");
  }
}

INSTANTIATE_TEST_SUITE_P(Tiles, FineEdge, ZR_DEV_TILE_SIZES);

// A milder image: mid-tone blocks with hard edges and some noise.
void Blocks16(long x, long y, uint8_t* px) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u) >> 9;
  const long block = (x / 9 + y / 7) % 3;
  const long base[3][3] = {{30000, 24000, 18000}, {22000, 34000, 26000}, {36000, 30000, 40000}};
  for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, static_cast<uint16_t>(base[block][c] + (h >> (c * 3)) % 1500));
}

// Across tile sizes: green never differs; colour differs only near tile
// edges where the smoothing runs, within the bounds below (measured on
// these images); where it never runs the output is the same.
TEST(FineEdgeTileGrids, GreenSameColourBounded) {
  IPlavexManager* small = zrtest::MakeManager(16);
  IPlavexManager* large = zrtest::MakeManager(256);
  ASSERT_TRUE(small && large);
  const long w = 83, h = 61;
  zrtest::PixelFill smooth = [](long x, long y, uint8_t* px) {
    const long v[3] = {20000 + x * 120, 30000 + y * 90, 25000 + (x + y) * 50};
    for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, static_cast<uint16_t>(v[c]));
  };
  struct Kind {
    zrtest::PixelFill fill;
    long bound16, bound8;
  } kinds[] = {{Harsh16, 2611, 10}, {Blocks16, 105, 1}, {smooth, 0, 0}};
  for (const Kind& kind : kinds) {
    for (bool b16 : {true, false}) {
      zrtest::PixelFill fill = kind.fill;
      if (!b16) {
        fill = [&kind](long x, long y, uint8_t* px) {
          uint8_t wide[6];
          kind.fill(x, y, wide);
          for (int c = 0; c < 3; ++c) px[c] = wide[2 * c + 1];
        };
      }
      for (bool plain : {false, true}) {
        IPlavexImage* a = zrtest::MakeImage(small, w, h, b16 ? plavex::kCsRgb16 : plavex::kCsRgb8, fill);
        IPlavexImage* b = zrtest::MakeImage(large, w, h, b16 ? plavex::kCsRgb16 : plavex::kCsRgb8, fill);
        ASSERT_TRUE(a && b);
        auto fa = Make(small, plain);
        auto fb = Make(large, plain);
        long ra = 0, rb = 0;
        std::vector<uint8_t> oa = zrtest::RunFilter(fa.get(), a, zrtest::kOrderShuffled, &ra);
        std::vector<uint8_t> ob = zrtest::RunFilter(fb.get(), b, zrtest::kOrderRows, &rb);
        long worst = 0;
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x) {
            EXPECT_EQ(Got(oa, ra, x, y, 1, b16), Got(ob, rb, x, y, 1, b16));
            for (long c : {0L, 2L})
              worst = std::max(worst, std::labs(Got(oa, ra, x, y, c, b16) - Got(ob, rb, x, y, c, b16)));
          }
        EXPECT_LE(worst, b16 ? kind.bound16 : kind.bound8) << (plain ? "plain" : "mmx");
        a->Destroy();
        b->Destroy();
      }
    }
  }
  small->Release();
  large->Release();
}
