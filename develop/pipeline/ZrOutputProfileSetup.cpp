/*
 * Turns the choices of the exposure record or the camera into an output profile path and a hue
 * rotation. For both, a value set in the exposure record wins over the camera's metadata, and the
 * two are read under the properties mutex. ApplyHueShift takes its step from GetHueStep and hands
 * it to the colour stage as 16-bit lookup tables.
 */
#include "develop/pipeline/ZrOutputProfileSetup.h"

#include <cstring>
#include <memory>
#include <new>

#include "color/CPlavexFilterVRX.h"
#include "develop/CZrExposureAdjustment.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"

namespace {

const uint32_t kNoHueChange = 3;
const int32_t kHueEntries = 65536;

}  // namespace

bool ChooseCameraOutputProfile(const ImageProperties* p, char (&path)[kZrProfilePathBytes]) {
  if (!p) return false;
  CZrPropertiesMutex::CGuard guard;
  if (p->m_embeddedProfileCopied) {
    CopyProfilePath(path, p->m_tempProfilePath);
    return true;
  }
  if (p->m_family & kFamilyCompact) {
    JoinProfilePath(path, "ZRsRGB.icm");
    return true;
  }
  if (!IsCameraBodyFamily(p->m_family)) return false;
  int32_t mode = -1;
  if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_colourMode != 0) {
    const uint32_t m = p->m_exposure->m_colourMode;
    // The record and the camera number their modes differently: a record's 4 joins 1 for sRGB,
    // while its 3 becomes -1 and so ends at the NTSC profile, although a camera's 3 means sRGB
    // below.
    mode = m == 1 || m == 4 ? 1 : m == 2 ? 2 : -1;
  } else if (!ZrReadInfoI32(p->m_info, zrkey::kColourMode, &mode)) {
    mode = -1;
  }
  JoinProfilePath(path, mode == 1 || mode == 3 ? "ZRsRGB.icm" : mode == 2 ? "ZRAdobe.icm" : "ZRNTSC.icm");
  return true;
}

bool ChooseDefaultOutputProfile(const ImageProperties* p, char (&path)[kZrProfilePathBytes]) {
  if (!p) return false;
  if (p->m_useDefaultOutputProfile || !ChooseCameraOutputProfile(p, path)) CopyProfilePath(path, GetProfilePath(0));
  return true;
}

bool GetHueStep(const ImageProperties* p, uint32_t* out) {
  uint32_t step = kNoHueChange;
  // Written before the first return, so the caller has a defined step even for a null snapshot or
  // an image that is not raw.
  if (out) *out = step;
  if (!p || !p->m_cameraRaw) return false;
  CZrPropertiesMutex::CGuard guard;
  if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_hueSet) {
    step = p->m_exposure->m_hueStep;
  } else {
    int32_t degrees = 0;
    // Integer division drops the remainder: 9 degrees give step 6 and -9 give 0, but -2 to 2 give
    // 3, which counts as no change.
    if (ZrReadInfoI32(p->m_info, zrkey::kHue, &degrees)) step = static_cast<uint32_t>(degrees / 3 + 3);
  }
  if (out) *out = step;
  return step != kNoHueChange;
}

bool ApplyHueShift(const ImageProperties* p, CPlavexFilterVRX* lch) {
  uint32_t step = kNoHueChange;
  const bool turns = GetHueStep(p, &step);
  if (!lch) return turns;
  if (!turns) {
    ZrTake(lch->SetLUT(true, true, nullptr, 0, 0, 0, true));
    return false;
  }
  std::unique_ptr<uint16_t[]> same(new (std::nothrow) uint16_t[kHueEntries]);
  std::unique_ptr<uint16_t[]> turned(new (std::nothrow) uint16_t[kHueEntries]);
  if (!same || !turned) return turns;
  // The shift in 1/65536 of a turn, in 32-bit arithmetic as the step gives
  // it (a step from a record may be far out of range).
  const int64_t offset = (3 * static_cast<int64_t>(static_cast<int32_t>(step)) - 9) * 65536 / 360;
  for (int32_t i = 0; i < kHueEntries; ++i) {
    same[i] = static_cast<uint16_t>(i);
    // The mask wraps the hue round the circle: step 6 gives offset 1638, so entry 65000 becomes
    // 1102; step 0 gives -1638, so entry 0 becomes 63898.
    turned[i] = static_cast<uint16_t>(static_cast<uint64_t>(i + offset) & 0xFFFF);
  }
  // Only the third channel is turned; the first two get the identity table.
  const unsigned short* const tables[3] = {same.get(), same.get(), turned.get()};
  ZrTake(lch->SetLUT(true, true, tables, 16, 16, 3, true));
  return turns;
}
