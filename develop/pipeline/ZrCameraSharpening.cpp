/*
 * Turns the camera's stored settings, or the exposure record's values where it has them, into
 * parameters for the unsharp-mask and saturation filters and a colour-noise strength. Sharpening
 * is reduced to one level from 0 to 63, which picks amount, threshold and radius from parallel
 * tables; ApplyCameraSharpening then scales these and hands them to the filter. Saturation follows
 * the same split between a reader and an applier. Settings are read under the pipeline mutex, and
 * ApplyCameraSharpening already holds it when GetCameraSharpening locks it again, so the mutex
 * must allow nested locking by one thread.
 */
#include "develop/pipeline/ZrCameraSharpening.h"

#include <cmath>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrUSM.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "devfilters/single/CFltSatComp.h"
#include "framework/display/CUnsharpMaskFilter.h"

namespace {

const uint32_t kColourBalanceBytes = 304;
const uint32_t kAutoCode = 9;
const int kLevels = 64;

// This table and the next two share the level as index. Entry 0 is zero in all three, so level 0
// means no sharpening; level 45 gives amount 43, threshold 15 and radius 2.
const uint8_t kAmount[kLevels] = {0,  1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                  33, 33, 34, 35, 36, 37, 38, 38, 39, 40, 41, 42, 42, 43, 44, 45,
                                  45, 46, 47, 47, 48, 49, 49, 50, 51, 51, 52, 53, 53, 54, 55, 55};
const uint8_t kThreshold[kLevels] = {0,  8,  8,  9,  9,  9,  9,  9,  10, 10, 10, 10, 10, 11, 11, 11,
                                     11, 11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13,
                                     14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15,
                                     15, 15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
const uint8_t kRadius[kLevels] = {0, 5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                  4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2,
                                  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
// Level by ISO band (rows) and sharpening code 2 to 6 (columns).
const uint8_t kIsoLevels[6][5] = {{17, 29, 50, 23, 40}, {16, 28, 48, 22, 38}, {16, 26, 45, 21, 36},
                                  {12, 20, 35, 16, 28}, {8, 14, 25, 11, 18},  {3, 5, 9, 4, 7}};
const uint8_t kAutoLevels[10] = {40, 36, 32, 28, 24, 19, 15, 11, 7, 3};
const double kNoiseStrength[11] = {0.0, 0.2, 0.3, 0.4, 0.5, 0.63, 0.7, 0.8, 0.9, 0.95, 1.0};

// Upper band limits are exclusive: code 4 gives level 48 at ISO 799 but 45 at ISO 800. Codes
// outside 2 to 6 give level 0.
uint32_t LevelFor(uint32_t code, uint32_t iso) {
  if (code < 2 || code > 6) return 0;
  const int band = iso < 400 ? 0 : iso < 800 ? 1 : iso < 1600 ? 2 : iso < 3200 ? 3 : iso < 6400 ? 4 : 5;
  return kIsoLevels[band][code - 2];
}

// A byte of the camera's colour-balance record; false when unreadable.
bool ColourBalanceByte(const IZrImageInfo* info, uint32_t index, uint8_t* value) {
  // The index is not checked against the record, so callers must keep it below 304.
  uint8_t record[kColourBalanceBytes];
  const uint32_t type = info ? info->GetValueType(zrkey::kColourBalance, 0) : 0;
  if (!ZrReadInfoRecord(info, zrkey::kColourBalance, type, kColourBalanceBytes, record)) return false;
  *value = record[index];
  return true;
}

}  // namespace

bool GetCameraSharpening(const ImageProperties* p, CZrUSM* out) {
  CZrUSM local;
  CZrUSM& pass = out ? *out : local;
  pass = CZrUSM();
  if (!p || !p->m_cameraRaw || IsCompactRawFamily(p->m_family)) return false;
  CZrPropertiesMutex::CGuard guard;
  const IZrImageInfo* info = p->m_info;
  uint32_t iso = 100;
  uint16_t isoPair[2];
  // Without a readable record the sensitivity stays 100 and the exposure compensation is not
  // applied. With one, ISO 400 and a compensation of 1.0 give 800, which moves the lookup to the
  // third row.
  if (ZrReadInfoRecord(info, zrkey::kIso, info ? info->GetValueType(zrkey::kIso, 0) : 0, sizeof isoPair, isoPair)) {
    iso = isoPair[1];
    if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_exposureCompensation != 0.0) {
      // In double and saturated: a large compensation must not wrap the
      // sensitivity round to a small one.
      const double scaled = std::pow(2.0, p->m_exposure->m_exposureCompensation) * iso;
      iso = !(scaled > 0.0) ? 0 : scaled >= 65535.0 ? 65535 : static_cast<uint32_t>(scaled);
    }
  }
  uint32_t level = 0;
  // A record value of 0 defers to the camera. Any other value decides alone, so 1 or 7 ends at
  // level 0 whatever the camera recorded.
  if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_sharpening != 0) {
    level = LevelFor(p->m_exposure->m_sharpening, iso);
  } else if (p->m_family == kFamilyR8S) {
    uint8_t b = 0;
    level = ColourBalanceByte(info, 275, &b) ? b : 0;
  } else {
    uint32_t code = 0;
    if (ZrReadInfoU32(info, zrkey::kSharpening, &code)) {
      if (code == kAutoCode) {
        uint8_t b = 0;
        level = ColourBalanceByte(info, 6, &b) && b <= 9 ? kAutoLevels[b] : 0;
      } else if (code >= 1 && code <= 5) {
        // Camera codes run one below the codes of LevelFor, so camera code 3 is looked up as 4.
        level = LevelFor(code + 1, iso);
      }
    }
  }
  // Only the kFamilyR8S byte, used directly as a level, can reach 64 or more. It then counts as no
  // sharpening, which also keeps the table reads in bounds.
  if (level >= kLevels) level = 0;
  pass.m_amount = kAmount[level];
  pass.m_threshold = kThreshold[level];
  pass.m_radius = kRadius[level];
  return pass.m_amount != 0;
}

bool SetUSMColourRange(CUnsharpMaskFilter* filter, uint32_t colour) {
  if (!filter) return false;
  // Sectors 1 to 6 are each a sixth of the hue circle and together close it without gaps. Sector 5
  // runs from 61/72 to 1/72, so its end lies below its start and it wraps through 0.
  static const double kStart[7] = {0.0, 1.0 / 72, 25.0 / 72, 49.0 / 72, 13.0 / 72, 61.0 / 72, 37.0 / 72};
  static const double kEnd[7] = {1.0, 13.0 / 72, 37.0 / 72, 61.0 / 72, 25.0 / 72, 1.0 / 72, 49.0 / 72};
  const uint32_t c = colour <= 6 ? colour : 0;
  const double feather = c == 0 ? 0.0 : 1.0 / 12;
  double start = 0, startFeather = 0, end = 0, endFeather = 0;
  if (ZrTake(filter->GetRange(&start, &startFeather, &end, &endFeather)) && start == kStart[c] &&
      startFeather == feather && end == kEnd[c] && endFeather == feather)
    return false;
  ZrTake(filter->SetRange(kStart[c], feather, kEnd[c], feather, false));
  return true;
}

bool ApplyCameraSharpening(const ImageProperties* p, CUnsharpMaskFilter* filter, double scale, double kk) {
  if (!filter) return false;
  CZrUSM pass;
  bool sharpen;
  {
    CZrPropertiesMutex::CGuard guard;
    sharpen = GetCameraSharpening(p, &pass);
  }
  if (!sharpen) {
    ZrTake(filter->Enable(false, true));
    return false;
  }
  ZrTake(filter->SetAffectNoise(false, true));
  SetUSMColourRange(filter, 0);
  ZrTake(filter->SetThreshold(static_cast<double>(pass.m_threshold), true));
  const double r = pass.m_radius * scale * 0.2;
  double power;
  // Below 0.5 the radius is fixed at 1.0 and the power is reduced by r instead. Amount 43 and
  // radius 2 at scale 1 give r = 0.4 and power 0.86; at scale 2, r = 0.8 and power 2.15.
  if (r >= 0.5) {
    ZrTake(filter->SetRadii(r, r / kk, true));
    power = pass.m_amount * 0.05;
  } else {
    ZrTake(filter->SetRadii(1.0, 1.0 / kk, true));
    power = pass.m_amount * r * 0.05;
  }
  ZrTake(filter->SetPower(power, true));
  ZrTake(filter->SetMaskMethod(3, true));
  ZrTake(filter->Enable(true, true));
  return true;
}

double GetColourNoiseStrength(const ImageProperties* p) {
  if (!p || !p->m_info || !p->m_noisePresent || !p->m_noise) return 0.0;
  CZrPropertiesMutex::CGuard guard;
  const uint32_t level = p->m_noise->m_level;
  return level <= 10 ? kNoiseStrength[level] : 0.0;
}

bool GetSaturationCompensation(const ImageProperties* p, uint32_t* level) {
  if (level) *level = 0;
  if (!p || !p->m_cameraRaw) return false;
  uint32_t value = 0;
  // Unlike sharpening, a separate flag marks the record's value as set, so a level of 0 there does
  // override the camera. The caller holds the mutex, as no guard is taken here.
  if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_saturationSet) {
    value = p->m_exposure->m_saturationLevel;
  } else {
    uint8_t b = 0;
    value = ColourBalanceByte(p->m_info, 5, &b) ? b : 0;
  }
  if (level) *level = value;
  return value != 0;
}

bool ApplySaturationCompensation(const ImageProperties* p, CFltSatComp* filter) {
  if (!filter) return false;
  CZrPropertiesMutex::CGuard guard;
  uint32_t level = 0;
  if (GetSaturationCompensation(p, &level)) {
    // Read as signed, a value such as 0xFFFFFFFF becomes -1 and is limited to 0 instead of 9.
    const int32_t signedLevel = static_cast<int32_t>(level);
    const long used = signedLevel < 0 ? 0 : signedLevel > 9 ? 9 : signedLevel;
    if (ZrTake(filter->SetLevel(used, true))) ZrTake(filter->Enable(true, true));
    return used != 0;
  }
  ZrTake(filter->Enable(false, true));
  return false;
}
