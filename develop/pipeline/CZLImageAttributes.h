// One image's development settings: every settings record with a flag that
// says whether the stored settings carry it, the image's source and
// metadata store, the camera facts the pipeline consults, the output
// description and the host's white-balance and exposure overrides. It is
// the second base of the pipeline object; a settings container is pointed
// at its records to write or read them, and ImageProperties takes a
// snapshot of it for the settings step.
#pragma once
#include <cstdint>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRedEyeReduction.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/pipeline/CZrCameraProfileFile.h"
#include "devfilters/dust/CZrDustRemoval.h"

class CZrImageProcSet;
class IPlavexImage;
class IZrImageInfo;

class CZLImageAttributes {
 public:
  enum { kPathBytes = 260 };

  CZLImageAttributes();
  virtual ~CZLImageAttributes();
  CZLImageAttributes(const CZLImageAttributes&) = delete;
  CZLImageAttributes& operator=(const CZLImageAttributes&) = delete;

  // Points the container at the records (with their present flags), the
  // size record, flip, rotation and the output-geometry flag. The LE and
  // red-eye records and the overrides take no part.
  void ToImageProcSet(CZrImageProcSet& set);
  // Sets the camera model family from the metadata store (the caller holds
  // the pipeline mutex where it needs it).
  void ProbeCamera();
  // The next value of the serial counter, which no aggregate of the process
  // has: a number for a file of this process's own.
  static uint32_t TakeSerial();

  uint32_t m_usmListPresent = 0;
  CZrUSMList m_usmList;
  uint32_t m_curves1Present = 0;
  CZrLutGroup m_curves1;
  uint32_t m_curves2Present = 0;
  CZrLutGroup m_curves2;
  CZrSizeRes m_sizeRes;
  uint32_t m_flip = 0;
  int32_t m_rotation = 0;
  uint32_t m_exposurePresent = 0;
  CZrExposureAdjustment m_exposure;
  uint32_t m_whiteBalancePresent = 0;
  CZrWBAdjustment m_whiteBalance;
  uint32_t m_noisePresent = 0;
  CZrNoiseReduction m_noise;
  CZrLEGeneral m_leGeneral;
  uint32_t m_vignettePresent = 0;
  CZrVignette m_vignette;
  uint32_t m_redEyePresent = 0;
  CZrRedEyeReduction m_redEye;
  uint32_t m_dustPresent = 0;
  CZrDustRemoval m_dust;
  uint32_t m_lumevoPresent = 0;
  CZrLumevo m_lumevo;
  uint32_t m_fisheyePresent = 0;
  CZrFisheye m_fisheye;
  // The pipeline's input image and the image's metadata store (not owned).
  IPlavexImage* m_source = nullptr;
  IZrImageInfo* m_info = nullptr;
  uint8_t m_cameraRaw = 0;
  uint8_t m_embeddedProfileCopied = 0;
  char m_tempProfilePath[kPathBytes];
  uint32_t m_serial;
  // The file of the camera profile made with the camera's own curve.
  CZrCameraProfileFile m_cameraProfile;
  uint8_t m_outputGeometry = 1;
  // The output description.
  uint8_t m_intentSet = 0;
  int32_t m_renderingIntent = 0;
  uint8_t m_customOutputProfile = 0;
  char m_customOutputProfilePath[kPathBytes];
  uint8_t m_outputColorSpace = 0;
  int32_t m_outputBits = 0;
  uint16_t m_family = 0;
  // The host's overrides: the white-balance request as given (its preset
  // code) and the records that take the place of the stored ones.
  uint8_t m_whiteBalanceOverrideSet = 0;
  uint32_t m_whiteBalanceOverrideRequest = 0;
  CZrWBAdjustment m_whiteBalanceOverride;
  uint8_t m_exposureOverrideSet = 0;
  CZrExposureAdjustment m_exposureOverride;
};
