/*
 * Interpolates full-resolution red, green and blue from the mosaic in two passes run by the row
 * stream. The first completes the green plane along the smoother direction; the second rebuilds
 * red and blue from their differences to that green. The filter hands itself to the stream both as
 * the settings source and as the passes, and shares the stream's raw and output rings with it.
 */
#include "devfilters/debayer/CDeBayerSingleFilter.h"

#include <cstdlib>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kCode = CDeBayerSingleFilter::kFilterCode;

// Look-ahead 5 rows, left margin 3 columns, n + 7 columns, pre-roll 9 rows,
// two cursor tile slots, five raw rows.
const CDeBayerRowStream::Shape kShape = {5, 3, 7, 9, 2, 5};
const long kLeft = 3;  // the left margin of the raw ring

// Gradient difference above which green follows one direction only; built
// from the last entry of the square-root curve.
const int32_t kThreshold = 3 * ((262143 * 10) / 256);

// Interpolated values can leave the 18-bit range on either side; after this limit a shift by 2
// fits 16 bits exactly, 262143 becoming 65535.
inline int32_t Clamp18(int32_t v) { return v <= 0 ? 0 : v >= 262143 ? 262143 : v; }

}  // namespace

CDeBayerSingleFilter::CDeBayerSingleFilter(IPlavexManager* manager)
    : CDeBayerBase(manager), m_stream(kShape) {}

CDeBayerSingleFilter::~CDeBayerSingleFilter() = default;

long CDeBayerSingleFilter::GetFilterCode() const { return kFilterCode; }
const char* CDeBayerSingleFilter::GetFilterDescription() const {
  return "De-Bayer single resolution standard quality interpolation filter";
}
// Output pixels per source column, by which the stream divides: at 0.75, 300 output pixels span
// 400 columns.
double CDeBayerSingleFilter::GetHorizontalScale() const { return HasAspectCorrection() ? 0.75 : 1.0; }
double CDeBayerSingleFilter::GetVerticalScale() const { return HasAspectCorrection() ? 1.5 : 1.0; }
long CDeBayerSingleFilter::GetRawColorSpace() const { return plavex::kCsBodyMosaic1; }
IPlavexError* CDeBayerSingleFilter::CheckCFAPattern() { return DerivePhases(kCode); }

IPlavexError* CDeBayerSingleFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  return m_stream.ProcessTile(*this, kCode, tile, sources, count, *this);
}

IPlavexError* CDeBayerSingleFilter::SizeRings(long width) {
  // Three rows suffice because the output pass reads green one row above and one below its own.
  return m_green.Reset(3, width) ? nullptr : PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
}

void CDeBayerSingleFilter::RunPasses(long y) {
  // Green must run first: it makes row y + 3, the lower neighbour the output pass needs for row y
  // + 2. The chain also sets the pre-roll: output row y - 1 needs green row y - 2, made at feed y
  // - 5, whose topmost raw row y - 4 is fetched at feed y - 9.
  GreenPass(y + 3);
  OutputPass(y + 2);
}

void CDeBayerSingleFilter::GreenPass(long s) {
  const int32_t* m2 = m_stream.Raw(s - 2);
  const int32_t* m1 = m_stream.Raw(s - 1);
  const int32_t* m0 = m_stream.Raw(s);
  const int32_t* p1 = m_stream.Raw(s + 1);
  const int32_t* p2 = m_stream.Raw(s + 2);
  int32_t* P = m_green.Row(s);
  // The range leaves two columns on each side for the i - 2 and i + 2 reads: the last i is n + 4,
  // reaching n + 6, the last ring column.
  const long first = kLeft - 1, end = m_stream.Columns() + kLeft + 2;
  const long x0 = m_stream.FirstColumn() - kLeft;
  // Parity of the first column: 1 when it is a green site.
  long green = (m_stream.GreenPhase() + x0 + first + s) & 1;
  for (long i = first; i < end; ++i, green ^= 1) {
    const int32_t C = m0[i];
    if (green) {
      P[i] = C;
      continue;
    }
    const int32_t N = m1[i], S = p1[i], W = m0[i - 1], E = m0[i + 1];
    const int32_t vg = std::abs(N - S) + std::abs(m2[i - 1] - W) + std::abs(W - p2[i - 1]);
    const int32_t hg = std::abs(W - E) + std::abs(m1[i - 2] - N) + std::abs(N - m1[i + 2]);
    const int32_t ve = 2 * (N + S + C) - m2[i] - p2[i];
    const int32_t he = 2 * (W + E + C) - m0[i - 2] - m0[i + 2];
    int32_t value;
    // A large vertical gradient selects the horizontal estimate and the reverse; similar gradients
    // average both. Each estimate is four times green: neighbours of 100 around a flat colour of
    // 400 give 2 * 600 - 800 = 400, thus 100.
    if (std::abs(vg - hg) > kThreshold)
      value = vg > hg ? he : ve;
    else
      value = (he + ve) / 2;
    P[i] = value / 4;
  }
}

void CDeBayerSingleFilter::OutputPass(long s) {
  const int32_t* mu = m_stream.Raw(s - 1);
  const int32_t* m0 = m_stream.Raw(s);
  const int32_t* md = m_stream.Raw(s + 1);
  const int32_t* Pu = m_green.Row(s - 1);
  const int32_t* P0 = m_green.Row(s);
  const int32_t* Pd = m_green.Row(s + 1);
  uint16_t* out = m_stream.Output(s);
  const long first = kLeft, count = m_stream.Columns() + 1;
  const long x0 = m_stream.FirstColumn() - kLeft;
  const bool redRow = ((m_stream.RedPhase() + s) & 1) != 0;
  // Channel of the row's own colour and of the other one.
  const int own = redRow ? 0 : 2, cross = redRow ? 2 : 0;
  long green = (m_stream.GreenPhase() + x0 + first + s) & 1;
  for (long k = 0; k < count; ++k, green ^= 1) {
    const long i = first + k;
    const int32_t p = P0[i];
    int32_t rgb[3];
    rgb[1] = p;
    if (green) {
      // Colour minus green is averaged, then added to the local green: with green 100 and
      // differences 20 and 40 the result is 130.
      rgb[own] = p + ((m0[i - 1] - P0[i - 1]) + (m0[i + 1] - P0[i + 1])) / 2;
      rgb[cross] = p + ((mu[i] - Pu[i]) + (md[i] - Pd[i])) / 2;
    } else {
      rgb[own] = m0[i];
      rgb[cross] = p + ((mu[i - 1] - Pu[i - 1]) + (mu[i + 1] - Pu[i + 1]) + (md[i - 1] - Pd[i - 1]) +
                        (md[i + 1] - Pd[i + 1])) / 4;
    }
    uint16_t* o = out + 3 * k;
    o[0] = static_cast<uint16_t>(Clamp18(rgb[0]) >> 2);
    o[1] = static_cast<uint16_t>(Clamp18(rgb[1]) >> 2);
    o[2] = static_cast<uint16_t>(Clamp18(rgb[2]) >> 2);
  }
}
