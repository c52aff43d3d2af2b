/*
 * Smooths 16-bit Lab tiles by averaging each sample with neighbours of similar value. ProcessTile
 * sizes the row buffers, rebuilds the weight table when the strength has changed, then pairs
 * PushRow, which fetches the source row ten below the current one, with FilterRow, which writes
 * the current row from the buffered ones. At high strength PushRow also keeps running chroma sums
 * and a second buffer of box means, and FilterRow reads that buffer instead. The buffers carry
 * state from row to row, so after a Reset the rows must be pushed one by one, top to bottom.
 */
#include "devfilters/noise/CFltColorNoise.h"

#include <cmath>
#include <cstring>
#include <new>

#include "devfilters/noise/ColorNoiseRows.h"
#include "devfilters/noise/ColorNoiseWindowPass.h"
#include "devfilters/noise/NoiseSourceRows.h"
#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "zrwin/windows.h"

namespace {

const long kSrc = CFltColorNoise::kFilterCode;
using LabSample = CFltColorNoise::LabSample;

// Source rows the window runs ahead of the output row, and the rows pushed
// before the first output row (what the pre-filter needs for it).
const long kLookAhead = 10;
// With output row 0 and radius 3 the pass needs box rows -3 to 3, and box row -3 averages source
// rows -10 to 4. The first push, for row -20, fetches row -20 + 10 = -10, so the push for row -6
// is the 15th and completes that box.
const long kPreRoll = 20;
const long kBoxSize = 15;

}  // namespace

CFltColorNoise::CFltColorNoise(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_dStrength(0.5),
      m_bTableDirty(true),
      m_bMmx(zrwin::CpuHasMMX()),
      m_bSse2(zrwin::CpuHasSSE2()) {}

CFltColorNoise::~CFltColorNoise() {}

long CFltColorNoise::GetFilterCode() const { return kFilterCode; }
const char* CFltColorNoise::GetFilterDescription() const { return "Color Noise Reduction"; }

IPlavexError* CFltColorNoise::SetStrength(double strength, bool notify) {
  // Tested first because a NaN compares unequal even to itself and would get past the comparison
  // below.
  if (!std::isfinite(strength)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  if (strength == m_dStrength) return nullptr;
  m_dStrength = strength;
  m_bTableDirty = true;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

CFltColorNoise::Parameters CFltColorNoise::ParametersFor(double st) {
  if (st < 0.5) return Parameters{st * 0.1 + 1.0, 1, false};
  if (st < 0.9) return Parameters{(st - 0.5) * 0.375 + 5.0, 2, false};
  if (st < 0.91) return Parameters{(st - 0.5) * 0.375 + 5.0, 2, true};
  return Parameters{20.0, 3, true};
}

// The peak of 1337 is tied to the largest window: 49 * 1337 = 65513 fits 16 bits, 49 * 1338 =
// 65562 does not.
void CFltColorNoise::BuildWeightTable(double sigma, uint16_t* table) {
  const double c = (-1.0 / (sigma * sigma)) * 0.00390625;
  for (long i = kTableLength - 1; i > 0; --i) {
    const double x = static_cast<double>(i);
    const double v = std::exp(x * x * c) * 1337.0 + 0.5;
    // Truncation after the added 0.5 rounds to nearest: sigma 1 and i = 16 give 1337 * exp(-1) =
    // 491.9, stored as 492. The range test also turns a NaN into 0 before the cast.
    table[i] = static_cast<uint16_t>(v >= 0.0 && v < 1338.0 ? v : 0.0);
  }
  // The centre's own weight, whatever the sigma (exp(0 * -inf) is no number).
  table[0] = kPeakWeight;
}

IPlavexError* CFltColorNoise::PushRow(CSourcePixelCursor& cursor, long x, long y, long width, bool prefilter) {
  // The column sums of a and b over the window's 15 rows follow the window:
  // the row that leaves it is taken out, the new one added (the same sums
  // as adding all 15 rows anew).
  const long columns = m_sums.Stride();
  ChromaSums* sums = prefilter ? m_sums.PushRow() : nullptr;
  if (prefilter) {
    // Must be read before m_window.PushRow below, after which Row(0) is a different row. The first
    // 15 pushes of a tile subtract rows that were never fetched, so the sums rely on those being
    // zero.
    const LabSample* leaving = m_window.Row(0);
    for (long j = 0; j < columns; ++j) {
      sums[j].a -= leaving[j].a;
      sums[j].b -= leaving[j].b;
    }
  }
  LabSample* bottom = m_window.PushRow();
  // The 12 extra columns on each side cover the 7 that the box mean reaches out plus the 3 of the
  // widest window.
  IPlavexError* err = zrnoise::FetchSourceRow(cursor, x - 12, y + kLookAhead, width + 24, 6,
                                              [bottom](long at, const BYTE* src, long n) {
                                                const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
                                                for (long k = 0; k < n; ++k, s += 3)
                                                  bottom[at + k] = LabSample{s[0], s[1], s[2], 0};
                                              });
  // On an error the sums have already lost the leaving row; that does no harm because the tile
  // stops here and the next one resets the buffers.
  if (err || !prefilter) return err;

  for (long j = 0; j < columns; ++j) {
    sums[j].a += bottom[j].a;
    sums[j].b += bottom[j].b;
  }
  // Box row: unfiltered L of image row y + 3, a and b the 15 x 15 means.
  LabSample* box = m_box.PushRow();
  const LabSample* centreRow = m_window.Row(7);
  uint32_t sa = 0, sb = 0;
  for (long j = 1; j <= kBoxSize; ++j) {
    sa += sums[j].a;
    sb += sums[j].b;
  }
  const long boxColumns = m_box.Stride();
  for (long j = 0; j < boxColumns; ++j) {
    if (j > 0) {
      // Slides the 15-column sum one column to the right. The unsigned difference may wrap, but
      // the total is right modulo 2^32 and its true value is at most 225 * 65535 = 14745375.
      sa += sums[j + kBoxSize].a - sums[j].a;
      sb += sums[j + kBoxSize].b - sums[j].b;
    }
    const uint16_t a = static_cast<uint16_t>(m_bMmx ? DivideBy225Mmx(sa) : sa / 225u);
    const uint16_t b = static_cast<uint16_t>(m_bMmx ? DivideBy225Mmx(sb) : sb / 225u);
    box[j] = LabSample{centreRow[j + 8].L, a, b, 0};
  }
  return nullptr;
}

void CFltColorNoise::FilterRow(uint16_t* out, long count, long width, long row, const Parameters& p) {
  const LabSample* centre;
  long stride;
  // Both branches point at the same pixel, the first of the output row. The newest window row is y
  // + 10, so row 4 of 15 is y; the newest box row is y + 3, so row 3 of 7 is y. Box column 0 is
  // image column x - 4, window column 0 is x - 12.
  if (p.prefilter) {
    centre = m_box.Row(3) + 4;
    stride = width + 8;
  } else {
    centre = m_window.Row(4) + 12;
    stride = width + 24;
  }
  if (m_bMmx && m_bSse2)
    m_pass.Row(centre, stride, row, m_vecTable.data(), out);
  else if (m_bMmx)
    zrnoise::WindowRowMmx(centre, stride, count, p.radius, m_vecTable.data(), out);
  else
    zrnoise::WindowRowPlain(centre, stride, count, p.radius, m_vecTable.data(), out);
}

IPlavexError* CFltColorNoise::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  PlavexRect area;
  if (!tile->GetInvalidRect(&area) || area.right <= area.left || area.bottom <= area.top) return nullptr;
  const IPlavexDataSource* source;
  IPlavexError* err = GetFirstSource(sources, count, &source);
  if (err) return PLAVEX_ADD(kSrc, err);

  // Rounded up to a multiple of 4 for the buffers only; the row pass still writes the true pixel
  // count.
  const long width = (area.right - area.left + 3) & ~3L;
  const Parameters p = ParametersFor(m_dStrength);
  try {
    if (p.prefilter) {
      m_box.Reset(width, 1);
      m_sums.Reset(width, 1);
    }
    m_window.Reset(width, 1);
    if (m_bMmx && m_bSse2) m_pass.Start(area.right - area.left, p.radius);
    // The table gets its memory here, before the tile is locked, so running out of memory can
    // return directly.
    if (m_bTableDirty && m_vecTable.size() != kTableLength) m_vecTable.assign(kTableLength, 0);
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }

  long colorSpace = 0;
  if ((err = source->GetColorSpace(&colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (static_cast<uint32_t>(colorSpace) != plavex::kCsLab16)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  // Built only once the colour space is accepted; a refused source leaves the flag set and the
  // next tile builds the table.
  if (m_bTableDirty) {
    BuildWeightTable(p.sigma, m_vecTable.data());
    m_bTableDirty = false;
  }

  PlavexRect tileRect;
  long rowBytes = 0;
  if ((err = tile->GetRect(&tileRect)) == nullptr) err = tile->GetRowBytes(&rowBytes);
  if (err) return PLAVEX_ADD(kSrc, err);
  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kSrc, err);
  CPixelPtr out(data, colorSpace, rowBytes);
  out.Move(area.left - tileRect.left, area.top - tileRect.top);

  {
    // From the lock on, errors end the loops instead of returning, so that EndTilePass is reached
    // on every path. The inner scope destroys the cursor before that call.
    CSourcePixelCursor cursor(0, source, 4);
    err = cursor.Locate(area.left, area.top);
    for (long i = kPreRoll; i >= 1 && !err; --i) err = PushRow(cursor, area.left, area.top - i, width, p.prefilter);
    for (long y = area.top; y < area.bottom && !err; ++y, out.IncY()) {
      if ((err = PushRow(cursor, area.left, y, width, p.prefilter)) != nullptr) break;
      FilterRow(reinterpret_cast<uint16_t*>(out.GetPtr()), area.right - area.left, width, y - area.top, p);
    }
  }
  return EndTilePass(tile, err, kSrc);
}
