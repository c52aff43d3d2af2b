/*
 * Scales the chroma of lightness-chroma-hue pixels by a factor looked up from their lightness.
 * SetLevel only records the level and marks the factor table stale; the next ProcessTile rebuilds
 * the table before it reads any row. Lightness and hue are copied unchanged. A tile is validated
 * only after both the row pass and the unlock have succeeded.
 */
#include "devfilters/single/CFltSatComp.h"

#include <cmath>

#include "framework/base/ZrErrorCodes.h"
#include "framework/display/DisplaySourceRows.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kCode = CFltSatComp::kFilterCode;

// Per level: lo and L shape the shadow end, hi and H the highlight end,
// scale multiplies the whole table.
const struct {
  // lo and 255 - hi are divisors in BuildFactors, so lo must stay above 0 and hi below 255. With L
  // and H at most 128 and scale at most 1.0, no factor exceeds 128.
  int lo, L, hi, H;
  double scale;
} kLevels[CFltSatComp::kMaxLevel + 1] = {
    {50, 128, 254, 128, 1.0}, {51, 117, 237, 114, 1.0}, {52, 105, 222, 100, 1.0}, {54, 93, 209, 88, 1.0},
    {57, 79, 198, 76, 0.98},  {60, 65, 190, 65, 0.96},  {64, 50, 184, 55, 0.94},  {69, 34, 180, 46, 0.92},
    {74, 17, 179, 37, 0.8},   {80, 0, 180, 30, 0.7},
};

// The quarter-turn constant of the curve's ends, as the tables were made.
const double kQuarter = 1.5705;

}  // namespace

CFltSatComp::CFltSatComp(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_nLevel(1), m_bTableDirty(true), m_factors{} {}

CFltSatComp::~CFltSatComp() = default;

long CFltSatComp::GetFilterCode() const { return kFilterCode; }
const char* CFltSatComp::GetFilterDescription() const { return "Saturation Compensation Filter"; }

bool CFltSatComp::BuildFactors(long level, uint32_t* factors) {
  if (level < 0 || level > kMaxLevel) return false;
  const auto& p = kLevels[level];
  for (int i = 0; i < 256; ++i) {
    long n;
    if (i < p.lo) {
      // The sine climbs from 0 at black to almost 1 at lo, so the factor runs from L to just under
      // 128 before scaling. Level 5, i = 30: 65 + 63 * 0.707 is cut to 109, then 109 * 0.96 to
      // 104.
      n = static_cast<long>(p.L + (128 - p.L) * std::sin(static_cast<double>(i) / p.lo * kQuarter));
    } else if (i >= p.hi) {
      // Mirror image of the shadow end: white (i = 255) gets H * scale, at level 5 65 * 0.96, cut
      // to 62, and the factor grows towards hi.
      n = static_cast<long>(p.H + (128 - p.H) * std::sin(static_cast<double>(255 - i) / (255 - p.hi) * kQuarter));
    } else {
      // Between the two ends the factor is constant: 128 at scale 1.0, 122 at level 5.
      factors[i] = static_cast<uint32_t>(128 * p.scale);
      continue;
    }
    factors[i] = n < 0 ? 0 : static_cast<uint32_t>(n * p.scale);
  }
  return true;
}

IPlavexError* CFltSatComp::SetLevel(long level, bool notify) {
  if (level < 0 || level > kMaxLevel) return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  if (level == m_nLevel) return nullptr;
  m_nLevel = level;
  m_bTableDirty = true;
  m_bDirty = true;
  m_bPassThrough = level == 0;
  // Level 0 returns before the notification, even when notify is set; the pass-through flag is
  // already switched by then.
  if (level == 0) return nullptr;
  if (!notify || !m_bEnabled || m_nSources < 1 || !m_ppSources || !m_ppSources[0]) return nullptr;
  return PLAVEX_ADD(kCode, SendNotification(IPlavexDataDestination::kNotifyAll, nullptr));
}

IPlavexError* CFltSatComp::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  PlavexRect area;
  if (!zrdisplay::TileWork(tile, &area)) return nullptr;
  const IPlavexDataSource* first;
  PlavexRect tileRect;
  long colorSpace = 0, rowBytes = 0;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = tile->GetRect(&tileRect);
  if (!err) err = first->GetColorSpace(&colorSpace);
  if (!err) err = tile->GetRowBytes(&rowBytes);
  if (err) return PLAVEX_ADD(kCode, err);
  if (colorSpace != static_cast<long>(plavex::kCsLch8) && colorSpace != static_cast<long>(plavex::kCsLch16))
    return IPlavexError::Add(nullptr, kCode, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  const bool wide = colorSpace == static_cast<long>(plavex::kCsLch16);
  const long pixelBytes = IPlavexDataSource::GetBitsPerPixel(colorSpace) / 8;

  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);
  // Built on first use after a level change, so several SetLevel calls in a row cost one build.
  if (m_bTableDirty) {
    BuildFactors(m_nLevel, m_factors);
    m_bTableDirty = false;
  }
  const uint32_t* factors = m_factors;
  err = zrdisplay::ForEachSourceRow(
      first, area, pixelBytes, static_cast<BYTE*>(data), tileRect, rowBytes, pixelBytes, kCode,
      [factors, wide](const BYTE* src, BYTE* dst, long, long, long n) {
        if (wide) {
          const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
          uint16_t* d = reinterpret_cast<uint16_t*>(dst);
          for (long i = n - 1; i >= 0; --i) {
            const uint16_t lightness = s[3 * i];
            d[3 * i] = lightness;
            // The table has 256 entries, hence the top 8 bits of the lightness as index. The shift
            // by 7 divides by 128: factor 104 turns chroma 10000 into 8125. As no factor exceeds
            // 128, the result always fits the sample.
            d[3 * i + 1] = static_cast<uint16_t>((factors[lightness >> 8] * s[3 * i + 1]) >> 7);
            d[3 * i + 2] = s[3 * i + 2];
          }
        } else {
          for (long i = n - 1; i >= 0; --i) {
            const BYTE lightness = src[3 * i];
            dst[3 * i] = lightness;
            dst[3 * i + 1] = static_cast<BYTE>((factors[lightness] * src[3 * i + 1]) >> 7);
            dst[3 * i + 2] = src[3 * i + 2];
          }
        }
      });
  // The tile is unlocked even when the row pass failed; an unlock error is then added to the first
  // one rather than replacing it.
  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    if (unlockErr) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(kCode, unlockErr);
  return PLAVEX_ADD(kCode, tile->Validate());
}
