/*
 * Forces every sample to zero or the maximum unless it equals the threshold. ProcessTile has the
 * tile pass first check the colour space, which also sets the samples per pixel, and then runs
 * each row as one flat list of samples. Channels are thus judged independently of one another,
 * CMYK inks included.
 */
#include "devfilters/single/CFltThreshold.h"

#include <type_traits>

#include "devfilters/single/DevPointTile.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSrc = CFltThreshold::kFilterCode;

}  // namespace

CFltThreshold::CFltThreshold(IPlavexManager* manager) : CPlavexFilterBase(manager, 1), m_nThreshold(255) {}

CFltThreshold::~CFltThreshold() {}

long CFltThreshold::GetFilterCode() const { return kFilterCode; }
const char* CFltThreshold::GetFilterDescription() const { return "Show Lost Detail"; }

IPlavexError* CFltThreshold::SetThreshold(uint8_t threshold, bool notify) {
  // Setting the current value again neither marks the filter dirty nor notifies.
  if (threshold == m_nThreshold) return nullptr;
  m_nThreshold = threshold;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

IPlavexError* CFltThreshold::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  const unsigned long t = m_nThreshold;
  // Written by the preparation step and read by the row function; this works because the tile pass
  // prepares before it handles any row.
  long samples = 0;
  return zrdevsingle::RunPointTile(
      tile, sources, count, kSrc,
      [&samples](long colorSpace, long, long) -> IPlavexError* {
        switch (static_cast<uint32_t>(colorSpace)) {
          case plavex::kCsGrey8:
          case plavex::kCsGrey16: samples = 1; return nullptr;
          case plavex::kCsRgb8:
          case plavex::kCsRgb16: samples = 3; return nullptr;
          case plavex::kCsCmyk8: samples = 4; return nullptr;
          default: return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);
        }
      },
      [&](long colorSpace, const BYTE* src, BYTE* dst, long x, long y, long n) {
        zrdevsingle::ForSampleDepth(colorSpace, src, dst, x, y, n, [&](auto* s, auto* d, long, long, long m) {
          using Sample = std::remove_const_t<std::remove_reference_t<decltype(*s)>>;
          const unsigned long top = sizeof(Sample) == 2 ? 65535u : 255u;
          // 257 maps 255 exactly to 65535. With t = 128 the 16-bit level is 32896: 32895 becomes
          // 0, 32896 stays and 32897 becomes 65535.
          const unsigned long level = sizeof(Sample) == 2 ? t * 257u : t;
          for (long i = 0; i < m * samples; ++i) {
            const unsigned long v = s[i];
            d[i] = static_cast<Sample>(v > level ? top : v < level ? 0u : v);
          }
        });
      });
}
