/*
 * Translates an image's settings snapshot into the converter's six parameters and its
 * white-balance record. SetupCompactRawConverter reads the current parameters, replaces the slots
 * that differ and writes the array back if something changed and apply is set. Slots 0 and 1 hold
 * the red and blue gains, slots 2 to 5 sharpening, tone, exposure and saturation. The helpers
 * clamp or fall back to a neutral value, so an odd setting does not stop the setup.
 */
#include "develop/rawfacade/ZrCompactRawSetup.h"

#include <cmath>
#include <cstdint>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/compactraw/CProcessRawVendor1.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoTypes.h"

namespace {

const uint32_t kPresetCamera = 256;
const double kGainScale = 128.0, kMaxGain = 512.0, kUnity = 256.0;

// A white-balance multiplier as a gain of 1 to 512 (x 128); a value that is
// not a number counts as the lowest.
unsigned long Gain(double multiplier) {
  const double g = multiplier * kGainScale;
  // Negated so that NaN lands here too. A multiplier of 1.5 gives 192; 5.0 gives 640 and is cut to
  // 512.
  if (!(g >= 1.0)) return 1;
  return static_cast<unsigned long>(g > kMaxGain ? kMaxGain : g);
}

// 2^ev x 256, saturated to the parameter's range; no number is no change.
unsigned long ExposureGain(double ev) {
  // +1 EV gives 512 and -1 EV gives 128. The limits below come before the cast, which is undefined
  // for a value out of range, such as the infinity of a huge ev.
  const double g = std::exp2(ev) * kUnity;
  if (std::isnan(g)) return static_cast<unsigned long>(kUnity);
  if (g <= 0.0) return 0;
  if (g >= 4294967295.0) return 0xFFFFFFFFul;
  return static_cast<unsigned long>(g);
}

unsigned long SharpeningCode(uint32_t s) {
  switch (s) {
    case 0: return 1;
    case 2: return 2;
    case 3: return 0;
    case 4: return 3;
    default: return 4;
  }
}

unsigned long ToneCode(uint32_t t) {
  switch (t) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 2;
    default: return 0;
  }
}

unsigned long SaturationGain(const IZrImageInfo* info) {
  int32_t v = 0;
  // Type and size are checked first because GetValue is told to fill exactly the four bytes of v.
  if (!info || info->GetValueType(zrkey::kSaturation, 0) != kZrTypeInts ||
      info->GetValueSize(zrkey::kSaturation, 0) != 4) {
    return 256;
  }
  if (IPlavexError* err = info->GetValue(zrkey::kSaturation, kZrTypeInts, 4, &v, 0)) {
    err->Release();
    return 256;
  }
  switch (v) {
    case -2: return 192;
    case -1: return 224;
    case 1: return 288;
    default: return 256;
  }
}

}  // namespace

bool SetupCompactRawConverter(ImageProperties* p, bool apply, bool notify) {
  if (!p || !p->m_cameraRaw || !IsCompactRawFamily(p->m_family) || !p->m_compactSource) return false;
  // Held until return, so reading the parameters, comparing them and writing them back form one
  // step under the lock.
  CZrPropertiesMutex::CGuard guard;
  CProcessRawVendor1* converter = p->m_compactSource;
  unsigned long params[CProcessRawVendor1::kParameterCount];
  converter->GetParameters(params);
  p->AdjustForCamera();
  bool changed = false;

  // White balance: the record's unless it asks for the camera's own.
  const CZrWBAdjustment* wb = p->m_whiteBalancePresent ? p->m_whiteBalance : nullptr;
  unsigned long red, blue;
  long mode;
  if (wb && wb->m_mode != CZrWBAdjustment::kModeCamera) {
    red = Gain(wb->m_red);
    blue = Gain(wb->m_blue);
    // Mode 0 is the camera's own balance, 1 a kelvin record with the camera preset, 2 every other
    // record.
    mode = wb->m_mode == CZrWBAdjustment::kModeKelvin && wb->m_preset == kPresetCamera ? 1 : 2;
  } else {
    red = Gain(p->m_cameraRed);
    blue = Gain(p->m_cameraBlue);
    mode = 0;
  }
  if (red != params[0] || blue != params[1]) {
    params[0] = red;
    params[1] = blue;
    changed = true;
  }
  bool recordChanged = false;
  // Runs whatever apply says. A failure is dropped, and recordChanged matters just when the gains
  // are equal, since otherwise changed is already true.
  if (IPlavexError* err = converter->SetWhiteBalance(static_cast<long>(red), static_cast<long>(blue), mode,
                                                     &recordChanged)) {
    err->Release();
  } else if (!changed) {
    changed = recordChanged;
  }

  const CZrExposureAdjustment* exposure = p->m_exposurePresent ? p->m_exposure : nullptr;
  unsigned long next[4];
  // Without an exposure record both codes start from 1, which gives sharpening 4 and tone 0.
  next[0] = SharpeningCode(exposure ? exposure->m_sharpening : 1);
  next[1] = ToneCode(exposure ? exposure->m_toneCompensation : 1);
  next[2] = exposure && exposure->m_exposureCompensation != 0.0 ? ExposureGain(exposure->m_exposureCompensation)
                                                                : static_cast<unsigned long>(kUnity);
  next[3] = SaturationGain(p->m_info);
  for (int i = 0; i < 4; ++i) {
    // next[0] belongs to slot 2, after the two gains.
    if (next[i] != params[2 + i]) {
      params[2 + i] = next[i];
      changed = true;
    }
  }
  if (changed && apply) {
    if (IPlavexError* err = converter->SetParameters(params, notify)) {
      err->Release();
      return false;
    }
  }
  return changed;
}
