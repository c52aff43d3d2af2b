/*
 * Turns a square-root-encoded colour mosaic into interleaved 16-bit red, green and blue, one
 * output row per RunPasses call. ProcessTile derives the decision thresholds and hands over to the
 * row stream, which calls back into SizeRings and RunPasses. Control then runs from gradients to
 * direction classes, colour differences and saturation flags, and ends in a sharpened luminance
 * recombined with the smoothed differences. The passes share ring buffers holding the last few
 * rows of each intermediate, so their order, row offsets and ring depths depend on one another.
 * Intermediates stay scaled integers, and Output removes the scale.
 */
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"

#include <cstdlib>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kCode = CDeBayerSingleHQ4Filter::kFilterCode;

// Look-ahead 13 rows, left margin 13 columns, n + 26 columns, pre-roll 27
// rows, six cursor tile slots, twelve raw rows.
const CDeBayerRowStream::Shape kShape = {13, 13, 26, 27, 6, 12};

// Full scale of the square-root encoding, and the colourfulness thresholds
// of the saturation flags.
const int64_t kFullScale = 262144;
// Each threshold is 3072 times a level: 6 * 262144 / 256 = 6144 here and 15360 for kStrong. The
// measure e in SaturationFlags carries 1024 times |r| + |b| + |r - b|, with r and b the red and
// blue differences from green, so this flag needs that sum to exceed 3 * 6144 = 18432.
const int64_t kWeak = 3072 * ((6 * kFullScale) / 256);
const int64_t kStrong = 3072 * ((15 * kFullScale) / 256);

// Limits to 18 bits, so that the shift by 2 in Output yields at most 262143 >> 2 = 65535.
inline int32_t Clamp18(int32_t v) { return v <= 0 ? 0 : v >= 262143 ? 262143 : v; }

// Five consecutive rows of a ring, centred on row 2.
struct Rows5 {
  // The pointers go straight into the ring, which therefore has to hold rows row - 2 to row + 2 at
  // once; this sets the depth of 5 for the gradient rings.
  const int32_t* r[5];
  Rows5(CDeBayerRing<int32_t>& ring, long row) {
    for (int k = 0; k < 5; ++k) r[k] = ring.Row(row - 2 + k);
  }
  // 4 g(0, 0) + 2 (the four diagonal neighbours) + the four sites two away.
  int32_t Weighted(long i) const {
    // The weights add up to 4 + 8 + 4 = 16, and the nine sites are all red or blue when the centre
    // is, so the gradient rings need no values at green sites.
    return 4 * r[2][i] + 2 * (r[1][i - 1] + r[1][i + 1] + r[3][i - 1] + r[3][i + 1]) + r[0][i] + r[4][i] +
           r[2][i - 2] + r[2][i + 2];
  }
};

// A site and its eight neighbours in three consecutive rows.
struct Window3 {
  // Around a red or blue site N, S, W and E are green and the four corners have the opposite
  // colour; around a green site the corners are green too.
  int32_t C, N, S, W, E, NW, NE, SW, SE;
  Window3(const int32_t* up, const int32_t* row, const int32_t* down, long i)
      : C(row[i]), N(up[i]), S(down[i]), W(row[i - 1]), E(row[i + 1]), NW(up[i - 1]), NE(up[i + 1]),
        SW(down[i - 1]), SE(down[i + 1]) {}
};

// Direction of a decision: 1 when a - b exceeds t, 2 when b - a does, else 0.
inline int Decide(int32_t a, int32_t b, int64_t t) {
  // Widened before subtracting because the thresholds are 64-bit. The arguments are gradients, so
  // 1 means that a is the rougher direction and interpolation should follow b; a difference of
  // exactly t stays undecided.
  const int64_t d = static_cast<int64_t>(a) - b;
  return d > t ? 1 : -d > t ? 2 : 0;
}

}  // namespace

CDeBayerSingleHQ4Filter::CDeBayerSingleHQ4Filter(IPlavexManager* manager)
    : CDeBayerBase(manager), m_stream(kShape) {}

CDeBayerSingleHQ4Filter::~CDeBayerSingleHQ4Filter() = default;

long CDeBayerSingleHQ4Filter::GetFilterCode() const { return kFilterCode; }
const char* CDeBayerSingleHQ4Filter::GetFilterDescription() const {
  return "De-Bayer single resolution high quality interpolation filter V4";
}
double CDeBayerSingleHQ4Filter::GetHorizontalScale() const { return HasAspectCorrection() ? 0.75 : 1.0; }
double CDeBayerSingleHQ4Filter::GetVerticalScale() const { return HasAspectCorrection() ? 1.5 : 1.0; }
long CDeBayerSingleHQ4Filter::GetRawColorSpace() const { return plavex::kCsBodyMosaic1; }
IPlavexError* CDeBayerSingleHQ4Filter::CheckCFAPattern() { return DerivePhases(kCode); }

// A null pointer leaves the current values in place. The thresholds are not touched here, since
// ProcessTile derives them again for each tile.
void CDeBayerSingleHQ4Filter::SetParameters(const ZrDeBayerParams* values) {
  if (!values) return;
  m_params = *values;
  m_bDirty = true;
}

// An info object supplies its own source list; without one the filter's member list is used. The
// filter passes itself twice, once as the filter and once as the receiver of SizeRings and
// RunPasses.
IPlavexError* CDeBayerSingleHQ4Filter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  // (p * M) / 256 is p * 1024 exactly; kept in 64 bits for any value.
  m_tHv = 32 * ((static_cast<int64_t>(m_params.value[0]) * kFullScale) / 256);
  // The factors 32, 64 and 80 are the number of absolute differences in a gradient (2, 4 and 5)
  // times the weight 16 of Rows5. A tuning value of 3 thus means a mean difference of 3 * 1024 =
  // 3072 in each decision, giving m_tS = 196608 and m_tD = 245760.
  m_tS = 64 * ((static_cast<int64_t>(m_params.value[1]) * kFullScale) / 256);
  m_tD = 80 * ((static_cast<int64_t>(m_params.value[2]) * kFullScale) / 256);
  return m_stream.ProcessTile(*this, kCode, tile, sources, count, *this);
}

// A ring's depth spans from the newest row written to the oldest still read in one RunPasses call.
// Classes are written at y + 10 and read at y + 3, hence 8; spread differences are written at y +
// 9 and read back to y, hence 10. Changing a row offset in RunPasses means recomputing these
// depths.
IPlavexError* CDeBayerSingleHQ4Filter::SizeRings(long width) {
  bool ok = m_gradH.Reset(5, width) && m_gradV.Reset(5, width) && m_gradDm.Reset(5, width) &&
            m_gradDa.Reset(5, width) && m_class.Reset(8, width) && m_diff.Reset(3, width) &&
            m_spreadR.Reset(10, width) && m_spreadB.Reset(10, width) && m_colourful.Reset(9, width) &&
            m_sameH.Reset(5, width) && m_sameV.Reset(5, width) && m_flags.Reset(2, width) &&
            m_revised.Reset(1, width) && m_luma.Reset(3, width);
  if (ok) {
    try {
      // Five scratch rows shared by Colourfulness, which uses two, and Output, which uses five.
      // Both refill what they read, so nothing has to survive between them.
      m_sums.assign(5 * static_cast<size_t>(width), 0);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  return ok ? nullptr : PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
}

// The order follows the data: a pass runs after those that write the rows it reads. Gradients at y
// + 12 read raw row y + 13, the full look-ahead, and complete the five rows that Classes needs
// around y + 10. Luminance reads raw rows from y + 2, so twelve raw rows are live. Output trails
// at y + 2 because it needs luminance of the row below.
void CDeBayerSingleHQ4Filter::RunPasses(long y) {
  Gradients(y + 12);
  Classes(y + 10);
  Differences(y + 10);
  Spread(y + 9);
  Colourfulness(y + 7);
  SaturationFlags(y + 3);
  SameColourGradients(y + 5);
  RevisedClasses(y + 3);
  Luminance(y + 3);
  Output(y + 2);
}

// Green sites alternate along a row, so one step to the right is enough. The parity test also
// holds for the negative columns of the left margin: with phase 0, first column 0, row 0 and i =
// 2, x is -11, which is odd and therefore green, and the answer is 3.
long CDeBayerSingleHQ4Filter::FirstNonGreen(long i, long row) const {
  const long x = m_stream.FirstColumn() - kShape.leftMargin + i;
  return ((m_stream.GreenPhase() + x + row) & 1) ? i + 1 : i;
}

// Ring index i is source column X0 - 13 + i; n is the tile's column count.
// Each pass covers the columns its later readers need, from its first
// index to its end (exclusive) below.

void CDeBayerSingleHQ4Filter::Gradients(long s) {
  // The start indices of the passes grow as the windows consume the margin: gradients from 2,
  // classes and differences from 4, spread from 5, colourfulness from 7, flags from 11, luminance
  // from 12, output from 13. Widening a window means moving the starts before it.
  const int32_t* r0 = m_stream.Raw(s - 1);
  const int32_t* r1 = m_stream.Raw(s);
  const int32_t* r2 = m_stream.Raw(s + 1);
  int32_t* H = m_gradH.Row(s);
  int32_t* V = m_gradV.Row(s);
  int32_t* Dm = m_gradDm.Row(s);
  int32_t* Da = m_gradDa.Row(s);
  const long end = m_stream.Columns() + 24;
  for (long i = FirstNonGreen(2, s); i < end; i += 2) {
    const Window3 m(r0, r1, r2, i);
    // H and V compare the centre with its green neighbours, so they mix colours. In strongly
    // coloured areas they respond to hue as well as detail, which is why RevisedClasses decides
    // again there from same-colour pairs.
    H[i] = std::abs(m.W - m.C) + std::abs(m.E - m.C);
    V[i] = std::abs(m.N - m.C) + std::abs(m.S - m.C);
    // Dm adds five differences running from upper left to lower right, Da five along the other
    // diagonal.
    Dm[i] = std::abs(m.W - m.S) + std::abs(m.NW - m.C) + std::abs(m.SE - m.C) + std::abs(m.N - m.E) +
            std::abs(m.NW - m.SE);
    Da[i] = std::abs(m.SW - m.C) + std::abs(m.E - m.S) + std::abs(m.NE - m.C) + std::abs(m.N - m.W) +
            std::abs(m.NE - m.SW);
  }
}

void CDeBayerSingleHQ4Filter::Classes(long s) {
  const Rows5 h(m_gradH, s), v(m_gradV, s), dm(m_gradDm, s), da(m_gradDa, s);
  uint8_t* K = m_class.Row(s);
  const long end = m_stream.Columns() + 22;
  for (long i = FirstNonGreen(4, s); i < end; i += 2) {
    const int hv = Decide(h.Weighted(i), v.Weighted(i), m_tHv);
    const int d = Decide(dm.Weighted(i), da.Weighted(i), m_tD);
    // Packs both decisions into one byte: bits 2 and up hold the horizontal or vertical choice,
    // the low two bits the diagonal one. Vertical interpolation (1) with the NE-SW diagonal (1)
    // gives 5, the case of that number in Luminance.
    K[i] = static_cast<uint8_t>(4 * hv + d);
  }
}

void CDeBayerSingleHQ4Filter::Differences(long s) {
  const int32_t* u2 = m_stream.Raw(s - 2);
  const int32_t* u1 = m_stream.Raw(s - 1);
  const int32_t* m0 = m_stream.Raw(s);
  const int32_t* d1 = m_stream.Raw(s + 1);
  const int32_t* d2 = m_stream.Raw(s + 2);
  const uint8_t* K = m_class.Row(s);
  int32_t* D = m_diff.Row(s);
  const long end = m_stream.Columns() + 22;
  for (long i = FirstNonGreen(4, s); i < end; i += 2) {
    const int32_t C = m0[i], N = u1[i], S = d1[i], W = m0[i - 1], E = m0[i + 1];
    // Same-row pairs two columns away in the rows above and below, and
    // same-column pairs one column away two rows up and down.
    const int32_t horizontalPairs = u1[i - 2] + u1[i + 2] + d1[i - 2] + d1[i + 2];
    const int32_t verticalPairs = u2[i - 1] + u2[i + 1] + d2[i - 1] + d2[i + 1];
    int32_t v;
    // Computes 16 times the site's value minus estimated green. Case 1 takes green along the
    // column and corrects it by the vertical curvature of the green columns beside it, case 2 does
    // the same along the row, and the default is the exact mean of both. The weights cancel in
    // each case, so a grey flat area gives 0.
    switch (K[i] >> 2) {
      case 1: v = 16 * C - 8 * (N + S) - 4 * (W + E) + 2 * verticalPairs; break;
      case 2: v = 16 * C - 8 * (W + E) - 4 * (N + S) + 2 * horizontalPairs; break;
      default: v = 16 * C - 6 * (N + S + W + E) + horizontalPairs + verticalPairs; break;
    }
    D[i] = v;
  }
}

void CDeBayerSingleHQ4Filter::Spread(long s) {
  const int32_t* du = m_diff.Row(s - 1);
  const int32_t* d0 = m_diff.Row(s);
  const int32_t* dd = m_diff.Row(s + 1);
  // Red rows keep (own, cross) as (red, blue), blue rows the other way.
  int32_t* own = RedRow(s) ? m_spreadR.Row(s) : m_spreadB.Row(s);
  int32_t* cross = RedRow(s) ? m_spreadB.Row(s) : m_spreadR.Row(s);
  const long end = m_stream.Columns() + 21;
  long i = 5;
  bool nonGreen = FirstNonGreen(i, s) == i;
  for (; i < end; ++i, nonGreen = !nonGreen) {
    // Both branches carry a total weight of 4, so every site ends with 64 times its red and blue
    // difference. A green site has its row's own colour left and right and the other colour above
    // and below.
    if (nonGreen) {
      own[i] = 4 * d0[i];
      cross[i] = du[i - 1] + du[i + 1] + dd[i - 1] + dd[i + 1];
    } else {
      own[i] = 2 * (d0[i - 1] + d0[i + 1]);
      cross[i] = 2 * (du[i] + dd[i]);
    }
  }
}

void CDeBayerSingleHQ4Filter::Colourfulness(long s) {
  const long width = m_stream.Width(), n = m_stream.Columns();
  int32_t* vr = m_sums.data();
  int32_t* vb = vr + width;
  const int32_t *ru = m_spreadR.Row(s - 2), *r0 = m_spreadR.Row(s), *rd = m_spreadR.Row(s + 2);
  const int32_t *bu = m_spreadB.Row(s - 2), *b0 = m_spreadB.Row(s), *bd = m_spreadB.Row(s + 2);
  // Vertical 1-2-1 sums with step 2, then the same horizontally.
  for (long i = 5; i < n + 21; ++i) {
    vr[i] = ru[i] + 2 * r0[i] + rd[i];
    vb[i] = bu[i] + 2 * b0[i] + bd[i];
  }
  int32_t* S = m_colourful.Row(s);
  for (long i = 7; i < n + 19; ++i) {
    const int32_t hr = vr[i - 2] + 2 * vr[i] + vr[i + 2];
    const int32_t hb = vb[i - 2] + 2 * vb[i] + vb[i + 2];
    // The largest of the three terms is the range of r, b and 0, so the sum grows with saturation
    // of any hue. For samples below 2^18 it stays under 1.7 * 10^9 before the division and fits 32
    // bits.
    S[i] = (std::abs(hr) + std::abs(hb) + std::abs(hr - hb)) / 16;
  }
}

void CDeBayerSingleHQ4Filter::SaturationFlags(long s) {
  const int32_t* u4 = m_colourful.Row(s - 4);
  const int32_t* u2 = m_colourful.Row(s - 2);
  const int32_t* m0 = m_colourful.Row(s);
  const int32_t* d2 = m_colourful.Row(s + 2);
  const int32_t* d4 = m_colourful.Row(s + 4);
  uint8_t* Q = m_flags.Row(s);
  const long end = m_stream.Columns() + 15;
  for (long i = 11; i < end; ++i) {
    const int64_t e = 8 * static_cast<int64_t>(m0[i]) + u4[i] + d4[i] + m0[i - 4] + m0[i + 4] + u2[i - 2] +
                      u2[i + 2] + d2[i - 2] + d2[i + 2];
    // The strong threshold lies above the weak one, so the flags are 0, 1 or 3. Any nonzero value
    // makes RevisedClasses decide again; bit 1 selects the tighter smoothing in Output.
    Q[i] = static_cast<uint8_t>((e > kStrong ? 2 : 0) + (e > kWeak ? 1 : 0));
  }
}

void CDeBayerSingleHQ4Filter::SameColourGradients(long s) {
  const int32_t* r0 = m_stream.Raw(s - 1);
  const int32_t* r1 = m_stream.Raw(s);
  const int32_t* r2 = m_stream.Raw(s + 1);
  int32_t* Th = m_sameH.Row(s);
  int32_t* Tv = m_sameV.Row(s);
  const long end = m_stream.Columns() + 17;
  for (long i = FirstNonGreen(9, s); i < end; i += 2) {
    const Window3 m(r0, r1, r2, i);
    // Each pair has one colour: W and E are green, and the corners share the opposite colour. The
    // weights total 4, which the factor 64 of m_tS reflects.
    Th[i] = 2 * std::abs(m.W - m.E) + std::abs(m.NW - m.NE) + std::abs(m.SW - m.SE);
    Tv[i] = 2 * std::abs(m.N - m.S) + std::abs(m.NW - m.SW) + std::abs(m.NE - m.SE);
  }
}

void CDeBayerSingleHQ4Filter::RevisedClasses(long s) {
  const uint8_t* K = m_class.Row(s);
  const uint8_t* Q = m_flags.Row(s);
  uint8_t* C = m_revised.Row(s);
  const long end = m_stream.Columns() + 15;
  // Copies green sites as well, though Luminance looks up classes at red and blue sites alone. The
  // class ring itself keeps the first decision, the one Differences used.
  for (long i = 11; i < end; ++i) C[i] = K[i];
  const Rows5 th(m_sameH, s), tv(m_sameV, s);
  for (long i = FirstNonGreen(11, s); i < end; i += 2) {
    if (!Q[i]) continue;
    const int hv = Decide(th.Weighted(i), tv.Weighted(i), m_tS);
    // Replaces the horizontal or vertical choice and keeps the diagonal one.
    C[i] = static_cast<uint8_t>(4 * hv + (K[i] & 3));
  }
}

void CDeBayerSingleHQ4Filter::Luminance(long s) {
  const int32_t* r0 = m_stream.Raw(s - 1);
  const int32_t* r1 = m_stream.Raw(s);
  const int32_t* r2 = m_stream.Raw(s + 1);
  const uint8_t* C = m_revised.Row(s);
  int32_t* L = m_luma.Row(s);
  const long end = m_stream.Columns() + 15;
  long i = 12;
  bool nonGreen = FirstNonGreen(i, s) == i;
  for (; i < end; ++i, nonGreen = !nonGreen) {
    const Window3 m(r0, r1, r2, i);
    const int32_t axial = m.N + m.S + m.W + m.E, diagonal = m.NW + m.NE + m.SW + m.SE;
    if (!nonGreen) {
      // A green site follows the class of its left neighbour.
      L[i] = C[i - 1] ? 2 * (4 * m.C + axial) : (8 * (m.NW + m.SW + 14 * m.C)) / 16 + 2 * axial;
      continue;
    }
    int32_t v;
    // Every case has a total weight of 16, split into half green, a quarter red and a quarter
    // blue, so L is 4 (R + 2G + B) on flat colour whichever direction wins. A new case has to keep
    // that split, or Output will shift colours.
    switch (C[i]) {
      case 1: v = 2 * (m.NE + m.SW + axial + 2 * m.C); break;
      case 2: v = 2 * (m.NW + m.SE + axial + 2 * m.C); break;
      case 4: v = 4 * (m.N + m.S + m.C) + diagonal; break;
      case 5: v = 4 * (m.N + m.S + m.C) + 2 * (m.NE + m.SW); break;
      case 6: v = 4 * (m.N + m.S + m.C) + 2 * (m.NW + m.SE); break;
      case 8: v = 4 * (m.W + m.E + m.C) + diagonal; break;
      case 9: v = 4 * (m.W + m.E + m.C) + 2 * (m.NE + m.SW); break;
      case 10: v = 4 * (m.W + m.E + m.C) + 2 * (m.NW + m.SE); break;
      default: v = 2 * (axial + 2 * m.C) + diagonal; break;
    }
    L[i] = v;
  }
}

void CDeBayerSingleHQ4Filter::Output(long s) {
  const long width = m_stream.Width(), n = m_stream.Columns();
  int32_t* lc = m_sums.data();
  int32_t* r1 = lc + width;  // red sums with step 1 and step 2
  int32_t* r2 = r1 + width;
  int32_t* b1 = r2 + width;
  int32_t* b2 = b1 + width;
  const int32_t *lu = m_luma.Row(s - 1), *l0 = m_luma.Row(s), *ld = m_luma.Row(s + 1);
  for (long i = 12; i < n + 15; ++i) lc[i] = lu[i] + l0[i] + ld[i];
  const int32_t* er[5];
  const int32_t* eb[5];
  for (int k = 0; k < 5; ++k) {
    er[k] = m_spreadR.Row(s - 2 + k);
    eb[k] = m_spreadB.Row(s - 2 + k);
  }
  for (long i = 11; i < n + 16; ++i) {
    r1[i] = er[1][i] + 2 * er[2][i] + er[3][i];
    r2[i] = er[0][i] + 2 * er[2][i] + er[4][i];
    b1[i] = eb[1][i] + 2 * eb[2][i] + eb[3][i];
    b2[i] = eb[0][i] + 2 * eb[2][i] + eb[4][i];
  }
  const uint8_t* Q = m_flags.Row(s);
  uint16_t* out = m_stream.Output(s);
  for (long i = 13; i < n + 14; ++i) {
    // Sharpens by subtracting the 3 x 3 sum from 25 times the centre. The net weight is 16, so
    // flat areas get 256 times the luminance.
    const int32_t yl = 25 * l0[i] - (lc[i - 1] + lc[i] + lc[i + 1]);
    int32_t cr, cb;
    if (Q[i] & 2) {
      // Strongly saturated: the adjacent 3 x 3 pixels.
      cr = (r1[i - 1] + 2 * r1[i] + r1[i + 1]) / 16;
      cb = (b1[i - 1] + 2 * b1[i] + b1[i + 1]) / 16;
    } else {
      cr = (r2[i - 2] + 2 * r2[i] + r2[i + 2]) / 16;
      cb = (b2[i - 2] + 2 * b2[i] + b2[i + 2]) / 16;
    }
    uint16_t* o = out + 3 * (i - 13);
    // The differences carry a factor of 64. Flat R = 800, G = B = 400 gives L = 8000, yl = 128000,
    // cr = 25600 and cb = 0: red is (128000 + 76800) / 256 = 800 and green (128000 - 25600) / 256
    // = 400. Clamping comes before the shift, since sharpening can overshoot at either end.
    o[0] = static_cast<uint16_t>(Clamp18((yl + 3 * cr - cb) / 256) >> 2);
    o[1] = static_cast<uint16_t>(Clamp18((yl - cr - cb) / 256) >> 2);
    o[2] = static_cast<uint16_t>(Clamp18((yl + 3 * cb - cr) / 256) >> 2);
  }
}
