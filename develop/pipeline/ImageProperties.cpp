/*
 * Collects borrowed pointers to an aggregate's development settings, with presence flags beside
 * them, into one snapshot. Construction goes from neutral defaults to the stored records, then to
 * the host's white balance and exposure where these are set, and ends with the camera's
 * multipliers and model family from the metadata store. AdjustForCamera relies on that family, so
 * it belongs after the filling. Since the records are shared, what it writes into them reaches the
 * aggregate too, whereas flags and plain values belong to the snapshot.
 */
#include "develop/pipeline/ImageProperties.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/pipeline/CZLImageAttributes.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"

namespace {

const uint32_t kWhiteBalanceMode4 = 4;
// The same number as the white-balance mode above, but compared with the exposure record's
// m_toneCompensation.
const uint32_t kCameraToneCurve = 4;

// A multiplier that cannot scale a channel counts as 1.0.
double UsableMultiplier(double m) { return std::isfinite(m) && m > 0.0 ? m : 1.0; }

}  // namespace

// The members have no initialisers in the class, so Reset gives them their first values.
ImageProperties::ImageProperties() { Reset(); }

ImageProperties::ImageProperties(const CZLImageAttributes& a) {
  Reset();
  // The views are not const because AdjustForCamera writes through them.
  CZLImageAttributes& owner = const_cast<CZLImageAttributes&>(a);
  m_usmListPresent = a.m_usmListPresent;
  m_usmList = &owner.m_usmList;
  m_curves1Present = a.m_curves1Present;
  m_curves1 = &owner.m_curves1;
  m_curves2Present = a.m_curves2Present;
  m_curves2 = &owner.m_curves2;
  m_sizeRes = &owner.m_sizeRes;
  m_exposurePresent = a.m_exposurePresent;
  m_exposure = &owner.m_exposure;
  m_whiteBalancePresent = a.m_whiteBalancePresent;
  m_whiteBalance = &owner.m_whiteBalance;
  m_noisePresent = a.m_noisePresent;
  m_noise = &owner.m_noise;
  m_vignettePresent = a.m_vignettePresent;
  m_vignette = &owner.m_vignette;
  m_redEyePresent = a.m_redEyePresent;
  m_redEye = &owner.m_redEye;
  m_dustPresent = a.m_dustPresent;
  m_dust = &owner.m_dust;
  m_lumevoPresent = a.m_lumevoPresent;
  m_lumevo = &owner.m_lumevo;
  m_fisheyePresent = a.m_fisheyePresent;
  m_fisheye = &owner.m_fisheye;
  m_flip = a.m_flip;
  m_rotation = a.m_rotation;
  m_source = a.m_source;
  m_info = a.m_info;
  m_embeddedProfileCopied = a.m_embeddedProfileCopied;
  std::memcpy(m_tempProfilePath, a.m_tempProfilePath, sizeof m_tempProfilePath);
  m_cameraRaw = a.m_cameraRaw;
  m_serial = a.m_serial;
  m_cameraProfile = &owner.m_cameraProfile;
  m_outputGeometry = a.m_outputGeometry;
  m_fromAggregate = 1;
  // An override also raises the presence flag, so it takes effect even when the stored settings
  // had no such part.
  if (a.m_whiteBalanceOverrideSet) {
    m_whiteBalancePresent = 1;
    m_whiteBalance = &owner.m_whiteBalanceOverride;
  }
  if (a.m_exposureOverrideSet) {
    m_exposurePresent = 1;
    m_exposure = &owner.m_exposureOverride;
  }
  // Comes last because it needs m_info. The result can be dropped: multipliers that cannot be read
  // stay at 1.0.
  ReadCameraProperties();
}

ImageProperties::~ImageProperties() {}

void ImageProperties::Reset() {
  m_usmListPresent = 0;
  m_usmList = nullptr;
  m_curves1Present = 0;
  m_curves1 = nullptr;
  m_curves2Present = 0;
  m_curves2 = nullptr;
  m_sizeRes = nullptr;
  m_exposurePresent = 0;
  m_exposure = nullptr;
  m_whiteBalancePresent = 0;
  m_whiteBalance = nullptr;
  m_noisePresent = 0;
  m_noise = nullptr;
  m_vignettePresent = 0;
  m_vignette = nullptr;
  m_redEyePresent = 0;
  m_redEye = nullptr;
  m_dustPresent = 0;
  m_dust = nullptr;
  m_lumevoPresent = 0;
  m_lumevo = nullptr;
  m_fisheyePresent = 0;
  m_fisheye = nullptr;
  m_flip = 0;
  m_rotation = 0;
  m_source = nullptr;
  m_info = nullptr;
  m_family = 0;
  m_cameraRed = 1.0;
  m_cameraBlue = 1.0;
  m_embeddedProfileCopied = 0;
  std::memset(m_tempProfilePath, 0, sizeof m_tempProfilePath);
  m_cameraRaw = 0;
  m_fromAggregate = 0;
  m_serial = 0;
  m_cameraProfile = nullptr;
  // The one flag that starts raised.
  m_outputGeometry = 1;
  m_monochrome = 0;
  m_showLostHighlights = 0;
  m_showLostShadows = 0;
  m_useDefaultOutputProfile = 0;
  m_compactSource = nullptr;
}

bool ImageProperties::ReadCameraProperties() {
  // Having no store counts as success and leaves the multipliers and the family as they were.
  if (!m_info) return true;
  CZrPropertiesMutex::CGuard guard;
  bool read = false;
  const uint32_t size = m_info->GetValueSize(zrkey::kCameraMultipliers, 0);
  // At least the two doubles used, at most the eight the buffer holds: 24 bytes pass, 20 do not.
  if (size >= 16 && size % 8 == 0 && size <= 64) {
    double levels[8] = {};
    if (ZrTakeInfoValue(m_info, zrkey::kCameraMultipliers, kZrTypeDoubles, size, levels)) {
      m_cameraRed = UsableMultiplier(levels[0]);
      m_cameraBlue = UsableMultiplier(levels[1]);
      read = true;
    }
  }
  // The family is looked up even when the multipliers could not be read.
  m_family = GetCameraModelFamily(m_info);
  return read;
}

bool ImageProperties::AdjustForCamera() {
  // Done for every family, and not counted as a change in the result.
  if (m_whiteBalancePresent && m_whiteBalance && m_whiteBalance->m_mode == CZrWBAdjustment::kModeKelvin) {
    WBKelvinToMultipliers(static_cast<int32_t>(m_whiteBalance->m_preset), m_whiteBalance->m_kelvin,
                          &m_whiteBalance->m_red, &m_whiteBalance->m_blue, m_family);
  }
  if (!IsCompactRawFamily(m_family)) return true;
  bool kept = true;
  if (m_whiteBalancePresent && m_whiteBalance && m_whiteBalance->m_mode == kWhiteBalanceMode4) {
    // Clears the snapshot's flag alone; the aggregate's record keeps mode 4. The exposure
    // corrections below are written into the shared record.
    m_whiteBalancePresent = 0;
    kept = false;
  }
  if (m_exposurePresent && m_exposure) {
    if (m_exposure->m_toneCompensation == kCameraToneCurve) {
      m_exposure->m_toneCompensation = 1;
      kept = false;
    }
    if (m_exposure->m_colourMode != 0) {
      m_exposure->m_colourMode = 0;
      kept = false;
    }
  }
  return kept;
}
