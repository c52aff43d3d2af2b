/*
 * Replaces each pixel of a three-channel tile by its weighted mix. ProcessTile gives the shared
 * tile pass two steps: a check of the source's channel count, run before the tile is locked, and a
 * row function that handles 8- and 16-bit samples alike. The row function advances three samples
 * per pixel, so it relies on that check having refused every other layout.
 */
#include "devfilters/single/CFltChannelMixer.h"

#include <type_traits>

#include "devfilters/single/DevPointTile.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSrc = CFltChannelMixer::kFilterCode;

}  // namespace

CFltChannelMixer::CFltChannelMixer(IPlavexManager* manager) : CPlavexFilterBase(manager, 1), m_nOutputChannels(3) {}

CFltChannelMixer::~CFltChannelMixer() {}

long CFltChannelMixer::GetFilterCode() const { return kFilterCode; }
const char* CFltChannelMixer::GetFilterDescription() const { return "Channel Mixer"; }

long CFltChannelMixer::ChannelCount(long colorSpace) {
  switch (static_cast<uint32_t>(colorSpace)) {
    case plavex::kCsGrey8:
    case plavex::kCsGrey16: return 1;
    case plavex::kCsRgb8:
    case plavex::kCsLch8:
    case plavex::kCsRgb16:
    case plavex::kCsLch16:
    case plavex::kCsLab16:
    case plavex::kCsYcc16: return 3;
    case plavex::kCsCmyk8: return 4;
    default: return 0;
  }
}

IPlavexError* CFltChannelMixer::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  const long outputChannels = m_nOutputChannels;
  return zrdevsingle::RunPointTile(
      tile, sources, count, kSrc,
      [outputChannels](long colorSpace, long, long) -> IPlavexError* {
        // Grey (1), CMYK (4) and unknown spaces (0) all fail here, as the constructor sets the
        // expected count to 3.
        if (ChannelCount(colorSpace) != outputChannels) return PLAVEX_NEW(kSrc, 0, zrerr::kColorSpace);
        return nullptr;
      },
      [](long colorSpace, const BYTE* src, BYTE* dst, long x, long y, long n) {
        zrdevsingle::ForSampleDepth(colorSpace, src, dst, x, y, n, [](auto* s, auto* d, long, long, long count) {
          for (long i = 0; i < count; ++i, s += 3, d += 3) {
            // The weights add up to 1000, so the mix never exceeds the largest input and the cast
            // loses nothing: (200, 100, 50) gives 124200 / 1000 = 124.
            const auto v = static_cast<std::remove_reference_t<decltype(*d)>>(Mix(s[0], s[1], s[2]));
            d[0] = d[1] = d[2] = v;
          }
        });
      });
}
