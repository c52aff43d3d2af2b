// The two full-resolution filters against a direct evaluation of their
// passes over whole planes (no rings, no tiles), written from the passes'
// formulas: every row and column offset of the streaming must land where
// the formulas put it.
#include <cstdlib>
#include <random>

#include "DeBayerTestSupport.h"

using debayertest::Kind;
using mosaicfix::Cfa;
using mosaicfix::Plane;
using mosaicfix::Rgb;

namespace {

// Runs a filter on a synthetic mosaic and demands the same 16-bit samples from a plain
// recomputation. Mosaic turns the raw plane into encoded samples with a margin, using the phases
// read back from the connected filter. HighQuality and Standard then fill one Field after another,
// each pass reading what earlier ones wrote, and return the picture less its border. The order of
// the passes and the place of each truncating division are part of the expected result.
const long kWidth = 58, kHeight = 47;
// The insets given to ForAll grow by each pass's reach, 1, 3, 4, 6, 10 and 11 in HighQuality, so a
// margin of 14 still leaves the last pass 3 positions outside the source.
const long kPad = 14;  // plane margin around the source

// A plane over the source extended by kPad on every side.
struct Field {
  std::vector<int32_t> v;
  // Sites a pass skips stay 0, which is why K and C are 0 at green sites. The stride is 58 + 28 =
  // 86 and (-14, -14) is index 0.
  Field() : v(static_cast<size_t>((kWidth + 2 * kPad) * (kHeight + 2 * kPad)), 0) {}
  int32_t& operator()(long x, long y) { return v[static_cast<size_t>((y + kPad) * (kWidth + 2 * kPad) + x + kPad)]; }
};

// Loops over the plane, r positions in from its edges.
template <class Fn>
void ForAll(long r, Fn fn) {
  for (long y = -kPad + r; y < kHeight + kPad - r; ++y)
    for (long x = -kPad + r; x < kWidth + kPad - r; ++x) fn(x, y);
}

// Steps of 2 keep the row or column parity, so the margin repeats samples of the right colour: -1
// becomes 1, and row 47 of 47 becomes 45. Needs a size of at least 2.
long Clamp2(long v, long size) {
  while (v < 0) v += 2;
  while (v >= size) v -= 2;
  return v;
}

struct Mosaic {
  Field m;
  long gp, rp;
  // With gp 1 the greens sit where x + y is even; with rp 1 the even rows carry red.
  bool Green(long x, long y) const { return ((gp + x + y) & 1) != 0; }
  bool RedRow(long y) const { return ((rp + y) & 1) != 0; }
  Mosaic(const Plane& p, long greenPhase, long redPhase) : gp(greenPhase), rp(redPhase) {
    const uint32_t* curve = CDeBayerBase::GetSquareRootCurve();
    ForAll(0, [&](long x, long y) {
      const uint16_t raw = p.At(Clamp2(x, kWidth), Clamp2(y, kHeight));
      m(x, y) = static_cast<int32_t>(curve[raw < 4095 ? raw : 4095]);
    });
  }
};

// The output: the source less 6 pixels on every side.
Rgb OutputPicture() {
  Rgb out;
  out.width = kWidth - 12;
  out.height = kHeight - 12;
  out.samples.resize(static_cast<size_t>(out.width * out.height * 3));
  return out;
}

// The weights add up to 16, and no offset changes the parity of x + y, so from a red or blue site
// it reads red and blue sites alone. A threshold of 96 * 1024 thus means an average difference of
// 6144.
int32_t Weighted(Field& g, long x, long y) {
  return 4 * g(x, y) + 2 * (g(x - 1, y - 1) + g(x + 1, y - 1) + g(x - 1, y + 1) + g(x + 1, y + 1)) + g(x, y - 2) +
         g(x, y + 2) + g(x - 2, y) + g(x + 2, y);
}
// A lead of exactly t still counts as a tie and gives 0.
int Decide(int64_t a, int64_t b, int64_t t) { return a - b > t ? 1 : b - a > t ? 2 : 0; }
int32_t Clamp18(int32_t v) { return v <= 0 ? 0 : v >= 262143 ? 262143 : v; }

Rgb HighQuality(Mosaic& M) {
  Field& m = M.m;
  Field H, V, Dm, Da, K, D, Er, Eb, S, Q, Th, Tv, C, L;
  const int64_t thv = 96 * 1024, td = 240 * 1024, ts = 192 * 1024;
  const int64_t weak = 3072LL * 6144, strong = 3072LL * 15360;
  ForAll(1, [&](long x, long y) {
    if (M.Green(x, y)) return;
    const int32_t c = m(x, y), w = m(x - 1, y), e = m(x + 1, y), n = m(x, y - 1), s = m(x, y + 1);
    const int32_t nw = m(x - 1, y - 1), ne = m(x + 1, y - 1), sw = m(x - 1, y + 1), se = m(x + 1, y + 1);
    H(x, y) = std::abs(w - c) + std::abs(e - c);
    V(x, y) = std::abs(n - c) + std::abs(s - c);
    Dm(x, y) = std::abs(w - s) + std::abs(nw - c) + std::abs(se - c) + std::abs(n - e) + std::abs(nw - se);
    Da(x, y) = std::abs(sw - c) + std::abs(e - s) + std::abs(ne - c) + std::abs(n - w) + std::abs(ne - sw);
    Th(x, y) = 2 * std::abs(w - e) + std::abs(nw - ne) + std::abs(sw - se);
    Tv(x, y) = 2 * std::abs(n - s) + std::abs(nw - sw) + std::abs(ne - se);
  });
  ForAll(3, [&](long x, long y) {
    if (M.Green(x, y)) return;
    const int hv = Decide(Weighted(H, x, y), Weighted(V, x, y), thv);
    // Packs two decisions into one class: 1 for horizontal against vertical and 2 for the
    // diagonals give 4 * 1 + 2 = 6.
    K(x, y) = 4 * hv + Decide(Weighted(Dm, x, y), Weighted(Da, x, y), td);
    const int32_t c = m(x, y), n = m(x, y - 1), s = m(x, y + 1), w = m(x - 1, y), e = m(x + 1, y);
    const int32_t hp = m(x - 2, y - 1) + m(x + 2, y - 1) + m(x - 2, y + 1) + m(x + 2, y + 1);
    const int32_t vp = m(x - 1, y - 2) + m(x + 1, y - 2) + m(x - 1, y + 2) + m(x + 1, y + 2);
    // Each form is 16 times the site's own sample minus a green estimate. With c at 1000 and the
    // greens at 900, all three give 1600.
    D(x, y) = hv == 1 ? 16 * c - 8 * (n + s) - 4 * (w + e) + 2 * vp
              : hv == 2 ? 16 * c - 8 * (w + e) - 4 * (n + s) + 2 * hp
                        : 16 * c - 6 * (n + s + w + e) + hp + vp;
  });
  ForAll(4, [&](long x, long y) {
    int32_t r, b;
    const bool red = M.RedRow(y);
    if (!M.Green(x, y)) {
      // Each branch brings the difference to 64 times colour minus green: four times one D, the
      // sum of four, or twice the sum of two.
      const int32_t own = 4 * D(x, y), diag = D(x - 1, y - 1) + D(x + 1, y - 1) + D(x - 1, y + 1) + D(x + 1, y + 1);
      r = red ? own : diag;
      b = red ? diag : own;
    } else {
      const int32_t across = 2 * (D(x - 1, y) + D(x + 1, y)), down = 2 * (D(x, y - 1) + D(x, y + 1));
      r = red ? across : down;
      b = red ? down : across;
    }
    Er(x, y) = r;
    Eb(x, y) = b;
  });
  const long wts[3] = {1, 2, 1};
  ForAll(6, [&](long x, long y) {
    int32_t hr = 0, hb = 0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        hr += static_cast<int32_t>(wts[a] * wts[b]) * Er(x + 2 * b - 2, y + 2 * a - 2);
        hb += static_cast<int32_t>(wts[a] * wts[b]) * Eb(x + 2 * b - 2, y + 2 * a - 2);
      }
    // The three terms add up to twice the spread between the largest and smallest colour, so S
    // measures saturation.
    S(x, y) = (std::abs(hr) + std::abs(hb) + std::abs(hr - hb)) / 16;
  });
  ForAll(10, [&](long x, long y) {
    const int64_t e = 8LL * S(x, y) + S(x, y - 4) + S(x, y + 4) + S(x - 4, y) + S(x + 4, y) + S(x - 2, y - 2) +
                      S(x + 2, y - 2) + S(x - 2, y + 2) + S(x + 2, y + 2);
    // The strong limit lies above the weak one, so Q is 0, 1 or 3. Bit 1 reopens the direction
    // decision below, bit 2 narrows the colour smoothing at the output.
    Q(x, y) = (e > strong ? 2 : 0) + (e > weak ? 1 : 0);
    C(x, y) = K(x, y);
    if (!M.Green(x, y) && Q(x, y))
      C(x, y) = 4 * Decide(Weighted(Th, x, y), Weighted(Tv, x, y), ts) + (K(x, y) & 3);
  });
  ForAll(11, [&](long x, long y) {
    const int32_t c = m(x, y), n = m(x, y - 1), s = m(x, y + 1), w = m(x - 1, y), e = m(x + 1, y);
    const int32_t nw = m(x - 1, y - 1), ne = m(x + 1, y - 1), sw = m(x - 1, y + 1), se = m(x + 1, y + 1);
    if (M.Green(x, y)) {
      // A green site has no class of its own and follows its left neighbour's.
      L(x, y) = C(x - 1, y) ? 2 * (4 * c + n + s + w + e) : (8 * (nw + sw + 14 * c)) / 16 + 2 * (n + s + w + e);
      return;
    }
    const int32_t axial = n + s + w + e, diag = nw + ne + sw + se;
    // Every case has weights adding up to 16, so a flat area gives the same L whichever class is
    // chosen.
    switch (C(x, y)) {
      case 1: L(x, y) = 2 * (ne + sw + axial + 2 * c); break;
      case 2: L(x, y) = 2 * (nw + se + axial + 2 * c); break;
      case 4: L(x, y) = 4 * (n + s + c) + diag; break;
      case 5: L(x, y) = 4 * (n + s + c) + 2 * (ne + sw); break;
      case 6: L(x, y) = 4 * (n + s + c) + 2 * (nw + se); break;
      case 8: L(x, y) = 4 * (w + e + c) + diag; break;
      case 9: L(x, y) = 4 * (w + e + c) + 2 * (ne + sw); break;
      case 10: L(x, y) = 4 * (w + e + c) + 2 * (nw + se); break;
      default: L(x, y) = 2 * (axial + 2 * c) + diag; break;
    }
  });
  Rgb out = OutputPicture();
  for (long y = 6; y < kHeight - 6; ++y)
    for (long x = 6; x < kWidth - 6; ++x) {
      int32_t nine = 0;
      for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) nine += L(x + dx, y + dy);
      // Sharpens: a flat L stays 25 - 9 = 16 times itself, which with L's own 16 makes the 256
      // divided out below.
      const int32_t yl = 25 * L(x, y) - nine;
      const long step = (Q(x, y) & 2) ? 1 : 2;
      int32_t cr = 0, cb = 0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          cr += static_cast<int32_t>(wts[a] * wts[b]) * Er(x + step * (b - 1), y + step * (a - 1));
          cb += static_cast<int32_t>(wts[a] * wts[b]) * Eb(x + step * (b - 1), y + step * (a - 1));
        }
      // Truncated before the factor 3 is applied; folding this into the division by 256 would
      // change low bits.
      cr /= 16;
      cb /= 16;
      // L stands for (R + 2G + B) / 4 and cr, cb for 64 times R - G and B - G, so the sums come to
      // 256 times each colour.
      out.At(x - 6, y - 6, 0) = static_cast<uint16_t>(Clamp18((yl + 3 * cr - cb) / 256) >> 2);
      out.At(x - 6, y - 6, 1) = static_cast<uint16_t>(Clamp18((yl - cr - cb) / 256) >> 2);
      out.At(x - 6, y - 6, 2) = static_cast<uint16_t>(Clamp18((yl + 3 * cb - cr) / 256) >> 2);
    }
  return out;
}

Rgb Standard(Mosaic& M) {
  Field& m = M.m;
  Field P;
  const int32_t t = 30717;
  ForAll(2, [&](long x, long y) {
    const int32_t c = m(x, y);
    if (M.Green(x, y)) {
      P(x, y) = c;
      return;
    }
    const int32_t n = m(x, y - 1), s = m(x, y + 1), w = m(x - 1, y), e = m(x + 1, y);
    const int32_t vg = std::abs(n - s) + std::abs(m(x - 1, y - 2) - w) + std::abs(w - m(x - 1, y + 2));
    const int32_t hg = std::abs(w - e) + std::abs(m(x - 2, y - 1) - n) + std::abs(n - m(x + 2, y - 1));
    // Gain 4: six near samples less two far ones, divided out in P after the choice.
    const int32_t ve = 2 * (n + s + c) - m(x, y - 2) - m(x, y + 2);
    const int32_t he = 2 * (w + e + c) - m(x - 2, y) - m(x + 2, y);
    // The estimate runs along the direction with the smaller gradient; a gap of up to t averages
    // both.
    const int32_t value = std::abs(vg - hg) > t ? (vg > hg ? he : ve) : (he + ve) / 2;
    P(x, y) = value / 4;
  });
  auto d = [&](long x, long y) { return m(x, y) - P(x, y); };
  Rgb out = OutputPicture();
  for (long y = 6; y < kHeight - 6; ++y)
    for (long x = 6; x < kWidth - 6; ++x) {
      // Index of the colour this row carries, 0 red or 2 blue; 2 - own is the other one.
      const int own = M.RedRow(y) ? 0 : 2;
      int32_t v[3];
      v[1] = P(x, y);
      if (M.Green(x, y)) {
        v[own] = P(x, y) + (d(x - 1, y) + d(x + 1, y)) / 2;
        v[2 - own] = P(x, y) + (d(x, y - 1) + d(x, y + 1)) / 2;
      } else {
        v[own] = m(x, y);
        v[2 - own] = P(x, y) + (d(x - 1, y - 1) + d(x + 1, y - 1) + d(x - 1, y + 1) + d(x + 1, y + 1)) / 4;
      }
      for (int c = 0; c < 3; ++c) out.At(x - 6, y - 6, c) = static_cast<uint16_t>(Clamp18(v[c]) >> 2);
    }
  return out;
}

// Texture and edges enough to reach every class, both saturation flags
// and clamping.
Plane TestMosaic(unsigned seed) {
  Plane p;
  p.width = kWidth;
  p.height = kHeight;
  p.samples.resize(static_cast<size_t>(kWidth * kHeight));
  std::mt19937 rng(seed);
  for (long y = 0; y < kHeight; ++y)
    for (long x = 0; x < kWidth; ++x) {
      // Three bands: noise, stripes that shift a column every 3 rows, and alternating columns
      // reaching 4000 + 49 + 300 = 4349, past the curve's 4095 limit.
      long v;
      if (x < 20)
        v = static_cast<long>(rng() % 4096);
      else if (x < 40)
        v = ((x + y / 3) % 7 < 3) ? 3900 : 100;
      else
        v = ((x & 1) ? 4000 : 200) + static_cast<long>(rng() % 50) + (y & 1) * 300;
      p.At(x, y) = static_cast<uint16_t>(v > 65535 ? 65535 : v);
    }
  return p;
}

class DeBayerReferenceTest : public testing::TestWithParam<std::tuple<Kind, Cfa>> {};

TEST_P(DeBayerReferenceTest, MatchesTheWholePlaneEvaluation) {
  const Kind kind = std::get<0>(GetParam());
  const Cfa cfa = std::get<1>(GetParam());
  for (unsigned seed = 1; seed <= 2; ++seed) {
    const Plane plane = TestMosaic(seed);
    debayertest::Workspace w(16);
    IPlavexImage* source = w.Mosaic(plane);
    debayertest::Config config;
    config.kind = kind;
    config.cfa = cfa;
    debayertest::Connected c(w.manager, source, config);
    const Rgb got = mosaicfix::ReadRgb(c.Output());
    // Phases come from the filter, so this checks the passes for given phases, not how a pattern
    // is turned into them.
    Mosaic m(plane, c.filter->GetGreenPhase(), c.filter->GetRedPhase());
    const Rgb want = kind == Kind::kHighQuality ? HighQuality(m) : Standard(m);
    // Sizes must agree first, since the loop indexes both pictures by the length of got.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    long mismatches = 0;
    for (size_t i = 0; i < got.samples.size(); ++i) mismatches += got.samples[i] != want.samples[i];
    EXPECT_EQ(mismatches, 0) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, DeBayerReferenceTest,
                         testing::Combine(testing::Values(Kind::kHighQuality, Kind::kStandard),
                                          testing::ValuesIn(mosaicfix::kAllCfas)),
                         [](const testing::TestParamInfo<std::tuple<Kind, Cfa>>& info) {
                           // GoogleTest needs unique names made of letters, digits and
                           // underscores.
                           return debayertest::KindName(std::get<0>(info.param)) + "_" +
                                  mosaicfix::CfaName(std::get<1>(info.param));
                         });

}  // namespace
