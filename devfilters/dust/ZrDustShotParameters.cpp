/*
 * Builds and decodes the shot-parameter record. ReadShotParameters walks the words with one
 * cursor, so a field that an older version lacks moves the later ones forward, and a word past the
 * end leaves the default standing in ShotValues. The colour pattern must pass IsValidCfa before it
 * is unpacked.
 */
#include "devfilters/dust/ZrDustShotParameters.h"

#include "devfilters/dust/ZrDustErrors.h"

namespace zrdust {

ShotParameters DefaultShotParameters() {
  return ShotParameters{kShotSignature, kShotVersion, 12, 32, 0, 0, 0, 200, 1u << 24, 1u << 24,
                        kCfaHeader, kCfaDefaultCodes, 0, 0, 2};
}

bool IsValidCfa(uint32_t header, uint32_t codes) {
  if (header != kCfaHeader) return false;
  for (int i = 0; i < 4; ++i)
    if (((codes >> (8 * i)) & 0xFF) > 2) return false;
  return true;
}

IPlavexError* ReadShotParameters(const ShotParameters& words, bool full, ShotValues* v) {
  size_t at = 0;
  auto take = [&](uint32_t* w) {
    if (at >= words.size()) return false;
    *w = words[at++];
    return true;
  };
  uint32_t w = 0;
  if (!take(&w) || w != kShotSignature) return DUST_FAIL(zrerr::kNoSource);
  if (take(&w)) v->version = w;
  // Without a version word this read fails too, so a record needs at least three words.
  if (!take(&w) || w < 12) return DUST_FAIL(zrerr::kNoSource);
  if (v->version > 1 && take(&w)) v->quality = w;
  if (v->version > 3) {
    if (take(&w)) v->model = static_cast<long>(w);
    if (take(&w)) v->aperture = static_cast<long>(w);
    if (take(&w)) v->exitPupil = static_cast<long>(w);
    // Going through int32_t turns 0xFFFFFFFF into -1 whatever the width of long.
    if (take(&w)) v->iso = static_cast<long>(static_cast<int32_t>(w));
  }
  if (!full) return nullptr;
  // Fixed point with 24 fraction bits: 0x01800000 reads as 1.5.
  if (take(&w)) v->red = w / 16777216.0;
  if (take(&w)) v->blue = w / 16777216.0;
  uint32_t header = kCfaHeader, codes = kCfaDefaultCodes;
  take(&header);
  take(&codes);
  if (!IsValidCfa(header, codes)) return DUST_FAIL(zrerr::kUnsupported);
  for (int i = 0; i < 4; ++i) {
    // Highest byte first: 0x00020002 unpacks to 0, 2, 0, 2.
    v->cfa[i] = static_cast<uint8_t>(header >> (24 - 8 * i));
    v->cfa[4 + i] = static_cast<uint8_t>(codes >> (24 - 8 * i));
  }
  if (take(&w)) v->colourMode = w;
  if (take(&w)) v->toneCode = w;
  if (v->version > 2 && take(&w)) v->balance = w;
  return nullptr;
}

}  // namespace zrdust
