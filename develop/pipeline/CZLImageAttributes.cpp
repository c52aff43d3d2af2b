/*
 * Sets up one image's development settings and lends them to a settings container. The constructor
 * takes a process-wide serial number, puts both white-balance records on the camera's mode and
 * gives the curve channels their editor colours. ToImageProcSet then hands out pointers to the
 * live records, so what is written through the container lands in this object.
 */
#include "develop/pipeline/CZLImageAttributes.h"

#include <cstring>

#include "develop/CZrImageProcSet.h"
#include "develop/pipeline/ZrCameraFunctions.h"

namespace {

// A plain process-wide counter: each aggregate takes the next value.
uint32_t s_nSerial = 0;

const ZrRGB kBlack = {0, 0, 0};
const ZrRGB kWhite = {255, 255, 255};
const ZrRGB kChannelColours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// The camera's own white balance.
void CameraWhiteBalance(CZrWBAdjustment* wb) {
  wb->m_red = 1.0;
  wb->m_blue = 1.0;
  wb->m_mode = CZrWBAdjustment::kModeCamera;
}

}  // namespace

// m_cameraProfile is built from m_serial, which works because m_serial is declared before it in
// the class: members are initialised in declaration order, whatever this list says.
CZLImageAttributes::CZLImageAttributes() : m_serial(TakeSerial()), m_cameraProfile(m_serial) {
  std::memset(m_tempProfilePath, 0, sizeof m_tempProfilePath);
  std::memset(m_customOutputProfilePath, 0, sizeof m_customOutputProfilePath);
  CameraWhiteBalance(&m_whiteBalance);
  CameraWhiteBalance(&m_whiteBalanceOverride);
  // The editor colours of the curve channels.
  if (CZrLutChannelBase* master = m_curves1.GetChannel(0)) {
    if (!master->IsHueChannel()) static_cast<CZrLutChannel*>(master)->SetGradientColours(kBlack, kWhite);
  }
  for (int i = 0; i < 3; ++i) {
    m_curves1.CreateChannel(i + 1, kChannelColours[i], kBlack, kChannelColours[i]);
    m_curves2.CreateChannel(i + 1, kBlack, kBlack, kBlack);
  }
}

CZLImageAttributes::~CZLImageAttributes() {}

// The increment comes first, so the first number given is 1. CZrCameraProfileFile relies on this,
// as it uses 0 for a number already spent.
uint32_t CZLImageAttributes::TakeSerial() { return ++s_nSerial; }

void CZLImageAttributes::ToImageProcSet(CZrImageProcSet& set) {
  // The flags are copied while the records go by address: the container must not use them after
  // this object is gone, and a flag changed in it does not come back here.
  set.m_sharpeningFlag = static_cast<uint8_t>(m_usmListPresent);
  set.m_sharpening = &m_usmList;
  set.m_curves1Flag = static_cast<uint8_t>(m_curves1Present);
  set.m_curves1 = &m_curves1;
  set.m_curves2Flag = static_cast<uint8_t>(m_curves2Present);
  set.m_curves2 = &m_curves2;
  set.m_exposureFlag = static_cast<uint8_t>(m_exposurePresent);
  set.m_exposure = &m_exposure;
  set.m_whiteBalanceFlag = static_cast<uint8_t>(m_whiteBalancePresent);
  set.m_whiteBalance = &m_whiteBalance;
  set.m_noiseFlag = static_cast<uint8_t>(m_noisePresent);
  set.m_noise = &m_noise;
  set.m_vignetteFlag = static_cast<uint8_t>(m_vignettePresent);
  set.m_vignette = &m_vignette;
  set.m_dustFlag = static_cast<uint8_t>(m_dustPresent);
  set.m_dust = &m_dust;
  set.m_lumevoFlag = static_cast<uint8_t>(m_lumevoPresent);
  set.m_lumevo = &m_lumevo;
  set.m_fisheyeFlag = static_cast<uint8_t>(m_fisheyePresent);
  set.m_fisheye = &m_fisheye;
  set.m_geometry = &m_sizeRes;
  set.m_flip = static_cast<uint8_t>(m_flip);
  set.m_rotation = static_cast<int16_t>(m_rotation);
  set.m_geometryFlag = m_outputGeometry;
}

void CZLImageAttributes::ProbeCamera() { m_family = GetCameraModelFamily(m_info); }
